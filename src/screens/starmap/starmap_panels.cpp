#include "screens/starmap/starmap_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_diary.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

// The star map's text palette (the rest of the mark-up's ten colours white).
const uint32_t PanelPalette[10] = {0xffffffff, 0xffe0c000, 0xff80c0ff, 0xffe0e0e0, 0xff6080ff,
                                   0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
constexpr const char* InfoPictures = "GUI\\StarMap\\InfoPics\\";

// Lays marked-up text out; the height (0 while the GUI has no fonts).
float LayOut(GuiQuadList& list, GuiPoint origin, float width, const std::string& text)
{
    const GuiFont* font = GuiDefaultFont();
    if (!font) {
        list.Clear();
        return 0.0f;
    }
    return ParseRichText(&list, origin, width, text.c_str(), InfoPictures, FontHalf ? FontHalf : font, font,
                         PanelPalette, 0, nullptr);
}

float Height(DTexture* t, float fallback) { return GuiImageSize(t).Y > 0 ? GuiImageSize(t).Y : fallback; }
float Width(DTexture* t, float fallback) { return GuiImageSize(t).X > 0 ? GuiImageSize(t).X : fallback; }

}  // namespace

// ---- information panel --------------------------------------------------------------------------------

StarMapInfoButton::StarMapInfoButton(GuiWidget* panel, GSStarMap* map, int index)
    : GuiButton(index == 0 ? "BtnSpyCam" : "BtnDetails", panel, GuiRect{0, 0, 10, 10}, nullptr), mMap(map),
      mIndex(index)
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\StarMap\\InfoBtn");
    DTexture* selected = GuiTexture("Gui\\StarMap\\InfoBtnSel");
    SetTextures(normal, GuiTexture("Gui\\StarMap\\InfoBtnHov"), selected, selected,
                GuiTexture("Gui\\StarMap\\InfoBtnDis"));
    DTexture* icon = GuiTexture(index == 0 ? "Gui\\StarMap\\SpyCamIcon" : "Gui\\StarMap\\DtlInfoIcon");
    for (GuiButtonState& look : mStates) {
        look.mIcon = icon;
        look.mIconColour = 0xffffffff;
    }
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "smtt_btnSpyCam" : "smtt_btnDetails"));
    const float x = index == 0 ? 85.0f : 123.0f;
    SetRect({x, 20.0f, x + Width(normal, 32.0f), 20.0f + Height(normal, 32.0f)});
    BuildQuads();
}

bool StarMapInfoButton::IsActive()
{
    return mIndex == 1 && mMap && mMap->mDetailsPanel && mMap->mDetailsPanel->ShowsObject();
}

void StarMapInfoButton::OnClick()
{
    if (!mMap || !IsVisible() || !mMap->mInfoPanel || !mMap->mInfoPanel->mObject)
        return;
    UEntity* object = mMap->mInfoPanel->mObject;
    if (mIndex == 0) {
        if (TheGameState)
            TheGameState->SetBattle(object, 0);
        return;
    }
    if (mMap->mDetailsPanel->ShowsObject())
        mMap->mDetailsPanel->Close(false);
    else
        mMap->mDetailsPanel->ShowObject(object);
}

