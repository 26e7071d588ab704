// The weapon: set-up and launch flags, targets and engaging, point defence, auto-engaging, charging,
// firing, its script properties and its saved keywords.
#include "tactical/device/tweapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/keywords.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/key_lines.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "script/core/script.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace { }  // namespace

// ---- the shot list -------------------------------------------------------------------------------------

void ShotList::Append(TShot* shot)
{
    if (!shot || Contains(shot))
        return;
    shot->Prev = Last;
    shot->Next = nullptr;
    if (Last)
        Last->Next = shot;
    else
        First = shot;
    Last = shot;
    ++Count;
}

void ShotList::Remove(TShot* shot)
{
    if (!Contains(shot))
        return;
    if (shot->Prev)
        shot->Prev->Next = shot->Next;
    else
        First = shot->Next;
    if (shot->Next)
        shot->Next->Prev = shot->Prev;
    else
        Last = shot->Prev;
    shot->Prev = shot->Next = nullptr;
    --Count;
}

bool ShotList::Contains(const TShot* shot) const
{
    for (const TShot* s = First; s; s = s->Next)
        if (s == shot)
            return true;
    return false;
}

// ---- turrets -----------------------------------------------------------------------------------------------

Vec3 TTurret::Muzzle(const TShip* ship) const { return ship ? Vec3TransformCoord(Position, ship->World) : Position; }

Vec3 TTurret::Direction(const TShip* ship) const
{
    const Vec3 d = ship ? Vec3TransformNormal(Forward, ship->World) : Forward;
    return Vec3IsZero(d) ? d : Vec3Normalize(d);
}

TTurret* TWeapon::Cannon(int32_t number)
{
    return number >= 1 && number <= CannonCount ? &Cannons[number - 1] : nullptr;
}

TTurret* TWeapon::ChooseCannon(const Vec3& point)
{
    const UDeviceType* type = Type();
    if (!type || !Ship)
        return nullptr;
    TTurret* best = nullptr;
    float bestAngle = 0.0f;
    for (int32_t i = 0; i < CannonCount; ++i) {
        TTurret& t = Cannons[i];
        const Vec3 to = point - t.Muzzle(Ship);
        const Vec3 f = t.Direction(Ship);
        if (Vec3IsZero(to) || Vec3IsZero(f))
            continue;
        const float angle = std::acos(std::clamp(Vec3Dot(Vec3Normalize(to), f), -1.0f, 1.0f));
        if (angle > type->Weapon.CannonMaxFireAng)
            continue;
        if (!best || angle < bestAngle) {
            best = &t;
            bestAngle = angle;
        }
    }
    return best;
}

// ---- set-up ------------------------------------------------------------------------------------------------

TWeapon::TWeapon() { Kind = NodeKind::Weapon; }

TWeapon::~TWeapon()
{
    // Its shots fly on without it; then every holder hears of the weapon while it is a weapon still (a
    // launcher leaves the HUD's selection and panels as a launcher).
    while (Shots.First) {
        TShot* s = Shots.First;
        Shots.Remove(s);
        s->Ship = nullptr;
        s->Weapon = nullptr;
    }
    LeaveBattle();
    if (Scene && Scene->FollowedWeapon == this)
        Scene->FollowedWeapon = nullptr;
    ReleaseScanBeam();
    if (Ship && Ship->ScannerDevice == this)
        Ship->ScannerDevice = nullptr;
}

int32_t TWeapon::WeaponKind() const
{
    const UDeviceType* type = Type();
    return type ? type->Weapon.End.A : 0;
}

bool TWeapon::IsLauncher() const
{
    const int32_t k = WeaponKind();
    return k == ShotKind::EndBoarding || k == ShotKind::EndFighter || k == ShotKind::EndDrain ||
           k == ShotKind::EndStation;
}

