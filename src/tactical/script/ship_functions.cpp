// The ship script functions (see ship_functions.h): creating, deleting and renaming tactical ships,
// their per-ship switches, who shoots at them, and what each race knows of them. A reference that
// names no tactical ship, a race outside 0..64 or a missing scene changes nothing and yields 0.
#include "tactical/script/ship_functions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/core/text.h"
#include "engine/fx/object_set.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/fleet_functions.h"
#include "tactical/fleet/traffic.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_functions.h"
#include "universe/entities/ship.h"

namespace {

// ---- creation and identity ------------------------------------------------------------------------

SCRIPT_FUNCTION(FnCreateShip, "createShip", 3, ArgNumeric, ArgNumeric, ArgText);
// Type, race and name are all read before the first check, so their script expressions run even
// when no battle is on. The result is the new ship's id, which a script can hand straight to the
// other functions here as argument 0.
float FnCreateShip::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const std::string name = TextArg(call->Arg(2), context);
    TScene* scene = ScriptScene();
    if (!scene)
        return RefuseCall(call, "no battle is running");
    // A negative race is how RaceArg reports one outside the range. It ends the call with a plain
    // 0, whereas a missing battle or a bad type goes through RefuseCall with a text.
    if (race < 0)
        return 0.0f;
    if (type < 0)
        return RefuseCall(call, "there is no ship type %d", type);
    TShip* ship = scene->CreateUShipAt(0, type, race, name.c_str(), 0, true);
    if (!ship)
        return RefuseCall(call, "no ship of type %d could be made", type);
    // This is the same flag that deleteShip sets on an existing ship; a ship made here carries it
    // from the start.
    ship->DelUShip = 1;
    // The announcement comes after the null check and after the flag is set, so it concerns a ship
    // that exists and is fully marked.
    ship->SendCreated(0, race);
    return cScriptObject::IdValue(ship);
}

SCRIPT_FUNCTION(FnDeleteShip, "deleteShip", 1, ArgNumeric);
// Nothing is freed here: the ship is marked and the object stays in place, so this call does not
// pull it from under the rule or event that is still running. The first call yields 1; another one
// while the mark stands is refused.
float FnDeleteShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    // A second removal (in the ship's own event, or twice in one rule) changes nothing.
    if (ship->MarkedForDeletion)
        return RefuseCall(call, "the ship \"%s\" leaves the battle already", ship->Name());
    ship->DelUShip = 1;
    ship->MarkedForDeletion = 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnRenameShip, "renameShip", 2, ArgNumeric, ArgText);
// The result is the ship's id, not 1, so the call can be nested where a ship is expected. The name
// expression is evaluated even if the ship turns out to be missing.
float FnRenameShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const std::string name = TextArg(call->Arg(1), context);
    // A tactical ship without a universe ship behind it cannot be renamed; it yields 0 without a
    // text.
    if (!ship || !ship->UShipPtr)
        return 0.0f;
    // SetName decides whether the name fits, and its false is reported as a length problem. The
    // number printed is the size of the std::string in bytes, so a multi-byte character counts
    // more than once.
    if (!ship->SetName(name.c_str()))
        return RefuseCall(call, "the name of %zu characters is too long", name.size());
    return cScriptObject::IdValue(ship);
}

SCRIPT_FUNCTION(FnMakeMainShip, "makeMainShip", 2, ArgNumeric, ArgText);
// Unlike renameShip this yields 1 for success, so the result cannot be used as a ship reference.
float FnMakeMainShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const std::string name = TextArg(call->Arg(1), context);
    if (!ship)
        return 0.0f;
    ship->MakeMainShip(name.c_str());
    return 1.0f;
}

