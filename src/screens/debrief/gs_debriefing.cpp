/*
 * Shows one entry of the story's log at a time, with the objectives on the left and two tabs
 * sharing the right half. The constructor builds the frame pieces, lists, bars and buttons once;
 * after that mEntry decides what is shown, and ShowEntry refills all three lists and the title
 * whenever it changes. Button clicks and keys end in the same methods: Previous, Next and Latest
 * move mEntry, while Continue and Restart hand over to the story or the game state and may take
 * the screen down with them. InModification narrows all this to one entry and one tab.
 */
#include "screens/debrief/gs_debriefing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "screens/debrief/debriefing_look.h"
#include "script/text/text_table.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

// Set as the last step of building the screen, before its log line, and cleared by the destructor
// only if it still points at that screen, so a newer screen's pointer survives the end of an older
// one.
GSDebriefing* CurrentDebriefing = nullptr;

namespace {

constexpr float Margin = 35;
// Compared with the low byte of the key in OnPress.
constexpr uint32_t KeyBack = 8, KeyEnter = 13, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34;

}  // namespace

// ---- buttons ---------------------------------------------------------------------------------------

DebriefingButton::DebriefingButton(GSDebriefing* owner, int kind, int index, GuiPoint position,
                                   const char* const textures[3], const char* caption, const char* icon)
    : GuiButton(nullptr, nullptr, {position.X, position.Y, position.X + 10, position.Y + 10}, owner), mOwner(owner),
      mKind(kind), mIndex(index), mIconName(icon)
{
    // Kind 0 gives "Tab0" and "Tab1", any other kind "NavBtn0" to "NavBtn3", all well within 16
    // bytes. The 10 by 10 rectangle handed to the base is only a start: InitStates sets the real
    // size.
    char name[16];
    std::snprintf(name, sizeof name, kind == 0 ? "Tab%i" : "NavBtn%i", index);
    mName.AssignCStr(name);
    for (int i = 0; i < 3; ++i)
        mTextureNames[i] = textures[i];
    mLabel.AssignCStr(caption ? caption : "");
    if (owner)
        owner->mChildren->Attach(this);
    BuildQuads();
}

void DebriefingButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture(mTextureNames[0]);
    DTexture* hover = GuiTexture(mTextureNames[1]);
    // The navigation buttons pass no third texture, so their hover picture serves as the selected
    // one too.
    DTexture* selected = mTextureNames[2] ? GuiTexture(mTextureNames[2]) : hover;
    SetTextures(normal, hover, selected, selected, normal);
    if (!mLabel.Empty())
        SetCaption(mLabel.Text());
    // The icon changes the pictures only; the size below is still measured on the normal texture.
    if (mIconName)
        SetAllTextures(GuiTexture(mIconName), debriefing::White);
    // The top byte is the opacity. A tab's captions in states 0 and 1 are greyer (D0D0D0) than in
    // its other states; a navigation button uses one fainter white throughout.
    const uint32_t colour = mKind == 0 ? 0xC0FFFFFF : 0xA0FFFFFF;
    for (int i = 0; i < StateCount; ++i)
        mStates[i].mCaptionColour = mKind == 0 && (i == 1 || i == 0) ? 0xC0D0D0D0 : colour;
    // Without a usable picture the button would have no area to click, so it gets a fixed size:
    // 176 by 28 for tabs, continue and restart, 24 by 18 for the two arrows.
    GuiPoint size = GuiImageSize(normal);
    if (size.X <= 0 || size.Y <= 0)
        size = mKind == 0 || mIndex >= 2 ? GuiPoint{176, 28} : GuiPoint{24, 18};
    SetSize(size.X, size.Y);
}

// Reads the owner's tab instead of keeping a flag, which is why SelectTab has to mark the tab
// buttons dirty after changing it.
bool DebriefingButton::IsActive() { return mKind == 0 && mOwner && mOwner->mTab == mIndex; }

