// The scene's side of its gates: the gates made when a battle is built, the lookups, and the pipe gates
// that a joining client is sent (message 1054).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "engine/flare/sprite.h"
#include "engine/wormhole/wormhole_streaks.h"
#include "tactical/fleet/tgate.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"

namespace {

// A gate of a universe object, prepared; none (and nothing left behind) when it cannot be made.
TGate* MakeGate(TScene* scene, int32_t kind, UGate* gate, UPipe* pipe)
{
    auto* g = new TGate;
    if (!g->Init(scene, kind, gate, pipe, nullptr, nullptr)) {
        // The name comes from whichever universe object was passed, the gate first and then the
        // pipe.
        LogPrint("Gate: the gate of \"%s\" cannot be made\n", gate ? gate->Name() : pipe ? pipe->Name() : "");
        delete g;
        return nullptr;
    }
    const Vec3 at = g->Position();
    LogPrint("Battle: gate \"%s\" of kind %d at (%.0f, %.0f, %.0f)\n", g->Name(), int(kind), double(at.x), double(at.y),
             double(at.z));
    return g;
}

// Two 16-bit numbers and ten 32-bit floats: 2 + 2 + 10 * 4 = 44.
constexpr size_t kPipeGateBytes = 44;

// Where the camera flies into a gate: the middle point of its streak tunnel, else its position.
Vec3 FlightPointOf(const TGate* gate)
{
    if (gate->Streaks && !gate->Streaks->Points.empty())
        return gate->Streaks->Points[gate->Streaks->Points.size() / 2];
    return gate->Position();
}

float ReadF32(const uint8_t* at)
{
    float v;
    // Copied byte by byte, since a pointer into message data need not be aligned for a float.
    std::memcpy(&v, at, sizeof v);
    return v;
}

}  // namespace

TGate* TScene::FindGateByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (void* item : PtrItems{Gates}) {
        auto* g = static_cast<TGate*>(item);
        // The universe gate's name goes before the pipe's; a gate with neither cannot be found by
        // name.
        const UEntity* u = g->UGateObject ? static_cast<const UEntity*>(g->UGateObject) : g->Pipe;
        if (u && StrICmp(u->EntityName.Key.c_str(), name) == 0)
            return g;
    }
    return nullptr;
}

TGate* TScene::FindGateByUObject(const UEntity* object) const
{
    if (!object)
        return nullptr;
    for (void* item : PtrItems{Gates}) {
        auto* g = static_cast<TGate*>(item);
        // Compares identity, not names, and accepts either kind of object, so BuildGates and
        // BuildPipeGates can share the lookup.
        if ((g->UGateObject && g->UGateObject == object) || (g->Pipe && g->Pipe == object))
            return g;
    }
    return nullptr;
}

void TScene::BuildGates()
{
    if (NetIsClient())
        return;  // a client's gates arrive as messages
    // A hub decides alone: each of its gates that has no tactical gate yet gets one, and the
    // locations are not searched.
    if (Hub) {
        for (UGate* g : Hub->Gates)
            if (!FindGateByUObject(g))
                MakeGate(this, GateKind::Universe, g, nullptr);
        return;
    }
    for (void* l : PtrItems{Locations}) {
        auto* place = static_cast<UEntity*>(l);
        if (place && place->Kind == KindGate) {
            MakeGate(this, GateKind::Universe, static_cast<UGate*>(place), nullptr);
            // Without a hub, only the first location that is a gate counts.
            return;
        }
    }
}

void TScene::BuildPipeGates()
{
    if (NetIsClient())
        return;
    for (void* l : PtrItems{Locations}) {
        auto* place = static_cast<UEntity*>(l);
        // An empty location starts the walk at null, so its loop does not run.
        for (UEntity* c = place ? place->FirstChild() : nullptr; c; c = c->NextSibling())
            if (c->Kind == KindPipe && !FindGateByUObject(c))
                MakeGate(this, GateKind::Pipe, nullptr, static_cast<UPipe*>(c));
    }
}

void SendPipeGate(const TGate* gate, uint32_t client)
{
    if (!gate || !gate->Pipe)
        return;
    const UPipe* p = gate->Pipe;
    // The order of these ten values is the message format: ReceivePipeGate reads them back by
    // position as v[0] to v[9], so both must change together.
    TacticalMessage(1054, gate)
        .F32(p->Entry.x)
        .F32(p->Entry.y)
        .F32(p->Entry.z)
        .F32(p->EntryRadius)
        .F32(p->Exit.x)
        .F32(p->Exit.y)
        .F32(p->Exit.z)
        .F32(p->ExitInner)
        .F32(p->ExitOuter)
        .F32(p->ChargeTime)
        .ServerSend(client);
}

