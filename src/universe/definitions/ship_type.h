#pragma once
// UShipType: one of the universe's 400 ship types (identifiers 1..399): a ship class with a fitted
// set of devices, as the campaign hands ships out. Not a UDefinition: only its name key, text and
// Available flag are shared with those.
#include <cstdint>

#include "universe/definitions/definition.h"
#include "universe/entities/device_count.h"

class Universe;

inline constexpr int ShipTypeCount = 400;

struct UShipType {
    char Key[NameKeySize] = {};
    char Text[NameTextSize] = {};
    int32_t Id = 0;
    float XPFactor[4] = {0, 1, 1, 1};  // per skill 1..3
    int32_t Class = 0;  // ship class 1..249
    DeviceCount Devices[MaxListedDevices];
    int32_t DevicesCount = 0;
    DeviceCount DefDevices[MaxListedDevices];
    int32_t DefDeviceCount = 0;
    int32_t DisabDevices[MaxListedDevices] = {};
    int32_t DisabDeviceCount = 0;
    uint8_t Available = 0;
    int32_t Value = 0;  // the class's MPValue plus that of every listed device entry

    bool Defined() const { return Id != 0; }
    // Keywords until "SHIPTYPE" or the end of the file; then the value is computed. "Class" must
    // come before the device lists, whose default counts depend on it ("Invalid ship class").
    void Read(InFile& file, Universe& universe, bool defineConstant);
};
