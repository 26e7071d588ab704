/*
 * Builds and runs the row of command buttons shared by two screens: the star map gets all eight,
 * with a gap before the last, and the galaxy screen those with indices 1 to 6. One index links a
 * button's name, icon, caption and tooltip to its case in OnCommand, so the tables and the switch
 * must keep the same order. A click passes that index to the bar, which calls the map, the story
 * or the game state. The buttons must be created before BuildFrame, because they store the button
 * size in the bar that the frame is measured from.
 */
#include "screens/starmap/starmap_cmd_bar.h"

#include <cstdio>

#include "game/state/gvspace.h"
#include "gui/gc_desktop.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/text_ids.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/starmap/gs_starmap.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

const char* const StarMapCmdNames[StarMapCmdBar::ButtonCount] = {"BtnDiary",  "BtnMovie", "BtnBrief",   "BtnBrief1",
                                                                 "BtnBrief2", "BtnFleet", "BtnMission", "BtnBack"};

namespace {

const char* const Icons[StarMapCmdBar::ButtonCount] = {
    "GUI\\StarMap\\IconDiary",  "GUI\\StarMap\\IconMovie",    "GUI\\StarMap\\IconBrief",   "GUI\\StarMap\\IconBrief1",
    "GUI\\StarMap\\IconBrief2", "GUI\\StarMap\\IconFleetScr", "GUI\\StarMap\\IconMission", "GUI\\StarMap\\IconBack"};
// The short name every tooltip level that shows captions shows; the tooltip says more at the detailed
// level.
const char* const Captions[StarMapCmdBar::ButtonCount] = {"smcap_cmd_Diary",   "smcap_cmd_Movie",  "smcap_cmd_Brief",
                                                          "smcap_cmd_Brief1",  "smcap_cmd_Brief2", "smcap_cmd_FleetScr",
                                                          "smcap_cmd_Mission", "smcap_cmd_Back"};
// These ids serve twice: GetTooltip puts a "-" before the id to find the text for a button in
// visual state 0.
const char* const Tooltips[StarMapCmdBar::ButtonCount] = {"smtt_cmd_Diary",   "smtt_cmd_Movie",  "smtt_cmd_Brief",
                                                          "smtt_cmd_Brief1",  "smtt_cmd_Brief2", "smtt_cmd_FleetScr",
                                                          "smtt_cmd_Mission", "smtt_cmd_Back"};
// The order here is left, right, middle, pipe, but the frame's batches run left, middle, right,
// pipes. Refresh therefore pairs batch 1 with texture 2 and batch 2 with texture 1.
const char* const FrameTextures[4] = {"GUI\\StarMap\\CmdBarLeft", "GUI\\StarMap\\CmdBarRight",
                                      "GUI\\StarMap\\CmdBarMid", "GUI\\StarMap\\PipeH"};
constexpr float BackGap = 40.0f;

}  // namespace

// ---- buttons ------------------------------------------------------------------------------------------

StarMapCmdButton::StarMapCmdButton(StarMapCmdBar* bar, int index)
    : GuiButton(StarMapCmdNames[index], bar, GuiRect{0, 0, 10, 10}, nullptr), mIndex(index), mBar(bar)
{
    ResetStates();
    DTexture* normal = GuiTexture("GUI\\StarMap\\CmdBtn");
    DTexture* hovered = GuiTexture("GUI\\StarMap\\CmdBtnHov");
    // The selected looks are never shown: they repeat the normal ones.
    SetTextures(normal, hovered, normal, hovered, GuiTexture("GUI\\StarMap\\CmdBtnDis"));
    DTexture* icon = GuiTexture(Icons[index]);
    const uint32_t tint = index == 6 ? StarMapCmdBar::MissionTint : StarMapCmdBar::IconTint;
    // Starts at 1 because state 0 goes without an icon.
    for (int s = 1; s < StateCount; ++s) {
        mStates[s].mIcon = icon;
        mStates[s].mIconColour = tint;
    }
    mStates[0].mIcon = nullptr;
    const GuiPoint size = GuiImageSize(normal);
    // Hands the picture's size to the bar for placing the buttons and sizing the frame. Without a
    // usable picture the bar keeps the size it had.
    if (size.X > 0 && size.Y > 0) {
        bar->mButtonWidth = size.X;
        bar->mButtonHeight = size.Y;
    }
    const float w = bar->mButtonWidth;
    // The galaxy bar has no button 0, so its indices move one slot left and button 1 starts at x
    // 0. Button 7 stands beyond the gap: with buttons 50 wide, at 350 + 40 = 390.
    const int slot = bar->mStarMap ? index : index - 1;
    const float x = index == 7 ? 7.0f * w + BackGap : w * float(slot);
    SetRect({x, 0.0f, x + w, bar->mButtonHeight});
    mCaption.AssignCStr(TextTable.Find(Captions[index]));
    mTooltip.AssignCStr(TextTable.Find(Tooltips[index]));
    BuildQuads();
}

