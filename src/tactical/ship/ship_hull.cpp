// How a ship leaves the battle through damage: the hull step of each energy tick (regeneration,
// evacuation, disabling, the destruction test, the hull warnings), the explosion and the wreck step
// that ends with the blast and the ship's deletion; and the ship's per-frame combat work.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/math/random.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/race.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool SinglePlay() { return !NetIsClient() && !NetIsServer(); }

void RaiseEvent(TShip* ship, const char* name)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    RaiseShipEvent(ship, &args, name, -1, nullptr);
}

// The warning a lost craft raises: on its home carrier for boarding craft and fighters (by how many
// crafts its squadron has left), on its destination for the player's boats.
void CraftLossWarning(TShip* craft)
{
    TShot* shot = craft->CarrierShot;
    TWeapon* squadron = shot->Weapon;
    TShip* home = shot->Ship;
    const bool own = craft->IsPlayerRace();
    bool noneLeft = squadron && squadron->Ammo() == 0;
    for (const TShot* s = squadron ? squadron->Shots.First : nullptr; s && noneLeft; s = s->Next)
        noneLeft = !(s->Body && s->Body != craft && s->Body->State.Condition < 2);
    switch (craft->CraftKind) {
    case ShotKind::EndBoarding:
        if (home && noneLeft) {
            const TShip* at = craft->State.DockTarget;
            const bool breaching = at && craft->State.DockGuide >= 0 && craft->State.DockGuide < at->GuideCount &&
                                   at->Guides[craft->State.DockGuide].Breached;
            RaiseShipWarning(home, own ? (breaching ? 38 : 36) : 81, squadron);
        }
        break;
    case ShotKind::EndFighter:
        if (!home)
            break;
        if (own && noneLeft) {
            bool others = false;
            for (TDevice* d = home->Devices.First; d; d = d->Next)
                if (TWeapon* w = d->AsWeapon(); w && w != squadron && w->WeaponKind() == ShotKind::EndFighter &&
                                                w->GetAmmoCount() + w->CraftsInFlight() > 0)
                    others = true;
            RaiseShipWarning(home, others ? 27 : 32, squadron);
        } else if (own) {
            RaiseShipWarning(home, 26, squadron);
        } else if (noneLeft) {
            RaiseShipWarning(home, 79, squadron);
        }
        break;
    case ShotKind::EndTransport:
        if (own && shot->Target) {
            bool another = false;
            if (craft->Scene)
                for (TShip* s = craft->Scene->ActiveShips.First; s && !another; s = s->ListNext)
                    another = s != craft && s->CraftKind == ShotKind::EndTransport && s->IsPlayerRace() &&
                              s->State.Condition < 2;
            RaiseShipWarning(shot->Target, another ? 3 : 4);
        }
        break;
    default: break;
    }
}

}  // namespace

void TShip::UpdateCombat(float dt)
{
    if (!Scene || !UShipPtr)
        return;
    if (State.Condition >= 2) {
        UpdateWreck(dt);
        return;
    }
    if (!Scene->EnergyTick)
        return;
    UpdateShieldState();
    // A ship of a race had its hull step before its energy tick (UpdateFrame).
    if (RaceIndex() < 0)
        UpdateHull();
    if (State.Condition >= 2)
        return;
    UpdateRepair();
    UpdateIonizing();
    UpdateRadiation();
    UpdateBoarding();
    UpdateAttackedState();
}