// A byte switch of the ship: set to the flag (or to its opposite).
template <uint8_t TShip::*Field, bool Invert> float SetSwitch(const cExprNode* call, cScriptObject* context)
{
    // The argument places are fixed for every function built on this template: 0 is the ship, 1
    // the flag. The field is a template argument, so each script function gets its own instance
    // and needs no lookup at run time.
    TShip* ship = ShipArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!ship)
        return 0.0f;
    // Invert serves the fields that store "disabled" while the script says "enable". With Invert,
    // flag 1 gives true != true, so 0 is stored and the ability is on; flag 0 stores 1. Without
    // Invert the flag is stored as it is.
    ship->*Field = (on != Invert) ? 1 : 0;
    // The 1 means that the ship was found, not that the switch is on: switching off yields 1 as
    // well.
    return 1.0f;
}

SCRIPT_FUNCTION(FnAnimateShip, "animateShip", 2, ArgNumeric, ArgNumeric);
float FnAnimateShip::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::Animating, false>(call, context);
}
SCRIPT_FUNCTION(FnSetUndamageable, "setUndamageable", 2, ArgNumeric, ArgNumeric);
float FnSetUndamageable::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::Undamageable, false>(call, context);
}
SCRIPT_FUNCTION(FnEnableEvacBoats, "enableEvacBoats", 2, ArgNumeric, ArgNumeric);
// The field holds the opposite of the script's flag, hence the inverting form:
// enableEvacBoats(ship, 0) writes 1 to EvacBoatsDisabled.
float FnEnableEvacBoats::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::EvacBoatsDisabled, true>(call, context);
}
SCRIPT_FUNCTION(FnEnableFortPass, "enableFortPass", 2, ArgNumeric, ArgNumeric);
float FnEnableFortPass::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::FortPassDisabled, true>(call, context);
}

SCRIPT_FUNCTION(FnHideShip, "hideShip", 1, ArgNumeric);
// Hiding takes two steps: what the races see now is cleared, then detection is disabled for each
// of them. Both work on whole arrays, so the player's own race is treated like the others.
float FnHideShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    std::fill(std::begin(ship->Detected), std::end(ship->Detected), uint8_t(0));
    // This has the effect of detectEnable(ship, race, 0) for every race at once, since that
    // function writes the same table inverted.
    std::fill(std::begin(ship->DetectDisabled), std::end(ship->DetectDisabled), uint8_t(1));
    return 1.0f;
}

SCRIPT_FUNCTION(FnUnhideShip, "unhideShip", 2, ArgNumeric, ArgNumeric);
// The flag decides whether the ship is seen at once or merely becomes detectable again. With flag
// 0 after hideShip, Detected stays 0 for all races until something else sets it.
float FnUnhideShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const bool detected = FlagArg(call, 1, context);
    if (!ship)
        return 0.0f;
    if (detected)
        std::fill(std::begin(ship->Detected), std::end(ship->Detected), uint8_t(1));
    // Every race is enabled, including one that detectEnable had switched off before the ship was
    // hidden. The earlier per-race settings are not kept, so a script that needs them must set
    // them again afterwards.
    std::fill(std::begin(ship->DetectDisabled), std::end(ship->DetectDisabled), uint8_t(0));
    return 1.0f;
}

// ---- detection, identification and scanning ----------------------------------------------------------

SCRIPT_FUNCTION(FnFreezeRecon, "freezeReconState", 2, ArgNumeric, ArgNumeric);
// The script name freezeReconState has two forms that differ in the number of arguments. This one
// takes two and writes the flag for every race; the one with three changes a single race.
float FnFreezeRecon::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!ship)
        return 0.0f;
    std::fill(std::begin(ship->ScanFrozen), std::end(ship->ScanFrozen), uint8_t(on ? 1 : 0));
    return 1.0f;
}

