#include "game/game.h"

#include <cmath>
#include <csignal>
#include <string>

#include "astron/bodies/planet_script.h"
#include "astron/views/system_scene.h"
#include "basic/app/app_folders.h"
#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "basic/files/constants.h"
#include "basic/files/input_whole.h"
#include "basic/files/pack_file.h"
#include "basic/sound/wave_io.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/gui_mesh_view.h"
#include "engine/movie/movie_functions.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/render_target.h"
#include "engine/scene/shadow_map.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/app/game_screen.h"
#include "game/flow/battle_link.h"
#include "game/flow/console_commands.h"
#include "game/flow/dialog_link.h"
#include "game/loading_animation.h"
#include "game/network/client.h"
#include "game/network/dedicated_dialog.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "game/save/save_names.h"
#include "game/screens/gscreen.h"
#include "game/script/campaign_functions.h"
#include "game/script/dialog_property_functions.h"
#include "game/script/mission_scene_functions.h"
#include "game/script/multiplayer_functions.h"
#include "game/state/gvspace.h"
#include "game/state/movie_preview.h"
#include "gui/components/gc_mesh.h"
#include "gui/gc_desktop.h"
#include "gui/mouse_cursor.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "platform/system/settings_store.h"
#include "platform/window/message_source.h"
#include "platform/window/window_message.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"
#include "script/text/debug_console.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/display/transmission.h"
#include "tactical/script/ai_functions.h"
#include "tactical/script/camera_functions.h"
#include "tactical/script/device_functions.h"
#include "tactical/script/gate_functions.h"
#include "tactical/script/group_functions.h"
#include "tactical/script/movement_functions.h"
#include "tactical/script/npc_effect_functions.h"
#include "tactical/script/selection_functions.h"
#include "tactical/script/ship_functions.h"
#include "tactical/script/squadron_estimate_functions.h"
#include "universe/script/universe_functions.h"
#include "universe/universe.h"
#include "video/bink_player.h"

namespace {

// Set by a stop signal (SIGTERM, SIGINT) of the dedicated server; the next frame quits.
volatile std::sig_atomic_t StopSignal = 0;
void OnStopSignal(int) { StopSignal = 1; }

// The text identifier of the statistics line on its printer.
constexpr int32_t StatsTextId = 10000;

// What reaches the screens in the frames after a load or the end of a movie or briefing: a key pressed
// then (while the load took its time, say) is the player's next command for the screen now up, and a
// key's release and its characters go with it. The mouse's messages are dropped, so that a click made
// on what was shown before does not land on the new screen, and so is a held key's repeat, which
// would carry the key that ended the briefing on into the next screen.
bool PassesInputBlock(uint32_t message, int64_t lParam)
{
    switch (message) {
    case msg::KeyDown: return (lParam & msg::KeyRepeatFlag) == 0;
    case msg::KeyUp:
    case msg::Char: return true;
    default: return false;
    }
}

}  // namespace

Game* TheGame = nullptr;

Game::Game()
{
    // The application's glow pass draws into the scene renderer's render targets.
    SetRenderPassTargetMaker(MakeEnvMapTarget);
}

Game::~Game()
{
    // A game state that no shutdown deleted (a start mode run without the rest of the start-up).
    delete State;
    State = nullptr;
    delete TheDesktop;
    TheDesktop = nullptr;
    if (TheGame == this) {
        TheGame = nullptr;
        UnlinkBattleFromGame();
    }
    // The universe and the named constants its files defined belong to this game's run.
    delete TheUniverse;
    TheUniverse = nullptr;
    Constants::Clear();
}

