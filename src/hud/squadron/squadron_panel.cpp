/*
 * Shows a launcher's squadrons as a row of cells. SetDevice sizes and opens the panel, OnUpdate
 * reads health and ammunition into the members and marks the panel dirty, Refresh turns them into
 * quads, and DrawSelf draws these. Cell i uses index i in every array, except that its two texts
 * lie at 2i and 2i + 1. The info button is attached to the screen, not to the panel, so the panel
 * has to open, place and close it itself.
 */
#include "hud/squadron/squadron_panel.h"

#include <algorithm>
#include <cstdio>

#include "hud/commands/cmd_bar.h"
#include "hud/rows/tree_row.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/universe.h"

namespace {

DTexture* SquadronTex(const char* name)
{
    return GuiTexture((std::string("Gui\\Tactics\\OwnShipPanel\\") + name).c_str());
}

// The ammunition of a squadron's first and second weapon devices, -1 for none. A squadron in space
// has its craft's devices, in the craft's device order; a squadron at home has its craft class's
// default devices, with their default counts.
void CraftWeaponCounts(const TShip* craft, const UShipClass* home, int& first, int& second)
{
    // -1 and 0 differ: a weapon with no ammunition left still gets its line, while -1 hides the
    // line.
    first = second = -1;
    int found = 0;
    if (craft) {
        for (const TDevice* d = craft->Devices.First; d && found < 2; d = d->Next) {
            if (d->Category != DeviceWeapon)
                continue;
            (found++ == 0 ? first : second) = d->UDev ? d->UDev->Count : -1;
        }
        // A craft in space never falls back to its class, even if it has no weapons.
        return;
    }
    for (int32_t i = 0; home && TheUniverse && i < home->DefDeviceCount && found < 2; ++i) {
        const UDeviceType* type = TheUniverse->DeviceType(home->DefDevices[i].Type);
        if (type && type->Category == DeviceWeapon)
            (found++ == 0 ? first : second) = home->DefDevices[i].Count;
    }
}

}  // namespace

SquadronInfoButton::SquadronInfoButton(TacticalSquadronPanel* panel, GSTactical* screen)
    : GuiButton("SqPnlInfoBtn", nullptr, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    BuildQuads();
    // The 10 by 10 rectangle was only a start value: the button takes the size of its state 1
    // frame, and Place keeps that size.
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    SetSize(size.X, size.Y);
}

void SquadronInfoButton::InitStates()
{
    ResetStates();
    mStates[0].mFrame = mStates[1].mFrame = SquadronTex("infobtn");
    mStates[3].mFrame = SquadronTex("infobtnhover");
    mStates[2].mFrame = mStates[4].mFrame = SquadronTex("infobtnsel");
    DTexture* icon = SquadronTex("info_icon");
    // Starts at 1: state 0 gets a frame but no icon.
    for (int s = 1; s < StateCount; ++s) {
        mStates[s].mIcon = icon;
        mStates[s].mIconColour = 0xFFFFFFFF;
    }
    mBrightActiveIcon = 1;
}

void SquadronInfoButton::OnClick()
{
    if (mScreen)
        mScreen->ToggleObjectives();
}

// Asks the screen each time and keeps no flag of its own, so the button also follows when the
// objectives are opened or closed by other means.
bool SquadronInfoButton::IsActive() { return mScreen && mScreen->ObjectivesOpen(); }

void SquadronInfoButton::Place(GuiPoint p) { SetRect({p.X, p.Y, p.X + mRect.Width(), p.Y + mRect.Height()}); }

// The rectangle is a placeholder until SetDevice computes the real one. Texts, icons and bars for
// all cells are made once here and reused for every launcher.
TacticalSquadronPanel::TacticalSquadronPanel(GSTactical* screen)
    : GuiWidget("SquadronPanel", nullptr, GuiRect{2000, 0, 2100, 10}, screen), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    for (int i = 0; i < SquadronCells; ++i) {
        mCountTexts[2 * i] = new GuiQuads(true, 40, 60, GuiTriList);
        mCountTexts[2 * i + 1] = new GuiQuads(true, 40, 60, GuiTriList);
        mIconQuads[i] = new GuiQuads(true, 4, GuiTriFan);
        mBars[i] = new GuiHPBar(GuiRect{0, 0, 40, 10}, 1);
        mBars[i]->SetMax(1.0f);
    }
    mInfoButton = new SquadronInfoButton(this, screen);
    mInfoButton->Close(false);
}

TacticalSquadronPanel::~TacticalSquadronPanel()
{
    // The panel frees what it made with new for its cells. The info button is left out, as it
    // hangs on the screen's list of children.
    for (int i = 0; i < SquadronCells; ++i) {
        delete mCountTexts[2 * i];
        delete mCountTexts[2 * i + 1];
        delete mIconQuads[i];
        delete mBars[i];
    }
}

int TacticalSquadronPanel::SquadronCount() const
{
    // The panel has five cells: a launcher with more squadrons shows its first five.
    return tree_row::CraftGroups(mDevice, SquadronCells);
}