// A per-race byte table of the ship := the flag (or its opposite).
template <uint8_t (TShip::*Table)[RaceCount], bool Invert>
float SetRaceFlag(const cExprNode* call, cScriptObject* context)
{
    // Arguments are ship, race and flag, in that order. The race is used directly as an index into
    // a table of RaceCount bytes, so the test for a negative race must stay ahead of the write.
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    if (!ship || race < 0)
        return 0.0f;
    (ship->*Table)[race] = (on != Invert) ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnFreezeReconRace, "freezeReconState", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnFreezeReconRace::Call(const cExprNode* call, cScriptObject* context)
{
    return SetRaceFlag<&TShip::ScanFrozen, false>(call, context);
}

SCRIPT_FUNCTION(FnDetectEnable, "detectEnable", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// The table stores "disabled", so detectEnable(ship, 3, 1) puts 0 into DetectDisabled[3] and a
// flag of 0 puts 1 there. What the race has detected so far is left as it is.
float FnDetectEnable::Call(const cExprNode* call, cScriptObject* context)
{
    return SetRaceFlag<&TShip::DetectDisabled, true>(call, context);
}

// Common body of setDetected, which passes fade as true, and setDetectedFaded, which passes false.
// The order is tables, letter, local display, message, and the message relies on the letter being
// settled by then.
float SetDetected(const cExprNode* call, cScriptObject* context, bool fade)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    if (!ship || race < 0)
        return 0.0f;
    // Current and last state are written together, so code that compares the two finds no change
    // of state left over from this call.
    ship->LastDetected[race] = ship->Detected[race] = on ? 1 : 0;
    // The letter is assigned when the race gains sight of the ship. On loss it is left alone and
    // goes out in the message as it stands.
    if (on)
        ship->AssignLetter(race);
    // The display values exist once per ship, not per race, so they follow the race that plays on
    // this machine. For any other race the tables and the message are all that changes.
    if (ship->Scene && race == ship->Scene->PlayerRaceIndex) {
        // With fade, the value is put at the end opposite to the new state: 0 for a ship that has
        // just been detected, 1 for one just lost. Without fade it keeps its present value.
        if (fade)
            ship->DetectedFade = on ? 0.0f : 1.0f;
        ship->SetRaceGhost(race, !on);
    }
    // Race, flag and letter go out as one byte each; the highest race, 64, fits. The message is
    // issued on each successful call, even if the state was the same before.
    TacticalMessage(1230, ship).U8(uint8_t(race)).U8(on ? 1 : 0).U8(uint8_t(ship->Letters[race])).ServerSend();
    return 1.0f;
}
SCRIPT_FUNCTION(FnSetDetected, "setDetected", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetDetected::Call(const cExprNode* call, cScriptObject* context) { return SetDetected(call, context, true); }
SCRIPT_FUNCTION(FnSetDetectedFaded, "setDetectedFaded", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetDetectedFaded::Call(const cExprNode* call, cScriptObject* context)
{
    return SetDetected(call, context, false);
}

// A per-race entry of the ship as a value.
template <class T, T (TShip::*Table)[RaceCount]> float GetRaceEntry(const cExprNode* call, cScriptObject* context)
{
    // A result of 0 can mean a stored 0, a missing ship or a bad race; the script cannot tell them
    // apart. The entry type is a parameter because Identified holds signed bytes, which may be
    // negative, while the other tables hold unsigned ones.
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    if (!ship || race < 0)
        return 0.0f;
    return float((ship->*Table)[race]);
}

SCRIPT_FUNCTION(FnGetDetected, "getDetected", 2, ArgNumeric, ArgNumeric);
float FnGetDetected::Call(const cExprNode* call, cScriptObject* context)
{
    return GetRaceEntry<uint8_t, &TShip::Detected>(call, context);
}

SCRIPT_FUNCTION(FnIdentEnable, "identEnable", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnIdentEnable::Call(const cExprNode* call, cScriptObject* context)
{
    return SetRaceFlag<&TShip::IdentDisabled, true>(call, context);
}

SCRIPT_FUNCTION(FnSetMisidentified, "setMisidentified", 2, ArgNumeric, ArgNumeric);
// Misidentification is one switch for the whole ship, so it takes no race, unlike identEnable and
// setIdentified.
float FnSetMisidentified::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::Misidentify, false>(call, context);
}

SCRIPT_FUNCTION(FnSetIdentified, "setIdentified", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// The third argument is a number, not a flag, and is stored in a signed byte. A state of -1 is
// kept as -1 and returned so by getIdentified, while in the message it travels as the byte 255.
float FnSetIdentified::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const int32_t state = IntArg(call, 2, context);
    if (!ship || race < 0)
        return 0.0f;
    ship->LastIdentified[race] = ship->Identified[race] = int8_t(state);
    TacticalMessage(1240, ship).U8(uint8_t(race)).U8(uint8_t(state)).ServerSend();
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetIdentified, "getIdentified", 2, ArgNumeric, ArgNumeric);
float FnGetIdentified::Call(const cExprNode* call, cScriptObject* context)
{
    return GetRaceEntry<int8_t, &TShip::Identified>(call, context);
}

SCRIPT_FUNCTION(FnScanEnableRace, "scanEnable", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnScanEnableRace::Call(const cExprNode* call, cScriptObject* context)
{
    return SetRaceFlag<&TShip::ScanDisabled, true>(call, context);
}

SCRIPT_FUNCTION(FnSetScanned, "setScanned", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetScanned::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    if (!ship || race < 0)
        return 0.0f;
    // The devices receive the same state as the ship, so the two do not contradict each other for
    // this race. A ship without devices skips the loop. The message below names just the ship,
    // race and flag.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        d->SetScanned(race, on);
    ship->LastScanned[race] = ship->Scanned[race] = on ? 1 : 0;
    TacticalMessage(1250, ship).U8(uint8_t(race)).U8(on ? 1 : 0).ServerSend();
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetScanned, "getScanned", 2, ArgNumeric, ArgNumeric);
float FnGetScanned::Call(const cExprNode* call, cScriptObject* context)
{
    return GetRaceEntry<uint8_t, &TShip::Scanned>(call, context);
}

SCRIPT_FUNCTION(FnFirstNotScanned, "firstnotscanned", 2, ArgNumeric, ArgNumeric);
// Walks the selection in its stored order and stops at the first ship whose Scanned entry for the
// race is 0. Selections belong to the calling object, so without a context there is nothing to
// search.
float FnFirstNotScanned::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t number = IntArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    if (!context || race < 0)
        return 0.0f;
    cSelection* s = context->GetSelection(number);
    for (int32_t i = 0; i < s->count; ++i) {
        // Items are kept as ids, so each is resolved anew. One that no longer leads to an object,
        // or leads to something other than a ship, is passed over: with a stale id, a scanned ship
        // and an unscanned ship, the third item is returned.
        cScriptObject* o = cScriptObject::FromId(s->items[i].id);
        TShip* ship = o ? o->AsShip() : nullptr;
        if (ship && !ship->Scanned[race])
            return cScriptObject::IdValue(ship);
    }
    // Reached for an empty selection as well as for one whose ships are all scanned.
    return 0.0f;
}

SCRIPT_FUNCTION(FnMakeFullyKnown, "makeFullyKnown", 1, ArgNumeric);
float FnMakeFullyKnown::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    ship->MakeFullyKnown();
    return 1.0f;
}

SCRIPT_FUNCTION(FnMakeKnownTo, "makeFullyKnown", 2, ArgNumeric, ArgNumeric);
// Second form of makeFullyKnown, picked by its two arguments: it reveals the ship to one race,
// where the form with one argument names no race.
float FnMakeKnownTo::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    if (!ship || race < 0)
        return 0.0f;
    ship->RevealToRace(race);
    return 1.0f;
}

// ---- lamp signals ---------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnSetLampSignal, "setLampSignal", 2, ArgNumeric, ArgText);
// The text is read before the ship is checked, so its expression is evaluated even if the call
// then yields 0.
float FnSetLampSignal::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const std::string text = TextArg(call->Arg(1), context);
    if (!ship)
        return 0.0f;
    ship->SetInscription(text.c_str());
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearLampSignal, "clearLampSignal", 1, ArgNumeric);
float FnClearLampSignal::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    ship->ClearInscription();
    return 1.0f;
}

