#include "hud/squadron/squadron_panel.h"

#include <algorithm>
#include <cstdio>

#include "hud/commands/cmd_bar.h"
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

DTexture* Tex(const char* name) { return GuiTexture((std::string("Gui\\Tactics\\OwnShipPanel\\") + name).c_str()); }

// The icon of the craft class the launcher's type carries; none for a class index out of range.
DTexture* CraftIcon(const TDevice* launcher)
{
    const UDeviceType* type = launcher ? launcher->Type() : nullptr;
    if (!type || !TheUniverse)
        return nullptr;
    const int index = type->Weapon.Travel.C;
    return index >= 0 && index < ShipClassCount ? TheUniverse->ShipClasses[index].GUIIcon : nullptr;
}

// The craft's weapon devices in its device order.
void CraftWeapons(const TShip* craft, TDevice*& first, TDevice*& second)
{
    first = second = nullptr;
    for (TDevice* d = craft ? craft->Devices.First : nullptr; d; d = d->Next) {
        if (d->Category != DeviceWeapon)
            continue;
        if (!first)
            first = d;
        else if (!second && d != first)
            second = d;
    }
}

}  // namespace

SquadronInfoButton::SquadronInfoButton(TacticalSquadronPanel* panel, GSTactical* screen)
    : GuiButton("SqPnlInfoBtn", nullptr, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    SetSize(size.X, size.Y);
}

void SquadronInfoButton::InitStates()
{
    ResetStates();
    mStates[0].mFrame = mStates[1].mFrame = Tex("infobtn");
    mStates[3].mFrame = Tex("infobtnhover");
    mStates[2].mFrame = mStates[4].mFrame = Tex("infobtnsel");
    DTexture* icon = Tex("info_icon");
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

bool SquadronInfoButton::IsActive() { return mScreen && mScreen->ObjectivesOpen(); }

void SquadronInfoButton::Place(GuiPoint p) { SetRect({p.X, p.Y, p.X + mRect.Width(), p.Y + mRect.Height()}); }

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
    for (int i = 0; i < SquadronCells; ++i) {
        delete mCountTexts[2 * i];
        delete mCountTexts[2 * i + 1];
        delete mIconQuads[i];
        delete mBars[i];
    }
}

int TacticalSquadronPanel::SquadronCount() const
{
    TWeapon* w = mDevice ? mDevice->AsWeapon() : nullptr;
    const UDeviceType* type = mDevice ? mDevice->Type() : nullptr;
    int c = w ? w->GetAmmoCount() : 0;
    const int d = type ? type->Weapon.CountDec : 0;
    if (d > 1)
        c = (c + d - 1) / d;
    // The panel has five cells: a launcher with more squadrons shows its first five.
    return std::clamp(c, 0, SquadronCells);
}

void TacticalSquadronPanel::SetDevice(TDevice* launcher)
{
    mDevice = launcher;
    if (!launcher) {
        Close(false);
        return;
    }
    mIcon = CraftIcon(launcher);
    mCount = SquadronCount();
    const GuiPoint icon = GuiImageSize(mIcon);
    mCellWidth = std::max(40.0f, icon.X + 4.0f);
    const GuiFont* font = GuiDefaultFont();
    const float line = float(font ? font->LineHeight() : 10);
    const float ht = mBars[0]->mRect.Height() + 2.0f * (line + 2.0f) + icon.Y + 16.0f;
    const float H = float(mScreen ? mScreen->mHeight : 600);
    SetRect({12.0f, H - ht, 24.0f + float(mCount) * mCellWidth, H});
    MarkDirty();
    Open(false);
    if (mScreen && !mScreen->NetworkGame()) {
        mInfoButton->Open(false);
        mInfoButton->Place({mAbsRect.Right + 4.0f, mAbsRect.Bottom - 25.0f});
    }
    if (mScreen && mScreen->mCmdBar)
        mScreen->mCmdBar->Relayout();
}

void TacticalSquadronPanel::Close(bool animate)
{
    GuiWidget::Close(animate);
    if (mInfoButton)
        mInfoButton->Close(animate);
}

void TacticalSquadronPanel::OnUpdate(float, bool before)
{
    if (!before || !mDevice)
        return;
    mCount = SquadronCount();
    TWeapon* w = mDevice->AsWeapon();
    TShot* shot = w ? w->Shots.First : nullptr;
    for (int i = 0; i < mCount; ++i) {
        const TShip* craft = shot ? shot->Body : nullptr;
        mBars[i]->SetValueAuto(craft ? std::clamp(1.0f - craft->State.Damage, 0.0f, 1.0f) : 1.0f);
        TDevice *first = nullptr, *second = nullptr;
        CraftWeapons(craft, first, second);
        mFirstCounts[i] = first && first->UDev ? first->UDev->Count : -1;
        mSecondCounts[i] = second && second->UDev ? second->UDev->Count : -1;
        shot = shot ? shot->Next : nullptr;
    }
    MarkDirty();
}

void TacticalSquadronPanel::Refresh()
{
    mDirty = 0;
    const float X1 = mAbsRect.Left, Y1 = mAbsRect.Top;
    DTexture* corner = Tex("panelbkgc");
    const GuiPoint c = GuiImageSize(corner), h = GuiImageSize(Tex("panelbkgh")), v = GuiImageSize(Tex("panelbkgv")),
                   in = GuiImageSize(Tex("panelbkgi"));
    DrawFrame(mBackground, mAbsRect, {c.Y / 2, c.X / 2, c.Y / 2, c.X / 2}, corner, Tex("panelbkgh"), Tex("panelbkgv"),
              Tex("panelbkgi"), h.X, v.Y, in.X, in.Y, 0xFFFFFFFF, 0x41, 0);
    const GuiFont* font = GuiDefaultFont();
    const GuiPoint icon = GuiImageSize(mIcon);
    const uint32_t colours[2] = {0xCCFFFFFF, 0xCCBAE0F9};
    for (int i = 0; i < mCount; ++i) {
        const float x = X1 + 6.0f + float(i) * mCellWidth, y = Y1 + 6.0f;
        if (mIcon)
            DrawImage(mIconQuads[i], {x, y}, mIcon, 0xFFFFFFFF, 0x47);
        const float barTop = y + icon.Y + 2.0f;
        mBars[i]->SetRect({x, barTop, x + mCellWidth - 4.0f, barTop + mBars[i]->mRect.Height()});
        mBars[i]->Refresh();
        float ty = mBars[i]->mRect.Bottom + 4.0f;
        if (!font)
            continue;
        char text[32];
        if (mFirstCounts[i] >= 0) {
            std::snprintf(text, sizeof text, "1: {1}%i", mFirstCounts[i]);
            mCountTexts[2 * i]->SetMarkupText({x, ty}, text, colours, 2, font, 10);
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
        if (mFirstCounts[i] >= 0)
            mCountTexts[2 * i]->Draw();
        if (mSecondCounts[i] >= 0)
            mCountTexts[2 * i + 1]->Draw();
        mBars[i]->Draw();
    }
}