void TacticalSquadronPanel::SetDevice(TDevice* launcher)
{
    // Stored before the null test, so that OnUpdate also finds no launcher and leaves the closed
    // panel alone.
    mDevice = launcher;
    if (!launcher) {
        Close(false);
        return;
    }
    mIcon = tree_row::CraftIcon(launcher);
    mCount = SquadronCount();
    const GuiPoint icon = GuiImageSize(mIcon);
    // A cell is at least 40 wide; an icon 48 wide makes it 52, with a gap of 4 to the next.
    mCellWidth = std::max(40.0f, icon.X + 4.0f);
    const GuiFont* font = GuiDefaultFont();
    const float line = float(font ? font->LineHeight() : 10);
    // Room for the icon, the bar and two text lines, whether or not both are used: bar 10, line
    // height 12 and icon 32 give 10 + 28 + 32 + 16 = 86.
    const float ht = mBars[0]->mRect.Height() + 2.0f * (line + 2.0f) + icon.Y + 16.0f;
    const float H = float(mScreen ? mScreen->mHeight : 600);
    // The panel stands on the screen's bottom edge. Three cells of 52 reach from 12 to 24 + 156 =
    // 180, which leaves a margin of 6 on both sides of the cells.
    SetRect({12.0f, H - ht, 24.0f + float(mCount) * mCellWidth, H});
    MarkDirty();
    Open(false);
    if (mScreen && !mScreen->NetworkGame()) {
        mInfoButton->Open(false);
        // Uses the panel's absolute rectangle, so it has to come after SetRect.
        mInfoButton->Place({mAbsRect.Right + 4.0f, mAbsRect.Bottom - 25.0f});
    }
    if (mScreen && mScreen->mCmdBar)
        mScreen->mCmdBar->Relayout();
}

void TacticalSquadronPanel::Close(bool animate)
{
    GuiWidget::Close(animate);
    // The button is no child of the panel and would stay on the screen. The test covers a call
    // before the constructor has made it.
    if (mInfoButton)
        mInfoButton->Close(animate);
}

void TacticalSquadronPanel::OnUpdate(float, bool before)
{
    // Of the two kinds of call, before and after, only the first does the work.
    if (!before || !mDevice)
        return;
    mCount = SquadronCount();
    TWeapon* w = mDevice->AsWeapon();
    const UShipClass* craftClass = tree_row::CarriedClass(mDevice);
    float health[SquadronCells];
    // The array has SquadronCells places, the same limit SquadronCount passes on, so mCount values
    // fit.
    tree_row::CraftHealth(mDevice, health, mCount);
    // Shots are walked in step with the cells: the first shot belongs to cell 0, the next to cell
    // 1.
    TShot* shot = w ? w->Shots.First : nullptr;
    for (int i = 0; i < mCount; ++i) {
        mBars[i]->SetValueAuto(health[i]);
        // A squadron whose craft is not in space is at home with its class's weapons.
        const TShip* craft = shot ? shot->Body : nullptr;
        // Three cases: a shot with a body counts the craft's devices; a shot without one passes
        // two nulls and both counts become -1; a cell past the last shot uses the class. With
        // three cells and two shots, the third cell shows the defaults.
        CraftWeaponCounts(craft, shot && !craft ? nullptr : craftClass, mFirstCounts[i], mSecondCounts[i]);
        shot = shot ? shot->Next : nullptr;
    }
    MarkDirty();
}

void TacticalSquadronPanel::Refresh()
{
    mDirty = 0;
    const float X1 = mAbsRect.Left, Y1 = mAbsRect.Top;
    DTexture* corner = SquadronTex("panelbkgc");
    const GuiPoint c = GuiImageSize(corner), h = GuiImageSize(SquadronTex("panelbkgh")),
                   v = GuiImageSize(SquadronTex("panelbkgv")), in = GuiImageSize(SquadronTex("panelbkgi"));
    DrawFrame(mBackground, mAbsRect, {c.Y / 2, c.X / 2, c.Y / 2, c.X / 2}, corner, SquadronTex("panelbkgh"),
              SquadronTex("panelbkgv"), SquadronTex("panelbkgi"), h.X, v.Y, in.X, in.Y, 0xFFFFFFFF, 0x41, 0);
    const GuiFont* font = GuiDefaultFont();
    const GuiPoint icon = GuiImageSize(mIcon);
    const uint32_t colours[2] = {0xCCFFFFFF, 0xCCBAE0F9};
    for (int i = 0; i < mCount; ++i) {
        const float x = X1 + 6.0f + float(i) * mCellWidth, y = Y1 + 6.0f;
        if (mIcon)
            DrawImage(mIconQuads[i], {x, y}, mIcon, 0xFFFFFFFF, 0x47);
        const float barTop = y + icon.Y + 2.0f;
        // The bar is placed before the texts because they start 4 below its bottom edge.
        mBars[i]->SetRect({x, barTop, x + mCellWidth - 4.0f, barTop + mBars[i]->mRect.Height()});
        mBars[i]->Refresh();
        float ty = mBars[i]->mRect.Bottom + 4.0f;
        // Without a font only the texts are skipped; icon and bar are already done.
        if (!font)
            continue;
        char text[32];
        if (mFirstCounts[i] >= 0) {
            std::snprintf(text, sizeof text, "1: {1}%i", mFirstCounts[i]);
            mCountTexts[2 * i]->SetMarkupText({x, ty}, text, colours, 2, font, 10);
            // Moves down only after a first line was written, so a second count without a first
            // takes the upper row.
            ty += float(font->LineHeight()) + 2.0f;
        }
        if (mSecondCounts[i] >= 0) {
            std::snprintf(text, sizeof text, "2: {1}%i", mSecondCounts[i]);
            mCountTexts[2 * i + 1]->SetMarkupText({x, ty}, text, colours, 2, font, 10);
        }
    }
}

void TacticalSquadronPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground.Draw();
    for (int i = 0; i < mCount; ++i) {
        if (mIcon)
            mIconQuads[i]->Draw();
        // The same test as in Refresh: a count of -1 leaves the text batch untouched there, and
        // its old text must not be drawn.
        if (mFirstCounts[i] >= 0)
            mCountTexts[2 * i]->Draw();
        if (mSecondCounts[i] >= 0)
            mCountTexts[2 * i + 1]->Draw();
        mBars[i]->Draw();
    }
}
