// The game state's per-frame step: a state machine over the State number. Each State updates one
// view and waits for a condition; a handler that sets a new State hands over at once, and the new
// State's handler runs in the same frame with a zero time step. The strategic fly-in runs
// 1 -> 2 -> ... -> 8 -> 9 (galaxy to system), the fly-out 9 -> 32 -> 33 -> 34 -> 35 -> 1; a battle
// runs 9 -> 10 -> 13 -> 14 or starts at 13, and ends 14 -> 31 -> 9 (quit) or 14 -> 30 -> 25 -> 0
// (through a wormhole).
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "game/game.h"
#include "game/network/net_base.h"
#include "game/state/gvspace.h"
#include "script/core/script.h"
#include "tactical/scene/tscene.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// Handing over from State to State ends after this many hand-overs in one frame (a cycle of States
// that all find their condition met would otherwise never end the frame).
constexpr int MaxHandOvers = 64;

// Seconds the flow may rest without a screen before it leads out to the main menu.
constexpr float DeadEndGrace = 1.0f;

bool FastStates(int32_t s) { return (s >= 2 && s <= 8) || (s >= 32 && s <= 35); }

bool InScene(const std::vector<UEntity*>& objects, const UEntity* object)
{
    for (const UEntity* o : objects)
        if (o == object)
            return true;
    return false;
}

UEntity* HubOf(UEntity* object)
{
    if (!object)
        return nullptr;
    return object->Kind == KindUlvax ? object : object->FindAncestorByKindCode(KindUlvax);
}

}  // namespace

void GVSpace::Update(float dt)
{
    // 1. Fast travel through the strategic views.
    if (FastTravel && FastStates(State))
        dt *= 20.0f;

    // 2. The event that waits for the view's arrival.
    if (ArrivalPending) {
        ArrivalPending = false;
        if (ArrivalEvent[0]) {
            const std::string name = ArrivalEvent;
            ArrivalEvent[0] = 0;
            if (TheUniverse && TheUniverse->Script()) {
                ScriptArgs args;
                TheUniverse->Script()->RaiseEvent(&args, name.c_str(), true);
            }
        }
    }

    // 3. The corner frame shows only while a State below sets its scale.
    FrameScale = 0.0f;

    // 4. The story's step.
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (story)
        story->Update();

    // 5. The end of an episode (the game-over flag): after a won mission the closing video plays (the
    // episode finishes when it ends), else the main menu opens at once.
    if (GameOver) {
        GameOver = false;
        if (story && story->MissionSucceeded) {
            PlayBink("09", nullptr, nullptr);
            EpisodeMovie = true;
        } else {
            BackToMainMenu();
            if (story)
                story->FinishEpisode();
        }
    }

    // 6. The fade; a pending State is taken once the picture is fully faded out. The cover of a
    // flight to a battle outside the campaign ends with the battle, or as soon as the flow shows
    // anything but the flight (a menu, a load, the main menu).
    if (CoverUntilBattle && (State == StateBattleFlyIn || State == StateBattle || OverlayState != 0 ||
                             (Mode != ModeStarMap && Mode != ModeZoom && Mode != ModeGalaxy && Mode != ModeNone)))
        CoverUntilBattle = false;
    Fade.Advance(dt);
    if (PendingState != 0 && Fade.Value == 1.0f) {
        State = PendingState;
        PendingState = 0;
        Fade.Value = 0.0f;
        Fade.Target = 0.0f;
    }

    // 7. A target that is the gate-network hub (or lies in one) is entered directly.
    if (ViewTarget && HubOf(ViewTarget)) {
        UEntity* target = ViewTarget;
        ViewTarget = nullptr;
        ArrivalPending = true;
        if (EnterOnArrival)
            PutCameraInto(target);
    }

    // 8.-9. The State's handler, and those it hands over to.
    if (TheGame && TheGame->Fx && TheGame->Fx->Music)
        TheGame->Fx->Music->Updated = false;
    for (int n = 0; n < MaxHandOvers; ++n) {
        const int32_t before = State;
        if (RunState(dt))
            return;  // the frame ends early, without the network and music step
        if (State == before)
            break;
        dt = 0.0f;
    }

    // No dead end: a flow that rests, waiting for the player, in a mode whose screen does not exist
    // (the galaxy map, the star map, a State a saved game could not restore) leads out to the main
    // menu after a moment, so that what a script does next in that rest is not cut short.
    if (RestsWithoutScreen()) {
        RestWithoutScreen += dt;
        if (RestWithoutScreen >= DeadEndGrace && LeaveForMainMenu("msg_screen_notavailable"))
            return;
    } else {
        RestWithoutScreen = 0.0f;
    }

    // 10. The network session and the music.
    if (NetGame) {
        NetGame->Update(dt);
        // The server sends its batches, unless the battle holds them back.
        if (NetGame && NetGame->IsServerSession() && !(Battle && Battle->FlushBlocked()))
            NetGame->FlushBatches();
    }
    // The engine's effects and the music, unless a view has run them in this frame.
    if (TheGame && TheGame->Fx && TheGame->Fx->Music && !TheGame->Fx->Music->Updated)
        TheGame->Fx->Update(dt);
}