bool Game::Init()
{
    Initialized = false;
    TheGame = this;
    // Everything the start reads (constants, definitions, scripts, texts, the old GUI's colours,
    // containers and pages) pulls in through its includes within one whole budget, beside each file's
    // own: a folder of many small loose files cannot make the start read without bound.
    InputWhole startFiles("the files read at start");

    if (DS) {
        StrCopy(DS->TexturePath, sizeof DS->TexturePath, "textures\\;textures\\meshes\\;textures\\planets\\");
        StrCopy(DS->MeshPath, sizeof DS->MeshPath, "meshes\\");
    }

    // Profiles and saved games live in the player's data folder: "save\" there, or, with a
    // modification set, "mods\<name>\save\" (a modification's games are its own).
    std::string saveBase = platform::DefaultDataFolder();
    if (Settings.Misc_GameName[0] && ValidSaveName(Settings.Misc_GameName))
        saveBase += std::string("mods\\") + Settings.Misc_GameName + "\\";
    SaveRoot = saveBase + "save\\";
    if (!CreateGameFolder(SaveRoot.c_str()))
        LogPrint("The save folder %s cannot be made: games cannot be saved", NativePath(SaveRoot.c_str()).c_str());
    ProfileFolder = SaveRoot;
    RelProfileFolder = "save\\";
    LogEnabled = true;

    // The loading picture stands in the top left corner (of the middle display in triple-head) and
    // shows while the rest of the start-up runs.
    delete Loading;
    Loading = new GLoadingAnimation();
    if (!Loading->Init(DS, DS && DS->TripleHead ? Width / 3 : 0, 0))
        LogPrint("The loading picture \"gui\\loading\" is missing: loading shows none");
    ShowLoading(true);

    if (Sound)
        StrCopy(Sound->SoundPath, sizeof Sound->SoundPath, "sound\\");
    if (!Dedicated)
        Cursor = new MouseCursor();
    for (TextPrinter** p : {&Printer, &StatsPrinter}) {
        *p = new TextPrinter();
        (*p)->Init(DS);
        if (!(*p)->AddFont("fonts\\ocr"))
            LogPrint("The font \"fonts\\ocr\" is missing: the game's texts are not shown");
    }

    Constants::LoadFile("universe\\consts.ini");
    Constants::LoadFile("universe\\mod_consts.ini");
    // The shared environment cube map and shadow map, where the adapter can draw them; without them
    // the scenes draw without reflections or shadows.
    if (DS && DS->BumpMapping)
        EnvCubeMap::Get(DS);
    if (DS && DS->ShadowMaps)
        SShadowMap::Get(DS);
    // Before any data file reads a "#n" colour.
    GcDesktop::LoadDefaultColors();

    // The engine's definitions: every effect starts from the defaults, then the engine files are read.
    // A failed readiness check (a missing ring texture or radio sound) leaves the game running.
    Fx = new EngineFx();
    for (EfxDef& def : Fx->Defs)
        def.SetDefaults();
    Fx->LoadConfig(this, DS, Sound);
    StrCopy(Fx->Music->Folder, "music\\");
    Fx->Init();

    // Scripts: the built-in functions before any script is read, the global variables (scope U) and the
    // texts of the chosen language (read afresh at every start-up); the AI and command scripts follow
    // the universe.
    RegisterScriptFunctions();
    RegisterSelectionFunctions();
    RegisterMissionSceneFunctions();
    RegisterShipFunctions();
    RegisterMovementFunctions();
    RegisterGateFunctions();
    RegisterDeviceFunctions();
    RegisterCameraFunctions();
    RegisterMultiplayerFunctions();
    RegisterNpcEffectFunctions();
    RegisterGroupFunctions();
    RegisterDialogPropertyFunctions();
    RegisterCampaignFunctions();
    RegisterUniverseFunctions();
    RegisterBriefingFunctions();
    RegisterPlanetFunctions();
    RegisterSquadronEstimateFunctions();
    // The star-system view shows the loading picture while it builds.
    ShowLoadingHook = [] {
        if (TheGame)
            TheGame->ShowLoading(false);
    };
    RegisterMovieFunctions();
    RegisterTacticalAIFunctions();
    RegisterTransmissionFunction();
    MoviePlayHook = [](const char* name, cScriptObject* caller, const char* endEvent) {
        return TheGameState && TheGameState->PlayMovie(name, caller, endEvent);
    };
    RegisterConsoleCommands();
    ConsoleGameHooks.NewGame = [] { return TheGame && TheGame->NewGame(); };
    ConsoleGameHooks.LoadGame = [](const char* name) { return TheGame && TheGame->LoadGame(name, false); };
    ConsoleGameHooks.SaveGame = [](const char* name) { return TheGame && TheGame->SaveGame(name, false); };
    LinkMissionDialogs();
    LinkBattleToGame();
    if (!GlobalVariables) {
        GlobalVariables = new ScriptArgs('U');
        GlobalVariables->PushScope();
    }
    TextTable.Clear();
    cDialogManager::ClearDefinitions();  // the universe's files define them afresh
    LoadTextFolders(TextLanguage);

    // The universe with its definition tables; a missing or wrong definition file ends the start-up.
    delete TheUniverse;
    TheUniverse = new Universe();
    if (!TheUniverse->Load())
        return false;
    if (!LoadAIScripts())
        return false;
    // The command bar's pictures come from the drawing device's texture cache (none on a dedicated
    // server, which has no device).
    TCommand::IconLoader = [](const char* name) -> DTexture* { return ::DS ? ::DS->GetTexture(name) : nullptr; };
    TCommand::LoadDefinitions();

    // The old GUI's root: the game screens' pages, its fonts, containers and colours (not on a
    // dedicated server, which draws nothing).
    if (!Dedicated && DS) {
        // The old GUI's mesh components show their meshes through the engine; the maker is there
        // before the root reads its containers, so that their mesh components are made too.
        GcMesh::MakeView = GuiMeshView::Make;
        delete TheDesktop;
        TheDesktop = new GcDesktop(DS, Sound, 1024, 768, DS->TrueColor ? 32 : 16);
        if (DS->TripleHead)
            TheDesktop->OriginX = int32_t(std::lround(float(DS->Width) / 3.0f / DS->ScaleX));
        if (!TheDesktop->Init())
            LogPrint("The old GUI lacks a font or the texture \"fx\\bluelace\": some of its pages draw incompletely");
        GcDesktop::PlaySound = [](int32_t id) {
            if (TheGame && TheGame->Fx && TheGame->Fx->Sounds)
                TheGame->Fx->Sounds->Play3D(Vec3{0, 0, 0}, id, -1, 1.0f);
        };
    }

    Initialized = true;
    if (!Dedicated)
        if (ScreenFactory* screens = GetScreenFactory())
            screens->CreateMainScreen();
    if (!StartMode())
        return false;
    SetActivity(2);
    return true;
}

