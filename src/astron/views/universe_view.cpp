// The star-system view's reading of the universe's objects.
#include "astron/views/universe_view.h"

#include <algorithm>
#include <unordered_map>

#include "universe/entities/celestial.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"

namespace uview {

namespace {

// Reads positions, fogs, looks and sky values out of universe objects for the star-system view.
// The getters for locations and bodies pass the object through AsLocation or AsBody, which check
// its kind before the cast; an object of another kind gives a default value instead of an error,
// so callers need not test first. The link from an object to its node is kept apart, in one map
// shared by Node and SetNode.
const ULocation* AsLocation(const UEntity& e)
{
    return e.IsKind(KindLocation) ? static_cast<const ULocation*>(&e) : nullptr;
}
// An exact match on the kind, unlike AsLocation, whose IsKind test also accepts derived kinds.
const UCelestial* AsBody(const UEntity& e)
{
    return e.Kind == KindCelestial ? static_cast<const UCelestial*>(&e) : nullptr;
}
ColorF Colour(const float c[4]) { return ColorF{c[0], c[1], c[2], c[3]}; }

// The nodes that show objects. Each node enters itself when it is made and leaves when it goes, so an
// object has at most one node across all views.
std::unordered_map<const UEntity*, AObjectNode*>& Nodes()
{
    // Built on the first call, so it exists whatever the order in which other files' statics
    // start.
    static std::unordered_map<const UEntity*, AObjectNode*> nodes;
    return nodes;
}

}  // namespace

int32_t KindCode(const UEntity& e) { return e.Kind; }
bool IsKind(const UEntity& e, int32_t kind) { return e.IsKind(kind); }
// Points into the object's own string, so it holds only while the object lives and its key is
// unchanged.
const char* NameKey(const UEntity& e) { return e.EntityName.Key.c_str(); }
UEntity* Parent(const UEntity& e) { return e.Parent(); }
UEntity* FirstChild(const UEntity& e) { return e.FirstChild(); }
UEntity* NextSibling(const UEntity& e) { return e.NextSibling(); }

Vec3 Position(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->AbsPosition : Vec3{};
}

Vec3 RelativePosition(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->RelPosition : Vec3{};
}

AObjectNode* Node(const UEntity& e)
{
    // The index operator would add an empty entry for an unknown object; find does not.
    auto it = Nodes().find(&e);
    return it == Nodes().end() ? nullptr : it->second;
}

// The keys are bare addresses, so the entry must be cleared with a null node before the object
// goes, or a new object at the same address would find the old node.
void SetNode(UEntity& e, AObjectNode* node)
{
    if (node)
        Nodes()[&e] = node;
    else
        Nodes().erase(&e);
}

bool IsVisible(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return !l || (l->IsVisible() && !l->BriefingHidden);
}

// Points into the location itself, so it must not be kept beyond the location's life.
const AOrbit* Orbit(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l && l->OrbitMode == OrbitOnOrbit ? &l->Orbit : nullptr;
}

float OrbitAngle(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->EccentricAnomaly : 0.0f;
}

float RadiusKm(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->Radius : 0.0f;
}

ColorF FogColor(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? Colour(l->FogColor) : ColorF{};
}

float FogDensity(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->FogDensity : 0.0f;
}

float FogHiding(const UEntity& e)
{
    const ULocation* l = AsLocation(e);
    return l ? l->FogHiding : 0.0f;
}

// The walk starts at the object itself, and FocusOn relies on a body returning itself. A station
// below a moon gives the moon, not its planet.
UEntity* EnclosingBody(const UEntity& e)
{
    for (UEntity* p = const_cast<UEntity*>(&e); p; p = p->Parent())
        if (p->Kind == KindCelestial)
            return p;
    return nullptr;
}

UEntity* PlanetAncestor(const UEntity& e) { return FindPlanetAncestor(const_cast<UEntity*>(&e)); }

bool HasCelestials(const UEntity& e) { return const_cast<UEntity&>(e).FindDescendantByKindCode(KindCelestial); }

FieldLook AsteroidField(const UEntity& e)
{
    FieldLook f;
    if (e.Kind != KindAsteroidField)
        return f;
    const auto& a = static_cast<const UAsteroidField&>(e);
    f.SizeKm = Vec3{a.Radii[0], a.Radii[1], a.Radii[2]};
    f.Rocks = a.Density > 0.0f;
    f.DustDensity = a.FogDensity;
    f.DustColor = Colour(a.FogColor);
    return f;
}

// The fallback 0 equals neither Star nor FogBody, so the result can be compared without a kind
// check.
int32_t BodyType(const UEntity& e)
{
    const UCelestial* b = AsBody(e);
    return b ? b->Type : 0;
}

float StarTemperature(const UEntity& e)
{
    const UCelestial* b = AsBody(e);
    return b ? b->SunColor : 0.75f;
}

float StarBrightness(const UEntity& e)
{
    const UCelestial* b = AsBody(e);
    return b ? b->Size : 0.0f;
}

BodyLook Body(const UEntity& e)
{
    BodyLook look;
    const UCelestial* b = AsBody(e);
    if (!b)
        return look;
    look.Mesh = b->Mesh;
    look.RingTexture = b->RingTexture;
    look.RingInnerKm = b->RingValues[0];
    look.RingOuterKm = b->RingValues[1];
    look.RingColor = Colour(b->RingColor);
    look.AuxMesh = b->AuxMesh;
    look.AuxScale = b->AuxValue;
    look.SurfColor = Colour(b->SurfColor);
    look.SurfSpecular = Colour(b->SurfSpecular);
    look.AtmosColor = Colour(b->AtmosColor);
    look.NoNightSide = b->NoNightSide != 0;
    return look;
}

Matrix Orientation(const UEntity& e)
{
    const UCelestial* b = AsBody(e);
    return b ? b->Rotation : MatrixIdentity();
}

// A hub fills in no file name, fog or camera, so SkyLook's defaults stand there, with the eye at
// (0, 2, -4).
SkyLook Sky(const UEntity& e)
{
    SkyLook sky;
    if (e.Kind == KindSystem) {
        const auto& s = static_cast<const USystem&>(e);
        sky.FileName = s.FileName;
        for (int i = 0; i < 8; ++i)
            sky.Background[i] = s.Background[i];
        // The limit is applied while the value is unsigned: 3000000000 becomes 1000000, where a
        // direct cast to int32_t would turn negative.
        sky.NumStars = int32_t(std::min<uint32_t>(s.NumStars, 1000000u));
        sky.FogColor = Colour(s.FogColor);
        sky.FogDensity = s.FogDensity;
        sky.FogHiding = s.FogHiding;
        sky.IdealCamPos = s.IdealCamPos;
        sky.IdealCamRoll = s.IdealCamAngle;
    } else if (e.Kind == KindUlvax) {
        const auto& h = static_cast<const UUlvax&>(e);
        for (int i = 0; i < 8; ++i)
            sky.Background[i] = h.Background[i];
        sky.NumStars = int32_t(std::min<uint32_t>(h.NumStars, 1000000u));
        sky.HubColor = Colour(h.Color);
    }
    return sky;
}

void SetVisibleOnStarmap(UEntity& e)
{
    if (e.Kind == KindSystem)
        static_cast<USystem&>(e).VisibleOnStarmap = 1;
}

}  // namespace uview
