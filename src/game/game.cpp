#include "game/game.h"

#include <string>

#include "astron/bodies/planet_script.h"
#include "astron/briefing/briefing.h"
#include "astron/intro/intro.h"
#include "astron/views/system_scene.h"
#include "basic/app/app_folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/sound/wave_io.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_functions.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/render_target.h"
#include "engine/scene/shadow_map.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/app/game_screen.h"
#include "game/loading_animation.h"
#include "game/network/net_base.h"
#include "gui/gc_desktop.h"
#include "gui/mouse_cursor.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "script/units/ai_scripts.h"
#include "universe/universe.h"
#include "video/bink_player.h"

Game* TheGame = nullptr;

Game::Game()
{
    // The application's glow pass draws into the scene renderer's render targets.
    SetRenderPassTargetMaker(MakeEnvMapTarget);
}

Game::~Game()
{
    if (TheGame == this)
        TheGame = nullptr;
    // The universe and the named constants its files defined belong to this game's run.
    delete TheUniverse;
    TheUniverse = nullptr;
    Constants::Clear();
}

bool Game::Init()
{
    Initialized = false;
    TheGame = this;

    if (DS) {
        StrCopy(DS->TexturePath, sizeof DS->TexturePath, "textures\\;textures\\meshes\\;textures\\planets\\");
        StrCopy(DS->MeshPath, sizeof DS->MeshPath, "meshes\\");
    }

    // Profiles and saved games live in "save\" beside the modification's pack when one is set, else
    // beside the program.
    const char* saveBase = AppFolder;
    if (PackChain && PackChain->Mod && !PackChain->Mod->Folder.empty())
        saveBase = PackChain->Mod->Folder.c_str();
    StrCopy(SaveRoot, sizeof SaveRoot, (std::string(saveBase) + "save\\").c_str());
    CreateGameFolder(SaveRoot);
    StrCopy(ProfileFolder, sizeof ProfileFolder, SaveRoot);
    StrCopy(RelProfileFolder, sizeof RelProfileFolder, "save\\");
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
    RegisterBriefingFunctions();
    RegisterPlanetFunctions();
    // The star-system view shows the loading picture while it builds.
    ShowLoadingHook = [] {
        if (TheGame)
            TheGame->ShowLoading(false);
    };
    RegisterMovieFunctions();
    MoviePlayHook = [](const char* name, cScriptObject* caller, const char* endEvent) {
        return TheGame && TheGame->PlayMovie(name, caller, endEvent);
    };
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

    Initialized = true;
    if (!StartMode())
        return false;
    SetActivity(2);
    return true;
}

bool Game::StartMode()
{
    Start = ParseStartCommand(CommandLine, Dedicated);
    for (int i = 0; i < Start.Captures; ++i)
        StartCapture(nullptr, 0);
    switch (Start.Kind) {
    case StartKind::GuiTest: return false;
    case StartKind::Normal:
        // A modification opens its main menu at once; the plain game plays the intro first.
        if (!(PackChain && PackChain->Mod))
            StartIntro();
        return true;
    case StartKind::Intro: StartIntro(); return true;
    case StartKind::Movie: PlayMovie(Start.Word.c_str(), nullptr, ""); return true;
    case StartKind::Dedicated:
    case StartKind::Console:
    case StartKind::Starmap:
    case StartKind::Other: return true;
    }
    return true;
}

bool Game::StartIntro()
{
    if (Dedicated || !DS)
        return false;
    delete Intro;
    Intro = new SIntro();
    if (!Intro->Run(Fx, DS)) {
        LogPrint("The intro cannot be built: it is skipped");
        delete Intro;
        Intro = nullptr;
        return false;
    }
    return true;
}

void Game::RenderScene()
{
    if (Intro)
        Intro->Render();
    if (Movie)
        Movie->Render();
    if (SystemView && !Intro && !Movie)
        SystemView->Render();
}

bool Game::OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == msg::KeyDown && (wParam & 0xFFFF) == key::Escape && Movie) {
        Movie->Skip();
        return true;
    }
    if (message == msg::KeyDown && (wParam & 0xFFFF) == key::Escape && Intro) {
        if (!Skipping) {
            // The skipped frames are not drawn and their sounds are not heard.
            Skipping = true;
            if (Fx && Fx->Sounds)
                Fx->Sounds->PauseAll(false, false);
        }
        return true;
    }
    // The current new-GUI screen takes the messages it consumes.
    if (ScreenFactory* screens = GetScreenFactory())
        if (GameScreen* screen = screens->CurrentScreen(); screen && InputBlock == 0 && !Briefing)
            if (screen->OnWindowMessage(message, wParam, lParam))
                return true;
    if (message == msg::KeyDown && Briefing)
        return BriefingKey(uint32_t(wParam & 0xFFFF));
    // The briefing keeps the mouse's clicks and moves to itself.
    if (Briefing && ((message >= msg::MouseMove && message <= msg::RButtonDblClk) || message == msg::MouseWheel))
        return true;
    return false;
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
    // Quitting starts no other program (there is no launcher program on this system to start); it
    // asks the next frame update to close the window.
    QuitRequested = true;
}

void Game::Done()
{
    EndBriefing(false);
    delete Loading;
    Loading = nullptr;
    delete Intro;
    Intro = nullptr;
    StopMovie(false);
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
    FreeAIScripts();
    VObject::CollectTick(kLargestFloat);
}

void Game::Update(float step)
{
    if (InputBlock > 0)
        --InputBlock;
    // The first frame after a load ends the loading picture.
    if (Loading)
        Loading->Active = false;
    if (Intro) {
        Intro->Update(step);
        if (Intro->Done) {
            delete Intro;
            Intro = nullptr;
            EndSkipping();
        }
    }
    if (SystemView && !Intro && !Movie)
        SystemView->Update(step);
    if (Briefing) {
        Briefing->Update(step);
        if (Briefing->Finished)
            EndBriefing(true);
    }
    if (Movie) {
        Movie->Update(step);
        if (Movie && Movie->Finished)
            StopMovie(true);
    }
    if (Printer)
        Printer->Update(step);
    if (ScreenFactory* screens = GetScreenFactory())
        if (GameScreen* screen = screens->CurrentScreen())
            screen->Update(step);
    if (StatsPrinter)
        StatsPrinter->Update(step);
    // A running scene advances the engine effects in its own update; with none (after the intro or a
    // movie, in the menus) the game does, so that sounds end and the music fades on.
    if (Fx && Fx->Music) {
        if (!Fx->Music->Updated)
            Fx->Update(step);
        Fx->Music->Updated = false;
    }
    if (QuitRequested)
        RequestClose();
    DeleteScripts(DeferredScripts());
    VObject::CollectTick(step);
}

void Game::RenderOverlay()
{
    if (Briefing)
        Briefing->Render();
    if (InputBlock == 0 && Printer)
        Printer->Render();
    if (InputBlock == 0)
        if (ScreenFactory* screens = GetScreenFactory())
            if (GameScreen* screen = screens->CurrentScreen())
                screen->Draw();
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