void StarMapCmdButton::GetTooltip(GuiPoint, String& out)
{
    if (mVisualState == 0) {
        char id[64];
        std::snprintf(id, sizeof id, "-%s", Tooltips[mIndex]);
        out.Assign(LookupText(id));
        return;
    }
    out.AssignCStr(TextTable.Find(Tooltips[mIndex]));
}

void StarMapCmdButton::OnClick()
{
    if (mBar)
        mBar->OnCommand(mIndex);
}

// ---- the bar ------------------------------------------------------------------------------------------

StarMapCmdBar::StarMapCmdBar(GSStarMap* map) : GuiWidget("CmdBar", nullptr, GuiRect{0, 0, 10, 10}, map), mStarMap(map)
{
    // mStarMap is already set by the initialiser list, which matters because each button reads it
    // to find its slot.
    for (int i = 0; i < ButtonCount; ++i)
        mButtons[i] = new StarMapCmdButton(this, i);
    BuildFrame(map->mHeight);
    map->mChildren->Attach(this);
    Layout();
}

StarMapCmdBar::StarMapCmdBar(GSGalaxy* galaxy, GuiPoint p)
    : GuiWidget("CmdBar", nullptr, GuiRect{p.X, p.Y, p.X + 264.0f, p.Y + 60.0f}, galaxy), mGalaxy(galaxy)
{
    // Leaves out the diary and back commands, so code that walks mButtons has to test for null.
    for (int i = 1; i <= 6; ++i)
        mButtons[i] = new StarMapCmdButton(this, i);
    BuildFrame(galaxy->mHeight);
    galaxy->mChildren->Attach(this);
    Layout();
}

StarMapCmdBar::~StarMapCmdBar() = default;

void StarMapCmdBar::BuildFrame(int screenHeight)
{
    for (int i = 0; i < 4; ++i)
        mTextures[i] = GuiTexture(FrameTextures[i]);
    // The two extra batches are the pipes beside the star map's bar. In the galaxy bar the middle
    // batch exists but stays hidden, as Refresh returns before filling it.
    const int batches = mStarMap ? 5 : 3;
    for (int i = 0; i < batches; ++i) {
        GuiQuads* q = mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan);
        q->SetVisible(false);
    }
    if (mStarMap) {
        // Eight buttons and the gap: 440 for buttons 50 wide, starting at x 220 and ending 3
        // pixels above the bottom of the screen.
        const float w = 8.0f * mButtonWidth + BackGap;
        SetRect({220.0f, float(screenHeight) - mButtonHeight - 3.0f, 220.0f + w, float(screenHeight) - 3.0f});
    } else {
        // The galaxy bar keeps the place and width its constructor was given and takes only its
        // height from the buttons.
        SetRect({mRect.Left, mRect.Top, mRect.Right, mRect.Top + mButtonHeight});
    }
}

void StarMapCmdBar::Layout()
{
    GuiWidget::Layout();
    // The frame is drawn at absolute positions, so it has to be rebuilt whenever the bar's
    // rectangle may have moved.
    MarkDirty();
}

