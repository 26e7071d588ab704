// Celestial bodies: their block, derived values and rotation (see celestial.h).
#include "universe/entities/celestial.h"

#include <cctype>
#include <cmath>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// Reads and writes the block of a celestial body, fills in physical values left at zero and turns
// the body with the calendar. SetType resets several fields to the defaults of the type, so the
// type has to come before the values it would overwrite, and Write puts it ahead of them. Prepare
// first derives mass, gravity, orbital period and sun size, then may take the spin from the orbit;
// Update computes the rotation of bodies other than suns from the displayed time. The two
// functions at the end climb the parents to tell which planet an entity belongs to.
constexpr float DaysPerHour = 0.041666668f;
constexpr float DegreesPerRadian = 57.295776f;
constexpr float DaysPerYear = 365.25f;

bool AllEqual(const float c[4], float r, float g, float b, float a)
{
    // Exact comparison is enough here, since the question is whether a colour still has the very
    // values SetType stored.
    return c[0] == r && c[1] == g && c[2] == b && c[3] == a;
}

void SetColor(float c[4], float r, float g, float b, float a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

}  // namespace

// Leaves the tree while the object is still a complete UCelestial; by the time the base
// destructors run, its own members are gone.
UCelestial::~UCelestial() { SetParent(nullptr, 0); }

bool UCelestial::InitKind()
{
    ULocation::InitKind();
    Kind = KindCelestial;
    return true;
}

void UCelestial::SetType(int32_t type)
{
    Type = type;
    // A sun returns early and keeps its colours and spin as they were. Its mass is in Earth
    // masses, and a Mass line read later replaces it.
    if (Type == CelestialSun) {
        Mass = 333000.0f;
        SunColor = 0.75f;
        return;
    }
    SetColor(SurfColor, 1, 1, 1, 1);
    SetColor(RingColor, 1, 1, 1, 1);
    SetColor(SurfSpecular, 0, 0, 0, 1);
    SetColor(AtmosColor, 0, 0, 0, 1);
    Spin.Period = 1.0f;
    Spin.PeriodFactor = 10.0f;
}

// A ring texture is what separates the two planet categories; an unknown type counts as a planet
// without rings.
int32_t UCelestial::Category() const
{
    switch (Type) {
    case CelestialSun: return 4;
    case CelestialPlanet: return RingTexture.empty() ? 5 : 6;
    case CelestialMoon: return 7;
    case CelestialAsteroid: return 9;
    case CelestialComet: return 8;
    default: return 5;
    }
}

void UCelestial::DeriveValues()
{
    const float r = Radius * EarthRadiiPerKm;  // Earth radii
    // Zero means not given. Mass must come before gravity, which is computed from it: at two Earth
    // radii the mass becomes 0.5 * 8 = 4 and the gravity 4 / 4 = 1.
    if (Mass == 0.0f)
        Mass = 0.5f * r * r * r;
    // A body without size has no surface to stand on: its gravity stays as given.
    if (Gravity == 0.0f && r > 0.0f)
        Gravity = Mass / (r * r);
    ULocation* parent = ParentLocation();
    if (Orbit.Period == 0.0f && parent && parent->Kind == KindCelestial) {
        // The parent's mass is used as it stands now. If it is still zero, no period is derived,
        // so a parent that needs its own mass derived has to be handled before its children.
        const float parentMass = static_cast<UCelestial*>(parent)->Mass;
        if (parentMass > 0.0f) {
            // The semi-major axis follows from the pericentre: 0.5 with eccentricity 0.5 gives 1.
            // Eccentricity 1 would divide by zero, and one above 1 gives a negative axis, which
            // the test below rejects.
            if (Orbit.SemiMajor == 0.0f && Orbit.Eccentricity != 1.0f)
                Orbit.SemiMajor = Orbit.Pericenter / (1.0f - Orbit.Eccentricity);
            // An open orbit (a semi-major axis of 0 or less) comes round never: it keeps period 0.
            const float a = Orbit.SemiMajor;
            // Kepler's third law, with the axis in astronomical units and the parent's mass
            // converted to solar masses, gives years, then days. Around one solar mass an axis of
            // 4 takes 8 years, or 2922 days.
            if (a > 0.0f)
                Orbit.Period = std::sqrt(a * a * a / (parentMass * SolarMassesPerEarthMass)) * DaysPerYear;
        }
    }
    if (Type == CelestialSun && Size == 0.0f)
        Size = Radius * SunSizePerKm;
}