StarMapInfoPanel::StarMapInfoPanel(GSStarMap* map)
    : GuiWidget("InfoPanel", nullptr, GuiRect{0, 0, 10, 10}, map), mMap(map)
{
    const char* const names[3] = {"Gui\\StarMap\\InfoPanelTop", "Gui\\StarMap\\InfoPanelMid",
                                  "Gui\\StarMap\\InfoPanelBottom"};
    for (int i = 0; i < 3; ++i) {
        mTextures[i] = GuiTexture(names[i]);
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mIconQuads = new GuiQuads(true, 4, GuiTriFan);
    mIconQuads->SetVisible(false);
    mNameText = NewGlyphBatch(128);
    const float h = float(map->mHeight);
    SetRect({12.0f, h - 203.0f, 12.0f + Width(mTextures[0], 180.0f), h - 3.0f});
    mSpyCam = new StarMapInfoButton(this, map, 0);
    mDetails = new StarMapInfoButton(this, map, 1);
    map->mChildren->Attach(this);
    Layout();
}

StarMapInfoPanel::~StarMapInfoPanel()
{
    delete mIconQuads;
    delete mNameText;
}

bool StarMapInfoPanel::DetailsAllowed() const
{
    return mObject && starmap::HasDetailsText(mObject) && !(mMap && mMap->DiaryOpen());
}

void StarMapInfoPanel::ShowObject(UEntity* object)
{
    mObject = object;
    mBigIcon = mMap ? mMap->BigIcon(object) : nullptr;
    mColour = starmap::RelationColour(object);
    mText = starmap::Upper(starmap::InformationText(object));
    const float top = Height(mTextures[0], 40.0f);
    const float width = Width(mTextures[0], 180.0f);
    mTextHeight = LayOut(mTextQuads, {0.0f, 0.0f}, width - 8.0f, mText);
    const float panelH = std::max(mTextHeight + top + 8.0f, MinHeight);
    const float screenH = float(mMap ? mMap->mHeight : 768);
    SetRect({12.0f, screenH - panelH - 3.0f, 12.0f + width, screenH - 3.0f});
    mSpyCam->SetVisible(starmap::DetectionLevel(object) == 5);
    mDetails->SetVisible(DetailsAllowed());
    MarkDirty();
}

void StarMapInfoPanel::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (before && mDetails)
        mDetails->SetVisible(DetailsAllowed());
}

void StarMapInfoPanel::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    const float top = Height(mTextures[0], 40.0f), bottom = Height(mTextures[2], 8.0f);
    if (mTextures[0])
        DrawImage(mFrame.At(0), {r.Left, r.Top}, mTextures[0], 0xFFFFFFFF, 65);
    if (mTextures[1] && r.Bottom - bottom > r.Top + top)
        DrawImageTileY(mFrame.At(1), {r.Left, r.Top + top, r.Right, r.Bottom - bottom}, mTextures[1], 0xFFFFFFFF, 65);
    if (mTextures[2])
        DrawImage(mFrame.At(2), {r.Left, r.Bottom - bottom}, mTextures[2], 0xFFFFFFFF, 65);
    if (mBigIcon)
        DrawImage(mIconQuads, {r.Left + 4.0f, r.Top + 17.0f}, mBigIcon, mColour, starmap::TintedMode);
    else
        mIconQuads->SetVisible(false);
    if (const GuiFont* font = GuiDefaultFont())
        mNameText->SetText({r.Left + 2.0f, r.Top + 2.0f}, starmap::DisplayName(mObject).c_str(), 0xccffffff, font, 128);
    mTextHeight = LayOut(mTextQuads, {r.Left + 4.0f, r.Top + top + 4.0f}, r.Width() - 8.0f, mText);
}

void StarMapInfoPanel::DrawSelf(int layer)
{
    if (layer != 0 || !mObject)
        return;
    mFrame.Draw();
    if (mIconQuads->mVisible)
        mIconQuads->Draw();
    if (mNameText->mVisible)
        mNameText->Draw();
    mTextQuads.Draw();
}

// ---- details panel ------------------------------------------------------------------------------------

void DetailsCloseButton::OnClick()
{
    if (mParent)
        mParent->Close(false);
}

