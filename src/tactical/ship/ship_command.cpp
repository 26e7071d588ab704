// The ship's command state: the order script it runs, the player command and group that started it,
// the command behaviour the scripts read, and moving a ship to another race or player.
#include <cstring>

#include "script/core/script.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool LoadingSavedGameNow() { return TheUniverse && TheUniverse->LoadingGame; }

// Raises an order event in the ship's scope.
void RaiseOrderEvent(TShip* ship, cScript* order, ScriptArgs* args, const char* name)
{
    ship->PushScope();
    order->RaiseEvent(args, name, true);
    ship->PopScope();
}

}  // namespace

// Ends the running order step by step: the player command and its group first, then the
// ClearCommand event, then the script itself, and the ship's Order pointer last. Without an order
// it does nothing, and PlayerCommand stays as it is.
void TShip::ClearCommand()
{
    if (!Order || ClearingCommand)
        return;
    PlayerCommand = nullptr;
    if (PlayerCommandGroup) {
        TGroup* group = PlayerCommandGroup;
        // The link is emptied before UpdateLeader is called, so whatever that call reads on this
        // ship already shows it outside the group.
        PlayerCommandGroup = nullptr;
        group->UpdateLeader();
    }
    // While this flag is up, a ClearCommand or CancelCommand called from the event's handlers
    // returns at once, so the old script is not taken down twice.
    ClearingCommand = 1;
    cScript* order = Order;
    if (!LoadingSavedGameNow()) {
        ScriptArgs args;
        RaiseOrderEvent(this, order, &args, "ClearCommand");
    }
    // The event may have cleared the order already through a new command; the old script goes once.
    order->Detach();
    if (!order->Deleted)
        order->ScheduleDeletion();
    ClearingCommand = 0;
    // A handler may have started a new command through InitCommand, and Order then points at the
    // new script. Its pointer and commandid must survive, so both are reset only while Order is
    // still the old script.
    if (Order == order) {
        SetVar("commandid", 0.0f);
        Order = nullptr;
    }
}

void TShip::CancelCommand(bool request)
{
    if (!Order || ClearingCommand)
        return;
    // A client that only requests the cancel keeps its order here and sends message 3110 instead.
    if (!(NetIsClient() && request))
        ClearCommand();
    if (TacticalNet) {
        TacticalMessage message(3110, this);
        message.U16(0).Text("", 31).U8(255).U8(0);
        if (NetIsServer())
            message.ServerSend();
        else if (request)
            message.Replicate(true);
    }
    if (NetIsClient())
        return;
    if (!request && (IsPlayerRace() || RaceIndex() >= 50))
        SetIdle();
}

// SetIdle and CancelCommand can call each other. The chain ends once ClearCommand has emptied
// Order, because the inner CancelCommand then returns at its first test.
void TShip::SetIdle()
{
    if (NetTeam && TacticalNet && !TacticalNet->TeamCommandPanel(NetTeam)) {
        CancelCommand(false);
        if (AIUnit && AIUnit->DecisionMaker)
            AIUnit->DecisionMaker->SetPlayerControl(true);
    }
    if (TCommand* idle = TCommand::FindByName("Idle"))
        idle->Apply(this, nullptr, nullptr, false, true);
}

// The old order is cleared before the library is searched, so an unknown name leaves the ship
// without an order instead of with its previous one.
void TShip::InitCommand(const char* name, int32_t commandId, ScriptArgs* args)
{
    if (!AIUnit)
        return;
    ClearCommand();
    cScript* library = FindLibraryScript(CommandLibrary(), name);
    if (!library)
        return;
    auto* order = new cScript();
    order->Instantiate(library);
    Order = order;
    order->Attach(this);
    SetVar("commandid", float(commandId));
    if (!LoadingSavedGameNow() && args)
        RaiseOrderEvent(this, order, args, "CommandInit");
}

void TShip::SetCommandBehaviour(int32_t value, bool request)
{
    if (!NetIsClient() || !request) {
        if (value == PlayerCommandBehaviour)
            return;
        PlayerCommandBehaviour = value;
        if (PlayerCommand && Order) {
            ScriptArgs args;
            args.SetVar("Ship", IdValue(this));
            args.SetVar("CommandBehaviour", float(value));
            RaiseOrderEvent(this, Order, &args, "Beh_changed");
        }
    }
    if (TacticalNet)
        TacticalMessage(3111, this).U16(uint16_t(value)).Replicate(request);
}

// References to the ship are dropped and the old race's knowledge is recorded before the race
// changes. A false from EnterRaceAI comes after SetRace, so a false result does not prove that the
// race is unchanged.
bool TShip::ChangeRace(int32_t race)
{
    if (AIUnitIndex == 0 || race < 0 || race >= RaceCount || !TheUniverse || !Scene)
        return false;
    if (race == RaceIndex())
        return true;
    SetSelected(false);
    if (Scene->TargetShip == this)
        Scene->TargetShip = nullptr;
    for (TShip* s = Scene->ActiveShips.First; s;) {
        // The successor is read before CancelCommand runs script events, so the walk does not
        // depend on this ship's link afterwards.
        TShip* next = s->ListNext;
        float target = 0.0f;
        if (s != this && s->Order && s->RaceIndex() == race && s->GetVar("commandTarget", target) &&
            cScriptObject::FromValue(target) == this)
            s->CancelCommand(false);
        s = next;
    }
    const int32_t old = RaceIndex();
    if (old >= 0 && old < RaceCount) {
        Detected[old] = LastDetected[old] = 1;
        Identified[old] = LastIdentified[old] = 1;
        Scanned[old] = LastScanned[old] = 1;
        for (TDevice* d = Devices.First; d; d = d->Next)
            d->SetScanned(old, true);
    }
    ReleaseOrderAndUnit();
    UShipPtr->SetRace(race);
    if (UShipPtr->Behaviour != BehaviourWreck)
        SetBehaviour(0);
    SetRaceGhost(race, false);
    if (!EnterRaceAI())
        return false;
    Scene->CountShipsPerRace();
    return true;
}

bool TShip::SetPlayer(GPlayerRecord* player)
{
    if (!TacticalNet || CarrierShot)
        return false;
    BindPlayer(player);
    if (player) {
        // The player's slot number serves as the race index. A negative slot leaves the race
        // alone, and a null player is still announced, with the id 0.
        const int32_t slot = TacticalNet->PlayerSlot(player);
        if (slot >= 0 && !ChangeRace(slot))
            return false;
    }
    if (NetIsServer())
        TacticalMessage(1077, this).U32(player ? TacticalNet->PlayerId(player) : 0).ServerSend();
    return true;
}

void TShip::LeaveAIFormation()
{
    if (AIUnit && AIUnit->DecisionMaker && !AIUnit->DecisionMaker->LeadsFormation())
        AIUnit->DecisionMaker->StopFollowing();
}