bool UCelestial::Prepare()
{
    // Has to run before the spin is settled below, because it may be what supplies the orbital
    // period.
    DeriveValues();
    if (!ULocation::Prepare())
        return false;
    // A rotation period of 0 ties the spin to the orbit: the body turns once per revolution.
    // SetType starts such bodies at 1, so a block asks for this with an explicit 0 after its type.
    if (Type != CelestialSun && Spin.Period == 0.0f) {
        Spin.Period = Orbit.Period;
        Spin.PeriodFactor = 1.0f;
    }
    return true;
}

void UCelestial::Update()
{
    ULocation::Update();
    // Passes the absolute time, not a step, so no error builds up from one update to the next.
    // Without a universe the time is 0.
    if (Type != CelestialSun)
        Spin.MatrixAt(Rotation, TheUniverse ? TheUniverse->Calendar.DisplayedTime : 0.0);
}

bool UCelestial::Read(InFile& file, const char* k)
{
    if (ULocation::Read(file, k))
        return true;
    char text[TokenBufferSize];
    if (KeyIs(k, "Type")) {
        // Resets the colours and the spin period, or a sun's mass, so lines for these that stand
        // earlier in the block are lost.
        SetType(file.ReadInt());
    } else if (KeyIs(k, "SurfaceColony")) {
        SurfaceColony = 1;
    } else if (KeyIs(k, "Mass")) {
        Mass = file.ReadFloat();
    } else if (KeyIs(k, "Gravity")) {
        Gravity = file.ReadFloat();
    } else if (KeyIs(k, "Color")) {
        SunColor = file.ReadFloat();
    } else if (KeyIs(k, "Size")) {
        Size = file.ReadFloat();
    } else if (KeyIs(k, "Class")) {
        file.ReadIdent(text, sizeof text);
        // Only the first letter counts, in upper case. The cast is needed because toupper is
        // undefined for negative character values.
        Class = char(std::toupper(static_cast<unsigned char>(text[0])));
    } else if (KeyIs(k, "Mesh")) {
        Mesh = file.ReadString(text, sizeof text);
    } else if (KeyIs(k, "SurfColor")) {
        // Three components only: the fourth stays at the 1 that SetType gave it, which the
        // comparisons in Write rely on. The ring colour alone reads four.
        ReadColorFloats(file, SurfColor, 3);
    } else if (KeyIs(k, "SurfSpecular")) {
        ReadColorFloats(file, SurfSpecular, 3);
    } else if (KeyIs(k, "AtmosColor")) {
        ReadColorFloats(file, AtmosColor, 3);
    } else if (KeyIs(k, "NoNightSide")) {
        NoNightSide = 1;
    } else if (KeyIs(k, "Ring")) {
        RingValues[0] = file.ReadFloat();
        RingValues[1] = file.ReadFloat();
        RingTexture = file.ReadString(text, sizeof text);
    } else if (KeyIs(k, "RingColor")) {
        ReadColorFloats(file, RingColor, 4);
    } else if (KeyIs(k, "AuxMesh")) {
        AuxMesh = file.ReadString(text, sizeof text);
        AuxValue = file.ReadFloat();
    } else if (KeyIs(k, "RotationPeriod") || KeyIs(k, "DayLength")) {
        // Blocks give hours and the field holds days, so 12 becomes 0.5; Write multiplies by 24.
        Spin.Period = file.ReadFloat() * DaysPerHour;
    } else if (KeyIs(k, "RotationOffset") || KeyIs(k, "RotPos")) {
        Spin.Offset = file.ReadAngle();
    } else if (KeyIs(k, "RotationEpoch")) {
        Spin.Epoch = double(file.ReadFloat());
    } else if (KeyIs(k, "Obliquity")) {
        Spin.Obliquity = file.ReadAngle();
    } else if (KeyIs(k, "LongOfRotationAxis")) {
        Spin.AxisLongitude = file.ReadAngle();
    } else if (KeyIs(k, "PrecessionRate")) {
        Spin.PrecessionRate = file.ReadAngle();
    } else if (KeyIs(k, "Orientation")) {
        // A short form for two separate keywords, and Write saves it as those. The third angle
        // must still be consumed, or it would be taken for the next keyword.
        Spin.AxisLongitude = file.ReadAngle();
        Spin.Obliquity = file.ReadAngle();
        file.ReadAngle();  // read and dropped
    } else {
        return false;
    }
    return true;
}