bool Game::StartMode()
{
    // Makes the game state and initializes it; none when that fails.
    auto NewGameState = [this]() -> GVSpace* {
        delete State;
        auto* state = new GVSpace();
        State = state;
        if (!state->Init()) {
            delete state;
            State = nullptr;
            return nullptr;
        }
        return state;
    };
    Start = ParseStartCommand(CommandLine, Dedicated);
    if (Start.Kind == StartKind::Dedicated) {
        // The control window (a terminal interface), the game state, the start-server mode and the
        // hosting server; then the window lists the server's games.
        delete ServerWindow;
        ServerWindow = new GDedicatedDialog();
        if (!ServerWindow->Create())
            return false;
        GVSpace* state = NewGameState();
        if (!state)
            return false;
        state->OpenStartServer();
        if (!state->StartServer(0))
            return false;
        ServerWindow->FillGameList();
        // The terminal's "quit", and a service manager's stop (SIGTERM) or Ctrl+C, end the program
        // through the game's own quit.
        ServerWindow->Quit = [this] { Quit(); };
        std::signal(SIGTERM, OnStopSignal);
        std::signal(SIGINT, OnStopSignal);
        if (!Start.Word.empty())
            ServerWindow->Launch(Start.Word.c_str());
        return true;
    }
    // Each "/s " starts the capture afresh at the same frame, so several start it once; one call
    // also keeps them from making a dated folder each.
    if (Start.Captures > 0)
        StartCapture(nullptr, 0);
    switch (Start.Kind) {
    case StartKind::GuiTest: return false;
    case StartKind::Console: {
        GVSpace* state = NewGameState();
        if (!state)
            return false;
        DebugConsole::Execute(Start.Word.c_str());
        return true;
    }
    case StartKind::Intro: {
        GVSpace* state = NewGameState();
        return state && state->PlayIntro();
    }
    case StartKind::Starmap: return NewGameState() != nullptr;
    case StartKind::Movie: {
        delete State;
        auto* preview = new GMoviePreview();
        State = preview;
        if (!preview->Start(Start.Word.c_str())) {
            delete preview;
            State = nullptr;
            return false;
        }
        return true;
    }
    case StartKind::Other:
        // A word the game does not know starts the game as without one, so that there is a game
        // state to run and show.
        if (Start.TooLong)
            LogPrint("The command line is longer than %u characters: it is ignored", unsigned(MaxCommandLine));
        else
            LogPrint("The start word \"%.80s\" is not known: the game starts as usual", Start.Word.c_str());
        [[fallthrough]];
    case StartKind::Normal:
    case StartKind::Dedicated: break;
    }
    GVSpace* state = NewGameState();
    if (!state)
        return false;
    state->GoToStarmap();
    // The freshly loaded universe, from which every new game starts.
    SaveGame(InitialSaveName, true);
    if (Settings.Misc_GameName[0])
        return state->BackToMainMenu();
    if (Fx && Fx->Music)
        Fx->Music->Play(0);
    return state->PlayIntro();
}

