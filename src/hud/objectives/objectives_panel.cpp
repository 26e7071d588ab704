/*
 * Draws and fills a paged window that stands over the battle, with one list, one caption and one
 * tab per page, and a single scroll bar handed to whichever list is shown. Opening pauses the
 * scene, puts other windows away and fills the three lists; after that each update tops up the
 * shown page from the mission, the dialog log or the tutorial store. The fill methods add what is
 * new instead of rebuilding, so they depend on counters and header pointers that must be reset
 * together with the lists. List items measure their text for their height and build their quads in
 * Refresh, and Draw just emits them.
 */
#include "hud/objectives/objectives_panel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/npc_face_cache.h"
#include "newgui/windows/tutorial_window.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "universe/campaign/npc.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// The tab positions count up from PanelHeight, while the list rectangles in the constructor are
// literal numbers that have to be adapted by hand when this size changes.
constexpr float PanelWidth = 600.0f, PanelHeight = 400.0f;
constexpr uint32_t Gold = 0xFFD19F00, Blue = 0xFF5C84AE, Title = 0xFF80C0FF, Caption = 0xFF00B6ED;

// The names index both PanelTextures and the panel's mTextures, so the order here and in the table
// below must stay the same.
enum PanelTexture { BkgC, BkgH, BkgV, BkgI, BtnBkg, BtnCloseBkg, PipeTop, PipeV };
const char* const PanelTextures[8] = {
    "Gui\\Tactics\\ObjectivesPanel\\BkgC",    "Gui\\Tactics\\ObjectivesPanel\\BkgH",
    "Gui\\Tactics\\ObjectivesPanel\\BkgV",    "Gui\\Tactics\\ObjectivesPanel\\BkgI",
    "Gui\\Tactics\\ObjectivesPanel\\BtnBkg",  "Gui\\Tactics\\ObjectivesPanel\\BtnCloseBkg",
    "Gui\\Tactics\\ObjectivesPanel\\PipeTop", "Gui\\Tactics\\ObjectivesPanel\\PipeV"};

const GuiFont* Half() { return FontHalf ? FontHalf : GuiDefaultFont(); }
const GuiFont* Full() { return FontLarge ? FontLarge : GuiDefaultFont(); }
const GuiFont* ThreeQuarter() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }
// Gives 0 without a font, so layout sums that use it still work and simply lose the line.
float LineHeight(const GuiFont* font) { return font ? float(font->LineHeight()) : 0.0f; }

// A text batch with room for the text's glyphs (a text longer than one batch holds is cut).
GuiQuads* TextQuads(const std::string& text)
{
    // Each glyph takes four vertices and six indices. A text of 4 characters asks for 5 glyphs and
    // is raised to 16, which gives 64 vertices and 96 indices.
    const int glyphs = std::clamp(int(text.size()) + 1, 16, GuiQuads::MaxVertices / 4 - 1);
    return new GuiQuads(false, glyphs * 4, glyphs * 6, GuiTriList);
}

// Height of the text when wrapped at the width. Callers must pass the same width here as to
// SetFormattedText in their Refresh, or the row's height no longer fits the wrapped lines.
float Measure(const std::string& text, float width)
{
    const GuiFont* font = Half();
    return font ? float(font->LayoutText(text.c_str(), int(width), '\n')) : 0.0f;
}

std::string UpperObjectiveText(std::string s)
{
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Used on the title format, where it also turns a "%S" into "%s".
std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void DrawIf(GuiQuads* q)
{
    if (q && q->mVisible)
        q->Draw();
}

const UMission* CurrentMission() { return TheUniverse ? TheUniverse->ActiveMission : nullptr; }

}  // namespace

// ---- items ----------------------------------------------------------------------------------------

ObjectiveHeaderItem::ObjectiveHeaderItem(const char* text, uint32_t colour, float topOffset, float spacing)
    : mText(text ? text : ""), mColour(colour), mTopOffset(topOffset), mSpacing(spacing)
{
    // The batch is sized for this text once, so a longer text set later would not get more room.
    mQuads = TextQuads(mText);
}

