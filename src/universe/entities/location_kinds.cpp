// Stations, spy probes, fleets, asteroid fields and navigation points (see location_kinds.h).
#include "universe/entities/location_kinds.h"

#include <cmath>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// The device type of the long-range drive: a fleet without one is short-range.
constexpr int32_t LongRangeDriveType = 330;
// Where a ship of a fleet that travels through a gate-network hub waits, far off every scene.
constexpr float HubWaitingPosition = 100000.0f;

// Deletes the children of an owned location while its own parts still stand: a ship that leaves
// tells its station or fleet.
void DeleteChildren(UEntity& e)
{
    // The first child is asked for afresh on each pass, since the sibling link of a deleted child
    // can't be followed. The loop ends because a deleted child leaves its parent's list.
    while (UEntity* child = e.FirstChild())
        delete child;
}

}  // namespace

// ---- stations -----------------------------------------------------------------------------------

UStation::~UStation() { DeleteChildren(*this); }

bool UStation::InitKind()
{
    // The base must run first: it sets the radius to 10000 and the detection level to 0, and the
    // lines below then put the station's own values over it.
    UOwnedLocation::InitKind();
    Kind = KindStation;
    Radius = 120.0f;
    return true;
}

void UStation::SetRace(int32_t id)
{
    UOwnedLocation::SetRace(id);
    // A station may have no main ship, and then just its own race changes. Other ships in the
    // station are not told, unlike in UFleet::SetRace.
    if (MainShip)
        MainShip->SetRace(id);
}

// ---- spy probes ---------------------------------------------------------------------------------

bool USpyProbe::InitKind()
{
    UMovingLocation::InitKind();
    Kind = KindSpyProbe;
    return true;
}

// ---- fleets -------------------------------------------------------------------------------------

UFleet::~UFleet()
{
    // Set before the first ship is deleted: each leaving ship reports to RemovedShip, which would
    // otherwise walk the half-deleted tree again for every one of them.
    Dissolving = true;
    DeleteChildren(*this);
}

bool UFleet::InitKind()
{
    UMovingLocation::InitKind();
    Kind = KindFleet;
    // A fleet made before the universe exists stays without a race here, and AddedShip then leaves
    // its ships' races alone.
    if (!Race && TheUniverse)
        Race = TheUniverse->Race(TheUniverse->PlayersRace);
    return true;
}

bool UFleet::GetVar(const char* name, float& value)
{
    if (StrICmp(name, "ufleet") == 0) {
        value = 1.0f;
        return false;
    }
    return UMovingLocation::GetVar(name, value);
}

void UFleet::SetRace(int32_t id)
{
    UMovingLocation::SetRace(id);
    // Reaches direct children only, so a ship nested deeper keeps its race. The exact Kind test is
    // what makes the cast valid.
    for (UEntity* e = FirstChild(); e; e = e->NextSibling())
        if (e->Kind == KindShip)
            static_cast<UShip*>(e)->SetRace(id);
}

bool UFleet::SetParent(UEntity* parent, uint32_t index)
{
    if (!UMovingLocation::SetParent(parent, index))
        return false;
    // Runs only once the base has accepted the new parent, which may be null when the fleet is
    // detached. Nothing here puts the old positions back when the fleet leaves the hub.
    if (parent && parent->Kind == KindUlvax) {
        for (UEntity* e = FirstChild(); e; e = e->NextSibling())
            if (e->Kind == KindShip)
                static_cast<UShip*>(e)->Position = {HubWaitingPosition, HubWaitingPosition, HubWaitingPosition};
    }
    return true;
}

bool UFleet::ComputeShortRange()
{
    // Two ways lead to true. An empty fleet has no drive and is short-range; one drive of type 330
    // lifts that for the whole fleet, unless some ship's class is short-range. A device without a
    // type counts as no drive, and a ship without a class as not short-range.
    EntityList devices;
    CollectDescendantsByKindCode(KindDevice, devices);
    bool longRange = false;
    for (UEntity* e : devices) {
        const UDeviceType* type = static_cast<UDevice*>(e)->Type;
        longRange = longRange || (type && type->Id == LongRangeDriveType);
    }
    if (!longRange)
        return true;
    EntityList ships;
    CollectDescendantsByKindCode(KindShip, ships);
    for (UEntity* e : ships) {
        const UShipClass* c = static_cast<UShip*>(e)->Class;
        if (c && c->ShortRange)
            return true;
    }
    return false;
}

