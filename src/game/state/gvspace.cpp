// The game state's modes, its old-GUI mode screens and its scene flow: going to the galaxy map,
// putting the camera into a system or a battle, building and ending the battle's scene, and quitting
// a mission.
#include "game/state/gvspace.h"

#include <cstdio>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/files/input_whole.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/app/game_screen.h"
#include "game/flow/real_views.h"
#include "game/flow/story_link.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "game/screens/gscreen.h"
#include "gui/core/gc_read_budget.h"
#include "gui/gc_desktop.h"
#include "platform/window/message_source.h"
#include "platform/window/window_message.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "script/text/debug_console.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

// Set by Init and cleared when the object it names is destroyed. The network callbacks outlive
// that object, so they test this pointer on each call.
GVSpace* TheGameState = nullptr;
// Its Open callback may be unset, so ShowModeScreen tests it before calling.
StarMapCalls StarMapLink;

namespace {

// The old-GUI mode screens, in the order they are made.
constexpr const char* ModeScreenNames[] = {"Brief", "Zoom", "Starmap", "system", "Movie", "Title", "Bink"};

// Makes the key under which Screens holds a screen, so "System" finds the one made as "system". A
// null name gives an empty key. The cast to unsigned char is needed because tolower is undefined
// for negative values.
std::string LowerName(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Does nothing while the game has no effects or music player, so the flow can ask for music at any
// stage.
void PlayMusic(int32_t id)
{
    if (TheGame && TheGame->Fx && TheGame->Fx->Music)
        TheGame->Fx->Music->Play(id);
}

bool Dedicated() { return TheGame && TheGame->Dedicated; }

}  // namespace

// Moves Value towards Target without passing it: from 0.9 to 1 at rate 2 and dt 0.1 the step would
// give 1.1, and min holds it at 1. Rate must be positive for both directions, since a negative one
// moves away from the target.
void GFade::Advance(float dt)
{
    if (Value < Target)
        Value = std::min(Target, Value + Rate * dt);
    else if (Value > Target)
        Value = std::max(Target, Value - Rate * dt);
}

// A mode has either a numbered screen from the factory or, with number 0, a named one kept in
// Screens. The empty default has neither, and the callers treat it as a mode without a screen.
ModeScreen ScreenOfMode(int32_t mode)
{
    switch (mode) {
    case ModeGalaxy: return {1, nullptr};
    case ModeStarMap: return {2, nullptr};
    case ModeTactical: return {3, nullptr};
    case ModeDebriefing: return {4, nullptr};
    case ModeOptions: return {5, nullptr};
    case ModeZoom: return {0, "Zoom"};
    case ModeMainMenu: return {7, nullptr};
    case ModeMultiplayer: return {0, "Multiplayer"};
    case ModeStartServer: return {10, nullptr};
    case ModeGames: return {11, nullptr};
    case ModeServerBrowser: return {12, nullptr};
    case ModeLobby: return {13, nullptr};
    case ModeShipConfig: return {14, nullptr};
    case ModeMovie: return {0, "Movie"};
    case ModeMissionEditor: return {0, "MissionEditor"};
    case ModeBink: return {0, "Bink"};
    case ModeFleet: return {20, nullptr};
    case ModeLoad: return {21, nullptr};
    case ModeSave: return {22, nullptr};
    default: return {};
    }
}

// Takes over the given maker, or makes the real one for null. The galaxy, system, zoom and battle
// views all come from it.
GVSpace::GVSpace(std::unique_ptr<GViewMaker> maker) : Views(maker ? std::move(maker) : MakeRealViews()) { }

GVSpace::~GVSpace()
{
    // Reset comes first, while the screens still exist for its mode change to hide. TheGameState
    // is cleared last, so a callback raised while the session is deleted still finds this object.
    Reset();
    CloseScreens();
    delete Galaxy;
    Galaxy = nullptr;
    delete Travel;
    Travel = nullptr;
    delete NetGame;
    NetGame = nullptr;
    SceneObjects.clear();
    if (TheGameState == this)
        TheGameState = nullptr;
}

// --- Start-up and modes ---------------------------------------------------------------------------

bool GVSpace::Init()
{
    // Comes before the callbacks are set, because they reach the game state through this pointer
    // and capture nothing.
    TheGameState = this;
    Attach();
    LinkStory();
    // What the network session asks of the game flow.
    NetFlow.OpenServerBrowser = [] {
        if (TheGameState)
            TheGameState->OpenServerBrowser();
    };
    NetFlow.ShowLobby = [] {
        if (TheGameState) {
            TheGameState->LeaveNetBattle();
            TheGameState->ShowLobby(false);
        }
    };
    NetFlow.LaunchBattle = [](GServer& server, const ServerInfo& entry) {
        return TheGameState && TheGameState->LaunchNetBattle(server, entry);
    };
    NetFlow.JoinBattle = [](GClient& client) { return TheGameState && TheGameState->JoinNetBattle(client); };
    // A client that leaves the battle (its game ended or was stopped, or it left the session) is
    // shown the lobby, which opens the results of a finished game.
    NetFlow.LeaveBattle = [](GClient&) {
        if (TheGameState) {
            TheGameState->LeaveNetBattle();
            TheGameState->ShowLobby(false);
        }
    };
    // The own player's race changed while a battle runs (a host joined a team, a player changed
    // teams): the battle and its panels show that race's side from now on.
    NetFlow.SelectBattleRace = [](int race) {
        // Guards the index into Races; a race outside 0..RaceCount - 1 is ignored.
        if (!TheUniverse || race < 0 || race >= RaceCount)
            return;
        TheUniverse->SetPlayersRace(race);
        TScene* scene = TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
        if (scene && scene->PlayerRaceIndex != race) {
            // The selection is dropped before the side changes, so ships picked for the old race
            // do not stay selected under the new one.
            scene->DeselectAll();
            scene->PlayerRaceIndex = race;
            scene->PlayerRace = &TheUniverse->Races[race];
        }
    };
    NetFlow.InBattle = [] { return TheGameState && TheGameState->Battle; };
    NetFlow.BattleScene = []() -> TScene* {
        return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    };
    // A network game names the races of its players and teams (50..61) after them.
    NetFlow.SetRaceName = [](int race, const char* name) {
        // A name longer than the race's text buffer is cut to fit. The "%s" keeps a percent sign
        // in a player's name from being read as a format.
        if (TheUniverse && name && race >= 50 && race <= 61)
            std::snprintf(TheUniverse->Races[race].Text, sizeof TheUniverse->Races[race].Text, "%s", name);
    };
    NetFlow.ConsolePrint = [](const char* line) { Console.Print(cConsole::ResultColour, 0, "%s", line); };
    // Texts for the user come to the window as posted messages (shown in a message box).
    NetFlow.PostText = [](const char* textId) {
        // The message carries the pointer, not a copy of the text, so the text must stay where it
        // is until the window has handled the message.
        if (TheGame && TheGame->Messages())
            TheGame->Messages()->Post(msg::User, 0, int64_t(reinterpret_cast<intptr_t>(TextTable.Find(textId))));
    };
    Fade = GFade{};
    delete Galaxy;
    Galaxy = Views->NewGalaxy();
    // Must come before GoToStarmap, which during start-up shows the "Starmap" screen out of this
    // set.
    CreateScreens();
    GoToStarmap();
    PlayMusic(1);
    return true;
}

void GVSpace::CreateScreens()
{
    // Closes an earlier set, so that calling this again does not leave old screens open.
    CloseScreens();
    // The mode screens' pages are read within one whole budget, as the desktop's containers are: seven
    // pages, each within its own budget, would make seven times as much. What they include is bounded
    // as a whole too (at start, within the start's whole).
    GcReadBudget::Whole pages("the pages read at start");
    GcReadBudget::WholeScope sharing(pages);
    InputWhole files("the pages read at start");
    ScreenFactory* factory = GetScreenFactory();
    for (const char* name : ModeScreenNames) {
        // The factory is asked first; the old GUI steps in for a name it makes no screen for.
        GameScreen* screen = factory ? factory->CreateNamedScreen(name) : nullptr;
        // The old GUI's own mode screens need a desktop (none on a dedicated server).
        if (!screen && TheDesktop)
            screen = MakeOldGuiScreen(name);
        if (!screen)
            continue;
        // A new screen starts as not shown. A name for which no screen could be made gets no
        // entry, which is how ShowScreen and ModeHasScreen recognise it as missing.
        Screens[LowerName(name)] = NamedScreen{screen, false};
    }
}

void GVSpace::CloseScreens()
{
    // The map is emptied after the closing, so the update, draw and message loops cannot reach a
    // closed screen.
    for (auto& [name, entry] : Screens)
        if (entry.Screen)
            entry.Screen->Close();
    Screens.clear();
}

void GVSpace::ShowOnly(std::initializer_list<const char*> names)
{
    // Holds the screens shown before the call. The pointers into the map stay valid because
    // ShowScreen adds no entries.
    std::vector<NamedScreen*> hidden;
    for (auto& [name, entry] : Screens) {
        if (entry.Shown)
            hidden.push_back(&entry);
        entry.Shown = false;
    }
    // The new screens are shown before the old ones are hidden. With A and B shown and B named,
    // both flags are cleared, B is shown again and A alone gets SetShown(false), so B is not
    // switched off in between. An empty list hides everything.
    for (const char* name : names)
        ShowScreen(name, true);
    for (NamedScreen* entry : hidden)
        if (!entry->Shown)
            entry->Screen->SetShown(false);
}

void GVSpace::ShowScreen(const char* name, bool show)
{
    auto it = Screens.find(LowerName(name));
    if (it != Screens.end()) {
        it->second.Shown = show;
        it->second.Screen->SetShown(show);
        return;
    }
    if (!show)
        return;
    const std::string key = LowerName(name);
    // Each missing screen is logged once, under its lower-case name, so a mode entered many times
    // does not fill the log.
    if (std::find(MissingScreens.begin(), MissingScreens.end(), key) == MissingScreens.end()) {
        MissingScreens.push_back(key);
        LogPrint("The screen \"%s\" does not exist yet: nothing is shown for it", name);
    }
}

bool GVSpace::ScreenShown(const char* name) const
{
    auto it = Screens.find(LowerName(name));
    return it != Screens.end() && it->second.Shown;
}

void GVSpace::UpdateScreens(float dt)
{
    for (auto& [name, entry] : Screens)
        if (entry.Shown)
            entry.Screen->Update(dt);
}

void GVSpace::DrawScreens()
{
    for (auto& [name, entry] : Screens)
        if (entry.Shown)
            entry.Screen->Draw();
}

bool GVSpace::ScreensMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // The first shown screen that takes the message ends the search, and the ones after it do not
    // see it.
    for (auto& [name, entry] : Screens)
        if (entry.Shown && entry.Screen->OnWindowMessage(message, wParam, lParam))
            return true;
    return false;
}