bool GVSpace::RunState(float dt)
{
    switch (State) {
    case 1: return HandleGalaxy(dt);
    case 2:
        if (!Galaxy)
            return false;
        Galaxy->Update(dt);
        FrameScale = Galaxy->Transition();
        if (!Galaxy->CameraMoving()) {
            Galaxy->StartViewBlend();
            State = 3;
        }
        return false;
    case 3:
        if (!Galaxy)
            return false;
        Galaxy->Update(dt);
        FrameScale = Galaxy->Transition();
        if (!Galaxy->Blending()) {
            if (Zoom[0])
                Zoom[0]->MoveOut(false);
            State = 4;
        }
        return false;
    case 4:
    case 6: {
        GZoomView* zoom = Zoom[State == 4 ? 0 : 1];
        if (!zoom)
            return false;
        zoom->Update(dt);
        FrameScale = zoom->Transition();
        if (!zoom->Zooming()) {
            zoom->StartViewBlend();
            State = State + 1;
        }
        return false;
    }
    case 5:
    case 7: {
        GZoomView* zoom = Zoom[State == 5 ? 0 : 1];
        if (!zoom)
            return false;
        zoom->Update(dt);
        FrameScale = zoom->Transition();
        if (!zoom->Blending()) {
            if (State == 5) {
                if (Zoom[1])
                    Zoom[1]->MoveOut(false);
                State = 6;
            } else {
                if (SystemView)
                    SystemView->ResetView(0.5f);
                State = 8;
            }
        }
        return false;
    }
    case 8:
        if (SystemView)
            SystemView->Update(dt);
        if (!SystemView || !SystemView->Flying()) {
            State = StateSystem;
            SetMode(ModeStarMap, false);
        }
        return false;
    case StateSystem: return HandleSystem(dt);
    case 10:
        if (SystemView)
            SystemView->Update(dt);
        if (!SystemView || !SystemView->Flying()) {
            if (Battle)
                Battle->InitCamera();
            if (SystemView) {
                SystemView->DropFarDetail();
                SystemView->SetBattle(true);
            }
            State = StateBattleFlyIn;
        }
        return false;
    case StateBattleFlyIn:
        if (Battle)
            Battle->Update(dt);
        if (!Battle || !Battle->CameraFlight()) {
            if (OverlayState == 0)
                SetMode(EnterableBattleMode(), false);
            if (Battle)
                Battle->SetStarted();
            State = StateBattle;
        }
        return false;
    case StateBattle: return HandleBattle(dt);
    case 15:
        if (Battle)
            Battle->Update(dt);
        if (!Battle || Battle->Transition() == 0.0f) {
            SetMode(EnterableBattleMode(), false);
            if (Battle)
                Battle->SetStarted();
            State = StateBattle;
        }
        return false;
    case StateMenus:
    case StateNetMenus:
        if (TheGame && TheGame->Fx && TheGame->Fx->Music && !TheGame->Fx->Music->Updated)
            TheGame->Fx->Update(dt);
        return false;
    case 17:
        if (Galaxy)
            Galaxy->Update(dt);
        if (!Galaxy || !Galaxy->Blending()) {
            if (SceneObjects.empty()) {
                // A saved State without its scene objects cannot enter the battle.
                GoToStarmap();
                return true;
            }
            PutCameraInto(SceneObjects.front());
            if (Battle)
                Battle->InitCamera();
            State = StateBattleFlyIn;
        }
        return false;
    case 25:
        if (Travel)
            Travel->Update(dt);
        if (!Travel || Travel->Progress() >= 5.0f) {
            delete Travel;
            Travel = nullptr;
            Reset();
            if (UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr) {
                story->MissionSucceeded = 1;
                story->QuitMission();
            }
        }
        return false;
    case StateLeaving:
        if (Battle)
            Battle->Update(dt);
        if (!Battle || Battle->Transition() == 0.0f) {
            Reset();
            Travel = Views->NewTravel();
            if (!Travel)
                return true;
            State = 25;
            SetMode(ModeZoom, false);
        }
        return false;
    case StateQuitBattle: return HandleQuitBattle(dt);
    case StateFlyOut:
        if (SystemView)
            SystemView->Update(dt);
        if (!SystemView || !SystemView->Flying()) {
            delete SystemView;
            SystemView = nullptr;
            if (Zoom[1]) {
                Zoom[1]->MoveOut(true);
                Zoom[1]->ResetMovers();
            }
            State = 33;
        }
        return false;
    case 33:
    case 34: {
        GZoomView*& zoom = Zoom[State == 33 ? 1 : 0];
        if (zoom)
            zoom->Update(dt);
        if (!zoom || !zoom->Zooming()) {
            delete zoom;
            zoom = nullptr;
            if (State == 33) {
                if (Zoom[0]) {
                    Zoom[0]->MoveOut(true);
                    Zoom[0]->ResetMovers();
                }
                State = 34;
            } else {
                if (Galaxy) {
                    Galaxy->FindStar(CurrentSystem);
                    Galaxy->FlyToStar(true, CurrentSystem);
                    Galaxy->ResetView(false);
                }
                State = 35;
            }
        }
        return false;
    }
    case 35:
        if (Galaxy)
            Galaxy->Update(dt);
        if (!Galaxy || !Galaxy->CameraMoving()) {
            CurrentSystem = nullptr;
            SetMode(ModeGalaxy, false);
            State = StateGalaxy;
        }
        return false;
    case StateBriefing:
        if (SystemView)
            SystemView->Update(dt);
        if (Briefing)
            Briefing->Update(dt);
        if (!Briefing || Briefing->Ended())
            EndBriefing(true);
        return false;
    case StateIntro:
        if (TheGame)
            TheGame->CursorHidden = true;
        if (Intro)
            Intro->Update(dt);
        if (!Intro || Intro->Ended()) {
            delete Intro;
            Intro = nullptr;
            if (TheGame)
                TheGame->EndSkipping();
            PlayBink("08", nullptr, nullptr);
            State = PendingState;
            PendingState = 0;
            Fade.Value = 0.0f;
            Fade.Target = 0.0f;
            AfterIntro = true;
        }
        return false;
    case StateVideo:
        if (Video)
            Video->Update(dt);
        if (!Video || Video->Ended())
            StopBink(true);
        return false;
    case StateMovie:
        if (Movie)
            Movie->Update(dt);
        if (!Movie || Movie->Ended())
            StopMovie(true);
        return false;
    default:
        // States 0, 1000 and the unused numbers have no handler.
        return false;
    }
}

