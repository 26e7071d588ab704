// Device count lists (see device_count.h).
#include "universe/entities/device_count.h"

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"

// Reads device types with optional counts from a definition file, one at a time or as a list that
// ends the caller's array. The range check on the type comes first because the type then indexes
// the table for its default count.
DeviceCount ReadDeviceCount(InFile& file, const UShipClass& shipClass, const UDeviceType* types)
{
    DeviceCount entry;
    entry.Type = ReadRanged(file, 1, DeviceTypeCount - 1, "Invalid device type");
    if (file.ReadToken("/", true))
        entry.Count = file.ReadInt();
    else
        entry.Count = UDeviceType::DefaultCount(shipClass, types[entry.Type]);
    return entry;
}

void ReadDeviceCountList(InFile& file, const UShipClass& shipClass, const UDeviceType* types, DeviceCount* list,
                         int32_t& count, bool raiseToOne)
{
    while (NextIsInt(file)) {
        // Tested before the entry is read, so a full list still accepts its end mark. Entries are
        // appended after those already counted in count.
        if (count >= MaxListedDevices)
            file.InputError("Too many devices");
        DeviceCount entry = ReadDeviceCount(file, shipClass, types);
        if (raiseToOne && entry.Count < 1)
            entry.Count = 1;
        list[count++] = entry;
    }
    ReadListEnd(file);
}
