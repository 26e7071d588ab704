// Persistent ships: class, type, devices and slots, and the ship's place under stations and fleets
// (see ship.h).
#include "universe/entities/ship.h"

#include "basic/math/random.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe.h"

namespace {

// Device sets of which a ship carries at most one device.
bool InSingleSet(const UDeviceType& type, int32_t& set)
{
    // The lowest matching set ends the search, so a type in sets 17 and 18 is reported with set
    // 17. Without a match set is left at 19, so callers may use it only after a true result.
    for (set = 16; set <= 18; ++set)
        if (type.Sets[set])
            return true;
    return false;
}

}  // namespace

UShip::~UShip()
{
    BeingDestroyed = 1;
    // While this destructor body runs, the virtual call still reaches UShip::SetParent. In the
    // base destructor it no longer would, and the station would keep its MainShip pointer to a
    // dead ship.
    SetParent(nullptr, 0);
    // The devices leave their slots while the ship still stands.
    DeleteDevices();
}

bool UShip::InitKind()
{
    URaceEntity::InitKind();
    Kind = KindShip;
    // Without a universe this changes nothing and Class stays null, which is why HPmax, FitsSlot
    // and FindFreeSlot have to allow for a ship without a class.
    SetShipClass(1);
    return true;
}

void UShip::SetKey(const char* key)
{
    // The suffix goes into the text only. The key stays as given, so it can be passed in again
    // after a change of Rebuild without gathering suffixes.
    EntityName.SetKey(key);
    if (Rebuild != 0) {
        EntityName.Text += ' ';
        EntityName.Text += char('A' + Rebuild);
    }
}

float UShip::HPmax() const { return Class ? Class->HPmax : 0.0f; }

bool UShip::SetShipClass(int32_t n)
{
    if (n < 0 || n >= ShipClassCount || !TheUniverse)
        return false;
    Class = &TheUniverse->ShipClasses[n];
    // These are the ship's own copies, which a file or script may change without touching the
    // shared class. Setting a class again overwrites such changes.
    Behaviour = Class->Behaviour;
    SupportIn = Class->SupportIn;
    DetectBase = Class->DetectBase;
    Armor = Class->Armor;
    DevArmor = Class->DevArmor;
    DeviceRepairHP = Class->DeviceRepairHP;
    // Category 0 means none, and a number past the table is treated alike: the ship then has no
    // category.
    TechCat = Class->TechCat > 0 && Class->TechCat < TechCategoryCount ? &TheUniverse->TechCategories[Class->TechCat]
                                                                       : nullptr;
    TechPoints = uint32_t(Class->TechPoints);
    return true;
}

bool UShip::SetShipTypeById(int32_t n, bool installDevices)
{
    if (n < 1 || n >= ShipTypeCount || !TheUniverse)
        return false;
    return ApplyShipType(&TheUniverse->ShipTypes[n], installDevices);
}

bool UShip::ApplyShipType(UShipType* type, bool installDevices)
{
    ShipType = type;
    if (!SetShipClass(type->Class))
        return false;
    // The old devices go even when no new ones are wanted, so with installDevices false the ship
    // ends up with none.
    DeleteDevices();
    if (!installDevices)
        return true;
    auto add = [&](const DeviceCount* list, int32_t count, bool fromType, bool fromTypeDef) {
        for (int32_t i = 0; i < count; ++i) {
            UDevice* d = AddDevice(list[i].Type, 0);
            if (!d)
                return false;
            d->FromShipType = fromType;
            d->FromShipTypeDef = fromTypeDef;
            d->Count = list[i].Count;
        }
        return true;
    };
    // The type's own devices go in first and so get first choice of the slots. The second list is
    // tried only if the whole first list went in; devices added before a failure stay aboard.
    return add(type->Devices, type->DevicesCount, true, false) &&
           add(type->DefDevices, type->DefDeviceCount, false, true);
}

