// Ship types and their SHIPTYPE section (see ship_type.h).
#include "universe/definitions/ship_type.h"

#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/localized_text.h"
#include "universe/universe.h"

// Reads one ship type and then works out its value from the class and device tables of the
// universe. Ship classes and device types must therefore be loaded before it, and Id must be set,
// as the name constant is defined with it. The shipClass lambda guards the device lists, which
// need the class already chosen.
void UShipType::Read(InFile& file, Universe& universe, bool defineConstant)
{
    XPFactor[1] = XPFactor[2] = XPFactor[3] = 1.0f;
    char text[TokenBufferSize];
    auto shipClass = [&]() -> const UShipClass& {
        if (Class == 0)
            file.InputError("Invalid ship class");
        return universe.ShipClasses[Class];
    };
    ReadKeywords(file, "SHIPTYPE", [&](const char* k) {
        if (KeyIs(k, "Name")) {
            file.ReadString(text, sizeof text);
            StrCopy(Key, text);
            StrCopy(Text, LocalizedText(Key));
            if (defineConstant)
                Constants::Define(Key, float(Id));
        } else if (KeyIs(k, "XPFactor")) {
            const int32_t skill = ReadRanged(file, 1, 3, "Invalid skill");
            XPFactor[skill] = file.ReadFloat();
        } else if (KeyIs(k, "Class")) {
            const int32_t id = file.ReadInt();
            // Number 0 is refused because a Class of 0 means that none has been read yet.
            if (id < 1 || id >= ShipClassCount || !universe.ShipClasses[id].Defined())
                file.InputError("Invalid ship class");
            Class = id;
        } else if (KeyIs(k, "Devices")) {
            ReadDeviceCountList(file, shipClass(), universe.DeviceTypes, Devices, DevicesCount, false);
        } else if (KeyIs(k, "DefDevices")) {
            ReadDeviceCountList(file, shipClass(), universe.DeviceTypes, DefDevices, DefDeviceCount, false);
        } else if (KeyIs(k, "DisabDevices")) {
            while (NextIsInt(file)) {
                // Checked before the write, so the index stays inside the array.
                if (DisabDeviceCount >= MaxListedDevices)
                    file.InputError("Too many devices");
                DisabDevices[DisabDeviceCount++] = ReadRanged(file, 1, DeviceTypeCount - 1, "Invalid device type");
            }
            ReadListEnd(file);
        } else if (KeyIs(k, "Available")) {
            Available = 1;
        } else {
            return false;
        }
        return true;
    });
    // Catches a type without any device list, which the lambda never checked.
    if (Class == 0)
        file.InputError("Invalid ship class");
    // Each list entry adds its device's value once, whatever its count: a class worth 100 with
    // entries worth 10, 5 and 20 gives 135. Disabled devices change nothing.
    Value = universe.ShipClasses[Class].MPValue;
    for (int32_t i = 0; i < DevicesCount; ++i)
        Value += universe.DeviceTypes[Devices[i].Type].MPValue;
    for (int32_t i = 0; i < DefDeviceCount; ++i)
        Value += universe.DeviceTypes[DefDevices[i].Type].MPValue;
}