bool TWeapon::Init(TShip* ship, UDevice* device)
{
    if (!TDevice::Init(ship, device))
        return false;
    Kind = NodeKind::Weapon;
    const UDeviceType* type = Type();
    if (!type)
        return false;
    const WeaponFields& w = type->Weapon;
    if (IsLauncher())
        LauncherIndex = ++ship->SquadronIndex;
    if (IsScanner())
        ship->ScannerDevice = this;
    const float period = TheUniverse ? TheUniverse->EnergySystem.Period : 0.0f;
    const bool fast = w.Charge > 0.0f && type->EnergyIn / w.Charge * period < 1.0f;
    ReliableLaunch = !(WeaponKind() == ShotKind::EndDirect && w.Travel.A != ShotKind::TravelMecha &&
                       w.Travel.A != ShotKind::TravelCraft && fast);
    ReplicateLaunch = !(ship->UShipPtr && ship->UShipPtr->Behaviour == 3 && !ReliableLaunch);
    SimulateHere = !(NetIsClient() && ReplicateLaunch);
    ContFire = type->Crisis == 0.0f && w.Blinder == 0.0f;
    // One turret per turret point of the mount; a mount with more than eight keeps the first eight.
    CannonCount = 0;
    if (Mount)
        for (int32_t i = 0; i < Mount->PointCount && CannonCount < MaxTurrets; ++i) {
            TTurret& t = Cannons[CannonCount];
            t.Number = ++CannonCount;
            t.Position = Mount->Points[i].Position;
            t.Forward = Vec3IsZero(Mount->Points[i].Direction) ? Vec3{0.0f, 1.0f, 0.0f}
                                                               : Vec3Normalize(Mount->Points[i].Direction);
        }
    // A weapon that cannot charge or reach anything is kept but never fires; say so once.
    if (!IsLauncher() && WeaponKind() != ShotKind::EndScanner &&
        (!(type->EnergyIn >= 0.0f) || !(w.Charge > 0.0f) ||
         (w.Travel.A == ShotKind::TravelBeam && !(w.Travel.B > 0.0f)) ||
         ((w.Travel.A == ShotKind::TravelProjectile || w.Travel.A == ShotKind::TravelRam) && !(w.Travel.B > 0.0f))))
        LogPrint("TWeapon::Init: device type %s has no usable charge, range or speed; it never fires\n", type->Key);
    return true;
}

// ---- switching and targets ------------------------------------------------------------------------------

bool TWeapon::SetActive(bool on, bool request)
{
    // A launcher is never switched itself: switching it off calls its squadron home.
    if (IsLauncher()) {
        if (!on)
            SetMode(SquadCode::Home, nullptr, request);
        return false;
    }
    if (!on && NetApplies(request)) {
        EnergyStored = 0.0f;
        EngagedTarget = nullptr;
        Target = nullptr;
    }
    const bool done = TDevice::SetActive(on, request);
    if (done) {
        DeactOnFire = 0;
        FollowsRun = 0;
        if (!on)
            HandPicked = 0;
        const UDeviceType* type = Type();
        if (on && type && type->Weapon.Purpose[5])
            EnergyStored = RandUnit() * type->EnergyIn;
    }
    return done;
}

void TWeapon::ForgetObject(const cScriptObject* object)
{
    if (!object)
        return;
    const bool aimed = Target == object || EngagedTarget == object;
    if (IsLauncher()) {
        if (tfTarget == object) {
            tfMode = SquadCode::Home;
            tfTarget = nullptr;
        }
        if (TransferringTo && static_cast<const cScriptObject*>(TransferringTo) == object)
            CancelTransfer();
        if (aimed) {
            Target = EngagedTarget = nullptr;
            // The carrier itself or one of the squadron's crafts is being released: calling the
            // crafts home now would dock them at the carrier that goes, or take a guide for the
            // craft that goes.
            bool own = object == static_cast<const cScriptObject*>(Ship);
            for (const TShot* s = Shots.First; s && !own; s = s->Next)
                own = s->Body && object == static_cast<const cScriptObject*>(s->Body);
            if (own)
                OrderHomeLater();
            else
                SetMode(SquadCode::Home, nullptr, false);
        }
        return;
    }
    if (!aimed)
        return;
    const UDeviceType* type = Type();
    if (!(type && type->Weapon.Purpose[5]))
        SetActive(false, false);
    // Switching off may be refused (a disabled device); the pointers go in any case.
    Target = EngagedTarget = nullptr;
}

void TWeapon::ForgetEverything()
{
    Target = EngagedTarget = nullptr;
    tfTarget = nullptr;
    TransferringTo = nullptr;
}

void TWeapon::SetTarget(cScriptObject* object, bool request)
{
    if (NetApplies(request)) {
        if (object == Target && object == EngagedTarget)
            return;
        if (!IsLauncher() && object && !IsActive())
            return;
        EngagedTarget = Target = object;
        FollowsRun = 0;  // an order's target: the weapon no longer just follows the attack run
        HandPicked = request && object;  // asked for by the player or a script
        // A scanner starts on a new target from nothing: its beam fades in again.
        if (IsScanner() && object)
            ScanFade = 1.0f;
    }
    TacticalMessage(3090, this).Object(object).Replicate(request);
}

int32_t TWeapon::Ammo() const { return UDev ? UDev->Count : 0; }

void TWeapon::SetAmmo(int32_t count)
{
    if (UDev)
        UDev->Count = std::max(0, count);
}

