#include "screens/debrief/gs_debriefing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/core/log.h"
#include "basic/core/settings.h"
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
#include "script/text/text_table.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

GSDebriefing* CurrentDebriefing = nullptr;

namespace {

constexpr float Margin = 35;
constexpr uint32_t Gold = 0xFFD19F00, White = 0xFFFFFFFF, Blue = 0xFF00B6ED, Line = 0xFF5C84AE;
constexpr uint32_t KeyBack = 8, KeyEnter = 13, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34;

const GuiFont* Small() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* Half() { return FontHalf ? FontHalf : GuiDefaultFont(); }
const GuiFont* Large() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }
float LineOf(const GuiFont* font) { return font ? float(font->LineHeight()) : 12.0f; }
float WidthOf(const GuiFont* font, const std::string& s) { return font ? float(font->TextWidth(s.c_str())) : 0.0f; }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The text of an id; empty when the table has none.
std::string TextOrEmpty(const char* id)
{
    const char* text = TextTable.FindOrNull(id);
    return text ? text : "";
}

std::string Format(const char* format, int a, int b)
{
    char id[96];
    std::snprintf(id, sizeof id, format, a, b);
    return id;
}

// A record's name field: at most 51 characters, ended by the first zero.
std::string NameField(const uint8_t* p)
{
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), RecordNameSize - 1));
}

const UShipClass* ClassOf(int32_t id)
{
    if (!TheUniverse || id <= 0 || id >= ShipClassCount || !TheUniverse->ShipClasses[id].Defined())
        return nullptr;
    return &TheUniverse->ShipClasses[id];
}

std::string ClassName(int32_t id)
{
    const UShipClass* c = ClassOf(id);
    return c ? c->Text : "";
}

DTexture* ClassIcon(int32_t id)
{
    const UShipClass* c = ClassOf(id);
    return c ? c->GUIIcon : nullptr;
}

// The name of a crew level (1 to 4) or hero rank (1 to 10); empty out of range.
std::string LevelName(const char* format, int32_t value, int32_t highest)
{
    if (value < 1 || value > highest)
        return "";
    char id[32];
    std::snprintf(id, sizeof id, format, unsigned(value));
    return TextTable.Find(id);
}

GuiQuads* TextBatch(size_t glyphs)
{
    const int n = int(std::min<size_t>(glyphs, 4000)) + 1;
    return new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
}

}  // namespace

// ---- list items ------------------------------------------------------------------------------------

DebriefingTextItem::DebriefingTextItem(const std::string& text, const GuiFont* font, uint32_t colour, float gap,
                                       bool wrapped)
    : mText(text), mFont(font), mColour(colour), mGap(gap), mWrapped(wrapped ? 1 : 0)
{
    mQuads = TextBatch(mText.size());
    mTextHeight = LineOf(font);
}

DebriefingTextItem::~DebriefingTextItem() { delete mQuads; }

float DebriefingTextItem::Height() { return mGap + mTextHeight + 4; }

void DebriefingTextItem::Refresh()
{
    const GuiPoint at{mRect.Left, mRect.Top + mGap};
    if (mWrapped) {
        const int h = mQuads->SetFormattedText(at, mText.c_str(), mColour, mFont, std::max(mRect.Width(), 20.0f), '\n');
        if (std::fabs(float(h) - mTextHeight) > 0.5f) {
            mTextHeight = float(h);
            Invalidate(true);
        }
    } else {
        mQuads->SetText(at, mText.c_str(), mColour, mFont);
    }
    mDirty = 0;
}

void DebriefingTextItem::Draw()
{
    if (mDirty)
        Refresh();
    mQuads->Draw();
}

DebriefingObjectiveItem::DebriefingObjectiveItem(int32_t mission, int32_t objective, int32_t state)
    : mObjective(objective), mState(state)
{
    mCaption = Upper(TextTable.Find(Format("Objective_%u_%u", mission, objective).c_str()));
    mSuccess = TextOrEmpty(Format("Objective_%u_%u_succ", mission, objective).c_str());
    mFailure = TextOrEmpty(Format("Objective_%u_%u_fail", mission, objective).c_str());
    const char* icon = "GUI\\Tactics\\ObjectivesPanel\\ObjIncomp";
    if (state == 1) {
        icon = "GUI\\Tactics\\ObjectivesPanel\\ObjSucc";
        mResult = mSuccess;
    } else if (state == 2) {
        icon = "GUI\\Tactics\\ObjectivesPanel\\ObjFail";
        mResult = mFailure;
    }
    mIcon = GuiTexture(icon);
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    mCaptionQuads = TextBatch(mCaption.size());
    mResultQuads = TextBatch(mResult.size());
}

