// Transport craft traffic between ships, and a ship sending one of its crew away by craft (see
// traffic.h).
#include "tactical/fleet/traffic.h"

#include <algorithm>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "tactical/device/tshot.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/race.h"
#include "universe/entities/entity.h"
#include "universe/entities/ship.h"

namespace {

// A transport craft from the scene's shot pool; the shot goes back to the pool when it cannot start.
// The lifetime is the craft's flight time: it docks at its destination when the time is up.
TShip* LaunchTransportCraft(TScene* scene, TShip* from, TShip* to, int32_t craftType, int32_t race, float lifetime)
{
    TShotPool* pool = ShotPoolOf(scene);
    if (!pool)
        return nullptr;
    TShot* shot = pool->Get();
    // Set before the start: a craft placed in space begins its travel at once.
    shot->Travel.B = lifetime;
    if (!shot->InitTransportCraft(scene, from, to, craftType, race) || !shot->Body) {
        pool->Put(shot);
        return nullptr;
    }
    // CraftInFlight recognises transport craft by this mark; unmarked ones would not count toward
    // Density.
    shot->Body->CraftKind = TransportCraftKind;
    return shot->Body;
}

}  // namespace

// Launches go through this pointer, so another function or null can take its place; both callers
// test it first.
TShip* (*TTraffic::LaunchTransport)(TScene* scene, TShip* from, TShip* to, int32_t craftType, int32_t race,
                                    float lifetime) = LaunchTransportCraft;

namespace {

// The list holds cScriptObject pointers as void*, so the cast back must name that same base before
// AsShip finds the ship.
TShip* ShipOf(void* item) { return static_cast<cScriptObject*>(item)->AsShip(); }

// A craft class of the race's transport list, drawn uniformly; 0 when the race has none.
int32_t DrawCraftType(const TShip* ship)
{
    const URace* race = ship ? ship->Race() : nullptr;
    const int32_t n = race ? std::clamp(race->Tactics.TransportCount, 0, 10) : 0;
    if (n == 0)
        return 0;
    // With 4 classes a draw of 0.6 gives int(2.4) = 2, the third class; min keeps a draw that
    // reaches 1 from indexing past the last.
    return race->Tactics.TransportClasses[std::min(n - 1, int32_t(RandUnit() * float(n)))];
}

}  // namespace

TTraffic::~TTraffic()
{
    if (Owner) {
        // Uses the same base pointer that Attach added, since the list compares addresses and
        // another base of this object may have a different one.
        Owner->Traffic.Remove(static_cast<cScriptObject*>(this));
        Owner->ScriptObjects.Remove(static_cast<cScriptObject*>(this));
    }
    Ships.RemoveAll();
}

bool TTraffic::GetVar(const char* name, float& value)
{
    if (KeyIs(name, "traffic")) {
        value = 1.0f;
        return true;
    }
    return cScriptObject::GetVar(name, value);
}

bool TTraffic::Attach(TScene* scene)
{
    // Update, CraftInFlight and the destructor test Owner, so an object that was not attached
    // launches nothing and leaves no list.
    Owner = scene;
    SObject::Init(scene, nullptr, TrafficKind);
    Enabled = true;
    scene->Traffic.Add(static_cast<cScriptObject*>(this));
    return true;
}

int32_t TTraffic::CraftInFlight() const
{
    if (!Owner)
        return 0;
    int32_t count = 0;
    // Counting stops at Density, so the result is capped: with Density 3 and five craft under way
    // it returns 3, which is all Update needs to hold back.
    for (const TShip* s = Owner->ActiveShips.First; s && uint32_t(count) < Density; s = s->ListNext) {
        if (s->CraftKind != TransportCraftKind || !s->CarrierShot || s->State.Docking == 4)
            continue;
        // A craft counts by its destination, not by who sent it, so one from SendNPCCraft heading
        // for a listed ship can take up a place too.
        const TShip* destination = s->CarrierShot->Target;
        if (destination && Ships.Contains(static_cast<const cScriptObject*>(destination)))
            ++count;
    }
    return count;
}

