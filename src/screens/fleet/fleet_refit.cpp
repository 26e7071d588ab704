/*
 * Moves devices and squadrons in and out of one ship and keeps its points and refunds in step.
 * Open takes a RefitSnapshot of the ship; the install, remove and repair calls then change the
 * ship itself and set mChanged. A removed device isn't deleted but waits in mDetached, because the
 * snapshot may still point at it. Accept deletes the waiting devices and takes a new snapshot,
 * while Undo restores the old one first and cleans up afterwards. Stock counts are changed by
 * separate calls, not by the installs and removals.
 */
#include "screens/fleet/fleet_refit.h"

#include <algorithm>
#include <cstring>

#include "screens/fleet/fleet_rules.h"
#include "universe/campaign/story.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Ids run from 1 to DeviceTypeCount - 1; the stock tables are indexed with them, so an id outside
// that range must stop here.
bool ValidType(const UDeviceType* type) { return type && type->Id >= 1 && type->Id < DeviceTypeCount; }

// Takes the device off its ship (out of its slot); the object stays for Undo.
void Detach(UDevice* device)
{
    device->SetParent(nullptr, 0);
    device->Index = 0;
}

// Puts a kept device back with the state it had; false when the ship cannot hold it there.
bool Reattach(UShip* ship, const RefitSnapshot::DeviceState& kept, uint32_t slot)
{
    UDevice* d = kept.Device;
    // On a refusal nothing is changed, so a detached device stays without a parent and the Open
    // that ends Undo deletes it.
    if (!d->Type || !DevicePlacementProblem(*ship, *d->Type, slot, d).empty())
        return false;
    d->SetParent(ship, slot);
    d->Damage = kept.Damage;
    d->Count = kept.Count;
    d->Reserve = kept.Reserve;
    return true;
}

RefitSnapshot::DeviceState StateOf(UDevice* d)
{
    RefitSnapshot::DeviceState s;
    s.Device = d;
    if (d) {
        s.Damage = d->Damage;
        s.Count = d->Count;
        s.Reserve = d->Reserve;
    }
    return s;
}

}  // namespace

// ---- the snapshot ---------------------------------------------------------------------------------------

void RefitSnapshot::Clear()
{
    Slots.clear();
    Squadrons.clear();
    HullLevels.clear();
    HasRepr = 0;
}

void RefitSnapshot::Take(UShip* ship, const int32_t* stock)
{
    Clear();
    if (!ship)
        return;
    HasRepr = ship->ReprDevTypes ? 1 : 0;
    if (HasRepr)
        std::memcpy(Repr, ship->ReprDevTypes.get(), sizeof Repr);
    else
        std::memset(Repr, 0, sizeof Repr);
    Points = ship->AvailResourcePoints;
    RepairDone = ship->RepairDone;
    Behaviour = ship->Behaviour;
    HullDamage = ship->HullDamage;
    HullLevels = ship->HullDamLevels;
    if (stock)
        std::memcpy(Stock, stock, sizeof Stock);
    const uint32_t n = LogicalSlotCount(ship);
    // One entry more than there are slots, so that the index equals the slot number; 8 slots give
    // 9 entries, and entry 0 stays empty.
    Slots.assign(n + 1, DeviceState{});
    for (uint32_t i = 1; i <= n; ++i)
        Slots[i] = StateOf(ship->Slots[i]);
    Squadrons.reserve(64);
    for (UEntity* child = ship->FirstChild(); child; child = child->NextSibling())
        if (child->Kind == KindDevice) {
            auto* d = static_cast<UDevice*>(child);
            if (IsSquadronDeviceType(d->Type) && d->Index == 0)
                Squadrons.push_back(StateOf(d));
        }
}

bool RefitSnapshot::ReprDevType(int32_t id) const { return HasRepr && id >= 1 && id < 500 && Repr[id]; }

