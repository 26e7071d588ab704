// The mission scene functions (see mission_scene_functions.h). They act on the running battle's
// scene, the game state, the active mission and the universe; without the part a function needs it
// changes nothing and yields 0.
#include "game/script/mission_scene_functions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/mission_timer.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/theory.h"
#include "universe/entities/asteroid_scene.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Looked up afresh on each call; it is null both without a universe and without an active mission,
// so callers must test it.
UMission* Mission() { return TheUniverse ? TheUniverse->ActiveMission : nullptr; }

// A race index 0..64; anything else is logged.
bool RaceOk(const cExprNode* call, int32_t race)
{
    // The range is half open: RaceCount itself is refused. Callers test the scene or the universe
    // first, so without one the race is not checked and not logged here.
    if (race >= 0 && race < RaceCount)
        return true;
    RefuseCall(call, "race %d is outside 0..%d", race, RaceCount - 1);
    return false;
}

// Takes the objective's id from argument 0, so the functions built on it must keep the id first. A
// null result has already been logged, and callers only have to return 0.
MissionObjective* Objective(const cExprNode* call, cScriptObject* context)
{
    const int32_t id = IntArg(call, 0, context);
    UMission* m = Mission();
    if (!m) {
        RefuseCall(call, "no mission is running");
        return nullptr;
    }
    MissionObjective* o = m->FindObjective(id);
    if (!o)
        RefuseCall(call, "the mission has no objective %d", id);
    return o;
}

// The text of an argument node that names something without being evaluated: a string literal's
// text or a bare name; anything else gives the empty text.
std::string LiteralName(const cExprNode* node) { return node ? NameArg(node) : ""; }

// ---- objects by name ------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnIsName, "isname", 2, ArgNumeric, ArgText);
// Both arguments are evaluated before the object is tested. An argument that names no object
// counts as "not that name" and gives 0, the same answer as a different name.
float FnIsName::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    const std::string name = TextArg(call->Arg(1), context);
    return o && StrICmp(o->Name(), name.c_str()) == 0 ? 1.0f : 0.0f;
}

// Searches the active mission's own dynamic tree instead of the scene, so it needs a mission but
// no running battle. The search result goes to IdValue even when nothing was found, so IdValue has
// to accept null.
SCRIPT_FUNCTION(FnGetHidden, "gethidden", 1, ArgText);
float FnGetHidden::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    UMission* m = Mission();
    UEntity* root = m ? m->DynamicRoot.get() : nullptr;
    return root ? cScriptObject::IdValue(root->FindObjectByName(name.c_str())) : 0.0f;
}

// The shared body of "getSceneObj" and "get". It walks the scene's script objects in list order
// and returns the first match, so of two objects with the same display name only the earlier one
// can be reached. It compares DisplayName, whereas "isname" compares Name.
float GetSceneObject(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    for (void* item : PtrItems{scene->ScriptObjects}) {
        // The list holds untyped pointers. The cast is right only if each was stored as a
        // cScriptObject pointer; one stored as a derived type with another base offset would come
        // back wrong.
        auto* o = static_cast<cScriptObject*>(item);
        if (StrICmp(o->DisplayName(), name.c_str()) == 0)
            return cScriptObject::IdValue(o);
    }
    return 0.0f;
}
SCRIPT_FUNCTION(FnGetSceneObj, "getSceneObj", 1, ArgText);
float FnGetSceneObj::Call(const cExprNode* call, cScriptObject* context) { return GetSceneObject(call, context); }
SCRIPT_FUNCTION(FnGet, "get", 1, ArgText);
float FnGet::Call(const cExprNode* call, cScriptObject* context) { return GetSceneObject(call, context); }

SCRIPT_FUNCTION(FnDisappear, "disappear", 1, ArgNumeric);
// Takes a ship out of the battle and returns the id of its universe ship, not that of the tactical
// ship, which is destroyed here.
float FnDisappear::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TScene* scene = SceneFor(call);
    // The ship must belong to the very scene that is asked to destroy it; a ship of another scene
    // is left alone.
    if (!ship || !scene || ship->Scene != scene)
        return 0.0f;
    // Read before DestroyShip, because the tactical ship must not be touched afterwards and the
    // return value still needs this pointer.
    UShip* u = ship->UShipPtr;
    // The message is built from the ship, so it has to be sent while the ship still exists.
    TacticalMessage(1079, ship).ServerSend();
    scene->DestroyShip(ship);
    return cScriptObject::IdValue(u);
}