StarMapDetailsPanel::StarMapDetailsPanel(GSStarMap* map)
    : GuiWidget("DetailsPanel", nullptr, GuiRect{0, 0, 10, 10}, map), mMap(map)
{
    const char* const names[10] = {"Gui\\StarMap\\DtlPanelC",        "Gui\\StarMap\\DtlPanelH",
                                   "Gui\\StarMap\\DtlPanelV",        "Gui\\StarMap\\DtlPanelI",
                                   "Gui\\StarMap\\DtlPanelSBT",      "Gui\\StarMap\\DtlPanelSBM",
                                   "Gui\\StarMap\\DtlPanelSBB",      "Gui\\StarMap\\DtlPanelClose",
                                   "Gui\\StarMap\\DtlPanelCloseHov", "Gui\\StarMap\\X"};
    for (int i = 0; i < 10; ++i)
        mTextures[i] = GuiTexture(names[i]);
    mDiaryCaption = TextTable.Find("smcap_DtlPanelDiaryEntry");
    mTitleCaption = TextTable.Find("smcap_DTlTitle");
    mHeaderText = NewGlyphBatch(256);
    mTitleText = NewGlyphBatch(512);
    mEventText = NewGlyphBatch(256);
    mSeparator = new GuiQuads(true, 2, GuiLineList);
    mSeparator->SetVisible(false);
    const float h = float(map->mHeight);
    SetRect({220.0f, h - 355.0f, 720.0f, h - 55.0f});
    const float sbw = Width(mTextures[4], 16.0f);
    const GuiPoint close{Width(mTextures[7], 32.0f), Height(mTextures[7], 24.0f)};
    mTextArea = {8.0f, 22.0f, 500.0f - 8.0f - sbw, 300.0f - close.Y - 8.0f};
    mClose = new DetailsCloseButton("CloseBtn", this,
                                    GuiRect{500.0f - sbw - close.X, 300.0f - close.Y, 500.0f - sbw, 300.0f}, nullptr);
    mClose->ResetStates();
    mClose->SetTextures(mTextures[7], mTextures[8], mTextures[7], mTextures[8], mTextures[7]);
    for (GuiButtonState& look : mClose->mStates) {
        look.mIcon = mTextures[9];
        look.mIconColour = 0xffffffff;
    }
    mClose->BuildQuads();
    mScrollBar = new GuiScrollBar(
        2, "DTLSB", this,
        GuiRect{500.0f - sbw, Height(mTextures[4], 16.0f), 500.0f, 300.0f - Height(mTextures[6], 16.0f)}, this);
    map->mChildren->Attach(this);
    Layout();
    Close(false);
}

StarMapDetailsPanel::~StarMapDetailsPanel()
{
    delete mHeaderText;
    delete mTitleText;
    delete mEventText;
    delete mSeparator;
}

void StarMapDetailsPanel::ResetScroll()
{
    mScroll.Reset(0.0f);
    mScrollBar->SetMax(0.0f);
    mScrollBar->SetValueClamped(0.0f, false);
    mScrollMax = 0.0f;
    mScrollKnown = false;
}

void StarMapDetailsPanel::ShowObject(UEntity* object)
{
    mObject = object;
    mEntry = nullptr;
    mHeader = mTitleCaption;
    mBody = starmap::DetailsText(object);
    mEntryTitle.clear();
    mEventLine.clear();
    ResetScroll();
    const float h = float(mMap ? mMap->mHeight : 768);
    SetPosition({280.0f, h - 355.0f});
    Layout();
    MarkDirty();
    Open(false);
}

void StarMapDetailsPanel::ShowDiaryEntry(const DiaryEntry* entry)
{
    if (!entry)
        return;
    mEntry = entry;
    mObject = nullptr;
    const std::string date = starmap::DiaryHasDate(*entry) ? starmap::FormatDate(entry->Until) : std::string();
    char header[512];
    std::snprintf(header, sizeof header, "%s {1}%s", mDiaryCaption.c_str(), date.c_str());
    mHeader = header;
    mEntryTitle = starmap::Upper(entry->DashText);
    if (!entry->TitleText.empty()) {
        mEventLine = entry->TitleText;
    } else {
        mEventLine = starmap::FormatDate(entry->From);
        if (UEntity* place = starmap::DiaryLocation(*entry)) {
            char line[512];
            std::snprintf(line, sizeof line, "%s (%s)", mEventLine.c_str(), place->Name());
            mEventLine = line;
        }
    }
    mBody = entry->Text;
    ResetScroll();
    SetPosition({300.0f, 100.0f});
    Layout();
    MarkDirty();
    Open(false);
}

