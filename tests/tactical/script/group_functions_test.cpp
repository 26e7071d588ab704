// The ship group script functions on ships set up from the data set's models: split and united ships
// through selections (and a split repeated on the same ship), waiting ships and fleets brought into the
// battle, jump-ins and arrangements at fleet entries, the field of distant lights, the campaign's class
// and tech changes, and the failure values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/fleet/tformation.h"
#include "tactical/script/group_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/script/selection_functions.h"
#include "tactical/ship/fleet_fixture.h"
#include "universe/definitions/theory.h"
#include "universe/entities/location_kinds.h"

namespace {

class GroupFunctionsTest : public FleetTest {
protected:
    GroupFunctionsTest()
    {
        RegisterSelectionFunctions();
        RegisterGroupFunctions();
        SetScriptScene(Scene.get());
        Context = std::make_unique<ScriptArgs>();
    }
    ~GroupFunctionsTest() override { SetScriptScene(nullptr); }
    float Run(const std::string& text) { return script_test::Eval(text, Context.get()); }
    void Set(const char* name, cScriptObject* o) { Context->SetVar(name, cScriptObject::IdValue(o)); }
    cSelection* Selection(int32_t number) { return Context->FindSelection(number); }
    TShip* ShipAt(int32_t number, int32_t index)
    {
        cSelection* s = Selection(number);
        cScriptObject* o = s && index < s->count ? cScriptObject::FromId(s->items[index].id) : nullptr;
        return o ? o->AsShip() : nullptr;
    }

    std::unique_ptr<ScriptArgs> Context;
};

TEST_F(GroupFunctionsTest, SplitAndUniteThroughSelections)
{
    TShip* a = Ship(2, 1);
    TShip* b = Ship(1, 1);
    ASSERT_TRUE(a && b);
    Set("a", a);
    Set("b", b);
    LogCapture log("group_split");
    EXPECT_EQ(Run("splitShip(a, 3, 4, 5)"), 1.0f);
    ASSERT_NE(Selection(5), nullptr);
    ASSERT_EQ(Selection(5)->count, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(ShipAt(5, i), nullptr);
        EXPECT_EQ(ShipAt(5, i)->Class(), &U->ShipClasses[4]);
        EXPECT_EQ(Selection(5)->items[i].weight, 1.0f);
    }
    EXPECT_EQ(a->MarkedForDeletion, 1);
    // A split ship is on its way out: splitting it again, even a thousand times, makes nothing more.
    const int32_t ships = Scene->ActiveShips.Count;
    EXPECT_EQ(Run("i := 0; n := 0; while(i < 1000, n := n + splitShip(a, 2, 4, 6) + 0 * (i := i + 1)); n"), 0.0f);
    EXPECT_EQ(Scene->ActiveShips.Count, ships);
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"splitShip(b, 1000, 4, 1)", 0}, {"splitShip(b, 0, 4, 1)", 0},     {"splitShip(b, 2, 251, 1)", 0},
        {"splitShip(b, 2, 77, 1)", 0},   {"splitShip(12345, 2, 4, 1)", 0}, {"uniteShips(77, 3)", 0},
        {"uniteShips(5, 251)", 0},       {"addRodadErezid(-1)", 0},        {"addRodadErezid(100000)", 0},
        {"addRodadErezid(40)", 1},       {"jumpInShips(5, 9)", 0},         {"arrangeShips(5, 0, -1)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(b->MarkedForDeletion, 0);

    // Uniting: items that name a ship already leaving the battle are passed over; the parts become one.
    EXPECT_EQ(Run("additem(5, a)"), 1.0f);
    const float united = Run("uniteShips(5, 3)");
    ASSERT_NE(united, 0.0f);
    cScriptObject* o = cScriptObject::FromValue(united);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->AsShip(), nullptr);
    EXPECT_EQ(o->AsShip()->Class(), &U->ShipClasses[3]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ShipAt(5, i)->MarkedForDeletion, 1);
    EXPECT_EQ(Run("uniteShips(5, 3)"), 0.0f) << "the united parts are gone";

    // A split without a selection (negative number) makes the ships and touches no selection.
    EXPECT_EQ(Run("splitShip(b, 2, 4, -1)"), 1.0f);
    EXPECT_EQ(Selection(-1), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Script function \"splitShip\" (line 1): count 1000 is outside 1..64"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Script function \"uniteShips\" (line 1): the selection holds no ship"), std::string::npos)
        << text;
}

