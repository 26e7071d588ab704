// The real views behind the game state's view interfaces.
#include "game/flow/real_views.h"

#include <cfloat>

#include "astron/briefing/briefing.h"
#include "astron/intro/intro.h"
#include "astron/views/galaxy_map.h"
#include "astron/views/system_scene.h"
#include "astron/views/travel_scene.h"
#include "astron/views/zoom_scene.h"
#include "basic/core/log.h"
#include "basic/core/ptr_list.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"
#include "video/bink_player.h"

namespace {

// Asked anew on each call, as there may be no game or the game may have no effects engine yet;
// callers must test for null.
EngineFx* Fx() { return TheGame ? TheGame->Fx : nullptr; }

DSpace* Device() { return TheGame ? TheGame->DS : nullptr; }

// The scene is held by value and dies with the view. NewGalaxy hands the view out only after Init
// and BuildStars have both succeeded, so the methods here need no checks of their own.
class RealGalaxy final : public GGalaxyView {
public:
    AGalaxyScene Scene;
    void Update(float dt) override { Scene.Update(dt); }
    void Render() override { Scene.Render(); }
    // Either mover is enough: the eye may have arrived while the target point still travels.
    bool CameraMoving() const override { return Scene.EyeMover.Moving || Scene.TargetMover.Moving; }
    bool Blending() const override { return Scene.ViewMover.Moving; }
    float Transition() const override { return Scene.FadeLevel; }
    void StartViewBlend() override { Scene.StartViewBlend(); }
    void FindStar(const UEntity* object) override { Scene.FindStar(object); }
    void FlyToStar(bool immediate, const UEntity* object) override { Scene.FlyToStar(immediate, object); }
    void ResetView(bool immediate) override { Scene.ResetView(immediate); }
    AGalaxyScene* GalaxyScene() override { return &Scene; }
};

class RealZoom final : public GZoomView {
public:
    AZoomScene Scene;
    void Update(float dt) override { Scene.Update(dt); }
    void Render() override { Scene.Render(); }
    // Zooming and Blending read two separate movers, so one can be over while the other still
    // runs.
    bool Zooming() const override { return Scene.ZoomMover.Moving; }
    bool Blending() const override { return Scene.ViewMover.Moving; }
    float Transition() const override { return Scene.FadeLevel; }
    void MoveOut(bool immediate) override { Scene.MoveOut(immediate); }
    void ResetMovers() override { Scene.ResetMovers(); }
    void StartViewBlend() override { Scene.StartViewBlend(); }
};

class RealSystem final : public GSystemView {
public:
    ASystemScene View;
    void Update(float dt) override { View.Update(dt); }
    void Render() override { View.Render(); }
    // The hub takes precedence: with both set the hub is returned, and System only when there is
    // no hub.
    UEntity* System() const override { return View.Hub ? View.Hub : View.System; }
    bool Flying() const override { return View.Camera.IsMoving(); }
    bool Busy() const override { return View.PendingFocus != nullptr; }
    void ResetView(float time) override { View.ResetView(time); }
    void FocusWhole() override { View.FocusWhole(); }
    void FocusStar(float time) override { View.FocusStar(time); }
    void FocusObject(UEntity* object) override { View.FocusObject(object); }
    void FocusOn(UEntity* object, float time) override
    {
        // An object without a node in this view ends up as null too, so FocusOn sees it the same
        // way as a null object. The third argument is what sets this call apart from LookAt, which
        // passes true there and lets its caller choose the other two flags.
        View.FocusOn(object ? View.FindByObject(object) : nullptr, time, false, false, false);
    }
    void LookAt(UEntity* object, float time, bool nearView, bool alongReference) override
    {
        View.FocusOn(object ? View.FindByObject(object) : nullptr, time, true, nearView, alongReference);
    }
    // The node the view is focused on (FocusOn selects it) shows the object.
    bool SelectedShows(const UEntity* object) const override
    {
        // The node is looked up and tested first. Without that test an object that has no node
        // would compare equal to an empty Focused or SelectedNode, and the view would claim to
        // show it.
        AObjectNode* node = View.FindByObject(object);
        return node && (View.Focused == node || View.SelectedNode == node);
    }
    void FlyToObject(UEntity* object) override { View.FlyToObject(object); }
    // Uses the node focused at the moment of the call, so a change of focus has to come before it.
    void DropFarDetail() override { View.DropFarDetail(View.Focused); }
    void SetAllDetail() override { View.SetAllDetail(); }
    void ZoomToSelected() override { View.ZoomToSelected(); }
    // A battle draws the view from its own eye (the battle's camera in the system's units); when it
    // ends the view's own camera gives the view again (it kept the battle's last eye, and the sky
    // around the camera was seen from outside, as a ball).
    void SetBattle(bool on) override { View.ExternalView = on; }
    // Points into this view, so it must not be used after the view is deleted. NewBattle hands it
    // to the tactical scene's Build.
    ASystemScene* Scene() override { return &View; }
};

class RealTravel final : public GTravelView {
public:
    ATravelScene Scene;
    void Update(float dt) override { Scene.Update(dt); }
    void Render() override { Scene.Render(); }
    // This is the scene's elapsed time, on the same scale as FlightTime, not a share of the way;
    // EndNow sets it to the full flight time.
    float Progress() const override { return Scene.Elapsed; }
    void EndNow() override { Scene.Elapsed = ATravelScene::FlightTime; }
};

// The tactical scene of a battle. What the scene does not keep (a leave request, the transition of its
// opening and closing, the halted flags) reads as "nothing pending".
class RealBattle final : public GBattleView {
public:
    TScene Scene;
    void Update(float dt) override
    {
        // A ship of the player's race has left through a star gate: the camera follows it in.
        if (Scene.CameraGate && Scene.CameraFlightMode != 1)
            Scene.CameraIntoGate();
        // The gate is handled before the scene's update, so this same frame already runs with the
        // camera's change. While the flight mode is 1, CameraIntoGate is not called again.
        Scene.Update(dt);
    }
    void Render() override { Scene.Render(); }
    void RenderSecondView() override { Scene.RenderSecondView(); }
    // Every mode other than 0 counts as a flight, not just the mode 1 that Update tests for.
    bool CameraFlight() const override { return Scene.CameraFlightMode != 0; }
    float Transition() const override { return 0.0f; }
    bool LeaveRequest() const override { return false; }
    void ClearLeaveRequest() override { }
    void ResetView() override { Scene.ResetView(); }
    void InitCamera() override { Scene.InitCamera(); }
    void CameraToPlayerShip() override
    {
        // Takes the first active ship in list order that is both of the player's race and
        // selectable. When there is none the camera stays as it is.
        for (TShip* s = Scene.ActiveShips.First; s; s = s->ListNext)
            if (s->IsPlayerRace() && s->CanBeSelected) {
                Scene.SetLookedShip(s, false, 0.5f);
                return;
            }
    }
    void SyncCameraView() override { Scene.SyncCameraView(); }
    void SetStarted() override { Scene.BattleRunning = 1; }
    void SetMenuPause(bool on) override { Scene.Pause = on ? 1 : 0; }
    bool SelectionEmpty() const override { return Scene.Selection.Count == 0; }
    bool Halted() const override { return Scene.Freeze != 0; }
    TScene* TacticalScene() override { return &Scene; }
    void Write(OutFile& file, const char* indent) override { Scene.Write(file, indent); }
    void Read(InFile& file) override { Scene.Read(file); }
    void DeleteShipOf(UEntity* ship) override
    {
        // The kind has to be tested before the cast, because static_cast checks nothing and would
        // treat another entity as a ship. A ship with no counterpart in the scene is passed over.
        if (ship && ship->Kind == KindShip)
            if (TShip* tship = Scene.FindShipByUShip(static_cast<UShip*>(ship), true))
                Scene.DeleteShip(tship);
    }
};

class RealIntro final : public GPlayView {
public:
    SIntro Intro;
    void Update(float dt) override { Intro.Update(dt); }
    void Render() override { Intro.Render(); }
    bool Ended() const override { return Intro.Done; }
    // The skipped frames are neither drawn nor heard, once.
    void Skip() override
    {
        // A skip already under way is left alone, so pressing again does not pause the sounds a
        // second time.
        if (!TheGame || TheGame->Skipping)
            return;
        // Only the game's flag is set here. The intro is not marked as done, so Ended stays false
        // until the intro itself sets Done, and its updates must go on until then.
        TheGame->Skipping = true;
        if (Fx() && Fx()->Sounds)
            Fx()->Sounds->PauseAll(false, false);
    }
};

// While it lives, the view lends its player to the game through TheGame->Video; the constructor
// and destructor keep that pointer in step.
class RealVideo final : public GPlayView {
public:
    BinkPlayer Player;
    // The game mutes the video while the device is lost.
    RealVideo()
    {
        if (TheGame)
            TheGame->Video = &Player;
    }
    ~RealVideo() override
    {
        // Clears the pointer only if it is still this player. If a second video was made before
        // this one is deleted, the pointer is already the second one's and must stay.
        if (TheGame && TheGame->Video == &Player)
            TheGame->Video = nullptr;
        // Closed after the game has let go of the pointer, so the game does not hold a closed
        // player.
        Player.Close();
    }
    void Update(float dt) override { Player.Update(dt); }
    void Render() override { Player.Draw(); }
    bool Ended() const override { return Player.Ended; }
    // Only marks the video as ended; the player is closed when the view is deleted.
    void Skip() override { Player.Ended = true; }
};

class RealMovie final : public GPlayView {
public:
    BMovie Movie;
    void Update(float dt) override { Movie.Update(dt); }
    void Render() override { Movie.Render(); }
    bool Ended() const override { return Movie.Finished; }
    void Skip() override { Movie.Skip(); }
};

// The pause line is printed and cleared under this one id. It must differ from the ids of the
// briefing's other texts, or resuming could clear those as well.
constexpr int32_t PauseTextId = 1000000;

class RealBriefing final : public GPlayView {
public:
    ABriefing Briefing;
    // Runs however the view ends, also when NewBriefing deletes it after a failed Init, so Done
    // must cope with a briefing that was not fully set up.
    ~RealBriefing() override { Briefing.Done(); }
    void Update(float dt) override { Briefing.Update(dt); }
    void Render() override { Briefing.Render(); }
    bool Ended() const override { return Briefing.Finished; }
    // Space pauses and resumes the briefing's clock; the pause shows a line at the bottom.
    bool Key(uint32_t key) override
    {
        // False tells the caller that the key was not used here. Space returns true on every path
        // below, even when no line can be shown.
        if (key != key::Space)
            return false;
        // Switched before the printer is looked at, so pausing works without a printer and only
        // the line is lost.
        Briefing.ClockRunning = !Briefing.ClockRunning;
        TextPrinter* p = Briefing.Printer;
        if (!p)
            return true;
        // The flag has already been switched: true here means the briefing has just resumed, so
        // the line goes.
        if (Briefing.ClockRunning) {
            p->ClearText(PauseTextId, 0, 0x7FFFFFFF, true);
            return true;
        }
        // The printer also serves the briefing's own texts, so their leftover style is dropped
        // first. The fields below must be set after this call, or the reset would undo them.
        p->ResetStyle();
        p->Id = PauseTextId;
        p->Align = AlignBottom;
        p->Size = 20;
        p->Color[0] = 1.0f;
        // Colour parts run from 0 to 1, so 64 of 255 is about 0.25.
        p->Color[1] = 64 / 255.0f;
        p->Color[2] = 64 / 255.0f;
        p->Color[3] = 1.0f;
        // The largest float stands for a pulse that outlasts any pause; the line is taken away by
        // ClearText on resuming.
        p->PulseTime = FLT_MAX;
        p->PenX = 5;
        p->PenY = 763;
        p->Print(TextTable.Find("taccap_PAUSE"));
        return true;
    }
};

// What the briefing player asks of the game: the game state's star-system view.
class StateBriefingHost final : public BriefingHost {
public:
    void ShowLoading() override
    {
        if (TheGame)
            TheGame->ShowLoading(true);
    }
    ASystemScene* CurrentScene() override
    {
        // Null when there is no game state or no system view; ShowsSystemView rests on this.
        return TheGameState && TheGameState->SystemView ? TheGameState->SystemView->Scene() : nullptr;
    }
    bool ShowsSystemView() override { return CurrentScene() != nullptr; }
    ASystemScene* PutCameraInto(UEntity* object) override
    {
        if (!TheGameState)
            return nullptr;
        // The camera is moved first and the scene read afterwards, so the caller gets the scene
        // the game state has after the move. It may still be null.
        TheGameState->PutCameraInto(object);
        return CurrentScene();
    }
    SoundTable* Sounds() override { return Fx() ? Fx()->Sounds.get() : nullptr; }
    // A briefing starts a mission of the story: not forced, without its movie.
    void StartMission(int32_t episode, int32_t mission) override
    {
        if (TheUniverse && TheUniverse->Story)
            TheUniverse->Story->StartMission(episode, mission, false, false);
    }
};

// NewBriefing points BriefingHost::Current at this object, so it has to outlive the briefings. It
// has no fields and asks TheGame, TheGameState and TheUniverse each time.
StateBriefingHost BriefingHostOfState;

// Makers build the view, initialise its scene and delete it again on failure, so the caller gets
// either a ready view or null. NewVideo is the exception and keeps a view whose file did not open.
// No pointer to a made view is kept here.
class RealViews final : public GViewMaker {
public:
    GGalaxyView* NewGalaxy() override
    {
        if (!Fx() || !Device())
            return nullptr;
        auto* view = new RealGalaxy;
        // BuildStars runs only when Init has succeeded, as || stops at the first failure; either
        // failure drops the view.
        if (!view->Scene.Init(Fx()) || !view->Scene.BuildStars()) {
            LogPrint("The galaxy map cannot be built");
            delete view;
            return nullptr;
        }
        return view;
    }
    GZoomView* NewZoom(UEntity* system, int variant) override
    {
        // The kind test guards the cast to USystem below. NewSystem has no such test, since it
        // passes the object on as a plain entity and leaves the decision to Init.
        if (!Fx() || !Device() || !system || system->Kind != KindSystem)
            return nullptr;
        auto* view = new RealZoom;
        // Only variant 1 sets the last flag; 0, 2 or any other number counts as false.
        if (!view->Scene.Init(Fx(), static_cast<USystem*>(system), variant == 1)) {
            LogPrint("The zoom view of \"%s\" cannot be built", system->Name());
            delete view;
            return nullptr;
        }
        return view;
    }
    GSystemView* NewSystem(UEntity* object) override
    {
        if (!Fx() || !Device() || !object)
            return nullptr;
        auto* view = new RealSystem;
        if (!view->View.Init(Fx(), object)) {
            LogPrint("The star-system view of \"%s\" cannot be built", object->Name());
            delete view;
            return nullptr;
        }
        return view;
    }
    GTravelView* NewTravel() override
    {
        if (!Fx() || !Device())
            return nullptr;
        auto* view = new RealTravel;
        if (!view->Scene.Init(Fx(), true, false)) {
            LogPrint("The wormhole travel cannot be built");
            delete view;
            return nullptr;
        }
        return view;
    }
    GBattleView* NewBattle(const BattleSetup& setup) override
    {
        auto* view = new RealBattle;
        // Build takes a PtrList, so the setup's objects are copied over in their order. The list
        // is gone when this method returns, and Build must not keep a pointer to it.
        PtrList locations;
        for (UEntity* object : setup.SceneObjects)
            locations.Add(object);
        // The printer, the statistics and the GUI switch are set before Build, so that they are in
        // place while the scene is put together.
        view->Scene.MessagePrinter = TheGame ? TheGame->Printer : nullptr;
        view->Scene.CampaignStatistics = setup.CampaignStatistics;
        // A battle without a mission has the fourth of its GUI switches on.
        if (setup.BattleType == 0)
            view->Scene.GUIEnable[3] = 1;
        if (!view->Scene.Build(setup.SystemView ? setup.SystemView->Scene() : nullptr, setup.BattleType, locations)) {
            LogPrint("The tactical scene cannot be built: the battle shows nothing");
            delete view;
            return nullptr;
        }
        // The scene's periodic timers start staggered.
        view->Scene.SPTimer = 1.1f;
        // Set after Build, so that no value left by Build replaces them. With 1.0, 1.1 and 1.2 the
        // timers lie a tenth apart and do not all fall due in one frame.
        view->Scene.TPTimer = 1.2f;
        view->Scene.COTimer = 1.0f;
        return view;
    }
    GPlayView* NewIntro() override
    {
        // Null on a dedicated game, which has no intro to show. Fx() is null without a game, so
        // beyond that test TheGame is known to be set.
        if (!Fx() || !Device() || (TheGame && TheGame->Dedicated))
            return nullptr;
        auto* view = new RealIntro;
        if (!view->Intro.Run(Fx(), Device())) {
            delete view;
            return nullptr;
        }
        return view;
    }
    GPlayView* NewVideo(const char* pack, const char* subtitles) override
    {
        // The effects engine is not asked for, as the player needs only the device and the game's
        // sound. TheGame is used directly below and so must be tested here.
        if (!TheGame || TheGame->Dedicated)
            return nullptr;
        auto* view = new RealVideo;
        // A video that cannot be opened ends at once (the player reports it as ended).
        if (!view->Player.Open(Device(), TheGame->Sound, pack, subtitles && subtitles[0] ? subtitles : nullptr))
            LogPrint("The video \"%s\" cannot be played: it is skipped", pack);
        // Returned even after a failed open: the caller sees Ended and goes on as after a video
        // that was played, with no second path for a missing file. An empty subtitle name was
        // passed as null, the same as none.
        return view;
    }
    GPlayView* NewMovie(const char* name) override
    {
        if (!Fx() || !Device() || (TheGame && TheGame->Dedicated))
            return nullptr;
        auto* view = new RealMovie;
        if (!view->Movie.Init(Fx(), name)) {
            delete view;
            return nullptr;
        }
        return view;
    }
    GPlayView* NewBriefing(const char* name) override
    {
        // Set before Init, so that the briefing finds its host from the first step. It stays set
        // when Init fails, which does no harm to a later briefing, as each one sets the same host.
        BriefingHost::Current = &BriefingHostOfState;
        auto* view = new RealBriefing;
        if (!view->Briefing.Init(name)) {
            LogPrint("The briefing \"%s\" cannot be shown: its noise texture cannot be made", name);
            delete view;
            return nullptr;
        }
        // The clock is started only once Init has succeeded; Space later switches this same flag.
        view->Briefing.ClockRunning = true;
        return view;
    }
};

}  // namespace

std::unique_ptr<GViewMaker> MakeRealViews() { return std::make_unique<RealViews>(); }

// The view classes are local to this file, so callers cannot cast to them and ask here instead.
// The movie belongs to the view and is gone with it.
BMovie* MovieOf(GPlayView* view)
{
    // dynamic_cast gives null for a null view as well as for a view of another class, so both end
    // in a null result.
    auto* movie = dynamic_cast<RealMovie*>(view);
    return movie ? &movie->Movie : nullptr;
}

// Null unless the view came from NewBriefing; the briefing stays the view's.
ABriefing* BriefingOf(GPlayView* view)
{
    auto* briefing = dynamic_cast<RealBriefing*>(view);
    return briefing ? &briefing->Briefing : nullptr;
}

// Null unless the view came from NewIntro; the intro stays the view's.
SIntro* IntroOf(GPlayView* view)
{
    auto* intro = dynamic_cast<RealIntro*>(view);
    return intro ? &intro->Intro : nullptr;
}

// Needs no cast, because the system view's interface offers its scene itself; only a null view has
// to be caught.
ASystemScene* SceneOf(GSystemView* view) { return view ? view->Scene() : nullptr; }