void TShip::UpdateAttackedState()
{
    const bool combat = Animating && UsesEnergy && State.Docking != 4;
    const bool targeted = TargetedBy != nullptr;
    if (combat != bool(CombatShown)) {
        if (combat) {
            SetPartState("def", false, true, 10.0f);
            SetPartState("attacked", !targeted, false, 0.0f);
        } else {
            SetPartSpeed("def", 10.0f);
            SetPartSpeed("attacked", 2.0f);
            SetPartSpeed("attackedloop", 2.0f);
            TargetedShown = 0;
        }
        CombatShown = combat;
    }
    if (combat && targeted != bool(TargetedShown)) {
        if (targeted)
            SetPartState("attackedloop", false, true, 2.0f);
        else
            SetPartSpeed("attackedloop", 2.0f);
        TargetedShown = targeted;
    }
    UpdateDockDoors(combat);
    // The hull effect: the cloak's while cloaked, else the class's; it fades in and out.
    const UShipClass* cls = Class();
    const int32_t number = Cloaking > 0.0f ? 9 : cls ? cls->Efx.Id : 0;
    if (HullEffect && (!combat || HullEffectNumber != number) && !combat) {
        HullEffect->IntensityFactor -= 0.02f;
        if (HullEffect->IntensityFactor <= 0.0f) {
            SObject::Release(HullEffect);
            HullEffect = nullptr;
        }
    } else if (HullEffect && HullEffectNumber != number) {
        SObject::Release(HullEffect);
        HullEffect = nullptr;
    }
    if (combat && !HullEffect && number != 0 && Scene && Scene->Owner && cls) {
        HullEffect = Scene->AddEffect(number, cls->Efx.Param * Radius() * 0.0025f, &WorldPos, nullptr);
        if (HullEffect) {
            ++HullEffect->RefCount;
            HullEffect->IntensityFactor = Cloaking > 0.0f ? 1.0f : 0.0f;
            HullEffectNumber = number;
        }
    }
    if (combat && HullEffect) {
        HullEffect->IntensityFactor = std::min(1.0f, HullEffect->IntensityFactor + 0.05f);
        HullEffect->WorldPos = WorldPos;
    }
}

void TShip::RaiseLeavingEvent()
{
    static const char* const Events[] = {"Deleted", "JumpedOut", "Splitted", "United", "RunAway", "Exploded"};
    if (!Scene || Preloaded || !Scene->ScriptEvents || !Class() || Class()->Id == 0 || DelEvent < 0 || DelEvent > 5)
        return;
    if (!Scene->ActiveShips.Contains(this))
        return;
    ScriptArgs args;
    RaiseShipEvent(this, &args, Events[DelEvent], -1, nullptr);
}

void TShip::UpdateHullSupportDemand()
{
    const UShipClass* cls = Class();
    if (!TheUniverse || !cls || !UShipPtr || !(cls->HPmax > 0.0f))
        return;
    const float minLimit = TheUniverse->EnergySystem.MinHullDamageLimit;
    const float span = 0.9f - minLimit;
    const float f = span > 0.0f ? std::clamp((State.Damage - minLimit) / span, 0.0f, 1.0f) : 0.0f;
    Energy.HullSupportDemand = UShipPtr->SupportIn + (cls->SupportOutput - UShipPtr->SupportIn) * f;
}