bool ReceivePipeGate(TScene* scene, const uint8_t* data, size_t size)
{
    // The exact size is required before any byte is read, which keeps the copies below inside the
    // data.
    if (!scene || !data || size != kPipeGateBytes) {
        LogPrint("Message 1054: refused, %zu bytes instead of %zu\n", size, kPipeGateBytes);
        return false;
    }
    uint16_t type, number;
    std::memcpy(&type, data, 2);
    std::memcpy(&number, data + 2, 2);
    float v[10];
    for (int32_t i = 0; i < 10; ++i) {
        // The floats follow the four header bytes: v[0] lies at offset 4 and v[9] at offset 40,
        // ending at byte 44.
        v[i] = ReadF32(data + 4 + 4 * i);
        // NaN has to be caught here, because every comparison with it is false and it would pass
        // the test for negative radii below.
        if (!std::isfinite(v[i])) {
            LogPrint("Message 1054: refused, a value that is not a number\n");
            return false;
        }
    }
    if (type != 1054 || v[3] < 0.0f || v[7] < 0.0f || v[8] < 0.0f) {
        LogPrint("Message 1054: refused, type %u or a negative radius\n", unsigned(type));
        return false;
    }
    // The place is looked up before anything is allocated, so this refusal has nothing to free.
    auto* place = scene->Locations.First ? static_cast<UEntity*>(scene->Locations.First->Item) : nullptr;
    if (!place) {
        LogPrint("Message 1054: refused, the battle has no place for the pipe\n");
        return false;
    }
    auto* pipe = new UPipe;
    pipe->InitKind();
    pipe->Entry = Vec3{v[0], v[1], v[2]};
    pipe->EntryRadius = v[3];
    pipe->Exit = Vec3{v[4], v[5], v[6]};
    pipe->ExitInner = v[7];
    pipe->ExitOuter = v[8];
    pipe->ChargeTime = v[9];
    auto* gate = new TGate;
    if (!gate->Init(scene, GateKind::Pipe, nullptr, pipe, nullptr, nullptr) || !gate->Prepare()) {
        LogPrint("Message 1054: the pipe's gate cannot be made\n");
        // The gate was given the pipe, so it goes first. The pipe has no parent yet and is deleted
        // here too.
        delete gate;
        delete pipe;
        return false;
    }
    // Attached only once the gate is ready, so the failure path above never has to take the pipe
    // out of the entity tree.
    pipe->SetParent(place, 0);
    // The gate takes the number from the message, so that server and client can name it by the
    // same one.
    gate->AssignObjectId(number);
    return true;
}

void TScene::DeleteGates()
{
    // Sub-gates go with the gate that carries them, so the walk starts again after each deletion.
    for (bool again = true; again;) {
        again = false;
        for (SObject* n = Nodes.First; n; n = n->SceneNext)
            if (n->Kind == GateNodeKind) {
                delete static_cast<TGate*>(n);
                again = true;
                // The node has just been freed, so the walk must stop before it reads SceneNext.
                break;
            }
    }
    Gates.RemoveAll();
    // These may point at gates just deleted, so they are cleared along with the list.
    PickedGate = SelectedGate = CameraGate = nullptr;
}

void TScene::SendGatesToClient(uint32_t client)
{
    // Gates without a pipe need no filter here; SendPipeGate returns at once for them.
    for (void* item : PtrItems{Gates})
        SendPipeGate(static_cast<TGate*>(item), client);
}

void TScene::CameraIntoGate()
{
    if (!CameraGate)
        return;
    SetLookedShip(nullptr, false, 0.5f);
    const Vec3 point = FlightPointOf(CameraGate);
    // Halves the distance from the eye to the flight point: 600 becomes 300.
    Camera.PlaceAtDistance(0.5f * Vec3Distance(Camera.Eye, point));
    Camera.MoveSecond(0.4f, point);
    Camera.ZoomTo(1.0f, 1.0f);
    AddEffect(284, 1.0f, nullptr, nullptr);
    // Stays 1 until UpdateGateFlight finds the eye less than 50 from the point.
    CameraFlightMode = 1;
}

void TScene::UpdateGateFlight()
{
    if (!CameraGate)
        return;
    const Vec3 point = FlightPointOf(CameraGate);
    const float d = Vec3Distance(Camera.Eye, point);
    // Arrival ends the flight mode and clears the overlay, which is near full strength by then.
    if (d < 50.0f) {
        CameraFlightMode = 0;
        if (FlightOverlay)
            FlightOverlay->Fade.Intensity = 0.0f;
        return;
    }
    Camera.FocusMover.Set(point);
    // The overlay grows steeply towards the end: at distance 550 it is 0, at 300 it is 0.5^5,
    // about 0.03, at 150 about 0.33, and at 50 it is 1. The max keeps the base from going negative
    // beyond 550.
    if (FlightOverlay)
        FlightOverlay->Fade.Intensity = std::pow(std::max(0.0f, 1.0f - (d - 50.0f) * 0.002f), 5.0f);
}
