// What a craft does every frame: it follows its launcher's squad code (weapons switched by the order,
// targets picked for attack, patrol and guard), flies to its target and docks or breaches there, and
// comes home to its carrier's bay when it is sent back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/math/random.h"
#include "engine/fx/object_set.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The tables of candidates hold at most this many; a scene with more ignores the rest.
constexpr size_t MaxAttackCrafts = 50;
constexpr size_t MaxProtected = 30;
// Bounds the candidates and the preferred ones separately; ships early in the scene's list win.
constexpr size_t MaxCandidates = 100;

float RangeLimit(int32_t category)
{
    // Categories outside 1 to 5 are clamped. Without a universe the limit is 0, so only ships at
    // the same spot are within it.
    return TheUniverse ? TheUniverse->Cats.Ranges[std::clamp(category, 1, 5)].Upper : 0.0f;
}

bool Within(const TShip* a, const TShip* b, int32_t category)
{
    return a && b && Vec3Distance(a->WorldPos, b->WorldPos) <= RangeLimit(category);
}

void SetNode(TWeapon* w, bool on)
{
    if (w)
        w->SetNodeEnabled(on);
}

void SetFlak(TWeapon* w, bool on)
{
    if (w)
        w->SetActive(on, false);
}

// A free dock guide of the carrier, -1 for none.
int32_t FreeDockGuide(const TShip* carrier)
{
    // The lowest free index wins. Callers must allow for -1, as a full carrier is an ordinary
    // case.
    for (int32_t i = 0; i < carrier->GuideCount; ++i)
        if (carrier->Guides[i].Type == GuideDock && !carrier->Guides[i].Ship)
            return i;
    return -1;
}

}  // namespace

// ---- the craft's weapons by launcher mode -----------------------------------------------------------------

void TShot::SwitchCraftWeapons(int32_t mode, bool flak)
{
    // These defaults stand for boarding and drain crafts in every mode, and for fighters in modes
    // not named below, such as Guard: guns off, point defence on.
    bool prim = false, sec = false, flakOn = true;
    switch (WEnd.A) {
    case ShotKind::EndBoarding:
    case ShotKind::EndDrain: break;
    case ShotKind::EndFighter:
        if (mode == SquadCode::Close) {
            flakOn = false;
        } else if (mode == SquadCode::Attack) {
            prim = true;
        } else if (mode == SquadCode::AttackB) {
            sec = true;
            // A craft without a secondary weapon attacks with its primary one instead.
            prim = SecWeapon == nullptr;
        }
        break;
    default: return;  // a station craft's weapons keep what they are
    }
    // The secondary weapon first: AttackB asks for it before it decides the primary.
    SetNode(SecWeapon, sec);
    SetNode(PrimWeapon, prim);
    // With flak false the point defence weapon keeps its present state.
    if (flak)
        SetFlak(FlakWeapon, flakOn);
}

// ---- by weapon kind --------------------------------------------------------------------------------------

bool TShot::UpdateCraft(float dt)
{
    // Clients decide nothing here; the server sends them the resulting orders as craft messages.
    if (NetIsClient())
        return true;
    // The handlers below use Body and Weapon without testing them first, so this check has to
    // precede the dispatch.
    if (!Body || !Ship || !Weapon)
        return false;
    switch (WEnd.A) {
    case ShotKind::EndBoarding:
    case ShotKind::EndDrain: return UpdateCraftSimple();
    case ShotKind::EndFighter: return UpdateCraftFull(dt);
    case ShotKind::EndStation: return UpdateCraftFlak(dt);
    default: return true;
    }
}

bool TShot::UpdateCraftSimple()
{
    // Forgetting the last order when the target is gone makes a ship that is still engaged look
    // new, so the craft is sent at it again below.
    if (!Target)
        LastTarget = nullptr;
    const int32_t mode = Weapon->Mode;
    if (mode != LastMode) {
        LastMode = mode;
        // Boarding and drain crafts stay out only under Close and Attack; any other mode calls
        // them home once, when the mode changes.
        if (mode != SquadCode::Close && mode != SquadCode::Attack) {
            if (!Body->SObject::Enabled || !Cancel())
                return false;
        }
        LastTarget = nullptr;
        SwitchCraftWeapons(mode, true);
    }
    if (mode == SquadCode::Close || mode == SquadCode::Attack) {
        TShip* engaged = Weapon->EngagedTarget ? Weapon->EngagedTarget->AsShip() : nullptr;
        if (engaged != LastTarget) {
            // With no ship engaged this passes null, and Retarget then only cancels the flight,
            // which sends the craft home.
            Retarget(engaged);
            LastTarget = engaged;
        }
    }
    return Body != nullptr;
}