ObjectiveHeaderItem::~ObjectiveHeaderItem() { delete mQuads; }

// The offset lies above the text and the spacing below it. With a 14-pixel line the secondary
// header (10 and 4) is 28 high and the primary one (0 and 4) is 18.
float ObjectiveHeaderItem::Height() { return LineHeight(Half()) + mSpacing + mTopOffset; }

void ObjectiveHeaderItem::Refresh()
{
    if (const GuiFont* font = Half())
        mQuads->SetText({mRect.Left, mRect.Top + mTopOffset}, mText.c_str(), mColour, font);
    mDirty = 0;
}

void ObjectiveHeaderItem::Draw() { DrawIf(mQuads); }

ObjectiveItem::ObjectiveItem(int32_t mission, int32_t id, bool primary) : mId(id), mPrimary(primary)
{
    char key[64];
    // The text is found by mission and objective id, for example "Objective_3_7" for objective 7
    // of mission 3.
    std::snprintf(key, sizeof key, "Objective_%u_%u", unsigned(mission), unsigned(id));
    mText = TextTable.Find(key);
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    mTextQuads = TextQuads(mText);
    // Sets the icon and the height at once, so that Height() has real values when the item enters
    // a list.
    RefreshState(0);
}

ObjectiveItem::~ObjectiveItem()
{
    delete mIconQuads;
    delete mTextQuads;
}

// Runs for every listed objective at each fill of the page. State 1 shows the success icon, 2 the
// failure icon, and any other value the incomplete one.
void ObjectiveItem::RefreshState(int32_t state)
{
    mState = state;
    // 536 is what remains of the 556-pixel list (16 to 572) after the 20 pixels kept free for the
    // icon; Refresh wraps at the same width.
    const float height = Measure(mText, 536.0f);
    const char* icon = state == 1   ? "Gui\\Tactics\\ObjectivesPanel\\ObjSucc"
                       : state == 2 ? "Gui\\Tactics\\ObjectivesPanel\\ObjFail"
                                    : "Gui\\Tactics\\ObjectivesPanel\\ObjIncomp";
    DTexture* texture = GuiTexture(icon);
    // Invalidates just when the icon or the height differs, since this is called on each update
    // and usually nothing has changed.
    if (texture != mIcon || height != mTextHeight) {
        mIcon = texture;
        mTextHeight = height;
        Invalidate(true);
    }
}

// The taller of text and icon decides: a 14-pixel text and a 20-pixel icon give max(24, 28) = 28.
float ObjectiveItem::Height() { return std::max(mTextHeight + 10.0f, GuiImageSize(mIcon).Y + 8.0f); }

void ObjectiveItem::Refresh()
{
    // Without a texture the quad is hidden explicitly, because DrawIf goes by visibility alone.
    if (mIcon)
        DrawImage(mIconQuads, {mRect.Left + 2, mRect.Top}, mIcon, 0xFFFFFFFF, 0x45);
    else
        mIconQuads->SetVisible(false);
    if (const GuiFont* font = Half())
        mTextQuads->SetFormattedText({mRect.Left + 20, mRect.Top}, mText.c_str(), Gold, font, 536.0f, '\n');
    mDirty = 0;
}

void ObjectiveItem::Draw()
{
    DrawIf(mIconQuads);
    DrawIf(mTextQuads);
}

// Copies the caption and the text into strings, so the item does not keep a reference to the
// message.
MessageLogItem::MessageLogItem(const DialogInstance& message)
{
    mFace = NpcFaces.Get(message.Npc);
    const UNpc* npc = message.Npc >= 0 ? UNpc::FindById(message.Npc) : nullptr;
    const std::string speaker = UpperObjectiveText(npc && *npc->Name() ? npc->Name() : "???");
    if (!message.RoleTextId.empty()) {
        // The title format takes the speaker and the title; only its two "%s" are filled.
        const std::string format = Lower(TextTable.Find("taccap_DialogTitle"));
        mCaption =
            FillNameAndRole(format.c_str(), speaker, UpperObjectiveText(TextTable.Find(message.RoleTextId.c_str())));
    } else {
        mCaption = speaker;
    }
    // A message without a definition still gets its row, with face and caption but no text.
    mText = message.Def ? message.Def->Text : "";
    mTextHeight = Measure(mText, 516.0f);
    mFaceQuads = new GuiQuads(false, 4, GuiTriFan);
    mOutline = new GuiQuads(false, 8, GuiLineList);
    mCaptionQuads = TextQuads(mCaption);
    mTextQuads = TextQuads(mText);
}

