// The game state over stand-in views and screens: the mode switch with its stack and its screens,
// the state machine's transitions (the strategic fly-in and fly-out, a battle flown into and quit or
// left through a wormhole, the fade with a pending State, fast travel), and the GVSPACE section of
// saved games read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "game/app/game_screen.h"
#include "game/flow/console_commands.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "game/script/campaign_functions.h"
#include "game/script/mission_scene_functions.h"
#include "game/state/fleet_screen_link.h"
#include "game/state/gvspace.h"
#include "gui/gc_desktop.h"
#include "platform/system/key_codes.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/debug_console.h"
#include "support/test_paths.h"
#include "tactical/scene/tscene.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

namespace {

// What the stand-ins were asked, in order.
std::vector<std::string> Calls;

int MoveFrames = 0;  // the length of every stand-in move

// A stand-in view's move: it lasts MoveFrames frames of 0.1 s from each start.
struct Motion {
    float Left = 0.0f;
    void Start() { Left = 0.1f * float(MoveFrames) - 0.001f; }
    bool Busy() const { return Left > 0.0f; }
    void Step(float dt) { Left -= dt; }
};

std::vector<float> GalaxySteps;  // the time steps the galaxy view was updated with

struct StubGalaxy final : GGalaxyView {
    Motion Eye, Blend;
    void Update(float dt) override
    {
        GalaxySteps.push_back(dt);
        Eye.Step(dt);
        Blend.Step(dt);
    }
    void Render() override { Calls.push_back("render galaxy"); }
    bool CameraMoving() const override { return Eye.Busy(); }
    bool Blending() const override { return Blend.Busy(); }
    float Transition() const override { return 0.5f; }
    void StartViewBlend() override { Blend.Start(); }
    void FindStar(const UEntity*) override { }
    void FlyToStar(bool immediate, const UEntity*) override
    {
        if (!immediate)
            Eye.Start();
    }
    void ResetView(bool immediate) override
    {
        if (!immediate)
            Eye.Start();
    }
};

struct StubZoom final : GZoomView {
    int Variant = 0;
    Motion Zoom, Blend;
    explicit StubZoom(int variant) : Variant(variant) { }
    ~StubZoom() override { Calls.push_back("delete zoom " + std::to_string(Variant)); }
    void Update(float dt) override
    {
        Zoom.Step(dt);
        Blend.Step(dt);
    }
    void Render() override { }
    bool Zooming() const override { return Zoom.Busy(); }
    bool Blending() const override { return Blend.Busy(); }
    float Transition() const override { return 0.25f; }
    void MoveOut(bool immediate) override
    {
        if (!immediate)
            Zoom.Start();
    }
    void ResetMovers() override { }
    void StartViewBlend() override { Blend.Start(); }
};

struct StubSystem final : GSystemView {
    UEntity* Shown = nullptr;
    const UEntity* Focus = nullptr;
    Motion Flight;
    // The last LookAt and FocusStar asked for.
    std::string LookedAt;
    float StarTime = -1.0f;
    explicit StubSystem(UEntity* shown) : Shown(shown) { }
    ~StubSystem() override { Calls.push_back("delete system"); }
    void Update(float dt) override { Flight.Step(dt); }
    void Render() override { Calls.push_back("render system"); }
    UEntity* System() const override { return Shown; }
    bool Flying() const override { return Flight.Busy(); }
    bool Busy() const override { return false; }
    void ResetView(float) override { Flight.Start(); }
    void FocusWhole() override { Flight.Start(); }
    void FocusStar(float time) override { StarTime = time; }
    void FocusObject(UEntity* object) override { Focus = object; }
    void LookAt(UEntity* object, float time, bool nearView, bool alongReference) override
    {
        Focus = object;
        char text[96];
        std::snprintf(text, sizeof text, "%s %g%s%s", object ? "object" : "none", double(time), nearView ? " near" : "",
                      alongReference ? " along" : "");
        LookedAt = text;
    }
    void FocusOn(UEntity* object, float) override
    {
        Focus = object;
        Flight.Start();
    }
    bool SelectedShows(const UEntity* object) const override { return Focus == object; }
    void FlyToObject(UEntity*) override { Flight.Start(); }
    void DropFarDetail() override { }
    void SetAllDetail() override { }
    void ZoomToSelected() override { }
    void SetBattle(bool) override { }
};

// The tactical scene the stand-in battles give the flow (none unless a case sets one).
TScene* StubTacticalScene = nullptr;

struct StubBattle final : GBattleView {
    std::vector<UEntity*> Objects;
    bool Leave = false;
    Motion Flight;
    explicit StubBattle(const BattleSetup& setup) : Objects(setup.SceneObjects) { Flight.Start(); }
    ~StubBattle() override { Calls.push_back("delete battle"); }
    void Update(float dt) override { Flight.Step(dt); }
    void Render() override { Calls.push_back("render battle"); }
    bool CameraFlight() const override { return Flight.Busy(); }
    // The closing transition runs while the camera goes back to the player's ship.
    float Transition() const override { return Flight.Busy() ? 1.0f : 0.0f; }
    bool LeaveRequest() const override { return Leave; }
    void ClearLeaveRequest() override { Leave = false; }
    void ResetView() override { }
    void InitCamera() override { Calls.push_back("battle camera"); }
    void CameraToPlayerShip() override { Flight.Start(); }
    void SyncCameraView() override { }
    void SetStarted() override { Calls.push_back("battle started"); }
    void SetMenuPause(bool) override { }
    bool SelectionEmpty() const override { return true; }
    bool Halted() const override { return false; }
    TScene* TacticalScene() override { return StubTacticalScene; }
    void Write(OutFile& file, const char* indent) override { file.Printf("%sTSCENE\n%sEND\n", indent, indent); }
    void Read(InFile& file) override
    {
        char word[64];
        file.ReadIdent(word, sizeof word, "END");
        Calls.push_back("battle read");
    }
};

struct StubTravel final : GTravelView {
    float Time = 0.0f;
    void Update(float dt) override { Time += dt; }
    void Render() override { }
    float Progress() const override { return Time; }
    void EndNow() override { Time = 5.0f; }
};

struct StubPlay final : GPlayView {
    std::string Name;
    bool Over = false;
    explicit StubPlay(std::string name) : Name(std::move(name)) { }
    ~StubPlay() override { Calls.push_back("delete " + Name); }
    void Update(float) override { Calls.push_back("update " + Name); }
    void Render() override { }
    bool Ended() const override { return Over; }
    void Skip() override { Over = true; }
};

struct StubViews final : GViewMaker {
    GGalaxyView* NewGalaxy() override { return new StubGalaxy; }
    GZoomView* NewZoom(UEntity*, int variant) override { return new StubZoom(variant); }
    GSystemView* NewSystem(UEntity* object) override { return new StubSystem(object); }
    GTravelView* NewTravel() override { return new StubTravel; }
    GBattleView* NewBattle(const BattleSetup& setup) override
    {
        Calls.push_back("new battle");
        return new StubBattle(setup);
    }
    GPlayView* NewIntro() override { return new StubPlay("intro"); }
    GPlayView* NewVideo(const char* pack, const char*) override { return new StubPlay(pack); }
    GPlayView* NewMovie(const char* name) override { return new StubPlay(name); }
    GPlayView* NewBriefing(const char* name) override { return new StubPlay(name); }
};

// The screens: new-GUI screens of the numbers it knows, old-GUI screens of the names it knows.
struct StubScreen final : GameScreen {
    std::string Name;
    explicit StubScreen(std::string name) : Name(std::move(name)) { }
    void Update(float) override { }
    void Draw() override { }
    bool OnWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    void Close() override;
    bool ShowMessageBox(const char* text, int) override
    {
        Calls.push_back("box " + Name + " " + text);
        return true;
    }
};

struct StubFactory final : ScreenFactory {
    std::vector<int> Known{1, 2, 3, 4, 7};
    StubScreen* Current = nullptr;
    bool HasScreen(int id) override { return std::find(Known.begin(), Known.end(), id) != Known.end(); }
    GameScreen* CreateScreen(int id) override
    {
        if (std::find(Known.begin(), Known.end(), id) == Known.end())
            return nullptr;
        Calls.push_back("screen " + std::to_string(id));
        Current = new StubScreen(std::to_string(id));
        return Current;
    }
    bool NamedScreens = true;  // else the old GUI makes every mode screen
    GameScreen* CreateNamedScreen(const char* name) override
    {
        const std::string n = name;
        return NamedScreens && (n == "Zoom" || n == "Movie" || n == "Brief") ? new StubScreen(n) : nullptr;
    }
    GameScreen* CurrentScreen() override { return Current; }
};

StubFactory Factory;

void StubScreen::Close()
{
    Calls.push_back("close " + Name);
    if (Factory.Current == this)
        Factory.Current = nullptr;
    delete this;
}

// A star system with a location in it, and a second system with one.
struct Places {
    UEntity SystemA, SystemB;
    ULocation LocationA, LocationB;
    Places()
    {
        SystemA.Kind = SystemB.Kind = KindSystem;
        LocationA.Kind = LocationB.Kind = KindLocation;
        LocationA.SetParent(&SystemA, 0);
        LocationB.SetParent(&SystemB, 0);
    }
    ~Places()
    {
        LocationA.SetParent(nullptr, 0);
        LocationB.SetParent(nullptr, 0);
    }
};

class GameStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        MoveFrames = 0;
        Calls.clear();
        GalaxySteps.clear();
        Factory.Known = {1, 2, 3, 4, 7};
        SetScreenFactory(&Factory);
        State = std::make_unique<GVSpace>(std::make_unique<StubViews>());
        ASSERT_TRUE(State->Init());
    }
    void TearDown() override
    {
        State.reset();
        if (Factory.Current)
            Factory.Current->Close();
        SetScreenFactory(nullptr);
    }
    // Frames until the State is the given one (at most 200); the States seen on the way, each once.
    std::vector<int32_t> RunUntil(int32_t state, float dt = 0.1f)
    {
        std::vector<int32_t> seen{State->State};
        for (int frame = 0; frame < 200 && State->State != state; ++frame) {
            State->Update(dt);
            if (State->State != seen.back())
                seen.push_back(State->State);
        }
        return seen;
    }

    std::unique_ptr<GVSpace> State;
    Places P;
};

}  // namespace