bool TShot::UpdateCraftFull(float dt)
{
    // A loop, because a handler may change the weapon's mode itself: a patrol with nothing to
    // protect asks for Home, and the next pass then handles that mode in the same update.
    while (LastMode != Weapon->Mode) {
        const int32_t mode = LastMode = Weapon->Mode;
        switch (mode) {
        case SquadCode::Close:
        case SquadCode::Guard:
        case SquadCode::Attack:
        case SquadCode::AttackB: break;
        case SquadCode::Patrol: PickPatrolTarget(); break;
        default:
            // Home, Transfer and the like end the sortie. A craft that is not enabled cannot be
            // called back, and the update fails.
            if (!Body || !Body->SObject::Enabled || !Cancel())
                return false;
            break;
        }
        SwitchCraftWeapons(mode, true);
        // Patrol has just made its pick, so its last order is kept; clearing it would force a
        // second pick below while a ship is engaged.
        if (mode != SquadCode::Patrol)
            LastTarget = nullptr;
        if (!Body || !Weapon)
            return false;
    }
    const int32_t mode = Weapon->Mode;
    TShip* engaged = Weapon->EngagedTarget ? Weapon->EngagedTarget->AsShip() : nullptr;
    const bool changed = engaged != LastTarget;
    // The time left runs down only under an unchanged order; a new order leads to a pick at once.
    if (!changed)
        FightTime -= dt;
    if (mode == SquadCode::Guard || mode == SquadCode::Patrol) {
        if (changed || FightTime <= 0.0f) {
            PickPatrolTarget();
            // Stores the order as read before the pick, not the ship picked, since the next update
            // compares it with the weapon's engaged target.
            LastTarget = engaged;
        }
        // Runs on every update and after the patrol pick, so a bomb in reach overrides whatever
        // that pick chose.
        PickMechaBombTarget();
    } else if (mode == SquadCode::Close || mode == SquadCode::Attack || mode == SquadCode::AttackB ||
               mode == SquadCode::Transfer) {
        if (changed || FightTime <= 0.0f) {
            PickAttackTarget();
            LastTarget = engaged;
        }
    }
    return Body != nullptr;
}

bool TShot::UpdateCraftFlak(float dt)
{
    if (!Target)
        LastTarget = nullptr;
    const int32_t mode = Weapon->Mode;
    if (mode != LastMode) {
        LastMode = mode;
        LastTarget = nullptr;
        // Close is the only mode that keeps a station craft out; every other one calls it home.
        if (mode != SquadCode::Close && (!Body->SObject::Enabled || !Cancel()))
            return false;
    }
    if (mode == SquadCode::Close) {
        TShip* engaged = Weapon->EngagedTarget ? Weapon->EngagedTarget->AsShip() : nullptr;
        if (engaged != LastTarget) {
            Retarget(engaged);
            LastTarget = engaged;
        }
    }
    const float* probe = TheUniverse ? TheUniverse->Scanning.ProbePeriod : nullptr;
    // The cycle length is rolled anew on each call, between 0.7 and 1.3 times the sum of both
    // periods, so the switching points shift a little from update to update.
    const float cycle = probe ? (0.7f + 0.6f * RandUnit()) * (probe[0] + probe[1]) : 0.0f;
    // The test for zero keeps fmod from dividing by zero when no periods are set.
    FlakTime = cycle > 0.0f ? std::fmod(FlakTime + dt, cycle) : 0.0f;
    // The first period has the flak on, the rest of the cycle off. With periods 4 and 6 and both
    // rolls at the middle, it is disabled from 4 to 10.
    FlakDisabled = probe && FlakTime >= (0.7f + 0.6f * RandUnit()) * probe[0] ? 1 : 0;
    return Body != nullptr;
}

// ---- target picks --------------------------------------------------------------------------------------

