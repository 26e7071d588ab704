/*
 * Links devices into a ship's list through their own Prev and Next, so a device can be in one list
 * at a time. Each append or removal also raises a counter shared by all lists, which tells users
 * of cached results when to work them out again.
 */
#include "tactical/ship/device_list.h"

#include <atomic>

#include "tactical/device/tdevice.h"
#include "tactical/ship/device_changes.h"

namespace {

// Relaxed order keeps the count exact across threads but does not order access to the lists
// themselves.
std::atomic<uint64_t> Changes{0};

void CountChange() { Changes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t DeviceListChanges() { return Changes.load(std::memory_order_relaxed); }

bool DeviceList::Contains(const TDevice* device) const
{
    for (const TDevice* d = First; d; d = d->Next)
        if (d == device)
            return true;
    return false;
}

// The device must not be null or already in a list, because its links are overwritten unchecked.
void DeviceList::Append(TDevice* device)
{
    device->Prev = Last;
    device->Next = nullptr;
    if (Last)
        Last->Next = device;
    else
        First = device;
    Last = device;
    ++Count;
    CountChange();
}

void DeviceList::Remove(TDevice* device)
{
    // Unlinking a device of another list would change that list's neighbours and this one's ends
    // and count, hence the search.
    if (!device || !Contains(device))
        return;
    if (device->Prev)
        device->Prev->Next = device->Next;
    else
        First = device->Next;
    if (device->Next)
        device->Next->Prev = device->Prev;
    else
        Last = device->Prev;
    device->Prev = device->Next = nullptr;
    --Count;
    CountChange();
}