MessageLogItem::~MessageLogItem()
{
    delete mFaceQuads;
    delete mOutline;
    delete mCaptionQuads;
    delete mTextQuads;
}

// 42 leaves room for the face, which ends 34 pixels down, plus 8 below it. With 14-pixel lines a
// one-line text needs 14 + 14 + 12 = 40 and is raised to 42, while two lines need 54.
float MessageLogItem::Height() { return std::max(mTextHeight + LineHeight(Half()) + 2.0f + 10.0f, 42.0f); }

void MessageLogItem::Refresh()
{
    const GuiRect face{mRect.Left + 2, mRect.Top + 2, mRect.Left + 34, mRect.Top + 34};
    if (mFace)
        DrawImageStretched(mFaceQuads, face, mFace, 0xFFFFFFFF, 0x45);
    else
        mFaceQuads->SetVisible(false);
    // A line list takes its points in pairs, so the four edges need eight points and each corner
    // appears twice.
    const GuiPoint corners[8] = {{face.Left, face.Top},     {face.Right, face.Top},    {face.Right, face.Top},
                                 {face.Right, face.Bottom}, {face.Right, face.Bottom}, {face.Left, face.Bottom},
                                 {face.Left, face.Bottom},  {face.Left, face.Top}};
    mOutline->SetPoints(corners, 8, Blue, 66, GuiLineList);
    if (const GuiFont* font = Half()) {
        // The speaker in blue, the title after it in light grey.
        const uint32_t colours[2] = {Title, 0xFFE0E0E0};
        std::string marked = "{0}";
        for (char c : mCaption)
            marked += c == '{' ? std::string("{{") : std::string(1, c);
        mCaptionQuads->SetMarkupText({mRect.Left + 40, mRect.Top + 2}, marked.c_str(), colours, 2, font);
        mTextQuads->SetFormattedText({mRect.Left + 40, mRect.Top + 4 + LineHeight(font)}, mText.c_str(), 0xFFFFFFFF,
                                     font, 516.0f, '\n');
    }
    mDirty = 0;
}

void MessageLogItem::Draw()
{
    DrawIf(mFaceQuads);
    DrawIf(mOutline);
    DrawIf(mCaptionQuads);
    DrawIf(mTextQuads);
}

TutorialItem::TutorialItem(const std::string& title, const std::string& text) : mTitle(title), mText(text)
{
    // 550 plus the indent of 6 in Refresh fills the 556-pixel list.
    mTextHeight = Measure(mText, 550.0f);
    mTitleQuads = TextQuads(mTitle);
    mTextQuads = TextQuads(mText);
    mSeparator = new GuiQuads(false, 2, GuiLineList);
}

TutorialItem::~TutorialItem()
{
    delete mTitleQuads;
    delete mTextQuads;
    delete mSeparator;
}

// Must agree with Refresh, which moves the text down by one line only for a page with a title. A
// 40-pixel text with a 14-pixel line is 66 high with a title and 52 without.
float TutorialItem::Height() { return mTextHeight + (mTitle.empty() ? 0.0f : LineHeight(Half())) + 12.0f; }

void TutorialItem::Refresh()
{
    const GuiFont* font = Half();
    float y = mRect.Top + 2;
    if (!mTitle.empty() && font) {
        mTitleQuads->SetText({mRect.Left, y}, mTitle.c_str(), Title, font);
        y += LineHeight(font);
    } else {
        mTitleQuads->SetVisible(false);
    }
    if (font)
        mTextQuads->SetFormattedText({mRect.Left + 6, y}, mText.c_str(), 0xFFFFFFFF, font, 550.0f, '\n');
    // One pixel above the bottom edge, so that the line stays inside this item's own rectangle.
    const GuiPoint line[2] = {{mRect.Left, mRect.Bottom - 1}, {mRect.Right, mRect.Bottom - 1}};
    mSeparator->SetPoints(line, 2, Blue, 66, GuiLineList);
    mDirty = 0;
}