// ---- switches, shooters and the end of a ship ------------------------------------------------------------

SCRIPT_FUNCTION(FnEnableMechaEmit, "enableMechaEmit", 2, ArgNumeric, ArgNumeric);
float FnEnableMechaEmit::Call(const cExprNode* call, cScriptObject* context)
{
    return SetSwitch<&TShip::MechaEmitDisabled, true>(call, context);
}

// "buildUfoFrom"(ship, duration, point): the ship's object set gathers its items around the point.
SCRIPT_FUNCTION(FnBuildUfoFrom, "buildUfoFrom", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnBuildUfoFrom::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const float value = EvalArg(call->Arg(1), context);
    // The point takes up three arguments, 2 to 4, which is why the function is declared with five.
    const Vec3 point = VectorAt(call, 2, context);
    if (!ship)
        return 0.0f;
    if (!ship->Ufo)
        return RefuseCall(call, "the ship has no object set");
    // A script calculation can end in infinity or NaN, and such a value would spread into every
    // position computed from it. One bad component is enough to refuse the whole call before
    // anything is placed.
    if (!std::isfinite(value) || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return RefuseCall(call, "the duration or point is not a finite number");
    ship->Ufo->Place(value, true, &point);
    return 1.0f;
}

// The flak setting; a change is told to the clients (message 1224).
SCRIPT_FUNCTION(FnSetFlakTargets, "setFlakTargets", 2, ArgNumeric, ArgNumeric);
float FnSetFlakTargets::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t setting = IntArg(call, 1, context);
    if (!ship)
        return 0.0f;
    // The comparison has to come before the store; afterwards the two would be equal and the
    // clients would not be told.
    const bool changed = ship->FlakTargets != setting;
    ship->FlakTargets = setting;
    // A rule that sets the same value again and again thus causes no network traffic after the
    // first time.
    if (changed)
        TacticalMessage(1224, ship).U8(uint8_t(setting)).ServerSend();
    return 1.0f;
}

