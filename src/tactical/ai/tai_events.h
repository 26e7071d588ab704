#pragma once
// The AI events of one unit: 16 condition objects that turn a condition reported in a condition turn
// into a script event only on its rising edge (when it did not hold in the previous turn), so a script
// hears of a situation once until it goes away and comes back.
#include <cstdint>
#include <memory>

#include "script/core/script_object.h"

class InFile;
class OutFile;
class TAIUnit;
class TDevice;
class TShip;

enum AICondition : int32_t {
    CoHullLow,
    CoWeaponsDisabled,
    CoPurposeDisabled,
    CoShieldsDisabled,
    CoEnginesDisabled,
    CoDeviceDisabled,
    CoDeviceDestroyed,
    CoFlakActivated,
    CoChargingWeapons,
    CoTargetReached,
    CoDetected,
    CoOverforce,
    CoWeaponRunOut,
    CoShipInRange,
    CoNoShipsInRange,
    CoCriticalDamage,
    AIConditionCount
};

inline constexpr int32_t CondDeviceSlots = 50;

class CondObject {
public:
    CondObject(const char* typeName, bool raiseAtStart, bool ownRace)
        : RaiseAtStart(raiseAtStart), OwnRace(ownRace), Type(typeName)
    { }
    virtual ~CondObject() = default;
    CondObject(const CondObject&) = delete;
    CondObject& operator=(const CondObject&) = delete;

    // Stores the counter; true when the previous report lies more than one turn back (a rising edge).
    virtual bool Set(int32_t counter);
    // The race filter of the event: the owning race, or -1 for all races.
    virtual int32_t EventRace() const { return OwnRace ? Race : -1; }
    const char* TypeName() const { return Type; }
    virtual void Read(InFile& in);
    virtual void Write(OutFile& out, const char* indent) const;

    uint8_t RaiseAtStart = 0;
    uint8_t OwnRace = 0;
    int32_t Race = -1;
    TAIUnit* Unit = nullptr;
    ScriptArgs Args;
    int32_t LastTurn = -2;

private:
    const char* Type;
};

// The per-device conditions: one memory per position of the ship's device list.
class CondObjectDevice : public CondObject {
public:
    CondObjectDevice(const char* typeName);
    bool Set(int32_t counter) override;
    void Read(InFile& in) override;
    void Write(OutFile& out, const char* indent) const override;

    int32_t LastTurns[CondDeviceSlots];
    int32_t DeviceIndex = 0;
};

class TAIEvents {
public:
    TAIEvents();
    void Bind(int32_t race, TAIUnit* unit);
    void Tick() { ++COCounter; }
    // Reports a condition of the unit's ship (with its device or, for CoShipInRange, the ship found);
    // true when an event was raised.
    bool Report(AICondition condition, const TDevice* device = nullptr, const TShip* ship = nullptr);
    CondObject& Object(AICondition condition) { return *Objects[condition]; }
    void Write(OutFile& out, const char* indent) const;
    // The block's lines after "EVENTS" until "END"; an unknown keyword is the input error
    // "Invalid keyword".
    void Read(InFile& in);

    int32_t COCounter = 0;
    std::unique_ptr<CondObject> Objects[AIConditionCount];
};