SCRIPT_FUNCTION(FnSetPlayersRace, "setPlayersRace", 1, ArgNumeric);
// Changes the race in the universe; "setOwnRace" is the counterpart that changes it on the
// battle's scene.
float FnSetPlayersRace::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = IntArg(call, 0, context);
    if (!TheUniverse || !RaceOk(call, race))
        return 0.0f;
    TheUniverse->SetPlayersRace(race);
    return 1.0f;
}

// ---- fade, modes and the HUD ----------------------------------------------------------------------------

SCRIPT_FUNCTION(FnFadeScreen, "fadeScreen", 3, ArgNumeric, ArgNumeric, ArgAny);
// Aims the scene's fade at a level and stores the name of an event with it. The overlay is
// optional: without one the event is still stored and the call still yields 1.
float FnFadeScreen::Call(const cExprNode* call, cScriptObject* context)
{
    const float level = EvalArg(call->Arg(0), context);
    const float time = EvalArg(call->Arg(1), context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    if (scene->FadeOverlay) {
        Fader& f = scene->FadeOverlay->Fade;
        f.Target = level;
        // The time becomes a rate: 4 gives 0.25 and 0.5 gives 2. Zero, a negative time or NaN
        // fails the comparison and takes the largest finite float instead, which avoids a division
        // by zero and makes the fade practically immediate.
        f.Rate = time > 0.0f ? 1.0f / time : 3.4028235e38f;
        // One tiny step is made now, so the new target and rate are applied within the call and
        // not first by the next regular step.
        f.Step(0.0001f);
    }
    // The third argument is read as a name and never evaluated. It replaces the event left by an
    // earlier call.
    scene->FadeEvent = LiteralName(call->Arg(2));
    return 1.0f;
}

SCRIPT_FUNCTION(FnGuiSelect, "guiSelect", 1, ArgNumeric);
// Works in two ways. While a scene is being set up it only records the mode the battle is to have;
// at other times it switches the screen at once. With a game state it yields 1 even if the mode
// was refused, so a script cannot tell from the result whether the mode changed.
float FnGuiSelect::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t mode = IntArg(call, 0, context);
    if (!TheGameState)
        return 0.0f;
    if (TheGameState->InsideSceneInit) {
        // A mode the player could not leave does not become the battle's mode.
        if (TheGameState->ModeAvailable(mode))
            TheGameState->BattleMode = mode;
        else
            LogPrint("guiSelect: the mode %d cannot be shown; the battle keeps mode %d", int(mode),
                     int(TheGameState->BattleMode));
        return 1.0f;
    }
    // A refused switch ends the call here, so the scene's pause is left as it was.
    if (!TheGameState->SetMode(mode, false))
        return 1.0f;
    // Going to any mode but the tactical one lifts the battle's pause. There may be no battle at
    // all, which is why the scene is tested and its absence is not an error.
    if (TScene* scene = ScriptScene(); scene && mode != ModeTactical)
        scene->Pause = 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnGuiEnable, "guiEnable", 2, ArgNumeric, ArgNumeric);
// Translates the script's item number into an entry of the scene's GUIEnable table and sets it to
// 0 or 1.
float FnGuiEnable::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t item = IntArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // Items 1 and 2 map to entries 0 and 1, items 10 to 14 to entries 4 to 8 (the item less 6).
    // Entries 2 and 3 cannot be reached from here; "enableGUIEvents" and "enableQuit" set those.
    int32_t entry = -1;
    switch (item) {
    case 1: entry = 0; break;
    case 2: entry = 1; break;
    case 10: entry = 4; break;
    case 11: entry = 5; break;
    case 12: entry = 6; break;
    case 13: entry = 7; break;
    case 14: entry = 8; break;
    // Returning here keeps the starting value -1 from ever being used as an index below.
    default: return RefuseCall(call, "there is no GUI item %d", item);
    }
    // Item 10 goes with panel mode 1 and item 11 with panel mode 2. Disabling item 11 therefore
    // resets ships in mode 2 and leaves those in mode 1 alone. Enabling an item opens no panel.
    scene->GUIEnable[entry] = on ? 1 : 0;
    // A panel kind that may no longer be opened is closed on every ship that shows it.
    if (!on && (item == 10 || item == 11))
        for (TShip* t = scene->ActiveShips.First; t; t = t->ListNext)
            if (t->GUIPanelMode == (item == 10 ? 1 : 2))
                t->GUIPanelMode = 0;
    return 1.0f;
}

