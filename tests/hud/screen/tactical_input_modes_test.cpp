// The battle's input around the screen's other users: the in-game menu and the chat input take the
// keys, drags keep the mouse until their release, double clicks as the translation delivers them,
// the selection a battle starts with, placements that only a moving pointer commits, Escape in a
// network game, the objectives' key, the camera's roll and the count-down box's clock.
#include <cmath>
#include <functional>
#include <iterator>

#include "basic/app/dapplication.h"
#include "game/network/client.h"
#include "hud/hud_fixture.h"
#include "newgui/windows/ingame_menu.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "tactical/fake_session.h"
#include "tactical/services/mission_timer.h"

namespace {

constexpr uint32_t KeyF1 = 0x70, KeyShift = 16, KeyEscape = 27, KeySpace = 32;

class TacticalInputModes : public HudTest {
protected:
    TacticalInputModes()
    {
        A = ShipAt(0, 100, 100, 140, 140);
        B = ShipAt(0, 200, 100, 240, 140);
        C = ShipAt(0, 300, 100, 340, 140);
        E = ShipAt(2, 100, 300, 140, 340);
    }
    ~TacticalInputModes() override { TheMissionTimer.Clear(); }

    void DoubleClick(int mods = 0)
    {
        // As the event translation makes it: a code and modifiers, no position.
        GuiEvent e;
        e.InitDoubleClick(GuiButtonLeft, mods);
        Send(e);
    }
    // One frame of the screen without the drawing: its two update calls.
    void Frame(float dt)
    {
        Screen->OnUpdate(dt, true);
        Screen->OnUpdate(dt, false);
    }
    // The command bar's button of the order, looked up again as each frame does.
    void RefreshBar()
    {
        for (TacticalCmdButton* b : Screen->mCmdBar->mButtons)
            b->OnUpdate(0.0f, true);
    }

