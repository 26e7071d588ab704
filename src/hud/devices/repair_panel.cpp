/*
 * Lists the shown ship's devices in four sections and lets the player change each device's repair
 * priority by clicking. SetShip or Refill makes every section pick its devices again with
 * RepairSectionTakes; after that each button reads its device's state anew in UpdateLook. A click
 * only asks the device for a new priority, and the digit in the box follows once the device
 * reports it. The section number is shared by the table, the filter and the panel's array, so
 * their order must stay the same.
 */
#include "hud/devices/repair_panel.h"

#include <algorithm>
#include <cstdio>

#include "hud/devices/device_block.h"
#include "hud/screen/gs_tactical.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

namespace {

struct SectionSpec {
    const char* Name;
    float Width;
    const char* Caption;
    int Buttons;
    const char* ButtonName;
};
// Indexed by the section number that RepairSectionTakes switches on. Ten buttons mean two columns
// and the wide block, five mean one column and the narrow one.
const SectionSpec Sections[4] = {{"Supports", 225, "taccap_MP_Supports", 10, "SupportBtn%i"},
                                 {"Weapons", 225, "taccap_MP_Weapons", 10, "WeaponBtn%i"},
                                 {"Generators", 115, "taccap_MP_Generators", 5, "GeneratorBtn%i"},
                                 {"Engines", 115, "taccap_MP_Engines", 5, "EngineBtn%i"}};

// The next repair priority of the cycle 1 -> 2 -> 3 -> 1 (a priority outside 1..3 starts at 1).
int NextPriority(int priority) { return priority >= 1 && priority <= 3 ? priority % 3 + 1 : 1; }

}  // namespace

// The sections do not exclude each other: section 2 also goes by the type's sets, so a support
// device with one of them can appear in sections 0 and 2.
bool RepairSectionTakes(int section, const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    if (!type)
        return false;
    switch (section) {
    case 0: return device->Category == DeviceSupport && !type->Automatic;
    case 1: {
        const int end = type->Weapon.End.A;
        return device->Category == DeviceWeapon && end != 4 && end != 5 && end != 8 && end != 11;
    }
    case 2:
        return device->Category == DeviceShield || type->Sets[63] || type->Sets[64] || type->Sets[65] || type->Sets[70];
    case 3: return device->Category == DeviceEngine && !type->Automatic;
    default: return false;
    }
}

RepairButton::RepairButton(RepairSection* section, int index, bool twoColumns, const char* name)
    : DeviceButton(nullptr, name, section, GuiRect{0, 0, 10, 10}, section), mSection(section), mIndex(index)
{
    // A single column uses the left form throughout; in two columns even indices are left and odd
    // ones right, so the boxes meet in the middle.
    const bool left = !twoColumns || index % 2 == 0;
    BoxSide = left ? 1 : 2;
    HasBar = true;
    // Build reads BoxSide and HasBar, so both are set above it.
    Build(WeaponButtonTextures(left));
    PlaceDeviceButton(this, index, twoColumns, 17.0f);
}

void RepairButton::UpdateLook()
{
    const int status = DeviceStatus(Device);
    // Returning here also covers a missing device, which the lines below read without a test.
    if (status == 0) {
        Look = LookOff;
        Mark[0] = 0;
        PulseLabel = false;
        BarValue = 0.0f;
        return;
    }
    // Damage is a fraction: 0.25 leaves the bar at 0.75, and values outside 0 to 1 are cut off.
    BarValue = std::clamp(1.0f - Device->Damage, 0.0f, 1.0f);
    const int priority = Device->UDev ? Device->UDev->RepairPriority : 1;
    // The box holds one character, so a priority above 9 shows as 9 and a negative one as 0.
    const char digit[2] = {char('0' + std::clamp(priority, 0, 9)), 0};
    SetMark(digit);
    PulseLabel = Device->Repairing > 0;
    Look = status == 1 ? LookReady : LookIdle;
}

void RepairButton::OnClick()
{
    if (!Device || DeviceStatus(Device) == 0)
        return;
    // Without a UDev the priority counts as 1, as in UpdateLook, so the click asks for 2.
    const int priority = Device->UDev ? Device->UDev->RepairPriority : 1;
    Device->SetRepairPriority(NextPriority(priority), true);
}

RepairSection::RepairSection(RepairPanel* panel, int kind)
    : BlockHead(Sections[kind].Name, panel, Sections[kind].Width, panel), mPanel(panel), mKind(kind)
{
    Caption = TextTable.Find(Sections[kind].Caption);
    mButtonCount = Sections[kind].Buttons;
    for (int i = 0; i < mButtonCount; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, Sections[kind].ButtonName, i);
        mButtons[i] = new RepairButton(this, i, mButtonCount == 10, name);
    }
}

void RepairSection::Fill(TShip* ship)
{
    // Devices beyond the number of buttons are left out. Emptied buttons need no reset of their
    // own, because UpdateLook derives everything from the device.
    mUsed = FillDeviceButtons(
        mButtons, mButtonCount, ship, [this](const TDevice* d) { return RepairSectionTakes(mKind, d); },
        [](RepairButton*) {});
}

void RepairSection::GetAnchor(const char* name, GuiPoint& out)
{
    // Falls back to the middle of the head strip when no used button matches the name.
    if (!DeviceButtonsAnchor(mButtons, mUsed, name, out))
        BlockHead::GetAnchor(name, out);
}

RepairPanel::RepairPanel(GSTactical* screen) : GuiWidget("RP", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    float x = 0.0f, h = 0.0f;
    for (int k = 0; k < 4; ++k) {
        mSections[k] = new RepairSection(this, k);
        mSections[k]->SetPosition({x, 0.0f});
        x += mSections[k]->mRect.Width() + 7.0f;
        h = std::max(h, mSections[k]->ContentHeight());
    }
    const float W = float(screen ? screen->mWidth : 800), H = float(screen ? screen->mHeight : 600);
    // 708 is the sum of the section widths with 7 pixels after each: 232 + 232 + 122 + 122.
    // Changing a width in the table means changing it here.
    SetRect({W - 708.0f, H - h - 39.0f, W, H - 39.0f});
    // Must follow SetRect, because AlignBottom measures from the panel's height.
    for (RepairSection* s : mSections)
        s->AlignBottom(h);
}

void RepairPanel::SetShip(TShip* ship)
{
    // The same ship again does nothing, so a change in its devices needs a direct call to Refill.
    if (ship == mShip)
        return;
    mShip = ship;
    Refill();
}

void RepairPanel::Refill()
{
    // Runs for a null ship as well, which empties every button before the panel closes.
    for (RepairSection* s : mSections)
        s->Fill(mShip);
    if (!mShip)
        Close(false);
}

bool RepairPanel::Shows(const TDevice* device) const
{
    for (const RepairSection* s : mSections)
        if (ShowsDevice(s->mButtons, s->mUsed, device))
            return true;
    return false;
}