// Opens the screen of a mode but changes neither Mode nor the old screens; SetMode does that
// around this call.
void GVSpace::ShowModeScreen(int32_t type)
{
    const ModeScreen shown = ScreenOfMode(type);
    if (shown.Name) {
        ShowScreen(shown.Name, true);
        return;
    }
    if (shown.Screen == 0)
        return;
    ScreenFactory* factory = GetScreenFactory();
    // Until the game's start-up is complete the galaxy and the star map show their old-GUI screens.
    if (TheGame && !TheGame->Initialized && (type == ModeGalaxy || type == ModeStarMap)) {
        ShowScreen(type == ModeGalaxy ? "Starmap" : "System", true);
        return;
    }
    if (factory && factory->CreateScreen(shown.Screen)) {
        // Between the story's briefings the star map opens in its briefing form: the next briefing
        // is about to play over it.
        const UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
        if (type == ModeStarMap && story && story->State == StoryBetweenBriefings && StarMapLink.Open)
            StarMapLink.Open();
    } else {
        // The "#" keeps screen numbers apart from screen names in the shared list: screen 20 is
        // noted as "#20".
        const std::string key = "#" + std::to_string(shown.Screen);
        if (std::find(MissingScreens.begin(), MissingScreens.end(), key) == MissingScreens.end()) {
            MissingScreens.push_back(key);
            LogPrint("The screen %d of mode %d does not exist yet: the mode shows nothing", int(shown.Screen),
                     int(type));
        }
    }
}