// The shooter's unit index (1..29), or 0.
int32_t ShooterUnit(const cExprNode* call, cScriptObject* context)
{
    // The result indexes ShotByUnits, so it is limited to the size of that array here. 0 serves as
    // "no usable shooter", which covers a missing ship, one without a unit and an index of
    // AIUnitCount or more.
    TShip* shooter = OptionalShipArg(call, 1, context);
    const int32_t unit = shooter ? shooter->AIUnitIndex : 0;
    return unit > 0 && unit < AIUnitCount ? unit : 0;
}

SCRIPT_FUNCTION(FnIsShot, "isShot", 2, ArgNumeric, ArgNumeric);
float FnIsShot::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t unit = ShooterUnit(call, context);
    if (!ship || !unit || !ship->Scene)
        return 0.0f;
    const double hit = ship->ShotByUnits[unit];
    // The entry is compared with the scene's clock, and 0 stands for never hit. The window is open
    // at its end: a hit at 100.0 still counts at 102.9 but no longer at 103.0.
    return hit > 0.0 && ship->Scene->Time - hit < 3.0 ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnEverShot, "everShot", 2, ArgNumeric, ArgNumeric);
// Same entry as isShot but without the time window, so a hit counts however old it is and no scene
// is needed.
float FnEverShot::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t unit = ShooterUnit(call, context);
    if (!ship || !unit)
        return 0.0f;
    return ship->ShotByUnits[unit] > 0.0 ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnNumShooters, "numShooters", 1, ArgNumeric);