void TutorialItem::Draw()
{
    DrawIf(mTitleQuads);
    DrawIf(mTextQuads);
    DrawIf(mSeparator);
}

// ---- tab buttons ----------------------------------------------------------------------------------

namespace {
struct TabLook {
    const char *Normal, *Hovered, *Active;
    float X, Y;  // y from the panel's bottom
};
// In the order of the button index: the three pages as numbered by the Page constants, then the
// close button.
const TabLook TabLooks[4] = {
    {"Gui\\Tactics\\ObjectivesPanel\\BtnObj", "Gui\\Tactics\\ObjectivesPanel\\BtnObjHov",
     "Gui\\Tactics\\ObjectivesPanel\\BtnObjSel", 39, -36},
    {"Gui\\Tactics\\ObjectivesPanel\\BtnMsg", "Gui\\Tactics\\ObjectivesPanel\\BtnMsgHov",
     "Gui\\Tactics\\ObjectivesPanel\\BtnMsgSel", 142, -36},
    {"Gui\\Tactics\\ObjectivesPanel\\BtnTut", "Gui\\Tactics\\ObjectivesPanel\\BtnTutHov",
     "Gui\\Tactics\\ObjectivesPanel\\BtnTutSel", 142, -15},
    {"Gui\\Tactics\\ObjectivesPanel\\BtnClose", "Gui\\Tactics\\ObjectivesPanel\\BtnCloseHov",
     "Gui\\Tactics\\ObjectivesPanel\\BtnClose", 544, -28},
};

std::string TabName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "Btn%i", index);
    return name;
}
}  // namespace

// Reads the panel's mCaptions, so the panel must load them before it makes its tabs.
ObjectivesTabButton::ObjectivesTabButton(ObjectivesPanel* panel, int index)
    : GuiButton(TabName(index).c_str(), panel, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel), mIndex(index)
{
    const TabLook& look = TabLooks[index];
    DTexture* normal = GuiTexture(look.Normal);
    DTexture* hovered = GuiTexture(look.Hovered);
    DTexture* active = GuiTexture(look.Active);
    SetTextures(normal, hovered, active, active, normal);
    if (index < 3) {
        SetCaption(panel->mCaptions[index].c_str());
    } else {
        // The close button has no caption; its icon is set for each button state so that it stays
        // visible in all of them.
        for (GuiButtonState& s : mStates) {
            s.mIcon = GuiTexture("Gui\\Tactics\\ObjectivesPanel\\X");
            s.mIconColour = 0xFFFFFFFF;
        }
    }
    GuiPoint size = GuiImageSize(normal);
    // A missing texture must not leave a button of no size that cannot be clicked.
    if (size.X <= 0 || size.Y <= 0)
        size = {index < 3 ? 100.0f : 24.0f, index < 3 ? 20.0f : 24.0f};
    // The offsets are negative, so the first tab starts at y 400 - 36 = 364, below the frame,
    // which ends at 358.
    SetRect({look.X, PanelHeight + look.Y, look.X + size.X, PanelHeight + look.Y + size.Y});
    BuildQuads();
}

// The close button is excluded by its index, as it stands for no page.
bool ObjectivesTabButton::IsActive() { return mIndex < 3 && mPanel->mPage == mIndex; }

void ObjectivesTabButton::OnClick()
{
    if (mIndex == 3)
        mPanel->Close();
    else
        mPanel->SetPage(mIndex);
}

// ---- the panel ------------------------------------------------------------------------------------