// Asks the same sources as ShowModeScreen without opening anything, so the answer is known before
// the old mode is taken down.
bool GVSpace::ModeHasScreen(int32_t mode) const
{
    const ModeScreen shown = ScreenOfMode(mode);
    if (shown.Name)
        return Screens.count(LowerName(shown.Name)) != 0;
    if (shown.Screen == 0)
        return false;
    ScreenFactory* factory = GetScreenFactory();
    return factory && factory->HasScreen(shown.Screen);
}

// Decides for SetMode whether a mode may be entered. The modes listed here may be entered even
// without a screen; the others need one that exists.
bool GVSpace::ModeAvailable(int32_t mode) const
{
    switch (mode) {
    case ModeNone:
    case ModeZoom:
    case ModeMovie:
    case ModeBink:
    case ModeGalaxy:
    case ModeStarMap:
    case ModeServerBrowser:
    case ModeLobby: return true;
    default: break;
    }
    // With no factory the numbered modes pass, but a named one such as "Multiplayer" must still be
    // in Screens.
    const ModeScreen shown = ScreenOfMode(mode);
    if (shown.Screen != 0 && !GetScreenFactory())
        return true;  // without a factory no mode shows a screen: nothing to refuse for
    return ModeHasScreen(mode);
}

// Judges by State alone. A video counts as play unless AfterIntro is set, and a state without a
// case here counts as play.
bool GVSpace::GameInPlay() const
{
    switch (State) {
    case StateNone:
    case StateMenus:
    case StateNetMenus:
    case StateIntro: return false;
    case StateVideo: return !AfterIntro;
    default: return true;
    }
}

// Checks first, then takes down the old mode's screens, then opens the new one. A result of false
// means that the mode, its screens and the stack are as they were. With push the old mode is kept
// for PopMode.
bool GVSpace::SetMode(int32_t type, bool push)
{
    if (TheGame)
        TheGame->Skipping = false;
    // Asking for the current mode succeeds before the push, so it adds nothing to ModeStack. On a
    // dedicated server Mode stays as it is and the caller still gets true.
    if (Dedicated() || type == Mode)
        return true;
    if (!ModeAvailable(type)) {
        // The player could not leave the mode: the game stays where it is.
        if (std::find(RefusedModes.begin(), RefusedModes.end(), type) == RefusedModes.end()) {
            // Remembered so that repeated attempts at the same mode write one log line.
            RefusedModes.push_back(type);
            const ModeScreen shown = ScreenOfMode(type);
            if (shown.Screen != 0)
                LogPrint("The mode %d is not entered: its screen %d does not exist yet; the game stays in mode %d",
                         int(type), int(shown.Screen), int(Mode));
            else if (shown.Name)
                LogPrint("The mode %d is not entered: its screen \"%s\" does not exist; the game stays in mode %d",
                         int(type), shown.Name, int(Mode));
            else
                LogPrint("The mode %d does not exist: the game stays in mode %d", int(type), int(Mode));
        }
        return false;
    }
    // Pushed after the refusal, so a mode that was not entered leaves no entry behind.
    if (push)
        ModeStack.push_back(Mode);
    ShowOnly({});
    // The factory's current screen must close before ShowModeScreen opens the next; afterwards the
    // current one would be the new screen.
    if (ScreenFactory* factory = GetScreenFactory())
        if (GameScreen* current = factory->CurrentScreen())
            current->Close();
    if (TheGame) {
        // The thumbnail taken before the save screen opened is kept for it.
        if (type != ModeSave)
            TheGame->ReleaseMiniShot();
        TheGame->CursorHidden = type == ModeNone;
    }
    ShowModeScreen(type);
    // Changed after the screen is opened, so code that runs during the opening still reads the old
    // mode.
    Mode = type;
    if (DS)
        DS->ResetTiming = true;
    return true;
}