// Continue and Restart can end the screen that owns this button, so nothing here may touch a
// member after the second switch.
void DebriefingButton::OnClick()
{
    if (!mOwner)
        return;
    if (mKind == 0) {
        if (mOwner->mTab != mIndex)
            mOwner->SelectTab(mIndex);
        return;
    }
    switch (mIndex) {
    case 0: mOwner->Previous(); break;
    case 1: mOwner->Next(); break;
    case 2: mOwner->Continue(); break;
    case 3: mOwner->Restart(); break;
    default: break;
    }
}

// ---- the screen ------------------------------------------------------------------------------------

GSDebriefing::GSDebriefing(GuiEventQueue* queue) : GSCommon(queue, "GSDebriefing")
{
    mModification = Settings.Misc_GameName[0] ? 1 : 0;
    // The screen's pointer: without it the screen finds no widget under the mouse, and no button or
    // tab answers a click.
    SetCursor(CursorMain);
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // Starts at the newest entry: a log of 5 gives 4. An empty log gives -1, which Entry turns
    // into null.
    if (story)
        mEntry = story->Log.empty() ? -1 : int(story->Log.size()) - 1;
    // These pieces are drawn by Draw itself and not attached as children, so the destructor has to
    // delete them.
    mFrame = new GuiQuadList(false);
    mTabStrip = new GuiQuadList(false);
    mDivider = new GuiQuads(false, 4, GuiTriFan);
    mLines = new GuiQuads(false, 8, GuiLineList);

    const float W = float(mWidth), H = float(mHeight);
    mWork = {Margin, Margin, W - Margin, H - Margin};
    // The backdrop of the work area, as on the menu screens: a grid of lines that shows only where a
    // band, a fifth of the area wide, sweeps across it from left to right now and then.
    GuiPhaseAnimDesc sweep;
    sweep.Rect = {mWork.Left + 5, mWork.Top + 5, mWork.Right - 5, mWork.Bottom - 4};
    sweep.FirstX = 10;
    sweep.FirstY = 7;
    sweep.SpacingX = sweep.SpacingY = 57;
    sweep.Base = 0x005C84AE;
    sweep.Highlight = 0x80000000;
    sweep.Mode = 0;
    sweep.HalfWidthX = sweep.HalfWidthY = sweep.Rect.Width() * 0.1f;
    sweep.Duration = 4.0f;
    sweep.Pause = 1.0f;
    mSweep = new GuiPhaseAnim(sweep);
    // The divider stands at 55% of the work area, rounded to a whole pixel. At a width of 1024 the
    // area is 954 wide, 524.7 rounds to 525, and the split lies at 35 + 525 = 560.
    mSplit = mWork.Left + std::round((W - 2 * Margin) * 0.55f);
    const float tabTop = mWork.Top + 16;
    static const char* const tab0[3] = {"Gui\\Debriefing\\BtnLeft", "Gui\\Debriefing\\BtnLeftHov",
                                        "Gui\\Debriefing\\BtnLeftSel"};
    static const char* const tab1[3] = {"Gui\\Debriefing\\BtnRight", "Gui\\Debriefing\\BtnRightHov",
                                        "Gui\\Debriefing\\BtnRightSel"};
    // The tabs start 180 apart, which leaves a gap of 4 between them at the fallback width of 176.
    mTabs[0] =
        new DebriefingButton(this, 0, 0, {mSplit + 42, tabTop + 8}, tab0, TextTable.Find("debcap_misstat"), nullptr);
    mTabs[1] =
        new DebriefingButton(this, 0, 1, {mSplit + 222, tabTop + 8}, tab1, TextTable.Find("debcap_misaccomp"), nullptr);
    if (InModification())
        mTabs[1]->SetVisible(false);

    const float inner = 16;
    const GuiRect objectives{mWork.Left + inner + 8, mWork.Top + inner + 8, mSplit - 20, mWork.Bottom - inner - 8};
    mObjectives = new GuiList("lstObj", nullptr, objectives, this);
    mChildren->Attach(mObjectives);
    // The bar is 11 wide and ends 4 before the split; the list stops at 20 before it, so 5 remain
    // between list and bar.
    mObjectivesBar = new GuiScrollBar(2, "sbObj", nullptr,
                                      {mSplit - 11 - 4, objectives.Top, mSplit - 4, objectives.Bottom}, mObjectives);
    mChildren->Attach(mObjectivesBar);
    mObjectives->SetScrollBar(mObjectivesBar);

    // Below the tabs: 8 down to their top, 28 for their height and a gap of 16, so 52 under
    // tabTop.
    const float listTop = tabTop + 8 + 28 + 16;
    // Both right-hand lists use this rectangle and both bars the next one, so only one pair may be
    // open at a time.
    const GuiRect right{mSplit + 20, listTop, mWork.Right - 31, mWork.Bottom - inner - 8};
    const GuiRect rightBar{mWork.Right - 23, right.Top, mWork.Right - 8, right.Bottom};
    mStats = new GuiList("lstStats", nullptr, right, this);
    mChildren->Attach(mStats);
    mStatsBar = new GuiScrollBar(2, "sbStats", nullptr, rightBar, mStats);
    mChildren->Attach(mStatsBar);
    mStats->SetScrollBar(mStatsBar);
    mAccomplishments = new GuiList("lstAccomp", nullptr, right, this);
    mChildren->Attach(mAccomplishments);
    mAccomplishmentsBar = new GuiScrollBar(2, "sbAccomp", nullptr, rightBar, mAccomplishments);
    mChildren->Attach(mAccomplishmentsBar);
    mAccomplishments->SetScrollBar(mAccomplishmentsBar);
    // Matches the mTab of 0 set further down; SelectTab is not called while building.
    mAccomplishments->Close(false);
    mAccomplishmentsBar->Close(false);

    static const char* const prev[3] = {"Gui\\Debriefing\\BtnPrev", "Gui\\Debriefing\\BtnPrevHov", nullptr};
    static const char* const next[3] = {"Gui\\Debriefing\\BtnNext", "Gui\\Debriefing\\BtnNextHov", nullptr};
    static const char* const cont[3] = {"Gui\\Debriefing\\BtnRight", "Gui\\Debriefing\\BtnRightHov", nullptr};
    static const char* const again[3] = {"Gui\\Debriefing\\BtnLeft", "Gui\\Debriefing\\BtnLeftHov", nullptr};
    // The arrows hang in the left margin. The frame picture counts as at least 32 wide, so without
    // it they start at 35 - 32 + 4 = 7.
    const float navX = Margin - std::max(GuiImageSize(GuiTexture("Gui\\Debriefing\\PrevNextFrame")).X, 32.0f) + 4;
    // In a modification the arrows and the restart button are not created, so every use of
    // mNav[0], mNav[1] and mNav[3] has to test the pointer first.
    if (!InModification()) {
        mNav[0] =
            new DebriefingButton(this, 1, 0, {navX, Margin + 10 + 11}, prev, nullptr, "GUI\\MP\\GameOptions\\ArrowUp");
        mNav[1] = new DebriefingButton(this, 1, 1, {navX, Margin + 10 + 31}, next, nullptr,
                                       "GUI\\MP\\GameOptions\\ArrowDown");
        mNav[1]->SetVisible(false);
    }
    mNav[2] = new DebriefingButton(this, 1, 2, {W - Margin - 179, H - Margin + 5}, cont,
                                   TextTable.Find("debcap_Continue"), nullptr);
    if (!InModification())
        mNav[3] = new DebriefingButton(this, 1, 3, {W - Margin - 365, H - Margin + 5}, again,
                                       TextTable.Find("debcap_Restart"), nullptr);
    // Needs mSplit and the buttons' rectangles, so it comes after both; ShowEntry in turn needs
    // the three lists.
    Layout();
    mTab = 0;
    ShowEntry();
    CurrentDebriefing = this;
    const LogEntry* entry = Entry();
    LogPrint("Debriefing: mission %d, %s", entry ? int(entry->Mission) : 0,
             entry && entry->MissionSucceeded ? "accomplished" : "failed");
}