void TShip::UpdateHull()
{
    const UShipClass* cls = Class();
    if (!cls || !UShipPtr || !(cls->HPmax > 0.0f))
        return;
    // 1. Regeneration.
    if (UShipPtr->Behaviour == 0 && cls->HPregen > 0.0f && UShipPtr->HullDamage > 0.0f) {
        SetDamage(UShipPtr->HullDamage - cls->HPregen);
        if (UShipPtr->HullDamage == 0.0f)
            FadeDamageMarks();  // a healed hull loses its marks
    }
    // 2.
    const float previous = State.Damage;
    State.Damage = UShipPtr->HullDamage / cls->HPmax;
    const int32_t level = std::clamp(CrewLevel, 1, 4);
    const float evacLimit = TheUniverse ? TheUniverse->Crew.EvacDamageLimit[level] : 1.0f;
    // 3. Evacuation.
    if (RaceIndex() >= 0 && !cls->NoCrew && UShipPtr->Behaviour == 0 && evacLimit > 0.0f && State.Damage >= evacLimit &&
        State.Damage < 1.0f)
        Evacuate(nullptr);
    // 4. Disabling in single play.
    if (SinglePlay() && IsPhysical && !MainShip && State.Damage >= 0.9f && State.Damage < 1.0f &&
        State.Condition == 0) {
        if (RaceIndex() >= 0 && UShipPtr->Behaviour == 0)
            Evacuate(nullptr);
        SetBehaviour(2);
        State.Condition = 1;
    }
    // 5.
    if (UShipPtr->Behaviour == 2 && State.Condition == 0)
        State.Condition = 1;
    // 6. Destruction.
    const bool absorbedOut = cls->Absorb > 0.0f && Energy.ReserveTotal == 0.0f;
    bool destroyed = State.Damage >= 1.0f || absorbedOut;
    // A network game has no evacuation: the server destroys a ship of a race that can neither move nor
    // fight, looking once a second.
    if (!destroyed && NetIsServer() && RaceIndex() >= 0) {
        DisabledCheckTime -= TheUniverse ? TheUniverse->EnergySystem.Period : 0.0f;
        if (DisabledCheckTime <= 0.0f) {
            DisabledCheckTime = DisabledCheckInterval;
            destroyed = IsDisabled(false);
        }
    }
    if (destroyed && State.Condition < 2) {
        if (cls->FinalEfx.Id != 0) {
            if (!NetIsClient())
                StartExplosion(-1.0f);
        } else {
            // A class without a final effect (asteroids, beacons) stays where it is, but has nothing
            // left to scan.
            UShipPtr->TechCat = nullptr;
            UShipPtr->Secret = nullptr;
            UShipPtr->TechPoints = UShipPtr->TechPointsScanned = 0;
        }
    }
    // 7. The hull's support demand.
    UpdateHullSupportDemand();
    // 8. Hull warnings.
    if (IsPlayerRace() && State.Condition < 2 && evacLimit > 0.0f) {
        float threshold = 0.0f;
        if (State.Damage >= 0.8f * evacLimit) {
            RaiseShipWarning(this, 14);
            threshold = 0.8f * evacLimit;
        } else if (State.Damage >= 0.5f * evacLimit) {
            RaiseShipWarning(this, 13);
            threshold = 0.5f * evacLimit;
        }
        if (threshold > 0.0f && threshold > previous)
            StartAlarmEffect(10.0f);
    }
}