void GVSpace::PopMode()
{
    // An empty stack leaves the mode as it is.
    if (ModeStack.empty())
        return;
    const int32_t mode = ModeStack.back();
    ModeStack.pop_back();
    // Without push, since otherwise the mode being left would be stacked and two pops would just
    // swap the two modes. The entry is already gone, so a refusal here does not put it back.
    SetMode(mode, false);
}

// --- Scene flow -------------------------------------------------------------------------------------

void GVSpace::GoToStarmap()
{
    // Ends any network session as well, so this is not a way to show the map during a network
    // game.
    delete NetGame;
    NetGame = nullptr;
    Reset();
    SetMode(ModeGalaxy, false);
    // Set last, because Reset leaves StateNone behind.
    State = StateGalaxy;
    PlayMusic(1);
}

void GVSpace::DeleteZoomViews()
{
    // The loop variable refers to the array's own pointers, so they are really cleared and a
    // second call deletes nothing.
    for (GZoomView*& zoom : Zoom) {
        delete zoom;
        zoom = nullptr;
    }
}

// Takes down the views, the battle and the running video or briefing, and ends in StateNone, so
// callers set their State afterwards. The galaxy view, SceneObjects and the network session are
// kept; a caller that wants them gone removes them itself.
void GVSpace::Reset()
{
    CoverUntilBattle = false;
    // With an overlay state set, the screen on top stays while the scene below it is taken down.
    if (OverlayState == 0)
        SetMode(ModeNone, false);
    delete Intro;
    Intro = nullptr;
    ViewTarget = nullptr;
    StopBink(false);
    EndBriefing(false);
    // The battle was set up with the system view, so it has to end before that view is deleted.
    EndScene();
    delete SystemView;
    SystemView = nullptr;
    DeleteZoomViews();
    CurrentHub = nullptr;
    CurrentSystem = nullptr;
    State = StateNone;
}

void GVSpace::Clear()
{
    // Drops in addition what Reset keeps for the next scene. Galaxy is null from here until Init
    // makes a new one.
    Reset();
    SceneObjects.clear();
    delete Galaxy;
    Galaxy = nullptr;
}

// Starts the battle of mission n at once or by a flight to its place. For n outside
// 1..MissionSlotCount - 1 no mission is looked up, so the caller has to give the place. The result
// is true even when nothing is started.
bool GVSpace::StartScene(int32_t n, UEntity* place, bool immediate)
{
    if (!place && TheUniverse && n > 0 && n < MissionSlotCount && TheUniverse->Missions[n]) {
        UMission* mission = TheUniverse->Missions[n];
        place = mission->Location ? mission->Location : mission->DefLocation;
    }
    // BuildScene picks the mission by this number. The battle type must not be 0, for which
    // BuildScene would replace the number with NoMission.
    SceneNumber = n;
    BattleType = 1;
    if (!place) {
        // A battle needs a place; the flow stays where it is.
        LogPrint("The scene of mission %d has no location: it is not started", int(n));
        return true;
    }
    if (immediate) {
        // Fills SceneObjects by itself after its reset, so the list is not prepared here.
        PutCameraInto(place);
        return true;
    }
    // With no system view there is nothing to fly from, so the flight begins on the galaxy map.
    if (!SystemView)
        GoToStarmap();
    SceneObjects.assign(1, place);
    CollectParticipants();
    // Sets the target and its flags and returns; the battle is not built in this call.
    ViewTarget = SceneObjects.front();
    EnterOnArrival = true;
    FastTravel = true;
    Focused = false;
    return true;
}

bool GVSpace::StartNetScene(int32_t n, UEntity* place)
{
    // Must be set before PutCameraInto, whose Reset then leaves the present screen, such as the
    // lobby, in place.
    OverlayState = StateNetMenus;
    if (UMission* mission = !place && TheUniverse ? TheUniverse->MissionOf(n) : nullptr)
        place = mission->Location ? mission->Location : mission->DefLocation;
    BattleType = 1;
    SceneNumber = n;
    // Without a place this builds no battle, and the function still returns true.
    PutCameraInto(place);
    return true;
}