// The lists, bars and buttons attached to mChildren are not deleted here.
GSDebriefing::~GSDebriefing()
{
    delete mFrame;
    delete mTabStrip;
    delete mDivider;
    delete mLines;
    delete mSweep;
    if (CurrentDebriefing == this)
        CurrentDebriefing = nullptr;
}

// Gives a pointer into the log itself, not a copy. It is looked up anew on each call, so callers
// should fetch it again and not keep it while the log may change.
const LogEntry* GSDebriefing::Entry() const
{
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (!story || mEntry < 0 || size_t(mEntry) >= story->Log.size())
        return nullptr;
    return &story->Log[size_t(mEntry)];
}

// Null without a shown entry, so callers must test the result even when the universe exists.
UMission* GSDebriefing::Mission() const
{
    const LogEntry* entry = Entry();
    return entry && TheUniverse ? TheUniverse->MissionOf(entry->Mission) : nullptr;
}

void GSDebriefing::Layout()
{
    GuiFrameTextures set;
    static const char* const names[9] = {"Gui\\Debriefing\\FrameTL",
                                         "Gui\\Debriefing\\FrameT1",
                                         "Gui\\Debriefing\\FrameTR",
                                         "Gui\\Debriefing\\FrameL",
                                         nullptr,
                                         "Gui\\Debriefing\\FrameR",
                                         "Gui\\Debriefing\\FrameBL",
                                         "Gui\\Debriefing\\FrameB",
                                         "Gui\\Debriefing\\FrameBR"};
    // The pieces run row by row from the top left; the fifth, the centre, has no picture.
    for (int i = 0; i < 9; ++i)
        set.Piece[i] = names[i] ? GuiTexture(names[i]) : nullptr;
    DrawFrameInto(*mFrame, set, mWork, debriefing::White, 65);
    DTexture* divider = GuiTexture("Gui\\Debriefing\\FrameVI");
    // Centred on the split and at least 2 wide: without a picture it covers one unit on either
    // side.
    const float dividerW = std::max(GuiImageSize(divider).X, 2.0f);
    DrawImageTileY(mDivider, {mSplit - dividerW * 0.5f, mWork.Top + 16, mSplit + dividerW * 0.5f, mWork.Bottom - 16},
                   divider, debriefing::White, 65);
    const float stripTop = mWork.Top + 16;
    DrawFrameBuild(*mTabStrip, {mSplit, stripTop, mWork.Right - 16, stripTop + 32},
                   GuiTexture("Gui\\Debriefing\\BtnBkg"), GuiTexture("Gui\\Debriefing\\BtnBkgTile"),
                   GuiTexture("Gui\\Debriefing\\BtnBkgEnd"), debriefing::White, 65, 0);
    mTitleBox.Set({mWork.Left + 16, mWork.Top - 26, mWork.Right - 16, mWork.Top - 2}, 200, 0x805C84AE, 0x80000000,
                  debriefing::Line);
    // The connector between the restart and continue buttons.
    if (mNav[3] && mNav[2]) {
        // The six points make three separate lines: the gap between the buttons, a stub of 10 left
        // of restart and another of 10 right of continue. Restart starts 186 before continue, so
        // at a width of 176 the gap is 10 as well.
        const GuiRect a = mNav[3]->mAbsRect, b = mNav[2]->mAbsRect;
        const float y = (a.Top + a.Bottom) * 0.5f;
        const GuiPoint points[6] = {{a.Right, y},     {b.Left, y},  {a.Left, y},
                                    {a.Left - 10, y}, {b.Right, y}, {b.Right + 10, y}};
        mLines->SetPoints(points, 6, debriefing::Line, 66, GuiLineList);
    }
    GSCommon::Layout();
}