// The old GUI's mode screens read their pages within one whole budget, as the desktop reads its
// containers: five loose pages of 7000 components, each within its own budget, pass it in the fifth
// page read, at the component that passes it.
TEST_F(GameStateTest, TheModeScreensPagesShareOneBudget)
{
    files_test::LooseChain chain("game_mode_pages");
    std::string page = "0 0 1024 768\n";
    for (int i = 0; i < 7000; ++i)
        page += "RECT \"r\" 0 0 1 1 END\n";
    for (const char* name : {"Brief", "Zoom", "Movie", "Title", "Bink"})
        chain.Write(std::string("gui\\") + name + ".gui", page);
    GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
    TheDesktop = &desktop;
    Factory.NamedScreens = false;
    std::string report;
    {
        files_test::CatchInputErrors catcher;
        GVSpace state(std::make_unique<StubViews>());
        try {
            state.Init();
        } catch (const files_test::InputErrorThrown& e) {
            report = e.what();
        }
    }
    Factory.NamedScreens = true;
    TheDesktop = nullptr;
    // Brief, Zoom, Movie and Title make 28,000; Bink's 4769th rectangle (its line 4770) passes 32,768.
    EXPECT_EQ(report.rfind("File: gui\\Bink.gui\nLine: 4770\n", 0), 0u) << report;
    EXPECT_NE(report.find("Description: More than 32768 components in the pages read at start"), std::string::npos)
        << report;
}

