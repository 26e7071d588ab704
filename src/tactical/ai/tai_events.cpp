/*
 * Turns reports about a unit's ship into script events and keeps the memory needed to tell a new
 * situation from a lasting one. Report picks the object for the condition, fills its script
 * arguments, lets Set compare the turn counter with the stored one, and raises the event if the
 * gap shows a fresh start. All objects share COCounter, which Tick advances, so reports only
 * compare properly when Tick runs between turns. Bind supplies the race and unit that the events
 * carry. Write and Read keep the counter and the memories across a save.
 */
#include "tactical/ai/tai_events.h"

#include <algorithm>
#include <cstring>

#include "basic/core/keywords.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"

bool CondObject::Set(int32_t counter)
{
    // Reports in turns 5, 6 and 9 give true, false, true: 5 < 5 fails, 6 < 8 holds. A second
    // report in the same turn is false too. The initial -2 lets even turn 0 count as rising, since
    // -2 < -1.
    const bool rising = LastTurn < counter - 1;
    LastTurn = counter;
    return rising;
}

void CondObject::Read(InFile& in) { LastTurn = in.ReadInt(); }

void CondObject::Write(OutFile& out, const char* indent) const
{
    out.Printf("%s%s %d\n", indent, TypeName(), LastTurn);
}

CondObjectDevice::CondObjectDevice(const char* typeName) : CondObject(typeName, false, false)
{
    std::fill(std::begin(LastTurns), std::end(LastTurns), -2);
}

bool CondObjectDevice::Set(int32_t counter)
{
    // Devices past the memory's end are never raised: nothing is written beyond it.
    if (DeviceIndex < 0 || DeviceIndex >= CondDeviceSlots)
        return false;
    const bool rising = LastTurns[DeviceIndex] < counter - 1;
    LastTurns[DeviceIndex] = counter;
    return rising;
}

void CondObjectDevice::Read(InFile& in)
{
    // The memory is stored as raw bytes, 50 counters of 4 bytes, so changing CondDeviceSlots
    // changes the length that Read demands.
    uint8_t bytes[sizeof LastTurns] = {};
    if (in.ReadHex(bytes, sizeof bytes) < sizeof bytes)
        in.InputError("Device memory too short");
    std::memcpy(LastTurns, bytes, sizeof bytes);
}

void CondObjectDevice::Write(OutFile& out, const char* indent) const
{
    out.Printf("%s%s\n", indent, TypeName());
    out.PrintHex(LastTurns, sizeof LastTurns);
    out.Printf("\n");
}

TAIEvents::TAIEvents()
{
    struct Row {
        const char* Name;
        bool PerDevice, AtStart, Own;
    };
    // Rows stand in AICondition order because the enum value is the index. The names double as the
    // keywords Read looks for.
    static const Row rows[AIConditionCount] = {
        {"CO_HullLow", false, true, false},          {"CO_WeaponsDisabled", false, false, false},
        {"CO_PurposeDisabled", false, false, false}, {"CO_ShieldsDisabled", false, false, false},
        {"CO_EnginesDisabled", false, false, false}, {"CO_DeviceDisabled", true, false, false},
        {"CO_DeviceDestroyed", true, false, false},  {"CO_FlakActivated", false, true, true},
        {"CO_ChargingWeapons", false, true, false},  {"CO_TargetReached", false, true, true},
        {"CO_Detected", false, true, true},          {"CO_Overforce", false, true, true},
        {"CO_WeaponRunOut", false, false, false},    {"CO_ShipInRange", false, true, true},
        {"CO_NoShipsInRange", false, true, true},    {"CO_CriticalDamage", false, true, true},
    };
    for (int32_t i = 0; i < AIConditionCount; ++i) {
        if (rows[i].PerDevice)
            Objects[i] = std::make_unique<CondObjectDevice>(rows[i].Name);
        else
            Objects[i] = std::make_unique<CondObject>(rows[i].Name, rows[i].AtStart, rows[i].Own);
    }
}

void TAIEvents::Bind(int32_t race, TAIUnit* unit)
{
    for (auto& o : Objects) {
        o->Race = race;
        o->Unit = unit;
        o->Args.SetVar("race", float(race));
    }
}

bool TAIEvents::Report(AICondition condition, const TDevice* device, const TShip* ship)
{
    if (condition < 0 || condition >= AIConditionCount)
        return false;
    CondObject& o = *Objects[condition];
    // The cast holds only while exactly these two conditions have PerDevice set in the
    // constructor's table.
    if (condition == CoDeviceDisabled || condition == CoDeviceDestroyed) {
        auto& d = static_cast<CondObjectDevice&>(o);
        // With no device, or a device without a ship, -1 stays and Set refuses the report.
        d.DeviceIndex = -1;
        if (device && device->Ship) {
            int32_t index = 0;
            for (const TDevice* it = device->Ship->Devices.First; it && it != device; it = it->Next)
                ++index;
            d.DeviceIndex = index;
        }
        o.Args.SetVar("device", cScriptObject::IdValue(device));
        const UDeviceType* type = device ? device->Type() : nullptr;
        o.Args.SetVar("devtype", type ? float(type->Id) : 0.0f);
    }
    if (condition == CoShipInRange)
        o.Args.SetVar("shipinrange", cScriptObject::IdValue(ship));
    // Set runs before the start check so that a suppressed report in turn 0 is still remembered:
    // if the condition lasts into turn 1, it stays silent.
    if (!o.Set(COCounter))
        return false;
    if (COCounter == 0 && !o.RaiseAtStart)
        return false;
    TShip* own = o.Unit ? o.Unit->Ship : nullptr;
    RaiseShipEvent(own, &o.Args, o.TypeName(), o.EventRace(), nullptr);
    return true;
}

void TAIEvents::Write(OutFile& out, const char* indent) const
{
    std::string inner = std::string(indent) + "\t";
    out.Printf("\n%sEVENTS\n", indent);
    out.Printf("%sCOCounter %d\n", inner.c_str(), COCounter);
    for (const auto& o : Objects)
        o->Write(out, inner.c_str());
    out.Printf("%sEND\n", indent);
}

void TAIEvents::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        // An empty word ends the block like END does. Objects whose keyword is absent keep their
        // present memory.
        if (!word[0] || IdentEquals(word, "END"))
            return;
        if (IdentEquals(word, "COCounter")) {
            COCounter = in.ReadInt();
            continue;
        }
        bool known = false;
        for (auto& o : Objects)
            if (IdentEquals(word, o->TypeName())) {  // ASCII names: compared as StrICmp compares
                o->Read(in);
                known = true;
                break;
            }
        if (!known)
            in.InputError("Invalid keyword");
    }
}