// Sets one fixed GUIEnable entry from argument 0. The entry is not checked, so callers must pass a
// valid constant index; they use 3 for "enableQuit" and 2 for "enableGUIEvents".
float SetGuiEntry(const cExprNode* call, cScriptObject* context, int entry)
{
    const bool on = FlagArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->GUIEnable[entry] = on ? 1 : 0;
    return 1.0f;
}
SCRIPT_FUNCTION(FnEnableQuit, "enableQuit", 1, ArgNumeric);
float FnEnableQuit::Call(const cExprNode* call, cScriptObject* context) { return SetGuiEntry(call, context, 3); }

SCRIPT_FUNCTION(FnShowMissionStatus, "showMissionStatus", 1, ArgNumeric);
// Needs a running battle but not a HUD: without the HUD link nothing is shown and the call still
// yields 1. The objectives are toggled, so the outcome depends on whether they were showing
// before.
float FnShowMissionStatus::Call(const cExprNode* call, cScriptObject*)
{
    if (!ScriptScene())
        return RefuseCall(call, "no battle is running");
    if (TacticalHud)
        TacticalHud->ToggleObjectives();
    return 1.0f;
}

SCRIPT_FUNCTION(FnStartCountdown, "startCountdown", 2, ArgNumeric, ArgAny);
// Starts the one mission timer that "stopCountdown" clears. The second argument names an event and
// is not evaluated.
float FnStartCountdown::Call(const cExprNode* call, cScriptObject* context)
{
    const float seconds = EvalArg(call->Arg(0), context);
    if (!ScriptScene())
        return RefuseCall(call, "no battle is running");
    // Refuses NaN and both infinities. Zero and negative times pass this test and reach the timer
    // as they are.
    if (!std::isfinite(seconds))
        return RefuseCall(call, "the time is not a finite number");
    // The text is a temporary that dies at the end of this statement, so Start has to copy the
    // name if it keeps it.
    TheMissionTimer.Start(seconds, LiteralName(call->Arg(1)).c_str());
    return 1.0f;
}

SCRIPT_FUNCTION(FnStopCountdown, "stopCountdown", 0);
// Clears the timer without asking whether a countdown is running, so the call also yields 1 when
// there was none.
float FnStopCountdown::Call(const cExprNode* call, cScriptObject*)
{
    if (!ScriptScene())
        return RefuseCall(call, "no battle is running");
    TheMissionTimer.Clear();
    return 1.0f;
}

SCRIPT_FUNCTION(FnTerminateApp, "terminateApp", 0);
// Yields 1 even when there is no game to quit, so the result says nothing about whether the
// request was made.
float FnTerminateApp::Call(const cExprNode* call, cScriptObject*)
{
    if (TheGame)
        TheGame->Quit();
    return 1.0f;
}

SCRIPT_FUNCTION(FnSoundEnable, "soundEnable", 1, ArgNumeric);
// The sound table hangs on the game's effects, and either may be absent; then the call yields 0
// and nothing changes.
float FnSoundEnable::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    SoundTable* sounds = TheGame && TheGame->Fx ? TheGame->Fx->Sounds.get() : nullptr;
    if (!sounds)
        return 0.0f;
    sounds->Enabled = on;
    // Switching off also pauses the sounds that are already playing; switching on only sets the
    // flag.
    if (!on)
        sounds->PauseAll(true, true);
    return 1.0f;
}

SCRIPT_FUNCTION(FnPlayMusic, "playMusic", 1, ArgNumeric);
// Hands the id to the music player unchecked. The 1 means that there was a player to ask, not that
// the piece exists or began.
float FnPlayMusic::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t id = IntArg(call, 0, context);
    MusicPlayer* music = TheGame && TheGame->Fx ? TheGame->Fx->Music.get() : nullptr;
    if (!music)
        return 0.0f;
    music->Play(id);
    return 1.0f;
}

