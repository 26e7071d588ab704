// The scene's ways of making formations: a jump out of the battle, ships coming in through a gate,
// ships placed once as a formation would place them, and a lasting formation under a leader.
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/entity.h"

namespace {

// A formation attached to the scene, or none (deleted) when it cannot be.
TFormation* AttachedFormation(TScene* scene)
{
    auto* f = new TFormation();
    // Attach sets Scene only once it has succeeded, so the destructor of a refused formation finds
    // none and leaves the scene's lists alone.
    if (!f->Attach(scene)) {
        delete f;
        return nullptr;
    }
    return f;
}

void AddShips(TFormation* f, const PtrList& ships)
{
    // A ship named twice is added once, since AddShip ignores one already in this formation. A
    // ship from another formation leaves it, and that one forms again.
    for (void* item : PtrItems{ships})
        f->AddShip(static_cast<TShip*>(item));
}

}  // namespace

TFormation* TScene::MakeFormation(const PtrList& ships, TShip* leader, TGate* gate, bool expressJump)
{
    if (ships.Count == 0)
        return nullptr;
    TFormation* f = AttachedFormation(this);
    if (!f)
        return nullptr;
    AddShips(f, ships);
    // The wishes have to be in place before Form reads them. The leader counts only if it is among
    // the members; otherwise Form picks one by device or size.
    f->ForLeader = leader;
    f->ForGate = gate;
    f->ExpressJump = expressJump ? 1 : 0;
    f->ForManeuver = ManeuverId::Leave;
    f->Form(false);
    f->Update(0.0f);
    // The update deletes a formation that lost every member.
    return Formations.Contains(f) ? f : nullptr;
}

bool TScene::CreateFormation(const PtrList& ships, const TransitOrder* order, float outDelay, bool express)
{
    if (ships.Count == 0)
        return false;
    // The gate the ships come out of: at the order's place facing along its direction, else far out on
    // a random side facing along that side.
    Vec3 position, direction;
    if (order && order->Valid()) {
        position = order->Position();
        const Vec3 a = order->Angles();
        // Pitch a.x and heading a.y become a unit vector: 0 and 0 give (0, 0, 1), a pitch of 90
        // degrees gives (0, 1, 0). AnglesFacing in tformation.cpp goes the other way.
        direction = Vec3{std::cos(a.x) * std::sin(a.y), std::sin(a.x), std::cos(a.x) * std::cos(a.y)};
    } else {
        Vec3 r{RandUnit() * 2.0f - 1.0f, RandUnit() * 2.0f - 1.0f, RandUnit() * 2.0f - 1.0f};
        // A vector this short has no usable direction, so +z stands in. The gate then lies at (0,
        // 0, -80000) and its direction points back at the origin.
        if (Vec3LengthSq(r) < 1e-6f)
            r = Vec3{0.0f, 0.0f, 1.0f};
        direction = Vec3Normalize(r);
        position = direction * -80000.0f;
    }
    TGate* gate = MakeTemporaryGate(this, express ? GateKind::FleetArrival : GateKind::Arrival, position, direction);
    if (!gate) {
        LogPrint("Ships coming in through a gate: the gate could not be made\n");
        return false;
    }
    TFormation* f = AttachedFormation(this);
    if (!f) {
        // No formation has taken the gate over yet, so it has to be deleted here.
        DeleteGate(gate);
        return false;
    }
    for (void* item : PtrItems{ships}) {
        auto* ship = static_cast<TShip*>(item);
        // A preloaded ship is not in the battle yet. The formation takes the ship that CreateShip
        // returns, which need not be the pointer in the list.
        if (ship->Preloaded) {
            ship = CreateShip(ship->UShipPtr, true);
            if (!ship)
                break;
        }
        f->AddShip(ship);
    }
    f->ForManeuver = ManeuverId::Arrive;
    f->ForGate = gate;
    f->OutDelay = outDelay;
    f->ExpressJump = express ? 1 : 0;
    f->Form(false);
    // This comes after Form has picked the leader and put the members at the gate, and before
    // Update, which deletes a formation without members.
    if (order && order->Valid())
        f->Arrange(order, false);
    f->Update(0.0f);
    return true;
}

bool TScene::ArrangeShips(const PtrList& ships, int32_t maneuver, const TransitOrder* order)
{
    if (ships.Count == 0)
        return false;
    TFormation* f = AttachedFormation(this);
    if (!f)
        return false;
    AddShips(f, ships);
    f->ForManeuver = maneuver;
    f->Form(false);
    f->Update(0.0f);
    // The update may have deleted the formation, so the pointer is only compared with the list
    // here, not followed.
    if (!Formations.Contains(f))
        return false;
    f->Arrange(order, false);
    // The formation served only to place the ships. Its destructor takes the members out without
    // moving them.
    delete f;
    return true;
}

TFormation* TScene::CreateFormationFor(const PtrList& ships, TShip* leader, bool expressJump)
{
    if (ships.Count == 0)
        return nullptr;
    TFormation* f = AttachedFormation(this);
    if (!f)
        return nullptr;
    AddShips(f, ships);
    f->ForLeader = leader;
    f->ForManeuver = 2;
    f->ExpressJump = expressJump ? 1 : 0;
    f->Form(false);
    f->Update(0.0f);
    return Formations.Contains(f) ? f : nullptr;
}

void TScene::ForgetInFormationsAndGroups(cScriptObject* object)
{
    if (!object)
        return;
    TShip* ship = object->AsShip();
    TDevice* device = object->AsDevice();
    TGate* gate = object->AsGate();
    for (void* item : PtrItems{Formations}) {
        auto* f = static_cast<TFormation*>(item);
        if (ship) {
            // RemoveShip does nothing for a formation the ship is not in, and it never deletes the
            // formation. An emptied one goes at its next Update, so the list stays whole during
            // this loop.
            f->RemoveShip(ship);
            if (f->ForLeader == ship)
                f->ForLeader = nullptr;
        }
        if (device) {
            if (f->ForDevice == device)
                f->ForDevice = nullptr;
            if (f->Device == device)
                f->Device = nullptr;
        }
        if (gate) {
            if (f->ForGate == gate)
                f->ForGate = nullptr;
            if (f->Gate == gate) {
                f->Gate = nullptr;
                f->GateOpen = 0;
            }
            if (f->OutGate == gate) {
                f->OutGate = nullptr;
                f->OutGateOpen = 0;
            }
            // The gate's nodes take the members' wormholes with them.
            for (TShip* s = f->FirstShip; s; s = s->FormNext)
                if (s->JumpGate == gate) {
                    // The pointers are only cleared: a later RemoveShip would otherwise call Close
                    // on a wormhole that went with the gate.
                    s->JumpGate = nullptr;
                    s->JumpWormhole = nullptr;
                }
        }
        if (f->LocalTarget && static_cast<cScriptObject*>(f->LocalTarget) == object)
            f->LocalTarget = nullptr;
    }
    if (ship)
        for (auto& race : Groups)
            for (TGroup* group : race)
                if (group)
                    group->ForgetShip(ship);
}
