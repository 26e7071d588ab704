// What the player points at beyond single ships: gates as targets, squadrons (their ships' launchers)
// and stored groups as the commanded units, the Delete key on a removable target, and keys that the
// screen does not take, which reach the mission script.
#include <functional>
#include <memory>

#include "hud/hud_fixture.h"
#include "script/core/script.h"
#include "script/script_fixture.h"
#include "tactical/device/tweapon.h"
#include "tactical/fake_session.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/entities/ship.h"

namespace {

constexpr int32_t HornetBay = 7;  // a launcher of fighters

// The warnings the game code raised, in order.
std::vector<std::pair<TShip*, int32_t>> Raised;
void RecordWarning(TShip* ship, int32_t number) { Raised.emplace_back(ship, number); }

class TacticalTargets : public HudTest {
protected:
    TacticalTargets()
    {
        // Own ships 1 and 2 carry a launcher each, own ship 3 none; enemy 4 below them; a gate at the
        // right.
        K1 = Carrier(100, 100, 140, 140, &L1);
        K2 = Carrier(200, 100, 240, 140, &L2);
        A = ShipAt(0, 300, 100, 340, 140);
        E = ShipAt(2, 100, 300, 140, 340);
        Gate = new TGate();
        Gate->Scene = Scene.get();
        Scene->Gates.Add(Gate);
        Gate->OnScreenIn[0] = true;
        Gate->ViewRectMin[0] = Vec3{600, 300, 0};
        Gate->ViewRectMax[0] = Vec3{680, 380, 0};
        Raised.clear();
        ShipWarnings = RecordWarning;
    }
    ~TacticalTargets() override { ShipWarnings = nullptr; }

    TShip* Carrier(float left, float top, float right, float bottom, TWeapon** launcher)
    {
        TShip* s = ShipAt(0, left, top, right, bottom, true, 3);
        EXPECT_NE(s->UShipPtr->AddDevice(HornetBay, 0), nullptr);
        // The tactical device for the bay the universe ship was given.
        EntityList devices;
        s->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        s->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        *launcher = nullptr;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                *launcher = w;
        EXPECT_NE(*launcher, nullptr);
        return s;
    }

    std::vector<cScriptObject*> Selection() const
    {
        std::vector<cScriptObject*> out;
        for (int i = 0; i < HudState.Selection.Count(); ++i)
            out.push_back(HudState.Selection.At(i));
        return out;
    }
    int Marked() const
    {
        int n = 0;
        for (TShip* s = Scene->Selection.First; s; s = s->SelNext)
            ++n;
        return n;
    }

