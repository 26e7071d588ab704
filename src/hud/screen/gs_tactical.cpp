// The tactical screen: construction, showing for a battle, the selection and its panels, the hover
// state and the giving of orders, and the battle's calls when a ship leaves.
#include "hud/screen/gs_tactical.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/flow/views.h"
#include "game/network/net_base.h"
#include "game/state/gvspace.h"
#include "hud/commands/battle_commands.h"
#include "hud/commands/cmd_bar.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/objectives/objectives_panel.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/hud_tags.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/ingame_menu.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/mission_timer.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

GSTactical* TacticalScreen = nullptr;
int TacticalReturnState = 0;
void (*ShowTacticalLobby)() = nullptr;
TacticalResultsView* (*MakeTacticalResults)(GSTactical* screen) = nullptr;

namespace {

TShip* CarrierOf(cScriptObject* squadron)
{
    TWeapon* w = AsLauncher(squadron);
    return w ? w->Ship : nullptr;
}

}  // namespace

GSTactical::GSTactical(GuiEventQueue* queue) : GSCommon(queue, "GSTactical")
{
    TacticalScreen = this;
    TacticalHud = this;
    ListenForLeaving(this);
    FindScreenPoint = ScreenPointOfShip;
    RegisterBattleCommands();
    SetCursor(CursorMain);
    CreateOverlays();
    mCmdBar = new TacticalCmdBar(this);
    mCmdBar->Close(false);
    mObjectives = new ObjectivesPanel(this);
    BuildOwnPanels();
    BuildEnemyPanels();
    CreateChat();
    if (MakeTacticalResults)
        mResults = MakeTacticalResults(this);
}

GSTactical::~GSTactical()
{
    if (TacticalHud == this)
        TacticalHud = nullptr;
    StopListeningForLeaving(this);
    FreeChatLines();
    if (TacticalScreen == this) {
        WriteBattleReport();
        TacticalScreen = nullptr;
        FindScreenPoint = nullptr;
    }
    delete mPauseQuads;
    delete mHoverQuads;
    delete mRectQuads;
    delete mCursorCmdQuads;
    delete mTimerBox;
    delete mTimerFrame;
    delete mTimerText;
    for (GuiQuads* icon : mWarningIcons)
        delete icon;
    HudState.ResetForBattle();
}

TScene* GSTactical::Scene() const
{
    if (mSceneOverride)
        return mSceneOverride;
    return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
}

bool GSTactical::NetworkGame() const { return TacticalNet != nullptr; }

bool GSTactical::IsCurrentScreen() const { return ::CurrentScreen == this; }

bool GSTactical::IsPlayerSide(const TShip* ship) const { return ship && ship->IsPlayerRace(); }

TGroup* GSTactical::SceneGroup(int index) const
{
    TScene* scene = Scene();
    const int race = scene ? scene->PlayerRaceIndex : -1;
    if (race < 0 || race >= RaceCount || index < 0 || index >= RaceGroupCount)
        return nullptr;
    return scene->Groups[race][index];
}

// ---- showing --------------------------------------------------------------------------------------

void GSTactical::Show()
{
    if (MenuOpen()) {
        mIngameMenu->Close(false);
        GSCommon::RestoreDialog();
    }
    ResetHud();
    if (TScene* scene = Scene())
        scene->MenuPause = 0;
    // In a network game the count-down box shows the game's time and slides in.
    if (NetworkGame()) {
        TheMissionTimer.NetworkMode = true;
        TheMissionTimer.FadingIn = true;
        TheMissionTimer.FadingOut = false;
    }
    Activate(false);
}

void GSTactical::Hide()
{
    if (mResults)
        mResults->CloseResults();
    // Only an end of the game seen while the screen is shown opens the results.
    mSeenGameState = GameNone;
    Deactivate(false);
}

void GSTactical::ToggleResults()
{
    if (!mResults)
        return;
    if (mResults->ResultsOpen())
        mResults->CloseResults();
    else
        mResults->ShowResults();
}

void GSTactical::UpdateResults()
{
    const int32_t state = NetGame ? NetGame->Block.Game.GameState : GameNone;
    if (mResults && mSeenGameState == GameRunning && state == GameFinished && !mResults->ResultsOpen())
        mResults->ShowResults();
    mSeenGameState = state;
}

bool GSTactical::HoldsDialogFace()
{
    TScene* scene = Scene();
    return scene && scene->Pause;
}

bool GSTactical::MenuOpen() const { return mIngameMenu && mIngameMenu->mOpenState != GuiClosed; }

void GSTactical::OpenIngameMenu()
{
    // The running mouse mode ends as its button's release would end it.
    switch (mMouseMode) {
    case MouseRect: OnRelease(mMouse, GuiButtonLeft, 0); break;
    case MouseOrbit: OnRelease(mMouse, GuiButtonRight, 0); break;
    case MousePlacement:
        OnRelease(mMouse, 16, 0);  // Shift
        OnRelease(mMouse, 'N', 0);
        break;
    default: break;
    }
    RefreshHover();
    TacticalReturnState = 1;
    mMenuScene = Scene();
    if (TScene* scene = Scene())
        scene->MenuPause = 1;
    GSCommon::OpenIngameMenu();
}

