#pragma once
// A ship's devices: the holder keeps the first device, the last device and the count; the devices
// link through their own Prev and Next members. The list never owns its devices.
#include <cstdint>

class TDevice;

struct DeviceList {
    TDevice* First = nullptr;
    TDevice* Last = nullptr;
    int32_t Count = 0;

    bool Contains(const TDevice* device) const;
    void Append(TDevice* device);
    // A device that is not in this list is left alone.
    void Remove(TDevice* device);
};