ObjectivesPanel::ObjectivesPanel(GSTactical* screen)
    : GuiWidget("OBJP", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    // The order of the steps below matters: captions before the tabs that copy them, and tabs,
    // lists and scroll bar before SetPage, which uses them all.
    Centre();
    mCaptions[0] = TextTable.Find("taccap_OBJP_Objectives");
    mCaptions[1] = TextTable.Find("taccap_OBJP_MessageLog");
    mCaptions[2] = TextTable.Find("taccap_OBJP_Tutorials");
    for (int i = 0; i < 8; ++i)
        mTextures[i] = GuiTexture(PanelTextures[i]);
    mFrame = new GuiQuadList(false);
    for (GuiQuads*& q : mImages)
        q = new GuiQuads(false, 4, GuiTriFan);
    // 512 vertices hold 128 glyphs and the 128 of the caption hold 32; Refresh limits its texts to
    // 127 and 31 to match.
    mMissionName = new GuiQuads(false, 512, 768, GuiTriList);
    mCaption = new GuiQuads(false, 128, 192, GuiTriList);
    mLine = new GuiQuads(false, 2, GuiLineList);
    for (int i = 0; i < 4; ++i)
        mTabs[i] = new ObjectivesTabButton(this, i);
    // Leaves room for the mission name, the caption and the line under them. With a 20-pixel large
    // font the lists start at 55.
    const float top = 2 * LineHeight(Full()) + 15;
    static const char* const listNames[3] = {"Objectives", "MessageLog", "Tutorials"};
    for (int i = 0; i < 3; ++i) {
        mLists[i] = new GuiList(listNames[i], this, GuiRect{16, top, 572, 354}, this);
        mLists[i]->mMultiSelect = 0;
    }
    const float barWidth = GuiImageSize(GuiTexture("Gui\\SBRSlider")).X;
    mScrollBar = new GuiScrollBar(1, "SB", this, GuiRect{600 - barWidth, top, 600, 354}, nullptr);
    SetPage(PageObjectives);
    mSavedPause = 0;
    // The widget's own Close: the panel starts hidden, without the pause and window handling of
    // the panel's Close().
    GuiWidget::Close(false);
    if (screen)
        screen->mChildren->Attach(this);
}

// Deletes the quads that the panel draws itself. The lists, tabs and scroll bar were created with
// the panel as parent and are not deleted here.
ObjectivesPanel::~ObjectivesPanel()
{
    delete mFrame;
    for (GuiQuads* q : mImages)
        delete q;
    delete mMissionName;
    delete mCaption;
    delete mLine;
}

void ObjectivesPanel::Centre()
{
    // Without a screen 800 x 600 is assumed. On 1280 x 1024 the panel spans 340 to 940 and 312 to
    // 712.
    const float w = float(mScreen ? mScreen->mWidth : 800), h = float(mScreen ? mScreen->mHeight : 600);
    SetRect({w / 2 - PanelWidth / 2, h / 2 - PanelHeight / 2, w / 2 + PanelWidth / 2, h / 2 + PanelHeight / 2});
}

void ObjectivesPanel::ClearLists()
{
    for (GuiList* list : mLists)
        list->Clear();
    // The headers were items of the lists, so the pointers must not outlive them. Counters left
    // standing would make the fill methods take entries for listed that are gone.
    mPrimaryHeader = mSecondaryHeader = nullptr;
    mLogFirst = nullptr;
    mLogListed = 0;
    mTutorialsListed = 0;
}

// Ignores a page out of range. It does not fill the list: Open() fills every page, and OnUpdate
// tops up the one shown.
void ObjectivesPanel::SetPage(int page)
{
    if (page < PageObjectives || page > PageTutorials)
        return;
    mPage = page;
    // The lists share one scroll bar, so it is taken from each of them before the chosen list gets
    // it.
    for (GuiList* list : mLists) {
        list->SetScrollBar(nullptr);
        list->GuiWidget::Close(false);
    }
    mShownCaption = mCaptions[page];
    mLists[page]->GuiWidget::Open(false);
    mLists[page]->SetScrollBar(mScrollBar);
    // Starts typing the caption again from its first character.
    mRevealed = 1;
    mRevealTimer = 0;
    for (ObjectivesTabButton* tab : mTabs)
        if (tab)
            tab->MarkDirty();
    MarkDirty();
    Layout();
}