void GSTactical::SceneClosing(const TScene* scene)
{
    // Left from the in-game menu (the main menu, a restart, a loaded game): the next battle is a
    // fresh one, with nothing kept of this one.
    if (scene && scene == mMenuScene) {
        TacticalReturnState = 0;
        mMenuScene = nullptr;
    }
    if (mObjectives)
        mObjectives->SceneClosing(scene);
    EndChat();
}

void GSTactical::RestoreDialog()
{
    GSCommon::RestoreDialog();
    TacticalReturnState = 0;
    if (TScene* scene = Scene())
        scene->MenuPause = 0;
    MouseMoved(mMouse, 0, false);
}

void GSTactical::Activate(bool animate)
{
    GSCommon::Activate(animate);
    TScene* scene = Scene();
    if (TacticalReturnState == 0 && !HudState.CurrentShip && scene && scene->Selection.First) {
        HudState.CameraLock = 1;
        PickObject(scene->Selection.First, false);
        HudState.CameraLock = 0;
    }
}

void GSTactical::Deactivate(bool animate)
{
    if (mMouseMode != MouseIdle) {
        if (TScene* scene = Scene(); scene && mMouseMode == MousePlacement)
            scene->EndPlacement(false);
        mMouseMode = MouseIdle;
        ReleaseMouse();
    }
    GSCommon::Deactivate(animate);
}

void GSTactical::RebuildGroupSlots()
{
    // The stored groups come from the battle's groups of the player's race (a loaded battle brings
    // its own). The slots list the ships without marking them again: a group is not a selection.
    for (int i = 0; i < HudGroupSlots; ++i) {
        ShipSelection& slot = HudState.Groups[i];
        slot.Reset();
        slot.mOwn = true;
        if (TGroup* group = SceneGroup(i))
            for (void* item : PtrItems{group->Ships})
                slot.AddOther(static_cast<TShip*>(item));
        slot.mOwn = true;
    }
}

void GSTactical::ResetHud()
{
    mHoverText.clear();
    mHoverRevealed = 0.0f;
    HudState.HoverBoxShip = nullptr;
    mLastLeftTime = -999.0;
    mLastLeftPos = {-1000.0f, -1000.0f};
    mMouseMode = MouseIdle;
    mLeftPressed = mRightPressed = mPlaceRightPressed = mPlaceRightDrag = 0;
    HudState.CursorCommand = nullptr;
    HudState.PendingCommand = nullptr;
    HudState.Hovered = nullptr;
    HudState.HoverHeld = 0;
    HudState.MouseOnShip = 0;
    TScene* scene = Scene();
    const int state = TacticalReturnState;
    RebuildGroupSlots();
    if (state == 1) {
        // Back from the in-game menu: the selection of ships is rebuilt from the scene's.
        if (HudState.SelMode == SelSquadrons) {
            HudState.CurrentShip = nullptr;
            HudState.SelGroupIndex = -1;
        } else {
            HudState.Selection.Reset();
            HudState.Selection.mOwn = true;
            if (scene)
                for (TShip* s = scene->Selection.First; s; s = s->SelNext)
                    HudState.Selection.AddOwn(s);
            HudState.CurrentShip = scene ? scene->Selection.First : nullptr;
            HudState.CurrentSquadron = nullptr;
            if (HudState.SelMode != SelGroup)
                HudState.SelGroupIndex = -1;
        }
        DropForeignUnits();
        HudState.Target = scene ? (scene->TargetShip ? scene->TargetShip : scene->TargetViewObj) : nullptr;
        return;
    }
    if (state == 2) {
        // Back from the multiplayer lobby: the selection, its mode and the lists' sort settings stay;
        // the panels start over from them and the battle is no longer paused.
        HudState.CurrentShip = nullptr;
        ClearOwnPanels();
        if (scene) {
            scene->Pause = 0;
            scene->MenuPause = 0;
            HudState.Target = scene->TargetShip ? scene->TargetShip : scene->TargetViewObj;
        }
        if (HudState.SelMode == SelShips)
            HudState.CurrentShip = HudState.Selection.mOwn ? HudState.Selection.ShipAt(0) : nullptr;
        else if (HudState.SelMode == SelSquadrons)
            HudState.CurrentSquadron = HudState.Selection.Empty() ? nullptr : HudState.Selection.At(0);
        else
            HudState.CurrentSquadron = nullptr;
        HudState.ShowOwnShipPanel = 0;
        HudState.EnemyDevSelTab = 0;
        HudState.ShowEnemyShipPanel = 1;
        HudState.ShowEnemyDevicePanel = 1;
        RefreshPanels();
        return;
    }
    // A fresh battle: the HUD starts over, and a mission dialog of before is not shown on it. The
    // battle's own selection (the first own ship, or the ships a saved game marks selected) stays:
    // Activate picks from it.
    if (mDialogWnd)
        mDialogWnd->Close(false);
    if (mObjectives) {
        mObjectives->Close();
        mObjectives->ClearLists();
    }
    ClearEnemyPanels();
    ClearOwnPanels();
    HudState.ResetForBattle();
    RebuildGroupSlots();
    if (scene)
        HudState.Target = scene->TargetShip ? scene->TargetShip : scene->TargetViewObj;
    TacticalReturnState = 0;
    if (mCmdBar)
        mCmdBar->SetMode(1);
    RefreshPanels();
}

