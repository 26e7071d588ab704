#pragma once
// FleetRefit: the refit of one campaign ship between missions, as the fleet screen's slot window
// carries it out. Devices and squadrons go from the fleet's stock into the ship and back, damaged
// devices and the hull are repaired, everything paid in the ship's resource points; the result is
// accepted or undone back to the snapshot taken when the ship was opened. Every operation checks its
// own preconditions (slot, fit, points), so a refused one changes nothing and the points never go
// below zero. The widgets are views on it.
#include <cstdint>
#include <vector>

class UDevice;
class UDeviceType;
class UShip;
class UStory;

// What Undo restores: the ship's points, repair state, hull damage, the devices of its slots and its
// squadrons with their damage, counts and reserves, its "ReprDevTypes" and the fleet's stock counts.
class RefitSnapshot {
public:
    RefitSnapshot() = default;
    RefitSnapshot(const RefitSnapshot&) = delete;
    RefitSnapshot& operator=(const RefitSnapshot&) = delete;

    // Takes the ship and the stock.
    void Take(UShip* ship, const int32_t* stock);
    // Puts the ship and the stock back as taken.
    void Restore(UShip* ship, int32_t* stock);
    // The type was in the ship's "ReprDevTypes" when the snapshot was taken.
    bool ReprDevType(int32_t id) const;
    void Clear();

    struct DeviceState {
        UDevice* Device = nullptr;
        float Damage = 0;
        int32_t Count = 0;
        float Reserve = 0;
    };
    uint8_t HasRepr = 0;
    uint8_t Repr[500] = {};
    uint32_t Points = 0;
    uint8_t RepairDone = 0;
    int32_t Behaviour = 0;
    float HullDamage = 0;
    std::vector<float> HullLevels;
    std::vector<DeviceState> Slots;  // index 0 unused, 1..N
    std::vector<DeviceState> Squadrons;
    int32_t Stock[500] = {};
};

// Where the refit of a network game's ship takes its numbers and sends its changes: the side's count
// of each device type, the player's ship-value budget, and the install and remove requests to the
// game server, which changes the ship itself. A refit with a market changes nothing locally.
class RefitMarket {
public:
    virtual ~RefitMarket() = default;
    virtual int32_t Count(const UDeviceType* type) = 0;
    virtual int32_t Budget() = 0;
    virtual bool CanAfford(const UDeviceType* type) = 0;
    // Slot 0 installs a squadron. True when the request was sent.
    virtual bool RequestInstall(const UDeviceType* type, uint32_t slot) = 0;
    virtual bool RequestRemove(const UDevice* device) = 0;
};

class FleetRefit {
public:
    FleetRefit() = default;
    // Deletes the devices taken out during a refit that is still pending.
    ~FleetRefit();
    FleetRefit(const FleetRefit&) = delete;
    FleetRefit& operator=(const FleetRefit&) = delete;

    // (Re)opens on the ship: no changes, the points at opening, the snapshot.
    void Open(UShip* ship);
    UShip* Ship() const { return mShip; }
    uint32_t Points() const;
    uint32_t PointsAtOpening() const { return mPointsAtOpening; }
    void SetPointsAtOpening(uint32_t points) { mPointsAtOpening = points; }
    bool Changed() const { return mChanged; }
    void SetChanged(bool changed) { mChanged = changed; }

    // The points cover the type's install cost.
    bool Affordable(const UDeviceType* type) const;
    // What the type costs: its install points, or its ship value in a network game.
    int32_t Cost(const UDeviceType* type) const;
    // The slot is empty and may take the type (one device of each of the sets 16, 17, 18).
    bool CanInstall(const UDeviceType* type, uint32_t slot) const;

    // Each false (none) when refused, with nothing changed.
    UDevice* InstallDevice(const UDeviceType* type, uint32_t slot);
    UDevice* InstallSquadron(const UDeviceType* type);
    // The device taken out of the slot is kept alive (detached) for Undo; *type and *damaged tell
    // what left the ship.
    bool RemoveDevice(uint32_t slot, const UDeviceType** type, bool* damaged);
    bool RemoveSquadron(UDevice* device);
    bool RepairDevice(UDevice* device);
    // The ship's own hull repair, paid in points.
    bool RepairHull();
    // Takes a new snapshot (what installs were charged stays with their devices).
    void Accept();
    // Back to the snapshot (points, devices, damage, counts, stock), then reopened.
    void Undo();

    // What repairing the hull charges (UShip::HullRepairCharge): 0 once repaired or undamaged.
    int32_t HullRepairCost() const;
    // The install costs of every damaged device in a slot.
    int32_t DeviceRepairCost() const;
    // What the device's install was charged, in this refit or an earlier one, refunded when it
    // leaves the ship undamaged; 0 for a device no refit installed.
    int32_t PaidFor(const UDevice* device) const;

    // The fleet's stock of a type (0 without a story).
    int32_t Stock(const UDeviceType* type) const;
    // One device of the type taken from the stock for an install: nothing for a type in the
    // snapshot's "ReprDevTypes" (unless squadron), never below zero.
    void TakeFromStock(const UDeviceType* type, bool squadron);
    // One removed device of the type back into the stock: not when damaged, nor for a type in the
    // snapshot's "ReprDevTypes" (unless squadron). Raised once per device, whatever lists show it.
    void ReturnToStock(const UDeviceType* type, bool damaged, bool squadron);
    // The type was in the ship's "ReprDevTypes" at opening.
    bool ReprAtOpening(const UDeviceType* type) const;
    // The squadrons' carrier capacity left on the ship.
    float FreeCarrierCapacity() const;

    // Set for a network game's ship (owned by the screen): counts, budget and requests come from it.
    RefitMarket* Market = nullptr;

private:
    int32_t* StockTable() const;
    // Deletes the devices taken out of the ship that are on no ship (Undo put back the others).
    void DropDetached();
    UShip* mShip = nullptr;
    uint32_t mPointsAtOpening = 0;
    bool mChanged = false;
    RefitSnapshot mSnapshot;
    std::vector<UDevice*> mDetached;  // taken out in this refit, kept alive for Undo
};