TEST_F(GameStateTest, ModesShowTheirScreensAndTheStackTakesThemBack)
{
    EXPECT_EQ(State->State, StateGalaxy);
    EXPECT_EQ(State->Mode, ModeGalaxy);
    ASSERT_NE(Factory.Current, nullptr);
    EXPECT_EQ(Factory.Current->Name, "1");

    // Each mode shows its screen: a new-GUI screen by number, an old-GUI screen by name, or nothing
    // for the modes that pass on their own. A mode whose screen does not exist, and a number that is
    // no mode, are not entered: the game stays in its mode with its screen.
    struct Case {
        int32_t mode;
        int32_t after;  // the mode afterwards
        const char* newScreen;  // the current new-GUI screen afterwards
        const char* oldScreen;  // an old-GUI screen shown
    };
    const Case cases[] = {{ModeStarMap, ModeStarMap, "2", nullptr},
                          {ModeZoom, ModeZoom, nullptr, "Zoom"},
                          {ModeMainMenu, ModeMainMenu, "7", nullptr},
                          {9, ModeMainMenu, "7", nullptr},
                          {ModeMovie, ModeMovie, nullptr, "Movie"},
                          {ModeFleet, ModeMovie, nullptr, "Movie"},
                          {ModeNone, ModeNone, nullptr, nullptr},
                          {ModeTactical, ModeTactical, "3", nullptr},
                          {40, ModeTactical, "3", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(State->SetMode(c.mode, false), c.after == c.mode);
        EXPECT_EQ(State->Mode, c.after);
        EXPECT_EQ(Factory.Current ? Factory.Current->Name : std::string(), std::string(c.newScreen ? c.newScreen : ""))
            << "current screen";
        for (const char* name : {"Zoom", "Movie", "Brief"})
            EXPECT_EQ(State->ScreenShown(name), c.oldScreen && std::string(c.oldScreen) == name) << name;
    }

    // The same mode again changes nothing: its screen stays.
    State->SetMode(ModeTactical, false);
    Calls.clear();
    State->SetMode(ModeTactical, false);
    EXPECT_TRUE(Calls.empty());
    EXPECT_NE(Factory.Current, nullptr);

    // Pushed modes come back in reverse order; popping an empty stack does nothing.
    State->SetMode(ModeStarMap, true);
    State->SetMode(ModeMovie, true);
    EXPECT_EQ(State->ModeStack, (std::vector<int32_t>{ModeTactical, ModeStarMap}));
    State->PopMode();
    EXPECT_EQ(State->Mode, ModeStarMap);
    State->PopMode();
    EXPECT_EQ(State->Mode, ModeTactical);
    State->PopMode();
    EXPECT_EQ(State->Mode, ModeTactical);
    EXPECT_TRUE(State->ModeStack.empty());
}

TEST_F(GameStateTest, EveryModeIsEnteredWithItsScreenOrRefused)
{
    // Every number the game state might be asked for, the mode table's and some outside it, with the
    // screens of today and with every screen registered: a mode is entered only when the player gets
    // a screen there or the mode passes on its own (none, zoom, movie, video), is a 3-D map (left by
    // the state machine when it comes to rest there without a screen), or is one of the network
    // menus that work without their screens (Escape leaves them). A registered screen is entered as
    // soon as it exists.
    const std::vector<int32_t> passing{ModeNone,   ModeZoom,    ModeMovie,         ModeBink,
                                       ModeGalaxy, ModeStarMap, ModeServerBrowser, ModeLobby};
    const std::vector<int> allScreens{1, 2, 3, 4, 5, 7, 10, 11, 12, 13, 14, 20, 21, 22};
    for (const std::vector<int>& known : {std::vector<int>{1, 2, 3, 4, 7}, allScreens, std::vector<int>{}}) {
        Factory.Known = known;
        for (int32_t mode = -2; mode <= 25; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " with " + std::to_string(known.size()) + " screens");
            State->SetMode(ModeNone, false);
            State->SetMode(ModeMainMenu, false);
            const int32_t before = State->Mode;
            const std::string screenBefore = Factory.Current ? Factory.Current->Name : "";
            const bool entered = State->SetMode(mode, false);
            const bool hasScreen = State->ModeHasScreen(mode);
            const bool passes = std::find(passing.begin(), passing.end(), mode) != passing.end();
            EXPECT_EQ(entered, hasScreen || passes);
            EXPECT_EQ(State->ModeAvailable(mode), hasScreen || passes);
            if (entered) {
                EXPECT_EQ(State->Mode, mode);
            } else {
                EXPECT_EQ(State->Mode, before) << "the game stays in its mode";
                EXPECT_EQ(Factory.Current ? Factory.Current->Name : "", screenBefore) << "and keeps its screen";
            }
            const ModeScreen shown = ScreenOfMode(mode);
            if (shown.Screen != 0) {
                EXPECT_EQ(hasScreen, std::find(known.begin(), known.end(), shown.Screen) != known.end());
            }
        }
    }
    // With every screen registered, every mode of the table is entered.
    Factory.Known = allScreens;
    for (int32_t mode :
         {ModeDebriefing, ModeOptions, ModeStartServer, ModeGames, ModeShipConfig, ModeFleet, ModeLoad, ModeSave}) {
        State->SetMode(ModeMainMenu, false);
        EXPECT_TRUE(State->SetMode(mode, false)) << mode;
        ASSERT_NE(Factory.Current, nullptr);
        EXPECT_EQ(Factory.Current->Name, std::to_string(ScreenOfMode(mode).Screen));
    }
}

