/*
 * Draws the top of the star map: a frame at the left with the displayed date and the current
 * system's name, and a strip of buttons for jumping to other solar systems. The frame renews its
 * date on each update and marks itself dirty; Refresh then recomputes the texts and the rectangles
 * that the tooltips are looked up by. The strip changes only when Fill is called, which hands the
 * eligible systems to a fixed set of buttons and spaces them out. While the strip's buttons are
 * drawn the viewport is narrowed, and it is put back afterwards.
 */
#include "screens/starmap/starmap_location.h"

#include <cmath>
#include <cstdio>

#include "astron/views/system_scene.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_font.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/text_table.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

// Gives zero without a default font, so the date and name rectangles shrink to no width around
// their centres.
float TextWidth(const std::string& text)
{
    const GuiFont* font = GuiDefaultFont();
    return font ? float(font->TextWidth(text.c_str())) : 0.0f;
}

float LineHeight()
{
    const GuiFont* font = GuiDefaultFont();
    return font ? float(font->LineHeight()) : 10.0f;
}

}  // namespace

// ---- the location frame -------------------------------------------------------------------------------

StarMapLocation::StarMapLocation(GSStarMap* map) : GuiWidget("Location", nullptr, GuiRect{0, 0, 10, 10}, map), mMap(map)
{
    const char* const names[5] = {"GUI\\StarMap\\TopLeft", "GUI\\StarMap\\TopLeft_End", "GUI\\StarMap\\PipeTL",
                                  "GUI\\StarMap\\PipeV", "GUI\\StarMap\\PipeBL"};
    for (int i = 0; i < 5; ++i)
        mTextures[i] = GuiTexture(names[i]);
    mFrame = new GuiQuads(true, 4, GuiTriFan);
    mEndCap = new GuiQuads(true, 4, GuiTriFan);
    mFrame->SetVisible(false);
    mEndCap->SetVisible(false);
    mDateText = NewGlyphBatch(64);
    mNameText = NewGlyphBatch(128);
    // Quads 0, 1 and 2 are the pipe's top, tiled middle and bottom, matching textures 2, 3 and 4.
    for (int i = 0; i < 3; ++i)
        mPipes.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    const GuiPoint size = GuiImageSize(mTextures[0]);
    // The rectangle covers the frame image alone; Refresh places the end cap to the right of it
    // and the pipes to the left.
    SetRect({12.0f, 0.0f, 12.0f + (size.X > 0 ? size.X : 10.0f), size.Y > 0 ? size.Y : 10.0f});
    map->mChildren->Attach(this);
    Layout();
}

StarMapLocation::~StarMapLocation()
{
    delete mFrame;
    delete mEndCap;
    delete mDateText;
    delete mNameText;
}

// The view target counts only if it is itself a system. For a planet or anything else the scene
// decides, its Hub before its System. With neither, the name is empty.
std::string StarMapLocation::SystemName() const
{
    UEntity* system = TheGameState ? TheGameState->ViewTarget : nullptr;
    if ((!system || system->Kind != KindSystem) && mMap && mMap->mScene)
        system = mMap->mScene->Hub ? mMap->mScene->Hub : mMap->mScene->System;
    return system ? starmap::Upper(system->Name()) : std::string();
}

void StarMapLocation::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (!before)
        return;
    mDate = TheUniverse ? starmap::FormatDate(TheUniverse->Calendar.DisplayedTime) : std::string();
    // Marked dirty even if the date is the same, so that Refresh also picks up a new view target's
    // name, which nothing here reports.
    MarkDirty();
}

// Both rectangles date from the last Refresh and are in absolute coordinates, so p must be too.
void StarMapLocation::GetTooltip(GuiPoint p, String& out)
{
    if (RectContains(mDateRect, p))
        out.AssignCStr(TextTable.Find("smtt_currDate"));
    else if (RectContains(mNameRect, p))
        out.AssignCStr(TextTable.Find("smtt_currSystem"));
    else
        out.Clear();
}