// ---- scene settings ----------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnSetXPCategories, "setXPCategories", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
// Fills one row of the scene's XP table. All six arguments are evaluated before anything is
// tested, and a refused row leaves the table untouched.
float FnSetXPCategories::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t row = IntArg(call, 0, context);
    int32_t values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = IntArg(call, 1 + i, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    if (row < 0 || row > 3)
        return RefuseCall(call, "row %d is outside 0..3", row);
    // The table is flat with six values to a row. The five arguments go to columns 1 to 5 and
    // column 0 keeps its value: row 2 writes indices 13 to 17. Row 3 ends at index 23, so the
    // table needs at least 24 values.
    for (int i = 0; i < 5; ++i)
        scene->XPCategories[row * 6 + 1 + i] = values[i];
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetMotionFactor, "setMotionFactor", 1, ArgNumeric);
float FnSetMotionFactor::Call(const cExprNode* call, cScriptObject* context)
{
    const float factor = EvalArg(call->Arg(0), context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The factor stays on the scene (and in its saves): every frame's time scale is multiplied by it.
    if (!std::isfinite(factor) || factor < 0.0f)
        return RefuseCall(call, "the motion factor %g is not a finite number of at least 0", double(factor));
    // Both fields are set: the first lasts, the second makes the factor count at once without
    // waiting for the next frame's calculation. Zero is allowed and brings the time scale to 0.
    scene->MotionFactor = factor;
    scene->TimeScale = factor;
    return 1.0f;
}

// The fog of the battle's backdrop (the star-system view the scene draws on).
ASystemScene* SceneView(const cExprNode* call)
{
    // Null means either no scene or a scene without a view, and the missing view is logged here,
    // so callers just return 0.
    TScene* scene = SceneFor(call);
    if (!scene)
        return nullptr;
    if (!scene->SystemView)
        RefuseCall(call, "the battle has no view");
    return scene->SystemView;
}

SCRIPT_FUNCTION(FnSetFogDensity, "setFogDensity", 1, ArgNumeric);
float FnSetFogDensity::Call(const cExprNode* call, cScriptObject* context)
{
    const float density = EvalArg(call->Arg(0), context);
    ASystemScene* view = SceneView(call);
    if (!view)
        return 0.0f;
    if (!std::isfinite(density))
        return RefuseCall(call, "the density is not a finite number");
    // The script gives the density in hundredths: 25 is stored as 0.25. There is no upper limit,
    // so 250 is stored as 2.5.
    view->LocalFogDensity = density * 0.01f;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetFogColor, "setFogColor", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// The three arguments are the red, green and blue parts of the colour.
float FnSetFogColor::Call(const cExprNode* call, cScriptObject* context)
{
    ColorF colour = ColorAt(call, 0, context);
    ASystemScene* view = SceneView(call);
    if (!view)
        return 0.0f;
    // The script has no argument for alpha, so it is fixed at 1 whatever ColorAt left there.
    colour.a = 1.0f;
    view->LocalFogColor = colour;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetOwnRace, "setOwnRace", 1, ArgNumeric);
float FnSetOwnRace::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene || !RaceOk(call, race))
        return 0.0f;
    // The change goes to the scene's player race; the universe's own setting is not touched here.
    scene->SetPlayerRace(race);
    return 1.0f;
}

