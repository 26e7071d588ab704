#pragma once
// USystem: a star system of the campaign's map, read from its own ".system" file. It hangs directly
// under the universe and carries what the star map and the system view need: its file, catalogue
// name, place in the galaxy, background, fog, the ideal camera position and two star-map flags. Its
// contents (celestial bodies and other locations) are entities below it.
#include <string>

#include "basic/math/vector.h"
#include "universe/entities/entity.h"

inline constexpr size_t SystemFileNameSize = 100;
inline constexpr size_t CatalogIdSize = 50;

class USystem : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindSystem || UEntity::IsKind(kind); }
    // Kind 100; attaches the system to the universe root; ideal camera (0, 2, -4) at angle 0.
    bool InitKind() override;
    // FogHiding 0 becomes FogDensity.
    bool Prepare() override;
    const char* TypeName() const override { return "system"; }
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;
    // True when a celestial body lies anywhere below the system.
    bool HasCelestials();

    std::string FileName;  // at most 100 characters
    std::string CatalogID;  // at most 50 characters
    Vec3 Position{0, 0, 0};
    Vec3 IdealCamPos{0, 2, -4};
    float IdealCamAngle = 0.0f;  // radians
    float Roll = 0.0f;  // radians
    float Background[8] = {};
    uint32_t NumStars = 0;
    float FogColor[4] = {};
    float FogDensity = 0.0f, FogHiding = 0.0f;  // fractions
    uint8_t VisibleOnStarmap = 0, Closed = 0;
};