void GSDebriefing::Activate(bool animate)
{
    CloseDialog();
    GSCommon::Activate(animate);
    // A report made while the battle's screens closed (a failed automatic save) is shown here.
    if (TheGame)
        TheGame->ShowPendingReport();
}

bool GSDebriefing::IsCommandAvailable(const char* command)
{
    // Refused here whatever the base class would answer; the comparison ignores case, and a null
    // command goes on to the base.
    if (command && strcasecmp(command, "savegame") == 0)
        return false;
    return GSCommon::IsCommandAvailable(command);
}

// Must follow every change of mEntry. The closed tab's list is filled too, so SelectTab only has
// to show and hide.
void GSDebriefing::ShowEntry()
{
    BuildObjectives();
    BuildStatistics();
    BuildAccomplishments();
    const LogEntry* entry = Entry();
    UMission* mission = Mission();
    // Both labels are made anew because the result's position depends on its text. They are nulled
    // at once since either may stay unmade below, and the next call would otherwise delete it
    // twice.
    delete mTitle;
    delete mResult;
    mTitle = nullptr;
    mResult = nullptr;
    const float line = debriefing::LineOf(debriefing::Large());
    // The title box runs from 26 to 2 above the work area, so its middle is 14 above; half a line
    // more centres the text. A line of 20 starts 24 above.
    const float y = mWork.Top - 14 - line * 0.5f;
    if (mission) {
        // A mission without a title text is shown under its plain name.
        const std::string name = mission->Title.Text.empty() ? mission->Name : mission->Title.Text;
        mTitle =
            GuiLabel::Init(this, name.c_str(), debriefing::Large(), {mWork.Left + 24, y}, debriefing::White, false);
    }
    if (entry) {
        const char* text = TextTable.Find(entry->MissionSucceeded ? "debcap_Succeeded" : "debcap_Failed");
        // The label is placed by its left edge, so the text's width is subtracted to make it end
        // 24 before the right edge.
        const float w = debriefing::WidthOf(debriefing::Large(), text ? text : "");
        mResult = GuiLabel::Init(this, text, debriefing::Large(), {mWork.Right - 24 - w, y},
                                 entry->MissionSucceeded ? 0xFF3A8623 : 0xFFC80303, false);
    }
    if (!InModification()) {
        UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
        const int count = story ? int(story->Log.size()) : 0;
        // Each arrow shows only if there is an entry on its side. With 3 entries, index 1 shows
        // both, index 2 only the one to the earlier entry.
        if (mNav[0])
            mNav[0]->SetVisible(mEntry > 0);
        if (mNav[1])
            mNav[1]->SetVisible(mEntry >= 0 && mEntry + 1 < count);
    }
    mNeedsLayout = 1;
}