// ---- selection ------------------------------------------------------------------------------------

void GSTactical::DropForeignUnits()
{
    ShipSelection& sel = HudState.Selection;
    for (int i = sel.Count() - 1; i >= 0; --i) {
        cScriptObject* unit = sel.At(i);
        TShip* ship = sel.mOwn ? sel.ShipAt(i) : CarrierOf(unit);
        if (!IsPlayerSide(ship))
            sel.Remove(unit);
    }
    if (HudState.CurrentShip && !sel.Contains(HudState.CurrentShip))
        HudState.CurrentShip = sel.mOwn && !sel.Empty() ? sel.ShipAt(0) : nullptr;
    if (HudState.CurrentSquadron && !sel.Contains(HudState.CurrentSquadron))
        HudState.CurrentSquadron = !sel.mOwn && !sel.Empty() ? sel.At(0) : nullptr;
}

void GSTactical::RefreshPanels()
{
    DropForeignUnits();
    ShipSelection& sel = HudState.Selection;
    switch (HudState.SelMode) {
    case SelShips:
        if (mCmdBar)
            mCmdBar->SetMode(1);
        if (!sel.Empty()) {
            HudState.CurrentShip = sel.ShipAt(sel.Count() - 1);
            HudState.ShowOwnShipPanel = 1;
        } else {
            HudState.CurrentShip = nullptr;
        }
        break;
    case SelSquadrons:
        if (mCmdBar)
            mCmdBar->SetMode(2);
        HudState.CurrentSquadron = sel.Empty() ? nullptr : sel.At(sel.Count() - 1);
        break;
    case SelGroup:
        if (mCmdBar)
            mCmdBar->SetMode(3);
        break;
    default: return;
    }
    if (mCmdBar) {
        if (sel.Empty())
            mCmdBar->Close(false);
        else
            mCmdBar->Open(false);
    }
    RefreshOwnPanels();
    // The order under the pointer follows the selection: squadrons selected (S) with the pointer
    // already on an enemy row take that row's right click as squadrons, not as the ships they were.
    RefreshHoverCommand();
}

void GSTactical::PickObject(TShip* ship, bool add)
{
    TScene* scene = Scene();
    if (!ship || !scene || !scene->ActiveShips.Contains(ship))
        return;
    const int race = scene->PlayerRaceIndex;
    const bool turn = Settings.Misc_CamTurnToSelected != 0 && !HudState.CameraLock;
    if (IsPlayerSide(ship)) {
        // In a network game the camera turns to an own ship even when it cannot be selected.
        if (NetworkGame() && turn)
            scene->CameraPick(ship->Position(), 0.5f);
        if (!ship->CanBeSelected)
            return;
        HudState.ClearSpecialClickModes();
        HudState.PendingCommand = nullptr;
        HudState.CursorCommand = nullptr;
        if (ship->UShipPtr && ship->UShipPtr->Behaviour == BehaviourWreck)
            return;
        if (HudState.SelMode == SelSquadrons || !add)
            HudState.Selection.Clear();
        HudState.SelMode = SelShips;
        HudState.SelGroupIndex = -1;
        HudState.CurrentSquadron = nullptr;
        const bool was = HudState.Selection.Contains(ship);
        if (was)
            HudState.Selection.Remove(ship);
        if (!add || !was)
            HudState.Selection.AddOwn(ship);
        RefreshPanels();
        ScrollOwnShipListTo(ship);
    } else {
        if (race < 0 || race >= RaceCount || !ship->Detected[race])
            return;
        HudState.Target = ship;
        scene->TargetShip = ship;
        scene->TargetViewObj = nullptr;
        ScrollEnemyListTo(ship);
    }
    RefreshHoverCommand();
    // Picked by a key, a list or a script (not by a click at it): the camera turns to the ship.
    if (turn && ship != scene->LookedShip)
        scene->CameraPick(ship->Position(), 0.5f);
}

void GSTactical::TargetObject(cScriptObject* object)
{
    if (!object)
        return;
    HudState.Target = object;
    if (TScene* scene = Scene()) {
        scene->TargetShip = nullptr;
        scene->TargetViewObj = object;
        if (Settings.Misc_CamTurnToSelected != 0 && !HudState.CameraLock)
            scene->CameraPick(object->Position(), 0.5f);
    }
    ScrollEnemyListTo(object);
}