TEST_F(GameStateTest, AFlowThatRestsWithoutAScreenLeadsToTheMainMenu)
{
    // The galaxy map and the star map have no screens here. Their fly-in runs to its end; the rest
    // that follows (where the player would act on the map's screen) leads to the main menu after a
    // second, which tells why.
    Factory.Known = {3, 7};
    MoveFrames = 3;
    State->GoToStarmap();
    State->SetViewTarget(&P.SystemA, false, nullptr);
    EXPECT_EQ(RunUntil(StateSystem), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Calls.clear();
    for (int frame = 0; frame < 9; ++frame)
        State->Update(0.1f);
    EXPECT_EQ(State->State, StateSystem) << "not before a second of rest";
    State->Update(0.1f);
    State->Update(0.1f);
    EXPECT_EQ(State->State, StateMenus);
    EXPECT_EQ(State->Mode, ModeMainMenu);
    EXPECT_EQ(State->SystemView, nullptr);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "box 7 msg_screen_notavailable"), Calls.end());

    // The same from the galaxy map at rest, and from the empty State a saved game could not restore.
    for (int32_t start : {StateGalaxy, StateNone}) {
        SCOPED_TRACE(start);
        State->GoToStarmap();
        if (start == StateNone)
            State->Reset();
        EXPECT_EQ(State->State, start);
        for (int frame = 0; frame < 12; ++frame)
            State->Update(0.1f);
        EXPECT_EQ(State->Mode, ModeMainMenu);
    }

    // Without a main menu either the game stays where it is.
    Factory.Known = {3};
    State->GoToStarmap();
    for (int frame = 0; frame < 30; ++frame)
        State->Update(0.1f);
    EXPECT_EQ(State->State, StateGalaxy);
}

TEST_F(GameStateTest, TheEndOfAStoryBattleShowsTheDebriefingOrTellsTheOutcomeInTheMainMenu)
{
    Universe universe;
    TheUniverse = &universe;
    struct Case {
        std::vector<int> known;
        bool won;
        int32_t mode;  // the mode afterwards
        const char* box;  // the message box afterwards, or ""
    };
    const Case cases[] = {{{1, 2, 3, 4, 7}, true, ModeDebriefing, ""},
                          {{1, 2, 3, 7}, true, ModeMainMenu, "box 7 msg_mission_won"},
                          {{1, 2, 3, 7}, false, ModeMainMenu, "box 7 msg_mission_lost"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Factory.Known = c.known;
        State->PutCameraInto(&P.SystemA);
        State->SetBattle(&P.LocationA, 1);
        State->SceneNumber = NoMission;
        RunUntil(StateBattle);
        ASSERT_EQ(State->Mode, ModeTactical);
        universe.Story->State = StoryInMission;
        universe.Story->ActMission[0] = 1;  // a mission of the campaign's episode 1
        universe.Story->ActMission[1] = 2;  // not the episode's last mission
        universe.Story->MissionSucceeded = c.won;
        Calls.clear();
        State->QuitMission();
        for (int frame = 0; frame < 3; ++frame)
            State->Update(0.1f);
        EXPECT_EQ(State->Battle, nullptr);
        EXPECT_EQ(State->Mode, c.mode);
        if (c.box[0]) {
            EXPECT_NE(std::find(Calls.begin(), Calls.end(), c.box), Calls.end());
        }
        EXPECT_EQ(State->State, c.mode == ModeMainMenu ? StateMenus : StateSystem);
    }
    State.reset();
    TheUniverse = nullptr;
}

namespace {
int StarMapOpens = 0;
void CountStarMapOpen() { ++StarMapOpens; }
}  // namespace

TEST_F(GameStateTest, TheStarMapOpensInItsBriefingFormWhenEnteredBetweenTheStorysBriefings)
{
    // The star map's screen is told to open (its panels closed for the briefing to come) when mode 2
    // is entered while the story stands between its briefings, and only then; without a screen for
    // the mode nothing is told.
    Universe universe;
    TheUniverse = &universe;
    const StarMapCalls saved = StarMapLink;
    StarMapLink.Open = CountStarMapOpen;
    struct Case {
        int32_t story;
        std::vector<int> known;
        int opens;
    };
    const Case cases[] = {{StoryBetweenBriefings, {1, 2, 3, 4, 7}, 1},
                          {StoryIdle, {1, 2, 3, 4, 7}, 0},
                          {StoryBriefingShown, {1, 2, 3, 4, 7}, 0},
                          {StoryInMission, {1, 2, 3, 4, 7}, 0},
                          {StoryBetweenBriefings, {1, 3, 4, 7}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        Factory.Known = c.known;
        State->SetMode(ModeMainMenu, false);
        universe.Story->State = c.story;
        StarMapOpens = 0;
        State->SetMode(ModeStarMap, false);
        EXPECT_EQ(State->Mode, ModeStarMap);
        EXPECT_EQ(StarMapOpens, c.opens);
        // The same mode again switches nothing and opens nothing.
        State->SetMode(ModeStarMap, false);
        EXPECT_EQ(StarMapOpens, c.opens);
    }
    StarMapLink = saved;
    State.reset();
    TheUniverse = nullptr;
}

TEST_F(GameStateTest, EscapeLeavesTheNetworkMenusThatHaveNoScreen)
{
    // The lobby without its screen: Escape ends the network game for the main menu.
    State->ShowLobby(false);
    EXPECT_EQ(State->Mode, ModeLobby);
    EXPECT_EQ(State->OverlayState, StateNetMenus);
    Calls.clear();
    EXPECT_TRUE(State->OnKey(key::Escape));
    EXPECT_EQ(State->Mode, ModeMainMenu);
    EXPECT_EQ(State->State, StateMenus);
    EXPECT_EQ(State->OverlayState, 0);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "box 7 msg_network_left"), Calls.end());
    // With the lobby's screen, Escape is that screen's.
    Factory.Known.push_back(13);
    State->ShowLobby(false);
    EXPECT_FALSE(State->OnKey(key::Escape));
    EXPECT_EQ(State->Mode, ModeLobby);
    // Other keys and other modes are not taken.
    State->SetMode(ModeMainMenu, false);
    EXPECT_FALSE(State->OnKey(key::Escape));
}

