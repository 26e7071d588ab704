/*
 * Lets the player read and set how much energy the groups of a ship get. A click goes from
 * EnergyButton to EnergyRow::SetLevel, which writes the mode to the ships in the panel. In the
 * other direction EnergyRow::OnUpdate reads the single ship back into mLevel and mActual, and the
 * row's buttons take their lamp and their band from those two values. EnergySection places the
 * rows in LayoutHeight, which has to be called again when the ships change, and shows the stored
 * energy.
 */
#include "hud/ownship/own_ship_energy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/devices/device_button.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/ownship/own_ship_panel_parts.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

// The results must equal the Level values in EnergyButtons, because EnergyButton::DrawSelf
// compares the two exactly.
float EnergyLevelFactor(int mode)
{
    switch (mode) {
    case 1: return 1.5f;
    case 2: return 2.0f;
    default: return 1.0f;
    }
}

// ---- energy -------------------------------------------------------------------------------------------------

namespace {
struct EnergyRowSpec {
    const char* Name;
    const char* Caption;
    int Slot;
};
// The table order is the order on screen and differs from the ship's slot numbers. LayoutHeight
// relies on the shield row being entry 1.
const EnergyRowSpec EnergyRows[4] = {{"Support", "taccap_OSP_Support", 4},
                                     {"Shield", "taccap_OSP_Shield", 2},
                                     {"Weapon", "taccap_OSP_Weapon", 1},
                                     {"Engine", "taccap_OSP_Engine", 3}};
struct EnergyButtonSpec {
    float Level, Lower;
    GuiPoint Pos;
    const char* Tooltip;
};
// The bands join without gaps: 0 to 1, 1 to 1.5 and 1.5 to 2. The position in the table is also
// the consumption mode that a click sets.
const EnergyButtonSpec EnergyButtons[3] = {{1.0f, 0.0f, {64, 0}, "tactt_osp_energy_100"},
                                           {1.5f, 1.0f, {109, 0}, "tactt_osp_energy_150"},
                                           {2.0f, 1.5f, {132, 0}, "tactt_osp_energy_200"}};
}  // namespace

EnergyButton::EnergyButton(EnergyRow* row, int index)
    : GuiButton(("Btn" + std::to_string(index)).c_str(), row, GuiRect{100, 0, 120, 10}, row), mRow(row), mIndex(index),
      mLevel(EnergyButtons[index].Level), mLower(EnergyButtons[index].Lower)
{
    mLed = new GuiQuads(true, 4, GuiTriFan);
    mBand = new GuiHPBar(GuiRect{0, 0, 10, 10}, 3);
    // The bar measures only this button's share of the scale, so its maximum is 1 for the first
    // button and 0.5 for the other two.
    mBand->SetMax(mLevel - mLower);
    mBand->SetValue(0.0f, 0);
    // Has to come before the size is taken from mStates[1].
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const GuiPoint p = EnergyButtons[index].Pos;
    SetRect({p.X, p.Y, p.X + size.X, p.Y + size.Y});
    own_ship_parts::Button(this, EnergyButtons[index].Tooltip);
}

EnergyButton::~EnergyButton()
{
    delete mLed;
    delete mBand;
}

void EnergyButton::InitStates()
{
    ResetStates();
    DTexture* plain = own_ship_parts::Tex(mIndex == 0 ? "EnergyBtnBig" : "EnergyBtnSmall");
    DTexture* hover = own_ship_parts::Tex(mIndex == 0 ? "EnergyBtnBigSel" : "EnergyBtnSmallSel");
    mStates[0].mFrame = mStates[1].mFrame = mStates[2].mFrame = plain;
    mStates[3].mFrame = mStates[4].mFrame = hover;
}

void EnergyButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    if (!before)
        return;
    // The part of the row's ratio that lies above this band's lower end. At a ratio of 1.25 the
    // first button gets 1.25 against its maximum of 1, the second 0.25 against 0.5, and the third
    // would get -0.25 and is set to 0.
    const float band = mRow->mActual - mLower;
    mBand->SetValue(band > 0.0f ? band : 0.0f, 0);
    MarkDirty();
}

void EnergyButton::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right;
    DrawImage(mLed, {L, T + 6.0f}, own_ship_parts::Tex("EnergyLed"), 0xFFFFFFFF, 0x41);
    // Only the width follows the button, less one pixel on either side; the bar keeps its own
    // height.
    mBand->SetRect({L + 1.0f, T + 1.0f, R - 1.0f, T + 1.0f + mBand->mRect.Height()});
    mBand->Refresh();
    GuiButton::Refresh();
}

void EnergyButton::DrawSelf(int layer)
{
    GuiButton::DrawSelf(layer);
    if (layer != 0)
        return;
    // The exact comparison works because both sides come from the constants 1.0, 1.5 and 2.0. An
    // unknown mode counts as 1.0 and lights the first lamp.
    if (mRow->mLevel == mLevel)
        mLed->Draw();
    mBand->Draw();
}

void EnergyButton::OnClick() { mRow->SetLevel(mIndex); }

