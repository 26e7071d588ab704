#pragma once
// The refit questions the fleet screen asks about device types, ship slots and ships: the fifteen
// display categories of device types (by their device sets), which categories a slot accepts, whether
// a ship still has a slot that could take a type, squadron types, types a ship type forbids, hidden
// types and the human civilizations. Free functions without side effects, so that the stock panel,
// its rows, the slot cards and the info list give the same answers.
#include <cstdint>

class UDeviceType;
class UShip;

// One row of the category table: the caption key ("fltcap_devcat_<key>"), up to three device sets
// (0 = none) and the icon name ("Gui\Fleet\Icons\<icon>", "..._sm" for the small one).
struct FleetDeviceCategory {
    const char* Key;
    int32_t Sets[3];
    const char* Icon;
};

inline constexpr int FleetCategoryCount = 15;
extern const FleetDeviceCategory DeviceCategoryTable[FleetCategoryCount];

// The device set whose types never appear in the stock lists.
inline constexpr int32_t HiddenDeviceSet = 38;

// The first category row with one of the type's sets; 0 (normal weapon) when none matches.
int DeviceKindIndex(const UDeviceType* type);
// The category rows (at most three, in table order) whose sets the ship's logical slot accepts.
int SlotDeviceKindMatch(const UShip* ship, uint32_t slot, int out[3]);
// A weapon whose first "End" value is 4, 5, 8 or 11: carried without a slot, listed as a squadron.
bool IsSquadronDeviceType(const UDeviceType* type);
// Some logical slot, empty or holding a device that did not come with the ship type, accepts one of
// the type's sets.
bool HasFreeSlotFor(const UShip* ship, const UDeviceType* type);
// False when the ship's type lists the device type among its disabled devices.
bool ShipTypeAllows(const UShip* ship, const UDeviceType* type);
bool IsHiddenDeviceType(const UDeviceType* type);
// The slot numbers the slot list leaves out when they are empty: 38 and 67.
bool IsInDeviceIdTable(int32_t number);
// -1, or a civilization whose key is "civ_Player", "civ_Human" or "civ_Human_old" (any case).
bool IsHumanCivilization(int32_t civilization);
// The ship has a device of the type (working or not, in a slot or carried).
bool ShipCarriesDeviceType(const UShip* ship, const UDeviceType* type);
// The type is in the ship's "ReprDevTypes": installing it takes nothing from the fleet's stock.
bool IsReprDevType(const UShip* ship, const UDeviceType* type);
// The universe's device type of the identifier when it is defined, else none.
UDeviceType* DefinedDeviceType(int32_t id);
// The logical slot count of the ship's class (0 without one), at most 40.
uint32_t LogicalSlotCount(const UShip* ship);