DebriefingObjectiveItem::~DebriefingObjectiveItem()
{
    delete mIconQuads;
    delete mCaptionQuads;
    delete mResultQuads;
}

float DebriefingObjectiveItem::Height() { return mHeight; }

void DebriefingObjectiveItem::Update(float)
{
    if (mCountdown > 0 && --mCountdown == 0)
        Invalidate(true);
}

void DebriefingObjectiveItem::Refresh()
{
    mDirty = 0;
    if (mCountdown > 0)
        return;
    const GuiRect r = mRect;
    DrawImage(mIconQuads, {r.Left + 2, r.Top}, mIcon, White, 65);
    const float width = std::max(r.Width() - 20, 20.0f);
    const int caption =
        mCaptionQuads->SetFormattedText({r.Left + 20, r.Top}, mCaption.c_str(), Gold, Half(), width, '\n');
    int result = 0;
    if (!mResult.empty())
        result = mResultQuads->SetFormattedText({r.Left + 20, r.Top + float(caption) + 2}, mResult.c_str(),
                                                mState == 1 ? 0xFF00FF00 : 0xFFFF0000, Small(), width, '\n');
    else
        mResultQuads->SetCounts(0, 0, 0);
    const float height = std::round(std::max(float(caption + result) + 10, GuiImageSize(mIcon).Y + 8));
    if (std::fabs(height - mHeight) > 0.5f) {
        mHeight = height;
        Invalidate(true);
    }
}

void DebriefingObjectiveItem::Draw()
{
    if (mCountdown > 0)
        return;
    if (mDirty)
        Refresh();
    if (mIcon)
        mIconQuads->Draw();
    mCaptionQuads->Draw();
    mResultQuads->Draw();
}

DebriefingSectionItem::DebriefingSectionItem(int section, const char* icon, const std::string& caption)
    : mSection(section), mCaption(caption)
{
    mIcon = GuiTexture(icon);
    mBox[0] = GuiTexture("Gui\\Fleet\\DevCatLeft");
    mBox[1] = GuiTexture("Gui\\Fleet\\DevCatTile");
    mBox[2] = GuiTexture("Gui\\Fleet\\DevCatRight");
    mBatches = new GuiQuadList(false);
    mText = TextBatch(mCaption.size());
}

DebriefingSectionItem::~DebriefingSectionItem()
{
    delete mBatches;
    delete mText;
}

float DebriefingSectionItem::Height()
{
    const float box = std::max(GuiImageSize(mBox[1]).Y, 24.0f);
    return box + 4 + (mSection > 0 ? 20 : 0);
}

void DebriefingSectionItem::Refresh()
{
    const float top = mRect.Top + (mSection > 0 ? 20 : 0);
    const float h = std::max(GuiImageSize(mBox[1]).Y, 24.0f);
    const GuiRect box{mRect.Left, top, mRect.Right, top + h};
    DrawFrameBuild(*mBatches, box, mBox[0], mBox[1], mBox[2], White, 65, 0);
    GuiQuads* icon = mBatches->Count() > 3 ? mBatches->At(3) : nullptr;
    if (!icon) {
        icon = new GuiQuads(false, 4, GuiTriFan);
        mBatches->Add(icon);
    }
    DrawImageCentered(icon, {box.Left + 16, (box.Top + box.Bottom) * 0.5f}, mIcon, White, 65);
    mText->SetTextLeftMiddle({box.Left + 32, (box.Top + box.Bottom) * 0.5f}, mCaption.c_str(), Blue, Half());
    mDirty = 0;
}

void DebriefingSectionItem::Draw()
{
    if (mDirty)
        Refresh();
    mBatches->Draw();
    mText->Draw();
}