bool GVSpace::HandleGalaxy(float dt)
{
    if (ViewTarget && ViewTarget == TheUniverse) {
        ViewTarget = nullptr;
        ArrivalPending = true;
    }
    if (ViewTarget) {
        FlyToTarget();
        return false;
    }
    FastTravel = false;
    if (Galaxy)
        Galaxy->Update(dt);
    return false;
}

bool GVSpace::HandleSystem(float dt)
{
    auto idle = [&] {
        if (TheUniverse)
            TheUniverse->AdvanceTime(dt);
        FastTravel = false;
        if (SystemView)
            SystemView->Update(dt);
        return false;
    };
    if (!ViewTarget)
        return idle();
    UEntity* target = ViewTarget;
    if (target == CurrentSystem) {
        if (SystemView)
            SystemView->FocusStar(0.5f);
        ArrivalPending = true;
        ViewTarget = nullptr;
        return idle();
    }
    if (target == TheUniverse) {
        QuitMission();
        return false;
    }
    UEntity* system = target->Kind == KindSystem ? target : target->FindAncestorByKindCode(KindSystem);
    if (system != CurrentSystem) {
        QuitMission();
        return false;
    }
    if (!target->IsKind(KindLocation)) {
        ViewTarget = nullptr;
        return idle();
    }
    if (!Focused || !SystemView || !SystemView->SelectedShows(target)) {
        if (SystemView) {
            SystemView->FocusOn(target, 0.5f);
            SystemView->Update(dt);
        }
        Focused = true;
        // Without a view to show the focus there is nothing to wait for.
        if (SystemView)
            return false;
    } else {
        SystemView->Update(dt);
        if (SystemView->Flying() || SystemView->Busy())
            return false;
    }
    if (EnterOnArrival) {
        FlyToTarget();
        return false;
    }
    ArrivalPending = true;
    ViewTarget = nullptr;
    return idle();
}

