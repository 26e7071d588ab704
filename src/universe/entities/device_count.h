#pragma once
// Device lists of ship classes and ship types: a device type with a count.
#include <cstdint>

class InFile;
class UShipClass;
class UDeviceType;

inline constexpr int MaxListedDevices = 40;

struct DeviceCount {
    int32_t Type = 0;  // 1..499
    int32_t Count = 0;
};

// Reads a device type (1..499, "Invalid device type") and, after an optional "/", its count; without
// one the count is UDeviceType::DefaultCount of the type in the class. types is the universe's table.
DeviceCount ReadDeviceCount(InFile& file, const UShipClass& shipClass, const UDeviceType* types);

// Reads a list of device counts until ";" into list (at most MaxListedDevices, "Too many devices").
// With raiseToOne counts below 1 become 1 (ship classes); ship types keep them.
void ReadDeviceCountList(InFile& file, const UShipClass& shipClass, const UDeviceType* types, DeviceCount* list,
                         int32_t& count, bool raiseToOne);