// Jumps to an object without a flight. A star system opens its star map and gets no battle. For
// other objects a battle is built, with the view of the hub or star system they lie in.
bool GVSpace::PutCameraInto(UEntity* object)
{
    // While a saved game is loaded nothing is reset, so the scene objects already in place are
    // kept.
    const bool loading = TheUniverse && TheUniverse->LoadingGame;
    if (!loading) {
        if (TheGame)
            TheGame->ShowLoading(true);
        Reset();
        SceneObjects.clear();
        if (object) {
            SceneObjects.push_back(object);
            CollectParticipants();
        }
    }
    if (!object)
        return true;
    bool hubTaken = false;
    if (object->Kind == KindSystem) {
        CurrentSystem = object;
        // Needed although Reset deletes the view too, because during loading Reset has not run.
        delete SystemView;
        SystemView = Views->NewSystem(object);
        if (SystemView)
            SystemView->ResetView(0.0f);
        SetMode(ModeStarMap, false);
        State = StateSystem;
        return true;
    }
    // The hub is tested before the location, so a location inside a hub is shown in the hub's view
    // and not in a star system's.
    UEntity* hub = object->Kind == KindUlvax ? object : object->FindAncestorByKindCode(KindUlvax);
    if (hub) {
        CurrentHub = hub;
        hubTaken = true;
        delete SystemView;
        SystemView = Views->NewSystem(hub);
    } else if (object->IsKind(KindLocation)) {
        CurrentSystem = object->FindAncestorByKindCode(KindSystem);
        delete SystemView;
        SystemView = CurrentSystem ? Views->NewSystem(CurrentSystem) : nullptr;
    }
    // The view of a star system is focused on the battle's place; a hub's view is left as it was
    // made.
    if (!hubTaken && SystemView && !SceneObjects.empty())
        SystemView->FocusObject(SceneObjects.front());
    BuildScene();
    if (Battle)
        Battle->InitCamera();
    State = StateBattleFlyIn;
    return true;
}

// Starts the next leg of the flight to ViewTarget: from the galaxy map into a star system, or from
// the system into a battle. A place inside a system therefore takes two calls, one in each state.
// In other states nothing happens.
bool GVSpace::FlyToTarget()
{
    if (State == StateGalaxy) {
        // A target inside a system is replaced by that system for this leg. ViewTarget keeps the
        // target itself for the second leg.
        UEntity* system = ViewTarget;
        if (system && system->Kind != KindSystem)
            system = system->FindAncestorByKindCode(KindSystem);
        CurrentSystem = system;
        if (!system) {
            // A target outside every star system cannot be flown to.
            LogPrint("The view target lies in no star system: the view stays on the galaxy map");
            ViewTarget = nullptr;
            return true;
        }
        // The zoom views belong to one system, so those of an earlier flight are replaced.
        DeleteZoomViews();
        Zoom[0] = Views->NewZoom(system, 0);
        Zoom[1] = Views->NewZoom(system, 1);
        delete SystemView;
        SystemView = Views->NewSystem(system);
        if (Galaxy)
            Galaxy->FlyToStar(false, system);
        SetMode(ModeZoom, false);
        State = 2;
    } else if (State == StateSystem) {
        if (SystemView)
            SystemView->FlyToObject(ViewTarget);
        // The battle is built as the zoom begins, so it exists before the flight is over.
        BuildScene();
        SetMode(ModeZoom, false);
        State = 10;
    }
    return true;
}

// A result of false lets BuildScene go on without the mission: its events are not raised and its
// ships are not brought in.
bool GVSpace::StartMission(UEntity* first)
{
    UMission* mission = TheUniverse ? TheUniverse->MissionOf(SceneNumber) : nullptr;
    if (!mission || !first)
        return false;
    if (!mission->Start(first, true)) {
        LogPrint("The mission %d cannot be started: the battle runs without it", int(SceneNumber));
        return false;
    }
    return true;
}

void GVSpace::EndMission()
{
    if (TheUniverse && TheUniverse->ActiveMission)
        TheUniverse->ActiveMission->End();
}

namespace {

void RaiseMissionEvent(const char* name)
{
    // Without an active mission or a script for it the event is dropped, so callers need no check
    // of their own.
    if (!TheUniverse || !TheUniverse->ActiveMission || !TheUniverse->ActiveMission->Rules)
        return;
    ScriptArgs args;
    TheUniverse->ActiveMission->Rules->RaiseEvent(&args, name, true);
}

// Whether the expression calls one of the script functions that end a battle.
bool CallsBattleEnd(const cExprNode* node)
{
    static constexpr const char* Ends[] = {"quitMission", "uQuitMission", "gameover", "mpGameOver"};
    // Follows the Right links in a loop and calls itself just for the Left ones, so a long chain
    // of Right links uses no stack. The limit bounds the length of each chain.
    for (int depth = 0; node && depth < 100000; node = node->Right, ++depth) {
        if (node->Function)
            for (const char* end : Ends)
                if (strcasecmp(node->Function->Name(), end) == 0)
                    return true;
        if (CallsBattleEnd(node->Left))
            return true;
    }
    return false;
}

// Whether any rule of the mission's script (its condition, action or else part) ends the battle.
bool RulesEndBattle(const cScript& rules)
{
    // A rule without one of these parts needs no test, because a null node yields false.
    for (const auto* list : {&rules.PlainRules, &rules.EventRules})
        for (const auto& rule : *list)
            if (CallsBattleEnd(rule->Condition.get()) || CallsBattleEnd(rule->Action.get()) ||
                CallsBattleEnd(rule->Else.get()))
                return true;
    return false;
}

}  // namespace