DebriefingRow::DebriefingRow(int section, DTexture* icon, const std::string& caption, const std::string& detail,
                             float detailAt, uint32_t colour, float indent)
    : mSection(section), mIcon(icon), mCaption(caption), mDetail(detail), mDetailAt(detailAt), mColour(colour),
      mIndent(indent)
{
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    mTexts = new GuiQuadList(false);
    mTexts->Add(TextBatch(mCaption.size()));
    mTexts->Add(TextBatch(mDetail.size()));
    mHeight = std::max(GuiImageSize(mIcon).Y, LineOf(Half())) + 8;
}

DebriefingRow::~DebriefingRow()
{
    delete mIconQuads;
    delete mTexts;
}

float DebriefingRow::Height() { return mHeight; }

void DebriefingRow::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const float left = r.Left + 40, top = r.Top + 4 + mIndent;
    const float iconW = GuiImageSize(mIcon).X, iconH = GuiImageSize(mIcon).Y;
    const bool hasDetail = !mDetail.empty() || mTwoText;
    const GuiFont* font = hasDetail ? Small() : Half();
    const float line = LineOf(font);
    GuiQuads* caption = mTexts->At(0);
    GuiQuads* detail = mTexts->At(1);
    if (mIcon)
        DrawImage(mIconQuads, {left, std::round(top + (std::max(line, iconH) - iconH) * 0.5f)}, mIcon, White, 65);
    const float textX = left + (mIcon ? iconW + 6 : 0);
    float height = std::max(iconH, line);
    if (mTwoText) {
        const float width = std::max(r.Right - textX - 4, 20.0f);
        const int first = caption->SetFormattedText({textX, top}, mCaption.c_str(), 0xCCFFFFFF, Half(), width, '\n');
        const int second =
            detail->SetFormattedText({textX, top + float(first)}, mDetail.c_str(), 0xCCBAE0F9, Small(), width, '\n');
        height = std::max(iconH, float(first + second));
    } else if (!hasDetail) {
        caption->SetText({textX, top}, mCaption.c_str(), mColour, font);
        detail->SetCounts(0, 0, 0);
    } else if (mDetailAt < 0) {
        caption->SetText({r.Left + 160, top}, mCaption.c_str(), 0xCCFFFFFF, font);
        detail->SetText({r.Left + 160, top + line}, mDetail.c_str(), 0xCCBAE0F9, font);
        height = std::max(iconH, 2 * line);
    } else {
        caption->SetText({textX, top}, mCaption.c_str(), 0xCCFFFFFF, font);
        const float x = mDetailAt > 0 ? left + (r.Right - left) * mDetailAt : textX + WidthOf(font, mCaption) + 20;
        detail->SetText({x, top}, mDetail.c_str(), 0xCCBAE0F9, font);
    }
    const float full = std::round(height + 8 + mIndent);
    if (std::fabs(full - mHeight) > 0.5f) {
        mHeight = full;
        Invalidate(true);
    }
}

void DebriefingRow::Draw()
{
    if (mDirty)
        Refresh();
    if (mIcon)
        mIconQuads->Draw();
    mTexts->Draw();
}

// ---- buttons ---------------------------------------------------------------------------------------

DebriefingButton::DebriefingButton(GSDebriefing* owner, int kind, int index, GuiPoint position,
                                   const char* const textures[3], const char* caption, const char* icon)
    : GuiButton(nullptr, nullptr, {position.X, position.Y, position.X + 10, position.Y + 10}, owner), mOwner(owner),
      mKind(kind), mIndex(index), mIconName(icon)
{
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
    DTexture* selected = mTextureNames[2] ? GuiTexture(mTextureNames[2]) : hover;
    SetTextures(normal, hover, selected, selected, normal);
    if (!mLabel.Empty())
        SetCaption(mLabel.Text());
    if (mIconName)
        SetAllTextures(GuiTexture(mIconName), White);
    const uint32_t colour = mKind == 0 ? 0xC0FFFFFF : 0xA0FFFFFF;
    for (int i = 0; i < StateCount; ++i)
        mStates[i].mCaptionColour = mKind == 0 && (i == 1 || i == 0) ? 0xC0D0D0D0 : colour;
    GuiPoint size = GuiImageSize(normal);
    if (size.X <= 0 || size.Y <= 0)
        size = mKind == 0 || mIndex >= 2 ? GuiPoint{176, 28} : GuiPoint{24, 18};
    SetSize(size.X, size.Y);
}

