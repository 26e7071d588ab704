// A launcher's squadron: the squad code and target its crafts follow, launching crafts from the bay,
// sending them home, moving the launcher with its squadron to another ship, and the messages that
// carry the orders between server and clients.
#include <cstring>
#include <vector>

#include "basic/core/log.h"
#include "script/core/script.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Orders from the wire and from callers pass this test before the code is narrowed to a byte or
// stored as Mode.
bool ValidCode(int32_t code) { return code >= 0 && code < SquadCode::Count; }

// The shots of the launcher, copied, so that a shot may leave the list while they are visited.
std::vector<TShot*> ShotsOf(const TWeapon& weapon)
{
    std::vector<TShot*> shots;
    for (TShot* s = weapon.Shots.First; s; s = s->Next)
        shots.push_back(s);
    return shots;
}

// A craft that flies free: its node is on and it is not docking.
bool InSpace(const TShip* craft) { return craft && craft->SObject::Enabled && craft->State.Docking == 0; }

// The squad commands reach the launcher through these.
int32_t LinkKind(const TDevice* device)
{
    const TWeapon* w = device ? const_cast<TDevice*>(device)->AsWeapon() : nullptr;
    return w && w->IsLauncher() ? w->WeaponKind() : 0;
}
bool LinkAllowsCode6(const TDevice* device)
{
    const TWeapon* w = device ? const_cast<TDevice*>(device)->AsWeapon() : nullptr;
    return w && w->AttackBAllowed;
}
bool LinkSquadronsOut(const TDevice* device)
{
    const TWeapon* w = device ? const_cast<TDevice*>(device)->AsWeapon() : nullptr;
    return w && w->AnyCraftInSpace();
}
bool LinkIsMecha(const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    return type && type->Weapon.Start.A == ShotKind::StartMecha;
}
void LinkSetMode(TDevice* device, int32_t code, cScriptObject* target, bool request)
{
    if (TWeapon* w = device ? device->AsWeapon() : nullptr)
        w->SetMode(code, target, request);
}
void LinkTransfer(TDevice* device, TShip* ship, bool request)
{
    if (TWeapon* w = device ? device->AsWeapon() : nullptr)
        w->SetTransferTarget(ship, request);
}

// The lambda runs during static initialisation and fills the six SquadLauncherLink hooks, so squad
// commands reach a launcher without calling TWeapon directly. SetMode mentions the constant to
// keep it in use.
const bool Registered = [] {
    SquadLauncherLink::LauncherKind = LinkKind;
    SquadLauncherLink::AllowsCode6 = LinkAllowsCode6;
    SquadLauncherLink::SquadronsOut = LinkSquadronsOut;
    SquadLauncherLink::IsMecha = LinkIsMecha;
    SquadLauncherLink::SetSquadCommand = LinkSetMode;
    SquadLauncherLink::SetTransferTarget = LinkTransfer;
    return true;
}();

}  // namespace

// ---- the order ---------------------------------------------------------------------------------------------

bool TWeapon::AcceptsSquadCode(int32_t code) const
{
    if (!ValidCode(code))
        return false;
    // ReceiveSetMode asks this for orders sent by a client; SetMode itself checks just the code's
    // range, so the launcher's own internal orders skip these limits.
    switch (WeaponKind()) {
    case ShotKind::EndBoarding:
        return code == SquadCode::Home || code == SquadCode::Close || code == SquadCode::Attack ||
               code == SquadCode::Transfer;
    case ShotKind::EndStation:
        return code == SquadCode::Home || code == SquadCode::Close || code == SquadCode::Transfer;
    case ShotKind::EndFighter:
    // AttackB is the one code that needs a permission. With AttackBAllowed false, a fighter
    // launcher still takes Guard or Attack but refuses AttackB.
    case ShotKind::EndDrain: return code != SquadCode::AttackB || AttackBAllowed;
    default: return false;
    }
}