    TShip *A, *B, *C, *E;
};

TEST_F(TacticalInputModes, UnderTheIngameMenuTheBattleTakesNoInput)
{
    RecordingCommand idle("Idle", false);
    Click(120, 120);
    RefreshBar();
    Screen->OpenIngameMenu();
    ASSERT_TRUE(Screen->MenuOpen());
    const Vec3 orbit = Scene->Camera.OrbitMover.TargetPos;
    struct Step {
        const char* what;
        std::function<void()> send;
    };
    const Step steps[] = {
        {"Space", [&] { EXPECT_FALSE(Press(KeySpace)); }},
        {"A", [&] { EXPECT_FALSE(Press('A')); }},
        {"Shift", [&] { Press(KeyShift, GuiModShift); }},
        {"the command bar's F1", [&] { Press(KeyF1); }},
        {"a right drag",
         [&] {
             Move(400, 300);
             Press(GuiButtonRight, GuiModRight);
             Move(450, 350, GuiModRight);
             Release(GuiButtonRight);
         }},
        {"a left click on a ship", [&] { Click(220, 120); }},
        {"the wheel",
         [&] {
             GuiEvent e;
             e.InitWheel(1, 0, 120, 0);
             Send(e);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.send();
        EXPECT_EQ(Scene->Pause, 0);
        EXPECT_EQ(Selected(), std::vector<int>{1});
        EXPECT_EQ(Screen->mMouseMode, MouseIdle);
        EXPECT_TRUE(idle.mGiven.empty());
        const Vec3 now = Scene->Camera.OrbitMover.TargetPos;
        EXPECT_TRUE(now.x == orbit.x && now.y == orbit.y && now.z == orbit.z);
    }
    // Once the menu is closed the same keys act again.
    Screen->mIngameMenu->Close(false);
    Screen->RestoreDialog();
    Press(KeyF1);
    EXPECT_EQ(idle.mGiven.size(), 1u);
    EXPECT_TRUE(Press(KeySpace));
    EXPECT_EQ(Scene->Pause, 1);
}

TEST_F(TacticalInputModes, TheFocusedChatInputKeepsItsLettersFromTheKeyMap)
{
    FakeSession client(false);
    Screen->Update(0.05f);  // the own ship list's rows, which 'A' walks
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    Screen->ChatKey(false);
    ASSERT_TRUE(Screen->mChat.InputFocused());
    struct Case {
        const char* what;
        uint32_t key;
        int mods;
    };
    const Case cases[] = {
        {"a selects all ships", 'A', 0},
        {"s selects the squadrons", 'S', 0},
        {"n places a marker", 'N', 0},
        {"a digit recalls a group", '2', 0},
        {"Shift places the ships", KeyShift, GuiModShift},
        {"a capital letter", 'Q', GuiModShift},
        {"Shift+digit picks a ship", '3', GuiModShift},
        {"Ctrl+digit stores a group", '1', GuiModCtrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Press(c.key, c.mods)) << "the key is the input's";
        Release(c.key, c.mods);
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
        EXPECT_EQ(Screen->mMouseMode, MouseIdle);
        EXPECT_EQ(Scene->PlacementMode, 0);
        EXPECT_TRUE(HudState.Groups[0].Empty());
    }
    // Escape still reaches the screen: it empties and closes the input.
    EXPECT_TRUE(Press(KeyEscape));
    EXPECT_FALSE(Screen->mChat.InputOpen());
    EXPECT_FALSE(Screen->MenuOpen());
    // With the input closed the letters are the battle's again.
    Press('A');
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
}

// Escape in a network battle leads to the game's lobby, the battle running on behind it; where the
// game flow shows no lobby it opens the in-game menu.
TEST_F(TacticalInputModes, EscapeInANetworkBattleLeadsToTheLobby)
{
    FakeSession client(false);
    static int lobbies = 0;
    lobbies = 0;
    ShowTacticalLobby = [] { ++lobbies; };
    EXPECT_TRUE(Press(KeyEscape));
    ShowTacticalLobby = nullptr;
    EXPECT_EQ(lobbies, 1);
    EXPECT_FALSE(Screen->MenuOpen());
    EXPECT_EQ(TacticalReturnState, 2);
    EXPECT_EQ(Scene->Pause, 0) << "the battle runs on";
    TacticalReturnState = 0;

    EXPECT_TRUE(Press(KeyEscape));
    EXPECT_TRUE(Screen->MenuOpen());
    EXPECT_EQ(TacticalReturnState, 1);
}

TEST_F(TacticalInputModes, ADragReleasedOverTheCommandBarEndsThere)
{
    Screen->ShowCursor();
    Click(120, 120);
    ASSERT_EQ(Screen->mCmdBar->mOpenState, GuiOpen);
    const GuiRect bar = Screen->mCmdBar->mAbsRect;
    const GuiPoint overBar{(bar.Left + bar.Right) * 0.5f, (bar.Top + bar.Bottom) * 0.5f};
    Move(overBar.X, overBar.Y);
    ASSERT_NE(Screen->mHover, nullptr) << "the bar is under the pointer";
    struct Case {
        const char* what;
        uint32_t button;
        int held;
        int mode;
    };
    const Case cases[] = {
        {"a right drag orbits", GuiButtonRight, GuiModRight, MouseOrbit},
        {"a left drag draws the rectangle", GuiButtonLeft, GuiModLeft, MouseRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Move(400, 250);
        Press(c.button, c.held);
        Move(400, 300, c.held);
        ASSERT_EQ(Screen->mMouseMode, c.mode);
        Move(overBar.X, overBar.Y, c.held);
        Release(c.button);
        EXPECT_EQ(Screen->mMouseMode, MouseIdle);
        EXPECT_EQ(Screen->mWidgetInput, 1) << "the widgets have the mouse again";
        // A move without a button afterwards turns nothing.
        const Vec3 orbit = Scene->Camera.OrbitMover.TargetPos;
        Move(300, 200);
        const Vec3 now = Scene->Camera.OrbitMover.TargetPos;
        EXPECT_TRUE(now.x == orbit.x && now.y == orbit.y);
    }
}

TEST_F(TacticalInputModes, ADoubleClickLooksAtTheShipUnderThePointer)
{
    struct Case {
        const char* what;
        GuiPoint press, doubleClick;
        double later;  // scene seconds between the press and the double click
        TShip* looked;
    };
    E->Identified[0] = 1;
    const Case cases[] = {
        {"on an own ship", {120, 120}, {120, 120}, 0.3, A},
        {"on a foreign ship", {120, 320}, {120, 320}, 0.3, E},
        {"more than 5 pixels away", {120, 120}, {132, 120}, 0.3, nullptr},
        {"more than 2 seconds later", {120, 120}, {120, 120}, 2.5, nullptr},
        {"on empty space", {500, 500}, {500, 500}, 0.3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene->SetLookedShip(nullptr, false, 0.5f);
        Click(c.press.X, c.press.Y);
        Scene->Time += c.later;
        Move(c.doubleClick.X, c.doubleClick.Y);
        DoubleClick();
        EXPECT_EQ(Scene->LookedShip, c.looked);
    }
    // A double click on empty space stops looking at the ship.
    Click(120, 120);
    DoubleClick();
    ASSERT_EQ(Scene->LookedShip, A);
    Click(600, 500);
    DoubleClick();
    EXPECT_EQ(Scene->LookedShip, nullptr);
}

TEST_F(TacticalInputModes, ABattleStartsWithTheSelectionItBrings)
{
    // A fresh battle (or a loaded one) comes with its ships marked selected: the first is picked.
    B->SetSelected(true);
    TacticalReturnState = 0;
    Screen->Show();
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(B->Selected, 1);
    EXPECT_EQ(HudState.CurrentShip, B);

    // Back from the multiplayer lobby the selection and the lists' sort settings stay.
    Click(120, 120);
    Click(320, 120, GuiModCtrl);
    HudState.OSLSort = 0;
    HudState.ESLSort = 1;
    TacticalReturnState = 2;
    Screen->Show();
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(HudState.SelMode, SelShips);
    EXPECT_EQ(HudState.OSLSort, 0);
    EXPECT_EQ(HudState.ESLSort, 1);
    EXPECT_EQ(A->Selected, 1);
}

TEST_F(TacticalInputModes, OnlyAMovingPointerCommitsAPlacement)
{
    Scene->View = MatrixIdentity();
    Scene->Projection = MatrixIdentity();
    Screen->Update(0.05f);  // the own ship list's rows, which Shift+digit reads
    cScript orderA, orderB;
    orderA.Deleted = orderB.Deleted = true;  // owned here, not by the script's deletion list
    struct Case {
        const char* what;
        std::function<void()> keys;
        std::vector<int> selected;
        bool placed;
    };
    const Case cases[] = {
        {"Shift+digit picks the ship and orders nothing",
         [&] {
             Press(KeyShift, GuiModShift);
             Frame(0.02f);
             Press('2', GuiModShift);
             Frame(0.02f);
             Release('2', GuiModShift);
             Release(KeyShift);
         },
         {2},
         false},
        {"Ctrl+Shift+digit adds the ship and orders nothing",
         [&] {
             Press(KeyShift, GuiModShift);
             Frame(0.02f);
             Press('2', GuiModShift | GuiModCtrl);
             Release('2', GuiModShift | GuiModCtrl);
             Frame(0.02f);
             Release(KeyShift);
         },
         {1, 2},
         false},
        {"a Shift tap with a still pointer",
         [&] {
             Press(KeyShift, GuiModShift);
             Frame(0.02f);
             Frame(0.02f);
             Release(KeyShift);
         },
         {1},
         false},
        {"Shift and a moving pointer",
         [&] {
             Press(KeyShift, GuiModShift);
             Frame(0.02f);
             Move(400, 300, GuiModShift);
             Release(KeyShift);
         },
         {1},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (TShip* s : {A, B}) {
            s->State.ClosingCount = 0;
            s->Order = s == A ? &orderA : &orderB;
        }
        Click(120, 120);
        c.keys();
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Screen->mMouseMode, MouseIdle);
        EXPECT_EQ(Scene->PlacementMode, 0);
        EXPECT_EQ(A->State.ClosingCount, c.placed ? 1 : 0) << "the first ship's move order";
        EXPECT_EQ(B->State.ClosingCount, 0);
        // A committed placement takes the placed ships off their running commands; the others keep
        // theirs.
        EXPECT_EQ(A->Order, c.placed ? nullptr : &orderA);
        EXPECT_EQ(B->Order, &orderB);
    }
    A->Order = B->Order = nullptr;
}

TEST_F(TacticalInputModes, AMoveModeClickEndsTheShipsCommandBeforeClosingIn)
{
    cScript order;
    order.Deleted = true;  // owned here, not by the script's deletion list
    Click(120, 120);
    A->Order = &order;
    HudState.MoveMode = 2;  // the manual panel's artillery move waits for its target
    RightClick(120, 320);
    EXPECT_EQ(A->Order, nullptr) << "the running command would steer the ship away";
    EXPECT_GE(A->State.ClosingCount, 1) << "the close order on the target";
    EXPECT_EQ(HudState.MoveMode, 0);
    A->Order = nullptr;
}

TEST_F(TacticalInputModes, DraggingWithTheLeftButtonSetsTheMarkersDistance)
{
    Move(400, 300);
    Press('N');
    ASSERT_EQ(Screen->mMouseMode, MousePlacement);
    EXPECT_FLOAT_EQ(Screen->mPlacementDistance, 1000.0f);
    Press(GuiButtonLeft, GuiModLeft);
    Move(400, 230, GuiModLeft);  // 70 pixels up: e times as far
    EXPECT_NEAR(Screen->mPlacementDistance, 1000.0f * std::exp(1.0f), 1.0f);
    Frame(0.02f);  // a still pointer changes nothing
    EXPECT_NEAR(Screen->mPlacementDistance, 1000.0f * std::exp(1.0f), 1.0f);
    Move(400, 400, GuiModLeft);  // far down: never nearer than 1,000
    EXPECT_FLOAT_EQ(Screen->mPlacementDistance, 1000.0f);
    Release(GuiButtonLeft);
    // Another key ends the placement without a marker.
    const uint32_t markers = Scene->NavPointCounter;
    Press('X');
    EXPECT_EQ(Screen->mMouseMode, MouseIdle);
    EXPECT_EQ(Scene->PlacementMode, 0);
    Release('N');
    EXPECT_EQ(Scene->NavPointCounter, markers);
}

TEST_F(TacticalInputModes, TheObjectivesKeyAndThePauseUnderThem)
{
    Scene->GUIEnable[6] = 1;
    EXPECT_TRUE(Press('O'));
    EXPECT_TRUE(Screen->ObjectivesOpen());
    EXPECT_EQ(Scene->Pause, 1) << "the battle stands still under the objectives";
    EXPECT_TRUE(Press(KeySpace));
    EXPECT_EQ(Scene->Pause, 1) << "Space does not lift the objectives' pause";
    Press('O');
    EXPECT_FALSE(Screen->ObjectivesOpen());
    EXPECT_EQ(Scene->Pause, 0);
    // In a network game 'O' opens nothing.
    FakeSession client(false);
    Press('O');
    EXPECT_FALSE(Screen->ObjectivesOpen());
}

TEST_F(TacticalInputModes, ACtrlRightDragRollsTheCamera)
{
    const float roll = Scene->Camera.RollMover.TargetPos.z;
    const Vec3 orbit = Scene->Camera.OrbitMover.TargetPos;
    Move(400, 300);
    Press(GuiButtonRight, GuiModRight | GuiModCtrl);
    Move(400, 350, GuiModRight | GuiModCtrl);
    Release(GuiButtonRight, GuiModCtrl);
    EXPECT_NEAR(Scene->Camera.RollMover.TargetPos.z - roll, 50.0f * 3.14159265f / 200.0f, 1e-4f);
    const Vec3 now = Scene->Camera.OrbitMover.TargetPos;
    EXPECT_TRUE(now.x == orbit.x && now.y == orbit.y) << "the roll does not orbit";
}

TEST_F(TacticalInputModes, TheCountDownBoxRunsOnceAFrame)
{
    TheMissionTimer.Start(75.0, "");
    Frame(0.25f);
    EXPECT_FLOAT_EQ(TheMissionTimer.Fade, 0.25f);
    EXPECT_FLOAT_EQ(TheMissionTimer.Pulse, 0.5f);
    EXPECT_EQ(TheMissionTimer.TimeText, "01:15");
}

TEST_F(TacticalInputModes, InANetworkGameTheCountDownBoxShowsTheGamesClock)
{
    FakeSession tactical(false);
    GClient client;
    NetGame = &client;
    GameDesc& game = client.Block.Game;
    TacticalReturnState = 0;
    Screen->Show();
    EXPECT_TRUE(TheMissionTimer.NetworkMode);
    EXPECT_TRUE(TheMissionTimer.FadingIn);
    struct Case {
        const char* what;
        int32_t state;
        float prepare, teamChange, duration;
        std::string text;
        bool blinks;
    };
    const Case cases[] = {
        {"being prepared", GameRunning, 75.0f, 0.0f, 600.0f, "  -01:15", false},
        {"the team change counts longer", GameRunning, 5.0f, 30.0f, 600.0f, "  -00:30", false},
        {"running", GameRunning, 0.0f, 0.0f, 3725.0f, "01:02:05", false},
        {"in its last minute", GameRunning, 0.0f, 0.0f, 42.0f, "00:00:42", true},
        {"over", GameFinished, 0.0f, 0.0f, 0.0f, TextTable.Find("mpg_gameover"), false},
        {"none running", GameNone, 0.0f, 0.0f, 0.0f, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.GameState = c.state;
        game.PrepareTime = c.prepare;
        game.Duration = c.duration;
        client.TeamChangeCountdown = c.teamChange;
        Frame(0.1f);
        EXPECT_EQ(TheMissionTimer.TimeText, c.text);
        EXPECT_EQ(FormatGameOverTime(), c.text);
        TheMissionTimer.Pulse = 0.0f;  // |sin| is 0: a blinking text is invisible now
        EXPECT_EQ(TheMissionTimer.TextAlpha() == 0.0f, c.blinks);
    }
    NetGame = nullptr;
}

}  // namespace