TEST_F(GameStateTest, ANetworkClientThatLeavesItsBattleIsShownTheLobby)
{
    // The battle shows (the client had entered it); its game ends, and the session leaves the battle.
    Factory.Known.push_back(13);
    State->ShowLobby(true);
    ASSERT_EQ(State->Mode, ModeTactical);
    ASSERT_TRUE(NetFlow.LeaveBattle);
    GClient client;
    NetFlow.LeaveBattle(client);
    EXPECT_EQ(State->Mode, ModeLobby);
    EXPECT_EQ(State->OverlayState, StateNetMenus);
    EXPECT_EQ(State->Battle, nullptr);
}

TEST_F(GameStateTest, TheBattleShowsTheSideOfTheRaceTheNetworkGivesThePlayer)
{
    Universe universe;
    TheUniverse = &universe;
    TScene scene;
    StubTacticalScene = &scene;
    State->PutCameraInto(&P.SystemA);
    State->SetBattle(&P.LocationA, 1);
    State->SceneNumber = NoMission;
    RunUntil(StateBattle);
    ASSERT_NE(State->Battle, nullptr);
    ASSERT_TRUE(NetFlow.SelectBattleRace);
    NetFlow.SelectBattleRace(51);
    EXPECT_EQ(scene.PlayerRaceIndex, 51);
    EXPECT_EQ(scene.PlayerRace, &universe.Races[51]);
    EXPECT_EQ(universe.PlayersRace, 51);
    // A race out of range changes nothing.
    NetFlow.SelectBattleRace(65);
    NetFlow.SelectBattleRace(-1);
    EXPECT_EQ(scene.PlayerRaceIndex, 51);
    EXPECT_EQ(universe.PlayersRace, 51);
    StubTacticalScene = nullptr;
    TheUniverse = nullptr;
}

TEST_F(GameStateTest, ANetworkGameNamesThePlayersRacesInTheUniverse)
{
    Universe universe;
    TheUniverse = &universe;
    std::snprintf(universe.Races[1].Text, sizeof universe.Races[1].Text, "Velari");
    ASSERT_TRUE(NetFlow.SetRaceName);
    NetFlow.SetRaceName(50, "Osprey");
    NetFlow.SetRaceName(61, "Harrier");
    EXPECT_STREQ(universe.Races[50].Text, "Osprey");
    EXPECT_STREQ(universe.Races[61].Text, "Harrier");
    // Only the network's races are named by it.
    for (int race : {1, 49, 62, -1, 65})
        NetFlow.SetRaceName(race, "Impostor");
    EXPECT_STREQ(universe.Races[1].Text, "Velari");
    EXPECT_STREQ(universe.Races[49].Text, "");
    EXPECT_STREQ(universe.Races[62].Text, "");
    TheUniverse = nullptr;
}

TEST_F(GameStateTest, AScriptsModeThatCannotBeShownIsNotEntered)
{
    RegisterMissionSceneFunctions();
    using script_test::Eval;
    State->PutCameraInto(&P.SystemA);
    State->SetBattle(&P.LocationA, 1);
    State->SceneNumber = NoMission;
    RunUntil(StateBattle);
    // Outside "SceneInit" the mode switch is refused; inside it the battle mode stays.
    for (const char* line : {"guiSelect(9)", "guiSelect(57)", "guiSelect(-1)", "guiSelect(21)"}) {
        SCOPED_TRACE(line);
        Eval(line);
        EXPECT_EQ(State->Mode, ModeTactical);
        State->InsideSceneInit = true;
        Eval(line);
        State->InsideSceneInit = false;
        EXPECT_EQ(State->BattleMode, ModeTactical);
    }
    // A battle mode that a saved game or an earlier script left behind still flies into the tactical mode.
    State->PutCameraInto(&P.LocationA);
    State->BattleMode = 9;
    RunUntil(StateBattle);
    EXPECT_EQ(State->Mode, ModeTactical);
}