void GSTactical::ClearTarget()
{
    HudState.Target = nullptr;
    if (TScene* scene = Scene()) {
        scene->TargetShip = nullptr;
        scene->TargetViewObj = nullptr;
    }
}

void GSTactical::SelectSquadron(cScriptObject* squadron, bool add)
{
    TScene* scene = Scene();
    TWeapon* launcher = AsLauncher(squadron);
    TShip* carrier = launcher ? launcher->Ship : nullptr;
    if (!carrier || !scene || !scene->ActiveShips.Contains(carrier))
        return;
    if (IsPlayerSide(carrier) && !carrier->CanBeSelected)
        return;
    HudState.ClearSpecialClickModes();
    if (HudState.SelMode != SelSquadrons || !add)
        HudState.Selection.Clear();
    HudState.SelMode = SelSquadrons;
    HudState.SelGroupIndex = -1;
    HudState.CurrentShip = nullptr;
    const bool was = HudState.Selection.Contains(launcher);
    if (was)
        HudState.Selection.Remove(launcher);
    if (!was || !add)
        HudState.Selection.AddOther(launcher);
    RefreshPanels();
}

void GSTactical::SelectPlayerSquadron(cScriptObject* squadron)
{
    if (IsPlayerSide(CarrierOf(squadron)))
        SelectSquadron(squadron, false);
}

namespace {

// The launchers of the player's selectable ships, ship by ship in the battle's order (the own ship
// list's squadron rows); with `of`, only those carried by a ship listed there.
std::vector<TWeapon*> PlayerLaunchers(TScene* scene, const ShipSelection* of)
{
    std::vector<TWeapon*> out;
    if (!scene)
        return out;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (!s->IsPlayerRace() || !s->CanBeSelected || (of && !of->Contains(s)))
            continue;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (TWeapon* w = AsLauncher(d))
                out.push_back(w);
    }
    return out;
}

}  // namespace

void GSTactical::SelectAllSquadrons()
{
    const std::vector<TWeapon*> launchers = PlayerLaunchers(Scene(), nullptr);
    if (launchers.empty())
        SayWhyNothingHappens("taccap_NoSquadronsInBattle");
    for (size_t i = 0; i < launchers.size(); ++i)
        SelectSquadron(launchers[i], i > 0);
}

void GSTactical::SelectSquadronsOfSelection()
{
    if (HudState.Selection.Empty() || !HudState.Selection.mOwn) {
        SayWhyNothingHappens("taccap_SquadronsNeedShips");
        return;
    }
    const ShipSelection ships = HudState.Selection;
    const std::vector<TWeapon*> launchers = PlayerLaunchers(Scene(), &ships);
    if (launchers.empty())
        SayWhyNothingHappens("taccap_NoSquadronsAboard");
    for (size_t i = 0; i < launchers.size(); ++i)
        SelectSquadron(launchers[i], i > 0);
}

bool GSTactical::SelectGroup(int index)
{
    if (index < 0 || index >= HudGroupSlots || HudState.Groups[index].Empty())
        return false;
    HudState.SelGroupIndex = index;
    HudState.ClearSpecialClickModes();
    HudState.SelMode = SelGroup;
    HudState.Selection.CopyFrom(HudState.Groups[index]);
    HudState.CurrentShip = nullptr;
    HudState.CurrentSquadron = nullptr;
    RefreshPanels();
    return true;
}

bool GSTactical::StoreGroup(int index)
{
    if (index < 0 || index >= HudGroupSlots || HudState.SelMode == SelSquadrons || HudState.Selection.Count() < 2)
        return false;
    // The slot holds the ships without marking them again: they are selected already.
    ShipSelection& slot = HudState.Groups[index];
    slot.Reset();
    slot.mOwn = true;
    for (int i = 0; i < HudState.Selection.Count(); ++i)
        slot.AddOther(HudState.Selection.At(i));
    slot.mOwn = true;
    // The battle's group of the player's race takes the ships in selection order; a client tells the
    // server (the message has room for 16 ships, so a larger group sends its first 16; the slot keeps
    // every ship).
    if (TScene* scene = Scene(); scene && index < RaceGroupCount) {
        std::vector<TShip*> ships;
        for (int i = 0; i < slot.Count(); ++i)
            if (TShip* ship = slot.ShipAt(i))
                ships.push_back(ship);
        StoreShipsAsGroup(scene, scene->PlayerRaceIndex, index, ships.data(), ships.size());
    }
    SelectGroup(index);
    return true;
}

void GSTactical::SelectGroupShips()
{
    const int index = HudState.SelGroupIndex;
    if (index < 0 || index >= HudGroupSlots)
        return;
    const ShipSelection copy = HudState.Groups[index];
    for (int i = 0; i < copy.Count(); ++i)
        PickObject(copy.ShipAt(i), i > 0);
}

