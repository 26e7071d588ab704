/*
 * The panel lists the scanned devices of one foreign ship as a grid of buttons, one device kind
 * per tab. SetShip takes the ship, lays out columns and tabs and calls SetTab, which only empties
 * the grid and sets the kind. OnUpdate then fills the grid from the ship's device list and takes
 * out devices that left the ship or are no longer scanned. The first mCount buttons are the filled
 * ones, so RemoveButton closes gaps and Resize follows every change. Clicks on a button set or
 * clear the device's target mark for the ship that MarkingShip picks from the selection.
 */
#include "hud/enemy/enemy_ship_devices.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"

namespace {

// A tab's index is its place in this table. SetShip relies on entry 3 being the shield tab, and
// Kind is compared with a device's Category.
struct TabEntry {
    const char* Name;
    const char* Caption;
    int Kind;
};
const TabEntry Tabs[EnemyShipDevices::TabCount] = {{"Engines", "taccap_MP_Engines", DeviceEngine},
                                                   {"Supports", "taccap_MP_Supports", DeviceSupport},
                                                   {"Weapons", "taccap_MP_Weapons", DeviceWeapon},
                                                   {"Shield", "taccap_MP_Shield", DeviceShield}};

// Gives -1 without a scene; ScannedBy then refuses every device, so nothing is listed.
int PlayerRace()
{
    const TScene* scene = TacticalScreen ? TacticalScreen->Scene() : nullptr;
    return scene ? scene->PlayerRaceIndex : -1;
}

// The range test comes first because race is used as an index into Scanned.
bool ScannedBy(const TDevice* d, int race) { return race >= 0 && race < RaceCount && d->Scanned[race] != 0; }

// A device the panel shows on the tab of its kind: launchers are squadrons, not weapons to aim at.
bool Counted(const TDevice* d, int kind) { return d->Category == kind && !(kind == DeviceWeapon && d->IsLauncher()); }

// The device's name as its type lets it be known: the full name at scan level 2, else the type's scan
// name of its level (the full name when that is missing).
std::string ScanLabel(const TDevice* d)
{
    const UDeviceType* type = d->Type();
    const int level = type ? type->ScanLevel : 2;
    // The range tests run before ScanName is indexed, so only levels 0 and 1 reach it. Level 1
    // with the scan name "Beam" gives "BEAM"; level 2, level -1 or an empty scan name gives
    // DeviceLabel.
    if (!type || level < 0 || level >= 2 || !type->ScanName[level][0])
        return DeviceLabel(d);
    std::string label = type->ScanName[level];
    // toupper is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

std::string DeviceButtonName(int index)
{
    char name[24];
    std::snprintf(name, sizeof name, "DeviceBtn%i", index);
    return name;
}

}  // namespace

// ---- tabs -----------------------------------------------------------------------------------------

EnemyDeviceTab::EnemyDeviceTab(EnemyShipDevices* panel, int index)
    : GuiButton(Tabs[index].Name, panel, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel), mIndex(index)
{
    DTexture* tab = GuiTexture("Gui\\Tactics\\EnemyShipDevices\\Tab");
    DTexture* sel = GuiTexture("Gui\\Tactics\\EnemyShipDevices\\TabSel");
    SetTextures(tab, GuiTexture("Gui\\Tactics\\EnemyShipDevices\\TabHov"), sel, sel, nullptr);
    SetCaption(TextTable.Find(Tabs[index].Caption));
    // State 0 carries no caption, which is why the colours below start at state 1.
    mStates[0].mCaption.AssignCStr("");
    for (int s = 1; s < StateCount; ++s)
        mStates[s].mCaptionColour = s == 1 || s == 3 ? 0xCCFFFFFF : 0xFFFFFFFF;
    // Without an image size the tab still gets 60 by 16. SetShip spaces the tabs by their widths,
    // and tabs of no width would all lie on one spot.
    GuiPoint size = GuiImageSize(tab);
    if (size.X <= 0 || size.Y <= 0)
        size = {60, 16};
    SetSize(size.X, size.Y);
    BuildQuads();
}

// The active tab is derived from the panel's mTab and not stored here, so SetTab has to mark all
// the tabs dirty.
bool EnemyDeviceTab::IsActive() { return mPanel && mPanel->mTab == mIndex; }

void EnemyDeviceTab::OnClick()
{
    if (mPanel)
        mPanel->SetTab(mIndex);
}

void EnemyDeviceTab::CentreCaption(const String& caption, GuiPoint& out)
{
    GuiButton::CentreCaption(caption, out);
    out.Y -= 1.0f;
}

void EnemyDeviceTab::GetAnchor(const char*, GuiPoint& out)
{
    out = {(mAbsRect.Left + mAbsRect.Right) / 2, mAbsRect.Bottom};
}

// ---- device buttons -------------------------------------------------------------------------------

EnemyDeviceButton::EnemyDeviceButton(EnemyShipDevices* panel, int index)
    : DeviceButton(nullptr, DeviceButtonName(index).c_str(), panel, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel),
      mIndex(index)
{
    BoxSide = 0;
    Look = LookReady;
    PulseLabel = false;
    LoadFraction = 0.0f;
    SetMark(nullptr);
    HasBar = true;
    DeviceButtonTextures textures;
    textures.Body[0] = "Gui\\Tactics\\EnemyShipDevices\\DevBtn";
    textures.Body[1] = "Gui\\Tactics\\EnemyShipDevices\\DevBtnDis";
    textures.Body[2] = "Gui\\Tactics\\EnemyShipDevices\\DevBtnHov";
    textures.Body[3] = "Gui\\Tactics\\EnemyShipDevices\\DevBtn";
    Build(textures);
}

// The bar shows what is undamaged: Damage 0.25 gives 0.75. Status 0 empties the bar whatever the
// damage is.
void EnemyDeviceButton::UpdateLook()
{
    PulseLabel = false;
    switch (DeviceStatus(Device)) {
    case 0:
        Look = LookOff;
        BarValue = 0.0f;
        break;
    case 1:
        Look = LookReady;
        BarValue = 1.0f - Device->Damage;
        break;
    default:
        Look = LookIdle;
        BarValue = 1.0f - Device->Damage;
        break;
    }
    const TShip* marker = EnemyShipDevices::MarkingShip();
    // The mark belongs to the current marking ship, so another selection can change which labels
    // pulse without any click here.
    PulseLabel = Device && marker && Device->IsTargetedBy(marker);
}

// A click toggles the mark: a second click on a marked device clears it. Nothing happens on an
// empty or switched-off button, on a type with NoTarget, or when no ship can mark.
void EnemyDeviceButton::OnClick()
{
    TShip* marker = EnemyShipDevices::MarkingShip();
    const UDeviceType* type = Device ? Device->Type() : nullptr;
    if (!Device || Look == LookOff || !type || type->NoTarget || !marker)
        return;
    Device->SetTargetedFor(marker, !Device->IsTargetedBy(marker), true);
}

void EnemyDeviceButton::OnRightClick()
{
    TShip* marker = EnemyShipDevices::MarkingShip();
    const UDeviceType* type = Device ? Device->Type() : nullptr;
    if (!Device || Look == LookOff || !type || type->NoTarget || !marker)
        return;
    // Unlike the left click this only clears; an unmarked device stays as it is.
    if (Device->IsTargetedBy(marker))
        Device->SetTargetedFor(marker, false, true);
}

// ---- the panel ------------------------------------------------------------------------------------

EnemyShipDevices::EnemyShipDevices(GSTactical* screen)
    : GuiWidget("EDP", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    // The base constructor gets no parent, so the panel is attached to the screen's children here.
    if (screen)
        screen->mChildren->Attach(this);
    mFade = GuiTexture("Gui\\Tactics\\EnemyShipDevices\\fade");
    mOutline = new GuiQuads(false, 6, 10, GuiLineList);
    mTicks = new GuiQuads(false, 4, GuiLineList);
    mFadeQuads = new GuiQuads(false, 4, GuiTriFan);
    for (int i = 0; i < TabCount; ++i)
        mTabs[i] = new EnemyDeviceTab(this, i);
    // All 25 buttons are made once and reused for every ship and tab; they stay closed until
    // OnUpdate gives them a device.
    for (int i = 0; i < ButtonCount; ++i) {
        mButtons[i] = new EnemyDeviceButton(this, i);
        mButtons[i]->Close(false);
    }
    GuiWidget::Close(false);
}

// Only the quads are deleted here. The tabs and buttons were built with the panel as their parent.
EnemyShipDevices::~EnemyShipDevices()
{
    delete mOutline;
    delete mTicks;
    delete mFadeQuads;
}

TShip* EnemyShipDevices::MarkingShip()
{
    const ShipSelection& sel = HudState.Selection;
    if (sel.Empty())
        return nullptr;
    if (sel.mOwn)
        return sel.ShipAt(0);
    // With no own ships selected, the first item counts only if it is a launcher; otherwise the
    // result is null, which the callers test for.
    TWeapon* launcher = AsLauncher(sel.At(0));
    return launcher ? launcher->Ship : nullptr;
}

// This looks at all four kinds and not just the open tab, so the panel stays in view while its
// current tab is empty.
bool EnemyShipDevices::HasShownDevices(const TShip* ship)
{
    if (!ship)
        return false;
    const int race = PlayerRace();
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (ScannedBy(d, race) && (d->Category == DeviceShield || d->Category == DeviceEngine ||
                                   d->Category == DeviceSupport || (d->Category == DeviceWeapon && !d->IsLauncher())))
            return true;
    return false;
}

void EnemyShipDevices::SetShip(TShip* ship)
{
    // With TacticalReturnState at 1 the tab comes from HudState, where SetTab stores it. The clamp
    // keeps it a valid index into the tab table.
    if (TacticalReturnState == 1)
        mTab = std::clamp(HudState.EnemyDevSelTab, 0, TabCount - 1);
    mShip = ship;
    // The buttons let go of the previous ship's devices before the new ship is checked, so a
    // refused ship leaves no old pointers in the grid.
    for (EnemyDeviceButton* b : mButtons) {
        b->SetDevice(nullptr);
        b->Close(false);
    }
    mCount = 0;
    const UShipClass* cls = ship ? ship->Class() : nullptr;
    if (!ship || !cls || !cls->Defined()) {
        mShip = nullptr;
        GuiWidget::Close(false);
        return;
    }
    // The shield tab is open only for a ship with a shield device. Without one there are three
    // columns, and a current tab 3 falls back to tab 0, since its own tab is closed.
    if (ship->ShieldDevice) {
        mColumns = 4;
        mTabs[3]->Open(false);
    } else {
        mColumns = 3;
        mTabs[3]->Close(false);
        if (mTab == 3)
            mTab = 0;
    }
    // Four columns are 408 wide; on a screen 1024 wide the panel then runs from 263 to 671. The
    // top goes back to 0, which also undoes the parking at -200 in OnUpdate.
    const float width = float(mColumns) * CellWidth;
    const float sw = float(mScreen ? mScreen->mWidth : 800);
    SetRect({sw - width - 353, 0, sw - 353, mRect.Height() > 0 ? mRect.Height() : 32});
    // The tabs run from right to left: with width 408 and tabs 60 wide, tab 0 stands at 348 and
    // tab 1 at 288.
    for (int i = 0; i < mColumns; ++i) {
        const float tw = mTabs[i]->mRect.Width();
        mTabs[i]->SetPosition({width - tw * float(i + 1), 0});
    }
    // The cells fill row by row: with four columns, button 5 is in column 1 of row 1, at x 102 and
    // y 45.
    for (int j = 0; j < ButtonCount; ++j)
        mButtons[j]->SetPosition({float(j % mColumns) * CellWidth, float(j / mColumns) * CellHeight + GridTop});
    // This comes after SetRect because SetTab keeps the width it finds in mRect.
    SetTab(mTab);
    TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    if (HudState.ShowEnemyDevicePanel && scene && scene->GUIEnable[7])
        GuiWidget::Open(false);
    else
        GuiWidget::Close(false);
}

// The grid is left empty here; the next OnUpdate fills it with devices of the new mKind. The
// choice is also kept in HudState for SetShip to restore.
void EnemyShipDevices::SetTab(int index)
{
    mTab = std::clamp(index, 0, TabCount - 1);
    HudState.EnemyDevSelTab = mTab;
    mKind = Tabs[mTab].Kind;
    mCount = mRows = 0;
    SetSize(mRect.Width(), 32);
    for (EnemyDeviceButton* b : mButtons) {
        b->SetDevice(nullptr);
        b->Close(false);
    }
    for (EnemyDeviceTab* t : mTabs)
        t->MarkDirty();
    MarkDirty();
}

// With three filled buttons and index 0, button 0 takes the device and label of 1, button 1 those
// of 2, and button 2 is emptied. The index must be below mCount, and the caller runs Resize
// afterwards.
void EnemyShipDevices::RemoveButton(int index)
{
    for (int k = index; k + 1 < mCount; ++k) {
        mButtons[k]->SetDevice(mButtons[k + 1]->Device);
        mButtons[k]->SetLabel(mButtons[k + 1]->Label.c_str());
    }
    --mCount;
    for (int k = mCount; k < ButtonCount; ++k) {
        mButtons[k]->SetDevice(nullptr);
        mButtons[k]->Close(false);
    }
}

void EnemyShipDevices::Resize()
{
    // Rounds up to whole rows: 5 devices in 4 columns give (5 + 3) / 4 = 2 rows and a height of 32
    // + 34 = 66. No devices give 0 rows.
    mRows = (mCount + mColumns - 1) / mColumns;
    SetSize(mRect.Width(), 32 + float(mRows) * CellHeight);
    MarkDirty();
}

void EnemyShipDevices::OnUpdate(float, bool before)
{
    if (!before || !mShip)
        return;
    TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    // The ship's membership in the scene is tested before its device list is walked; a ship that
    // left closes the panel.
    if (!scene || !scene->ActiveShips.Contains(mShip)) {
        SetShip(nullptr);
        return;
    }
    bool changed = false;
    // Buttons whose device left the ship give up their cells.
    for (int i = mCount - 1; i >= 0; --i) {
        // Only addresses are compared, so a device that is gone is not read. Going down from the
        // last button, a removal shifts only buttons that were already checked.
        bool present = false;
        for (TDevice* d = mShip->Devices.First; d; d = d->Next)
            present = present || d == mButtons[i]->Device;
        if (!present) {
            RemoveButton(i);
            changed = true;
        }
    }
    // With nothing to show the panel is moved above the screen and not closed, and it comes back
    // to 0 below once a device is scanned.
    if (!HasShownDevices(mShip)) {
        if (mRect.Top != -200)
            SetPosition({mRect.Left, -200});
        if (changed)
            Resize();
        return;
    }
    if (mRect.Top < 0)
        SetPosition({mRect.Left, 0});
    const int race = PlayerRace();
    // Devices beyond the 25 cells are not listed.
    for (TDevice* d = mShip->Devices.First; d && mCount < ButtonCount; d = d->Next) {
        if (!Counted(d, mKind))
            continue;
        int at = -1;
        for (int i = 0; i < mCount; ++i)
            if (mButtons[i]->Device == d)
                at = i;
        // A device whose scan is lost gives up its cell; a newly scanned one is added behind the
        // others, so later finds do not move the buttons already there.
        if (!ScannedBy(d, race) && at >= 0) {
            RemoveButton(at);
            changed = true;
        } else if (ScannedBy(d, race) && at < 0) {
            EnemyDeviceButton* b = mButtons[mCount++];
            b->SetDevice(d);
            b->SetLabel(ScanLabel(d).c_str());
            b->Open(false);
            changed = true;
        }
    }
    if (changed)
        Resize();
}

void EnemyShipDevices::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right, B = mAbsRect.Bottom;
    const float th = mTabs[0]->mRect.Height();
    if (mFade)
        mFadeQuads->SetQuad({L - 4, T + th, R - 2, B}, 0xFFFFFFFF, mFade);
    mFadeQuads->mMode = 0x41;
    // The top line is left open for 97 units at the active tab. With R at 671 and tab 1, tabLeft
    // is 567, so the segments 0-5 and 4-3 leave 470 to 567 free.
    const float tabLeft = R - 2 - CellWidth * float(mTab);
    const GuiPoint points[6] = {{L - 4, T + th}, {L - 4, B},        {R - 2, B},
                                {R - 2, T + th}, {tabLeft, T + th}, {tabLeft - 97, T + th}};
    static const uint16_t segments[10] = {0, 1, 1, 2, 2, 3, 0, 5, 4, 3};
    mOutline->SetIndexedPoints(points, 6, segments, 10, 0xFFAB8D6E, 0x42, GuiLineList);
    const float left = R - CellWidth * float(mColumns);
    const GuiPoint ticks[4] = {{R, T}, {R, T + 6}, {left, T}, {left, T + 6}};
    mTicks->SetPoints(ticks, 4, 0xFFAB8D6E, 0x42, GuiLineList);
    mDirty = 0;
}

void EnemyShipDevices::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The fade comes first so that the lines lie over it; quads without vertices are skipped.
    for (GuiQuads* q : {mFadeQuads, mOutline, mTicks})
        if (q->mVisible && q->mVertexCount > 0)
            q->Draw();
}

// Only devices listed on the current tab can be found, by type key and regardless of case. Any
// other name gets the middle of the panel's lower edge.
void EnemyShipDevices::GetAnchor(const char* name, GuiPoint& out)
{
    for (int i = 0; i < mCount; ++i) {
        const UDeviceType* type = mButtons[i]->Device ? mButtons[i]->Device->Type() : nullptr;
        if (type && name && strcasecmp(type->Key, name) == 0) {
            mButtons[i]->GetAnchor(name, out);
            return;
        }
    }
    out = {(mAbsRect.Left + mAbsRect.Right) / 2, mAbsRect.Bottom};
}