// The order is fixed: end the old scene, start the mission, raise MissionInit, make the battle,
// bring in the mission's ships, raise SceneInit. MissionInit thus runs before the battle is made
// and SceneInit after the ships were created. While a game is loaded, the old scene is not ended
// here and neither event is raised.
bool GVSpace::BuildScene()
{
    const bool loading = TheUniverse && TheUniverse->LoadingGame;
    if (!loading)
        EndScene();
    BattleMode = ModeTactical;
    // Type 0 is a battle without a mission. Replacing the number makes the tests below and in
    // EndScene pass over the mission.
    if (!loading && BattleType == 0)
        SceneNumber = NoMission;
    bool missionStarted = false;
    if (SceneNumber != 0 && SceneNumber != NoMission) {
        missionStarted = StartMission(SceneObjects.empty() ? nullptr : SceneObjects.front());
        if (missionStarted && !loading)
            RaiseMissionEvent("MissionInit");
    }
    BattleSetup setup;
    setup.SystemView = SystemView;
    setup.BattleType = BattleType;
    setup.SceneObjects = SceneObjects;
    // The battle gets a pointer into the story's own log, and just while the story is in a
    // mission, so other battles do not count towards the campaign.
    if (UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr)
        if (story->State == StoryInMission && story->CurrentLog())
            setup.CampaignStatistics = &story->CurrentLog()->Stats;
    Battle = Views->NewBattle(setup);
    if (Battle)
        Battle->Update(0.0f);
    // The mission's own fleets (its dynamic ships) enter the battle.
    if (missionStarted && TheUniverse->ActiveMission && !TheUniverse->ActiveMission->CreateTacticalShips())
        LogPrint("The mission's ships could not all enter the battle");
    if (missionStarted && !loading) {
        // Set for the length of this event alone, so code called by the script can tell that the
        // scene is still being set up.
        InsideSceneInit = true;
        RaiseMissionEvent("SceneInit");
        InsideSceneInit = false;
        // A mission whose script has no end for its battle is still played: it runs on until the player
        // leaves it through the in-game menu. The log says so once, when the battle begins.
        const UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        // The active mission was fetched again after SceneInit, whose script may have ended it;
        // null skips the check.
        if (mission && mission->Rules && !RulesEndBattle(*mission->Rules))
            LogPrint("Mission \"%s\": its script never ends the battle; it runs until the player leaves it",
                     mission->Name.empty() ? mission->DefaultName.c_str() : mission->Name.c_str());
    }
    return true;
}

// Does nothing without a battle, so Reset and BuildScene can call it at any time.
void GVSpace::EndScene()
{
    if (!Battle)
        return;
    // The mission's dialogs end with its battle: the one speaking stops and its window closes, and
    // none of the waiting ones starts later.
    MissionDialogs.ClearPending();
    PlayMusic(1);
    if (TheGame && TheGame->Fx && TheGame->Fx->Sounds)
        TheGame->Fx->Sounds->Enabled = true;
    // Raised while the battle and the mission still exist, so the script can reach both for the
    // last time. The battle is deleted next, and the mission ends after it.
    if (SceneNumber != 0 && SceneNumber != NoMission)
        RaiseMissionEvent("SceneEnd");
    delete Battle;
    Battle = nullptr;
    if (SceneNumber != 0 && SceneNumber != NoMission)
        EndMission();
    ShowHiddenLocations();
}

// Hides a location until the battle ends; other objects are ignored. The ID is kept instead of a
// pointer, so a location deleted in the meantime is skipped by ShowHiddenLocations. Hiding one
// twice adds a single entry.
void GVSpace::HideSceneObject(UEntity* object)
{
    auto* location = object && object->IsKind(KindLocation) ? static_cast<ULocation*>(object) : nullptr;
    if (!location)
        return;
    location->Hidden = 1;
    if (std::find(HiddenLocations.begin(), HiddenLocations.end(), location->Id()) == HiddenLocations.end())
        HiddenLocations.push_back(location->Id());
}

void GVSpace::ShowHiddenLocations()
{
    for (uint32_t id : HiddenLocations)
        if (cScriptObject* object = cScriptObject::FromId(id))
            if (UEntity* entity = object->UniverseObject(); entity && entity->IsKind(KindLocation))
                static_cast<ULocation*>(entity)->Hidden = 0;
    HiddenLocations.clear();
}

// Brings back the map that belongs to the present State, which itself does not change.
void GVSpace::ContinueCampaign() { SetMode(State == StateSystem ? ModeStarMap : ModeGalaxy, false); }

