#pragma once
// What the star-system view reads and writes of the universe's objects: positions, the node that shows
// an object, visibility, orbits, sizes and fogs of locations, the looks of celestial bodies, the sky and
// camera values of star systems and the gate-network hub. The view's nodes go through these functions
// only, so that the universe's classes stay the one place where these values live.
#include <cstdint>
#include <string>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "universe/entities/entity.h"

class AObjectNode;
struct AOrbit;

namespace uview {

// Body types of celestial bodies.
inline constexpr int32_t Star = 1;
inline constexpr int32_t FogBody = 5;

// Kilometres to astronomical units.
inline constexpr float KmToAu = 6.684587e-9f;

// ---- any object ---------------------------------------------------------------------------------
int32_t KindCode(const UEntity& e);
// The object's kind test (a derived kind answers for its bases: a station is a location).
bool IsKind(const UEntity& e, int32_t kind);
const char* NameKey(const UEntity& e);
UEntity* Parent(const UEntity& e);
UEntity* FirstChild(const UEntity& e);
UEntity* NextSibling(const UEntity& e);
// The absolute position (AU, relative to the star system); 0 for objects that are not locations.
Vec3 Position(const UEntity& e);
// The position relative to the parent location.
Vec3 RelativePosition(const UEntity& e);
// The node that shows the object in the star-system view, kept by the object.
AObjectNode* Node(const UEntity& e);
void SetNode(UEntity& e, AObjectNode* node);
// False while the object is hidden from the views.
bool IsVisible(const UEntity& e);

// ---- locations -------------------------------------------------------------------------------------
// The orbit of a location that moves on one around its parent, else none.
const AOrbit* Orbit(const UEntity& e);
// The location's current angle on its orbit (the eccentric anomaly of its last placement).
float OrbitAngle(const UEntity& e);
float RadiusKm(const UEntity& e);
ColorF FogColor(const UEntity& e);
float FogDensity(const UEntity& e);
float FogHiding(const UEntity& e);
// The nearest celestial body at or above the object (itself for a body); none.
UEntity* EnclosingBody(const UEntity& e);
// The planet the object belongs to (a body whose parent is a star), none.
UEntity* PlanetAncestor(const UEntity& e);
// True when a celestial body lies below the object.
bool HasCelestials(const UEntity& e);

// ---- asteroid fields ---------------------------------------------------------------------------------
struct FieldLook {
    Vec3 SizeKm{};  // width, height, depth
    bool Rocks = false;
    float DustDensity = 0.0f;
    ColorF DustColor{};
};
FieldLook AsteroidField(const UEntity& e);

// ---- celestial bodies -----------------------------------------------------------------------------------
int32_t BodyType(const UEntity& e);
// A star's temperature (its "Color") and brightness (its "Size").
float StarTemperature(const UEntity& e);
float StarBrightness(const UEntity& e);
struct BodyLook {
    std::string Mesh;
    std::string RingTexture;
    float RingInnerKm = 0.0f, RingOuterKm = 0.0f;
    ColorF RingColor{1, 1, 1, 1};
    std::string AuxMesh;
    float AuxScale = 1.0f;
    ColorF SurfColor{1, 1, 1, 1};
    ColorF SurfSpecular{0, 0, 0, 1};
    ColorF AtmosColor{0, 0, 0, 1};
    bool NoNightSide = false;
};
BodyLook Body(const UEntity& e);
// The body's current orientation (its spin at the universe's current time).
Matrix Orientation(const UEntity& e);

// ---- star systems and the hub ---------------------------------------------------------------------------
struct SkyLook {
    std::string FileName;  // the system's file; ".bg" is appended for its background
    float Background[8] = {};
    int32_t NumStars = 0;
    ColorF FogColor{};
    float FogDensity = 0.0f, FogHiding = 0.0f;
    Vec3 IdealCamPos{0, 2, -4};
    float IdealCamRoll = 0.0f;
    ColorF HubColor{};  // the hub's own colour
};
SkyLook Sky(const UEntity& e);
void SetVisibleOnStarmap(UEntity& e);

}  // namespace uview
