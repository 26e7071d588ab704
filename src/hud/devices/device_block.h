#pragma once
// What the manual panel's and the own device sections' blocks share: a titled block (BlockHead) with
// a fixed set of device buttons of which the first `used` show the current ship's devices of the
// block's kind, in the ship's order. The blocks fill their buttons, find a device type's button for
// the tutorials' anchors, and let go of a device that leaves the battle or the shown ship.
#include "hud/devices/device_button.h"
#include "tactical/device/tdevice.h"
#include "tactical/ship/tship.h"

// The textures of a weapon button: the left column's (box at the right end) or the right column's.
DeviceButtonTextures WeaponButtonTextures(bool left);

// Places button `index` of a block: in two columns (x 5 and 114) or one (x 5), rows `pitch` apart
// from y 16.
void PlaceDeviceButton(DeviceButton* button, int index, bool twoColumns, float pitch);

// The button shows the device (with its label) and opens; without a device it closes.
void ShowDeviceOn(DeviceButton* button, TDevice* device);

// Whether the button's device type has the key; the middle of the button then goes to `out`.
bool DeviceButtonAnchor(const DeviceButton* button, const char* key, GuiPoint& out);

// Gives the buttons the ship's devices that `takes` accepts, from the first button on, and closes
// the rest (each passing `emptied` for its own state). A device that is leaving the battle is not
// shown. Returns how many buttons show a device.
template <class Button, class Takes, class Emptied>
int FillDeviceButtons(Button* const* buttons, int count, TShip* ship, Takes takes, Emptied emptied)
{
    int used = 0;
    for (TDevice* d = ship ? ship->Devices.First : nullptr; d && used < count; d = d->Next)
        if (!d->LeftBattle && takes(d))
            ShowDeviceOn(buttons[used++], d);
    for (int i = used; i < count; ++i) {
        emptied(buttons[i]);
        ShowDeviceOn(buttons[i], nullptr);
    }
    return used;
}

// The middle of the first of the `used` buttons whose device's type has the key; false when none.
template <class Button> bool DeviceButtonsAnchor(Button* const* buttons, int used, const char* key, GuiPoint& out)
{
    for (int i = 0; key && key[0] && i < used; ++i)
        if (DeviceButtonAnchor(buttons[i], key, out))
            return true;
    return false;
}

// Whether one of the `used` buttons shows the device.
template <class Button> bool ShowsDevice(Button* const* buttons, int used, const TDevice* device)
{
    for (int i = 0; device && i < used; ++i)
        if (buttons[i]->Device == device)
            return true;
    return false;
}
