#pragma once
// ULocation: a place of the campaign map that can host a battle (a celestial body, a station, an
// asteroid field, a navigation point, a gate, a fleet, a spy probe, or a plain location of a
// mission). It may belong to a race, circles its parent location on a Kepler orbit (fleets and spy
// probes can also travel from one location to another over a span of game time), has a radius and a
// fog, and is known to the player only up to its detection level, which decides the label and the
// name that the star map shows.
//
// This header also holds the two abstract kinds below the stations, fleets and probes: the owned
// location (kind 250, whose detection level reaches the ships in it) and the moving location (251).
#include <cstdint>
#include <string>

#include "astron/orbit/orbit.h"
#include "basic/math/vector.h"
#include "universe/entities/entity.h"

// Orbit modes of a location.
enum LocationOrbitMode : int32_t {
    OrbitFixed = 0,
    OrbitOnOrbit = 1,
    OrbitMoving = 2,  // between two locations (moving locations only)
};

inline constexpr int32_t MaxDetectionLevel = 5;
inline constexpr int LocationLabelCount = 16;  // 0 "???" and the labels 1..15

// The label texts by index: 0 is "???", 1..15 the localized texts of "ulaAnomaly" ... "ulaNavPoint"
// (see LoadLocationLabels).
const char* LocationLabel(int32_t index);
// Looks the 15 label keys up in the text table; the universe's load calls it once after the texts.
void LoadLocationLabels();

class ULocation : public URaceEntity {
public:
    ~ULocation() override;

    bool IsKind(int32_t kind) const override { return kind == KindLocation || URaceEntity::IsKind(kind); }
    // Orbit mode 1, radius 10000 km, detection level 4.
    bool InitKind() override;
    // Completes the orbit against the parent's (a location under a location without an orbit gets a
    // random one), then FogHiding 0 becomes FogDensity.
    bool Prepare() override;
    // Follows the universe's displayed time: on an orbit, or between two locations.
    void Update() override;
    const char* TypeName() const override { return "location"; }
    // "race": SetRace with the value as an integer.
    void SetVar(const char* name, float value) override;
    // "race" and "civilization" (-1 without race); other names as the entity.
    bool GetVar(const char* name, float& value) override;
    // The race-entity keywords, the orbit's keywords, then the location's own.
    using URaceEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using URaceEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;
    // What the star map shows: the label up to detection level 3, else the localized name. (The
    // script operation DisplayName answers the name key, as for every entity.)
    virtual const char* MapName() const;

    // Relative position = p; absolute = p plus the parent's absolute position when the parent is a
    // location.
    virtual void SetPosition(const Vec3& p);
    // A random orbit around the parent location, chosen by the parent's kind.
    virtual void InitOrbit();
    // A random orbital period around a celestial body or navigation point.
    virtual void InitPeriod();
    virtual void SetDetectionLevel(int32_t level);
    // The label index of the kind (0 for a plain location).
    virtual int32_t Category() const { return 0; }
    // By detection level: 1 gives 1; 2 gives 3 for an owned location, else 2; 3..5 the category;
    // anything else 0.
    int32_t LabelIndex() const;
    // "<race> <label>" with a race and a detection level of at least 3, else the label.
    std::string LabelText() const;
    // White; an owned location takes the colour of the default-colour table that the relation
    // between the player's race and its race selects (white without a race or for an unknown
    // relation).
    void MapColor(float rgba[4]) const;
    // Not hidden (by a mission or by the briefing being shown), named and detected at all.
    bool IsVisible() const;
    // On an orbit: the orbit's position at the displayed time + offset, plus the parent location's;
    // otherwise the zero vector.
    Vec3 PositionAt(double offset) const;
    // The parent when it is a location, else none.
    ULocation* ParentLocation() const;

    int32_t OrbitMode = OrbitOnOrbit;
    AOrbit Orbit;
    float Radius = 10000.0f;  // km
    float FogColor[4] = {};
    float FogDensity = 0.0f, FogHiding = 0.0f;  // fractions
    Vec3 RelPosition{0, 0, 0};
    Vec3 AbsPosition{0, 0, 0};
    Vec3 Velocity{0, 0, 0};
    float EccentricAnomaly = 0.0f;
    uint8_t Hidden = 0;
    uint8_t BriefingHidden = 0;  // hidden while a briefing plays (not written into files)
    int32_t DetectionLevel = 4;

protected:
    // The displayed time at the previous orbit update, for the velocity; negative before the first.
    double LastUpdateTime = -1.0;

private:
    mutable std::string Shown;  // the text DisplayName returns
};

// An owned location (kind 250): stations, fleets and spy probes. Setting its detection level marks
// the ships directly in it as detected and identified by the player's race at level 4.
class UOwnedLocation : public ULocation {
public:
    bool IsKind(int32_t kind) const override { return kind == KindOwnedLocation || ULocation::IsKind(kind); }
    // As a location, then detection level 0.
    bool InitKind() override;
    void SetDetectionLevel(int32_t level) override;
};

// A moving location (kind 251): fleets and spy probes, which the briefing timeline moves from one
// location to another (orbit mode 2). The moving state is not written into files.
class UMovingLocation : public UOwnedLocation {
public:
    bool IsKind(int32_t kind) const override { return kind == KindMovingLocation || UOwnedLocation::IsKind(kind); }
    void Update() override;
    // The fraction of the move at a time: 0 before the start, 1 after the end (and for a move that
    // takes no time).
    double MoveFraction(double time) const;

    double MoveStart = 0.0, MoveEnd = 0.0;  // days
    ULocation* MoveOrigin = nullptr;
    ULocation* MoveDestination = nullptr;
};
