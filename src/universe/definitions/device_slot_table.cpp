// The physical device-slot table (see device_slot_table.h).
#include "universe/definitions/device_slot_table.h"

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"

// Loads the device slots of a hull from their section and tells whether a slot takes a given
// device. A line covers a range of slots, and Accepts later checks a device's set flags against
// what Read stored.
void DeviceSlotTable::Read(InFile& file)
{
    const InBlock block(file, "DEVICESLOTS");
    char token[TokenBufferSize];
    while (NextIsInt(file)) {
        const int32_t first = file.ReadInt();
        const int32_t last = file.ReadInt();
        if (first < 1 || first > PhysicalSlotCount || last < first || last > PhysicalSlotCount)
            file.InputError("Invalid slot index");
        if (file.ScanToken(token, sizeof token) == TokenEnd)
            file.UnexpectedEnd();
        const int32_t kind = (token[0] == 'M' || token[0] == 'm') ? 2 : 1;
        const float angle = file.ReadAngle();
        uint8_t sets[DeviceSetCount] = {};
        while (NextIsInt(file))
            sets[ReadRanged(file, 30, 99, "Invalid device set")] = 1;
        ReadListEnd(file);
        for (int32_t p = first; p <= last; ++p) {
            Slots[p].Kind = kind;
            Slots[p].Angle = angle;
            // Flags are merged with OR, while kind and angle come from the last line that names
            // the slot.
            for (int s = 30; s < 100; ++s)
                Slots[p].Sets[s] |= sets[s];
        }
    }
    if (file.ScanToken(token, sizeof token) != TokenIdent || !KeyIs(token, "DEVICESLOTS"))
        file.InputError();
}

bool DeviceSlotTable::Accepts(int32_t p, const uint8_t* sets) const
{
    // Flags outside 30..99 are ignored, so a device with none in that range fits every slot. The
    // array passed in must reach index 99.
    for (int s = 30; s < 100; ++s)
        if (sets[s] && !Slots[p].Sets[s])
            return false;
    return true;
}