void RefitSnapshot::Restore(UShip* ship, int32_t* stock)
{
    if (!ship)
        return;
    auto kept = [](const std::vector<DeviceState>& list, const UDevice* d) {
        return std::any_of(list.begin(), list.end(), [d](const DeviceState& s) { return s.Device == d; });
    };
    // First everything that came aboard since: squadrons not in the list, slot devices that differ.
    std::vector<UDevice*> gone;
    // Newcomers are gathered first and deleted after the walk, because deleting one here would
    // free the node whose NextSibling is read next.
    for (UEntity* child = ship->FirstChild(); child; child = child->NextSibling())
        if (child->Kind == KindDevice) {
            auto* d = static_cast<UDevice*>(child);
            if (d->Index == 0 && IsSquadronDeviceType(d->Type) && !kept(Squadrons, d))
                gone.push_back(d);
        }
    // An empty Slots vector would make size() - 1 wrap around, hence the test; the smaller of the
    // two counts keeps both arrays in range.
    const uint32_t n = std::min<uint32_t>(LogicalSlotCount(ship), uint32_t(Slots.size() ? Slots.size() - 1 : 0));
    for (uint32_t i = 1; i <= n; ++i)
        if (ship->Slots[i] && ship->Slots[i] != Slots[i].Device)
            gone.push_back(ship->Slots[i]);
    for (UDevice* d : gone)
        delete d;
    // Then the kept devices, in their slots, with their damage, counts and reserves.
    for (const DeviceState& s : Squadrons) {
        if (!s.Device->Parent())
            Reattach(ship, s, 0);
        else {
            s.Device->Damage = s.Damage;
            s.Device->Count = s.Count;
            s.Device->Reserve = s.Reserve;
        }
    }
    for (uint32_t i = 1; i <= n; ++i) {
        const DeviceState& s = Slots[i];
        if (!s.Device)
            continue;
        if (ship->Slots[i] != s.Device)
            Reattach(ship, s, i);
        else {
            s.Device->Damage = s.Damage;
            s.Device->Count = s.Count;
            s.Device->Reserve = s.Reserve;
        }
    }
    if (HasRepr) {
        if (!ship->ReprDevTypes)
            ship->ReprDevTypes = std::make_unique<uint8_t[]>(500);
        std::memcpy(ship->ReprDevTypes.get(), Repr, sizeof Repr);
    } else {
        ship->ReprDevTypes.reset();
    }
    // Points are set back outright rather than by refunds: 100 at the snapshot, 30 spent and 10
    // returned still ends at 100.
    ship->AvailResourcePoints = Points;
    ship->RepairDone = RepairDone;
    ship->Behaviour = Behaviour;
    ship->HullDamage = HullDamage;
    ship->HullDamLevels = HullLevels;
    if (stock)
        std::memcpy(stock, Stock, sizeof Stock);
}

// ---- the refit ------------------------------------------------------------------------------------------

int32_t* FleetRefit::StockTable() const
{
    return TheUniverse && TheUniverse->Story ? TheUniverse->Story->DevTypeStock : nullptr;
}

FleetRefit::~FleetRefit() { DropDetached(); }

void FleetRefit::DropDetached()
{
    for (UDevice* d : mDetached)
        if (!d->Parent())
            delete d;
    mDetached.clear();
}

void FleetRefit::Open(UShip* ship)
{
    DropDetached();
    mShip = ship;
    mChanged = false;
    mPointsAtOpening = Points();
    mSnapshot.Take(ship, StockTable());
}

uint32_t FleetRefit::Points() const
{
    // A negative budget becomes 0 before the cast; -5 would otherwise turn into a huge unsigned
    // number.
    if (Market)
        return uint32_t(std::max(Market->Budget(), 0));
    return mShip ? mShip->AvailResourcePoints : 0;
}

bool FleetRefit::Affordable(const UDeviceType* type) const
{
    if (Market)
        return type && Market->CanAfford(type);
    // A negative InstallRP is refused, so a caller can subtract the cost unsigned: 40 points cover
    // a cost of 40 and leave 0, and 39 don't.
    return type && type->InstallRP >= 0 && Points() >= uint32_t(type->InstallRP);
}

int32_t FleetRefit::Cost(const UDeviceType* type) const
{
    if (!type)
        return 0;
    return Market ? type->MPValue : type->InstallRP;
}

bool FleetRefit::CanInstall(const UDeviceType* type, uint32_t slot) const
{
    if (!mShip || !ValidType(type) || slot < 1 || slot > LogicalSlotCount(mShip) || mShip->Slots[slot])
        return false;
    return mShip->CanInstallDeviceType(type->Id, slot);
}

UDevice* FleetRefit::InstallDevice(const UDeviceType* type, uint32_t slot)
{
    // Everything is checked before AddDevice, because the points are unsigned and would wrap if a
    // cost above them were taken. Squadron types are turned away here and go through
    // InstallSquadron.
    if (!CanInstall(type, slot) || !Affordable(type) || IsSquadronDeviceType(type) ||
        !DevicePlacementProblem(*mShip, *type, slot, nullptr).empty())
        return nullptr;
    UDevice* d = mShip->AddDevice(type->Id, slot);
    if (!d)
        return nullptr;
    mShip->AvailResourcePoints -= uint32_t(type->InstallRP);
    d->RefitPaid = type->InstallRP;
    mChanged = true;
    return d;
}

float FleetRefit::FreeCarrierCapacity() const
{
    if (!mShip || !mShip->Class)
        return 0.0f;
    return mShip->Class->Carrier - mShip->GetDevicesValue();
}

UDevice* FleetRefit::InstallSquadron(const UDeviceType* type)
{
    if (!mShip || !ValidType(type) || !IsSquadronDeviceType(type) || !Affordable(type) ||
        !DevicePlacementProblem(*mShip, *type, 0, nullptr).empty())
        return nullptr;
    UDevice* d = mShip->AddDevice(type->Id, 0);
    if (!d)
        return nullptr;
    if (d->Index != 0) {
        // A type that is not carried would have taken a slot: not a squadron after all.
        delete d;
        return nullptr;
    }
    mShip->AvailResourcePoints -= uint32_t(type->InstallRP);
    d->RefitPaid = type->InstallRP;
    mChanged = true;
    return d;
}

int32_t FleetRefit::PaidFor(const UDevice* device) const { return device ? device->RefitPaid : 0; }