void Game::RenderScene()
{
    if (!State)
        return;
    if (DS && DS->TripleHead == 2) {
        for (int head = 1; head <= 3; ++head) {
            DS->SelectHead(head);
            State->Render3D();
        }
        DS->SelectHead(0);
        return;
    }
    State->Render3D();
}

void Game::RenderSecondView()
{
    if (State)
        State->RenderSecondView();
}

bool Game::OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!State || (InputBlock > 0 && !PassesInputBlock(message, lParam)))
        return false;
    // A text posted to the window (a network message): shown in a message box, waited for. The
    // program may be closed while the box waits (its window closed, or SIGTERM): then the game state
    // is gone and nothing more is done with the message.
    if (message == msg::User) {
        const char* text = reinterpret_cast<const char*>(lParam);
        ShowModalText(text ? text : "", 0);
        if (!State)
            return true;
    }
    // The game's own keys come before any screen's: a screen that takes every key it is offered (the
    // battle hands the keys it does not use to the mission's script) would never let them through.
    if (message == msg::KeyDown && (wParam & 0xFFFF) == key::Function(11) &&
        (wParam & ~uint64_t(0xFFFF)) == key::CtrlBit) {
        ShowStats = !ShowStats;
        // The line goes with the next frame; switched on, it shows from the next second's values.
        if (!ShowStats)
            DrawStats();
        return true;
    }
    ScreenFactory* screens = GetScreenFactory();
    auto* space = dynamic_cast<GVSpace*>(State);
    if (space && space->ScreensMessage(message, wParam, lParam))
        return true;
    if (GScreen::FilterAll(message, wParam, lParam))
        return true;
    if (TheDesktop && TheDesktop->OnInput(message, wParam, lParam))
        return true;
    if (GameScreen* screen = screens ? screens->CurrentScreen() : nullptr)
        if (screen->OnWindowMessage(message, wParam, lParam))
            return true;
    const uint32_t key = uint32_t(wParam & 0xFFFF);
    // The played scenes (briefing, movie, video, intro) take their keys; a briefing keeps the
    // mouse's clicks and moves to itself.
    if (message == msg::KeyDown && State->OnKey(key))
        return true;
    if (space && space->Briefing &&
        ((message >= msg::MouseMove && message <= msg::RButtonDblClk) || message == msg::MouseWheel))
        return true;
    if (message == msg::KeyDown && wParam == key::Escape) {
        if (NetGame)
            return false;
        if (space && space->Battle && space->Mode != ModeTactical) {
            // The first Escape skips the battle's opening; a further one waits for the next mode.
            if (!Skipping) {
                if (Fx && Fx->Sounds)
                    Fx->Sounds->PauseAll(false, false);
                Skipping = true;
            }
        } else if (GameScreen* common = screens ? screens->ActiveCommonScreen() : nullptr;
                   common && space && space->GameInPlay()) {
            // Only a game in play has the in-game menu: the main menu and the screens opened from it
            // offer nothing to save, restart or resume.
            common->OpenIngameMenu();
        }
        return true;
    }
    if ((message == msg::KeyDown || message == msg::KeyUp) && key == key::Space && NetGame) {
        // Push-to-talk: the voice records while Space is held, and the server learns it.
        NetGame->SetPushToTalk(message == msg::KeyDown);
        return true;
    }
    return false;
}