int32_t TWeapon::GetAmmoCount() const
{
    int32_t n = Ammo();
    for (const TShot* s = Shots.First; s; s = s->Next)
        if (s->Body || (Scene && Scene->Dying))
            n += int32_t(s->Count);
    return n;
}

float TWeapon::Charge(float amount)
{
    const UDeviceType* type = Type();
    if (!type || !(amount > 0.0f) || !std::isfinite(amount))
        return 0.0f;
    // A scanner gathers only while its beam is fully shown, at the rate the target allows.
    if (IsScanner()) {
        if (ScanFade > 0.0f || !EngagedTarget)
            return 0.0f;
        const float factor = ComputeScanFactor();
        const float room = std::max(0.0f, type->EnergyIn - EnergyStored);
        const float taken = std::min(room, amount * factor);
        EnergyStored += taken;
        return factor > 0.0f ? std::min(amount, taken / factor) : 0.0f;
    }
    const float room = std::max(0.0f, type->EnergyIn - EnergyStored);
    const float taken = std::min(room, amount);
    EnergyStored += taken;
    return taken;
}

// ---- firing ------------------------------------------------------------------------------------------------

void TWeapon::Fire(int32_t count)
{
    const UDeviceType* type = Type();
    if (!type || !Ship || !Scene || IsLauncher())
        return;
    if (Ship->Cloaking > 0.0f)
        return;
    if (WeaponKind() == ShotKind::EndScanner)
        return;
    TShip* target = EngagedTarget ? EngagedTarget->AsShip() : nullptr;
    if (!target)
        return;
    RangeClass = Ship->UShipPtr && Ship->UShipPtr->Distant ? 3 : Ship->RangeCategoryTo(target);
    const int32_t shots = count * std::max(1, type->Weapon.GroupFire);
    TShotPool* pool = ShotPoolOf(Scene);
    if (!pool)
        return;
    for (int32_t i = 0; i < shots && Ammo() > 0; ++i) {
        TShot* shot = pool->Get();
        if (!shot->Launch(this)) {
            pool->Put(shot);
            return;
        }
    }
    // "Stop after the next firing" is the AI's word on a gun it had no target for: a weapon the
    // player or a script has since aimed by hand is no longer the AI's, and it fires on at the pick
    // (the pick finds such a gun still on, so no switching on has cleared the word).
    if (!ContFire || (DeactOnFire && !HandPicked))
        SetActive(false, false);
    if (Scene->ScriptEvents && FiredEvent) {
        ScriptArgs args;
        args.SetVar("location", cScriptObject::IdValue(this));
        RaiseShipEvent(Ship, &args, "Fired", Ship->RaceIndex(), nullptr);
    }
}