    TShip *K1, *K2, *A, *E;
    TWeapon *L1 = nullptr, *L2 = nullptr;
    TGate* Gate = nullptr;
};

TEST_F(TacticalTargets, AGateIsTargetedByAClickAndClosedOnByTheOrderOfTheMode)
{
    RecordingCommand close("Close"), closeGroup("Close_Group"), squadClose("Squad_Close");
    // A click on the gate makes it the target; no ship is targeted then.
    Click(120, 120);
    Click(640, 340);
    EXPECT_EQ(HudState.Target, Gate);
    EXPECT_EQ(Scene->TargetViewObj, Gate);
    EXPECT_EQ(Scene->TargetShip, nullptr);
    EXPECT_EQ(Selected(), std::vector<int>{1}) << "the selection stays";

    // The order under the pointer on a gate, by what is selected.
    struct Case {
        const char* what;
        std::function<void()> select;
        TacticalCommand* expected;
    };
    const std::vector<Case> cases = {
        {"ships close on it", [&] { Click(120, 120); }, &close},
        {"a stored group closes on it",
         [&] {
             Click(120, 120);
             Click(220, 120, GuiModCtrl);
             Press('1', GuiModCtrl);
         },
         &closeGroup},
        {"squadrons have no order for a gate", [&] { Press('S'); }, nullptr},
        {"nothing selected: no order", [] {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene->DeselectAll();  // a fresh battle without a selection
        TacticalReturnState = 0;
        Screen->Show();
        c.select();
        Move(640, 340);
        EXPECT_EQ(HudState.Hovered, Gate);
        EXPECT_EQ(Scene->PickedGate, Gate);
        EXPECT_EQ(HudState.CursorCommand, c.expected);
    }

    // A right click gives the order on the gate; the gate stays the target.
    TacticalReturnState = 0;
    Screen->Show();
    Click(120, 120);
    RightClick(640, 340);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, K1);
    EXPECT_EQ(close.mGiven[0].Target, Gate);
    EXPECT_EQ(HudState.Target, Gate);
    // Off the gate the pointer finds nothing again.
    Move(700, 500);
    EXPECT_EQ(HudState.Hovered, nullptr);
    EXPECT_EQ(Scene->PickedGate, nullptr);
}

TEST_F(TacticalTargets, SquadronsAreSelectedByKeyAndTakeTheirOrders)
{
    RecordingCommand attack("Squad_Attack"), guard("Squad_Guard"), close("Close");
    // 'S': every launcher of the player's ships, the last one current; no ship is marked selected.
    Click(320, 120);
    Press('S');
    EXPECT_EQ(HudState.SelMode, SelSquadrons);
    EXPECT_EQ(Selection(), (std::vector<cScriptObject*>{L1, L2}));
    EXPECT_EQ(HudState.CurrentSquadron, L2);
    EXPECT_EQ(HudState.CurrentShip, nullptr);
    EXPECT_EQ(Marked(), 0);
    // Ctrl+S: the launchers of the selected ships only.
    Click(220, 120);
    Click(320, 120, GuiModCtrl);
    Press('S', GuiModCtrl);
    EXPECT_EQ(Selection(), std::vector<cScriptObject*>{L2});
    Click(320, 120);
    Press('S', GuiModCtrl);
    EXPECT_EQ(HudState.SelMode, SelShips) << "a ship without a launcher gives no squadron";

    // A right click on an enemy sends every squadron at it, on an own ship to guard it; each carrier
    // answers on the radio.
    Press('S');
    RightClick(120, 320);
    ASSERT_EQ(attack.mGiven.size(), 2u);
    EXPECT_EQ(attack.mGiven[0].Unit, L1);
    EXPECT_EQ(attack.mGiven[1].Unit, L2);
    EXPECT_EQ(attack.mGiven[1].Target, E);
    EXPECT_EQ(Raised, (std::vector<std::pair<TShip*, int32_t>>{{K1, OrderWarning}, {K2, OrderWarning}}));
    RightClick(320, 120);
    ASSERT_EQ(guard.mGiven.size(), 2u);
    EXPECT_EQ(guard.mGiven[0].Target, A);
    EXPECT_TRUE(close.mGiven.empty());
}

TEST_F(TacticalTargets, ScriptsSelectSquadronsAndSortTheListsByKnownKeys)
{
    Click(120, 120);
    Screen->SelectUnit(L1, false);
    EXPECT_EQ(HudState.SelMode, SelSquadrons);
    EXPECT_EQ(Selection(), std::vector<cScriptObject*>{L1});
    EXPECT_EQ(HudState.CurrentShip, nullptr);
    EXPECT_EQ(Marked(), 0) << "the ship selected before is no longer marked";
    Screen->SelectUnit(L2, true);
    Screen->SelectUnit(L2, true);
    EXPECT_EQ(Selection(), (std::vector<cScriptObject*>{L1, L2})) << "a squadron kept is not taken out again";
    // A weapon that launches nothing is no squadron.
    for (TDevice* d = A->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && !w->IsLauncher())
            Screen->SelectUnit(w, false);
    EXPECT_EQ(Selection(), (std::vector<cScriptObject*>{L1, L2}));
    Screen->SetListOrder(0, 9, true);
    Screen->SetListOrder(1, -2, false);
    EXPECT_EQ(HudState.OSLSort, 3);
    EXPECT_EQ(HudState.ESLSort, 0);
}

TEST_F(TacticalTargets, ASquadronThatGoesHandsTheSelectionOn)
{
    Screen->Update(0.05f);  // the own ship list shows its rows: their ships are there to be picked
    Press('S');
    ASSERT_EQ(HudState.CurrentSquadron, L2);
    // The current squadron goes: the first one left becomes current.
    Screen->OnSquadronRemoved(static_cast<TDevice*>(L2));
    EXPECT_EQ(Selection(), std::vector<cScriptObject*>{L1});
    EXPECT_EQ(HudState.CurrentSquadron, L1);
    // The last one goes: nothing is selected in its place (not its carrier either, which the right
    // clicks would then send against the enemy).
    Screen->OnSquadronRemoved(static_cast<TDevice*>(L1));
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(HudState.CurrentSquadron, nullptr);
    EXPECT_FALSE(K1->Selected);
    // A carrier that leaves the battle takes its squadrons out of the selection; with the last one
    // gone nothing is selected.
    Press('S');
    Scene->DeleteShip(K1);
    K1 = nullptr;
    L1 = nullptr;
    EXPECT_EQ(Selection(), std::vector<cScriptObject*>{L2});
    Scene->DeleteShip(K2);
    K2 = nullptr;
    L2 = nullptr;
    EXPECT_TRUE(Selection().empty());
    EXPECT_FALSE(A->Selected);
}

TEST_F(TacticalTargets, StoredGroupsAreTheBattlesGroups)
{
    RecordingCommand closeGroup("Close_Group");
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    Press('2', GuiModCtrl);
    TGroup* group = Scene->Groups[0][1];
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->Contains(K1) && group->Contains(K2));
    // The group's order carries the battle's group.
    RightClick(120, 320);
    ASSERT_EQ(closeGroup.mGiven.size(), 2u);
    EXPECT_EQ(closeGroup.mGiven[0].Group, group);
    EXPECT_EQ(closeGroup.mGiven[1].Group, group);
    // When its last ship leaves the battle the group goes too.
    Scene->DeleteShip(K1);
    EXPECT_EQ(Scene->Groups[0][1], group);
    Scene->DeleteShip(K2);
    K1 = K2 = nullptr;
    EXPECT_EQ(Scene->Groups[0][1], nullptr);
    EXPECT_TRUE(HudState.Groups[1].Empty());

    // A group the battle has (a loaded battle's, a script's) fills its slot when the screen is shown,
    // without marking its ships selected.
    TShip* ships[] = {A};
    StoreShipsAsGroup(Scene.get(), 0, 2, ships, 1);
    Scene->DeselectAll();
    TacticalReturnState = 0;
    Screen->Show();
    EXPECT_EQ(HudState.Groups[2].Count(), 1);
    EXPECT_EQ(Marked(), 0);
    Press('3');
    EXPECT_EQ(HudState.SelMode, SelGroup);
    EXPECT_EQ(Selected(), std::vector<int>{A->Index});
}

TEST_F(TacticalTargets, DeleteRemovesATargetThePlayerMayRemove)
{
    struct Case {
        const char* what;
        bool deletable, detected, client;
        bool marked;
        size_t messages;
    };
    const std::vector<Case> cases = {
        {"removable and seen", true, true, false, true, 0},
        {"not removable", false, true, false, false, 0},
        {"not seen by the player's race", true, false, false, false, 0},
        {"a client asks the server", true, true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        E->PlayerDeletable = c.deletable ? 1 : 0;
        E->Detected[0] = c.detected ? 1 : 0;
        E->MarkedForDeletion = 0;
        Scene->TargetShip = E;
        std::unique_ptr<FakeSession> net = c.client ? std::make_unique<FakeSession>(false) : nullptr;
        EXPECT_TRUE(Press(46));
        EXPECT_EQ(E->MarkedForDeletion != 0, c.marked);
        if (net) {
            ASSERT_EQ(net->Sent.size(), c.messages);
            const SentMessage& m = net->Sent[0];
            EXPECT_EQ(m.Player, ToServer);
            EXPECT_EQ(m.Type(), 3003);
            ASSERT_EQ(m.Bytes.size(), 4u);
            EXPECT_EQ(m.Bytes[2] | m.Bytes[3] << 8, NetNumber(E));
        }
    }
    // Without a target Delete does nothing.
    Scene->TargetShip = nullptr;
    EXPECT_TRUE(Press(46));
}

class TacticalKeyEvents : public TacticalTargets {
protected:
    TacticalKeyEvents()
    {
        Vars.PushScope();
        Mission = script_test::ReadScript(Chain, R"S(
Rule Event K Action "U.k := U.k + 1" END
Rule Event Ctrl_K Action "U.ctrlk := U.ctrlk + 1" END
Rule Event Shift_F5 Action "U.shiftf5 := U.shiftf5 + 1" END
Rule Event Esc Action "U.esc := U.esc + 1" END
Rule Event A Action "U.a := U.a + 1" END
)S");
        Mission->Attach(&Owner);
        ActiveMissionScript = Mission.get();
        Scene->ScriptEvents = 1;
    }
    ~TacticalKeyEvents() override
    {
        ActiveMissionScript = nullptr;
        Vars.PopScope();
    }

    ScriptArgs Vars{'U'};
    ScriptArgs Owner;
    std::unique_ptr<cScript> Mission;
};

TEST_F(TacticalKeyEvents, KeysTheScreenDoesNotTakeReachTheMissionScript)
{
    struct Case {
        const char* what;
        uint32_t key;
        int mods;
        bool events;
        bool handled;
        const char* counter;  // the variable that counts, none when no rule may run
    };
    const std::vector<Case> cases = {
        {"a letter", 'K', 0, true, true, "k"},
        {"with Ctrl", 'K', GuiModCtrl, true, true, "ctrlk"},
        {"with Shift", 0x74, GuiModShift, true, true, "shiftf5"},
        {"while the battle holds events back", 'K', 0, false, false, nullptr},
        {"Escape is the in-game menu's", 27, 0, true, false, nullptr},
        {"a key of the screen's own", 'A', 0, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene->ScriptEvents = c.events ? 1 : 0;
        const float before = c.counter ? Vars.GetVal(c.counter) : 0.0f;
        EXPECT_EQ(Press(c.key, c.mods), c.handled);
        if (c.counter) {
            EXPECT_EQ(Vars.GetVal(c.counter), before + 1.0f);
        }
    }
    EXPECT_EQ(Vars.GetVal("k"), 1.0f) << "no event while the battle holds them back";
    EXPECT_EQ(Vars.GetVal("esc"), 0.0f);
    EXPECT_EQ(Vars.GetVal("a"), 0.0f);
}

}  // namespace