void StarMapCmdBar::Refresh()
{
    mDirty = 0;
    if (mFrame.Count() < 3)
        return;
    const GuiRect& r = mAbsRect;
    const GuiPoint left = GuiImageSize(mTextures[0]), right = GuiImageSize(mTextures[1]);
    // The end pieces lie outside the bar's rectangle: the left one ends at its left edge, the
    // right one starts at its right edge.
    if (mTextures[0])
        DrawImage(mFrame.At(0), {r.Left - left.X, r.Top}, mTextures[0], 0xFFFFFFFF, 65);
    if (mTextures[1])
        DrawImage(mFrame.At(2), {r.Right, r.Top}, mTextures[1], 0xFFFFFFFF, 65);
    if (!mStarMap || mFrame.Count() < 5)
        return;
    // The gap begins after the seven buttons 0 to 6; the middle piece is tiled across it, so the
    // frame continues up to the back button.
    const float gap = r.Left + 7.0f * mButtonWidth;
    if (mTextures[2])
        DrawImageTileX(mFrame.At(1), {gap, r.Top, gap + BackGap, r.Top + GuiImageSize(mTextures[2]).Y}, mTextures[2],
                       0xFFFFFFFF, 65);
    if (mTextures[3]) {
        const float h = GuiImageSize(mTextures[3]).Y;
        const float bottom = r.Bottom - 3.0f, top = bottom - h;
        const float screenW = float(mStarMap->mWidth);
        // A pipe runs from x 174 to the left end piece, another from the right end piece to 12
        // pixels before the screen's edge. Each is filled only if it has a positive length: with a
        // left piece 20 wide and the bar at 220, the first spans 174 to 200.
        if (r.Left - left.X > 174.0f)
            DrawImageTileX(mFrame.At(3), {174.0f, top, r.Left - left.X, bottom}, mTextures[3], 0xFFFFFFFF, 65);
        if (screenW - 12.0f > r.Right + right.X)
            DrawImageTileX(mFrame.At(4), {r.Right + right.X, top, screenW - 12.0f, bottom}, mTextures[3], 0xFFFFFFFF,
                           65);
    }
}

void StarMapCmdBar::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (!before)
        return;
    // Each pass enables the buttons again; the mission's only while there is a mission to enter (a
    // story mission started and not yet played: not before the story, not after its last mission).
    for (StarMapCmdButton* b : mButtons)
        if (b)
            b->SetVisible(true);
    const UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // The test for an empty log must come first, since back() on an empty container is undefined.
    // Without a universe or a story the button is hidden.
    const bool mission = story && story->ActMission[1] > 0 && (story->Log.empty() || story->Log.back().Mission == 0);
    if (mButtons[6])
        mButtons[6]->SetVisible(mission);
}

void StarMapCmdBar::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The pipes first, then the frame, so that the frame lies under the buttons.
    for (int i = 3; i < mFrame.Count(); ++i)
        if (mFrame.At(i)->mVisible)
            mFrame.At(i)->Draw();
    // Batches 0 to 2 are the end and middle pieces in both kinds of bar; those from 3 up exist
    // only on the star map.
    for (int i = 0; i < 3 && i < mFrame.Count(); ++i)
        if (mFrame.At(i)->mVisible)
            mFrame.At(i)->Draw();
}

void StarMapCmdBar::OnCommand(int index)
{
    // Looked up anew for each command; with no story, the movie, briefing and mission commands do
    // nothing.
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    switch (index) {
    case 0:
        if (mStarMap)
            mStarMap->ToggleDiary();
        break;
    case 1:
        if (story)
            story->PlayMissionMovie(false);
        break;
    case 2:
    case 3:
    case 4:
        // Buttons 2, 3 and 4 ask for briefings 0, 1 and 2.
        if (story)
            story->SetBriefing(index - 2);
        break;
    case 5:
        if (TheGameState)
            TheGameState->SetMode(ModeFleet, false);
        break;
    case 6:
        // On the star map the diary and details are closed before the story enters the mission;
        // the galaxy bar has no map and goes straight on.
        if (mStarMap)
            mStarMap->CloseDiaryAndDetails();
        if (story)
            story->EnterMission();
        break;
    case 7:
        // Ignored while the desktop is busy, and works only from the star map's bar.
        if (mStarMap && !GcDesktop::Busy && TheGameState)
            TheGameState->QuitMissionSetFlag(false);
        break;
    default: break;
    }
}