bool UCelestial::Write(OutFile& out, int32_t indent)
{
    ULocation::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    // Stands before the values below because reading it calls SetType, which would overwrite them.
    out.Printf("\n%sType %u\n", in, unsigned(Type));
    out.Printf("%sMass %G\n", in, double(Mass));
    out.Printf("%sGravity %G\n", in, double(Gravity));
    // The colony flag is read back by the same keyword, so a saved game keeps it.
    if (SurfaceColony)
        out.Printf("%sSurfaceColony\n", in);
    if (Type == CelestialSun) {
        out.Printf("%sColor %G\n", in, double(SunColor));
        out.Printf("%sSize %G\n", in, double(Size));
    } else {
        if (Class)
            out.Printf("%sClass %c\n", in, Class);
        out.Printf("%sMesh \"%s\"\n", in, Mesh.c_str());
        // Colours equal to the defaults are left out, since reading the type sets them again.
        if (!AllEqual(SurfColor, 1, 1, 1, 1))
            out.Printf("%sSurfColor %G %G %G\n", in, double(SurfColor[0]), double(SurfColor[1]), double(SurfColor[2]));
        if (!AllEqual(SurfSpecular, 0, 0, 0, 1))
            out.Printf("%sSurfSpecular %G %G %G\n", in, double(SurfSpecular[0]), double(SurfSpecular[1]),
                       double(SurfSpecular[2]));
        if (!AllEqual(AtmosColor, 0, 0, 0, 1))
            out.Printf("%sAtmosColor %G %G %G\n", in, double(AtmosColor[0]), double(AtmosColor[1]),
                       double(AtmosColor[2]));
        if (NoNightSide)
            out.Printf("%sNoNightSide\n", in);
        if (!RingTexture.empty())
            out.Printf("%sRing %G %G \"%s\"\n", in, double(RingValues[0]), double(RingValues[1]), RingTexture.c_str());
        if (!AllEqual(RingColor, 1, 1, 1, 1))
            out.Printf("%sRingColor %G %G %G %G\n", in, double(RingColor[0]), double(RingColor[1]),
                       double(RingColor[2]), double(RingColor[3]));
        if (!AuxMesh.empty())
            out.Printf("%sAuxMesh \"%s\" %G\n", in, AuxMesh.c_str(), double(AuxValue));
    }
    if (Spin.Period != 0.0f)
        out.Printf("%sRotationPeriod %G\n", in, double(Spin.Period * 24.0f));
    // Angles are held in radians and written in degrees, each only when it is not zero.
    if (Spin.Offset != 0.0f)
        out.Printf("%sRotationOffset %G\n", in, double(Spin.Offset * DegreesPerRadian));
    if (Spin.Epoch != 0.0)
        out.Printf("%sRotationEpoch %lG\n", in, Spin.Epoch);
    if (Spin.Obliquity != 0.0f)
        out.Printf("%sObliquity %G\n", in, double(Spin.Obliquity * DegreesPerRadian));
    if (Spin.AxisLongitude != 0.0f)
        out.Printf("%sLongOfRotationAxis %G\n", in, double(Spin.AxisLongitude * DegreesPerRadian));
    if (Spin.PrecessionRate != 0.0f)
        out.Printf("%sPrecessionRate %G\n", in, double(Spin.PrecessionRate * DegreesPerRadian));
    return true;
}

UCelestial* FindPlanetAncestor(UEntity* entity)
{
    // Starts with the entity itself, so a planet finds itself. The result is the body directly
    // below a sun: from a moon the walk passes on to its planet. Null, or a chain without such a
    // body, gives null.
    for (UEntity* e = entity; e; e = e->Parent()) {
        // The kind is tested first because the cast is valid only for a celestial body.
        if (e->Kind != KindCelestial || static_cast<UCelestial*>(e)->Type == CelestialSun)
            continue;
        UEntity* p = e->Parent();
        if (p && p->Kind == KindCelestial && static_cast<UCelestial*>(p)->Type == CelestialSun)
            return static_cast<UCelestial*>(e);
    }
    return nullptr;
}

bool HasSamePlanet(UEntity* a, UEntity* b)
{
    if (!a || !b)
        return false;
    // An entity shares a planet with itself even when it has none.
    if (a == b)
        return true;
    UCelestial* pa = FindPlanetAncestor(a);
    // The test for null keeps two entities that both lack a planet from counting as sharing one.
    return pa && pa == FindPlanetAncestor(b);
}