void TShot::PickAttackTarget()
{
    cScriptObject* order = Weapon ? Weapon->EngagedTarget : nullptr;
    if (!order) {
        // No order left means the whole weapon goes home, not just this craft.
        if (Weapon)
            Weapon->SetMode(SquadCode::Home, nullptr, false);
        return;
    }
    // Holds the pick for 6 to 10 before the caller asks again.
    FightTime = 6.0f + 4.0f * RandUnit();
    if (TShip* ship = order->AsShip()) {
        // Retarget cancels and restarts the flight, so it is left out for a ship already being
        // attacked.
        if (ship != Target)
            Retarget(ship);
        return;
    }
    // Another squadron: one of its crafts that flies free.
    TWeapon* squadron = order->AsWeapon();
    std::vector<TShip*> crafts;
    // Docked and disabled crafts are passed over; if none flies free, the attack has no object and
    // the weapon is set to Home.
    if (squadron)
        for (TShot* s = squadron->Shots.First; s && crafts.size() < MaxAttackCrafts; s = s->Next)
            if (s->Body && s->Body->SObject::Enabled && s->Body->State.Docking == 0)
                crafts.push_back(s->Body);
    if (crafts.empty()) {
        Weapon->SetMode(SquadCode::Home, nullptr, false);
        return;
    }
    Retarget(crafts[size_t(Rand()) * crafts.size() / 32768]);
}

void TShot::PickPatrolTarget()
{
    if (!Weapon || !Ship || !SceneOf)
        return;
    const bool patrol = Weapon->Mode == SquadCode::Patrol;
    std::vector<TShip*> guarded;
    // A patrol protects ships of the launcher's race with behaviour 0 around the launcher; the
    // other callers' mode, Guard, protects just the engaged ship.
    if (patrol) {
        for (TShip* s = SceneOf->ActiveShips.First; s && guarded.size() < MaxProtected; s = s->ListNext)
            if (s->AIUnitIndex > 0 && s->RaceIndex() == Ship->RaceIndex() && s->UShipPtr &&
                s->UShipPtr->Behaviour == 0 && Within(s, Ship, 4))
                guarded.push_back(s);
    } else if (TShip* centre = Weapon->EngagedTarget ? Weapon->EngagedTarget->AsShip() : nullptr) {
        guarded.push_back(centre);
    }
    if (guarded.empty()) {
        // UpdateCraftFull sees this mode change in its loop and cancels the flight.
        Weapon->SetMode(SquadCode::Home, nullptr, false);
        return;
    }
    std::vector<TShip*> candidates, preferred;
    for (TShip* s = SceneOf->ActiveShips.First; s && candidates.size() < MaxCandidates; s = s->ListNext) {
        // Only enemy crafts that fly free are candidates: a ship without a carrier shot is no
        // craft, and transports are left alone.
        if (s == Body || !s->CarrierShot || s->CraftKind == ShotKind::EndTransport || !s->SObject::Enabled ||
            s->State.Condition >= 2 || s->State.Docking != 0 || s->State.Launching || !Ship->IsEnemyOf(s))
            continue;
        bool near = false;
        for (TShip* g : guarded)
            near = near || Within(s, g, 2);
        // Distance is measured from the protected ships, not from this craft, so it is not drawn
        // after enemies that threaten none of them.
        if (!near)
            continue;
        candidates.push_back(s);
        // A patrolling craft prefers enemies already close to itself. On guard this list stays
        // empty, and the choice falls on all candidates.
        if (patrol && preferred.size() < MaxCandidates && Within(s, Body, 2))
            preferred.push_back(s);
    }
    const std::vector<TShip*>& pool = !preferred.empty() ? preferred : candidates;
    if (!pool.empty()) {
        FightTime = 6.0f + 4.0f * RandUnit();
        TShip* pick = pool[size_t(Rand()) * pool.size() / 32768];
        if (pick != Target)
            Retarget(pick);
        return;
    }
    // With no enemy near, a guard flies to its engaged ship: PickAttackTarget reads the same order
    // and targets that ship.
    if (!patrol) {
        PickAttackTarget();
        return;
    }
    // A patrol without enemies visits a random protected ship and stays with it longer, 10 to 20
    // instead of 6 to 10.
    FightTime = 10.0f + 10.0f * RandUnit();
    TShip* pick = guarded[size_t(Rand()) * guarded.size() / 32768];
    if (pick != Target)
        Retarget(pick);
}