bool GVSpace::HandleBattle(float dt)
{
    if (Battle && Battle->LeaveRequest()) {
        ViewTarget = nullptr;
        Battle->CameraToPlayerShip();
        if (TheGame)
            TheGame->Skipping = false;
        SetMode(ModeZoom, false);
        State = StateLeaving;
        return false;
    }
    if (ViewTarget) {
        if (EnterOnArrival && InScene(SceneObjects, ViewTarget)) {
            ViewTarget = nullptr;
            ArrivalPending = true;
        } else {
            QuitMission();
            return false;
        }
    }
    if (!Battle)
        return false;
    const bool menuPause = OverlayState == StateNetMenus && Battle->SelectionEmpty();
    if (menuPause)
        Battle->SetMenuPause(true);
    Battle->Update(dt);
    if (menuPause)
        Battle->SetMenuPause(false);
    return false;
}

bool GVSpace::HandleQuitBattle(float dt)
{
    if (Battle)
        Battle->Update(dt);
    if (Battle && Battle->CameraFlight())
        return false;
    if (Battle)
        Battle->SyncCameraView();
    // The battle's own outcome: the winning race a script set is the player's.
    bool sceneWon = false;
    if (TScene* scene = Battle ? Battle->TacticalScene() : nullptr) {
        int32_t winner = 0;
        std::memcpy(&winner, scene->State, sizeof winner);
        sceneWon = winner == scene->PlayerRaceIndex;
    }
    const UMission* fought = TheUniverse ? TheUniverse->ActiveMission : nullptr;
    const int32_t foughtSlot = fought ? fought->Id : 0;
    EndScene();
    if (SystemView) {
        SystemView->SetAllDetail();
        SystemView->ZoomToSelected();
        SystemView->SetBattle(false);
    }
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    if (story && story->State == StoryInMission) {
        // A mission of the campaign ran: the end of the episode's last mission, won, ends the game;
        // otherwise the story quits the mission and the debriefing follows. A battle started on its own
        // (no episode runs) always ends on its debriefing.
        const bool campaign = story->InCampaign();
        if (campaign && !Settings.Misc_GameName[0] && story->ActMission[1] == 0 && story->MissionSucceeded) {
            GameOver = true;
        } else {
            LogEntry* last = story->CurrentLog();
            bool won = story->MissionSucceeded != 0 || sceneWon;
            // A battle started on its own is decided by itself alone: by the story's quit its script
            // asked for, which stamped the log's entry with the mission, or else by the winner it set.
            // The story's flag may still hold the outcome of a campaign's mission (in a game saved so).
            if (!campaign)
                won = last && last->Mission != 0 ? last->MissionSucceeded != 0 : sceneWon;
            // A battle whose script ended it without the story's quit (a scene played on its own)
            // still leaves its mission and outcome in the log for the debriefing.
            if (last && last->Mission == 0 && foughtSlot != 0) {
                last->Mission = foughtSlot;
                last->MissionSucceeded = won ? 1 : 0;
            }
            story->QuitMission();
            if (!SetMode(ModeDebriefing, false) && State == StateQuitBattle && PendingState == 0 && !Movie && !Video &&
                !Briefing) {
                // Without the debriefing screen the outcome is told in the main menu.
                State = StateSystem;
                LeaveForMainMenu(won ? "msg_mission_won" : "msg_mission_lost");
                return false;
            }
        }
    } else if (Mode == ModeTactical || Mode == ModeNone) {
        // Back in the star map (also from the empty mode the quit switched to, which would leave the
        // player without a screen and without a pointer).
        SetMode(ModeStarMap, false);
    }
    State = StateSystem;
    return false;
}

bool GVSpace::RestsWithoutScreen() const
{
    if ((TheGame && (TheGame->Dedicated || !TheGame->Initialized)) || ModeHasScreen(Mode))
        return false;
    if (Intro || Movie || Video || Briefing || Travel || PendingState != 0)
        return false;
    switch (State) {
    case StateNone: return true;
    case StateGalaxy:
    case StateSystem: return !ViewTarget && !ArrivalPending;
    case StateMenus: return true;
    case StateNetMenus:
        // The server browser and the lobby do their work without a screen; Escape leaves them.
        return Mode != ModeServerBrowser && Mode != ModeLobby;
    default: return false;
    }
}