// Starts the way out by one level, from the system view or from a battle. It sets the views, the
// mode and the state but does not delete the battle. Both branches leave the states they test for,
// so a second call right after has no effect.
void GVSpace::QuitMission()
{
    if (State == StateSystem) {
        if (CurrentSystem) {
            // FlyToTarget leaves these views in place, while PutCameraInto reaches the system
            // after a Reset that deleted them, so just the missing ones are made.
            for (int i = 0; i < 2; ++i)
                if (!Zoom[i])
                    Zoom[i] = Views->NewZoom(CurrentSystem, i);
        }
        if (SystemView)
            SystemView->FocusWhole();
        SetMode(ModeZoom, false);
        State = StateFlyOut;
    } else if (State == StateBattle || State == StateLeaving) {
        if (Battle) {
            Battle->ClearLeaveRequest();
            Battle->ResetView();
        }
        SetMode(ModeNone, false);
        State = StateQuitBattle;
    }
}

void GVSpace::QuitMissionSetFlag(bool fast)
{
    QuitMission();
    // Set even when QuitMission found nothing to leave.
    FastTravel = fast;
}

// Aims the flight at an object, or at the whole universe for null. EnterOnArrival is cleared,
// which sets this apart from SetBattle. A null event name stores an empty one.
void GVSpace::SetViewTarget(UEntity* object, bool fast, const char* eventName)
{
    ViewTarget = object ? object : TheUniverse;
    FastTravel = fast;
    EnterOnArrival = false;
    Focused = false;
    ArrivalPending = false;
    StrCopy(ArrivalEvent, sizeof ArrivalEvent, eventName ? eventName : "");
}

// A running travel ends at once; otherwise a flight between briefings is dropped; otherwise the
// travel is just marked as fast.
void GVSpace::SkipTransition()
{
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (Travel) {
        Travel->EndNow();
    } else if (story && story->State == StoryBetweenBriefings) {
        // Between the story's briefings the flight to the next one is dropped.
        ViewTarget = nullptr;
        ArrivalPending = false;
        BriefingSkipped = true;
    } else {
        FastTravel = true;
    }
}

// Prepares a battle at an object, reached by a fast flight. SceneNumber is not touched, so a type
// other than 0 still uses the mission number set before.
void GVSpace::SetBattle(UEntity* object, int32_t type)
{
    SceneObjects.assign(1, object);
    BattleType = type;
    CollectParticipants();
    ViewTarget = SceneObjects.front();
    EnterOnArrival = true;
    FastTravel = true;
    Focused = false;
}

// Keeps nulls and duplicates out. New objects go to the end, since the first entry serves as the
// battle's place and is passed to the mission's start.
void GVSpace::AddSceneObject(UEntity* object)
{
    if (object && std::find(SceneObjects.begin(), SceneObjects.end(), object) == SceneObjects.end())
        SceneObjects.push_back(object);
}

void GVSpace::CollectParticipants()
{
    // The loop runs over a copy, because AddRelated appends to SceneObjects and may move its
    // storage.
    const std::vector<UEntity*> objects = SceneObjects;
    for (UEntity* object : objects) {
        if (!object)
            continue;
        AddRelated(object, KindAsteroidField);
        AddRelated(object, KindStation);
        AddRelated(object, KindGate);
    }
    // The rocks of an asteroid field take part through the field's asteroid scene.
    const std::vector<UEntity*> places = SceneObjects;
    // This copy was made after the first loop, so a field added there brings its rocks as well.
    for (UEntity* object : places)
        if (object && object->Kind == KindAsteroidField)
            if (UEntity* rocks = object->FindChildByKind(KindAsteroidScene))
                AddSceneObject(rocks);
}

// Adds at most one object of the kind: if the list has one already, as when the battle's place is
// itself a station, no other station is looked for.
void GVSpace::AddRelated(UEntity* object, int32_t kind)
{
    for (UEntity* o : SceneObjects)
        if (o && o->Kind == kind)
            return;
    UEntity* found = object->FindChild(kind);
    if (!found)
        found = object->FindChildByKind(kind);
    if (found)
        AddSceneObject(found);
}

void GVSpace::DeleteTacticalShip(UEntity* ship)
{
    if (Battle)
        Battle->DeleteShipOf(ship);
}

// A ship that leaves the universe must leave the running battle too.
void GVSpace::OnShipDeleted(UEntity* ship) { DeleteTacticalShip(ship); }

// The State becomes StateMenus even if SetMode refuses the menu for want of a screen, which is why
// LeaveForMainMenu tests for that screen first.
bool GVSpace::BackToMainMenu()
{
    delete NetGame;
    NetGame = nullptr;
    Reset();
    State = StateMenus;
    if (TheGame)
        TheGame->Skipping = false;
    SetMode(ModeMainMenu, false);
    PlayMusic(1);
    return true;
}

void GVSpace::EndNetworkGame()
{
    // The battle is left before BackToMainMenu deletes the session it runs on.
    if (NetLocation)
        LeaveNetBattle();
    BackToMainMenu();
}

