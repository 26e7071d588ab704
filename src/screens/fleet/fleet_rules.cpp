/*
 * Answers which device types and ship slots go together by comparing set flags: a type has a flag
 * per device set, and so has each slot of the ship's class. DeviceCategoryTable groups the sets
 * into display rows, which RowMatches tests for types and slots alike. LogicalSlotCount bounds the
 * slot numbers and gives 0 without a ship or class, so a loop over the slots needs no null test of
 * its own. Nothing is stored or changed here.
 */
#include "screens/fleet/fleet_rules.h"

#include <algorithm>
#include <strings.h>

#include "universe/definitions/device_type.h"
#include "universe/definitions/race.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// Row order matters, since DeviceKindIndex returns the first match and its result is an index into
// this table.
const FleetDeviceCategory DeviceCategoryTable[FleetCategoryCount] = {
    {"normal_weapon", {31, 0, 0}, "normal_weapon"},
    {"heavy_weapon", {32, 0, 0}, "heavy_weapon"},
    {"siege_weapon", {33, 0, 0}, "siege_weapon"},
    {"special_weapon", {34, 39, 0}, "special_weapons"},
    {"normal_shield", {41, 42, 0}, "normal_shield"},
    {"fort_shield", {43, 0, 0}, "fort_shield"},
    {"weapon_generator", {70, 0, 0}, "weapon_generator"},
    {"other_generator", {63, 64, 65}, "other_generator"},
    {"energy_cell", {66, 0, 0}, "energy_cell"},
    {"turn_support", {61, 67, 0}, "turn_support"},
    {"science_scanner", {35, 0, 0}, "science_scanner"},
    {"main_engine", {51, 52, 0}, "main_engine"},
    {"secondary_engine", {53, 0, 0}, "secondary_engine"},
    {"special_engine", {54, 55, 56}, "special_engine"},
    {"IP_engine", {81, 0, 0}, "IP_engine"},
};

namespace {

// Set 0 is rejected because it only fills unused places in the table; the upper bound keeps the
// read inside the flags.
bool InSet(const uint8_t* sets, int32_t set) { return set > 0 && set < DeviceSetCount && sets[set]; }

bool RowMatches(const FleetDeviceCategory& row, const uint8_t* sets)
{
    for (int32_t set : row.Sets)
        if (InSet(sets, set))
            return true;
    return false;
}

const uint8_t* SlotSets(const UShip* ship, uint32_t slot)
{
    if (!ship || !ship->Class || slot < 1 || slot > LogicalSlotCount(ship))
        return nullptr;
    return ship->Class->SlotSets[slot];
}

}  // namespace

uint32_t LogicalSlotCount(const UShip* ship)
{
    if (!ship || !ship->Class)
        return 0;
    // A class count of -1 gives 0, and anything above MaxLogicalSlots gives MaxLogicalSlots.
    return uint32_t(std::clamp(ship->Class->SlotCount, 0, MaxLogicalSlots));
}

UDeviceType* DefinedDeviceType(int32_t id)
{
    if (!TheUniverse || id < 1 || id >= DeviceTypeCount)
        return nullptr;
    return TheUniverse->DeviceType(id);
}

int DeviceKindIndex(const UDeviceType* type)
{
    if (!type)
        return 0;
    // A type with sets 35 and 63 gives row 7, as the row for 63 stands before row 10 for 35.
    for (int row = 0; row < FleetCategoryCount; ++row)
        if (RowMatches(DeviceCategoryTable[row], type->Sets))
            return row;
    return 0;
}

int SlotDeviceKindMatch(const UShip* ship, uint32_t slot, int out[3])
{
    const uint8_t* accepted = SlotSets(ship, slot);
    if (!accepted)
        return 0;
    int n = 0;
    // A slot accepting sets 31, 32, 33 and 41 fills out with 0, 1 and 2 and drops row 4. Entries
    // past the returned count are left unwritten.
    for (int row = 0; row < FleetCategoryCount && n < 3; ++row)
        if (RowMatches(DeviceCategoryTable[row], accepted))
            out[n++] = row;
    return n;
}

bool IsSquadronDeviceType(const UDeviceType* type)
{
    if (!type || type->Category != DeviceWeapon)
        return false;
    const int32_t end = type->Weapon.End.A;
    return end == 4 || end == 5 || end == 8 || end == 11;
}

bool HasFreeSlotFor(const UShip* ship, const UDeviceType* type)
{
    if (!type)
        return false;
    const uint32_t n = LogicalSlotCount(ship);
    for (uint32_t i = 1; i <= n; ++i) {
        const UDevice* there = ship->Slots[i];
        // A device fitted by a refit doesn't rule the slot out, since it can be removed; one that
        // came with the ship type can't.
        if (there && there->FromShipType)
            continue;
        const uint8_t* accepted = ship->Class->SlotSets[i];
        for (int32_t set = 1; set < DeviceSetCount; ++set)
            if (type->Sets[set] && accepted[set])
                return true;
    }
    return false;
}

bool ShipTypeAllows(const UShip* ship, const UDeviceType* type)
{
    if (!ship || !ship->ShipType || !type || ship->ShipType->DisabDeviceCount <= 0)
        return true;
    // The count is capped at MaxListedDevices, whatever the ship type states.
    const int32_t count = std::min(ship->ShipType->DisabDeviceCount, MaxListedDevices);
    for (int32_t i = 0; i < count; ++i)
        if (ship->ShipType->DisabDevices[i] == type->Id)
            return false;
    return true;
}

bool IsHiddenDeviceType(const UDeviceType* type) { return type && type->Sets[HiddenDeviceSet]; }

bool IsInDeviceIdTable(int32_t number) { return number == 38 || number == 67; }

bool IsHumanCivilization(int32_t civilization)
{
    // -1 counts as human even without a universe; other numbers outside the civilization table
    // don't.
    if (civilization == -1)
        return true;
    if (!TheUniverse || civilization < 0 || civilization >= CivilizationCount)
        return false;
    const char* key = TheUniverse->Civilizations[civilization].Key;
    for (const char* human : {"civ_Player", "civ_Human", "civ_Human_old"})
        if (strcasecmp(key, human) == 0)
            return true;
    return false;
}

bool ShipCarriesDeviceType(const UShip* ship, const UDeviceType* type)
{
    if (!ship || !type)
        return false;
    for (UEntity* child = ship->FirstChild(); child; child = child->NextSibling())
        if (child->Kind == KindDevice && static_cast<UDevice*>(child)->Type == type)
            return true;
    return false;
}

bool IsReprDevType(const UShip* ship, const UDeviceType* type)
{
    // Reads the ship's table as it is now, unlike FleetRefit::ReprAtOpening, which reads the
    // snapshot.
    return ship && type && ship->ReprDevTypes && type->Id >= 1 && type->Id < DeviceTypeCount &&
           ship->ReprDevTypes[type->Id];
}
