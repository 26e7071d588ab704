#pragma once
// GVSpace: the single game state. It keeps the current mode (which screen is up) with a stack of
// earlier modes, the State number (which 3-D view runs and what it waits for; the state machine of
// flow/state_machine.cpp), the views that exist at the moment, the universe objects the next battle
// is built around, and the fade between views. Scripts, screens and the network session call its
// operations to switch modes, start and end scenes, play movies and briefings.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/views.h"
#include "game/state/gstate.h"

class DShape;
class GameScreen;
class Sprite;
class InFile;
class OutFile;
class UEntity;
class UMission;
class GClient;
class GServer;
struct ServerInfo;
class cScriptObject;

// What the game state calls on the star map's screen around briefings (the screens set them; without
// a star map they do nothing).
struct StarMapCalls {
    void (*Open)() = nullptr;  // a briefing starts over the map
    void (*Reshow)() = nullptr;  // the briefing has ended
};
extern StarMapCalls StarMapLink;

// The modes (GVSpace::SetMode).
enum GameMode : int32_t {
    ModeNone = 0,
    ModeGalaxy = 1,
    ModeStarMap = 2,
    ModeTactical = 3,
    ModeDebriefing = 4,
    ModeOptions = 5,
    ModeZoom = 6,
    ModeMainMenu = 7,
    ModeMultiplayer = 8,
    ModeStartServer = 10,
    ModeGames = 11,
    ModeServerBrowser = 12,
    ModeLobby = 13,
    ModeShipConfig = 14,
    ModeMovie = 16,
    ModeMissionEditor = 18,
    ModeBink = 19,
    ModeFleet = 20,
    ModeLoad = 21,
    ModeSave = 22,
};

// What a mode shows: a new-GUI screen by number, an old-GUI screen by name, or nothing.
struct ModeScreen {
    int32_t Screen = 0;  // the new-GUI screen's number, 0 for none
    const char* Name = nullptr;  // the old-GUI screen's name, or none
};
ModeScreen ScreenOfMode(int32_t mode);

// The numbered States of the state machine that other code sets or tests.
enum GameStateNumber : int32_t {
    StateNone = 0,
    StateGalaxy = 1,
    StateSystem = 9,
    StateBattleFlyIn = 13,
    StateBattle = 14,
    StateMenus = 16,
    StateLeaving = 30,
    StateQuitBattle = 31,
    StateFlyOut = 32,
    StateBriefing = 40,
    StateIntro = 50,
    StateVideo = 51,
    StateMovie = 52,
    StateNetMenus = 60,
    StateAutoSave = 1000,
};

inline constexpr int32_t NoMission = 99;  // the scene number of a battle without mission
inline constexpr size_t EventNameSize = 52;  // event names keep at most 51 characters

// The fade over the picture: Value 0 shows the picture, 1 hides it; each frame Value moves towards
// Target by Rate per second.
struct GFade {
    float Value = 1.0f;
    float Target = 0.0f;
    float Rate = 0.5f;
    void Advance(float dt);
};

class GVSpace : public GState {
public:
    // With no maker the real views are made (flow/real_views.cpp).
    explicit GVSpace(std::unique_ptr<GViewMaker> maker = nullptr);
    // Resets, then deletes the screens and views.
    ~GVSpace() override;

    // --- Start-up, modes --------------------------------------------------------------------------
    // Attaches, makes the galaxy view and the old-GUI mode screens, goes to the galaxy map and plays
    // music 1. True.
    bool Init();
    // Switches to a mode (see the mode table); push keeps the current mode on the stack first. A mode
    // the player could not leave is refused (ModeAvailable): the game stays in its mode and screen, the
    // refusal is logged once per mode, and the answer is false. True when the game is in the mode.
    bool SetMode(int32_t type, bool push);
    // Whether the mode can be entered: the modes that pass on their own (none, zoom, movie, video),
    // the galaxy and star map views (whose rest without a screen the state machine leaves, see
    // Update), the server browser and lobby (their work is done without a screen and Escape leaves
    // them); any other mode when its screen exists (a new-GUI screen that the screen factory has, an
    // old-GUI screen that was made). Numbers outside the mode table are never entered.
    bool ModeAvailable(int32_t mode) const;
    // Whether the mode shows a screen the player can act on.
    bool ModeHasScreen(int32_t mode) const;
    // The way out of a place the player could not leave: the running game (a network session and its
    // battle included) ends, the main menu opens and the text of the text ID is shown in its message
    // box. False (and logged) when the main menu has no screen either.
    bool LeaveForMainMenu(const char* textId);
    // Shows the text of the text ID in the message box of the active screen (and logs it).
    static void TellPlayer(const char* textId);
    // Back to the mode on top of the stack, when there is one.
    void PopMode();
    // Whether a game is being played (a campaign or a battle, begun or loaded): not before the first
    // one, during the intro and its video, at the main menu and the screens opened from it, or in the
    // multiplayer menus. Only a game in play has an in-game menu and can be saved.
    bool GameInPlay() const;