bool DebriefingButton::IsActive() { return mKind == 0 && mOwner && mOwner->mTab == mIndex; }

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
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (story)
        mEntry = story->Log.empty() ? -1 : int(story->Log.size()) - 1;
    mFrame = new GuiQuadList(false);
    mTabStrip = new GuiQuadList(false);
    mDivider = new GuiQuads(false, 4, GuiTriFan);
    mLines = new GuiQuads(false, 8, GuiLineList);
    mSweepQuads = new GuiQuads(true, 4, GuiTriFan);

    const float W = float(mWidth), H = float(mHeight);
    mWork = {Margin, Margin, W - Margin, H - Margin};
    mSplit = mWork.Left + std::round((W - 2 * Margin) * 0.55f);
    const float tabTop = mWork.Top + 16;
    static const char* const tab0[3] = {"Gui\\Debriefing\\BtnLeft", "Gui\\Debriefing\\BtnLeftHov",
                                        "Gui\\Debriefing\\BtnLeftSel"};
    static const char* const tab1[3] = {"Gui\\Debriefing\\BtnRight", "Gui\\Debriefing\\BtnRightHov",
                                        "Gui\\Debriefing\\BtnRightSel"};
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
    mObjectivesBar = new GuiScrollBar(2, "sbObj", nullptr,
                                      {mSplit - 11 - 4, objectives.Top, mSplit - 4, objectives.Bottom}, mObjectives);
    mChildren->Attach(mObjectivesBar);
    mObjectives->SetScrollBar(mObjectivesBar);

    const float listTop = tabTop + 8 + 28 + 16;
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
    mAccomplishments->Close(false);
    mAccomplishmentsBar->Close(false);

    static const char* const prev[3] = {"Gui\\Debriefing\\BtnPrev", "Gui\\Debriefing\\BtnPrevHov", nullptr};
    static const char* const next[3] = {"Gui\\Debriefing\\BtnNext", "Gui\\Debriefing\\BtnNextHov", nullptr};
    static const char* const cont[3] = {"Gui\\Debriefing\\BtnRight", "Gui\\Debriefing\\BtnRightHov", nullptr};
    static const char* const again[3] = {"Gui\\Debriefing\\BtnLeft", "Gui\\Debriefing\\BtnLeftHov", nullptr};
    const float navX = Margin - std::max(GuiImageSize(GuiTexture("Gui\\Debriefing\\PrevNextFrame")).X, 32.0f) + 4;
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
    Layout();
    mTab = 0;
    ShowEntry();
    CurrentDebriefing = this;
    const LogEntry* entry = Entry();
    LogPrint("Debriefing: mission %d, %s", entry ? int(entry->Mission) : 0,
             entry && entry->MissionSucceeded ? "accomplished" : "failed");
}

GSDebriefing::~GSDebriefing()
{
    delete mFrame;
    delete mTabStrip;
    delete mDivider;
    delete mLines;
    delete mSweepQuads;
    if (CurrentDebriefing == this)
        CurrentDebriefing = nullptr;
}

const LogEntry* GSDebriefing::Entry() const
{
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (!story || mEntry < 0 || size_t(mEntry) >= story->Log.size())
        return nullptr;
    return &story->Log[size_t(mEntry)];
}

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
    for (int i = 0; i < 9; ++i)
        set.Piece[i] = names[i] ? GuiTexture(names[i]) : nullptr;
    DrawFrameInto(*mFrame, set, mWork, White, 65);
    DTexture* divider = GuiTexture("Gui\\Debriefing\\FrameVI");
    const float dividerW = std::max(GuiImageSize(divider).X, 2.0f);
    DrawImageTileY(mDivider, {mSplit - dividerW * 0.5f, mWork.Top + 16, mSplit + dividerW * 0.5f, mWork.Bottom - 16},
                   divider, White, 65);
    const float stripTop = mWork.Top + 16;
    DrawFrameBuild(*mTabStrip, {mSplit, stripTop, mWork.Right - 16, stripTop + 32},
                   GuiTexture("Gui\\Debriefing\\BtnBkg"), GuiTexture("Gui\\Debriefing\\BtnBkgTile"),
                   GuiTexture("Gui\\Debriefing\\BtnBkgEnd"), White, 65, 0);
    mTitleBox.Set({mWork.Left + 16, mWork.Top - 26, mWork.Right - 16, mWork.Top - 2}, 200, 0x805C84AE, 0x80000000,
                  Line);
    // The connector between the restart and continue buttons.
    if (mNav[3] && mNav[2]) {
        const GuiRect a = mNav[3]->mAbsRect, b = mNav[2]->mAbsRect;
        const float y = (a.Top + a.Bottom) * 0.5f;
        const GuiPoint points[6] = {{a.Right, y},     {b.Left, y},  {a.Left, y},
                                    {a.Left - 10, y}, {b.Right, y}, {b.Right + 10, y}};
        mLines->SetPoints(points, 6, Line, 66, GuiLineList);
    }
    GSCommon::Layout();
}