bool Game::OnKeyText(const char* text)
{
    ScreenFactory* screens = GetScreenFactory();
    GameScreen* screen = screens ? screens->CurrentScreen() : nullptr;
    return screen && screen->OnHiddenCommand(text ? text : "");
}

int32_t Game::RunModal()
{
    ModalResult = 0;
    ++ModalDepth;
    while (!ModalExit) {
        if (!PumpMessages()) {
            // The program ends while the box waits (its window closed): the quit message this loop
            // took is the main loop's too, which would otherwise wait for it for ever.
            if (Messages())
                Messages()->PostQuit(0);
            break;
        }
        Frame();
    }
    --ModalDepth;
    ModalExit = false;
    return ModalResult;
}

void Game::EndModal(int32_t result)
{
    if (ModalDepth <= 0)
        return;
    ModalResult = result;
    ModalExit = true;
}

int32_t Game::ShowModalText(const char* text, int32_t buttons)
{
    GameScreen* common = MessageScreen();
    if (!common || !common->ShowMessageBox(text, buttons)) {
        // Nothing can show the text and wait for an answer: it goes to the log instead.
        LogPrint("Message: %s", text ? text : "");
        return -1;
    }
    return RunModal();
}

void Game::EndSkipping()
{
    if (!Skipping)
        return;
    Skipping = false;
    if (Fx && Fx->Sounds)
        Fx->Sounds->ResumeAll(false);
}

void Game::DrawScreen()
{
    // The loaders call this between their items: a window closed during the start ends the program.
    EndStartIfClosed();
    if (Loading && Loading->Active)
        Loading->Draw();
}

void Game::ShowLoading(bool full)
{
    if (!Loading)
        return;
    // A windowed game draws no frame first: the picture then stands alone on a cleared screen.
    bool frameDrawn = false;
    if (DS && !Dedicated && Settings.Display_Mode != 2 && !DS->Lost) {
        if (full) {
            RenderFrame();
        } else {
            DS->BeginScene(true);
            DS->EndScene();
        }
        frameDrawn = true;
    }
    Loading->Active = true;
    Loading->Draw(frameDrawn);
    Loading->Count = 0;
    if (DS)
        DS->ResetTiming = true;
}

void Game::Quit()
{
    // The quit path starts no other program (there is no launcher program on this system to start);
    // the next frame update closes the window.
    QuitRequested = true;
}

void Game::Done()
{
    if (State) {
        if (ScreenFactory* screens = GetScreenFactory())
            screens->DestroyAllScreens();
    }
    ReleaseMiniShot();
    delete State;
    State = nullptr;
    // The game state's screens have gone with it: the old GUI's root goes after them.
    delete TheDesktop;
    TheDesktop = nullptr;
    GcDesktop::PlaySound = nullptr;
    GcMesh::MakeView = nullptr;
    // The scripts whose objects went with the game state (a battle's ship orders) were only marked
    // for deletion; no further frame deletes them.
    DeleteScripts(DeferredScripts());
    delete Loading;
    Loading = nullptr;
    EnvCubeMap::Free();
    SShadowMap::Free();
    delete Printer;
    delete StatsPrinter;
    Printer = StatsPrinter = nullptr;
    // The universe holds textures of the drawing device (ship class icons): it goes while the device
    // still stands.
    delete TheUniverse;
    TheUniverse = nullptr;
    if (Fx) {
        Fx->Done();
        delete Fx;
        Fx = nullptr;
    }
    TCommand::FreeDefinitions();
    FreeAIScripts();
    if (ServerWindow) {
        ServerWindow->Destroy();
        delete ServerWindow;
        ServerWindow = nullptr;
    }
    VObject::CollectTick(kLargestFloat);
}

