#pragma once
// UDevice: a device fitted to a persistent ship (a weapon, shield, engine or support device of one
// of the universe's device types). Its parent is its ship; its Index is the logical slot it sits in
// (0 for a carried weapon, which takes no slot). It keeps its ammunition count, reserve, damage and
// repair priority between battles.
#include <cstdint>
#include <string>

#include "universe/definitions/race.h"
#include "universe/entities/entity.h"

class UDeviceType;
class UShip;

class UDevice : public UEntity {
public:
    // Leaves its ship (and its slot) first.
    ~UDevice() override;

    bool IsKind(int32_t kind) const override { return kind == KindDevice || UEntity::IsKind(kind); }
    // Kind 305, count 1, repair priority 1.
    bool InitKind() override;
    // A shield with a count decodes it as the digits of its active components.
    bool Prepare() override;
    // Into the ship's slot (0: one that is free, moving another device when that frees one; carried
    // weapons take none). A slot in use or one the type does not fit is a fatal error, as is a ship
    // with no slot left for the device.
    bool SetParent(UEntity* parent, uint32_t index) override;
    const char* TypeName() const override { return "device"; }
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    using UEntity::Read;
    // A device must have its type before it can be attached to a ship: a "Parent" line before
    // "Type" and a "Type" out of range are input errors.
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // n in 1..499 (else false): the type; a shield takes the type's components, a support device its
    // full reserve.
    bool SetType(int32_t n);
    // Full count, no damage, full reserve.
    void Refill();
    // 0 refills the count; otherwise count + n within 0..full count.
    void AddCount(int32_t n);
    // The ship it is fitted to, or none.
    UShip* Ship() const;
    float HPmax() const;

    uint8_t Analysed[RaceCount] = {};
    uint8_t FromShipType = 0, FromShipTypeDef = 0;
    UDeviceType* Type = nullptr;
    uint8_t Active = 0;
    uint8_t ShieldComponents[6] = {};  // 1..5
    int32_t FullCount = 0, Count = 1;
    float Reserve = 0;
    float Damage = 0;  // hit points, 0..HPmax
    int32_t RepairPriority = 1;
    int64_t CountRead = 0;  // the count given in a file plus one, 0 when none was
    // The resource points a campaign refit charged to install it (0 for a device it did not install):
    // refunded when it is taken out of the ship undamaged, in that refit or a later one, until the
    // refit is accepted or the ship goes into a battle (UShip::SettleRefit). Saved with the game (a
    // negative charge read is an input error).
    int32_t RefitPaid = 0;
};

// Why a device of the type cannot go into the ship's slot (0: a slot the ship chooses, moving another
// device when that frees one), or "" when it can. self is the device itself when it is moving.
std::string DevicePlacementProblem(const UShip& ship, const UDeviceType& type, uint32_t slot, const UDevice* self);