std::vector<TShip*> GSTactical::ListedOwnShips() const
{
    std::vector<TShip*> ships;
    if (!mOwnShipList || !mOwnShipList->mListBox)
        return ships;
    const OwnShipListBox& box = *mOwnShipList->mListBox;
    for (int i = 0; i < box.Count(); ++i)
        if (OwnShipRow* r = box.Row(i); r->mShown && r->mIsShip && r->mShip)
            if (IsPlayerSide(r->mShip) && r->mShip->CanBeSelected && r->mShip->CountsAsUnit)
                ships.push_back(r->mShip);
    return ships;
}

void GSTactical::SelectAllShips()
{
    // The ship rows in the list's order: the first alone, the others added, so that the last row's
    // ship is the current one. A ship without a row (docked, a wreck) is left out.
    bool first = true;
    for (TShip* s : ListedOwnShips()) {
        PickObject(s, !first);
        first = false;
    }
}

void GSTactical::PickShipByNumber(int number, bool add)
{
    if (mOwnShipList)
        PickObject(mOwnShipList->FindShipByNumber(number), add);
}

// ---- hover and orders -----------------------------------------------------------------------------

namespace {

// The candidate order on a hovered object: the pending command when it takes the object for some
// selected unit, else the default by mode and side.
TacticalCommand* CandidateFor(cScriptObject* object, const char* fallback)
{
    TacticalCommand* pending = HudState.PendingCommand;
    if (pending && !pending->Disabled() && HudState.Selection.AnyAccepts(pending, object))
        return pending;
    if (HudState.Selection.Empty() || !fallback)
        return nullptr;
    TacticalCommand* candidate = FindTacticalCommand(fallback);
    if (candidate && !candidate->Disabled() && HudState.Selection.AnyAccepts(candidate, object))
        return candidate;
    return nullptr;
}

// The order a right click gives on a squadron (only squadrons give squadrons orders) and on a gate
// (ships and groups close on it).
const char* DefaultSquadronCommand(int mode, bool playerSide)
{
    return mode == SelSquadrons ? (playerSide ? "Squad_Guard" : "Squad_Attack") : nullptr;
}

const char* DefaultGateCommand(int mode)
{
    return mode == SelShips ? "Close" : mode == SelGroup ? "Close_Group" : nullptr;
}

}  // namespace

void GSTactical::HoverShip(TShip* ship)
{
    TScene* scene = Scene();
    if (!ship) {
        ClearHover();
        return;
    }
    if (HudState.MouseOnShip && HudState.Hovered != ship)
        ShowHoverBox(ship);
    HudState.HoverHeld = 1;
    HudState.Hovered = ship;
    if (scene) {
        scene->PickedShip = ship;
        scene->PickedGate = nullptr;
    }
    if (HudState.SpecialClickMode())
        return;
    HudState.CursorCommand = CandidateFor(ship, DefaultShipCommand(HudState.SelMode, IsPlayerSide(ship)));
}

void GSTactical::HoverSquadron(cScriptObject* squadron)
{
    TShip* carrier = CarrierOf(squadron);
    if (!carrier) {
        ClearHover();
        return;
    }
    HudState.HoverHeld = 1;
    HudState.Hovered = squadron;
    if (TScene* scene = Scene())
        scene->PickedShip = nullptr;
    if (HudState.SpecialClickMode())
        return;
    HudState.CursorCommand = CandidateFor(squadron, DefaultSquadronCommand(HudState.SelMode, IsPlayerSide(carrier)));
}

void GSTactical::HoverGate(TGate* gate)
{
    if (!gate) {
        ClearHover();
        return;
    }
    HudState.HoverHeld = 1;
    HudState.Hovered = gate;
    if (TScene* scene = Scene()) {
        scene->PickedGate = gate;
        scene->PickedShip = nullptr;
    }
    if (HudState.SpecialClickMode())
        return;
    HudState.CursorCommand = CandidateFor(gate, DefaultGateCommand(HudState.SelMode));
}

void GSTactical::ClearHover()
{
    if (!mHoverText.empty())
        mHoverFading = 1;
    HudState.HoverHeld = 0;
    HudState.Hovered = nullptr;
    HudState.CursorCommand = nullptr;
    if (TScene* scene = Scene()) {
        scene->PickedShip = nullptr;
        scene->PickedGate = nullptr;
    }
}

void GSTactical::HoverFromListRow()
{
    HudState.MouseOnShip = 0;
    ClearHover();
}

void GSTactical::RefreshHoverCommand()
{
    cScriptObject* hovered = HudState.Hovered;
    if (!hovered) {
        HudState.CursorCommand = nullptr;
        return;
    }
    if (HudState.SpecialClickMode())
        return;
    const char* fallback = nullptr;
    if (TShip* ship = hovered->AsShip())
        fallback = DefaultShipCommand(HudState.SelMode, IsPlayerSide(ship));
    else if (hovered->AsGate())
        fallback = DefaultGateCommand(HudState.SelMode);
    else if (TShip* carrier = CarrierOf(hovered))
        fallback = DefaultSquadronCommand(HudState.SelMode, IsPlayerSide(carrier));
    HudState.CursorCommand = CandidateFor(hovered, fallback);
}