// Gives the squadron a new order. The early exits come in a fixed sequence: bad code, order parked
// by a transfer, client request, no change, mecha ban. Past them the state is stored, the crafts
// react and the server tells its clients.
void TWeapon::SetMode(int32_t mode, cScriptObject* target, bool request)
{
    (void)Registered;
    if (!ValidCode(mode)) {
        LogPrint("TWeapon::SetMode: squad code %d is refused (0..7)\n", int(mode));
        return;
    }
    // While a transfer is pending the order is parked instead of applied. CompleteTransfer and
    // CancelTransfer replay it through this method, and both clear TransferringTo first, or the
    // replay would be parked again.
    if (!NetIsClient() && TransferringTo) {
        tfMode = mode;
        tfTarget = target;
        return;
    }
    // A client's request changes nothing locally. The order takes effect here when the server's
    // own message comes back through ReceiveSetMode with request false.
    if (request && NetIsClient()) {
        TacticalMessage(3100, this).U8(uint8_t(mode)).Object(target).Replicate(true);
        return;
    }
    // These two codes carry no target. Dropping it before the comparison below makes a repeated
    // Home with some target count as no change.
    if (mode == SquadCode::Home || mode == SquadCode::Patrol)
        target = nullptr;
    if (mode == Mode && target == Target)
        return;
    // Home is exempt from the ban, so crafts that are already out can still be recalled. The order
    // is refused even when no script is there to hear the event.
    const UDeviceType* type = Type();
    if (type && type->Weapon.Start.A == ShotKind::StartMecha && Ship && Ship->MechaEmitDisabled &&
        mode != SquadCode::Home) {
        if (Scene && Scene->ScriptEvents && ActiveMissionScript) {
            ScriptArgs args;
            args.SetVar("ship", cScriptObject::IdValue(Ship));
            args.SetVar("squadron", cScriptObject::IdValue(this));
            ActiveMissionScript->RaiseEvent(&args, "ForbiddenMechaEmitAttempted", true);
        }
        return;
    }
    Mode = mode;
    // Both targets are set together because UpdateLauncher decides by EngagedTarget, while the
    // no-change test above compares Target.
    Target = EngagedTarget = target;
    PlayerCommand = TCommand::FindBySquadIndex(mode);
    // An update of zero seconds lets the crafts react to the order at once, and one that returns
    // false ends its shot. The copied list may hold a shot that has left by its turn, so
    // membership is tested before the pointer is used.
    for (TShot* s : ShotsOf(*this))
        if (Shots.Contains(s) && !s->UpdateCraft(0.0f))
            s->Finish();
    if (NetIsServer())
        TacticalMessage(3100, this).U8(uint8_t(mode)).Object(target).ServerSend();
}

// Sets the order to Home without updating the crafts as SetMode does, so no shot is finished and
// the Shots list is left alone during the call.
void TWeapon::OrderHomeLater()
{
    if (!NetIsClient() && TransferringTo) {
        tfMode = SquadCode::Home;
        tfTarget = nullptr;
        return;
    }
    // The targets are cleared even if the squadron is already on Home; in that case no message
    // follows.
    Target = EngagedTarget = nullptr;
    if (Mode == SquadCode::Home)
        return;
    Mode = SquadCode::Home;
    PlayerCommand = TCommand::FindBySquadIndex(Mode);
    if (NetIsServer())
        TacticalMessage(3100, this).U8(uint8_t(Mode)).Object(nullptr).ServerSend();
}

// ---- transfers ---------------------------------------------------------------------------------------------

void TWeapon::SetTransferTarget(TShip* ship, bool request)
{
    if (request && NetIsClient()) {
        TacticalMessage(3056, this).Object(ship).Replicate(true);
        return;
    }
    if (!ship || ship == Ship)
        return;
    // Chooses the order to resume after the move. A squadron on Attack keeps attacking and has
    // Attack parked. A second transfer request only changes the destination and keeps the order
    // parked first. A squadron at Home is sent out by the other branch.
    if (Mode != SquadCode::Home || TransferringTo) {
        if (!TransferringTo) {
            tfMode = Mode;
            tfTarget = Target;
        }
    } else {
        // Close on the new ship makes UpdateLauncher empty the bay towards it, and the parked Home
        // then brings the crafts in there. This must run before TransferringTo is set, or SetMode
        // would park Close instead of applying it.
        SetMode(SquadCode::Close, ship, false);
        tfMode = SquadCode::Home;
        tfTarget = nullptr;
    }
    // Race 0 counts as a race, hence the test for 0 or more. The universe ship and the tactical
    // ship of a craft are changed together so that they agree.
    if (Ship && Ship->TransportRace >= 0 && Ship->UShipPtr && Ship->UShipPtr->Race) {
        for (TShot* s = Shots.First; s; s = s->Next)
            if (s->Body && s->Body->UShipPtr) {
                s->Body->UShipPtr->SetRace(Ship->TransportRace);
                s->Body->TransportRace = Ship->TransportRace;
            }
    }
    // From here on new orders are parked, and UpdateLauncher waits for AllCraftsOut before it
    // completes the move.
    TransferringTo = ship;
    if (NetIsServer())
        TacticalMessage(3056, this).Object(ship).ServerSend();
}

