// The selection functions on a small scene: filling from the battle, the universe tree and a ship's
// devices, the list operations with their documented results, and selections changed by the
// expressions run for their own items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/script/script_scene.h"
#include "tactical/script/selection_functions.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"
#include "universe/entities/ship.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

class SelectionTest : public TacticalTest {
protected:
    SelectionTest()
    {
        RegisterSelectionFunctions();
        Context = std::make_unique<ScriptArgs>();
        for (int i = 0; i < 3; ++i) {
            Items.push_back(std::make_unique<ScriptArgs>());
            Items.back()->SetVar("w", float(i + 1));
            Context->SetVar(std::string(1, char('a' + i)).c_str(), cScriptObject::IdValue(Items.back().get()));
        }
    }
    ~SelectionTest() override { SetScriptScene(nullptr); }

    float Run(const std::string& text) { return Eval(text, Context.get()); }
    float Id(int i) const { return cScriptObject::IdValue(Items[size_t(i)].get()); }
    // The selection's items as indexes of Items (-1 for anything else).
    std::vector<int> Held(int32_t number)
    {
        std::vector<int> out;
        cSelection* s = Context->GetSelection(number);
        for (int32_t i = 0; i < s->count; ++i) {
            int found = -1;
            for (size_t k = 0; k < Items.size(); ++k)
                if (s->items[i].id == ValueBits(Id(int(k))))
                    found = int(k);
            out.push_back(found);
        }
        return out;
    }

    std::unique_ptr<ScriptArgs> Context;
    std::vector<std::unique_ptr<ScriptArgs>> Items;
};