void GSTactical::ApplyCommand(cScriptObject* target)
{
    TShip* targetShip = target ? target->AsShip() : nullptr;
    TScene* scene = Scene();
    if (HudState.MoveMode >= 1 && HudState.MoveMode <= 3) {
        // The running command goes first, so that it does not steer the ship away from the target.
        if (targetShip && HudState.CurrentShip && HudState.CurrentShip != targetShip) {
            HudState.CurrentShip->CancelCommand(true);
            HudState.CurrentShip->CloseShip(targetShip, HudState.MoveMode + 1, 2, true);
        }
    } else if (HudState.ManualFire) {
        // Firing the manual panel's weapons needs the panel; the click only ends the mode.
        HudState.ManualFire = 0;
        if (!target || (targetShip && (IsPlayerSide(targetShip) || targetShip->IsFriendOfPlayer())) ||
            (!targetShip && !target->AsGate()))
            return;
        FireManualWeapons(target);
        if (targetShip)
            PickObject(targetShip, false);
        else
            TargetObject(target);
    } else {
        TacticalCommand* command = HudState.CursorCommand ? HudState.CursorCommand : HudState.PendingCommand;
        if (!command || !scene) {
            // An order on something with nothing selected (the last selected ship was lost, say):
            // nothing is ordered, and the player is told why.
            if (target && HudState.Selection.Empty())
                SayWhyNothingHappens("taccap_NoShipSelected");
            return;
        }
        const bool group = HudState.SelMode == SelGroup;
        TGroup* groupObject = group ? SceneGroup(HudState.SelGroupIndex) : nullptr;
        if (group && !HudState.Selection.AnyAccepts(command, target))
            return;
        // Units whose ship left the battle in this frame are no longer in the scene: they get nothing.
        // The order is given to a copy of the list, which the order's consequences may change.
        const ShipSelection units = HudState.Selection;
        int given = 0;
        for (int i = 0; i < units.Count(); ++i) {
            cScriptObject* unit = units.At(i);
            TShip* ship = units.mOwn ? units.ShipAt(i) : CarrierOf(unit);
            // A ship that changed sides in this frame is still listed until the own ship list lets it
            // go: it takes no order.
            if (!ship || !scene->ActiveShips.Contains(ship) || !IsPlayerSide(ship) || !command->CanApply(unit, target))
                continue;
            command->Apply(unit, target, units.mOwn ? groupObject : nullptr, true);
            ++given;
            // The crew answers the order on the radio; a carrier that launches no crafts of its own
            // keeps quiet about its mecha emitters.
            if (units.mOwn) {
                RaiseShipWarning(ship, OrderWarning);
            } else {
                TWeapon* launcher = AsLauncher(unit);
                const UDeviceType* type = launcher ? launcher->Type() : nullptr;
                const bool mecha = type && type->Weapon.Start.A == ShotKind::StartMecha;
                if (!(mecha && ship->MechaEmitDisabled))
                    RaiseShipWarning(ship, OrderWarning);
            }
        }
        if (given > 0)
            LogPrint("Order \"%s\" given to %d unit(s) on \"%s\"", command->Name(), given,
                     target ? target->DisplayName() : "");
        if (target && !targetShip)
            TargetObject(target);
    }
    HudState.PendingCommand = nullptr;
    HudState.ClearSpecialClickModes();
}

// ---- camera ---------------------------------------------------------------------------------------

void GSTactical::OrbitCamera(GuiPoint delta, int modifiers)
{
    TScene* scene = Scene();
    if (!scene)
        return;
    scene->StopCamera(false);
    constexpr float pi = 3.14159265f;
    if (modifiers & GuiModLeft) {
        scene->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, delta.Y / 70.0f});
        return;
    }
    // Ctrl turns the view about its line of sight.
    if (modifiers & GuiModCtrl) {
        scene->Camera.Roll(0.5f, delta.Y * pi / 200.0f);
        return;
    }
    scene->Camera.Orbit(0.5f, Vec3{delta.Y * pi / 400.0f, delta.X * pi / 400.0f, 0.0f});
}

void GSTactical::Zoom(float amount)
{
    if (TScene* scene = Scene()) {
        scene->StopCamera(false);
        scene->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, amount});
    }
}

void GSTactical::LookAtShip(TShip* ship)
{
    TScene* scene = Scene();
    if (!scene)
        return;
    if (!ship) {
        scene->SetLookedShip(nullptr, false, 0.5f);
        return;
    }
    const int race = scene->PlayerRaceIndex;
    if (!IsPlayerSide(ship)) {
        const bool identified = race >= 0 && race < RaceCount && ship->Identified[race] > 0;
        const UShipClass* cls = ship->Class();
        if (!identified || !cls || cls->Behaviour == BehaviourNavPoint || ship->State.Condition >= 2)
            return;
    }
    scene->SetLookedShip(ship, false, 0.5f);
}