TEST_F(GameStateTest, TheConsolesMenuWordsOpenOnlyScreensThatExist)
{
    // "loadgame" (the main menu's load entry) and "mpserver" from the main menu: without their screens
    // the menu stays, the console reports the failure and the player is told; "loadgame" with its
    // screen opens it over the menu, which it gives back.
    RegisterConsoleCommands();
    State->BackToMainMenu();
    for (const char* line : {"loadgame", "mpserver"}) {
        SCOPED_TRACE(line);
        Calls.clear();
        EXPECT_FALSE(DebugConsole::Execute(line));
        EXPECT_EQ(State->Mode, ModeMainMenu);
        EXPECT_EQ(State->State, StateMenus);
        EXPECT_TRUE(State->ModeStack.empty());
        EXPECT_EQ(Calls, std::vector<std::string>{"box 7 msg_notavailable"});
    }
    Factory.Known.push_back(21);
    EXPECT_TRUE(DebugConsole::Execute("loadgame"));
    EXPECT_EQ(State->Mode, ModeLoad);
    State->PopMode();
    EXPECT_EQ(State->Mode, ModeMainMenu);
}

TEST_F(GameStateTest, WithViewsAtRestTheFlyInRunsInOneFrameAndWithMovesStateByState)
{
    // Views that arrive at once: one frame hands over from State to State down to the system view.
    State->SetViewTarget(&P.SystemA, false, nullptr);
    State->Update(0.1f);
    EXPECT_EQ(State->State, StateSystem);
    EXPECT_EQ(State->Mode, ModeStarMap);
    EXPECT_EQ(State->CurrentSystem, &P.SystemA);
    EXPECT_NE(State->Zoom[0], nullptr);
    EXPECT_NE(State->SystemView, nullptr);

    // Views that move for a few frames: every State of the fly-in and of the fly-out shows, in order.
    MoveFrames = 3;
    State->GoToStarmap();
    State->SetViewTarget(&P.SystemA, false, nullptr);
    EXPECT_EQ(RunUntil(StateSystem), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A target in another system leads out to the galaxy (the zoom views move out at once) and, in the
    // frame the galaxy is back at its home view, into that system.
    State->SetViewTarget(&P.LocationB, false, nullptr);
    Calls.clear();
    State->Update(0.1f);
    EXPECT_EQ(RunUntil(StateSystem), (std::vector<int32_t>{32, 35, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(State->CurrentSystem, &P.SystemB);
    const std::vector<std::string> deleted{"delete system", "delete zoom 1", "delete zoom 0"};
    std::vector<std::string> seen;
    for (const std::string& call : Calls)
        if (call.rfind("delete", 0) == 0)
            seen.push_back(call);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3), deleted);
}

TEST_F(GameStateTest, FastTravelRunsTheFlightTwentyTimesFasterUntilTheGalaxyIsIdle)
{
    MoveFrames = 2;
    State->SetViewTarget(&P.SystemA, true, nullptr);
    State->Update(0.1f);  // State 1 flies to the target and hands over to State 2 (dt 0)
    GalaxySteps.clear();
    State->Update(0.1f);
    ASSERT_FALSE(GalaxySteps.empty());
    EXPECT_FLOAT_EQ(GalaxySteps.front(), 2.0f);
    RunUntil(StateSystem);
    State->Update(0.1f);
    EXPECT_FALSE(State->FastTravel) << "cleared in the idle system view";
}

// The fleet screen opened on an object, and the strategic camera sent to a body or to the ideal view.
UEntity* FleetOpenedOn = nullptr;
int FleetOpenings = 0;

TEST_F(GameStateTest, CampaignScriptsOpenTheFleetScreenAndSteerTheStrategicCamera)
{
    RegisterCampaignFunctions();
    using script_test::Eval;
    ScriptArgs ctx;
    ctx.SetVar("loc", cScriptObject::IdValue(&P.LocationA));
    EXPECT_EQ(Eval("uCamera_ToIdeal(1) + uCamera_LookAt(loc, 1, 1, 2)", &ctx), 0.0f) << "no strategic view yet";

    State->PutCameraInto(&P.SystemA);
    auto* view = static_cast<StubSystem*>(State->SystemView);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* text;
        const char* looked;
    } cases[] = {
        {"uCamera_LookAt(loc, 1, 0, 2)", "object 2 near"},
        {"uCamera_LookAt(loc, 0, 3, 0.5)", "object 0.5 along"},
        {"uCamera_LookAt(0, 0, 0, 1)", "none 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.text, &ctx), 1.0f) << c.text;
        EXPECT_EQ(view->LookedAt, c.looked) << c.text;
    }
    EXPECT_EQ(Eval("uCamera_ToIdeal(3)", &ctx), 1.0f);
    EXPECT_EQ(view->StarTime, 3.0f);

    // The fleet screen: its mode, then the screen opened on the object when it has an opener.
    Factory.Known.push_back(20);
    FleetScreenOpenFor = [](UEntity* object, bool flag) {
        FleetOpenedOn = object;
        FleetOpenings += flag ? 10 : 1;
    };
    EXPECT_EQ(Eval("uShowFleetScreen(loc, 1)", &ctx), 1.0f);
    EXPECT_EQ(State->Mode, ModeFleet);
    EXPECT_EQ(FleetOpenedOn, &P.LocationA);
    EXPECT_EQ(FleetOpenings, 10);
    State->SetMode(ModeStarMap, false);
    EXPECT_EQ(Eval("uShowFleetScreen(0, 1)", &ctx), 1.0f);
    EXPECT_EQ(State->Mode, ModeFleet);
    EXPECT_EQ(FleetOpenings, 10) << "no object: only the mode";
    FleetScreenOpenFor = nullptr;
    State->SetMode(ModeStarMap, false);
    EXPECT_EQ(Eval("uShowFleetScreen(loc, 0)", &ctx), 1.0f);
    EXPECT_EQ(State->Mode, ModeFleet) << "without an opener the mode is switched all the same";
}

TEST_F(GameStateTest, ABattleIsFlownIntoAndQuitOrLeftThroughAWormhole)
{
    MoveFrames = 2;
    // Into the system first, then the battle at its location.
    State->PutCameraInto(&P.SystemA);
    EXPECT_EQ(State->State, StateSystem);
    State->SetBattle(&P.LocationA, 1);
    State->SceneNumber = NoMission;
    EXPECT_EQ(RunUntil(StateBattle), (std::vector<int32_t>{9, 10, 13, 14}));
    ASSERT_NE(State->Battle, nullptr);
    EXPECT_EQ(static_cast<StubBattle*>(State->Battle)->Objects.front(), &P.LocationA);
    EXPECT_EQ(State->Mode, ModeTactical);
    Calls.clear();
    State->Render3D();
    EXPECT_EQ(Calls, std::vector<std::string>{"render battle"});

    // Quitting flies the battle's camera out and ends the scene back in the system view.
    State->QuitMission();
    EXPECT_EQ(State->State, StateQuitBattle);
    EXPECT_EQ(RunUntil(StateSystem), (std::vector<int32_t>{31, 9}));
    EXPECT_EQ(State->Battle, nullptr);
    EXPECT_EQ(State->Mode, ModeStarMap);

    // A battle left through a wormhole: the travel view, then nothing (State 0 runs no handler).
    State->SetBattle(&P.LocationA, 1);
    RunUntil(StateBattle);
    static_cast<StubBattle*>(State->Battle)->Leave = true;
    EXPECT_EQ(RunUntil(StateNone), (std::vector<int32_t>{14, 30, 25, 0}));
    EXPECT_EQ(State->Battle, nullptr);
    EXPECT_EQ(State->Travel, nullptr);
    Calls.clear();
    State->Update(0.1f);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(GameStateTest, AMovieWaitsForTheFadeAndGivesBackModeAndState)
{
    State->PutCameraInto(&P.SystemA);
    // The picture fades in after the start: the movie's State waits until it has faded out again.
    State->Fade.Value = 0.2f;
    ASSERT_TRUE(State->PlayMovie("clip", nullptr, nullptr));
    EXPECT_EQ(State->Mode, ModeMovie);
    EXPECT_EQ(State->PendingState, StateMovie);
    EXPECT_FALSE(State->PlayMovie("other", nullptr, nullptr)) << "one movie at a time";
    State->Update(1.0f);
    EXPECT_EQ(State->State, StateSystem) << "the fade has not reached full value";
    EXPECT_FLOAT_EQ(State->Fade.Value, 0.7f);
    State->Update(1.0f);
    EXPECT_EQ(State->State, StateMovie);
    EXPECT_EQ(State->PendingState, 0);
    EXPECT_FLOAT_EQ(State->Fade.Value, 0.0f);

    State->Movie->Skip();
    State->Update(0.1f);
    EXPECT_EQ(State->Movie, nullptr);
    EXPECT_EQ(State->State, StateSystem);
    EXPECT_EQ(State->Mode, ModeStarMap);
    EXPECT_FLOAT_EQ(State->Fade.Value, 1.0f) << "and fades in again";
}

TEST_F(GameStateTest, TheIntroLeadsThroughItsVideoToTheMainMenu)
{
    ASSERT_TRUE(State->PlayIntro());
    EXPECT_EQ(State->State, StateIntro);
    EXPECT_EQ(State->Mode, ModeMovie);
    State->Intro->Skip();
    State->Update(0.1f);
    EXPECT_EQ(State->Intro, nullptr);
    EXPECT_EQ(State->State, StateVideo) << "the video starts at once, without the fade";
    ASSERT_NE(State->Video, nullptr);
    EXPECT_EQ(static_cast<StubPlay*>(State->Video)->Name, "ulvax_08.dat");
    State->Video->Skip();
    State->Update(0.1f);
    EXPECT_EQ(State->Video, nullptr);
    EXPECT_EQ(State->State, StateMenus);
    EXPECT_EQ(State->Mode, ModeMainMenu);
    // A video stopped in any other State is not stopped.
    State->StopBink(true);
    EXPECT_EQ(State->Mode, ModeMainMenu);
}

TEST_F(GameStateTest, StatesWithoutHandlersAndEventNamesThatAreTooLong)
{
    for (int32_t state : {0, 11, 61, 1000, -5}) {
        State->State = state;
        State->Update(0.1f);
        EXPECT_EQ(State->State, state);
    }
    const std::string longName(80, 'e');
    State->SetViewTarget(&P.SystemA, false, longName.c_str());
    EXPECT_EQ(std::string(State->ArrivalEvent), longName.substr(0, 51));
}

namespace {

// Input errors throw, so that a test can see them.
void ThrowInputError(const InFile&, const std::string& text) { throw std::runtime_error(text); }

class GameStateSaveTest : public GameStateTest {
protected:
    std::filesystem::path Path;
    void SetUp() override
    {
        GameStateTest::SetUp();
        Path = ulvax::test::ScratchDir("game_state_save") / "gvspace.txt";
        Previous = SetInputErrorHandler(ThrowInputError);
    }
    void TearDown() override
    {
        SetInputErrorHandler(Previous);
        GameStateTest::TearDown();
    }
    std::string WriteSection()
    {
        OutFile out;
        EXPECT_TRUE(out.OpenWrite(Path.c_str(), nullptr));
        State->Write(out, "");
        EXPECT_TRUE(out.Close());
        std::ifstream in(Path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Reads a section (after its keyword) into a new game state; the input error's text, or "".
    std::string ReadSection(const std::string& text)
    {
        {
            std::ofstream(Path) << text;
        }
        State = std::make_unique<GVSpace>(std::make_unique<StubViews>());
        State->Init();
        InFile in;
        EXPECT_TRUE(in.Open(Path.c_str(), nullptr, true, {.ReadWhole = true}));
        in.ReadIdent(Word, sizeof Word, "GVSPACE");
        try {
            State->Read(in);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    char Word[64] = {};
    InputErrorHandler Previous = nullptr;
};

}  // namespace

TEST_F(GameStateSaveTest, TheSectionReadsBackTheSystemOrTheBattle)
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", P.SystemA.Id());
    // The system view.
    State->PutCameraInto(&P.SystemA);
    const std::string system = WriteSection();
    EXPECT_NE(system.find(std::string("uSystem ") + id), std::string::npos) << system;
    EXPECT_EQ(ReadSection(system), "");
    EXPECT_EQ(State->State, StateSystem);
    EXPECT_EQ(State->CurrentSystem, &P.SystemA);

    // Written during an automatic save: State 1000 comes back as the system view.
    State->State = StateAutoSave;
    State->CurrentSystem = &P.SystemA;
    const std::string autosave = WriteSection();
    EXPECT_EQ(ReadSection(autosave), "");
    EXPECT_EQ(State->State, StateSystem);
    EXPECT_TRUE(State->RestoredFromAutoSave);

    // The battle with its scene objects and its tactical scene.
    State->SetBattle(&P.LocationA, 1);
    State->SceneNumber = NoMission;
    RunUntil(StateBattle);
    const std::string battle = WriteSection();
    Calls.clear();
    EXPECT_EQ(ReadSection(battle), "");
    EXPECT_EQ(State->State, StateBattle);
    ASSERT_NE(State->Battle, nullptr);
    EXPECT_EQ(State->BattleType, 1);
    EXPECT_EQ(State->SceneObjects.front(), &P.LocationA);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "battle read"), Calls.end());
    EXPECT_EQ(State->Mode, ModeTactical);
}

TEST_F(GameStateSaveTest, BadSectionsAreInputErrorsAndStatesWithoutTheirViewGoToTheGalaxy)
{
    char location[16];
    std::snprintf(location, sizeof location, "0x%08X", P.LocationA.Id());
    struct Case {
        std::string text;
        const char* error;  // a part of the input error, or "" for none
    };
    const Case cases[] = {
        {"State 1\n\tuSystem 0\nEND\n", "Invalid keyword"},
        {"State 40\n\tBriefing 1\nEND\n", "Invalid state"},
        {"State 9\n\tuSystem " + std::string(location) + "\nEND\n", "Not the expected object type"},
        {"State 9\n\tuSystem 0x0FFFFFF0\nEND\n", "Object not found"},
        {"State 14\n\tBattleType 1\n\tTSCENE\nEND\nEND\n", "No object"},
        {"Flag 2\nEND\n", "Invalid keyword"},
        // A State whose view the section cannot bring back starts from the galaxy map.
        {"Music 0\nState 52\nEND\n", ""},
        {"State 14\nEND\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = ReadSection("GVSPACE\n" + c.text);
        if (c.error[0]) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(State->State, StateGalaxy);
            EXPECT_EQ(State->Battle, nullptr);
        }
    }
}

TEST_F(GameStateTest, SkippingATransitionEndsTheTravelOrSpeedsTheFlight)
{
    MoveFrames = 5;
    State->SetViewTarget(&P.SystemA, false, nullptr);
    State->Update(0.1f);
    State->SkipTransition();
    EXPECT_TRUE(State->FastTravel) << "no travel view: the flight goes fast";

    State->PutCameraInto(&P.SystemA);
    State->SetBattle(&P.LocationA, 1);
    State->SceneNumber = NoMission;
    RunUntil(StateBattle);
    static_cast<StubBattle*>(State->Battle)->Leave = true;
    RunUntil(25);
    ASSERT_NE(State->Travel, nullptr);
    State->SkipTransition();
    State->Update(0.0f);
    EXPECT_EQ(State->State, StateNone) << "the travel is over at once";
}