float FnNumShooters::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship || !ship->Scene)
        return 0.0f;
    int32_t n = 0;
    // Slot 0 is skipped because it means no unit. A unit counts once however often it hit: at time
    // 100, units with entries 99 and 95 give 1, as the second is 5 old.
    for (int32_t unit = 1; unit < AIUnitCount; ++unit) {
        const double hit = ship->ShotByUnits[unit];
        if (hit > 0.0 && ship->Scene->Time - hit < 3.0)
            ++n;
    }
    return float(n);
}

SCRIPT_FUNCTION(FnSendTransport, "sendTransport", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// Target may be null, since OptionalShipArg allows a call without one; it is handed on to
// LaunchBoat as it is. The result is the id of what was launched, not a plain 1.
float FnSendTransport::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TShip* target = OptionalShipArg(call, 1, context);
    const int32_t boatClass = IntArg(call, 2, context);
    if (!ship)
        return 0.0f;
    return cScriptObject::IdValue(ship->LaunchBoat(target, boatClass, 0));
}

SCRIPT_FUNCTION(FnEvacuate, "evacuate", 2, ArgNumeric, ArgNumeric);
float FnEvacuate::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TShip* rescuer = OptionalShipArg(call, 1, context);
    if (!ship)
        return 0.0f;
    // The rescuer may be null here; a missing one does not stop the evacuation.
    ship->Evacuate(rescuer);
    return 1.0f;
}

// "endTraffic"(traffic): the traffic ends; a reference to anything but a traffic object is passed
// over (deleting another kind of object would leave the scene holding it).
SCRIPT_FUNCTION(FnEndTraffic, "endTraffic", 1, ArgNumeric);
float FnEndTraffic::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    // dynamic_cast yields null both for a null object and for one of another type, so the test of
    // o below is what separates a wrong type from an empty reference.
    auto* traffic = dynamic_cast<TTraffic*>(o);
    if (o && !traffic)
        RefuseCall(call, "argument 1 is a %s, not a traffic", o->TypeName());
    // Deleting null does nothing, so both of those cases pass through here unharmed. The result is
    // 1 in each of them, and a script cannot read from it whether a traffic was ended.
    delete traffic;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTerminate, "terminate", 1, ArgNumeric);
// Ends the ship through damage, without setting the deletion mark that deleteShip uses.
float FnTerminate::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    ship->DamageToMax();
    return 1.0f;
}

// "explode"(ship): a launched craft or projectile detonates at once.
SCRIPT_FUNCTION(FnExplode, "explode", 1, ArgNumeric);
float FnExplode::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    if (!ship->CarrierShot)
        return RefuseCall(call, "the ship was not launched");
    // Strike is the last step that touches the ship, so nothing here depends on what the
    // detonation leaves of it.
    ship->CarrierShot->Strike();
    return 1.0f;
}

// "playShipAnim"(ship, part, on): every model part of the name runs forward (on) or back. In a
// network game the clients are told (message 1082) and the ship keeps the part's last state.
SCRIPT_FUNCTION(FnPlayShipAnim, "playShipAnim", 3, ArgNumeric, ArgText, ArgNumeric);
float FnPlayShipAnim::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const std::string part = TextArg(call->Arg(1), context);
    const bool on = FlagArg(call, 2, context);
    if (!ship)
        return 0.0f;
    // SetPartState takes the direction the other way round, hence !on. It gets the full name and
    // runs in every kind of game; the block below is extra work for a server.
    ship->SetPartState(part.c_str(), !on, false, 0.0f);
    if (NetIsServer()) {
        TacticalMessage(1082, ship).Text(part, 51).U8(on ? 1 : 0).ServerSend();
        // The kept name is cut to 50 characters before the search, so a long name finds its own
        // earlier entry. Two names that share their first 50 characters also share one entry.
        const std::string name = part.substr(0, 50);
        auto& parts = ship->ScriptPartStates;
        // Case is ignored, so "Door" and "door" update the same entry.
        auto it = std::find_if(parts.begin(), parts.end(), [&](const TShip::ScriptPartState& p) {
            return StrICmp(p.Name.c_str(), name.c_str()) == 0;
        });
        // An existing entry is overwritten, which keeps one state per part: the list grows with
        // the number of different parts, not with the number of calls.
        if (it != parts.end())
            it->On = on ? 1 : 0;
        else
            parts.push_back({name, uint8_t(on ? 1 : 0)});
    }
    return 1.0f;
}

}  // namespace