SCRIPT_FUNCTION(FnScanEnable, "scanEnable", 1, ArgNumeric);
float FnScanEnable::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->ScanEnabled = on ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetSceneRadius, "setSceneRadius", 1, ArgNumeric);
float FnSetSceneRadius::Call(const cExprNode* call, cScriptObject* context)
{
    const float radius = EvalArg(call->Arg(0), context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->SceneRadius = radius;
    return 1.0f;
}

// "revertUlvax": effect 120 flares at the centre of the battle and the backdrop turns blue: the
// view's fog takes (0, 0.5, 1) and its light (0.6, 0.75, 0.9) times that colour.
SCRIPT_FUNCTION(FnRevertUlvax, "revertUlvax", 0);
// The view is read straight from the scene and not through SceneView, because a battle without a
// backdrop is no error here: the effect still plays and the call yields 1.
float FnRevertUlvax::Call(const cExprNode* call, cScriptObject*)
{
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    const Vec3 origin{};
    scene->AddEffect(120, 2.0f, &origin, nullptr);
    if (ASystemScene* view = scene->SystemView) {
        const ColorF blue{0.0f, 0.5f, 1.0f, 1.0f};
        view->LocalFogColor = blue;
        // The product is taken part by part: 0.6 x 0, 0.75 x 0.5 and 0.9 x 1 give a light of (0,
        // 0.375, 0.9), with alpha staying at 1.
        view->AmbientColor = ColorModulate(ColorF{0.6f, 0.75f, 0.9f, 1.0f}, blue);
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetStation, "getStation", 0);
// Returns the first active ship, in list order, whose universe ship is marked as a station's main
// part or block. With several such ships the list order decides.
float FnGetStation::Call(const cExprNode* call, cScriptObject*)
{
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // An active ship may have no universe ship, so that pointer is tested before its station marks
    // are read.
    for (TShip* t = scene->ActiveShips.First; t; t = t->ListNext)
        if (t->UShipPtr && (t->UShipPtr->StationMain || t->UShipPtr->StationBlock))
            return cScriptObject::IdValue(t);
    return 0.0f;
}

// ---- areas ----------------------------------------------------------------------------------------------------

TArea* AreaArg(const cExprNode* call, cScriptObject* context)
{
    // The area's index is argument 0 in all functions that use this helper. Null has two causes,
    // no scene or an index the scene does not know, and the message below is only for the second.
    const int32_t index = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    TArea* area = scene ? scene->Area(index) : nullptr;
    if (scene && !area)
        RefuseCall(call, "area %d is outside 0..%d", index, SceneAreaCount - 1);
    return area;
}

SCRIPT_FUNCTION(FnSetArea, "setArea", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// Ties an area to an object. The arguments are evaluated even when the area turns out to be
// missing.
float FnSetArea::Call(const cExprNode* call, cScriptObject* context)
{
    TArea* area = AreaArg(call, context);
    cScriptObject* o = ObjectArg(call, 1, context);
    const float radius = EvalArg(call->Arg(2), context);
    if (!area)
        return 0.0f;
    // An object that is missing or has no tactical side is passed on as null, and the call still
    // yields 1. SetObject must therefore cope with null.
    area->SetObject(o ? o->AsTacticalObject() : nullptr, radius);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetAreaAbs, "setAreaAbs", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
// Places an area at a fixed point: arguments 1 to 3 are the centre and 4 is the radius. Use
// "setArea" to tie it to an object instead.
float FnSetAreaAbs::Call(const cExprNode* call, cScriptObject* context)
{
    TArea* area = AreaArg(call, context);
    const Vec3 centre = VectorAt(call, 1, context);
    const float radius = EvalArg(call->Arg(4), context);
    if (!area)
        return 0.0f;
    area->SetPoint(centre, radius);
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearArea, "clearArea", 1, ArgNumeric);
float FnClearArea::Call(const cExprNode* call, cScriptObject* context)
{
    TArea* area = AreaArg(call, context);
    if (!area)
        return 0.0f;
    area->ClearArea();
    return 1.0f;
}

SCRIPT_FUNCTION(FnArea, "area", 1, ArgNumeric);
// Gives scripts the area as an object id. A refused index reaches IdValue as null, as in
// "gethidden".
float FnArea::Call(const cExprNode* call, cScriptObject* context)
{
    return cScriptObject::IdValue(AreaArg(call, context));
}

SCRIPT_FUNCTION(FnInArea, "inArea", 2, ArgNumeric, ArgNumeric);
float FnInArea::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t index = IntArg(call, 1, context);
    // A missing ship is answered before the index is looked at, so a bad index is only reported
    // for a ship that exists.
    if (!ship)
        return 0.0f;
    // The index must fit both the scene's areas and the ship's own array, since the array read
    // below belongs to the ship.
    if (index < 0 || index >= SceneAreaCount || index >= ShipAreaCount)
        return RefuseCall(call, "area %d is outside 0..%d", index, SceneAreaCount - 1);
    // This is the value stored on the ship; no position or radius is compared here.
    return float(ship->Areas[index]);
}

// ---- the end of the mission and its objectives ---------------------------------------------------------------

SCRIPT_FUNCTION(FnSetWinner, "setWinner", 1, ArgNumeric);
// Only records the winning race in the scene's state. It does not end the battle; "quitMission" is
// the call for that.
float FnSetWinner::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene || !RaceOk(call, race))
        return 0.0f;
    // The race fills the first four bytes of State. Copying bytes keeps this valid whatever the
    // type and alignment of State, which must hold at least those four bytes.
    std::memcpy(scene->State, &race, sizeof race);
    return 1.0f;
}

SCRIPT_FUNCTION(FnQuitMission, "quitMission", 0);
float FnQuitMission::Call(const cExprNode* call, cScriptObject*)
{
    if (!TheGameState || !ScriptScene())
        return RefuseCall(call, "no battle is running");
    TheGameState->QuitMission();
    // Cleared after QuitMission, so the flag is off when the call returns even if quitting set it.
    TheGameState->FastTravel = false;
    return 1.0f;
}

SCRIPT_FUNCTION(FnGameOver, "gameover", 0);
// Only raises the flag; whatever reads it acts later. It yields 0 in every case, so a script must
// not take the 0 for a failure.
float FnGameOver::Call(const cExprNode* call, cScriptObject*)
{
    if (TheGameState)
        TheGameState->GameOver = true;
    return 0.0f;
}

SCRIPT_FUNCTION(FnSetObjectivePrimary, "SetObjectivePrimary", 2, ArgNumeric, ArgNumeric);
// The flag is evaluated even when the objective does not exist, so an expression with side effects
// still runs.
float FnSetObjectivePrimary::Call(const cExprNode* call, cScriptObject* context)
{
    MissionObjective* o = Objective(call, context);
    const bool primary = FlagArg(call, 1, context);
    if (!o)
        return 0.0f;
    o->Primary = primary ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnObjectiveState, "MissionObjective", 1, ArgNumeric);
// Shares its script name with the next function: with one argument the name reads the state, with
// two it writes it. A missing objective also gives 0, so only the log separates it from an
// objective in state 0.
float FnObjectiveState::Call(const cExprNode* call, cScriptObject* context)
{
    MissionObjective* o = Objective(call, context);
    return o ? float(o->State) : 0.0f;
}

SCRIPT_FUNCTION(FnSetObjectiveState, "MissionObjective", 2, ArgNumeric, ArgNumeric);
float FnSetObjectiveState::Call(const cExprNode* call, cScriptObject* context)
{
    MissionObjective* o = Objective(call, context);
    const int32_t state = IntArg(call, 1, context);
    if (!o)
        return 0.0f;
    // Any integer is stored; the state is not checked against a range.
    o->State = state;
    return 1.0f;
}

SCRIPT_FUNCTION(FnEnableGUIEvents, "enableGUIEvents", 1, ArgNumeric);
float FnEnableGUIEvents::Call(const cExprNode* call, cScriptObject* context) { return SetGuiEntry(call, context, 2); }

SCRIPT_FUNCTION(FnSetTemporary, "setTemporary", 2, ArgNumeric, ArgNumeric);
// Marks or unmarks the object's universe entity as coming from the mission. An object that is
// missing or has no universe side changes nothing, yet the call still yields 1.
float FnSetTemporary::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (UEntity* e = o ? o->UniverseObject() : nullptr)
        e->FromMission = on ? 1 : 0;
    return 1.0f;
}