void ObjectivesPanel::Open()
{
    // A second call must stop here: it would save the panel's own pause of 1 as the battle's
    // state, and Close() would then leave the battle paused.
    if (IsOpen())
        return;
    TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    mSavedPause = scene ? scene->Pause : 0;
    mPausedScene = scene;
    if (scene)
        scene->Pause = 1;
    // Remembers which of the two windows were open, so that Close() brings back just those.
    mTutorialWasOpen = mDialogWasOpen = 0;
    if (mScreen && mScreen->mTutorialWnd && mScreen->mTutorialWnd->mOpenState != GuiClosed) {
        mTutorialWasOpen = 1;
        mScreen->mTutorialWnd->Close(false);
    }
    if (mScreen && mScreen->mDialogWnd && mScreen->mDialogWnd->mOpenState != GuiClosed) {
        mDialogWasOpen = 1;
        mScreen->mDialogWnd->Close(false);
    }
    // Emptied before filling, because FillObjectives compares bare objective ids and would take
    // those of the last mission for listed.
    if (CurrentMission() != mMission) {
        ClearLists();
        mMission = CurrentMission();
    }
    for (int page = 0; page < 3; ++page)
        FillPage(page);
    mRevealed = 1;
    mRevealTimer = 0;
    Centre();
    GuiWidget::Open(false);
    BringToFront();
    MarkDirty();
}

void ObjectivesPanel::Close()
{
    if (!IsOpen())
        return;
    GuiWidget::Close(false);
    // The saved pause is written back only to the scene it came from. A battle that ran gets 0
    // again, and one that was already paused keeps its 1.
    if (TScene* scene = mScreen ? mScreen->Scene() : nullptr; scene && scene == mPausedScene)
        scene->Pause = mSavedPause;
    mPausedScene = nullptr;
    if (mTutorialWasOpen && mScreen && mScreen->mTutorialWnd)
        mScreen->mTutorialWnd->Open(false);
    if (mDialogWasOpen && mScreen && mScreen->mDialogWnd)
        mScreen->mDialogWnd->Open(false);
    mTutorialWasOpen = mDialogWasOpen = 0;
}

void ObjectivesPanel::SceneClosing(const TScene* scene)
{
    if (!scene || scene != mPausedScene)
        return;
    // Forgotten before Close(), whose comparison then fails, so nothing is written to the scene
    // that is going. A closed panel holds no scene and returns above.
    mPausedScene = nullptr;
    Close();
    ClearLists();
}

void ObjectivesPanel::FillPage(int page)
{
    switch (page) {
    case PageObjectives: FillObjectives(); break;
    case PageMessages: FillMessageLog(); break;
    default: FillTutorials(); break;
    }
}

// Adds the objectives not yet listed, then updates the state of those that are. Items are not
// removed here: an objective that goes back to state -1 stays listed with the incomplete icon.
void ObjectivesPanel::FillObjectives()
{
    GuiList* list = mLists[PageObjectives];
    const UMission* mission = CurrentMission();
    if (!mission)
        return;
    auto listed = [list](int32_t id) -> ObjectiveItem* {
        // The list mixes headers and objectives, so the type is checked before the cast.
        for (GuiListItem* item : list->mItems)
            if (item->IsA(ObjectiveItem::TypeId()) && static_cast<ObjectiveItem*>(item)->mId == id)
                return static_cast<ObjectiveItem*>(item);
        return nullptr;
    };
    for (const MissionObjective& objective : mission->Objectives) {
        if (objective.State == -1 || listed(objective.Id))
            continue;
        auto* item = new ObjectiveItem(mission->Id, objective.Id, objective.Primary != 0);
        // Made for the first listed objective of either kind, so the primary header stands at the
        // top even when a secondary objective comes first.
        if (!mPrimaryHeader) {
            mPrimaryHeader = new ObjectiveHeaderItem(TextTable.Find("debcap_Primary"), 0xFFFFFFFF, 0.0f, 4.0f);
            list->AddItem(mPrimaryHeader);
        }
        if (item->mPrimary) {
            // Inserting at the secondary header's index puts the item at the end of the primary
            // block. With primary header, secondary header and objective 5 listed, a new primary
            // objective 6 goes to index 1, ahead of the secondary header.
            if (mSecondaryHeader)
                list->InsertItem(item, mSecondaryHeader->Index());
            else
                list->AddItem(item);
        } else {
            if (!mSecondaryHeader) {
                mSecondaryHeader = new ObjectiveHeaderItem(TextTable.Find("debcap_Secondary"), 0xFFFFFFFF, 10.0f, 4.0f);
                list->AddItem(mSecondaryHeader);
            }
            list->AddItem(item);
        }
    }
    for (GuiListItem* item : list->mItems)
        if (item->IsA(ObjectiveItem::TypeId())) {
            auto* objective = static_cast<ObjectiveItem*>(item);
            for (const MissionObjective& o : mission->Objectives)
                if (o.Id == objective->mId)
                    objective->RefreshState(o.State);
        }
}