    // --- Scene flow ----------------------------------------------------------------------------------
    void GoToStarmap();
    void Reset();
    void Clear();
    // Starts the scene of mission n (NoMission: none) at place (the mission's location when null);
    // immediate puts the camera there at once, otherwise the views fly there.
    bool StartScene(int32_t n, UEntity* place = nullptr, bool immediate = false);
    bool StartNetScene(int32_t n, UEntity* place = nullptr);
    bool PutCameraInto(UEntity* object);
    bool FlyToTarget();
    bool BuildScene();
    void EndScene();
    void QuitMission();
    void QuitMissionSetFlag(bool fast);
    void SetViewTarget(UEntity* object, bool fast, const char* eventName);
    void SkipTransition();
    void SetBattle(UEntity* object, int32_t type);
    void AddSceneObject(UEntity* object);
    // A running mission hides a location of its own ("hidelocation"): it is not drawn until the
    // mission's scene ends.
    void HideSceneObject(UEntity* object);
    // The story goes on without a next mission: the campaign's map is shown (the star system's when
    // the game is in one, else the galaxy's).
    void ContinueCampaign();
    void CollectParticipants();
    void AddRelated(UEntity* object, int32_t kind);
    // A universe ship is being deleted: its tactical ship goes (the mission dialogs keep no ships yet).
    void DeleteTacticalShip(UEntity* ship);
    void OnShipDeleted(UEntity* ship);
    bool BackToMainMenu();
    // Leaves the network game: a client's battle place goes, the session is deleted and the main menu
    // shows (the multiplayer screens' back buttons).
    void EndNetworkGame();
    // The multiplayer menus: the start-server screen, the server browser, the game options of a
    // started server, the lobby over a battle or alone.
    bool OpenStartServer();
    bool OpenServerBrowser();
    bool StartServer(int32_t arg);
    void ShowLobby(bool battle);
    // A network game's battle (net_battle.cpp). The server's launch: the game file's mission becomes the
    // universe's multiplayer mission and its scene is built; the description learns the place. False
    // when the mission cannot be read or the battle cannot be built (nothing of it stays).
    bool LaunchNetBattle(GServer& server, const ServerInfo& entry);
    // A client enters the running game: a location of its own below the object the description names,
    // at the description's placement, holds the battle. False when that object is missing.
    bool JoinNetBattle(GClient& client);
    void LeaveNetBattle();

    // --- Intro, video, movie, briefing --------------------------------------------------------------
    bool PlayIntro();
    bool PlayBink(const char* name, cScriptObject* script, const char* eventName);
    void StopBink(bool notify);
    bool PlayMovie(const char* name, cScriptObject* script, const char* eventName);
    void StopMovie(bool notify);
    bool StartBriefing(const char* name, cScriptObject* script, const char* eventName);
    void EndBriefing(bool notify);

    // --- Frame ------------------------------------------------------------------------------------------
    // The state machine (flow/state_machine.cpp).
    void Update(float dt) override;
    void Render3D() override;
    void Render2D() override;
    void RenderSecondView() override;
    // A key pressed while a briefing, movie, video or the intro plays: true when it was taken.
    bool PlayKey(uint32_t key);
    bool OnKey(uint32_t key) override { return PlayKey(key); }

    // --- Saved games ---------------------------------------------------------------------------------
    // The GVSPACE section.
    void Write(OutFile& file, const char* indent);
    void Read(InFile& file);

    // --- Old-GUI mode screens -------------------------------------------------------------------------
    // Shows the named screens only (none: hides every screen).
    void ShowOnly(std::initializer_list<const char*> names);
    void ShowScreen(const char* name, bool show);
    bool ScreenShown(const char* name) const;
    void UpdateScreens(float dt);
    void DrawScreens();
    bool ScreensMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    GViewMaker& Maker() { return *Views; }

