#pragma once
// How many times a ship's device list changed (a device appended or removed), counted over every ship
// since the program started: what is worked out from ships' devices stays valid while the count
// stays the same.
#include <cstdint>

uint64_t DeviceListChanges();
