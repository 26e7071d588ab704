// The player's hand on the battle through the tactical screen: picking and rectangle selection,
// stored groups, the right-button order, pause and placement, and ships that leave the battle.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "hud/hud_fixture.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "tactical/fake_session.h"

namespace {

class TacticalInput : public HudTest {
protected:
    TacticalInput()
    {
        // Own ships 1..3 in a row, enemies 4 and 5 below them; enemy 6 is not detected.
        A = ShipAt(0, 100, 100, 140, 140);
        B = ShipAt(0, 200, 100, 240, 140);
        C = ShipAt(0, 300, 100, 340, 140);
        E = ShipAt(2, 100, 300, 140, 340);
        F = ShipAt(2, 200, 300, 240, 340);
        Hidden = ShipAt(2, 300, 300, 340, 340, false);
    }
    TShip *A, *B, *C, *E, *F, *Hidden;
};

TEST_F(TacticalInput, ClicksSelectOwnShipsAndTargetForeignOnes)
{
    struct Case {
        const char* what;
        std::vector<std::pair<GuiPoint, int>> clicks;  // point, modifiers
        std::vector<int> selected;
        int target;  // ship number of the HUD target, 0 for none
    };
    const std::vector<Case> cases = {
        {"one own ship", {{{120, 120}, 0}}, {1}, 0},
        {"a second click replaces", {{{120, 120}, 0}, {{220, 120}, 0}}, {2}, 0},
        {"Ctrl adds", {{{120, 120}, 0}, {{220, 120}, GuiModCtrl}}, {1, 2}, 0},
        {"Ctrl on a selected ship removes it",
         {{{120, 120}, 0}, {{220, 120}, GuiModCtrl}, {{120, 120}, GuiModCtrl}},
         {2},
         0},
        {"a foreign ship becomes the target", {{{120, 120}, 0}, {{220, 320}, 0}}, {1}, 5},
        {"an undetected ship is not picked", {{{120, 120}, 0}, {{320, 320}, 0}}, {1}, 0},
        {"a click on empty space keeps the selection", {{{120, 120}, 0}, {{600, 500}, 0}}, {1}, 0},
        {"a click outside the view is dropped", {{{120, 120}, 0}, {{-50, 120}, 0}, {{900, 700}, 0}}, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TacticalReturnState = 0;
        Scene->TargetShip = nullptr;
        Screen->Show();
        for (const auto& [p, mods] : c.clicks)
            Click(p.X, p.Y, mods);
        EXPECT_EQ(Selected(), c.selected);
        TShip* target = HudState.Target ? HudState.Target->AsShip() : nullptr;
        EXPECT_EQ(target ? target->Index : 0, c.target);
        // The scene's selection follows the HUD's.
        int marked = 0;
        for (TShip* s = Scene->Selection.First; s; s = s->SelNext)
            ++marked;
        EXPECT_EQ(marked, int(c.selected.size()));
    }
}

TEST_F(TacticalInput, ShipsThatCannotBeSelectedStayOut)
{
    B->CanBeSelected = 0;
    C->UShipPtr->Behaviour = BehaviourWreck;
    Click(220, 120);
    Click(320, 120);
    EXPECT_TRUE(Selected().empty());
    Click(120, 120);
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(TacticalInput, RectangleSelectsTheOwnShipsInside)
{
    struct Case {
        const char* what;
        GuiPoint from, to;
        std::vector<int> selected;
    };
    const std::vector<Case> cases = {
        {"around two own ships and an enemy", {90, 90}, {250, 350}, {1, 2}},
        {"dragged up and left", {350, 150}, {190, 90}, {2, 3}},
        {"around nothing", {500, 400}, {600, 500}, {}},
        {"shorter than ten pixels selects nothing new", {95, 95}, {100, 100}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TacticalReturnState = 0;
        Screen->Show();
        Click(120, 120);
        Move(c.from.X, c.from.Y);
        Press(GuiButtonLeft);
        Move(c.to.X, c.to.Y, GuiModLeft);
        if (std::hypot(c.from.X - c.to.X, c.from.Y - c.to.Y) >= 10.0f) {
            EXPECT_EQ(Screen->mMouseMode, MouseRect);
        }
        Release(GuiButtonLeft);
        EXPECT_EQ(Screen->mMouseMode, MouseIdle);
        EXPECT_EQ(Selected(), c.selected);
    }
}

TEST_F(TacticalInput, RightClickGivesTheOrderOfModeAndSide)
{
    RecordingCommand close("Close"), guard("Guard");
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    RightClick(120, 320);  // an enemy: Close for each selected ship
    ASSERT_EQ(close.mGiven.size(), 2u);
    EXPECT_EQ(close.mGiven[0].Unit, A);
    EXPECT_EQ(close.mGiven[1].Unit, B);
    EXPECT_EQ(close.mGiven[0].Target, E);
    RightClick(320, 120);  // an own ship: Guard
    EXPECT_EQ(guard.mGiven.size(), 2u);
    EXPECT_EQ(close.mGiven.size(), 2u);
    RightClick(600, 500);  // nothing under the pointer: no order
    EXPECT_EQ(guard.mGiven.size() + close.mGiven.size(), 4u);
}

TEST_F(TacticalInput, OrdersReachOnlyUnitsThatTakeThem)
{
    RecordingCommand close("Close");
    close.mRefused = {B};
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    RightClick(220, 320);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, A);
}

TEST_F(TacticalInput, WithoutTheCommandNoOrderIsGiven)
{
    LogCapture log("hud_missing_command");
    Click(120, 120);
    RightClick(120, 320);
    EXPECT_EQ(HudState.CursorCommand, nullptr);
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(TacticalInput, ARightDragOrbitsInsteadOfOrdering)
{
    RecordingCommand close("Close");
    Click(120, 120);
    Move(120, 320);
    Press(GuiButtonRight, GuiModRight);
    Move(130, 330, GuiModRight);
    EXPECT_EQ(Screen->mMouseMode, MouseOrbit);
    Release(GuiButtonRight);
    EXPECT_EQ(Screen->mMouseMode, MouseIdle);
    EXPECT_TRUE(close.mGiven.empty());
    // Under five pixels it is a click: the order is given.
    Move(120, 320);
    Press(GuiButtonRight, GuiModRight);
    Move(122, 321, GuiModRight);
    Release(GuiButtonRight);
    EXPECT_EQ(close.mGiven.size(), 1u);
}

TEST_F(TacticalInput, ShipsThatLeftTheBattleGetNoOrder)
{
    RecordingCommand close("Close");
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    Move(120, 320);
    // B leaves the battle in the frame of the click: the screen is told and B is forgotten.
    Scene->ActiveShips.Unlink(B);
    Screen->OnShipRemoved(B);
    Move(120, 320);  // the frame's repeated pointer move chooses the order again
    Press(GuiButtonRight, GuiModRight);
    Release(GuiButtonRight);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, A);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    Scene->ActiveShips.Append(B);
}

// The pointer rests on an enemy while the right clicks order the one selected ship against it; that
// ship is lost, each way a ship goes. No other ship is selected in its place: the next right clicks
// at the resting pointer order nothing, and the message line says that no ship is selected. The
// player's next pick takes the orders again.
TEST_F(TacticalInput, WhenTheLastSelectedShipIsLostTheClicksOrderNoOtherShip)
{
    RecordingCommand close("Close");
    const std::string said = [] {
        std::string text = TextTable.Find("taccap_NoShipSelected");
        for (char& ch : text)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return text;
    }();
    struct Way {
        const char* what;
        void (*lose)(TScene&, TShip*);
    };
    const Way ways[] = {
        {"it leaves the battle", [](TScene& scene, TShip* s) { scene.DeleteShip(s); }},
        {"it is destroyed", [](TScene&, TShip* s) { s->StartExplosion(-1.0f); }},
        {"the screen is told it went", [](TScene&, TShip* s) { TacticalScreen->OnShipRemoved(s); }},
    };
    float x = 400.0f;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TShip* hauler = ShipAt(0, x, 100, x + 40, 140);
        x += 60.0f;
        Screen->Update(0.05f);  // the own ship list shows every own ship's row: any could be picked
        Click(x - 40, 120);
        ASSERT_EQ(Selected(), std::vector<int>{hauler->Index});
        Move(120, 320);  // the pointer rests on the enemy E
        Press(GuiButtonRight, GuiModRight);
        Release(GuiButtonRight);
        ASSERT_EQ(close.mGiven.size(), 1u);
        close.mGiven.clear();

        way.lose(*Scene, hauler);
        Move(120, 320);  // the frame's repeat at the still pointer
        EXPECT_TRUE(Selected().empty()) << "a ship was selected in the lost one's place";
        for (TShip* s : {A, B, C})
            EXPECT_FALSE(s->Selected) << s->Index;
        EXPECT_EQ(HudState.CursorCommand, nullptr) << "an order mark with nothing selected";
        for (int click = 0; click < 2; ++click) {
            Screen->mStatusText.Clear();
            Press(GuiButtonRight, GuiModRight);
            Release(GuiButtonRight);
            EXPECT_TRUE(close.mGiven.empty()) << "the right click gave an order";
            EXPECT_EQ(std::string(Screen->mStatusText.Text()), said);
        }
        // A ship the player picks takes the next order.
        Click(120, 120);
        RightClick(120, 320);
        ASSERT_EQ(close.mGiven.size(), 1u);
        EXPECT_EQ(close.mGiven[0].Unit, A);
        close.mGiven.clear();
        Screen->mStatusText.Clear();
        HudState.Selection.Clear();
        Screen->RefreshPanels();
    }
}

TEST_F(TacticalInput, RemovingTheHoveredTargetDropsTheOrder)
{
    RecordingCommand close("Close");
    Click(120, 120);
    Move(120, 320);
    Screen->OnShipRemoved(E);
    Press(GuiButtonRight, GuiModRight);
    Release(GuiButtonRight);
    EXPECT_TRUE(close.mGiven.empty());
    EXPECT_EQ(HudState.Hovered, nullptr);
}

TEST_F(TacticalInput, StoredGroups)
{
    Click(120, 120);
    Press('1', GuiModCtrl);  // one ship: nothing is stored
    EXPECT_EQ(HudState.SelMode, SelShips);
    EXPECT_TRUE(HudState.Groups[0].Empty());
    Click(220, 120, GuiModCtrl);
    Press('2', GuiModCtrl);
    EXPECT_EQ(HudState.SelMode, SelGroup);
    EXPECT_EQ(HudState.SelGroupIndex, 1);
    Click(320, 120);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    Press('2');
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(HudState.SelMode, SelGroup);
    Press('1');  // an empty slot changes nothing
    EXPECT_EQ(HudState.SelGroupIndex, 1);
    // A ship that leaves the battle leaves its group.
    Screen->OnShipRemoved(A);
    EXPECT_EQ(HudState.Groups[1].Count(), 1);
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

// A key that the selection of the moment leaves without effect says why in the status line; a key
// that acts says nothing. (Without the data's texts the line shows the text's id.)
TEST_F(TacticalInput, KeysThatDoNothingWithTheSelectionSayWhy)
{
    Scene->GUIEnable[4] = Scene->GUIEnable[5] = 1;  // the manual panel and the device sections
    struct Case {
        const char* what;
        std::vector<float> picks;  // the own ships clicked (x of A, B or C), the first alone
        uint32_t key;
        int mods;
        const char* said;  // the text's id, or none
    };
    const Case cases[] = {
        {"Ctrl+1 with one ship", {120}, '1', GuiModCtrl, "taccap_GroupNeedsTwoShips"},
        {"Ctrl+4 with nothing selected", {}, '4', GuiModCtrl, "taccap_GroupNeedsTwoShips"},
        {"Ctrl+2 with two ships stores the group", {120, 220}, '2', GuiModCtrl, nullptr},
        {"3 with no group stored", {120}, '3', 0, "taccap_GroupSlotEmpty"},
        {"Backspace outside a group", {120, 220}, 8, 0, "taccap_NoGroupSelected"},
        {"M with two ships", {120, 220}, 'M', 0, "taccap_ManualNeedsOneShip"},
        {"M with one ship opens the panel", {120}, 'M', 0, nullptr},
        {"R with nothing selected", {}, 'R', 0, "taccap_SectionsNeedOneShip"},
        {"Ctrl+S with nothing selected", {}, 'S', GuiModCtrl, "taccap_SquadronsNeedShips"},
        {"Ctrl+S with ships that carry none", {120, 220}, 'S', GuiModCtrl, "taccap_NoSquadronsAboard"},
        {"S with no ship that carries squadrons", {120}, 'S', 0, "taccap_NoSquadronsInBattle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudState.Selection.Clear();
        HudState.SelMode = SelShips;
        Screen->RefreshPanels();
        for (size_t i = 0; i < c.picks.size(); ++i)
            Click(c.picks[i], 120, i > 0 ? GuiModCtrl : 0);
        Screen->mStatusText.Clear();
        Press(c.key, c.mods);
        std::string said = c.said ? TextTable.Find(c.said) : "";
        for (char& ch : said)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(std::string(Screen->mStatusText.Text()), said);
        // The line goes with the next press.
        Press(GuiButtonLeft);
        Release(GuiButtonLeft);
        EXPECT_TRUE(Screen->mStatusText.Empty());
    }
    EXPECT_EQ(HudState.Groups[1].Count(), 2) << "the group of two was stored";
    EXPECT_TRUE(HudState.Groups[0].Empty());
    EXPECT_TRUE(HudState.Groups[3].Empty());
}

TEST_F(TacticalInput, KeysSelectByNumberAndAll)
{
    Screen->Update(0.05f);  // the own ship list's rows, which the keys walk
    Press('3', GuiModShift);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    Press('1', GuiModShift | GuiModCtrl);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 1}));
    Press('A');
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TacticalInput, SpaceAndPauseTogglePause)
{
    EXPECT_TRUE(Press(32));
    EXPECT_EQ(Scene->Pause, 1);
    EXPECT_TRUE(Press(19));
    EXPECT_EQ(Scene->Pause, 0);
    // Escape is left to the in-game menu.
    EXPECT_FALSE(Press(27));
}

TEST_F(TacticalInput, ShiftPlacesTheSelectedShips)
{
    Scene->View = MatrixIdentity();
    Scene->Projection = MatrixIdentity();
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    EXPECT_TRUE(Press(16, GuiModShift));
    EXPECT_EQ(Screen->mMouseMode, MousePlacement);
    EXPECT_EQ(Scene->PlacementMode, 1);
    Move(400, 300, GuiModShift);
    Release(16);
    EXPECT_EQ(Screen->mMouseMode, MouseIdle);
    EXPECT_EQ(Scene->PlacementMode, 0);
    for (TShip* s : {A, B}) {
        ASSERT_EQ(s->State.ClosingCount, 1);
        EXPECT_EQ(s->State.Closings[0].Mode, 5);
        EXPECT_EQ(s->State.Closings[0].Mark, 3);
        EXPECT_TRUE(std::isfinite(s->State.Closings[0].AbsPos.z));
    }
    EXPECT_EQ(C->State.ClosingCount, 0);
    // Without a selection Shift starts nothing.
    Scene->DeselectAll();
    TacticalReturnState = 0;
    Screen->Show();
    Press(16, GuiModShift);
    EXPECT_EQ(Screen->mMouseMode, MouseIdle);
}

TEST_F(TacticalInput, HoverTextNamesKnownShipsOnly)
{
    Click(120, 120);
    const std::string own = Screen->ShipHoverText(B);
    EXPECT_NE(own.find("DISTANCE"), std::string::npos) << own;
    E->Identified[0] = 0;
    const std::string unknown = Screen->ShipHoverText(E);
    EXPECT_NE(unknown.find("UNKNOWN"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("CLASS"), std::string::npos) << unknown;
}

}  // namespace

namespace {

TEST_F(TacticalInput, AClientTellsTheServerOfAStoredGroup)
{
    FakeSession client(false);
    // Eighteen own ships: the message names the first sixteen, the slot keeps all of them.
    std::vector<TShip*> more;
    for (int i = 0; i < 15; ++i)
        more.push_back(ShipAt(0, 400.0f + 10.0f * float(i), 500, 405.0f + 10.0f * float(i), 505));
    Screen->Update(0.05f);  // their rows in the own ship list
    Press('A');
    ASSERT_EQ(HudState.Selection.Count(), 18);
    Press('4', GuiModCtrl);
    EXPECT_EQ(HudState.Groups[3].Count(), 18);
    ASSERT_EQ(client.Sent.size(), 1u);
    const SentMessage& m = client.Sent[0];
    EXPECT_EQ(m.Player, ToServer);
    EXPECT_EQ(m.Type(), 2060);
    ASSERT_EQ(m.Bytes.size(), 37u);
    EXPECT_EQ(m.Bytes[2], 0);  // the player's race
    EXPECT_EQ(m.Bytes[3], 3);  // the slot
    EXPECT_EQ(m.Bytes[4], 16);
    EXPECT_EQ(m.Bytes[5] | m.Bytes[6] << 8, NetNumber(A));
    EXPECT_EQ(m.Bytes[35] | m.Bytes[36] << 8, NetNumber(HudState.Selection.At(15)));
    // Storing a single ship sends nothing.
    Click(120, 120);
    Press('1', GuiModCtrl);
    EXPECT_EQ(client.Sent.size(), 1u);
}

}  // namespace

namespace {

TEST_F(TacticalInput, AShipDeletedByTheSceneLeavesEveryHudList)
{
    RecordingCommand close("Close");
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    Press('1', GuiModCtrl);
    Click(220, 320);  // F becomes the target
    Move(220, 120);  // B is hovered
    Scene->DeleteShip(B);
    Scene->DeleteShip(F);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(HudState.Groups[0].Count(), 1);
    EXPECT_EQ(HudState.Hovered, nullptr);
    EXPECT_EQ(HudState.Target, nullptr);
    // The next order goes to the ship that is left.
    Click(120, 120);
    RightClick(120, 320);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, A);
}

}  // namespace