bool StarMapDetailsPanel::OnDoubleClick(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    Close(false);
    return true;
}

bool StarMapDetailsPanel::OnWheel(int, GuiPoint delta, int)
{
    if (mScrollMax <= 0.0f || mScrollBar->mPart == GuiPartThumbDrag)
        return true;
    float target = std::round(mScroll.Target - delta.Y * 0.3f);
    target = std::clamp(target, 0.0f, mScrollMax);
    mScroll.SetTarget(target, std::max(600.0f, std::fabs(target - mScroll.Current)));
    return true;
}

bool StarMapDetailsPanel::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (sender == mScrollBar && id == GuiEv_ValueChanged) {
        mScroll.SetTarget(mScrollBar->Value(), 10000.0f);
        return true;
    }
    return GuiWidget::OnNotify(sender, id, data);
}

void StarMapDetailsPanel::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (!before || !mScroll.Moving())
        return;
    const float v = mScroll.Advance(dt);
    mScrollBar->SetValueClamped(v, false);
    MarkDirty();
}

void StarMapDetailsPanel::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    const GuiRect margins{8, 8, 8, 8};
    DrawFrame(mFrame, r, margins, mTextures[0], mTextures[1], mTextures[2], mTextures[3], 8, 8, 8, 8, 0xffffffff, 65,
              0);
    const GuiFont* font = GuiDefaultFont();
    const uint32_t headerColours[2] = {0xffffffff, 0xff80c0ff};
    if (font)
        mHeaderText->SetMarkupText({r.Left + 6.0f, r.Top + 2.0f}, mHeader.c_str(), headerColours, 2, font);
    const GuiRect area = RectOffset(mTextArea, {r.Left, r.Top});
    float y = area.Top;
    mTitleText->SetVisible(false);
    mEventText->SetVisible(false);
    mSeparator->SetVisible(false);
    if (mEntry && font) {
        y += float(
            mTitleText->SetFormattedText({area.Left, y}, mEntryTitle.c_str(), 0xffffffff, font, area.Width(), '@'));
        if (!mEventLine.empty()) {
            y += 4.0f;
            mEventText->SetTextRight({area.Right, y}, mEventLine.c_str(), 0xff80c0ff, font);
            y += float(font->LineHeight());
        }
        y += 4.0f;
        const GuiPoint line[2] = {{area.Left - 7.0f, y}, {area.Right + 8.0f, y}};
        mSeparator->SetPoints(line, 2, 0xff5c84ae, 0x42, GuiLineList);
        y += 8.0f;
    }
    mBodyTop = y - r.Top;
    const float visible = area.Bottom - y;
    mBodyHeight = LayOut(mBodyQuads, {area.Left, y - mScroll.Current}, area.Width(), mBody);
    if (!mScrollKnown) {
        mScrollKnown = true;
        mScrollMax = std::max(0.0f, mBodyHeight - visible);
        mScrollBar->SetMax(mScrollMax);
    }
}

void StarMapDetailsPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame.Draw();
    for (GuiQuads* q : {mHeaderText, mTitleText, mEventText, mSeparator})
        if (q->mVisible)
            q->Draw();
    const GuiRect saved = GuiRender::GetViewport();
    GuiRect clip = RectOffset(mTextArea, {mAbsRect.Left, mAbsRect.Top});
    clip.Top = mAbsRect.Top + mBodyTop;
    GuiRender::SetViewport(clip);
    mBodyQuads.Draw();
    GuiRender::SetViewport(saved);
}