// ---- the battle's calls ---------------------------------------------------------------------------

void GSTactical::RefreshSelection(cScriptObject* object)
{
    if (HudState.SelMode == SelShips && HudState.Selection.Count() == 1 && HudState.Selection.At(0) == object)
        PickObject(object->AsShip(), false);
}

void GSTactical::ObjectLeaves(cScriptObject* object)
{
    if (!object)
        return;
    if (TShip* ship = object->AsShip()) {
        OnShipRemoved(ship);
        // A place the enemy list kept for the ship (it was out of sight) is not taken again.
        if (mEnemyList)
            mEnemyList->mList->ForgetPlaceOf(ship);
        return;
    }
    if (TDevice* device = object->AsDevice()) {
        if (AsLauncher(object)) {
            OnSquadronRemoved(object);
            if (mEnemyList)
                mEnemyList->mList->ForgetPlaceOf(AsLauncher(object));
        }
        RefillDevicePanels(device, nullptr);
    }
    // Any other object (a gate, a device, a formation, an area) held by the screen's state.
    HudState.Selection.Remove(object);
    for (ShipSelection& slot : HudState.Groups)
        slot.Remove(object);
    if (HudState.Hovered == object) {
        HudState.Hovered = nullptr;
        HudState.HoverHeld = 0;
        HudState.CursorCommand = nullptr;
    }
    if (HudState.CurrentSquadron == object)
        HudState.CurrentSquadron = nullptr;
    if (HudState.Target == object)
        ClearTarget();
    // A gate's row in the enemy list goes now, not at the list's next update: a click on it in
    // between would reach the gate that left.
    if (TGate* gate = object->AsGate(); gate && mEnemyList)
        mEnemyList->mList->ForgetGate(gate);
    if (mPanelTarget == object)
        UpdateEnemyPanels();
}

void GSTactical::DeviceMoved(TDevice* device, TShip* from)
{
    if (!device)
        return;
    if (AsLauncher(device))
        OnSquadronRemoved(static_cast<cScriptObject*>(device));
    RefillDevicePanels(device, from);
    RefillDevicePanels(nullptr, device->Ship);
}

void GSTactical::FillGroupFromSelection(TGroup*) { }

uint32_t GSTactical::ShipRelationColor(const TShip* ship) const
{
    TScene* scene = Scene();
    if (!ship || ship->RaceIndex() < 0 || !scene)
        return 0xFF7F7F7F;
    if (IsPlayerSide(ship))
        return 0xFFFFFFFF;
    const int player = scene->PlayerRaceIndex;
    if (scene->AreFriends(ship->RaceIndex(), player))
        return 0xFF3A8623;
    if (scene->AreEnemies(ship->RaceIndex(), player))
        return 0xFFB78F6D;
    return 0xFF7F7F7F;
}

void GSTactical::OnShipRemoved(TShip* ship)
{
    if (!ship)
        return;
    ReportShipLeaving(ship);
    if (HudState.HoverBoxShip == ship) {
        HudState.HoverBoxShip = nullptr;
        mHoverText.clear();
        mHoverRevealed = 0.0f;
        mNeedsLayout = 1;
    }
    // Its squadrons go first.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (AsLauncher(d))
            OnSquadronRemoved(static_cast<cScriptObject*>(d));
    const bool selected = HudState.Selection.Contains(ship);
    HudState.Selection.Remove(ship);
    for (int i = 0; i < HudGroupSlots; ++i) {
        ShipSelection& slot = HudState.Groups[i];
        if (!slot.Contains(ship))
            continue;
        slot.Remove(ship);
        // A stored group that lost its last ship is gone from the battle too.
        if (slot.Empty())
            if (TGroup* group = SceneGroup(i)) {
                group->ForgetShip(ship);
                if (group->Ships.Count == 0)
                    delete group;
            }
    }
    // The order waiting for a target was chosen for the selection: it waits on for the ships still
    // selected, and goes with the last of them.
    if (selected && HudState.Selection.Empty()) {
        HudState.CursorCommand = nullptr;
        HudState.PendingCommand = nullptr;
    }
    if (HudState.Hovered == ship) {
        HudState.Hovered = nullptr;
        HudState.HoverHeld = 0;
        HudState.CursorCommand = nullptr;
    }
    if (HudState.CurrentShip == ship) {
        HudState.ClearSpecialClickModes();
        HudState.CurrentShip = HudState.Selection.mOwn ? HudState.Selection.ShipAt(0) : nullptr;
        if (CarrierOf(HudState.CurrentSquadron) == ship)
            HudState.CurrentSquadron = nullptr;
    }
    if (HudState.Target == ship)
        HudState.Target = nullptr;
    ForgetInOwnPanels(ship);
    if (mEnemyList)
        mEnemyList->mList->ForgetShip(ship);
    if (mPanelTarget == ship)
        UpdateEnemyPanels();
    // The order under the pointer is now the one the ships still selected take: the pointer may rest
    // on a list's row, whose hover nothing else works out again while the row's object stays.
    if (selected)
        RefreshHoverCommand();
    // With nothing left selected nothing is picked in the lost ships' place: the orders the player
    // goes on giving at the resting pointer would reach a ship he never chose (a hauler sent away
    // would be sent at the raider). A right click then says that no ship is selected.
    if (selected && HudState.Selection.Empty() && mCmdBar)
        mCmdBar->Close(false);
}