void GSDebriefing::SelectTab(int index)
{
    // Every index but 1 means the statistics, and so does 1 in a modification, where that tab is
    // hidden.
    mTab = index == 1 && !InModification() ? 1 : 0;
    const bool stats = mTab == 0;
    auto show = [](GuiWidget* w, bool open) {
        if (open)
            w->Open(false);
        else
            w->Close(false);
    };
    show(mStats, stats);
    show(mStatsBar, stats);
    show(mAccomplishments, !stats);
    show(mAccomplishmentsBar, !stats);
    for (DebriefingButton* tab : mTabs)
        if (tab)
            tab->MarkDirty();
}

void GSDebriefing::Previous()
{
    // Covers the oldest entry (0) and no entry at all (-1).
    if (InModification() || mEntry <= 0)
        return;
    --mEntry;
    ShowEntry();
}

void GSDebriefing::Next()
{
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (InModification() || !story || mEntry < 0 || size_t(mEntry) + 1 >= story->Log.size())
        return;
    ++mEntry;
    ShowEntry();
}

void GSDebriefing::Latest()
{
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // Nothing to do if the newest entry is already shown. With mEntry at -1 the sum wraps to 0,
    // which differs from the size of a filled log, so this can leave the empty state where Next
    // refuses to.
    if (InModification() || !story || story->Log.empty() || size_t(mEntry) + 1 == story->Log.size())
        return;
    mEntry = int(story->Log.size()) - 1;
    ShowEntry();
}