void UFleet::AddedShip(UShip& ship)
{
    // Computed anew because a ship can turn the flag either way: its drive can clear it, its class
    // can set it. The ship must already hang below the fleet to be counted.
    ShortRange = ComputeShortRange();
    if (!(TheUniverse && TheUniverse->LoadingGame) && Race)
        ship.SetRace(RaceId());
}

void UFleet::RemovedShip()
{
    if (!Dissolving)
        ShortRange = ComputeShortRange();
}

// ---- asteroid fields ----------------------------------------------------------------------------

bool UAsteroidField::InitKind()
{
    // The values set after the base call repeat the member initialisers, apart from the fog
    // colour, which the base class holds. Surface and Background are left as they are.
    ULocation::InitKind();
    Kind = KindAsteroidField;
    Radii[0] = 500.0f;
    Radii[1] = 100.0f;
    Radii[2] = 500.0f;
    FirstClass = 105;
    LastClass = 130;
    ClassExponent = 1.0f;
    Density = 150.0f;
    FogColor[0] = 0.5f;
    FogColor[1] = 0.6f;
    FogColor[2] = 0.7f;
    FogColor[3] = 1.0f;
    return true;
}

bool UAsteroidField::Read(InFile& file, const char* k)
{
    if (ULocation::Read(file, k))
        return true;
    if (KeyIs(k, "Radii")) {
        for (float& r : Radii)
            r = file.ReadFloat();
    } else if (KeyIs(k, "Classes")) {
        FirstClass = file.ReadInt();
        LastClass = file.ReadInt();
        ClassExponent = file.ReadFloat();
        // Written as a negated comparison so that NaN fails too; infinity would pass it and needs
        // the second test. "105 105 1" is accepted, "130 105 1" is not.
        if (FirstClass < 0 || LastClass < FirstClass || !(ClassExponent > 0.0f) || !std::isfinite(ClassExponent))
            file.InputError("Invalid asteroid classes");
    } else if (KeyIs(k, "Density")) {
        Density = file.ReadFloat();
    } else if (KeyIs(k, "Surface")) {
        Surface = file.ReadInt();
    } else if (KeyIs(k, "Background")) {
        char text[TokenBufferSize];
        Background = file.ReadString(text, sizeof text);
    } else {
        return false;
    }
    return true;
}

bool UAsteroidField::Write(OutFile& out, int32_t indent)
{
    ULocation::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    // %G keeps six significant digits, so 0.1234567 comes back as 0.123457 after a write and a
    // read.
    out.Printf("%sRadii %G %G %G\n", in, double(Radii[0]), double(Radii[1]), double(Radii[2]));
    out.Printf("%sClasses %u %u %G\n", in, unsigned(FirstClass), unsigned(LastClass), double(ClassExponent));
    out.Printf("%sDensity %G\n", in, double(Density));
    out.Printf("%sBackground \"%s\"\n", in, Background.c_str());
    // Left out at 0, which is also the member's initial value, so a fresh field that reads no such
    // line ends up the same.
    if (Surface != 0)
        out.Printf("%sSurface %u\n", in, unsigned(Surface));
    return true;
}

// ---- navigation points --------------------------------------------------------------------------

bool UNavPoint::InitKind()
{
    ULocation::InitKind();
    Kind = KindNavPoint;
    Radius = 100.0f;
    Color[0] = Color[1] = Color[2] = Color[3] = 1.0f;
    return true;
}

bool UNavPoint::Read(InFile& file, const char* k)
{
    if (ULocation::Read(file, k))
        return true;
    if (!KeyIs(k, "Color"))
        return false;
    // Three components are read, and Write puts out three as well; the fourth keeps the 1 that
    // InitKind gave it.
    ReadColorFloats(file, Color, 3);
    return true;
}

bool UNavPoint::Write(OutFile& out, int32_t indent)
{
    ULocation::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    out.Printf("\n%sColor %G %G %G\n", tabs.c_str(), double(Color[0]), double(Color[1]), double(Color[2]));
    return true;
}
