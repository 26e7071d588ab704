#pragma once
// UGate: a star gate, a location that stands in a star system (or below another location) and leads
// into its gate-network hub. It knows where it stands in the tactical scene of its place and in the
// hub's scene, whether it leads back into the hub, and its lock state. The hub owns the list of its
// gates; the tree holds each gate under the place where it stands.
#include "basic/math/vector.h"
#include "universe/entities/location.h"

class USystem;
class UUlvax;

class UGate : public ULocation {
public:
    // Leaves its hub's list before it goes.
    ~UGate() override;

    bool IsKind(int32_t kind) const override { return kind == KindGate || ULocation::IsKind(kind); }
    // Radius 4e-7 km, a random place in the scene 1500 to 2000 from its centre, no lock owners.
    bool InitKind() override;
    // The written type name of a gate is that of a plain location; only its hub writes it, under "GATE".
    const char* TypeName() const override { return "location"; }
    int32_t Category() const override { return 11; }
    // The script name: the localized name of the hub the gate leads to (its own for a gate without a
    // hub).
    const char* Name() const override;
    // On the star map: the hub's localized name (the gate's own for a gate without a hub) from
    // detection level 4.
    const char* MapName() const override;
    // The location's SetParent, then the star system is looked up again.
    bool SetParent(UEntity* parent, uint32_t index) override;
    using ULocation::Read;
    bool Read(InFile& file, const char* keyword) override;
    using ULocation::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // Moves the gate into the hub's list (out of the list of the hub it was in), or out of every
    // list with none.
    void SetHub(UUlvax* hub);

    UUlvax* Hub = nullptr;
    USystem* System = nullptr;
    uint8_t LeadsToUlvax = 0;
    Vec3 PosInScene{0, 0, 0};
    Vec3 PosInUlvax{0, 0, 0};
    uint8_t Locked = 0;
    int32_t LockableBy[2] = {-1, 0};
    int32_t UnlockableBy[2] = {-1, 0};
    uint32_t LockTick = 0;
};