void StarMapLocation::Refresh()
{
    mDirty = 0;
    const float x = mAbsRect.Left, y = mAbsRect.Top;
    const GuiPoint frame = GuiImageSize(mTextures[0]);
    if (mTextures[0])
        DrawImage(mFrame, {x, y}, mTextures[0], 0xFFFFFFFF, 65);
    if (mTextures[1])
        DrawImage(mEndCap, {x + frame.X, y}, mTextures[1], 0xFFFFFFFF, 65);
    const GuiFont* font = GuiDefaultFont();
    const float w = TextWidth(mDate);
    // Centred on a fixed point of the frame image, 65 pixels from its left; a date 80 wide runs
    // from x + 25 to x + 105. The name below is centred in the same way on 178.
    mDateRect = {x + 65.0f - w / 2.0f, y + 14.0f, x + 65.0f + w / 2.0f, y + 14.0f + LineHeight()};
    if (font)
        mDateText->SetText({mDateRect.Left, mDateRect.Top}, mDate.c_str(), 0xffd19f00, font, 64);
    const std::string name = SystemName();
    const float nw = TextWidth(name);
    mNameRect = {x + 178.0f - nw / 2.0f, y + 14.0f, x + 178.0f + nw / 2.0f, y + 14.0f + LineHeight()};
    if (font)
        mNameText->SetText({mNameRect.Left, mNameRect.Top}, name.c_str(), 0xffffffff, font, 128);
    // The pipe down the left edge of the screen.
    const GuiPoint top = GuiImageSize(mTextures[2]), bottom = GuiImageSize(mTextures[4]);
    const float screenH = float(mMap ? mMap->mHeight : 768);
    if (mTextures[2])
        DrawImageRight(mPipes.At(0), {x, y + 2.0f}, mTextures[2], 0xFFFFFFFF, 65);
    // The bottom piece ends 36 pixels above the screen's lower edge: on a screen 768 high, a piece
    // 32 high starts at 700. The tiled part fills what lies between it and the top piece, and is
    // left out when the two meet or overlap.
    const float bottomTop = screenH - 36.0f - bottom.Y;
    if (mTextures[3]) {
        const float pw = GuiImageSize(mTextures[3]).X;
        const float px = x - top.X;
        if (bottomTop > y + 2.0f + top.Y)
            DrawImageTileY(mPipes.At(1), {px, y + 2.0f + top.Y, px + pw, bottomTop}, mTextures[3], 0xFFFFFFFF, 65);
    }
    if (mTextures[4])
        DrawImage(mPipes.At(2), {x - top.X, bottomTop}, mTextures[4], 0xFFFFFFFF, 65);
}

void StarMapLocation::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    for (GuiQuads* q : {mFrame, mDateText, mNameText})
        if (q->mVisible)
            q->Draw();
    // Refresh prepares both the end cap and the pipes, so the choice can follow mBriefing at each
    // draw without rebuilding anything.
    if (mMap && mMap->mBriefing) {
        if (mEndCap->mVisible)
            mEndCap->Draw();
    } else {
        mPipes.Draw();
    }
}

// ---- the solar-system strip ----------------------------------------------------------------------------

SolarSystemButton::SolarSystemButton(SolarSystemList* list, int index)
    : GuiButton(("Btn" + std::to_string(index)).c_str(), list, GuiRect{0, 0, 10, 10}, nullptr), mList(list),
      mIndex(index)
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\StarMap\\SolSysBtn");
    DTexture* hovered = GuiTexture("Gui\\StarMap\\SolSysBtnHov");
    SetTextures(normal, hovered, normal, hovered, normal);
    // A placeholder until Fill sets the system's name.
    SetCaption("SOLSYS NAME COMES HERE ...........");
    const GuiPoint size = GuiImageSize(normal);
    const float w = size.X > 0 ? size.X : 96.0f, h = size.Y > 0 ? size.Y : 16.0f;
    // A provisional place in a plain row with gaps of 6 pixels: at the fallback width of 96,
    // button 2 starts at 102 * 2 + 16 = 220. Fill moves the buttons it uses.
    const float x = (w + 6.0f) * float(index) + 16.0f;
    SetRect({x, 16.0f, x + w, 16.0f + h});
    BuildQuads();
}

void SolarSystemButton::OnClick()
{
    // Fill clears mSystem on the buttons it doesn't use, so a click on one of those does nothing.
    if (mSystem && mList && mList->mMap)
        mList->mMap->JumpToSystem(mSystem);
}

SolarSystemList::SolarSystemList(GSStarMap* map) : GuiWidget("SolSys", nullptr, GuiRect{0, 0, 10, 10}, map), mMap(map)
{
    const char* const strip[3] = {"Gui\\StarMap\\SolSysLeft", "Gui\\StarMap\\SolSysTile", "Gui\\StarMap\\SolSysRight"};
    const char* const plate[3] = {"Gui\\StarMap\\SolSysCapLeft", "Gui\\StarMap\\SolSysCapTile",
                                  "Gui\\StarMap\\SolSysCapRight"};
    for (int i = 0; i < 3; ++i) {
        mStrip[i] = GuiTexture(strip[i]);
        mCaptionPlate[i] = GuiTexture(plate[i]);
    }
    // Quads 0 to 2 are the strip's left, tile and right pieces, 3 to 5 those of the caption plate;
    // Refresh addresses them by these offsets.
    for (int i = 0; i < 6; ++i)
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    mCaption = TextTable.Find("smcap_SolSystems");
    // Each glyph takes four vertices and, as two triangles, six indices; a caption of 12
    // characters gives 13 glyphs, 52 vertices and 78 indices. The batch is sized once, so mCaption
    // must not grow later.
    const int glyphs = int(mCaption.size()) + 1;
    mCaptionText = new GuiQuads(true, glyphs * 4, glyphs * 6, GuiTriList);
    mCaptionText->SetVisible(false);
    // The strip starts where the location frame ends, as that frame also sits 12 pixels from the
    // edge. On a map 1024 wide with corner images of 250, it spans 262 to 762. If the corners
    // leave no room, it is kept 10 pixels wide.
    const float left = GuiImageSize(GuiTexture("Gui\\StarMap\\TopLeft")).X + 12.0f;
    const float right = float(map->mWidth) - GuiImageSize(GuiTexture("Gui\\StarMap\\TopRight")).X - 12.0f;
    const float height = GuiImageSize(mStrip[1]).Y;
    SetRect({left, 0.0f, right > left ? right : left + 10.0f, height > 0 ? height : 40.0f});
    for (int i = 0; i < ButtonCount; ++i)
        mButtons[i] = new SolarSystemButton(this, i);
    map->mChildren->Attach(this);
    mTooltip.AssignCStr(TextTable.Find("smtt_Systems"));
    Layout();
}