namespace {

TEST_F(TacticalInput, APickByKeyTurnsTheCameraAClickDoesNot)
{
    A->SetPosition(Vec3{500, 0, 0}, {});
    B->SetPosition(Vec3{0, 0, 800}, {});
    Screen->Update(0.05f);  // the own ship list's rows, which Shift+digit reads
    const Vec3 start = Scene->Camera.OrbitMover.TargetPos;
    Click(120, 120);
    const Vec3 afterClick = Scene->Camera.OrbitMover.TargetPos;
    EXPECT_TRUE(afterClick.x == start.x && afterClick.y == start.y) << "a click at a ship keeps the camera";
    Press('2', GuiModShift);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    const Vec3 afterKey = Scene->Camera.OrbitMover.TargetPos;
    EXPECT_FALSE(afterKey.x == start.x && afterKey.y == start.y) << "a pick by number turns the camera to it";
    // With the setting off it stays.
    Settings.Misc_CamTurnToSelected = 0;
    Press('1', GuiModShift);
    const Vec3 afterOff = Scene->Camera.OrbitMover.TargetPos;
    EXPECT_TRUE(afterOff.x == afterKey.x && afterOff.y == afterKey.y);
    Settings.Misc_CamTurnToSelected = 1;
}

TEST_F(TacticalInput, HoverTextNamesTheTargetOfTheShipsCommand)
{
    cScript order;
    E->Order = &order;
    E->SetVar("commandTarget", cScriptObject::IdValue(B));
    const std::string text = Screen->ShipHoverText(E);
    EXPECT_NE(text.find("TARGET"), std::string::npos) << text;
    E->Order = nullptr;
    EXPECT_EQ(Screen->ShipHoverText(E).find("TARGET"), std::string::npos);
}

}  // namespace