UDevice* UShip::AddDevice(int32_t type, uint32_t slot)
{
    if (type < 1 || type >= DeviceTypeCount)
        return nullptr;
    auto* d = new UDevice();
    d->InitKind();
    // The type comes first because the choice of a slot depends on its sets. Once attached, the
    // device belongs to the ship as its child; a device that could not be attached is deleted
    // here.
    if (!d->SetType(type) || !d->SetParent(this, slot)) {
        delete d;
        return nullptr;
    }
    return d;
}

bool UShip::AddDevices(int32_t count, const int32_t* types, const int32_t* counts, bool fromShipType,
                       bool fromShipTypeDef)
{
    for (int32_t i = 0; i < count; ++i) {
        UDevice* d = AddDevice(types[i], 0);
        if (!d)
            return false;
        d->FromShipType = fromShipType;
        d->FromShipTypeDef = fromShipTypeDef;
        d->Count = counts[i];
    }
    return true;
}

void UShip::InstallDefaultDevices()
{
    if (!Class)
        return;
    for (int32_t i = 0; i < Class->DefDeviceCount; ++i) {
        UDevice* d = AddDevice(Class->DefDevices[i].Type, 0);
        // A default device that finds no place is skipped and the rest are still tried, unlike in
        // AddDevices, which stops.
        if (d)
            d->Count = Class->DefDevices[i].Count;
    }
}

void UShip::DeleteDevices()
{
    UEntity* e = FirstChild();
    while (e) {
        // The sibling is fetched before the delete, which takes the link with it. Children of
        // other kinds, such as crew, stay.
        UEntity* next = e->NextSibling();
        if (e->Kind == KindDevice)
            delete e;
        e = next;
    }
}

void UShip::ActivateDeviceType(int32_t type)
{
    for (UEntity* e = FirstChild(); e; e = e->NextSibling())
        if (e->Kind == KindDevice) {
            auto* d = static_cast<UDevice*>(e);
            if (d->Type && d->Type->Id == type)
                d->Active = 1;
        }
}

void UShip::SetShieldComponents(const uint8_t flags[6])
{
    for (UEntity* e = FirstChild(); e; e = e->NextSibling()) {
        if (e->Kind != KindDevice)
            continue;
        auto* d = static_cast<UDevice*>(e);
        if (!d->Type || d->Type->Category != DeviceShield)
            continue;
        // With components 1 and 3 in the type and flags 1 and 2 set, only component 1 ends up
        // active. A clear flag switches a component off.
        for (int i = 1; i <= 5; ++i)
            d->ShieldComponents[i] = d->Type->Shield.Components[i] && flags[i];
    }
}

bool UShip::FitsSlot(int32_t type, uint32_t slot) const
{
    if (type < 1 || type >= DeviceTypeCount || !Class || !TheUniverse)
        return false;
    if (slot < 1 || slot > uint32_t(Class->SlotCount) || slot > MaxLogicalSlots)
        return false;
    const UDeviceType& t = TheUniverse->DeviceTypes[type];
    // Only sets 30 to 99 decide about slots: for a type in sets 17 and 42, set 42 alone is
    // compared with the slot.
    for (int set = 30; set <= 99; ++set)
        if (t.Sets[set] && Class->SlotSets[slot][set])
            return true;
    return false;
}

uint32_t UShip::FindFreeSlot(int32_t type, bool onlyFree) const
{
    if (!Class)
        return 0;
    for (uint32_t slot = 1; slot <= uint32_t(Class->SlotCount) && slot <= MaxLogicalSlots; ++slot)
        if (FitsSlot(type, slot) && (!onlyFree || !Slots[slot]))
            return slot;
    return 0;
}

bool UShip::CanInstallDeviceType(int32_t type, uint32_t slot) const
{
    if (type < 1 || type >= DeviceTypeCount || !TheUniverse)
        return false;
    int32_t set = 0;
    // The search goes through the children rather than Slots, so a device carried outside any slot
    // counts too. Whether the given slot is occupied is not tested.
    if (InSingleSet(TheUniverse->DeviceTypes[type], set)) {
        for (UEntity* e = FirstChild(); e; e = e->NextSibling())
            if (e->Kind == KindDevice) {
                const UDeviceType* t = static_cast<UDevice*>(e)->Type;
                if (t && t->Sets[set])
                    return false;
            }
    }
    return FitsSlot(type, slot);
}