void TTraffic::Update(float dt)
{
    if (!Owner || !Ships.First)
        return;
    Time -= dt;
    if (Time > 0.0f)
        return;
    // The next wait, 3 to 6, is set before the checks below, so an attempt that launches nothing
    // also waits a full interval instead of retrying each frame.
    Time = 3.0f + RandUnit() * 3.0f;
    if (uint32_t(CraftInFlight()) >= Density)
        return;
    // Ships.First was tested above, so n is at least 1 and n - 1 cannot wrap around.
    const auto n = size_t(Ships.Count);
    TShip* c = ShipOf(Ships.ItemAt(int32_t(std::min(n - 1, size_t(RandUnit() * float(n))))));
    // Drawn independently of c, so both can be the same ship even in a long list; the launch then
    // has no source.
    TShip* d = ShipOf(Ships.ItemAt(int32_t(std::min(n - 1, size_t(RandUnit() * float(n))))));
    if (!c)
        return;
    const int32_t type = DrawCraftType(c);
    if (type == 0 || !LaunchTransport)
        return;
    const float lifetime = 10.0f + RandUnit() * 20.0f;
    // With one ship in the list the craft flies to it from nowhere. The launch tells the clients.
    if (d && d != c)
        LaunchTransport(Owner, c, d, type, c->TransportRace, lifetime);
    else
        LaunchTransport(Owner, nullptr, c, type, c->TransportRace, lifetime);
}

void TTraffic::WriteState(OutFile& out, const char* indent)
{
    out.Printf("\n%s%s\n", indent, "TTRAFFIC");
    const std::string in = std::string(indent) + "\t";
    WriteBlock(out, in.c_str(), "VARS");
    for (void* item : PtrItems{Ships})
        out.Printf("%sShip 0x%08X\n", in.c_str(), static_cast<cScriptObject*>(item)->Id());
    out.Printf("%sDensity %u\n", in.c_str(), Density);
    // %G keeps six significant digits, so a timer of 4.1234567 is read back as 4.12346.
    out.Printf("%sTime %G\n", in.c_str(), double(Time));
    out.Printf("%sEND\n", in.c_str());
}

void TTraffic::ReadState(InFile& in)
{
    char k[KeywordSize];
    for (;;) {
        in.ReadIdent(k, sizeof k, nullptr, true);
        if (k[0] == 0 || KeyIs(k, "END"))
            return;
        if (KeyIs(k, "VARS")) {
            cScriptObject::Read(in);
        } else if (KeyIs(k, "Ship")) {
            const auto id = uint32_t(in.ReadInt());
            if (id == 0)
                in.InputError("No object");
            // The ID is resolved at once, so the ship must already exist when this block is read.
            cScriptObject* object = cScriptObject::FromId(id);
            if (!object)
                in.InputError("Object not found");
            if (!object->AsShip())
                in.InputError("Not a ship");
            Ships.Add(object);
        } else if (KeyIs(k, "Density")) {
            // A negative number becomes 0, which stops launches; cast directly, -1 would turn into
            // 4294967295 and lift the limit.
            Density = uint32_t(std::max(0, in.ReadInt()));
        } else if (KeyIs(k, "Time")) {
            Time = in.ReadFloat();
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

TShip* TShip::SendNPCCraft(TShip* destination, UEntity* npc)
{
    const int32_t type = DrawCraftType(this);
    if (type == 0 || !Scene || !TTraffic::LaunchTransport)
        return nullptr;
    const float lifetime = 10.0f + RandUnit() * 20.0f;
    // Without a destination this ship becomes the target and the craft has no source, as in
    // Update's single-ship case.
    TShip* craft = destination ? TTraffic::LaunchTransport(Scene, this, destination, type, TransportRace, lifetime)
                               : TTraffic::LaunchTransport(Scene, nullptr, this, type, TransportRace, lifetime);
    if (!craft)
        return nullptr;
    // Reached only with a launched craft, so a failed launch leaves npc under its old parent.
    if (npc && craft->UShipPtr)
        npc->SetParent(craft->UShipPtr, 0);
    // Comes after the change of parent, so the update sees npc already moved.
    UpdateCrewBonus();
    return craft;
}
