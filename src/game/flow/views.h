#pragma once
// The views the game state switches between, as its state machine drives them: the galaxy map, the
// two zoom views, the star-system view, the wormhole travel, the tactical scene and the played views
// (engine intro, video, in-engine movie, briefing). The game state makes them through a view maker,
// so that the flow runs the same over the real views (flow/real_views.cpp) and over stand-ins.
#include <cstdint>
#include <vector>

class AGalaxyScene;
class ASystemScene;
class OutFile;
class InFile;
class UEntity;
class cScriptObject;
class TScene;

// What every view has: a frame update and its 3-D picture.
class GView {
public:
    virtual ~GView() = default;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;
};

class GGalaxyView : public GView {
public:
    virtual bool CameraMoving() const = 0;  // the eye still flies
    virtual bool Blending() const = 0;  // the view blend (the zoom into a star) still runs
    virtual float Transition() const = 0;  // 1 at rest, falling to 0 through the blend
    virtual void StartViewBlend() = 0;
    virtual void FindStar(const UEntity* object) = 0;
    virtual void FlyToStar(bool immediate, const UEntity* object) = 0;
    virtual void ResetView(bool immediate) = 0;
    // The galaxy scene itself, for the galaxy screen (none for stand-ins).
    virtual AGalaxyScene* GalaxyScene() { return nullptr; }
};

class GZoomView : public GView {
public:
    virtual bool Zooming() const = 0;  // the zoom mover still moves
    virtual bool Blending() const = 0;
    virtual float Transition() const = 0;
    virtual void MoveOut(bool immediate) = 0;
    virtual void ResetMovers() = 0;
    virtual void StartViewBlend() = 0;
};

class GSystemView : public GView {
public:
    virtual UEntity* System() const = 0;  // the star system or gate-network hub shown
    virtual bool Flying() const = 0;  // the camera still flies
    virtual bool Busy() const = 0;  // a focus change is still waiting to start
    virtual void ResetView(float time) = 0;
    virtual void FocusWhole() = 0;
    virtual void FocusStar(float time) = 0;
    virtual void FocusObject(UEntity* object) = 0;  // at once
    virtual void FocusOn(UEntity* object, float time) = 0;
    // Flies to the body that shows the object (none: no focus) at a distance by the body's size, the
    // closer one when near, along the system's reference direction when asked.
    virtual void LookAt(UEntity* object, float time, bool /*nearView*/, bool /*alongReference*/)
    {
        FocusOn(object, time);
    }
    virtual bool SelectedShows(const UEntity* object) const = 0;
    virtual void FlyToObject(UEntity* object) = 0;
    virtual void DropFarDetail() = 0;  // around the focused body
    virtual void SetAllDetail() = 0;
    virtual void ZoomToSelected() = 0;
    virtual void SetBattle(bool on) = 0;  // the view is the backdrop of a battle
    // The view itself, for the tactical scene and the briefing that draw on it (none for stand-ins).
    virtual ASystemScene* Scene() { return nullptr; }
};

class GTravelView : public GView {
public:
    virtual float Progress() const = 0;  // seconds flown; the travel ends at 5
    virtual void EndNow() = 0;  // jumps to the end
};

// The tactical scene of a battle as the flow uses it.
class GBattleView : public GView {
public:
    virtual void RenderBackground() { Render(); }  // drawn behind the multiplayer menus
    virtual void RenderSecondView() { }
    virtual bool CameraFlight() const = 0;  // the camera still flies in or out
    virtual float Transition() const = 0;  // 0 once the scene's transition has ended
    virtual bool LeaveRequest() const = 0;  // the player leaves through a wormhole
    virtual void ClearLeaveRequest() = 0;
    virtual void ResetView() = 0;
    virtual void InitCamera() = 0;
    virtual void CameraToPlayerShip() = 0;
    virtual void SyncCameraView() = 0;
    virtual void SetStarted() = 0;  // the battle runs: started set, opening cleared
    virtual void SetMenuPause(bool on) = 0;
    virtual bool SelectionEmpty() const = 0;
    virtual bool Halted() const = 0;  // either halted flag
    virtual bool FlushBlocked() const { return false; }  // the server's send batches wait
    // The tactical scene itself, for the tactical screen that commands it (none for stand-ins).
    virtual TScene* TacticalScene() { return nullptr; }
    // Deletes the tactical ship of a universe ship that is being deleted.
    virtual void DeleteShipOf(UEntity* /*ship*/) { }
    // Writes the scene's TSCENE section; reads it (after the keyword).
    virtual void Write(OutFile& /*file*/, const char* /*indent*/) { }
    virtual void Read(InFile& /*file*/) { }
};

// A view that plays to its end: the engine intro, a video, an in-engine movie, a briefing.
class GPlayView : public GView {
public:
    virtual bool Ended() const = 0;
    virtual void Skip() { }  // Escape
    virtual bool Key(uint32_t /*key*/) { return false; }  // a key pressed while it plays
};

// How the battle is set up: the star-system view behind it, the battle type and the universe objects
// it is built around.
struct BattleSetup {
    GSystemView* SystemView = nullptr;
    int32_t BattleType = 0;
    std::vector<UEntity*> SceneObjects;
    void* CampaignStatistics = nullptr;  // the story's statistics of the running mission, or none
};

// Makes the views. Each maker answers null when the view cannot be made (logged by the maker).
class GViewMaker {
public:
    virtual ~GViewMaker() = default;
    virtual GGalaxyView* NewGalaxy() = 0;
    virtual GZoomView* NewZoom(UEntity* system, int variant) = 0;
    virtual GSystemView* NewSystem(UEntity* systemOrHub) = 0;
    virtual GTravelView* NewTravel() = 0;
    virtual GBattleView* NewBattle(const BattleSetup& setup) = 0;
    virtual GPlayView* NewIntro() = 0;
    // The video of the pack and its subtitle file (none when empty).
    virtual GPlayView* NewVideo(const char* pack, const char* subtitles) = 0;
    virtual GPlayView* NewMovie(const char* name) = 0;
    virtual GPlayView* NewBriefing(const char* name) = 0;
};