void TShip::Evacuate(TShip* rescue)
{
    if (!SinglePlay() || RaceIndex() < 0 || !UShipPtr || UShipPtr->Behaviour == 2)
        return;
    ReleaseOrderAndUnit();
    LeaveAllGroups();
    SetBehaviour(2);
    RaiseEvent(this, "FatalDamaged");
    UShipPtr->Destroyed = 1;
    ProcessStatistics();
    const UShipClass* cls = Class();
    if (!cls || cls->NoCrew || EvacBoatsDisabled || !Scene)
        return;
    // The boats: one for every 40 units of radius, at most 15.
    const URace* race = Race();
    const bool boats = race && race->Tactics.TransportCount > 0;
    const int32_t n = boats ? std::min(15, int32_t(Radius() * 0.025f)) : 0;
    if (n > 0) {
        ShowAttachPointEffects();
        if (Warnings) {
            if (IsPlayerRace())
                RaiseShipWarning(this, 1);
            else if (IsFriendOfPlayer() && IsIdentifiedBy(Scene->PlayerRaceIndex))
                RaiseShipWarning(this, 74);
        }
    }
    // The ships that take the crew in, and the largest carrier among them.
    std::vector<TShip*> candidates;
    TShip* largest = nullptr;
    if (!rescue)
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s != this && s->RaceIndex() == RaceIndex() && s->UShipPtr && s->UShipPtr->Behaviour == 0 &&
                !s->CarrierShot && s->State.Condition == 0) {
                candidates.push_back(s);
                if (s->Class() && (!largest || s->Class()->Carrier > largest->Class()->Carrier))
                    largest = s;
            }
    if (!rescue && candidates.empty())
        return;
    // The captain leaves on the boats: each carries an equal share of the captain's experience (the
    // last one what is left), which comes back when the boat docks at its rescue ship.
    UNpc* captain =
        UShipPtr->Captain && UShipPtr->Captain->IsKind(KindNpc) ? static_cast<UNpc*>(UShipPtr->Captain) : nullptr;
    const uint32_t share = captain && n > 0 ? captain->XP / uint32_t(n) : 0;
    for (int32_t i = 0; i < n; ++i) {
        TShip* target = rescue ? rescue : candidates[size_t(Rand()) * candidates.size() / 32768];
        const int32_t boatClass = race->Tactics.TransportClasses[Rand() * race->Tactics.TransportCount / 32768];
        TShotPool* pool = ShotPoolOf(Scene);
        TShot* boat = pool ? pool->Get() : nullptr;
        if (!boat)
            break;
        if (!boat->InitTransportCraft(Scene, this, target, boatClass, RaceIndex())) {
            pool->Put(boat);
            break;
        }
        // The lost ship's record counts the boats its crew starts in; those that reach their rescue
        // ship are counted when they dock (ReceiveBoat): the debriefing's share of the crew evacuated.
        if (uint8_t* record = LostShipRecord(LostShip))
            PutLe32(record + LostShipBoatsStarted, GetLe32(record + LostShipBoatsStarted) + 1);
        if (TShip* body = boat->Body) {
            body->TransportRace = RaceIndex();
            body->TransportedLostShip = LostShip;
            if (captain) {
                const uint32_t xp = std::min<uint32_t>(i == n - 1 ? captain->XP : share, INT32_MAX);
                body->TransportedCaptain = captain;
                body->TransportedXP = int32_t(xp);
                captain->XP -= xp;
            }
        }
        TacticalMessage(1271, this).Object(target).U16(uint16_t(boatClass)).Object(boat->Body).ServerSend();
    }
    // The squadrons move to the nearest ship that can carry them, else to the largest carrier.
    std::vector<float> carried(candidates.size(), 0.0f);
    for (TDevice* d = Devices.First; d; d = d->Next) {
        TWeapon* w = d->AsWeapon();
        if (!w || !w->IsLauncher() || (w->Ammo() <= 0 && w->Shots.Count == 0) || !w->Type())
            continue;
        const float need = w->Type()->Weapon.Carried;
        TShip* to = nullptr;
        size_t best = candidates.size();
        for (size_t k = 0; k < candidates.size(); ++k) {
            const UShipClass* c = candidates[k]->Class();
            if (!c || c->MaxCarried < need || carried[k] + need > c->Carrier)
                continue;
            if (best == candidates.size() ||
                Vec3Distance(candidates[k]->WorldPos, WorldPos) < Vec3Distance(candidates[best]->WorldPos, WorldPos))
                best = k;
        }
        if (best < candidates.size()) {
            to = candidates[best];
            carried[best] += need;
        } else {
            to = rescue ? rescue : largest;
        }
        if (to)
            w->SetTransferTarget(to, false);
    }
}