void TShot::PickMechaBombTarget()
{
    if (!SceneOf || !Ship || !Body)
        return;
    TShip* best = nullptr;
    float bestDistance = -1.0f;
    // CreateCraft enters the mecha travellers in this list and ForgetCraft takes them out, so no
    // search through all ships is needed.
    for (PtrNode* n = SceneOf->MechaBombs.First; n; n = n->Next) {
        auto* bomb = static_cast<cScriptObject*>(n->Item)->AsShip();
        if (!bomb || !Ship->IsEnemyOf(bomb) || bomb->State.Condition >= 2 || bomb->State.Launching ||
            !Within(bomb, Body, 4))
            continue;
        const float d = Vec3Distance(bomb->WorldPos, Body->WorldPos);
        if (d > bestDistance) {
            best = bomb;
            bestDistance = d;
        }
    }
    // A bomb already targeted is left as it is; retargeting it on each update would restart the
    // flight every time.
    if (best && best != Target)
        Retarget(best);
}

// ---- going home ----------------------------------------------------------------------------------------

bool TShot::UpdateCancel(bool immediate)
{
    if (!Cancelling || NetIsClient())
        return true;
    const int32_t kind = WEnd.A;
    const bool mecha = Start.A == ShotKind::StartMecha;
    // Crafts launched the mecha way use no bay: Cancel has already set them closing on the
    // launcher, and they end once within 1000 of it.
    if ((kind == ShotKind::EndFighter || kind == ShotKind::EndStation) && mecha) {
        if (!Body || !Body->Ufo || !Ship || !Ship->Ufo)
            return false;
        // The immediate call comes from Cancel itself, so even a craft next to its launcher is
        // taken in only by a later update.
        if (!immediate && Vec3Distance(Body->WorldPos, Ship->WorldPos) <= 1000.0f) {
            if (SceneOf->ScriptEvents && ActiveMissionScript) {
                ScriptArgs args;
                args.SetVar("ship", cScriptObject::IdValue(Body));
                args.SetVar("location", cScriptObject::IdValue(Ship));
                ActiveMissionScript->RaiseEvent(&args, "Docked", true);
            }
            // The emitter lights up and takes the craft's items back.
            SObjectSet* craftSet = Body->Ufo;
            Ship->Ufo->MarkUsed();
            Ship->Ufo->Randomize(&craftSet, 1);
            Body->SObject::Enabled = false;
            return false;
        }
        return true;
    }
    if (kind != ShotKind::EndBoarding && kind != ShotKind::EndDrain && kind != ShotKind::EndFighter &&
        kind != ShotKind::EndStation)
        return true;
    if (!Body)
        return false;
    // Nothing can be steered now, but the shot stays alive.
    if (!Body->SObject::Enabled || !Ship)
        return true;
    ShipState& st = Body->State;
    // A craft still docked to another ship has to leave it before it can head for the carrier.
    if ((kind == ShotKind::EndBoarding || kind == ShotKind::EndDrain) && st.Docking >= 1 && st.Docking <= 4 &&
        st.DockTarget != Ship) {
        if (SceneOf->BattleRunning || !immediate)
            Body->DockOut(nullptr, nullptr);
        // Undocking may take several updates; until the stage is back to 0 there is nothing more
        // to do.
        if (st.Docking != 0)
            return true;
    }
    if (st.Docking == 0) {
        const int32_t guide = FreeDockGuide(Ship);
        // Tried again on each update while the craft flies free, so a bay that becomes free later
        // is still taken.
        if (guide >= 0)
            Body->AttachToPoint(Ship, guide);
        // With no free bay, or if the docking did not begin, the craft closes on the carrier and
        // waits near it.
        if (st.Docking == 0)
            SetCraftTarget(Ship, 2);
        return true;
    }
    if (st.Docking == 4 && st.DockTarget == Ship)
        return false;  // home in the bay: the shot ends and its crafts go back into it
    if (st.DockTarget == Ship && st.DockGuide >= 0 && st.DockGuide < Ship->GuideCount) {
        // The carrier opens its door for its own craft; the approach then steers it in.
        Ship->Guides[st.DockGuide].Open = 1;
        // The closing order must go, or it would compete with the docking approach for the
        // steering.
        st.ClosingCount = 0;
    } else {
        SetCraftTarget(Ship, 2);
    }
    return true;
}