bool UShip::CanInstallInSlot(int32_t type, uint32_t slot) const
{
    if (type < 1 || type >= DeviceTypeCount || !TheUniverse)
        return false;
    int32_t set = 0;
    if (!InSingleSet(TheUniverse->DeviceTypes[type], set))
        return false;
    // This covers the swap that CanInstallDeviceType refuses, because there the device to be
    // replaced already counts as the one allowed. SlotDevice gives none for a slot out of range.
    const UDevice* there = SlotDevice(slot);
    if (!there || !there->Type || !there->Type->Sets[set])
        return false;
    return FitsSlot(type, slot);
}

float UShip::GetDevicesValue() const
{
    float value = 0.0f;
    for (UEntity* e = FirstChild(); e; e = e->NextSibling()) {
        if (e->Kind != KindDevice)
            continue;
        const auto* d = static_cast<const UDevice*>(e);
        // FullCount is the divisor below, so 0 must be skipped. With a FullCount of 4, a Count of
        // 3 gives 0 and a Count of 4 gives 1.
        if (!d->Type || d->Type->Category != DeviceWeapon || d->FullCount == 0)
            continue;
        // A weapon that has used any of its ammunition adds nothing.
        value += float(d->Count / d->FullCount) * d->Type->Weapon.Carried;
    }
    return value;
}

void UShip::RandomizeDeviceAnalysis(float probability)
{
    const int32_t player = TheUniverse ? TheUniverse->PlayersRace : 0;
    if (player < 0 || player >= RaceCount)
        return;
    for (UEntity* e = FirstChild(); e; e = e->NextSibling())
        if (e->Kind == KindDevice) {
            // Each device has its own draw: 16384 becomes 0.5, which passes a probability of 0.6
            // but not 0.5. A failed draw clears an earlier analysis.
            const int r = Rand();
            static_cast<UDevice*>(e)->Analysed[player] = float(r) / 32768.0f < probability;
        }
}

void UShip::AddReprDevType(int32_t type)
{
    if (type < 1 || type >= DeviceTypeCount)
        return;
    if (!ReprDevTypes)
        ReprDevTypes = std::make_unique<uint8_t[]>(DeviceTypeCount);
    ReprDevTypes[type] = 1;
}

bool UShip::SetParent(UEntity* parent, uint32_t index)
{
    // The old parent must be read before the base class replaces it. If the base refuses the move,
    // neither station nor fleet is told anything.
    UEntity* old = Parent();
    if (!URaceEntity::SetParent(parent, index))
        return false;
    if (Station) {
        // MainShip is cleared only if it still points here, since another ship may have taken that
        // place.
        if (StationMain && Station->MainShip == this)
            Station->MainShip = nullptr;
        Station = nullptr;
    } else if (old && old->Kind == KindFleet) {
        static_cast<UFleet*>(old)->RemovedShip();
    }
    if (!parent || parent->Kind != KindStation) {
        // The station roles end when the ship goes anywhere but to a station. A move from one
        // station to another keeps them, and the code below registers the ship there.
        StationMain = StationBlock = 0;
        if (parent && parent->Kind == KindFleet)
            static_cast<UFleet*>(parent)->AddedShip(*this);
        return true;
    }
    auto* station = static_cast<UStation*>(parent);
    if (!Race && Behaviour == BehaviourShip)
        Race = station->Race;
    // The roles must therefore be set before the ship is attached. A ship with neither is just a
    // child of the station and leaves Station null.
    if (!StationMain && !StationBlock)
        return true;
    Station = station;
    if (StationMain)
        station->MainShip = this;
    else if (Class)
        EntityName.Text = Class->Text[0] ? Class->Text : Class->Key;
    return true;
}