    // --- Fields --------------------------------------------------------------------------------------
    UEntity* CurrentSystem = nullptr;  // not owned
    UEntity* CurrentHub = nullptr;  // not owned
    GGalaxyView* Galaxy = nullptr;
    GZoomView* Zoom[2] = {};
    GSystemView* SystemView = nullptr;
    GTravelView* Travel = nullptr;
    GBattleView* Battle = nullptr;  // the tactical scene
    GFade Fade;
    GPlayView* Briefing = nullptr;
    bool BriefingSkipped = false;
    GPlayView* Video = nullptr;
    bool AfterIntro = false;
    bool EpisodeMovie = false;
    GPlayView* Intro = nullptr;
    GPlayView* Movie = nullptr;
    bool GameOver = false;
    int32_t State = 0;
    int32_t OverlayState = 0;
    bool InsideSceneInit = false;
    int32_t Mode = 0;
    int32_t BattleMode = ModeTactical;
    std::vector<int32_t> ModeStack;
    int32_t PendingState = 0;
    uint32_t NotifyId = 0;  // the script object told when the movie or briefing ends
    char NotifyEvent[EventNameSize] = {};
    int32_t SavedState = 0;
    int32_t SavedMusic = 0;
    float FrameScale = 0.0f;  // the corner frame's scale; 0: not drawn
    UEntity* ViewTarget = nullptr;  // not owned
    bool EnterOnArrival = false;
    bool FastTravel = false;
    bool Focused = false;
    bool ArrivalPending = false;
    char ArrivalEvent[EventNameSize] = {};
    int32_t BattleType = 0;  // 0 none, 1 mission scene
    int32_t SceneNumber = NoMission;
    std::vector<UEntity*> SceneObjects;  // not owned
    UEntity* NetLocation = nullptr;  // a client's place of the network battle (owned by its parent)
    // The device settings a running in-engine movie overrides.
    int32_t SavedMeshDetail = 0;
    int32_t SavedTexQuality = 0;
    bool SavedFourTextureShaders = false;
    bool SavedRenderFlag = false;
    uint32_t SavedDisplayFlags = 0;
    // The mission whose battle starts when the running briefing ends (0: none).
    int32_t SceneAfterBriefing = 0;
    bool SceneAfterBriefingCovered = false;  // its flight to the battle is covered (CoverUntilBattle)
    // The screen is drawn black until the battle shows (or the flow leaves the flight to it): a scene
    // outside the campaign flies the star map to its place without showing the campaign's screens.
    bool CoverUntilBattle = false;
    // The universe was restored from an automatic save (its GVSPACE section was written in State 1000).
    bool RestoredFromAutoSave = false;
    // Seconds the flow has rested in a State that waits for the player while the mode shows no screen.
    float RestWithoutScreen = 0.0f;
    // What the story reads and sets of the shown briefing: the player chose it; it is to end (a screen
    // asks); the story runs through briefings unseen while BriefingDisplay is off (no "Brief" screen).
    bool BriefingChosen = false;
    bool BriefingEndRequest = false;
    bool BriefingDisplay = true;
    // The script IDs of the locations the running mission hid.
    std::vector<uint32_t> HiddenLocations;

private:
    struct NamedScreen {
        GameScreen* Screen = nullptr;  // owned (closed)
        bool Shown = false;
    };
    std::unique_ptr<GViewMaker> Views;
    std::map<std::string, NamedScreen> Screens;  // by lower-case name
    std::vector<std::string> MissingScreens;  // logged once each
    std::vector<int32_t> RefusedModes;  // logged once each
    std::unique_ptr<DShape> CornerFrame;
    std::unique_ptr<Sprite> FadeSprite;

    void CreateScreens();
    void CloseScreens();
    void ShowModeScreen(int32_t type);
    void SetNotify(cScriptObject* script, const char* eventName);
    void RaiseNotify();
    void DeleteZoomViews();
    void DrawFrame();
    void DrawFade();
    void StopMovieSettings();
    void ShowHiddenLocations();
    bool StartMission(UEntity* first);
    void EndMission();

    // The state machine's handlers (flow/state_machine.cpp): true ends the frame's dispatch.
    bool RunState(float dt);
    bool HandleGalaxy(float dt);
    bool HandleSystem(float dt);
    bool HandleBattle(float dt);
    bool HandleQuitBattle(float dt);
    // Whether the flow waits for the player in a mode without a screen (a dead end).
    bool RestsWithoutScreen() const;
    // The battle mode when it can be entered, else the tactical mode.
    int32_t EnterableBattleMode() const;
    friend class GVSpaceTest;
};

// The game state, set by GVSpace::Init and cleared by its destructor.
extern GVSpace* TheGameState;