void GVSpace::TellPlayer(const char* textId)
{
    const char* text = TextTable.Find(textId);
    LogPrint("Message: %s", text ? text : "");
    // On the screen the player sees; while the screens change, on the one that opens next.
    if (GameScreen* common = MessageScreen(); common && common->ShowMessageBox(text ? text : "", 0))
        return;
    // The last resort when no screen took the text. A dedicated server has no player in front of
    // it, so the log line above has to do.
    if (TheGame && GetScreenFactory() && !TheGame->IsDedicated())
        TheGame->KeepForNextScreen(text ? text : "");
}

bool GVSpace::LeaveForMainMenu(const char* textId)
{
    // Tested before anything is taken down, so without a menu screen the game carries on as it was
    // and the caller gets false.
    if (!ModeHasScreen(ModeMainMenu)) {
        if (std::find(RefusedModes.begin(), RefusedModes.end(), ModeMainMenu) == RefusedModes.end()) {
            RefusedModes.push_back(ModeMainMenu);
            LogPrint("The main menu has no screen: the game cannot leave mode %d for it", int(Mode));
        }
        return false;
    }
    LogPrint("Mode %d in State %d has no screen to go on with: the game returns to the main menu", int(Mode),
             int(State));
    if (NetLocation)
        LeaveNetBattle();
    // Cleared before BackToMainMenu, because Reset switches the mode off just when no overlay
    // state is set.
    OverlayState = 0;
    RestWithoutScreen = 0.0f;
    BackToMainMenu();
    // Comes last, so the message appears over the main menu and not on a screen about to close.
    TellPlayer(textId);
    return true;
}

int32_t GVSpace::EnterableBattleMode() const
{
    if (ModeAvailable(BattleMode))
        return BattleMode;
    LogPrint("The battle mode %d cannot be shown: the battle runs in the tactical mode", int(BattleMode));
    // The fallback is returned without asking whether it is available itself.
    return ModeTactical;
}

// --- Notify target ------------------------------------------------------------------------------------

void GVSpace::SetNotify(cScriptObject* script, const char* eventName)
{
    // There is a single target, so a new call replaces the old one. A null script stores ID 0, for
    // which RaiseNotify raises nothing.
    NotifyId = script ? script->Id() : 0;
    StrCopy(NotifyEvent, sizeof NotifyEvent, eventName ? eventName : "");
}

void GVSpace::RaiseNotify()
{
    // The target is copied and cleared before the event is raised. The event's script can
    // therefore set the next target without losing it, and one SetNotify leads to one event at
    // most.
    const uint32_t id = NotifyId;
    std::string event = NotifyEvent;
    NotifyId = 0;
    NotifyEvent[0] = 0;
    // The object is looked up by its ID: it, or its script, may have gone while the scene played.
    cScriptObject* object = id ? cScriptObject::FromId(id) : nullptr;
    if (object && object->Script() && !event.empty()) {
        ScriptArgs args;
        object->Script()->RaiseEvent(&args, event.c_str(), true);
    }
}

// --- Multiplayer menus ------------------------------------------------------------------------------

bool GVSpace::OpenStartServer()
{
    // A dedicated server passes without the screen, since SetMode succeeds there without showing
    // one.
    if (!Dedicated() && !ModeAvailable(ModeStartServer)) {
        // Hosting is chosen on the start-server screen: without it the game stays where it is.
        TellPlayer("msg_notavailable");
        return false;
    }
    // This machine is about to host: the browsing client goes.
    if (NetClient && NetGame == NetClient) {
        // Just a client session is deleted; a server that is already running is kept.
        delete NetGame;
        NetGame = nullptr;
    }
    Reset();
    State = StateNetMenus;
    OverlayState = 0;
    SetMode(ModeStartServer, false);
    return true;
}

bool GVSpace::OpenServerBrowser()
{
    Reset();
    // The reverse of OpenStartServer: a hosted session ends here, while a client that already
    // exists is used again.
    if (NetServer && NetGame == NetServer) {
        delete NetGame;
        NetGame = nullptr;
    }
    if (!NetClient) {
        auto* client = new GClient();
        // On failure the old scene is already gone through Reset, but the state and the mode of
        // the browser are not entered.
        if (!client->Init()) {
            delete client;
            return false;
        }
    }
    State = StateNetMenus;
    OverlayState = 0;
    SetMode(ModeServerBrowser, false);
    return true;
}

bool GVSpace::StartServer(int32_t arg)
{
    // A running server is kept, and arg then has no effect. If a new one fails to start, the mode
    // stays unchanged.
    if (!NetServer) {
        auto* server = new GServer();
        if (!server->Start(arg != 0)) {
            delete server;
            return false;
        }
    }
    if (TheGame)
        TheGame->Skipping = false;
    SetMode(ModeGames, false);
    return true;
}

void GVSpace::ShowLobby(bool battle)
{
    // In both branches a call for the mode already shown changes nothing, including OverlayState.
    if (battle) {
        if (Mode != ModeTactical) {
            OverlayState = 0;
            SetMode(ModeTactical, false);
        }
    } else if (Mode != ModeLobby) {
        // Marks the lobby as lying over the scene, so that a Reset while a battle is built below
        // does not switch it off.
        OverlayState = StateNetMenus;
        SetMode(ModeLobby, false);
    }
}