void TWeapon::CompleteTransfer()
{
    TShip* to = TransferringTo;
    if (!to)
        return;
    // Shots without a body, or with a body whose node is off, are ended here so that they are not
    // carried over to the new ship.
    for (TShot* s : ShotsOf(*this))
        if (!s->Body || !s->Body->SObject::Enabled)
            s->Finish();
    TransferringTo = nullptr;
    AttachTo(to);
    // AttachTo can refuse, for example when the new ship has no room, and then Ship is unchanged.
    // The shots follow only a move that took place, while the parked order is resumed either way.
    if (Ship == to)
        for (TShot* s = Shots.First; s; s = s->Next)
            s->Ship = to;
    SetMode(tfMode, tfTarget, false);
}

void TWeapon::CancelTransfer()
{
    if (!TransferringTo)
        return;
    // Cleared before SetMode so that the parked order is applied. For a squadron that started from
    // Home this replaces Close with Home and calls the crafts back.
    TransferringTo = nullptr;
    SetMode(tfMode, tfTarget, false);
}

// ---- the crafts -----------------------------------------------------------------------------------------------

bool TWeapon::AllCraftsOut() const
{
    // With a craft left in the bay the answer is no at once. With Ammo 0 and three crafts, a
    // single one still docking also gives false; an empty bay with no shots gives true.
    if (Ammo() > 0)
        return false;
    for (const TShot* s = Shots.First; s; s = s->Next)
        if (s->Body && (!s->Body->SObject::Enabled || s->Body->State.Docking != 0))
            return false;
    return true;
}

bool TWeapon::AnyCraftInSpace() const
{
    for (const TShot* s = Shots.First; s; s = s->Next)
        if (InSpace(s->Body))
            return true;
    return false;
}

int32_t TWeapon::CraftsInFlight() const
{
    // Counts every shot that has a body, including crafts that are docking or switched off, so the
    // result can be above zero while AnyCraftInSpace is false.
    int32_t n = 0;
    for (const TShot* s = Shots.First; s; s = s->Next)
        if (s->Body)
            ++n;
    return n;
}

bool TWeapon::LaunchCraft()
{
    if (Ammo() <= 0 || !Scene)
        return false;
    TShotPool* pool = ShotPoolOf(Scene);
    if (!pool)
        return false;
    TShot* shot = pool->Get();
    // A refused launch hands the shot back to the pool, since nothing else would hold it.
    if (!shot->Launch(this)) {
        pool->Put(shot);
        return false;
    }
    return true;
}

void TWeapon::WarnSquadronEmpty()
{
    if (Ship && Ship->IsPlayerRace())
        RaiseShipWarning(Ship, 34);
    TacticalMessage(1174, this).ServerSend();
}

