// Groups: the leader is the largest ship bound to the group, a group made again lets its ships go, the
// TGROUP block reads back what it wrote and refuses what names no ship, and the server takes a
// client's group message only within its 16 ships and for the client's own race.
#include <filesystem>

#include "basic/files/out_file.h"
#include "tactical/ai/tai_race.h"
#include "tactical/fleet/formation_fixture.h"
#include "tactical/fleet/tgroup.h"

namespace {

using TacGroup = FormationTest;

TEST_F(TacGroup, TheLeaderIsTheLargestBoundShip)
{
    struct Case {
        const char* What;
        std::vector<float> Radii;
        std::vector<bool> Bound;
        int Leader;  // index into the ships, -1 for none
    } cases[] = {
        {"the largest bound ship", {50, 200, 120}, {true, true, true}, 1},
        {"an unbound ship does not count", {50, 200, 120}, {true, false, true}, 2},
        {"equal radii keep the earlier ship", {80, 150, 150}, {true, true, true}, 1},
        {"no bound ship, no leader", {80, 150}, {false, false}, -1},
    };
    for (const Case& c : cases) {
        // Each case uses the same race and index, so making the group deletes the one of the case
        // before.
        TGroup* group = Scene->CreateGroup(0, 1);
        ASSERT_NE(group, nullptr);
        std::vector<TShip*> ships;
        for (size_t i = 0; i < c.Radii.size(); ++i) {
            TShip* s = Ship(0, c.Radii[i], {float(i) * 500.0f, 0.0f, 0.0f}, false);
            // The ship is bound before it is added, since only bound ships can lead. AddShip lists
            // unbound ships too: with radii 50, 200 and 120 and the second unbound, the third
            // leads with 120.
            if (c.Bound[i])
                s->PlayerCommandGroup = group;
            ships.push_back(s);
        }
        for (TShip* s : ships)
            group->AddShip(s);
        EXPECT_EQ(group->Leader, c.Leader < 0 ? nullptr : ships[size_t(c.Leader)]) << c.What;
        for (TShip* s : ships) {
            // The binding is taken off by hand, so leaving the group's list is the work of
            // DeleteShip alone.
            s->PlayerCommandGroup = nullptr;
            Scene->DeleteShip(s);
        }
        EXPECT_EQ(group->Ships.Count, 0) << c.What << ": deleted ships leave the group";
    }
}

TEST_F(TacGroup, RemovingTheLeaderElectsTheNextAndUnbindsTheShip)
{
    ASSERT_TRUE(Loaded);
    TGroup* group = Scene->CreateGroup(0, 2);
    TShip* big = Ship(0, 300.0f);
    TShip* mid = Ship(0, 200.0f);
    TShip* small = Ship(0, 100.0f);
    // The largest ship is added second and the smallest first. When the leader goes, the group has
    // to search for the next largest; taking the head of the list would give the small ship.
    for (TShip* s : {small, big, mid}) {
        s->PlayerCommandGroup = group;
        group->AddShip(s);
    }
    ASSERT_EQ(group->Leader, big);
    float value = -1.0f;
    EXPECT_TRUE(mid->GetProperty(value, "groupleader"));
    EXPECT_EQ(value, cScriptObject::IdValue(big));
    EXPECT_TRUE(big->GetProperty(value, "isgroupleader"));
    EXPECT_EQ(value, 1.0f);
    group->RemoveShip(big);
    EXPECT_EQ(group->Leader, mid);
    EXPECT_EQ(big->PlayerCommandGroup, nullptr) << "the removed ship is no longer commanded through the group";
    EXPECT_EQ(big->PlayerCommand, TCommand::FindByName("Idle")) << "and waits idle";
    // A second removal of the same ship must leave the list, the leader and the other ships as
    // they are.
    group->RemoveShip(big);
    EXPECT_EQ(group->Ships.Count, 2) << "a ship not listed changes nothing";
    group->RemoveShip(mid);
    group->RemoveShip(small);
    EXPECT_EQ(group->Leader, nullptr);
    // A group without a leader still answers the script: the read succeeds and gives 0.
    EXPECT_TRUE(group->GetVar("leader", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(group->Position().x, 0.0f);
    EXPECT_TRUE(group->GetVar("group", value));
    EXPECT_EQ(value, 1.0f);
    EXPECT_STREQ(group->Name(), "2");
}

TEST_F(TacGroup, AShipLeftOutOfAGroupObeysItsNextOrder)
{
    ASSERT_TRUE(Loaded);
    TShip* enemy = Ship(2, 100.0f, {0.0f, 0.0f, 1200.0f});
    TGroup* group = Scene->CreateGroup(0, 1);
    TShip* left = Ship(0, 200.0f);
    TShip* kept = Ship(0, 100.0f, {300.0f, 0.0f, 0.0f});
    TCommand* closeGroup = TCommand::FindByName("Close_Group");
    ASSERT_NE(closeGroup, nullptr);
    for (TShip* s : {left, kept}) {
        group->AddShip(s);
        // Applying the command with a group is what binds the ship to it; nothing in this test
        // sets PlayerCommandGroup by hand.
        ASSERT_TRUE(closeGroup->Apply(s, enemy, group, true, true));
    }
    ASSERT_EQ(left->PlayerCommandGroup, group);
    // The group is stored again without the first ship: it waits idle, then is ordered to close on
    // the enemy on its own.
    group->RemoveShip(left);
    EXPECT_EQ(left->PlayerCommand, TCommand::FindByName("Idle"));
    ASSERT_TRUE(TCommand::FindByName("Close")->Apply(left, enemy, nullptr, true, true));
    TAIRace* own = Scene->RaceAI[0];
    ASSERT_NE(own, nullptr);
    for (int turn = 0; turn < 3; ++turn) {
        // The distances are renewed before each turn, so the race's AI judges the ships by their
        // current places.
        Scene->UpdateDistances();
        own->ConditionTurn();
    }
    const TAIDecisionMaker& dm = *left->AIUnit->DecisionMaker;
    // None of the four bits in this mask may remain set; if one stayed from the group's command,
    // the ship's own AI would be held back from carrying out the order.
    EXPECT_EQ(dm.Forbid & 0x2821u, 0u) << "not left under player control: forbid " << dm.Forbid;
    // An ASSERT, because the next line reads the first entry of the list.
    ASSERT_GE(left->State.ClosingCount, 1) << "the ship steers by the order";
    EXPECT_EQ(left->State.Closings[0].Ship, enemy);
}

TEST_F(TacGroup, MakingAGroupAgainDeletesTheFirst)
{
    TGroup* first = Scene->CreateGroup(0, 2);
    TShip* bound = Ship(0, 100.0f, {}, false);
    bound->PlayerCommandGroup = first;
    first->AddShip(bound);
    // From here on the pointer first is dead: the same race and index were asked for, and the old
    // group was deleted on the way.
    TGroup* second = Scene->CreateGroup(0, 2);
    EXPECT_EQ(Scene->Groups[0][2], second);
    EXPECT_EQ(second->Ships.Count, 0);
    EXPECT_EQ(second->Leader, nullptr);
    EXPECT_EQ(bound->PlayerCommandGroup, nullptr) << "the first group let its bound ship go";
    LogCapture log("group_refused");
    // Indices run from 0 to 3, so 4 is one too many. A race out of range, on either side, gives
    // null as well and must not reach the Groups table.
    EXPECT_EQ(Scene->CreateGroup(0, 4), nullptr);
    EXPECT_EQ(Scene->CreateGroup(65, 0), nullptr);
    EXPECT_EQ(Scene->CreateGroup(-1, 0), nullptr);
    EXPECT_NE(log.Text().find("refused"), std::string::npos);
}

TEST_F(TacGroup, TheBlockReadsBackWhatItWrote)
{
    TGroup* group = Scene->CreateGroup(3, 1);
    TShip* a = Ship(3, 100.0f, {}, false);
    TShip* b = Ship(3, 250.0f, {}, false);
    for (TShip* s : {a, b}) {
        s->PlayerCommandGroup = group;
        group->AddShip(s);
    }
    group->SetVar("wave", 3.0f);
    // Kept in a local, because the group is deleted before the comparison.
    const uint32_t id = group->Id();
    const auto path = Chain.Dir / "group.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        group->Write(out, "");
        out.Close();
    }
    // The ships are unbound before the group goes, so the leader found after reading can't come
    // from a binding left over from before.
    for (TShip* s : {a, b})
        s->PlayerCommandGroup = nullptr;
    delete group;
    ASSERT_EQ(Scene->Groups[3][1], nullptr);
    auto in = Chain.Open("group.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    // The keyword, the race and the index are read here, not by Read, because the caller needs
    // both numbers to make the group first. Read goes on from the first entry after them.
    in->ReadIdent(word, sizeof word, "TGROUP");
    EXPECT_EQ(in->ReadInt(), 3);
    EXPECT_EQ(in->ReadInt(), 1);
    TGroup* back = Scene->CreateGroup(3, 1);
    {
        files_test::CatchInputErrors catcher;
        back->Read(*in);
    }
    // The group was made with an id of its own, which Read replaces with the one in the block.
    EXPECT_EQ(back->Id(), id);
    ASSERT_EQ(back->Ships.Count, 2);
    EXPECT_EQ(back->Ships.ItemAt(0), a);
    EXPECT_EQ(back->Ships.ItemAt(1), b);
    EXPECT_EQ(back->Leader, b);
    EXPECT_EQ(back->GetVal("wave"), 3.0f);
}

TEST_F(TacGroup, BrokenBlocksAreInputErrors)
{
    TShip* ship = Ship(0, 100.0f, {}, false);
    const std::string shipId = FormationHexId(ship->ScriptId());
    // An area is a real object with a valid id, so it tells "Not a ship" apart from "Object not
    // found".
    const std::string areaId = FormationHexId(Scene->Area(2)->Id());
    struct Case {
        std::string Text;
        const char* Error;  // nullptr for none
    } cases[] = {
        {"Ship " + shipId + " Leader 0 END", nullptr},     {"Ship 0 END", "No object"},
        {"Ship 0x7FFFFFF0 END", "Object not found"},       {"Ship " + areaId + " END", "Not a ship"},
        {"Leader " + areaId + " END", "Not a ship"},       {"Leader 0x7FFFFFF0 END", "Object not found"},
        {"Captain " + shipId + " END", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        // A new group for each text, so ships read by an earlier case can't affect the next one.
        TGroup* group = Scene->CreateGroup(0, 0);
        const std::string report =
            files_test::InputErrorOf(Chain, "group.txt", c.Text, [&](InFile& f) { group->Read(f); });
        if (!c.Error) {
            EXPECT_EQ(report, "(no input error)") << c.Text;
            // A 0 is allowed for the leader, where it means none, but is an error after Ship, as
            // the second case shows.
            EXPECT_EQ(group->Leader, nullptr) << "Leader 0 reads as no leader";
            EXPECT_EQ(group->Ships.Count, 1);
        } else {
            EXPECT_NE(report.find(std::string("Description: ") + c.Error), std::string::npos)
                << c.Text << ": " << report;
        }
    }
}

// A group message as a client sends it.
std::vector<uint8_t> GroupMessage(int race, int index, int count, const std::vector<uint16_t>& numbers)
{
    // The head is 5 bytes: the type with its low byte first (2060 is 0x080C, sent as 0C 08), then
    // race, index and count in one byte each.
    std::vector<uint8_t> m = {uint8_t(2060 & 0xFF), uint8_t(2060 >> 8), uint8_t(race), uint8_t(index), uint8_t(count)};
    for (size_t i = 0; i < GroupMessageShips; ++i) {
        // Unused places are filled with 0, so the message has its full length, 5 + 16 * 2 = 37
        // bytes, whatever the count says.
        const uint16_t n = i < numbers.size() ? numbers[i] : 0;
        m.push_back(uint8_t(n & 0xFF));
        m.push_back(uint8_t(n >> 8));
    }
    return m;
}

TEST_F(TacGroup, TheServerTakesAGroupMessageOnlyWithinItsBounds)
{
    // Ships of a network game carry object IDs, whose low 16 bits the messages name.
    TShip* a = Ship(0, 100.0f, {}, false);
    TShip* b = Ship(0, 100.0f, {}, false);
    a->AssignObjectId(0);
    b->AssignObjectId(0);
    const uint16_t na = uint16_t(a->ScriptId() & 0xFFFF), nb = uint16_t(b->ScriptId() & 0xFFFF);
    // Two kinds of trouble are told apart. A 0 or an unknown number ends the list but the message
    // still counts as taken, even if valid numbers follow; a bad count, race, index or length
    // refuses it as a whole. A count of 200 is refused, not cut down to 16.
    struct Case {
        const char* What;
        std::vector<uint8_t> Message;
        int SenderRace;
        bool Taken;
        int Ships;
    } cases[] = {
        {"two ships", GroupMessage(0, 1, 2, {na, nb}), 0, true, 2},
        {"the count stops the list", GroupMessage(0, 1, 1, {na, nb}), 0, true, 1},
        {"a 0 stops the list", GroupMessage(0, 1, 2, {0, nb}), 0, true, 0},
        {"an unknown number stops the list", GroupMessage(0, 1, 2, {0x7FF0, na}), 0, true, 0},
        {"a count beyond the 16 numbers", GroupMessage(0, 1, 200, {na, nb}), 0, false, 0},
        {"another race's group", GroupMessage(2, 1, 2, {na, nb}), 0, false, 0},
        {"a fifth group", GroupMessage(0, 4, 2, {na, nb}), 0, false, 0},
        {"a short message", std::vector<uint8_t>(9, 0), 0, false, 0},
    };
    for (const Case& c : cases) {
        // Clears the group of the case before, so that a group found afterwards was made by this
        // message. Deleting null is harmless, and the destructor empties the slot in the table.
        delete Scene->Groups[0][1];
        LogCapture log("group_message");
        const bool taken = ApplyGroupMessage(Scene.get(), c.Message.data(), c.Message.size(), c.SenderRace);
        EXPECT_EQ(taken, c.Taken) << c.What;
        TGroup* group = Scene->Groups[0][1];
        if (c.Taken) {
            ASSERT_NE(group, nullptr) << c.What;
            EXPECT_EQ(group->Ships.Count, c.Ships) << c.What;
        } else {
            EXPECT_EQ(group, nullptr) << c.What;
            EXPECT_NE(log.Text().find("Group message refused"), std::string::npos) << c.What;
        }
    }
}

}  // namespace
