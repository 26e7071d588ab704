#pragma once
// The physical device slots of a hull (section DEVICESLOTS): 24 slots, each with a kind (0 undefined,
// 1, or 2 for lines whose letter begins with "M"), an angle and the device sets (30..99) it accepts.
#include <cstdint>

#include "universe/definitions/device_type.h"

class InFile;

inline constexpr int PhysicalSlotCount = 24;

struct PhysicalSlot {
    int32_t Kind = 0;
    float Angle = 0;  // radians
    uint8_t Sets[DeviceSetCount] = {};
};

struct DeviceSlotTable {
    PhysicalSlot Slots[PhysicalSlotCount + 1];  // 1..24

    // Lines "first last letter angle sets... ;" until "DEVICESLOTS"; sets of several lines add up.
    void Read(InFile& file);
    // True when physical slot p accepts every device set flagged in sets.
    bool Accepts(int32_t p, const uint8_t* sets) const;
};