void GSDebriefing::Activate(bool animate)
{
    CloseDialog();
    GSCommon::Activate(animate);
}

bool GSDebriefing::IsCommandAvailable(const char* command)
{
    if (command && strcasecmp(command, "savegame") == 0)
        return false;
    return GSCommon::IsCommandAvailable(command);
}

void GSDebriefing::ShowEntry()
{
    BuildObjectives();
    BuildStatistics();
    BuildAccomplishments();
    const LogEntry* entry = Entry();
    UMission* mission = Mission();
    delete mTitle;
    delete mResult;
    mTitle = nullptr;
    mResult = nullptr;
    const float line = LineOf(Large());
    const float y = mWork.Top - 14 - line * 0.5f;
    if (mission) {
        const std::string name = mission->Title.Text.empty() ? mission->Name : mission->Title.Text;
        mTitle = GuiLabel::Init(this, name.c_str(), Large(), {mWork.Left + 24, y}, White, false);
    }
    if (entry) {
        const char* text = TextTable.Find(entry->MissionSucceeded ? "debcap_Succeeded" : "debcap_Failed");
        const float w = WidthOf(Large(), text ? text : "");
        mResult = GuiLabel::Init(this, text, Large(), {mWork.Right - 24 - w, y},
                                 entry->MissionSucceeded ? 0xFF3A8623 : 0xFFC80303, false);
    }
    if (!InModification()) {
        UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
        const int count = story ? int(story->Log.size()) : 0;
        if (mNav[0])
            mNav[0]->SetVisible(mEntry > 0);
        if (mNav[1])
            mNav[1]->SetVisible(mEntry >= 0 && mEntry + 1 < count);
    }
    mNeedsLayout = 1;
}

void GSDebriefing::BuildObjectives()
{
    mObjectives->Clear();
    const LogEntry* entry = Entry();
    UMission* mission = Mission();
    if (!entry || !mission)
        return;
    for (int pass = 0; pass < 2; ++pass) {
        const bool primary = pass == 0;
        bool headed = false;
        for (const MissionObjective& objective : mission->Objectives) {
            if ((objective.Primary != 0) != primary || objective.State == -1)
                continue;
            if (!headed) {
                mObjectives->AddItem(
                    new DebriefingTextItem(TextTable.Find(primary ? "debcap_Primary" : "debcap_Secondary"), Large(),
                                           White, primary ? 0.0f : 20.0f, false));
                headed = true;
            }
            mObjectives->AddItem(new DebriefingObjectiveItem(mission->Id, objective.Id, objective.State));
        }
    }
    // The closing text of the shown mission's own outcome.
    char id[96];
    std::snprintf(id, sizeof id, "misendtxt_%i%i_%s", int(mission->StoryMission[0]), int(mission->StoryMission[1]),
                  entry->MissionSucceeded ? "succ" : "fail");
    const char* text = TextTable.Find(id);
    if (text && strcasecmp(text, id) != 0) {
        mObjectives->AddItem(
            new DebriefingTextItem(Upper(TextTable.Find("debcap_MissionEval")), Large(), White, 20, false));
        mObjectives->AddItem(new DebriefingTextItem(text, Half(), White, 0, true));
    }
}

