#pragma once
// The small entities that describe a battle space beside its locations: effect areas (a sphere of a
// category whose strength falls off with the distance from its centre), obstacles (spheres that some
// races and target types keep out of), pipes (a passage from an entry sphere to an exit shell), places
// (a named position with an orientation) and background images (a picture in the sky of a battle).
// They hang below locations, systems or missions; the tactical scene builds its objects from them.
#include <cstdint>
#include <string>

#include "basic/math/vector.h"
#include "universe/definitions/race.h"
#include "universe/entities/entity.h"

class UEntity;
class UShip;

// The target types an obstacle can name (1..29).
inline constexpr int ObstacleTargetTypes = 30;
// The bytes of a formation's transit order that a pipe fills.
inline constexpr int TransitOrderSize = 2200;

// Decay types of an effect area.
enum EffectDecay : int32_t { DecayConstant = 0, DecayLinear = 1, DecayInverseSquare = 2 };

class UEffect : public UEntity {
public:
    // A running battle drops its references to the area first.
    ~UEffect() override;
    bool IsKind(int32_t kind) const override { return kind == KindEffect || UEntity::IsKind(kind); }
    // Kind 103, radius 1000, strength 1.
    bool InitKind() override;
    // A linear area gets an outer radius beyond its radius: 0 becomes 1.5 x the radius, one not
    // above the radius 1.01 x the radius.
    bool Prepare() override;
    const char* TypeName() const override { return "effect"; }
    Vec3 Position() const override { return Center; }
    // "radius" (at least 0.001), "decayrad", "strength" (in percent).
    void SetVar(const char* name, float value) override;
    // "effect" (1), "radius", "decayrad", "strength" (in percent): true; anything else false.
    bool GetVar(const char* name, float& value) override;
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // The strength at a point: constant, linear between the radius and the outer radius, or falling
    // with the square of the distance beyond the radius; 0 for an unknown decay type.
    float GetStrengthAt(const Vec3& point) const;
    // The distance at which the strength falls to s; -1 for a constant area (or an unknown type).
    float GetRadiusForStrength(float s) const;

    int32_t Category = 0;
    Vec3 Center{0, 0, 0};
    float Radius = 1000.0f;
    int32_t DecayType = DecayConstant;
    float DecayRad = 0.0f;
    float Strength = 1.0f;  // fraction
    // Set for an area that belongs to one side's view only: it is no script object of the battle and
    // is not sent to joining players.
    uint8_t Excluded = 0;
};

class UObstacle : public UEntity {
public:
    ~UObstacle() override;
    bool IsKind(int32_t kind) const override { return kind == KindObstacle || UEntity::IsKind(kind); }
    // Kind 104, radius 1000.
    bool InitKind() override;
    const char* TypeName() const override { return "obstacle"; }
    Vec3 Position() const override { return Center; }
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // Whether ships of that race (0..64) or target type (1..29) must keep out.
    bool Blocks(int32_t race, int32_t targetType) const;

    Vec3 Center{0, 0, 0};
    float Radius = 1000.0f;
    uint8_t Races[RaceCount] = {};
    uint8_t TargetTypes[ObstacleTargetTypes] = {};
};

class UPipe : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindPipe || UEntity::IsKind(kind); }
    // Kind 105: entry at the origin with radius 1000; exit at (0, 0, 5000) with radii 100 and 1000.
    bool InitKind() override;
    const char* TypeName() const override { return "pipe"; }
    Vec3 Position() const override { return Entry; }
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // Clears a formation's transit order and fills it for a formation that leaves through the pipe:
    // valid, a random point of the exit shell as its position and a random direction.
    void FillTransitOrder(uint8_t order[TransitOrderSize]) const;

    Vec3 Entry{0, 0, 0};
    float EntryRadius = 1000.0f;
    Vec3 Exit{0, 0, 5000};
    float ExitInner = 100.0f, ExitOuter = 1000.0f;
    float ChargeTime = 0.0f;
};

class UPlace : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindPlace || UEntity::IsKind(kind); }
    bool InitKind() override;
    const char* TypeName() const override { return "place"; }
    Vec3 Position() const override { return Where; }
    // "position" and "orientation": new script vector and rotation values.
    bool GetVar(const char* name, float& value) override;
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    Vec3 Where{0, 0, 0};
    float Orientation[3] = {};  // radians, as angles are stored
};

class UBgImage : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindBgImage || UEntity::IsKind(kind); }
    // Kind 108, white, blend 1, scale 1 and 1.
    bool InitKind() override;
    const char* TypeName() const override { return "bgimage"; }
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    std::string Texture;  // up to 51 characters
    float Color[4] = {1, 1, 1, 1};
    int32_t Blend = 1;
    float Orientation[3] = {};
    float Scale[2] = {1, 1};
};

// What the universe asks of the running battle, when there is one (the tactical scene implements it
// and registers itself in RunningBattle while it exists).
class UBattleLink {
public:
    virtual ~UBattleLink() = default;
    // The universe location where the battle takes place, or none.
    virtual UEntity* BattleLocation() = 0;
    // Brings a universe ship into the battle as a tactical ship, storing the flag byte in it and
    // resetting its state; false when no tactical ship can be made.
    virtual bool AddShip(UShip& ship, uint8_t flag) = 0;
    // Whether the battle holds a tactical ship of the universe ship (parked ones included).
    virtual bool HasShip(const UShip&) { return false; }
    // The entity leaves the universe: the battle drops every reference it keeps to it.
    virtual void DropReferences(UEntity& entity) = 0;
    // The universe ship is about to be written: the battle stores in it what its tactical ship keeps
    // of it (the hull's per-vertex damage).
    virtual void BeforeShipWritten(UShip& ship) { (void)ship; }
};
extern UBattleLink* RunningBattle;
