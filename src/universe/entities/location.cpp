// Locations: orbits, positions, detection levels, labels and the location block (see location.h).
#include "universe/entities/location.h"

#include <algorithm>
#include <cmath>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/celestial.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float RadiansPerDegree = 0.017453292f;
constexpr double DaysPerYear = 365.25;

// LabelIndex picks from this table: the first entries serve the low detection levels, the later
// ones are reached through Category(), as with a gate's 11 for "ulaUlvaxGate". The order must
// therefore match those numbers.
const char* const LabelKeys[LocationLabelCount] = {
    "",           "ulaAnomaly",  "ulaNaturalObject", "ulaAlienActivity",
    "ulaSun",     "ulaPlanet",   "ulaRingedPlanet",  "ulaMoon",
    "ulaComet",   "ulaAsteroid", "ulaAstField",      "ulaUlvaxGate",
    "ulaStation", "ulaFleet",    "ulaSpyProbe",      "ulaNavPoint",
};

std::string Labels[LocationLabelCount];

// A random number in [0, 1): the run-time library's 15-bit number divided by 32768.
float Unit() { return float(Rand()) / 32768.0f; }

double DisplayedTime() { return TheUniverse ? TheUniverse->Calendar.DisplayedTime : 0.0; }

}  // namespace

const char* LocationLabel(int32_t index)
{
    if (index <= 0 || index >= LocationLabelCount)
        return "???";
    // Until the labels are loaded, or when one has no text, the key itself is shown. The pointer
    // leads into the shared table, so loading the labels again can invalidate it.
    return Labels[index].empty() ? LabelKeys[index] : Labels[index].c_str();
}

void LoadLocationLabels()
{
    for (int i = 1; i < LocationLabelCount; ++i) {
        cTextLine line;
        line.SetKey(LabelKeys[i]);
        Labels[i] = line.Text;
    }
}

ULocation::~ULocation()
{
    // The strategy screen is told before the location goes, while the pointer is still valid.
    if (TheStrategyScreen)
        TheStrategyScreen->ForgetObject(this);
}

bool ULocation::InitKind()
{
    URaceEntity::InitKind();
    Kind = KindLocation;
    OrbitMode = OrbitOnOrbit;
    Radius = 10000.0f;
    SetDetectionLevel(4);
    return true;
}

// Null means that the location has no location above it; its relative position then also is its
// absolute one.
ULocation* ULocation::ParentLocation() const
{
    UEntity* p = Parent();
    return p && p->IsKind(KindLocation) ? static_cast<ULocation*>(p) : nullptr;
}