void GSDebriefing::BuildStatistics()
{
    mStats->Clear();
    const LogEntry* entry = Entry();
    if (!entry)
        return;
    const MissionStatistics& stats = entry->Stats;
    auto section = [this](int index, const char* icon, const char* caption) {
        mStats->AddItem(new DebriefingSectionItem(index, icon, TextTable.Find(caption)));
    };
    auto heading = [this](const char* caption, float indent) {
        mStats->AddItem(new DebriefingRow(0, nullptr, Upper(TextTable.Find(caption)), "", 0, Gold, indent));
    };
    auto ships = [&](uint8_t side, const char* caption) {
        bool headed = false;
        for (size_t i = 0; i < stats.Count(StatLostShips); ++i) {
            const uint8_t* r = stats.Record(StatLostShips, i);
            if (r[0] != side)
                continue;
            if (!headed) {
                heading(caption, 0);
                headed = true;
            }
            const int32_t shipClass = GetLe32(r + 4 + 52);
            std::string detail;
            const UShipClass* c = ClassOf(shipClass);
            if (!c || !c->NoCrew) {
                const int32_t crew = GetLe32(r + 124), evacuated = GetLe32(r + 128);
                const long long share = crew < 1 ? 0 : std::clamp<long long>(100LL * evacuated / crew, 0, 100);
                char text[96];
                std::snprintf(text, sizeof text, "%s: %u%%", TextTable.Find("debcap_Evacuated"), unsigned(share));
                detail = text;
            }
            if (r[120])
                detail += Upper(TextTable.Find("debcap_ShipDest"));
            mStats->AddItem(
                new DebriefingRow(0, ClassIcon(shipClass), Upper(NameField(r + 4)), Upper(detail), -1, 0xCCFFFFFF, 0));
        }
    };
    auto boats = [&](uint8_t side, const char* caption) {
        bool headed = false;
        for (size_t i = 0; i < stats.Count(StatLostBoats); ++i) {
            const uint8_t* r = stats.Record(StatLostBoats, i);
            if (r[0] != side)
                continue;
            if (!headed) {
                heading(caption, 10);
                headed = true;
            }
            const int32_t shipClass = GetLe32(r + 4);
            mStats->AddItem(new DebriefingRow(0, ClassIcon(shipClass), Upper(ClassName(shipClass)),
                                              std::to_string(uint32_t(GetLe32(r + 8))), 0.6f, 0xCCFFFFFF, 0));
        }
    };
    section(0, "Gui\\Debriefing\\icon_own_losses", "debcap_ownlosses");
    ships(1, "debcap_lostships");
    boats(1, "debcap_lostboats");
    section(1, "Gui\\Debriefing\\icon_spent_ammunition", "debcap_spentammo");
    mStats->AddItem(new DebriefingRow(1, nullptr, Upper(TextTable.Find("debcap_launchedtorpedoes")),
                                      std::to_string(uint32_t(stats.FiredTorpedoes)), 0.6f, 0xCCFFFFFF, 0));
    mStats->AddItem(new DebriefingRow(1, nullptr, Upper(TextTable.Find("debcap_launchedmissiles")),
                                      std::to_string(uint32_t(stats.FiredMissiles)), 0.6f, 0xCCFFFFFF, 0));
    section(2, "Gui\\Debriefing\\icon_enemy_losses", "debcap_enemylosses");
    ships(0, "debcap_destroyedenemyships");
    boats(0, "debcap_destroyedenemyboats");
}