void GSTactical::OnSquadronRemoved(TDevice* squadron) { OnSquadronRemoved(static_cast<cScriptObject*>(squadron)); }

void GSTactical::OnSquadronRemoved(cScriptObject* squadron)
{
    if (!squadron)
        return;
    if (mEnemyList)
        mEnemyList->mList->ForgetSquadron(AsLauncher(squadron));
    ForgetSquadronInOwnPanels(squadron);
    const bool selected = HudState.Selection.Contains(squadron);
    HudState.Selection.Remove(squadron);
    if (HudState.Hovered == squadron) {
        HudState.Hovered = nullptr;
        HudState.HoverHeld = 0;
        HudState.CursorCommand = nullptr;
    }
    // The order under the pointer is the one the squadrons still selected take.
    if (selected)
        RefreshHoverCommand();
    if (HudState.CurrentSquadron != squadron)
        return;
    HudState.CurrentSquadron = nullptr;
    if (HudState.SelMode != SelSquadrons)
        return;
    // Selected twice in adding mode: out of the list and back at its end, the current one. With no
    // squadron left the selection stays empty (its carrier is not picked: no order reaches a ship the
    // player did not choose).
    if (!HudState.Selection.Empty()) {
        cScriptObject* next = HudState.Selection.At(0);
        SelectSquadron(next, true);
        SelectSquadron(next, true);
    } else {
        RefreshPanels();
    }
}

// ---- hover box ------------------------------------------------------------------------------------

std::string GSTactical::ShipHoverText(TShip* ship) const
{
    if (!ship)
        return {};
    TScene* scene = Scene();
    const int race = scene ? scene->PlayerRaceIndex : -1;
    const bool known =
        IsPlayerSide(ship) || (race >= 0 && race < RaceCount && ship->Detected[race] && ship->Identified[race] > 0);
    const char* name = known ? ship->Name() : TextTable.Find("taccap_ESL_Unknown");
    // The distance is measured from the first selected ship, a stored group's leader, or the first
    // selected squadron's carrier.
    TShip* reference = nullptr;
    if (HudState.Selection.mOwn) {
        TGroup* group = HudState.SelMode == SelGroup ? SceneGroup(HudState.SelGroupIndex) : nullptr;
        reference = group && group->Leader ? group->Leader : HudState.Selection.ShipAt(0);
    } else {
        reference = CarrierOf(HudState.Selection.At(0));
    }
    std::string text;
    char line[512];
    if (reference && reference != ship) {
        const Vec3 d = ship->Position() - reference->Position();
        std::snprintf(line, sizeof line, "%s: %s@%s: %.0f (%s)", TextTable.Find("taccap_shiphover_name"), name,
                      TextTable.Find("taccap_shiphover_distance"), double(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)),
                      reference->Name());
    } else {
        std::snprintf(line, sizeof line, "%s: %s", TextTable.Find("taccap_shiphover_name"), name);
    }
    text = line;
    if (known)
        if (const UShipClass* cls = ship->Class()) {
            std::snprintf(line, sizeof line, "@%s: %s", TextTable.Find("taccap_shiphover_class"),
                          cls->Text[0] ? cls->Text : cls->Key);
            text += line;
        }
    // The ship its command is aimed at.
    float targetId = 0.0f;
    if (ship->Order && ship->GetVar("commandTarget", targetId))
        if (cScriptObject* object = cScriptObject::FromValue(targetId))
            if (TShip* target = object->AsShip()) {
                std::snprintf(line, sizeof line, "@%s: %s", TextTable.Find("taccap_shiphover_target"), target->Name());
                text += line;
            }
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void GSTactical::ShowHoverBox(TShip* ship)
{
    StartHudBlink();
    HudState.HoverBoxShip = ship;
    mHoverText = ShipHoverText(ship);
    mHoverRevealed = 1.0f;
    mHoverFading = 0;
    mHoverAlpha = 1.0f;
    mHoverTimer = 0.0f;
}

void GSTactical::UpdateHoverBox(float dt)
{
    if (mHoverFading) {
        mHoverAlpha -= 2.0f * dt;
        if (mHoverAlpha <= 0.0f) {
            mHoverText.clear();
            HudState.HoverBoxShip = nullptr;
        }
        return;
    }
    mHoverTimer += dt;
    if (mHoverTimer > 1.0f) {
        mHoverText = ShipHoverText(HudState.HoverBoxShip);
        mHoverTimer = 0.0f;
    }
    mHoverRevealed = std::min(float(mHoverText.size()), mHoverRevealed + 2.0f * dt * float(mHoverText.size()));
}
