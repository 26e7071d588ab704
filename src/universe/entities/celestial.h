#pragma once
// UCelestial: a celestial body (sun, planet, moon, asteroid or comet) of a star system. It is a
// location that adds its physical description (type, mass, gravity, size or class, meshes, colours,
// ring) and its own rotation; what its file leaves out (mass, gravity, orbital period, a sun's size)
// is derived when the body is prepared.
#include <string>

#include "universe/entities/location.h"

enum CelestialType : int32_t {
    CelestialSun = 1,
    CelestialPlanet = 2,
    CelestialMoon = 3,
    CelestialAsteroid = 4,
    CelestialComet = 5,
};

// Earth radii per kilometre, and the sun's size per kilometre of radius.
inline constexpr float EarthRadiiPerKm = 0.00015678896f;
inline constexpr float SunSizePerKm = 1.1494253e-6f;
// Solar masses per Earth mass, for Kepler's third law in years and astronomical units.
inline constexpr float SolarMassesPerEarthMass = 3.003003e-6f;

class UCelestial : public ULocation {
public:
    // Leaves its parent first, so that it leaves the system view before it is taken apart.
    ~UCelestial() override;

    bool IsKind(int32_t kind) const override { return kind == KindCelestial || ULocation::IsKind(kind); }
    bool InitKind() override;
    // Derives mass, gravity, orbital period and a sun's size, prepares the location, then a body
    // other than a sun without a rotation period turns once per orbit.
    bool Prepare() override;
    // The location's update, then the rotation at the displayed time (not for suns).
    void Update() override;
    const char* TypeName() const override { return "celestial"; }
    int32_t Category() const override;
    using ULocation::Read;
    bool Read(InFile& file, const char* keyword) override;
    using ULocation::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // The derived values (the first step of Prepare).
    void DeriveValues();
    // Sets the type and its defaults (a sun's mass and colour, a body's colours and rotation).
    void SetType(int32_t type);

    int32_t Type = 0;
    float Mass = 0.0f;  // Earth masses
    float Gravity = 0.0f;  // Earth gravities
    uint8_t SurfaceColony = 0;
    float SunColor = 0.0f, Size = 0.0f;  // a sun's
    char Class = 0;  // another body's class letter (0 for none)
    std::string Mesh;
    std::string RingTexture;
    float RingValues[2] = {};
    std::string AuxMesh;
    float AuxValue = 0.0f;
    float SurfColor[4] = {};
    float SurfSpecular[4] = {};
    float AtmosColor[4] = {};
    uint8_t NoNightSide = 0;
    float RingColor[4] = {};
    ASpin Spin;
    Matrix Rotation = MatrixIdentity();
};

// Walking from the entity up its parents: the first celestial body that is not a sun and whose
// parent is a sun; none when there is none.
UCelestial* FindPlanetAncestor(UEntity* entity);
// True for the same entity, or when both have the same planet ancestor; false for none.
bool HasSamePlanet(UEntity* a, UEntity* b);
