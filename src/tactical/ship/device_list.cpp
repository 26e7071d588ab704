#include "tactical/ship/device_list.h"

#include "tactical/device/tdevice.h"

bool DeviceList::Contains(const TDevice* device) const
{
    for (const TDevice* d = First; d; d = d->Next)
        if (d == device)
            return true;
    return false;
}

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
}

void DeviceList::Remove(TDevice* device)
{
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
}