// Lists the messages from mLogListed on, each inserted at the top so that the newest comes first.
void ObjectivesPanel::FillMessageLog()
{
    GuiList* list = mLists[PageMessages];
    const auto& log = MissionDialogs.History(true);
    // A log that starts over (a new battle, a loaded game) is listed again from its start.
    const void* first = log.empty() ? nullptr : log.front().get();
    // A new log shows by another first message or by fewer entries than already listed. The reset
    // also keeps the unsigned subtraction below from wrapping around.
    if (first != mLogFirst || log.size() < mLogListed) {
        list->Clear();
        mLogFirst = first;
        mLogListed = 0;
    }
    // Of a long log only the newest messages are listed.
    if (log.size() - mLogListed > size_t(MaxLogItems))
        mLogListed = log.size() - size_t(MaxLogItems);
    // With 250 messages and none listed, the start has moved to 50 and entries 50 to 249 are
    // added. Empty entries are skipped but still counted, so the counter stays an index into the
    // log.
    for (; mLogListed < log.size(); ++mLogListed)
        if (log[mLogListed])
            list->InsertItem(new MessageLogItem(*log[mLogListed]), 0);
    // The oldest items are at the bottom: 3 new messages on top of 200 push out the last 3. The
    // loop relies on a deleted item leaving its list, as the count is read again each time.
    while (list->Count() > MaxLogItems)
        delete list->Item(list->Count() - 1);
}

void ObjectivesPanel::FillTutorials()
{
    GuiList* list = mLists[PageTutorials];
    const auto& records = TutorialStore.Records;
    // A store with fewer records than were listed has started over, so the page is rebuilt from
    // the first record.
    if (records.size() < mTutorialsListed) {
        list->Clear();
        mTutorialsListed = 0;
    }
    for (; mTutorialsListed < records.size(); ++mTutorialsListed) {
        const TutorialRecord& r = records[mTutorialsListed];
        // A record without a title id gets an empty title, and TutorialItem then leaves out the
        // title line.
        list->InsertItem(new TutorialItem(r.TitleId.empty() ? std::string() : r.Title, r.Text), 0);
    }
}

void ObjectivesPanel::OnUpdate(float dt, bool before)
{
    // Update is called with before set or not; working in one case alone keeps the time from being
    // counted twice.
    if (!before)
        return;
    // The page caption is typed out at 20 characters a second.
    if (mRevealed < int(mShownCaption.size())) {
        mRevealTimer += dt;
        // A loop, so that a long frame catches up: 0.12 seconds reveal two characters and carry
        // about 0.02 over to the next update.
        while (mRevealTimer > 0.05f && mRevealed < int(mShownCaption.size())) {
            mRevealTimer -= 0.05f;
            ++mRevealed;
        }
    }
    // Picks up new entries and changed states while the page is in view; the other pages wait
    // until they are chosen or the panel is opened again.
    FillPage(mPage);
    MarkDirty();
}

void ObjectivesPanel::Layout()
{
    GuiWidget::Layout();
    MarkDirty();
}