// The order of the cases matters: modification, battle outside a campaign, lost mission, then the
// star map. The outcome is the story's own, not the shown entry's, so paging back to an older
// mission does not change where this leads.
void GSDebriefing::Continue()
{
    if (InModification()) {
        if (TheGameState)
            TheGameState->BackToMainMenu();
        return;
    }
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // A battle started on its own (the main menu's single battle) belongs to no campaign: no episode
    // runs, so no star map waits with a next mission, and the player goes back to the main menu.
    if (story && !story->InCampaign()) {
        if (TheGameState)
            TheGameState->BackToMainMenu();
        return;
    }
    // A lost mission is played again from where it began (the story's Continue loads its automatic
    // save); the screen goes with that load, or with the mode switch: nothing of it is touched after.
    if (story && !story->MissionSucceeded && story->ActMission[1] > 0) {
        story->Continue();
        return;
    }
    // Read before the mode switch, so that the last step rests on local values and not on this
    // screen.
    const bool succeeded = story && story->MissionSucceeded;
    if (TheGameState)
        TheGameState->SetMode(ModeStarMap, false);
    // Only a won mission moves the story on. A lost one whose ActMission[1] is 0 gets this far
    // too, but stops at the star map.
    if (story && succeeded)
        story->Continue();
}

// Passes nothing of the shown entry: which mission restarts is up to the story, even while an
// older one is on view.
void GSDebriefing::Restart()
{
    if (InModification())
        return;
    if (TheUniverse && TheUniverse->Story)
        TheUniverse->Story->RestartMission();
}

// Returns true for a key that is used up here, false for one left to others.
bool GSDebriefing::OnPress(GuiPoint, uint32_t key, int modifiers)
{
    const uint32_t code = key & 0xFF;
    // Mouse buttons come through the same call and are let go before any key test.
    if (code == GuiButtonLeft || code == GuiButtonRight)
        return false;
    const bool shift = (modifiers & GuiModShift) != 0, ctrl = (modifiers & GuiModCtrl) != 0;
    if (code == KeyEnter && !shift && !ctrl) {
        Continue();
        return true;
    }
    // Plain keys only: with Shift or Ctrl held they are left unhandled. Restarting needs Ctrl with
    // Backspace, so a bare Backspace does nothing here.
    const bool paging = (code == KeySpace || code == KeyPageUp || code == KeyPageDown) && !shift && !ctrl;
    const bool restart = code == KeyBack && ctrl && !shift;
    if (!paging && !restart)
        return false;
    // The keys are still used up in a modification, only without effect.
    if (InModification())
        return true;
    if (code == KeySpace)
        Latest();
    else if (code == KeyPageUp)
        Previous();
    else if (code == KeyPageDown)
        Next();
    else
        Restart();
    return true;
}

void GSDebriefing::OnUpdate(float dt, bool beforeChildren)
{
    // Advanced in just one of the two passes, so that an update making both does not count dt
    // twice.
    if (!beforeChildren)
        mSweep->Advance(dt);
    GSCommon::OnUpdate(dt, beforeChildren);
}

void GSDebriefing::Draw(int layer)
{
    // Drawn back to front, the sweep under the frame and divider, and on layer 0 only, so other
    // layers do not repeat it. The connector has points only when the restart button exists, hence
    // the test.
    if (layer == 0) {
        mTitleBox.Draw();
        mSweep->Draw();
        mFrame->Draw();
        mDivider->Draw();
        mTabStrip->Draw();
        if (mNav[3])
            mLines->Draw();
    }
    GSCommon::Draw(layer);
}