EnergyRow::EnergyRow(EnergySection* section, int category)
    : GuiWidget(EnergyRows[category].Name, section, GuiRect{0, 0, 10, 10}, section), mSection(section),
      mCategory(category)
{
    mCaption = TextTable.Find(EnergyRows[category].Caption);
    const GuiPoint size = own_ship_parts::Size("EnergyBarBkg");
    SetSize(size.X, size.Y);
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mCaptionQuads = new GuiQuads(true, 32, 48, GuiTriList);
    // The buttons read mLevel and mActual through the row, which is why they are given it as their
    // owner.
    for (int i = 0; i < 3; ++i)
        mButtons[i] = new EnergyButton(this, i);
}

EnergyRow::~EnergyRow()
{
    delete mBackground;
    delete mCaptionQuads;
}

int EnergyRow::Slot() const { return EnergyRows[mCategory].Slot; }

// Index is both the button number and the consumption mode, 0 to 2; other values are ignored.
// Ships that are null in the list are skipped.
void EnergyRow::SetLevel(int index)
{
    if (index < 0 || index > 2)
        return;
    const int slot = Slot();
    for (TShip* ship : mSection->mPanel->mShips) {
        if (!ship)
            continue;
        // Automatic control of the slot is switched off before the chosen mode is set.
        ship->SetAutoConsType(slot, false, true);
        ship->SetConsumptionType(slot, index, true);
    }
    // Moves the lamp at once. With several ships this is also the only place that changes mLevel,
    // because OnUpdate reads it back from a single ship only; with no ships it stays as it was.
    if (!mSection->mPanel->mShips.empty())
        mLevel = EnergyLevelFactor(index);
}

void EnergyRow::OnUpdate(float, bool before)
{
    if (!before)
        return;
    TShip* ship = mSection->mPanel->SingleShip();
    // For none or several ships there is no single ratio to show, so the bands go to 0 while
    // mLevel keeps its last value.
    if (!ship) {
        mActual = 0.0f;
        return;
    }
    const int slot = Slot();
    mLevel = EnergyLevelFactor(ship->Energy.ConsumptionType[slot]);
    const float need = ship->Energy.GroupOutput[slot];
    const float supply = ship->Energy.GroupConsumption[slot];
    // The ratio is GroupConsumption over GroupOutput: 50 over 40 gives 1.25. A divisor of 0 or
    // less, or a result that is not finite, gives 0, so no bad number reaches the bars.
    mActual = need > 0.0f && std::isfinite(supply / need) ? supply / need : 0.0f;
}

void EnergyRow::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, own_ship_parts::Tex("EnergyBarBkg"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont())
        mCaptionQuads->SetText({L + 4.0f, T}, mCaption.c_str(), 0xCCFFFFFF, font, 8);
    mDirty = 0;
}

void EnergyRow::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mCaptionQuads->Draw();
}

EnergySection::EnergySection(OwnShipPanel* panel)
    : GuiWidget("Energy", panel, GuiRect{0, 0, 162, 80}, panel), mPanel(panel)
{
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mBar = new GuiHPBar(GuiRect{0, 0, 10, 10}, 3);
    mBar->SetMax(1.0f);
    for (int i = 0; i < 4; ++i)
        mRows[i] = new EnergyRow(this, i);
}

EnergySection::~EnergySection()
{
    delete mBackground;
    delete mBar;
}

// Stacks the rows below the header picture, resizes the section to fit and returns the height.
// With a header 20 high and rows 14 high, three rows end at 62 and four at 76.
float EnergySection::LayoutHeight()
{
    float y = own_ship_parts::Size("SupportBkg").Y;
    bool shielded = false;
    // One ship with a shield device is enough to keep the shield row; an empty list closes it.
    for (TShip* ship : mPanel->mShips)
        shielded = shielded || (ship && ship->ShieldDevice);
    for (int i = 0; i < 4; ++i) {
        if (i == 1 && !shielded) {
            // A closed row adds nothing to y, so the rows after it move up and leave no hole.
            mRows[i]->Close(false);
            continue;
        }
        mRows[i]->Open(false);
        mRows[i]->SetPosition({0.0f, y});
        y += mRows[i]->mRect.Height();
    }
    SetSize(162.0f, y);
    MarkDirty();
    return y;
}

void EnergySection::OnUpdate(float, bool before)
{
    if (!before)
        return;
    TShip* ship = mPanel->SingleShip();
    const float max = ship ? ship->Energy.ReserveCapacity : 0.0f;
    // Capacity is 0 when there is no single ship, so the test on max also keeps the null ship from
    // being read. The share is held between 0 and 1, the bar's maximum.
    mBar->SetValue(max > 0.0f ? std::clamp(ship->Energy.ReserveTotal / max, 0.0f, 1.0f) : 0.0f, 0);
    MarkDirty();
}

void EnergySection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, own_ship_parts::Tex("SupportBkg"), 0xFFFFFFFF, 65);
    mBar->SetRect({L + 4.0f, T + 5.0f, L + 104.0f, T + 5.0f + mBar->mRect.Height()});
    mBar->Refresh();
    mDirty = 0;
}

void EnergySection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mBar->Draw();
}