void ObjectivesPanel::Refresh()
{
    const GuiRect& r = mAbsRect;
    const GuiPoint pipe = GuiImageSize(mTextures[PipeTop]);
    const GuiPoint corner = GuiImageSize(mTextures[BkgC]);
    // The lowest 42 pixels belong to the tabs and their backgrounds. The frame thus ends at 358,
    // just under the lists, which end at 354.
    const float bottom = r.Bottom - 42;
    const GuiRect frame{r.Left, r.Top, r.Right - pipe.X, bottom};
    // The margins are half a corner texture: a 32-pixel corner gives 16 on each side.
    const GuiRect margins{corner.X / 2, corner.Y / 2, corner.X / 2, corner.Y / 2};
    const GuiPoint hEdge = GuiImageSize(mTextures[BkgH]), vEdge = GuiImageSize(mTextures[BkgV]),
                   inside = GuiImageSize(mTextures[BkgI]);
    DrawFrame(*mFrame, frame, margins, mTextures[BkgC], mTextures[BkgH], mTextures[BkgV], mTextures[BkgI], hEdge.X,
              vEdge.Y, inside.X, inside.Y, 0xFFFFFFFF, 65, 0);
    if (mTextures[BtnBkg])
        DrawImageRight(mImages[0], {r.Left + 7, bottom}, mTextures[BtnBkg], 0xFFFFFFFF, 65);
    else
        mImages[0]->SetVisible(false);
    const GuiPoint closeBkg = GuiImageSize(mTextures[BtnCloseBkg]);
    if (mTextures[BtnCloseBkg])
        DrawImage(mImages[1], {r.Right - closeBkg.X, bottom}, mTextures[BtnCloseBkg], 0xFFFFFFFF, 65);
    else
        mImages[1]->SetVisible(false);
    if (mTextures[PipeTop])
        DrawImage(mImages[2], {r.Right - pipe.X, r.Top + 18}, mTextures[PipeTop], 0xFFFFFFFF, 65);
    else
        mImages[2]->SetVisible(false);
    const GuiPoint pipeV = GuiImageSize(mTextures[PipeV]);
    // The tiled pipe fills what is left under the pipe top: a 40-pixel top ends at 58, which
    // leaves 300 pixels down to 358. Without any room left it is hidden.
    if (mTextures[PipeV] && bottom > r.Top + 18 + pipe.Y)
        DrawImageTileY(mImages[3], {r.Right - pipe.X, r.Top + 18 + pipe.Y, r.Right - pipe.X + pipeV.X, bottom},
                       mTextures[PipeV], 0xFFFFFFFF, 65);
    else
        mImages[3]->SetVisible(false);
    const GuiFont* full = Full();
    const UMission* mission = CurrentMission();
    // Without a mission an empty text is set, which replaces the name of the last one.
    if (full)
        mMissionName->SetText({r.Left + 16, r.Top + 4}, mission ? mission->Title.Text.c_str() : "", Gold, full, 127);
    // mRevealed may count past 31 for a long caption; the limit keeps the text within its batch.
    if (const GuiFont* caption = ThreeQuarter())
        mCaption->SetText({r.Left + 16, r.Top + 4 + LineHeight(full) + 4}, mShownCaption.c_str(), Caption, caption,
                          std::min(mRevealed, 31));
    // Repeats the offsets of the two texts above. With lines of 20 and 16 pixels it lies at 46,
    // above the lists that start at 55.
    const float lineY = r.Top + 4 + LineHeight(full) + 4 + LineHeight(ThreeQuarter()) + 2;
    const GuiPoint line[2] = {{r.Left + 14, lineY}, {r.Right - pipe.X, lineY}};
    mLine->SetPoints(line, 2, Blue, 66, GuiLineList);
    mDirty = 0;
}

void ObjectivesPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The frame comes first, since the images and texts lie on top of it.
    mFrame->Draw();
    for (GuiQuads* q : mImages)
        DrawIf(q);
    DrawIf(mMissionName);
    DrawIf(mCaption);
    DrawIf(mLine);
}