void TWeapon::UpdateLauncher()
{
    if (NetIsClient() || !Ship || !Scene)
        return;
    // Done first because it can change Ship, Mode and EngagedTarget, which the rest of the update
    // reads.
    if (TransferringTo && AllCraftsOut())
        CompleteTransfer();
    // Launches wait for the energy tick, so at most one craft leaves per tick. The return to Home
    // on a lost target does not wait.
    const bool tick = Scene->EnergyTick != 0;
    const int32_t kind = WeaponKind();
    const bool hasTarget = EngagedTarget != nullptr;
    if (kind == ShotKind::EndBoarding || kind == ShotKind::EndDrain || kind == ShotKind::EndStation) {
        if (Mode == SquadCode::Close || Mode == SquadCode::Attack) {
            if (!hasTarget)
                SetMode(SquadCode::Home, nullptr, false);
            else if (tick)
                LaunchCraft();
        }
    } else if (kind == ShotKind::EndFighter) {
        switch (Mode) {
        case SquadCode::Close:
        case SquadCode::Guard:
            if (!hasTarget)
                SetMode(SquadCode::Home, nullptr, false);
            else if (tick)
                LaunchCraft();
            break;
        case SquadCode::Patrol:
            if (tick)
                LaunchCraft();
            break;
        case SquadCode::Attack:
        case SquadCode::AttackB:
            if (!hasTarget) {
                SetMode(SquadCode::Home, nullptr, false);
            } else if (Ammo() > 0) {
                if (tick)
                    LaunchCraft();
            } else if (EngagedTarget->AsShip()) {
                // Some craft still armed with the weapon the order uses keeps the squadron out.
                bool armed = false;
                // Reached only with an empty bay and a ship as target. With no shots out the loop
                // leaves armed false, which also ends the attack.
                for (const TShot* s = Shots.First; s && !armed; s = s->Next) {
                    // AttackB counts the secondary weapon and falls back to the primary only when
                    // there is none. A craft with an empty secondary and 40 rounds in its primary
                    // is therefore not armed for AttackB.
                    const TWeapon* w = Mode == SquadCode::Attack ? s->PrimWeapon
                                       : s->SecWeapon            ? s->SecWeapon
                                                                 : s->PrimWeapon;
                    armed = w && w->Ammo() > 0;
                }
                if (!armed) {
                    SetMode(SquadCode::Home, nullptr, false);
                    WarnSquadronEmpty();
                }
            }
            break;
        default: break;
        }
    }
    // A launcher with an empty bay and no craft out is gone (it was its crafts). Not while a saved game
    // loads: the battle is being built again and the launcher's bay is filled from the save after that.
    if (Ammo() <= 0 && Shots.Count == 0 && !TransferringTo && !(TheUniverse && TheUniverse->LoadingGame))
        Remove();
}

// ---- messages ------------------------------------------------------------------------------------------------

bool TWeapon::ReceiveSetMode(TScene* scene, const uint8_t* m, size_t size, bool fromClient)
{
    // Bytes 2 and 3 name the launcher, byte 4 holds the code and bytes 5 and 6 name the target, so
    // the last read needs 7 bytes.
    if (!scene || !m || size < 7) {
        LogPrint("TWeapon: a squad order message of %zu bytes is refused (7 expected)\n", size);
        return false;
    }
    cScriptObject* o = SceneObjectByNet(scene, WireU16(m, 2));
    TWeapon* weapon = o ? o->AsWeapon() : nullptr;
    const int32_t mode = m[4];
    // Number 0 means an order without a target. A nonzero number that finds no object is refused
    // rather than taken as no target.
    const uint16_t targetNumber = WireU16(m, 5);
    cScriptObject* target = SceneObjectByNet(scene, targetNumber);
    if (!weapon || !weapon->IsLauncher() || !ValidCode(mode) || (targetNumber && !target)) {
        LogPrint("TWeapon: a squad order for an unknown launcher, target or code %d is refused\n", int(mode));
        return false;
    }
    if (fromClient && !weapon->AcceptsSquadCode(mode)) {
        LogPrint("TWeapon: squad code %d is refused for this launcher\n", int(mode));
        return false;
    }
    // With request false the order is applied here instead of being sent on as a request; on the
    // server SetMode then passes it to the clients.
    weapon->SetMode(mode, target, false);
    return true;
}

bool TWeapon::ReceiveTransfer(TScene* scene, const uint8_t* m, size_t size, bool fromClient)
{
    (void)fromClient;
    if (!scene || !m || size < 6) {
        LogPrint("TWeapon: a transfer message of %zu bytes is refused (6 expected)\n", size);
        return false;
    }
    cScriptObject* o = SceneObjectByNet(scene, WireU16(m, 2));
    TWeapon* weapon = o ? o->AsWeapon() : nullptr;
    cScriptObject* s = SceneObjectByNet(scene, WireU16(m, 4));
    TShip* ship = s ? s->AsShip() : nullptr;
    // Unlike a squad order, a transfer has no form without an object, so a number that does not
    // lead to a ship is refused.
    if (!weapon || !weapon->IsLauncher() || !ship) {
        LogPrint("TWeapon: a transfer of an unknown launcher or to an unknown ship is refused\n");
        return false;
    }
    weapon->SetTransferTarget(ship, false);
    return true;
}