// ---- distances ------------------------------------------------------------------------------------------------

bool Positions(const cExprNode* call, cScriptObject* context, Vec3& a, Vec3& b)
{
    // Shared by "distance" and "range". Both arguments are resolved before either is judged; on
    // failure a and b stay unset, so callers must not read them after a false result.
    cScriptObject* oa = ObjectArg(call, 0, context);
    cScriptObject* ob = ObjectArg(call, 1, context);
    cScriptObject* ta = oa ? oa->AsTacticalObject() : nullptr;
    cScriptObject* tb = ob ? ob->AsTacticalObject() : nullptr;
    if (!ta || !tb) {
        // Names the first argument that failed: 2 only when the first was fine, 1 when the first
        // or both failed.
        RefuseCall(call, "argument %d names nothing placed in the battle", ta ? 2 : 1);
        return false;
    }
    a = ta->Position();
    b = tb->Position();
    return true;
}

// The straight line in all three axes: (1, 2, 3) and (4, 6, 3) differ by -3, -4 and 0, which gives
// 5.
float Distance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SCRIPT_FUNCTION(FnDistance, "distance", 2, ArgNumeric, ArgNumeric);
// A failed lookup gives 0, the same as two objects at one spot; the log tells them apart.
float FnDistance::Call(const cExprNode* call, cScriptObject* context)
{
    Vec3 a, b;
    return Positions(call, context, a, b) ? Distance(a, b) : 0.0f;
}

SCRIPT_FUNCTION(FnRange, "range", 2, ArgNumeric, ArgNumeric);
float FnRange::Call(const cExprNode* call, cScriptObject* context)
{
    Vec3 a, b;
    // Without a universe the arguments are not even evaluated, so nothing is logged about them.
    if (!TheUniverse || !Positions(call, context, a, b))
        return 0.0f;
    return float(TheUniverse->GetRangeCategory(Distance(a, b)));
}