TEST_F(SelectionTest, ListOperationsGiveTheirDocumentedResults)
{
    EXPECT_EQ(Run("getfreesel()"), -999999.0f);
    EXPECT_EQ(Run("additem(1, a)"), 1.0f);
    EXPECT_EQ(Run("additem(1, a)"), 0.0f);  // already held
    EXPECT_EQ(Run("additem(1, 12345)"), 0.0f);  // names no object
    EXPECT_EQ(Run("additem(1, b) + additem(1, c)"), 2.0f);
    EXPECT_EQ(Held(1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Run("getfreesel()"), 2.0f);

    EXPECT_EQ(Run("inselection(1, b)"), 1.0f);
    EXPECT_EQ(Run("indexof(1, c)"), 2.0f);
    EXPECT_EQ(Run("indexof(1, 5)"), -1.0f);
    EXPECT_EQ(Run("pickfirst(1)"), Id(0));
    EXPECT_EQ(Run("pickn(1, 1)"), Id(1));
    EXPECT_EQ(Run("pickn(1, 256)"), 0.0f);
    EXPECT_EQ(Run("pickmax(1, S.w)"), Id(2));
    EXPECT_EQ(Run("numof(1)"), 3.0f);

    // The first item is replaced by the last.
    EXPECT_EQ(Run("removefirst(1)"), 1.0f);
    EXPECT_EQ(Held(1), (std::vector<int>{2, 1}));
    EXPECT_EQ(Run("removefirst(7)"), 0.0f);

    // copyif walks its source backwards; addlist skips what is held; sublist takes out.
    EXPECT_EQ(Run("copyif(2, 1, 1)"), 2.0f);
    EXPECT_EQ(Held(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(Run("additem(3, a) + addlist(3, 2)"), 4.0f);
    EXPECT_EQ(Held(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Run("sublist(3, 2)"), 1.0f);
    EXPECT_EQ(Held(3), (std::vector<int>{0}));
    EXPECT_EQ(Run("copy(4, 1)"), 2.0f);
    EXPECT_EQ(Held(4), (std::vector<int>{2, 1}));

    // deselect removes the items whose condition holds.
    EXPECT_EQ(Run("deselect(4, S.w > 2)"), 1.0f);
    EXPECT_EQ(Held(4), (std::vector<int>{1}));

    // selweightmul then maxlist: weights and keys.
    EXPECT_EQ(Run("selweightmul(1, 3, S.w = 3)"), 1.0f);
    EXPECT_EQ(Context->GetSelection(1)->items[0].weight, 3.0f);
    EXPECT_EQ(Context->GetSelection(1)->items[1].weight, 1.0f);
    EXPECT_EQ(Run("additem(5, a) + additem(5, b) + additem(5, c)"), 3.0f);
    EXPECT_EQ(Run("maxlist(5, 3, S.w)"), 3.0f);  // n not below the count: unchanged
    EXPECT_EQ(Held(5), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Run("maxlist(5, 2, S.w)"), 2.0f);
    EXPECT_EQ(Held(5), (std::vector<int>{2, 1}));

    EXPECT_EQ(Run("deleteselect(5) + Allnumof(5)"), 1.0f);
    EXPECT_EQ(Run("removeitem(1, c)"), 1.0f);
    EXPECT_EQ(Held(1), (std::vector<int>{1}));
}

TEST_F(SelectionTest, ItemsOfObjectsThatAreGoneAreNotLive)
{
    EXPECT_EQ(Run("additem(1, a) + additem(1, b) + additem(1, c)"), 3.0f);
    Items[1].reset();
    EXPECT_EQ(Run("numof(1)"), 2.0f);
    EXPECT_EQ(Run("Allnumof(1)"), 3.0f);
    EXPECT_EQ(Run("pickn(1, 1)"), 0.0f);
    EXPECT_EQ(Run("maxlist(1, 2, S.w)"), 2.0f);
    EXPECT_EQ(Held(1), (std::vector<int>{2, 0}));
}

TEST_F(SelectionTest, SelectionsAsArraysOfNumbers)
{
    EXPECT_EQ(Run("getfreesel()"), -999999.0f);
    EXPECT_EQ(Run("dim(-999999, 3)"), 1.0f);
    EXPECT_EQ(Run("getfreesel()"), -999998.0f);
    EXPECT_EQ(Run("setn(7, 2, 42.5)"), 42.5f);
    EXPECT_EQ(Run("getn(7, 2)"), 42.5f);  // beyond the count: as last written
    EXPECT_EQ(Run("Allnumof(7)"), 0.0f);
    EXPECT_EQ(Run("dim(7, 2) + inselection(7, 42.5) + indexof(7, 42.5)"), 0.0f);  // beyond the count
    EXPECT_EQ(Run("dim(7, 3)"), 1.0f);  // the new item gets id 0
    EXPECT_EQ(Run("getn(7, 2) + setn(7, 1, 42.5) + inselection(7, 42.5) + indexof(7, 42.5)"), 44.5f);
    EXPECT_EQ(Run("dim(7, 1000) + Allnumof(7)"), 257.0f);  // limited to 256
    EXPECT_EQ(Run("dim(7, -4) + Allnumof(7)"), 1.0f);
    // Outside the item block nothing is read or stored, and the log says so.
    LogCapture log("selection_items");
    EXPECT_EQ(Run("setn(7, 256, 3)"), 3.0f);
    EXPECT_EQ(Run("getn(7, 256) + getn(7, -1)"), 0.0f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("\"setn\" (line 1): item 256 is outside 0..255: nothing stored"), std::string::npos) << text;
    EXPECT_NE(text.find("\"getn\" (line 1): item -1 is outside 0..255"), std::string::npos) << text;
}

TEST_F(SelectionTest, ExpressionsThatDeleteTheirOwnSelectionStopTheWalk)
{
    EXPECT_EQ(Run("additem(1, a) + additem(1, b) + additem(1, c)"), 3.0f);
    EXPECT_EQ(Run("execlist(1, n := n + 1 + deleteselect(1))"), 1.0f);
    float n = 0;
    ASSERT_TRUE(Context->GetVar("n", n));
    EXPECT_EQ(n, 2.0f);  // one item ran; the selection was gone after it
    EXPECT_EQ(Run("additem(1, a) + additem(1, b)"), 2.0f);
    EXPECT_EQ(Run("deselect(1, deleteselect(1))"), 0.0f);
    EXPECT_EQ(Run("additem(2, a) + additem(2, b)"), 2.0f);
    // Items appended by the expression are visited too.
    EXPECT_EQ(Run("execlist(2, if(S:this = a, additem(2, c), 0))"), 1.0f);
    EXPECT_EQ(Held(2), (std::vector<int>{0, 1, 2}));
}

TEST_F(SelectionTest, FillingFromTheBattleTheUniverseAndAShip)
{
    // Without a battle the selection stays empty.
    EXPECT_EQ(Run("select(1, 1)"), 0.0f);
    EXPECT_EQ(Run("selectex(1, 1)"), 0.0f);

    SetScriptScene(Scene.get());
    UShip* u1 = NewUShip(1, 0, true);
    UShip* u2 = NewUShip(1, 1);
    UShip* wreck = NewUShip(1, 1);
    wreck->Behaviour = BehaviourWreck;
    TShip* t1 = ModelessShip(u1);
    TShip* t2 = ModelessShip(u2);
    TShip* t3 = ModelessShip(wreck);
    // t2 is a craft in flight (its universe ship marked as a craft's); both have AI units.
    t2->CraftKind = 1;
    u2->Behaviour = 3;
    t1->AIUnitIndex = Scene->TakeAIUnitIndex();
    t2->AIUnitIndex = Scene->TakeAIUnitIndex();
    Context->SetVar("s1", cScriptObject::IdValue(t1));
    for (TShip* t : {t1, t2, t3})
        Scene->ScriptObjects.Add(static_cast<cScriptObject*>(t));

    EXPECT_EQ(Run("selectShips(1, 1)"), 1.0f);  // not the craft, not the wreck
    EXPECT_EQ(Run("selectBoats(1, 1)"), 1.0f);
    EXPECT_EQ(Run("pickfirst(1)"), cScriptObject::IdValue(t2));
    EXPECT_EQ(Run("selectShips(1, S:this != s1)"), 0.0f);
    EXPECT_EQ(Run("selectex(S:this = s1, hits := hits + 1)"), 1.0f);

    ASSERT_GT(t1->Devices.Count, 0);
    EXPECT_EQ(Run("selectDevices(2, s1, 1)"), float(t1->Devices.Count));
    EXPECT_EQ(Run("GetDevices(s1, 3)"), float(t1->Devices.Count));
    EXPECT_EQ(Run("selectDevices(2, 5, 1)"), 0.0f);  // no ship: the selection is left alone
    EXPECT_EQ(Run("Allnumof(2)"), float(t1->Devices.Count));
    EXPECT_EQ(Run("GetDevices(5, 3)"), 0.0f);  // no ship: emptied
    EXPECT_EQ(Run("Allnumof(3)"), 0.0f);

    // More than 256 objects in the battle: the selection stops at 256.
    std::vector<std::unique_ptr<ScriptArgs>> many(300);
    for (auto& m : many) {
        m = std::make_unique<ScriptArgs>();
        Scene->ScriptObjects.Add(static_cast<cScriptObject*>(m.get()));
    }
    {
        LogCapture log("selection_full");
        EXPECT_EQ(Run("select(4, 1)"), 256.0f);
        EXPECT_EQ(Run("additem(4, a)"), 1.0f) << "a full selection still answers 1";
        EXPECT_EQ(Run("Allnumof(4)"), 256.0f);
        const std::string text = log.Text();
        EXPECT_NE(text.find("\"select\" (line 1): selection 4 is full (256 items): "), std::string::npos) << text;
        EXPECT_NE(text.find("\"additem\" (line 1): selection 4 is full (256 items): 1 more not added"),
                  std::string::npos)
            << text;
    }
    for (auto& m : many)
        Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(m.get()));
    for (TShip* t : {t1, t2, t3})
        Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(t));

    // The universe tree: uSelect goes deep, uSelectNR only to the children; no object: the universe.
    Context->SetVar("port", cScriptObject::IdValue(Port));
    EntityList below;
    Port->CollectDescendants(below);
    EXPECT_EQ(Run("uSelect(5, port, 1)"), float(1 + below.size()));
    EXPECT_EQ(Run("uSelectNR(5, port, 1)"), 4.0f);
    EXPECT_EQ(Run("uSelectNR(5, 0, S:this = port)"), 1.0f);
    // FindR keeps what the selection holds and takes a condition of exactly 1.
    EXPECT_EQ(Run("FindNR(5, port, 2)"), 1.0f);
    EXPECT_EQ(Run("FindNR(5, port, 1)"), 4.0f);
}

// A mission's tally of the ships still fighting ("selectShips") counts what the ship's own "ship"
// property says is one: an ordinary ship with an AI unit that is not going down. Crafts in flight,
// ships exploding, wrecks and ships without an AI unit are left out.
TEST_F(SelectionTest, SelectShipsCountsOnlyShipsStillFighting)
{
    SetScriptScene(Scene.get());
    struct Case {
        const char* what;
        int32_t behaviour;
        int32_t craftKind;
        int32_t condition;
        bool unit;
        bool counted;
    };
    const Case cases[] = {
        {"an ordinary ship", BehaviourShip, 0, 0, true, true},
        {"a craft in flight", 3, 5, 0, true, false},
        {"a ship exploding", BehaviourShip, 0, 1, true, false},
        {"a ship in its last explosion", BehaviourShip, 0, 2, true, false},
        {"a wreck", BehaviourWreck, 0, 0, true, false},
        {"a ship without an AI unit", BehaviourShip, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UShip* u = NewUShip(1, 1);
        u->Behaviour = c.behaviour;
        TShip* t = ModelessShip(u);
        t->CraftKind = c.craftKind;
        t->State.Condition = c.condition;
        if (c.unit)
            t->AIUnitIndex = Scene->TakeAIUnitIndex();
        Context->SetVar("t", cScriptObject::IdValue(t));
        EXPECT_EQ(Run("selectShips(6, S:this = t)"), c.counted ? 1.0f : 0.0f);
    }
}

TEST_F(SelectionTest, ArgumentsOfTheWrongKindAreRefusedAtCompileTime)
{
    RegisterSelectionFunctions();
    struct Case {
        const char* text;
        bool compiles;
    } cases[] = {
        {"additem(1, a)", true},        {"additem('x', a)", false}, {"execlist(1, 5)", false},
        {"execlist(1, S.w)", true},     {"pickmax(1, 'w')", true},  {"getfreesel(1)", false},
        {"selectex(1)", false},         {"dim(1)", false},          {"FindR(1, a, 1)", true},
        {"selectDevices(1, 2)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compiles(c.text), c.compiles) << c.text;
}

}  // namespace