bool ULocation::Prepare()
{
    if (!URaceEntity::Prepare())
        return false;
    if (ULocation* parent = ParentLocation()) {
        // Pericenter and semi-major axis both zero mean that no orbit was given, and a random one
        // is drawn. Otherwise the given elements are prepared relative to the parent's
        // orientation.
        if (Orbit.Pericenter == 0.0f && Orbit.SemiMajor == 0.0f)
            InitOrbit();
        else
            Orbit.Prepare(&parent->Orbit.Orientation);
    } else {
        Orbit.Prepare(nullptr);
    }
    // An orbit whose elements give no finite position cannot be placed.
    Vec3 p;
    // A trial position at the current time shows whether the elements are usable. Returning false
    // also stops PrepareTree for the rest of the tree.
    Orbit.PositionAt(DisplayedTime(), p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    // A hiding value of 0 counts as not given and takes over the fog's density.
    if (FogHiding == 0.0f)
        FogHiding = FogDensity;
    return true;
}

void ULocation::InitPeriod()
{
    // The period stays 0 for a nav point and for a location whose parent is neither a celestial
    // nor a nav point.
    Orbit.Period = 0.0f;
    ULocation* parent = ParentLocation();
    if (Kind == KindNavPoint || !parent || (parent->Kind != KindCelestial && parent->Kind != KindNavPoint))
        return;
    const bool aroundSun = parent->Kind == KindCelestial && static_cast<UCelestial*>(parent)->Type == CelestialSun;
    // Around a sun the period is 10 to 20 years, counted in days: a draw of 0.5 gives 15 years, or
    // 5478.75 days. Around other parents it is 5 to 10 days.
    if (aroundSun)
        Orbit.Period = float((Unit() * 10.0f + 10.0f) * DaysPerYear);
    else
        Orbit.Period = Unit() * 5.0f + 5.0f;
}

void ULocation::InitOrbit()
{
    ULocation* parent = ParentLocation();
    if (!parent)
        return;
    OrbitMode = OrbitOnOrbit;
    // All earlier elements are dropped, so the period must be drawn after this reset.
    Orbit = AOrbit{};
    InitPeriod();
    // The inclination falls between -80 and 80 degrees; the other angles cover the full circle.
    // All are stored in radians.
    auto randomAngles = [this](bool inclination) {
        if (inclination)
            Orbit.Inclination = (Unit() * 160.0f - 80.0f) * RadiansPerDegree;
        Orbit.ArgOfPericenter = Unit() * TwoPi;
        Orbit.AscendingNode = Unit() * TwoPi;
        Orbit.MeanAnomaly = Unit() * TwoPi;
    };
    switch (parent->Kind) {
    case KindStation: {
        // Everything that circles a station shares one ring of 100 km, evenly spread.
        EntityList ring;
        // Only children whose kind is exactly KindLocation join the ring, and those already there
        // are moved to make room. With four of them the anomalies are 0, a quarter, a half and
        // three quarters of a turn. An empty ring skips the loop and so the division by n.
        parent->CollectChildrenByKindCode(KindLocation, ring);
        Orbit.SemiMajor = 100.0f * AuPerKm;
        const float n = float(ring.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            auto* l = static_cast<ULocation*>(ring[i]);
            l->Orbit.SemiMajor = 100.0f * AuPerKm;
            l->Orbit.MeanAnomaly = TwoPi * float(i) / n;
            l->Orbit.Prepare(&parent->Orbit.Orientation);
        }
        // This location may be of another kind and so not in the ring, hence its own preparation
        // here.
        Orbit.Prepare(&parent->Orbit.Orientation);
        break;
    }
    case KindAsteroidField:
    case KindNavPoint:
        // The distance is 50 to 100 km, converted because the semi-major axis is held in
        // astronomical units.
        Orbit.SemiMajor = (Unit() * 50.0f + 50.0f) * AuPerKm;
        Orbit.MeanAnomaly = Unit() * TwoPi;
        Orbit.Prepare(&parent->Orbit.Orientation);
        break;
    case KindGate:
        Orbit.SemiMajor = (Unit() * 50.0f + 50.0f) * AuPerKm;
        randomAngles(true);
        Orbit.Prepare(&parent->Orbit.Orientation);
        break;
    case KindCelestial: {
        const bool aroundSun = static_cast<UCelestial*>(parent)->Type == CelestialSun;
        // Around a sun the distance is 10 to 20 astronomical units. Around another celestial it is
        // 1.3 to 2 times that body's radius: a draw of 0.5 and a radius of 6000 km give 9900 km.
        // The lower bound keeps orbits around tiny bodies from shrinking further.
        if (aroundSun)
            Orbit.SemiMajor = Unit() * 10.0f + 10.0f;
        else
            Orbit.SemiMajor = std::max((Unit() * 0.7f + 1.3f) * parent->Radius * AuPerKm, 1.002688e-6f);
        randomAngles(true);
        Orbit.Prepare(&parent->Orbit.Orientation);
        break;
    }
    default: break;
    }
    // The position is set at once, so the location stands on its new orbit before the next update.
    Vec3 p;
    Orbit.PositionAt(DisplayedTime(), p, &EccentricAnomaly);
    SetPosition(p);
}

void ULocation::SetPosition(const Vec3& p)
{
    RelPosition = p;
    ULocation* parent = ParentLocation();
    // This relies on the parent's absolute position being current, which UpdateTree ensures by
    // updating parents first. The children's absolute positions follow only with their own update.
    AbsPosition = parent ? p + parent->AbsPosition : p;
}

void ULocation::Update()
{
    // In other modes the position is left alone here; a moving location sets it in its own Update.
    if (OrbitMode != OrbitOnOrbit)
        return;
    const double now = DisplayedTime();
    Vec3 p;
    Orbit.PositionAt(now, p, &EccentricAnomaly);
    // The velocity over the displayed time that passed since the previous update (none when no time
    // passed).
    if (LastUpdateTime >= 0.0 && now != LastUpdateTime) {
        // RelPosition still holds the previous place, so this must run before SetPosition. Going
        // from 1.0 to 1.5 in 0.25 of time gives a velocity of 2. When the time stands still,
        // Velocity keeps its last value.
        const float f = float(1.0 / (now - LastUpdateTime));
        Velocity = {(p.x - RelPosition.x) * f, (p.y - RelPosition.y) * f, (p.z - RelPosition.z) * f};
    }
    LastUpdateTime = now;
    SetPosition(p);
}

void ULocation::SetDetectionLevel(int32_t level) { DetectionLevel = level; }

int32_t ULocation::LabelIndex() const
{
    switch (DetectionLevel) {
    case 1: return 1;
    case 2: return IsKind(KindOwnedLocation) ? 3 : 2;
    case 3:
    case 4:
    case 5: return Category();
    default: return 0;
    }
}

std::string ULocation::LabelText() const
{
    const char* label = LocationLabel(LabelIndex());
    // The race is revealed from level 3 on, by its localized text or, if that is empty, by its
    // key.
    if (Race && DetectionLevel >= 3)
        return std::string(Race->Text[0] ? Race->Text : Race->Key) + " " + label;
    return label;
}

const char* ULocation::MapName() const
{
    // The text is kept in a member so that the returned pointer outlives the call; the next call
    // on the same location replaces it.
    if (DetectionLevel < 4)
        Shown = LabelText();
    else
        Shown = EntityName.Text;
    return Shown.c_str();
}

void ULocation::MapColor(float rgba[4]) const
{
    // White is the answer for locations that are not owned, have no race, or have a relation not
    // listed below.
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
    if (!IsKind(KindOwnedLocation) || !Race || !TheUniverse)
        return;
    int color = 0;
    switch (TheUniverse->GetRelation(TheUniverse->PlayersRace, RaceId())) {
    case 0: color = 11; break;
    case 1:
    case 4:
    case 5: color = 12; break;
    case 3:
    case 6:
    case 7: color = 13; break;
    case 2: color = 14; break;
    default: return;
    }
    std::copy(DefaultColors[color], DefaultColors[color] + 4, rgba);
}

bool ULocation::IsVisible() const
{
    // A location without a name key stays off the map however well it is detected.
    return !Hidden && !BriefingHidden && !EntityName.Key.empty() && DetectionLevel > 0;
}

Vec3 ULocation::PositionAt(double offset) const
{
    // A location that is not on an orbit contributes nothing and ends the sum, so its ancestors
    // are not added either.
    if (OrbitMode != OrbitOnOrbit)
        return {0, 0, 0};
    Vec3 p;
    Orbit.PositionAt(DisplayedTime() + offset, p);
    // Each ancestor is taken at the same offset, giving the place where the whole chain will be
    // then. The stored positions are not touched.
    if (ULocation* parent = ParentLocation())
        p = p + parent->PositionAt(offset);
    return p;
}

void ULocation::SetVar(const char* name, float value)
{
    if (StrICmp(name, "race") == 0)
        SetRace(int32_t(value));
    else
        URaceEntity::SetVar(name, value);
}

bool ULocation::GetVar(const char* name, float& value)
{
    // Both names answered here fill in the value and return false; a location without a race or
    // civilization gives -1 for the latter.
    if (StrICmp(name, "race") == 0) {
        value = float(RaceId());
        return false;
    }
    if (StrICmp(name, "civilization") == 0) {
        value = Race && Race->Civilization ? float(Race->Civilization->Id) : -1.0f;
        return false;
    }
    return URaceEntity::GetVar(name, value);
}

bool ULocation::Read(InFile& file, const char* k)
{
    if (URaceEntity::Read(file, k) || Orbit.ReadKeyword(file, k))
        return true;
    if (KeyIs(k, "GUIColor")) {
        float ignored[4];
        file.ReadColor(ignored);
    } else if (KeyIs(k, "Radius")) {
        // The check below is written as a negated comparison so that it refuses NaN too, which
        // compares false with any number.
        Radius = file.ReadFloat();
        // A place needs room to host a battle: a radius that is not a positive number is no place.
        if (!(Radius > 0.0f) || !std::isfinite(Radius))
            file.InputError("Invalid radius");
    } else if (KeyIs(k, "FogColor")) {
        ReadColorFloats(file, FogColor, 3);
    } else if (KeyIs(k, "FogDensity")) {
        // The file holds percent and the field a fraction: 25 in the file is 0.25 here, and Write
        // multiplies by 100 again.
        FogDensity = ReadPercent(file);
    } else if (KeyIs(k, "FogHiding")) {
        FogHiding = ReadPercent(file);
    } else if (KeyIs(k, "DetectionLevel")) {
        const int32_t level = file.ReadInt();
        SetDetectionLevel(level);
        if (level < 0 || level > MaxDetectionLevel)
            file.InputError("Invalid detection level");
    } else {
        return false;
    }
    return true;
}

bool ULocation::Write(OutFile& out, int32_t indent)
{
    URaceEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    Orbit.Write(out, in);
    out.Printf("%sRadius %G\n", in, double(Radius));
    // Without fog its three lines are left out, colour and hiding included.
    if (FogDensity > 0.0f) {
        out.Printf("%sFogColor %G %G %G\n", in, double(FogColor[0]), double(FogColor[1]), double(FogColor[2]));
        out.Printf("%sFogDensity %G\n", in, double(FogDensity * 100.0f));
        out.Printf("%sFogHiding %G\n", in, double(FogHiding * 100.0f));
    }
    out.Printf("%sDetectionLevel %u\n", in, unsigned(DetectionLevel));
    return true;
}

// ---- owned and moving locations ------------------------------------------------------------------

bool UOwnedLocation::InitKind()
{
    ULocation::InitKind();
    // The base has just set level 4, so this must follow it for an owned location to start
    // undetected.
    SetDetectionLevel(0);
    return true;
}

void UOwnedLocation::SetDetectionLevel(int32_t level)
{
    ULocation::SetDetectionLevel(level);
    if (!TheUniverse)
        return;
    const int32_t player = TheUniverse->PlayersRace;
    // The player's race indexes the ships' arrays below, so a number outside the race table ends
    // the method here.
    if (player < 0 || player >= RaceCount)
        return;
    for (UEntity* e = FirstChild(); e; e = e->NextSibling()) {
        if (e->Kind != KindShip)
            continue;
        auto* ship = static_cast<UShip*>(e);
        // Only level 4 exactly marks the ships as detected and identified for the player; any
        // other level clears both marks.
        ship->Detected[player] = ship->Identified[player] = (level == 4);
    }
}

double UMovingLocation::MoveFraction(double time) const
{
    // A move without duration counts as finished, which also avoids dividing by zero. Otherwise a
    // move from 10 to 20 is at 0.5 at time 15, and times outside the span stay at 0 or 1.
    if (MoveEnd <= MoveStart)
        return 1.0;
    return std::clamp((time - MoveStart) / (MoveEnd - MoveStart), 0.0, 1.0);
}

void UMovingLocation::Update()
{
    if (OrbitMode != OrbitMoving) {
        ULocation::Update();
        return;
    }
    // With either end missing, the location stays where it was.
    if (!MoveOrigin || !MoveDestination)
        return;
    const float f = float(MoveFraction(DisplayedTime()));
    // Both ends are read anew at each update, so the path follows places that themselves move on
    // their orbits. At fraction 0.25 the location has covered a quarter of the line between them.
    const Vec3& a = MoveOrigin->AbsPosition;
    const Vec3& b = MoveDestination->AbsPosition;
    SetPosition({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
}
