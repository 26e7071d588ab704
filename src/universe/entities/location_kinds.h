#pragma once
// The kinds of locations that the star-system files hold beside the celestial bodies and gates:
// stations (with their main ship), spy probes, fleets (which keep track of whether all their ships
// are short-range), asteroid fields and navigation points.
#include "universe/entities/location.h"

class UShip;
class UAsteroidScene;

class UStation : public UOwnedLocation {
public:
    // Deletes its ships while it is still a station, so that its main ship can leave it.
    ~UStation() override;
    bool IsKind(int32_t kind) const override { return kind == KindStation || UOwnedLocation::IsKind(kind); }
    // Radius 120 km.
    bool InitKind() override;
    const char* TypeName() const override { return "station"; }
    int32_t Category() const override { return 12; }
    // The station's race, and its main ship's.
    void SetRace(int32_t id) override;

    UShip* MainShip = nullptr;  // a ship below the station (it clears this when it leaves)
};

class USpyProbe : public UMovingLocation {
public:
    bool IsKind(int32_t kind) const override { return kind == KindSpyProbe || UMovingLocation::IsKind(kind); }
    bool InitKind() override;
    const char* TypeName() const override { return "spyprobe"; }
    int32_t Category() const override { return 14; }
};

class UFleet : public UMovingLocation {
public:
    // Deletes its ships while it is still a fleet, so that they can leave it.
    ~UFleet() override;
    bool IsKind(int32_t kind) const override { return kind == KindFleet || UMovingLocation::IsKind(kind); }
    // Race: the player's race (a "Race" line read afterwards replaces it).
    bool InitKind() override;
    const char* TypeName() const override { return "fleet"; }
    int32_t Category() const override { return 13; }
    // "ufleet" reads 1; other names as the location.
    bool GetVar(const char* name, float& value) override;
    // The fleet's race, and that of every ship directly in it.
    void SetRace(int32_t id) override;
    // Moving the fleet into a gate-network hub puts every ship directly in it at (100000, 100000,
    // 100000).
    bool SetParent(UEntity* parent, uint32_t index) override;

    // A ship joined the fleet: ShortRange is recomputed and, unless a saved game is being read, the
    // ship takes the fleet's race when the fleet has one.
    void AddedShip(UShip& ship);
    // A ship left the fleet.
    void RemovedShip();
    // True when no long-range drive (device type 330) lies anywhere below the fleet, or when a ship
    // below it belongs to a short-range class.
    bool ComputeShortRange();

    uint8_t ShortRange = 0;

private:
    bool Dissolving = false;  // set while the fleet deletes its ships
};

class UAsteroidField : public ULocation {
public:
    bool IsKind(int32_t kind) const override { return kind == KindAsteroidField || ULocation::IsKind(kind); }
    // Radii 500, 100, 500; classes 105..130 with exponent 1; density 150; a grey-blue fog colour.
    bool InitKind() override;
    const char* TypeName() const override { return "asteroidfield"; }
    int32_t Category() const override { return 10; }
    // As a location; then a field without an asteroid scene below it scatters its rocks into a new
    // one (CreateScene).
    bool Prepare() override;
    // A new asteroid scene with the field's rocks (its density as the count, classes and exponent,
    // an ellipsoid of 40000 around the origin kept clear within range category 2), attached below
    // the field.
    UAsteroidScene* CreateScene();
    using ULocation::Read;
    // The location keywords, then "Radii", "Classes", "Density", "Surface", "Background". The
    // classes must run from a first to a not smaller last class with an exponent above 0, so that the
    // rocks picked from them stay inside the range.
    bool Read(InFile& file, const char* keyword) override;
    using ULocation::Write;
    bool Write(OutFile& out, int32_t indent) override;

    float Radii[3] = {500.0f, 100.0f, 500.0f};
    int32_t FirstClass = 105, LastClass = 130;
    float ClassExponent = 1.0f;
    float Density = 150.0f;
    int32_t Surface = 0;
    std::string Background;
};

class UNavPoint : public ULocation {
public:
    bool IsKind(int32_t kind) const override { return kind == KindNavPoint || ULocation::IsKind(kind); }
    // Radius 100 km, white.
    bool InitKind() override;
    const char* TypeName() const override { return "navpoint"; }
    int32_t Category() const override { return 15; }
    using ULocation::Read;
    bool Read(InFile& file, const char* keyword) override;
    using ULocation::Write;
    bool Write(OutFile& out, int32_t indent) override;

    float Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