// ---- secrets --------------------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnAssignSecret, "assignSecret", 2, ArgNumeric, ArgNumeric);
// Links a theory to an entity as its secret. An unknown id is refused before the link changes, so
// the earlier secret stays.
float FnAssignSecret::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    const int32_t id = IntArg(call, 1, context);
    UEntity* e = o ? o->UniverseObject() : nullptr;
    if (!e || !TheUniverse)
        return 0.0f;
    // Id 0 takes the secret away. The theory it pointed to keeps its scan count.
    if (id == 0) {
        e->Secret = nullptr;
        return 1.0f;
    }
    UTheory* theory = TheUniverse->Theory(id);
    if (!theory)
        return RefuseCall(call, "there is no theory %d", id);
    e->Secret = theory;
    // The count lives on the theory and not on the entity, so assigning a theory that other
    // entities already carry starts the scan over for them too.
    theory->Scanned = 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnResetSecretPoints, "resetSecretPoints", 1, ArgNumeric);
// Sets back the count on the entity's theory, which also affects other entities with the same
// secret. An entity without a secret gives 0.
float FnResetSecretPoints::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    UEntity* e = o ? o->UniverseObject() : nullptr;
    if (!e || !e->Secret)
        return 0.0f;
    e->Secret->Scanned = 0;
    return 1.0f;
}

// "genAsteroidField"(count, centre, radii, first, last, exponent, spacing): rocks named "Ast.001"...
// scattered in the ellipsoid and added to the battle; 1 when every rock was made.
SCRIPT_FUNCTION(FnGenAsteroidField, "genAsteroidField", 11, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
// Vectors take three arguments each: 1 to 3 are the centre, 4 to 6 the radii, then 7 and 8 the
// classes, 9 the exponent and 10 the spacing. All are evaluated before the scene is tested.
float FnGenAsteroidField::Call(const cExprNode* call, cScriptObject* context)
{
    AsteroidParams p;
    p.Count = IntArg(call, 0, context);
    p.Centre = VectorAt(call, 1, context);
    p.Extents = VectorAt(call, 4, context);
    p.FirstClass = IntArg(call, 7, context);
    p.LastClass = IntArg(call, 8, context);
    p.Exponent = EvalArg(call->Arg(9), context);
    p.Spacing = EvalArg(call->Arg(10), context);
    p.SphereCount = 0;
    TScene* scene = SceneFor(call);
    // The rocks are created on the battle's link, so a scene without one gets none. A count of
    // zero or less ends here and never reaches the generator.
    if (!scene || !scene->BattleLink || p.Count <= 0)
        return 0.0f;
    return UAsteroidScene::Generate(p, nullptr, scene->BattleLink, 0, nullptr, "Ast.") ? 1.0f : 0.0f;
}

// ---- ships in the HUD -----------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnSelectShip, "selectShip", 1, ArgNumeric);
float FnSelectShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TScene* scene = SceneFor(call);
    // The ship must be in the scene whose selection changes; selecting one from elsewhere would
    // leave the scene pointing at a ship it does not hold.
    if (!ship || !scene || ship->Scene != scene)
        return 0.0f;
    scene->SelectShip(ship);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSelectSquadron, "selectSquadron", 1, ArgNumeric);
float FnSelectSquadron::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    TWeapon* squadron = o ? o->AsWeapon() : nullptr;
    // The screen is tested before the squadron, so when both are missing the log names the screen.
    if (!TacticalHud)
        return RefuseCall(call, "the tactical screen does not exist");
    if (!squadron)
        return RefuseCall(call, "argument 1 names no squadron");
    TacticalHud->SelectUnit(squadron, false);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetListOrder, "setListOrder", 3, ArgNumeric, ArgNumeric, ArgNumeric);
// List and key go to the HUD unchecked; without a HUD the order is not kept for later.
float FnSetListOrder::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t list = IntArg(call, 0, context);
    const int32_t key = IntArg(call, 1, context);
    const bool flag = FlagArg(call, 2, context);
    if (!TacticalHud)
        return RefuseCall(call, "the tactical screen does not exist");
    TacticalHud->SetListOrder(list, key, flag);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetListPriority, "setListPriority", 2, ArgNumeric, ArgNumeric);
// Writes to the ship itself, so unlike "setListOrder" it works without the tactical screen.
float FnSetListPriority::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t priority = IntArg(call, 1, context);
    if (!ship)
        return 0.0f;
    ship->Priority = priority;
    return 1.0f;
}