void GSDebriefing::BuildAccomplishments()
{
    mAccomplishments->Clear();
    const LogEntry* entry = Entry();
    if (!entry)
        return;
    const MissionStatistics& stats = entry->Stats;
    if (stats.Count(StatCrewLevelSteps) > 0) {
        mAccomplishments->AddItem(new DebriefingSectionItem(0, "Gui\\Debriefing\\icon_crew_level_upgrades",
                                                            TextTable.Find("debcap_CREW_LEVEL_UPGRADES")));
        for (size_t i = 0; i < stats.Count(StatCrewLevelSteps); ++i) {
            const uint8_t* r = stats.Record(StatCrewLevelSteps, i);
            const int32_t shipClass = GetLe32(r + 52);
            mAccomplishments->AddItem(new DebriefingRow(
                0, ClassIcon(shipClass), Upper(NameField(r)),
                Upper(LevelName("crewlevel_%u", GetLe32(r + ShipRecordSize), 4)), 0.6f, 0xCCFFFFFF, 0));
        }
    }
    mAccomplishments->AddItem(
        new DebriefingSectionItem(1, "Gui\\Debriefing\\icon_medals", TextTable.Find("debcap_MEDALS")));
    for (size_t i = 0; i < stats.Count(StatMedals); ++i) {
        const uint8_t* r = stats.Record(StatMedals, i);
        char face[32];
        std::snprintf(face, sizeof face, "..\\NPC\\%03i\\000", int(std::clamp(GetLe32(r + 52), 0, 999)));
        const std::string first = Upper("\\h{" + NameField(r) + "}\\n\\c1" + LevelName("rank_%u", GetLe32(r + 56), 10));
        const int32_t medal = GetLe32(r + NpcRecordSize);
        std::string second;
        if (medal >= 0 && medal <= 20) {
            char id[32];
            std::snprintf(id, sizeof id, "medal_desc_%02u", unsigned(medal));
            second = TextTable.Find(id);
        }
        auto* row = new DebriefingRow(1, GuiTexture(face), first, second, 0, 0xCCFFFFFF, 0);
        row->mTwoText = 1;
        mAccomplishments->AddItem(row);
    }
    if (stats.Count(StatRankSteps) > 0) {
        mAccomplishments->AddItem(new DebriefingSectionItem(2, "Gui\\Debriefing\\icon_hero_rank_upgrades",
                                                            TextTable.Find("debcap_HERO RANK UPGRADES")));
        DTexture* icon = GuiTexture("Gui\\Debriefing\\icon_hero_rank_upgrades");
        for (size_t i = 0; i < stats.Count(StatRankSteps); ++i) {
            const uint8_t* r = stats.Record(StatRankSteps, i);
            mAccomplishments->AddItem(new DebriefingRow(
                2, icon, NameField(r), LevelName("rank_%u", GetLe32(r + NpcRecordSize), 10), 0, 0xCCFFFFFF, 0));
        }
    }
}

void GSDebriefing::SelectTab(int index)
{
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
    if (InModification() || !story || story->Log.empty() || size_t(mEntry) + 1 == story->Log.size())
        return;
    mEntry = int(story->Log.size()) - 1;
    ShowEntry();
}

void GSDebriefing::Continue()
{
    if (InModification()) {
        if (TheGameState)
            TheGameState->BackToMainMenu();
        return;
    }
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // The screen goes with the mode switch: nothing of it is touched after it.
    const bool succeeded = story && story->MissionSucceeded;
    if (TheGameState)
        TheGameState->SetMode(ModeStarMap, false);
    if (story && succeeded)
        story->Continue();
}

void GSDebriefing::Restart()
{
    if (InModification())
        return;
    if (TheUniverse && TheUniverse->Story)
        TheUniverse->Story->RestartMission();
}

bool GSDebriefing::OnPress(GuiPoint, uint32_t key, int modifiers)
{
    const uint32_t code = key & 0xFF;
    if (code == GuiButtonLeft || code == GuiButtonRight)
        return false;
    const bool shift = (modifiers & GuiModShift) != 0, ctrl = (modifiers & GuiModCtrl) != 0;
    if (code == KeyEnter && !shift && !ctrl) {
        Continue();
        return true;
    }
    const bool paging = (code == KeySpace || code == KeyPageUp || code == KeyPageDown) && !shift && !ctrl;
    const bool restart = code == KeyBack && ctrl && !shift;
    if (!paging && !restart)
        return false;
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
    if (!beforeChildren) {
        // A band of light sweeps over the work area.
        mSweep = std::fmod(mSweep + dt * 0.25f, 1.2f);
        const float width = (mWork.Width() - 10) * 0.2f;
        const float x = mWork.Left + 5 + (mWork.Width() - 10 + width) * mSweep - width;
        mSweepQuads->SetQuad(
            {std::max(x, mWork.Left + 5), mWork.Top + 5, std::min(x + width, mWork.Right - 5), mWork.Bottom - 4},
            0x105C84AE, nullptr);
    }
    GSCommon::OnUpdate(dt, beforeChildren);
}

void GSDebriefing::Draw(int layer)
{
    if (layer == 0) {
        mTitleBox.Draw();
        mSweepQuads->Draw();
        mFrame->Draw();
        mDivider->Draw();
        mTabStrip->Draw();
        if (mNav[3])
            mLines->Draw();
    }
    GSCommon::Draw(layer);
}