// ---- travel and the end phase -------------------------------------------------------------------------------

bool TShot::CraftTravelUpdate(float dt)
{
    if (NetIsClient())
        return true;
    if (!Body)
        return false;
    // Under Close the craft does not dock with its target. Transports are exempt, as they must
    // reach their destination whatever the weapon's mode.
    if (Weapon && Weapon->Mode == SquadCode::Close && WEnd.A != ShotKind::EndTransport)
        return true;
    if (!Target)
        return true;
    ShipState& st = Body->State;
    if (st.Docking == 0) {
        // Travel.B is a delay before the first docking attempt. Once it has run out it stays at or
        // below zero, so each later update tries again.
        Travel.B -= dt;
        if (Travel.B <= 0.0f && Body->SObject::Enabled) {
            if (WEnd.A == ShotKind::EndTransport) {
                // A transport needs a free dock guide of its own choosing, while other crafts pass
                // -1 and name no guide.
                const int32_t guide = FreeDockGuide(Target);
                Body->AttachToPoint(Target, guide);
            } else {
                Body->AttachToPoint(Target, -1);
            }
        }
        // Tests the stage again because AttachToPoint may just have started the docking, and then
        // no closing order is wanted.
        if (st.Docking == 0)
            SetCraftTarget(Target, 2);
        return true;
    }
    if (st.Docking == 4 && st.DockTarget == Target) {
        // Stage 4 at the target is the arrival: travel is switched off before Arrive starts the
        // end phase.
        Travelling = 0;
        return Arrive();
    }
    st.ClosingCount = 0;
    return true;
}

bool TShot::CraftStrikeUpdate()
{
    if (NetIsClient())
        return true;
    if (!Body)
        return false;
    // A craft still starting, without a target or in a condition above 1 does not strike, and
    // other end kinds never strike by contact.
    if (Starting || !Target || Body->State.Condition > 1 ||
        (WEnd.A != ShotKind::EndDirect && WEnd.A != ShotKind::EndArea))
        return true;
    const Vec3 at = Body->WorldPos;
    // While an enclosing shield still holds against this substance, it is what gets struck and the
    // hull distance is not tested. A shield of radius 500 is hit at 550 or less.
    if (TShip* shield = Target->EnclosingShieldShip; shield && shield->ShieldStrength(Substance) > 0.0f) {
        if (Vec3Distance(at, shield->WorldPos) <= 1.1f * shield->ShieldRadius())
            return Strike();
        return true;
    }
    // Ordinary ships are struck at 1.1 times their radius, so 330 for a radius of 300; targets
    // with no class, class 0 or an object set use a fixed 200.
    const float reach = Target->Class() && Target->Class()->Id != 0 && !Target->Ufo ? 1.1f * Target->Radius() : 200.0f;
    if (Vec3Distance(at, Target->WorldPos) <= reach)
        return Strike();
    return true;
}

bool TShot::CraftEndUpdate(float dt)
{
    const int32_t kind = WEnd.A;
    if (kind != ShotKind::EndBoarding && kind != ShotKind::EndDrain)
        return true;
    if (!Body)
        return false;
    if (kind == ShotKind::EndDrain && Target && !NetIsClient()) {
        if (Target->ShieldRaised()) {
            // WEnd.B is taken off whole on each call and is not scaled by dt. A protected target
            // loses nothing, though the craft stays docked.
            if (!Target->IsProtected() && Target->ShieldDevice)
                Target->SetShieldIntegrity(Target->ShieldDevice->Integrity - WEnd.B);
            FightTime -= dt;
            if (FightTime <= 0.0f)
                FightTime = 0.5f + 0.5f * RandUnit();
        } else {
            // With the shield down the craft undocks and sets out again; the phase flags are
            // cleared first so that StartTravel begins a fresh journey.
            Ending = 0;
            Body->DockOut(nullptr, nullptr);
            Travelling = 0;
            Travelled = 0;
            return StartTravel();
        }
    }
    // Boarding crafts need nothing more here: the boarded ship's UpdateBoarding does the sabotage
    // and the fighting.
    return true;
}