void Game::Update(float step)
{
    if (StopSignal) {
        StopSignal = 0;
        // The dedicated server's terminal says so too: its operator (or the journal) sees why it ended.
        if (ServerWindow)
            ServerWindow->Print("Stopping: the program was asked to end");
        else
            LogPrint("Stopping: the program was asked to end");
        Quit();
    }
    if (ServerWindow)
        ServerWindow->Update(step);
    if (InputBlock > 0)
        --InputBlock;
    if (QuitRequested) {
        if (ModalDepth > 0)
            ModalExit = true;
        else
            RequestClose();
    }
    // The first frame after a load ends the loading picture.
    if (Loading)
        Loading->Active = false;
    DeleteScripts(DeferredScripts());
    if (State)
        State->Update(step);
    // The mission dialogs run while a game state exists.
    if (TheGameState)
        MissionDialogs.Update(step);
    // A game state that runs no scene (the movie preview) leaves the engine effects to the game, so
    // that sounds end and the music fades on.
    if (Fx && Fx->Music) {
        if (!Fx->Music->Updated)
            Fx->Update(step);
        Fx->Music->Updated = false;
    }
    if (!Dedicated) {
        auto* space = dynamic_cast<GVSpace*>(State);
        if (space)
            space->UpdateScreens(step);
        GScreen::UpdateAll(step);
        if (Printer)
            Printer->Update(step);
        if (TheDesktop)
            TheDesktop->Update(step);
        if (ScreenFactory* screens = GetScreenFactory())
            if (GameScreen* screen = screens->CurrentScreen())
                screen->Update(step);
        if (DS)
            for (int i = 0; i < 9; ++i)
                StatCounters[i] = std::max(StatCounters[i], DS->Counters.Values[i]);
        if (FramesLastSecond != 0) {
            DrawStats();
            for (int32_t& counter : StatCounters)
                counter = 0;
        }
        if (StatsPrinter)
            StatsPrinter->Update(step);
    }
    VObject::CollectTick(step);
}

void Game::DrawStats()
{
    if (!StatsPrinter)
        return;
    TextPrinter* p = StatsPrinter;
    // The printer keeps what it was given until it is cleared: switched off, the line is taken away.
    p->ClearText(StatsTextId, 0, 0x7FFFFFFF, true);
    if (!ShowStats)
        return;
    char values[160];
    std::snprintf(values, sizeof values, "%3u     %5u      %5u      %5u      %5u      %5u      %9u    ",
                  unsigned(FramesLastSecond), unsigned(StatCounters[0]), unsigned(StatCounters[1]),
                  unsigned(StatCounters[3]), unsigned(StatCounters[4]), unsigned(StatCounters[5]), 0u);
    p->ResetStyle();
    p->Id = StatsTextId;
    p->PenX = 1022;
    p->PenY = 1;
    p->Align = AlignRight;
    p->Size = 14;
    p->Color[0] = 0.6f;
    p->Color[1] = 0.8f;
    p->Color[2] = 1.0f;
    p->Color[3] = 1.0f;
    p->Print(values);
    p->PenX = 1022;
    p->Color[0] = 0.3f;
    p->Color[1] = 0.4f;
    p->Color[2] = 0.5f;
    p->Print("fps       poly       line       prts       wrld       boxt           free");
}

void Game::RenderOverlay()
{
    auto* space = dynamic_cast<GVSpace*>(State);
    if (InputBlock == 0) {
        if (space)
            space->DrawScreens();
        GScreen::RenderPass1All();
        if (TheDesktop)
            TheDesktop->Render();
        GScreen::RenderPass2All();
        if (Printer)
            Printer->Render();
        if (ScreenFactory* screens = GetScreenFactory())
            if (GameScreen* screen = screens->CurrentScreen())
                screen->Draw();
    }
    if (State)
        State->Render2D();
    if (StatsPrinter)
        StatsPrinter->Render();
}

void Game::OnDeviceLost()
{
    if (NetGame)
        return;
    if (Fx) {
        Fx->Sounds->PauseAll(false, false);
        Fx->Music->Pause();
    }
    if (Video)
        Video->SetVolume(false);
}

void Game::OnDeviceReset()
{
    if (NetGame)
        return;
    if (Fx) {
        Fx->Music->Resume();
        Fx->Sounds->ResumeAll(false);
    }
    if (Video)
        Video->SetVolume(true);
}