void TShip::StartExplosion(float duration)
{
    if (!UShipPtr || State.Condition >= 2)
        return;
    RaiseEvent(this, "Exploding");
    UShipPtr->Destroyed = 1;
    if (AlarmEffect) {
        SObject::Release(AlarmEffect);
        AlarmEffect = nullptr;
    }
    if (HullEffect) {
        SObject::Release(HullEffect);
        HullEffect = nullptr;
    }
    if (IsPhysical)
        SetDrifting(true);
    // A station's main body takes its modules along.
    if (Scene)
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->MainShip == this)
                s->StartExplosion(-1.0f);
    if (duration < 0.0f) {
        const UShipClass* cls = Class();
        duration = IsPhysical && cls ? (0.7f + 0.6f * RandUnit()) * cls->FinalTime : 0.0f;
    }
    if (!std::isfinite(duration))
        duration = 0.0f;
    ReleaseOrderAndUnit();
    // Nothing aims at a ship that is going. The weapons that aimed at it only lose their target (they
    // stay on for the next one) before the races forget the ship.
    if (Scene)
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                if (auto* w = d->AsWeapon())
                    if (w->Target == this || w->EngagedTarget == this)
                        w->SetTarget(nullptr, false);
    ForgetShip(-1);
    if (CarrierShot)
        CarrierShot->Count = 0;
    CanBeTargeted = CanBeSelected = CanBePicked = 0;
    State.Condition = 2;
    DelUShip = 1;
    FinalDur = duration;
    FinalTime = 0.0f;
    Destroyed = 1;
    if (Ufo)
        Ufo->Place(duration, false, nullptr);
    // A craft's loss is told to its carrier; a class that collapses into another blasts now, as it
    // starts to break up (the others blast at the end of their final burn).
    const UShipClass* cls = Class();
    if (cls && cls->CollapseTo == 0) {
        if (CarrierShot)
            CraftLossWarning(this);
    } else if (cls) {
        StartShipBlast();
    }
    TacticalMessage(1190, this).F32(duration).ServerSend();
}

void TShip::StartShipBlast()
{
    TShotPool* pool = ShotPoolOf(Scene);
    if (!pool)
        return;
    TShot* blast = pool->Get();
    if (!blast->InitShipExplosion(this))
        pool->Put(blast);
}

bool TShip::UpdateWreck(float dt)
{
    const UShipClass* cls = Class();
    if (!cls || !Scene)
        return false;
    FinalTime += dt;
    if (FinalTime < FinalDur) {
        if (cls->ImpactEfx.Id != 0 && Scene->Owner) {
            ExplTime -= dt;
            if (ExplTime <= 0.0f) {
                ExplTime = 0.2f + 0.2f * VisualRandUnit();
                const Vec3 at = RandomHullPoint(VisualRand);
                const float size = (FinalDur > 0.0f ? Radius() / FinalDur : 0.0f) * (2.5f + 1.5f * VisualRandUnit()) *
                                   cls->ImpactEfx.Param * FinalTime / 600.0f;
                if (SEfx* fx = Scene->AddEffect(cls->ImpactEfx.Id, size, &at, nullptr)) {
                    std::copy(CivColors[0], CivColors[0] + 4, fx->TintA);
                    std::copy(CivColors[1], CivColors[1] + 4, fx->TintB);
                    fx->Velocity = Velocity + (Scene->Hub ? HubPullVec * 2.0f : Vec3{});
                }
            }
        }
        return false;
    }
    if (MarkedForDeletion)
        return true;
    if (cls->CollapseTo == 0) {
        StartShipBlast();
        DelEvent = 5;
    } else {
        // The ship collapses into a wreck of another class where it is; a failure is tried again next
        // frame.
        TShip* rest = Scene->CreateShipOfClass(cls->CollapseTo, RaceIndex(), UShipPtr->Parent(), false, 0);
        if (!rest)
            return true;
        // The new ship takes the old one's identity, what the races know of it and its motion, where it is.
        if (!rest->TakeOverState(this, Vec3{}))
            rest->SetPosition(Position(),
                              Vec3{UShipPtr->Orientation[0], UShipPtr->Orientation[1], UShipPtr->Orientation[2]});
        if (!rest->Ufo) {
            rest->SetBehaviour(2);
            rest->UShipPtr->ConstRot[0] = rest->UShipPtr->ConstRot[1] = rest->UShipPtr->ConstRot[2] = 0.0f;
        } else {
            rest->SetReserveTotal(1.0f);
            rest->Ufo->Place(1.0f, false, nullptr);
        }
        DelEvent = -1;
        if (Scene->ScriptEvents) {
            ScriptArgs args;
            args.SetVar("result", cScriptObject::IdValue(rest));
            RaiseShipEvent(this, &args, "Collapsed", -1, nullptr);
        }
    }
    DelUShip = 1;
    MarkedForDeletion = 1;
    return true;
}