SolarSystemList::~SolarSystemList() { delete mCaptionText; }

// Assigns the systems to the buttons from the first one on. It can be called again at any time,
// since each call starts from zero and resets the buttons left over.
void SolarSystemList::Fill()
{
    mUsed = 0;
    EntityList systems;
    if (TheUniverse)
        TheUniverse->CollectDescendantsByKindCode(KindSystem, systems);
    UEntity* shown = mMap && mMap->mScene ? mMap->mScene->System : nullptr;
    for (UEntity* e : systems) {
        // Systems beyond the number of buttons are dropped, in the order they were collected.
        if (mUsed >= ButtonCount)
            break;
        auto* system = static_cast<USystem*>(e);
        // The system already on view gets no button, nor does one that is closed or not visible on
        // the star map.
        if (e == shown || !system->VisibleOnStarmap || system->Closed)
            continue;
        SolarSystemButton* b = mButtons[mUsed++];
        b->mSystem = e;
        b->Open(false);
        b->SetCaption(starmap::Upper(e->Name()).c_str());
        b->BuildQuads();
    }
    const float S = mRect.Width(), T = mRect.Height();
    // A second pass, because each button's spot depends on the final number of buttons as well as
    // on its own index.
    for (int j = 0; j < mUsed; ++j) {
        SolarSystemButton* b = mButtons[j];
        const float W = b->mRect.Width(), H = b->mRect.Height();
        const starmap::StripSpot spot = starmap::SolarSystemSpot(j, mUsed, S, T, W, H);
        b->SetRect({spot.X, spot.Y, spot.X + W, spot.Y + H});
    }
    for (int j = mUsed; j < ButtonCount; ++j) {
        mButtons[j]->mSystem = nullptr;
        mButtons[j]->Close(false);
    }
    MarkDirty();
}

void SolarSystemList::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    DrawFrameTiles(mFrame, 0, r, mStrip[0], mStrip[1], mStrip[2], 0xFFFFFFFF, 65);
    const float capW = TextWidth(mCaption);
    const float lw = GuiImageSize(mCaptionPlate[0]).X, rw = GuiImageSize(mCaptionPlate[2]).X;
    const float plateH = GuiImageSize(mCaptionPlate[1]).Y;
    const float width = capW + lw + rw + 16.0f;
    // Rounded down to a whole pixel: a strip from 262 to 763 has its middle at 512.5, and the
    // caption is centred on 512.
    const float cx = std::floor((r.Left + r.Right) / 2.0f);
    // The plate hangs below the strip, outside the widget's own rectangle.
    const GuiRect plate{cx - width / 2.0f, r.Bottom, cx + width / 2.0f, r.Bottom + (plateH > 0 ? plateH : 14.0f)};
    DrawFrameTiles(mFrame, 3, plate, mCaptionPlate[0], mCaptionPlate[1], mCaptionPlate[2], 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont())
        mCaptionText->SetTextCentred({cx, plate.Top + (plate.Height() - LineHeight()) / 2.0f}, mCaption.c_str(),
                                     0xccffffff, font);
}

void SolarSystemList::DrawSelf(int layer)
{
    if (layer == 0) {
        // The frame and caption must come before the viewport is narrowed: the plate lies under
        // the strip's bottom edge and would be cut off.
        mFrame.Draw();
        if (mCaptionText->mVisible)
            mCaptionText->Draw();
        // The buttons drawn next are clipped to the strip less 12 pixels on each side.
        mSavedViewport = GuiRender::GetViewport();
        GuiRender::SetViewport({mAbsRect.Left + 12.0f, mAbsRect.Top, mAbsRect.Right - 12.0f, mAbsRect.Bottom});
    } else {
        // Puts back what the call for layer 0 saved, so that call must have come first. Without
        // this step, whatever is drawn next would stay clipped to the strip.
        GuiRender::SetViewport(
            {mSavedViewport.Left, mSavedViewport.Top, mSavedViewport.Right - 1, mSavedViewport.Bottom - 1});
    }
}