// A second call returns at once, so no function is entered twice. The flag is set before the first
// registration, which also covers a call that comes back here while the list is being worked
// through.
void RegisterShipFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnCreateShip);
    REGISTER_SCRIPT_FUNCTION(FnDeleteShip);
    REGISTER_SCRIPT_FUNCTION(FnRenameShip);
    REGISTER_SCRIPT_FUNCTION(FnMakeMainShip);
    REGISTER_SCRIPT_FUNCTION(FnAnimateShip);
    REGISTER_SCRIPT_FUNCTION(FnSetUndamageable);
    REGISTER_SCRIPT_FUNCTION(FnEnableEvacBoats);
    REGISTER_SCRIPT_FUNCTION(FnEnableFortPass);
    REGISTER_SCRIPT_FUNCTION(FnHideShip);
    REGISTER_SCRIPT_FUNCTION(FnUnhideShip);
    REGISTER_SCRIPT_FUNCTION(FnFreezeRecon);
    REGISTER_SCRIPT_FUNCTION(FnFreezeReconRace);
    REGISTER_SCRIPT_FUNCTION(FnDetectEnable);
    REGISTER_SCRIPT_FUNCTION(FnSetDetected);
    REGISTER_SCRIPT_FUNCTION(FnSetDetectedFaded);
    REGISTER_SCRIPT_FUNCTION(FnGetDetected);
    REGISTER_SCRIPT_FUNCTION(FnIdentEnable);
    REGISTER_SCRIPT_FUNCTION(FnSetMisidentified);
    REGISTER_SCRIPT_FUNCTION(FnSetIdentified);
    REGISTER_SCRIPT_FUNCTION(FnGetIdentified);
    REGISTER_SCRIPT_FUNCTION(FnScanEnableRace);
    REGISTER_SCRIPT_FUNCTION(FnSetScanned);
    REGISTER_SCRIPT_FUNCTION(FnGetScanned);
    REGISTER_SCRIPT_FUNCTION(FnFirstNotScanned);
    REGISTER_SCRIPT_FUNCTION(FnMakeFullyKnown);
    REGISTER_SCRIPT_FUNCTION(FnMakeKnownTo);
    REGISTER_SCRIPT_FUNCTION(FnSetLampSignal);
    REGISTER_SCRIPT_FUNCTION(FnClearLampSignal);
    REGISTER_SCRIPT_FUNCTION(FnEnableMechaEmit);
    REGISTER_SCRIPT_FUNCTION(FnBuildUfoFrom);
    REGISTER_SCRIPT_FUNCTION(FnSetFlakTargets);
    REGISTER_SCRIPT_FUNCTION(FnIsShot);
    REGISTER_SCRIPT_FUNCTION(FnEverShot);
    REGISTER_SCRIPT_FUNCTION(FnNumShooters);
    REGISTER_SCRIPT_FUNCTION(FnSendTransport);
    REGISTER_SCRIPT_FUNCTION(FnEvacuate);
    // These two groups have their place in the middle of the sequence. Moving them, or adding a
    // function above them, shifts the position of everything that follows.
    RegisterWarningFunctions();
    RegisterFleetFunctions();
    REGISTER_SCRIPT_FUNCTION(FnEndTraffic);
    REGISTER_SCRIPT_FUNCTION(FnTerminate);
    REGISTER_SCRIPT_FUNCTION(FnExplode);
    REGISTER_SCRIPT_FUNCTION(FnPlayShipAnim);
}