bool FleetRefit::RemoveDevice(uint32_t slot, const UDeviceType** type, bool* damaged)
{
    if (!mShip || slot < 1 || slot > LogicalSlotCount(mShip))
        return false;
    UDevice* d = mShip->Slots[slot];
    if (!d || d->FromShipType)
        return false;
    const bool hurt = d->Damage > 0.0f;
    // Any damage costs the whole refund: a device paid at 30 gives back 30 with Damage 0 and
    // nothing with Damage 0.1.
    const int32_t refund = hurt ? 0 : PaidFor(d);
    mShip->AvailResourcePoints += uint32_t(std::max(refund, 0));
    Detach(d);
    // The snapshot may point at this device, so it is kept until Accept, Open or the destructor
    // clears the list.
    mDetached.push_back(d);
    mChanged = true;
    if (type)
        *type = d->Type;
    if (damaged)
        *damaged = hurt;
    return true;
}

bool FleetRefit::RemoveSquadron(UDevice* device)
{
    // Index 0 marks a carried device, and the parent test turns away one that is already detached,
    // which would otherwise be refunded twice.
    if (!mShip || !device || device->Parent() != mShip || device->Index != 0 || device->FromShipType ||
        !IsSquadronDeviceType(device->Type))
        return false;
    // Squadrons are refunded whether damaged or not.
    mShip->AvailResourcePoints += uint32_t(std::max(PaidFor(device), 0));
    Detach(device);
    mDetached.push_back(device);
    mChanged = true;
    return true;
}

bool FleetRefit::RepairDevice(UDevice* device)
{
    if (!mShip || !device || device->Parent() != mShip || !device->Type || !Affordable(device->Type))
        return false;
    device->Refill();
    // The full install cost is charged however small the damage. Without a market, the Affordable
    // test above keeps this from wrapping below zero.
    mShip->AvailResourcePoints -= uint32_t(device->Type->InstallRP);
    mChanged = true;
    return true;
}

bool FleetRefit::RepairHull()
{
    if (!mShip)
        return false;
    mShip->UpdateRepair();
    mChanged = true;
    return true;
}

void FleetRefit::Accept()
{
    // An accepted refit is settled: what its installs paid is no longer refunded by a later removal.
    if (mShip)
        mShip->SettleRefit();
    // The old snapshot may point at these devices; the Take below replaces it before anything can
    // read them.
    DropDetached();
    mChanged = false;
    mSnapshot.Take(mShip, StockTable());
}

void FleetRefit::Undo()
{
    // Restore needs the detached devices alive, and Open deletes those left without a parent, so
    // the two must not be swapped.
    mSnapshot.Restore(mShip, StockTable());
    // Devices the snapshot did not put back (it could not hold them) go with the rest.
    Open(mShip);
}

int32_t FleetRefit::HullRepairCost() const
{
    // What the hull repair will charge, as the ship's repair reckons it.
    return mShip ? int32_t(std::min<uint32_t>(mShip->HullRepairCharge(), 2147483647u)) : 0;
}

int32_t FleetRefit::DeviceRepairCost() const
{
    // Summed in 64 bits and capped at the largest int32_t. Damaged devices costing 20 and 35 give
    // 55; carried squadrons aren't counted.
    int64_t sum = 0;
    const uint32_t n = LogicalSlotCount(mShip);
    for (uint32_t i = 1; i <= n; ++i)
        if (const UDevice* d = mShip->Slots[i]; d && d->Type && d->Damage > 0.0f)
            sum += d->Type->InstallRP;
    return int32_t(std::min<int64_t>(sum, 2147483647));
}

int32_t FleetRefit::Stock(const UDeviceType* type) const
{
    if (Market)
        return ValidType(type) ? Market->Count(type) : 0;
    const int32_t* stock = StockTable();
    return stock && ValidType(type) ? stock[type->Id] : 0;
}

bool FleetRefit::ReprAtOpening(const UDeviceType* type) const { return type && mSnapshot.ReprDevType(type->Id); }

void FleetRefit::TakeFromStock(const UDeviceType* type, bool squadron)
{
    if (Market)
        return;  // the server keeps the counts
    int32_t* stock = StockTable();
    // A type in ReprDevTypes takes nothing from the stock, except as a squadron. The snapshot is
    // asked and not the ship, so the answer stays the same until the next snapshot and removals
    // follow the same rule as installs. A count of 3 becomes 2, and 0 stays 0.
    if (!stock || !ValidType(type) || (!squadron && ReprAtOpening(type)))
        return;
    stock[type->Id] = std::max(stock[type->Id] - 1, 0);
}

void FleetRefit::ReturnToStock(const UDeviceType* type, bool damaged, bool squadron)
{
    if (Market)
        return;  // the server keeps the counts
    int32_t* stock = StockTable();
    // Mirrors TakeFromStock and adds the damage rule, which squadrons are spared: a damaged slot
    // device is lost to the stock, a damaged squadron isn't. The count stops at MaxDeviceStock.
    if (!stock || !ValidType(type) || (!squadron && (damaged || ReprAtOpening(type))))
        return;
    stock[type->Id] = std::min(stock[type->Id] + 1, MaxDeviceStock);
}