TShip* TWeapon::ChoosePointDefenceTarget() const
{
    const UDeviceType* type = Type();
    if (!type || !Scene || !Ship)
        return nullptr;
    TShip* best = nullptr;
    float bestScore = 0.0f;
    // Reach is measured from the first turret's muzzle, or from the ship when it has no turrets.
    const Vec3 from = CannonCount > 0 ? Cannons[0].Muzzle(Ship) : Ship->Position();
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
        // Crafts whose own logic holds them back (station keepers while they probe) are left alone.
        if (s == Ship || !s->CarrierShot || s->CarrierShot->FlakDisabled || s->Ufo || !s->SObject::Enabled ||
            s->State.Condition >= 2 || s->State.Docking != 0 || s->State.Launching || !Ship->IsEnemyOf(s))
            continue;
        const int32_t kind = s->CraftKind;
        const int32_t bit = kind == 3 ? 4 : kind == 5 ? 1 : kind == 6 ? 8 : 2;
        if (!(Ship->FlakTargets & bit))
            continue;
        const float d = Vec3Distance(from, s->Position());
        if (d > type->Weapon.AutoDistance)
            continue;
        const float score = d + (kind == 6 ? 20000.0f : kind == 3 ? 0.0f : 10000.0f);
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

void TWeapon::Update(float dt)
{
    if (!Ship || !Ship->SObject::Enabled)
        return;
    // A launcher's engaged target is its squadron's order, set with the squad code.
    if (IsLauncher()) {
        UpdateLauncher();  // may remove the launcher: nothing after it
        return;
    }
    // The engaged target: a ship of another race only once the ship's race has detected it.
    TShip* targetShip = Target ? Target->AsShip() : nullptr;
    const int32_t race = Ship->RaceIndex();
    if (race >= 0 && (!targetShip || targetShip->RaceIndex() == race || targetShip->Detected[race]))
        EngagedTarget = Target;
    else
        EngagedTarget = nullptr;

    TDevice::Update(dt);
    if (IsScanner()) {
        UpdateScanner(dt);
        return;
    }
    if (Ship->State.Condition >= 1 || Condition > 0)
        return;
    if (Ammo() <= 0 && IsActive())
        SetActive(false, false);
    if (Suspend > 0.0f) {
        Suspend -= dt;
        return;
    }
    if (!Scene || !Scene->EnergyTick)
        return;
    const UDeviceType* type = Type();
    if (!type)
        return;
    if (type->Weapon.Purpose[5]) {
        if (IsActive() && race >= 0 && Ship->State.Docking == 0) {
            if (const TShot* own = Ship->CarrierShot) {
                // A craft defends itself against the craft of another race that its own shot is after.
                TShip* prey = own->Target;
                Target = prey && prey->CarrierShot && prey->RaceIndex() != race ? prey : nullptr;
            } else
                Target = ChoosePointDefenceTarget();
            EngagedTarget = Target;
        }
    } else if (SimulateHere && type->Weapon.AutoDistance > 0.0f) {
        // Follow the ship's attack run: the first closing rule of mode 2 on a ship of another race.
        // While the run lasts the weapon stays on and charges; it engages the run's ship once that is
        // within reach. Switching off empties the weapon, so a weapon switched off whenever the ship
        // swings out of reach would never hold a charge on the next pass. Only a weapon the run itself
        // switched on goes off when the run ends: one an order switched on keeps its order.
        const ClosingRule* rule = Ship->State.ClosingCount > 0 ? &Ship->State.Closings[0] : nullptr;
        TShip* run = rule && rule->Mode == 2 ? rule->Ship : nullptr;
        if (run && !run->CarrierShot && run->RaceIndex() >= 0 && run->RaceIndex() != race) {
            float range = type->Weapon.AutoDistance;
            if (run->IsLarge && TheUniverse)
                range = TheUniverse->Cats.Ranges[2].Upper;
            if (!IsActive() && SetActive(true, false))
                FollowsRun = 1;
            // A target chosen by the player, an order or a script stays the weapon's target, even while
            // it is out of sight (then nothing is engaged): the run's ship does not replace it.
            if (FollowsRun || !Target) {
                const bool inReach = Vec3Distance(Ship->Position(), run->Position()) <= range;
                Target = EngagedTarget = inReach ? run : nullptr;
            }
        } else if (FollowsRun) {
            SetActive(false, false);
        }
    }
    if (!SimulateHere || !IsActive() || !EngagedTarget)
        return;
    // A weapon made for a maneuver fires only while the ship's formation flies it, formed.
    if (type->Maneuver != 0) {
        const TFormation* f = Ship->Formation;
        if (!f || f->Maneuver != type->Maneuver || !f->Formed)
            return;
    }
    if (EnergyStored >= type->EnergyIn && type->EnergyIn >= 0.0f && type->Weapon.Charge > 0.0f)
        Fire(1);
}

// ---- script properties and saved keywords ---------------------------------------------------------------

bool TWeapon::GetProperty(const char* name, float& value)
{
    const UDeviceType* type = Type();
    if (IdentEquals(name, "weapon")) {
        value = 1.0f;
    } else if (IdentEquals(name, "docktype")) {
        value = IsLauncher() ? 1.0f : 0.0f;
    } else if (IdentEquals(name, "contfire")) {
        value = ContFire;
    } else if (IdentEquals(name, "ammo")) {
        value = float(Ammo());
    } else if (IdentEquals(name, "count")) {
        value = float(GetAmmoCount());
    } else if (IdentEquals(name, "mode")) {
        value = float(Mode);
    } else if (IdentEquals(name, "target")) {
        value = cScriptObject::IdValue(Target);
    } else if (IdentEquals(name, "hullvalue")) {
        value = type && type->Weapon.Purpose[2] ? 1.0f : 0.0f;
    } else if (IdentEquals(name, "devicevalue")) {
        value = type && type->Weapon.Purpose[3] ? 1.0f : 0.0f;
    } else if (IdentEquals(name, "shieldvalue")) {
        value = type && type->Weapon.Purpose[1] ? 1.0f : 0.0f;
    } else {
        return TDevice::GetProperty(name, value);
    }
    return true;
}

bool TWeapon::SetProperty(const char* name, float value)
{
    if (IdentEquals(name, "contfire")) {
        ContFire = value != 0.0f;
    } else if (IdentEquals(name, "mode")) {
        if (IsLauncher())
            SetMode(int32_t(value), Target, false);
        else
            Mode = int32_t(value);
    } else if (IdentEquals(name, "target")) {
        cScriptObject* object = cScriptObject::FromValue(value);
        if (object) {
            float isShip = 0.0f;
            if (!object->GetVar("ship", isShip) || isShip == 0.0f)
                return true;
        }
        SetTarget(object, false);
    } else {
        return TDevice::SetProperty(name, value);
    }
    return true;
}

bool TWeapon::ReadState(InFile& in, const char* keyword)
{
    if (IdentEquals(keyword, "ContFire")) {
        ContFire = in.ReadInt() != 0;
    } else if (IdentEquals(keyword, "DeactOnFire")) {
        DeactOnFire = in.ReadInt() != 0;
    } else if (IdentEquals(keyword, "FiredEvent")) {
        FiredEvent = in.ReadInt() != 0;
    } else if (IdentEquals(keyword, "FollowsRun")) {
        FollowsRun = 1;
    } else if (IdentEquals(keyword, "HandPicked")) {
        HandPicked = 1;
    } else if (IdentEquals(keyword, "EnergyStored")) {
        const float v = in.ReadFloat();
        EnergyStored = std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
    } else if (IdentEquals(keyword, "Mode")) {
        Mode = in.ReadInt();
    } else if (IdentEquals(keyword, "Target")) {
        Target = cScriptObject::FromId(uint32_t(in.ReadInt()));
    } else if (IdentEquals(keyword, "__Target")) {
        EngagedTarget = cScriptObject::FromId(uint32_t(in.ReadInt()));
    } else if (IdentEquals(keyword, "PlayerCommand")) {
        char name[TokenBufferSize];
        in.ReadString(name, sizeof name);
        PlayerCommand = TCommand::FindByName(name);
        if (!PlayerCommand)
            in.InputError("Player command not found");
    } else if (IdentEquals(keyword, "TransferringTo")) {
        const uint32_t id = uint32_t(in.ReadInt());
        cScriptObject* object = cScriptObject::FromId(id);
        if (id != 0 && (!object || !object->AsShip()))
            in.InputError("Not a ship");
        TransferringTo = object ? object->AsShip() : nullptr;
    } else if (IdentEquals(keyword, "tfMode")) {
        const int32_t v = in.ReadInt();
        if (v < 0 || v >= SquadCode::Count)
            in.InputError("Invalid squad code");
        tfMode = v;
    } else if (IdentEquals(keyword, "tfTarget")) {
        tfTarget = cScriptObject::FromId(uint32_t(in.ReadInt()));
    } else if (IdentEquals(keyword, "Suspend")) {
        const float v = in.ReadFloat();
        Suspend = std::isfinite(v) ? v : 0.0f;
    } else if (IdentEquals(keyword, "Precision")) {
        Precision = in.ReadFloat();
        HasPrecision = 1;
    } else {
        return TDevice::ReadState(in, keyword);
    }
    return true;
}

void TWeapon::WriteState(OutFile& out, const char* indent)
{
    TDevice::WriteState(out, indent);
    out.Printf("\n");
    PrintUnsignedLine(out, indent, "ContFire", unsigned(ContFire));
    PrintUnsignedLine(out, indent, "DeactOnFire", unsigned(DeactOnFire));
    PrintUnsignedLine(out, indent, "FiredEvent", unsigned(FiredEvent));
    // A weapon on only for the ship's attack run goes off with the run's end: without the mark a
    // loaded battle would leave it on. Written only when set, so blocks without it read as before.
    if (FollowsRun)
        PrintKeyLine(out, indent, "FollowsRun");
    if (HandPicked)
        PrintKeyLine(out, indent, "HandPicked");
    out.Printf("%sEnergyStored %.9G\n", indent, double(EnergyStored));
    PrintUnsignedLine(out, indent, "Mode", unsigned(Mode));
    PrintIdLine(out, indent, "Target", Target ? Target->Id() : 0u);
    PrintIdLine(out, indent, "__Target", EngagedTarget ? EngagedTarget->Id() : 0u);
    if (PlayerCommand)
        out.Printf("%sPlayerCommand \"%s\"\n", indent, PlayerCommand->Name());
    out.Printf("%sSuspend %.9G\n", indent, double(Suspend));
    if (HasPrecision)
        out.Printf("%sPrecision %.9G\n", indent, double(Precision));
    // A squadron on its way to another ship keeps going there, and takes up its order again after.
    if (TransferringTo) {
        PrintIdLine(out, indent, "TransferringTo", static_cast<cScriptObject*>(TransferringTo)->Id());
        PrintUnsignedLine(out, indent, "tfMode", unsigned(tfMode));
        PrintIdLine(out, indent, "tfTarget", tfTarget ? tfTarget->Id() : 0u);
    }
}