SCRIPT_FUNCTION(FnBlinkShip, "blinkShip", 1, ArgNumeric);
// A missing screen is reported first. A missing ship then gives 0 without a further message from
// here.
float FnBlinkShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!TacticalHud)
        return RefuseCall(call, "the tactical screen does not exist");
    if (!ship)
        return 0.0f;
    TacticalHud->FocusShip(ship);
    return 1.0f;
}

}  // namespace

// The classes above are local to this file, so a new script function also needs its line here.
void RegisterMissionSceneFunctions()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a repeated call returns at once and no function is
    // registered twice. The plain flag has no lock, so calls from two threads at once are not
    // allowed for.
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnIsName);
    REGISTER_SCRIPT_FUNCTION(FnGetHidden);
    REGISTER_SCRIPT_FUNCTION(FnGetSceneObj);
    REGISTER_SCRIPT_FUNCTION(FnGet);
    REGISTER_SCRIPT_FUNCTION(FnDisappear);
    REGISTER_SCRIPT_FUNCTION(FnSetPlayersRace);
    REGISTER_SCRIPT_FUNCTION(FnFadeScreen);
    REGISTER_SCRIPT_FUNCTION(FnGuiSelect);
    REGISTER_SCRIPT_FUNCTION(FnGuiEnable);
    REGISTER_SCRIPT_FUNCTION(FnEnableQuit);
    REGISTER_SCRIPT_FUNCTION(FnShowMissionStatus);
    REGISTER_SCRIPT_FUNCTION(FnStartCountdown);
    REGISTER_SCRIPT_FUNCTION(FnStopCountdown);
    REGISTER_SCRIPT_FUNCTION(FnTerminateApp);
    REGISTER_SCRIPT_FUNCTION(FnSoundEnable);
    REGISTER_SCRIPT_FUNCTION(FnPlayMusic);
    REGISTER_SCRIPT_FUNCTION(FnSetXPCategories);
    REGISTER_SCRIPT_FUNCTION(FnSetMotionFactor);
    REGISTER_SCRIPT_FUNCTION(FnSetFogDensity);
    REGISTER_SCRIPT_FUNCTION(FnSetFogColor);
    REGISTER_SCRIPT_FUNCTION(FnSetOwnRace);
    REGISTER_SCRIPT_FUNCTION(FnScanEnable);
    REGISTER_SCRIPT_FUNCTION(FnSetSceneRadius);
    REGISTER_SCRIPT_FUNCTION(FnRevertUlvax);
    REGISTER_SCRIPT_FUNCTION(FnGetStation);
    REGISTER_SCRIPT_FUNCTION(FnSetArea);
    REGISTER_SCRIPT_FUNCTION(FnSetAreaAbs);
    REGISTER_SCRIPT_FUNCTION(FnClearArea);
    REGISTER_SCRIPT_FUNCTION(FnArea);
    REGISTER_SCRIPT_FUNCTION(FnInArea);
    REGISTER_SCRIPT_FUNCTION(FnSetWinner);
    REGISTER_SCRIPT_FUNCTION(FnQuitMission);
    REGISTER_SCRIPT_FUNCTION(FnGameOver);
    REGISTER_SCRIPT_FUNCTION(FnSetObjectivePrimary);
    // This class and the next carry the same script name with different argument counts; both
    // lines are needed to have the reading and the writing form.
    REGISTER_SCRIPT_FUNCTION(FnObjectiveState);
    REGISTER_SCRIPT_FUNCTION(FnSetObjectiveState);
    REGISTER_SCRIPT_FUNCTION(FnEnableGUIEvents);
    REGISTER_SCRIPT_FUNCTION(FnSetTemporary);
    REGISTER_SCRIPT_FUNCTION(FnDistance);
    REGISTER_SCRIPT_FUNCTION(FnRange);
    REGISTER_SCRIPT_FUNCTION(FnAssignSecret);
    REGISTER_SCRIPT_FUNCTION(FnResetSecretPoints);
    REGISTER_SCRIPT_FUNCTION(FnGenAsteroidField);
    REGISTER_SCRIPT_FUNCTION(FnSelectShip);
    REGISTER_SCRIPT_FUNCTION(FnSelectSquadron);
    REGISTER_SCRIPT_FUNCTION(FnSetListOrder);
    REGISTER_SCRIPT_FUNCTION(FnSetListPriority);
    REGISTER_SCRIPT_FUNCTION(FnBlinkShip);
}