TEST_F(GroupFunctionsTest, ShipsAndFleetsAppearAndJumpIn)
{
    // A waiting universe ship enters the battle; a place only moves under the battle's location.
    UShip* waiting = NewUShip(1, 1, true);
    auto* depot = new ULocation();
    depot->InitKind();
    depot->SetParent(U.get(), 0);
    waiting->SetParent(depot, 0);
    waiting->FromMission = 1;
    Set("w", waiting);
    const float id = Run("appear(w)");
    ASSERT_NE(id, 0.0f);
    EXPECT_EQ(waiting->Parent(), Port);
    EXPECT_EQ(Scene->FindShipByUShip(waiting, false), cScriptObject::FromValue(id));
    const int32_t active = Scene->ActiveShips.Count;
    EXPECT_EQ(Run("appear(w)"), id) << "a ship already in the battle is not made twice";
    EXPECT_EQ(Scene->ActiveShips.Count, active);
    auto* place = new ULocation();
    place->InitKind();
    place->SetParent(depot, 0);
    place->FromMission = 1;
    Set("p", place);
    EXPECT_EQ(Run("appear(p)"), 1.0f);
    EXPECT_EQ(place->Parent(), Port);

    // A fleet's ships enter and fill the selection, which is emptied first.
    auto* fleet = new UFleet();
    fleet->InitKind();
    fleet->SetParent(depot, 0);
    NewUShip(2, 1, true)->SetParent(fleet, 0);
    NewUShip(4, 1, true)->SetParent(fleet, 0);
    Set("f", fleet);
    EXPECT_EQ(Run("additem(3, w)"), 1.0f);
    EXPECT_EQ(Run("appearFleet(f, 3)"), 1.0f);
    EXPECT_EQ(fleet->Parent(), Port);
    ASSERT_EQ(Selection(3)->count, 2);
    EXPECT_EQ(ShipAt(3, 0)->Class(), &U->ShipClasses[2]);
    EXPECT_EQ(ShipAt(3, 1)->Class(), &U->ShipClasses[4]);
    EXPECT_EQ(Run("appearFleet(w, 3) + appear(12345)"), 0.0f);

    // The selection jumps in at a random side (entry 0) as one formation, and stands arranged.
    const int32_t formations = Scene->Formations.Count;
    EXPECT_EQ(Run("jumpInShips(3, 0)"), 1.0f);
    EXPECT_EQ(Scene->Formations.Count, formations + 1);
    EXPECT_NE(ShipAt(3, 0)->Formation, nullptr);
    EXPECT_EQ(Run("arrangeShips(3, w, 0)"), 1.0f);
    EXPECT_EQ(Run("jumpInShips(99, 0)"), 0.0f) << "an empty selection";
}

TEST_F(GroupFunctionsTest, CampaignClassesAndTechCategories)
{
    UShip* one = NewUShip(2, 1);
    UShip* two = NewUShip(2, 0);
    UShip* other = NewUShip(1, 0);
    Set("one", one);
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"changeshipclass(3, 251)", 0}, {"changeshipclass(-1, 3)", 0},  {"changeshipclass(2, 77)", 0},
        {"changeshipclass(2, 3)", 2},   {"changeshipclass(2, 3)", 0},   {"setTechCat(one, 200, 1)", 0},
        {"setTechCat(one, -1, 1)", 0},  {"setTechCat(12345, 1, 1)", 0}, {"setTechCat(one, 3, 40)", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(one->Class, &U->ShipClasses[3]);
    EXPECT_EQ(two->Class, &U->ShipClasses[3]);
    EXPECT_EQ(other->Class, &U->ShipClasses[1]);
    EXPECT_EQ(one->TechCat, &U->TechCategories[3]);
    EXPECT_EQ(one->TechPoints, 40u);
    one->TechPointsScanned = 9;
    EXPECT_EQ(Run("resetTheoryPoints(one)"), 1.0f);
    EXPECT_EQ(one->TechPointsScanned, 0u);
    EXPECT_EQ(Run("setTechCat(one, 0, 5)"), 1.0f);
    EXPECT_EQ(one->TechCat, nullptr);
    EXPECT_EQ(Run("resetTheoryPoints(0)"), 0.0f);
}

}  // namespace
