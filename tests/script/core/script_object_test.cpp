// Script values and objects: IDs and the register, scopes, selections, variables and names.
#include "script/core/script_object.h"

#include <gtest/gtest.h>

#include "basic/math/random.h"
#include "script/core/script.h"

namespace {

// Every test starts from an empty register so that the IDs it expects are the ones given.
class ScriptObjectTest : public testing::Test {
protected:
    void SetUp() override { cScriptObject::ClearRegistry(); }
};

TEST_F(ScriptObjectTest, PlainNumbersAndUnknownIdsNameNoObject)
{
    cScriptObject a;
    EXPECT_EQ(cScriptObject::FromValue(0.0f), nullptr);
    EXPECT_EQ(cScriptObject::FromValue(-1.0f), nullptr);
    EXPECT_EQ(cScriptObject::FromValue(12345.0f), nullptr);
    EXPECT_EQ(cScriptObject::IdValue(nullptr), 0.0f);
    EXPECT_EQ(ValueBits(-3.4028235e38f), 0xFF7FFFFFu);
    EXPECT_TRUE(IsObjectRef(-3.4028235e38f));
    // These are the bits 0xFF7FFFFF, which pass the test for a reference, yet no object has that
    // ID. FromValue must therefore look in the register and not only at the bits.
    EXPECT_EQ(cScriptObject::FromValue(-3.4028235e38f), nullptr);
    EXPECT_EQ(cScriptObject::FromValue(cScriptObject::IdValue(&a)), &a);
    // An ID has the sign bit set and so is a negative number as a float; truth means other than 0,
    // not above 0.
    EXPECT_TRUE(IsTrue(cScriptObject::IdValue(&a))) << "references count as true";
}

TEST_F(ScriptObjectTest, IdsCountFromOneAndStartAgainAfterClearing)
{
    {
        cScriptObject a, b;
        EXPECT_EQ(a.Id(), 0xF0000001u);
        EXPECT_EQ(b.Id(), 0xF0000002u);
    }
    cScriptObject::ClearRegistry();
    cScriptObject c;
    EXPECT_EQ(c.Id(), 0xF0000001u);
}

TEST_F(ScriptObjectTest, ObjectIdReplacesVarsIdAndRenumberingTakesItAway)
{
    cScriptObject a, b, c, d, e;
    ASSERT_EQ(e.Id(), 0xF0000005u);
    // An argument of 0 asks for the next number of the object IDs, which have their own range and
    // counter from 0xF8000001. The object gives up its VarsID, as it has one ID at a time.
    e.AssignObjectId(0);
    EXPECT_EQ(e.Id(), 0xF8000001u);
    EXPECT_EQ(cScriptObject::FromId(0xF0000005u), nullptr);
    EXPECT_EQ(cScriptObject::FromId(0xF8000001u), &e);

    cScriptObject::RenumberIds();
    EXPECT_EQ(e.Id(), 0u);
    EXPECT_EQ(cScriptObject::FromId(0xF8000001u), nullptr);
    EXPECT_EQ(a.Id(), 0xF0000001u) << "VarsIDs stay";
    e.AssignObjectId(0);
    EXPECT_EQ(e.Id(), 0xF8000001u) << "the object-ID counter started again";
}

TEST_F(ScriptObjectTest, ResetIdsFollowsTheHighestIdInUse)
{
    cScriptObject a;
    a.AssignVarsId(40);
    cScriptObject b;
    // AssignVarsId takes a bare number and puts it into the 0xF0000000 range: 40 is 0x28, so the
    // next object gets 0x29.
    EXPECT_EQ(b.Id(), 0xF0000029u) << "the counter was raised to 40";
    cScriptObject::ClearRegistry();
    a.AssignVarsId(7);
    // ResetIds follows the highest number in use, here the 7 of a, so c gets 8.
    cScriptObject::ResetIds();
    cScriptObject c;
    EXPECT_EQ(c.Id(), 0xF0000008u);
}

TEST_F(ScriptObjectTest, ObjectsMadeWhileLoadingGetIdsAfterEveryIdRead)
{
    // Objects that live as long as the program (another suite's global variables) lost their IDs to
    // the cleared register too; they were made first, so they take the first numbers after the read.
    const uint32_t older = uint32_t(cScriptObject::ObjectCount());
    cScriptObject::SetLoading(true);
    cScriptObject fromFile, notNamed;
    EXPECT_EQ(notNamed.Id(), 0u);
    fromFile.AssignVarsId(0xF0000030u);
    cScriptObject::SetLoading(false);
    cScriptObject::RenumberVarsIds();
    EXPECT_EQ(fromFile.Id(), 0xF0000030u);
    // The read gave out 0x30, so renumbering starts at 0x31. Two older objects, for example, would
    // take 0x31 and 0x32, and notNamed would get 0x33.
    EXPECT_EQ(notNamed.Id(), 0xF0000031u + older);
    EXPECT_EQ(cScriptObject::FromId(0xF0000031u + older), &notNamed);
}

TEST_F(ScriptObjectTest, DestroyedObjectsLeaveTheRegisterAndEveryScope)
{
    // What the scopes held before (another suite's global variables stay on U for the program's life).
    cScriptObject* const globals = ScopeObject(ScopeU);
    cScriptObject* const self = ScopeObject(ScopeS);
    float ref = 0;
    {
        cScriptObject gone('U');
        gone.PushScope();
        // The value outlives the object it names. It is looked up again below, where it must give
        // null instead of a pointer to the destroyed object.
        ref = cScriptObject::IdValue(&gone);
        // gone stands on two scopes, U and S, so its destruction has to take it off both.
        PushScope(&gone, 'S');
        ASSERT_EQ(ScopeObject(ScopeU), &gone);
    }
    EXPECT_EQ(cScriptObject::FromValue(ref), nullptr);
    EXPECT_EQ(ScopeObject(ScopeU), globals) << "U is never popped, but a destroyed object is no scope's current";
    EXPECT_EQ(ScopeObject(ScopeS), self);
}

TEST_F(ScriptObjectTest, EventScopeKeepsTheEnclosingEventInP)
{
    ScriptArgs a, b, c;
    PushScope(&a, 'E');
    EXPECT_EQ(ScopeObject(ScopeE), &a);
    EXPECT_EQ(ScopeObject(ScopeP), nullptr);
    PushScope(&b, 'e');
    EXPECT_EQ(ScopeObject(ScopeE), &b);
    EXPECT_EQ(ScopeObject(ScopeP), &a);
    // With a, b and c pushed, E is c and P is the one directly below, b. Each pop moves both down
    // one step, until P is empty again with only a left.
    PushScope(&c, 'E');
    EXPECT_EQ(ScopeObject(ScopeP), &b);
    PopScope(&c, 'E');
    EXPECT_EQ(ScopeObject(ScopeE), &b);
    EXPECT_EQ(ScopeObject(ScopeP), &a);
    PopScope(&b, 'E');
    EXPECT_EQ(ScopeObject(ScopeE), &a);
    EXPECT_EQ(ScopeObject(ScopeP), nullptr);
    PopScope(&a, 'E');
    EXPECT_EQ(ScopeObject(ScopeE), nullptr);
}

TEST_F(ScriptObjectTest, UStaysAndOtherLettersMapToNoScope)
{
    ScriptArgs u('U');
    u.PushScope();
    PopScope(&u, 'U');
    EXPECT_EQ(ScopeObject(ScopeU), &u);
    EXPECT_EQ(ScopeIndexOf('x'), ScopeNone);
    EXPECT_EQ(ScopeIndexOf('o'), ScopeO);
    ScriptArgs d;
    PushScope(&d, 'D');
    EXPECT_EQ(ScopeObject(ScopeD), &d) << "D can be pushed by code, but no script does";
    PopScope(&d, 'D');
    EXPECT_EQ(ScopeObject(ScopeD), nullptr);
}

TEST_F(ScriptObjectTest, NamesAndTexts)
{
    ScriptArgs u('U');
    cScriptObject plain;
    EXPECT_STREQ(u.Name(), "U");
    EXPECT_STREQ(plain.Name(), "???");
    EXPECT_EQ(plain.Text(), "vars/???");
    cScript script;
    script.Name = "patrol";
    script.Attach(&plain);
    EXPECT_STREQ(plain.Name(), "patrol");
    EXPECT_EQ(ValueToText(2.5f), "2.5");
    EXPECT_EQ(ValueToText(cScriptObject::IdValue(&plain)), "vars/patrol");
    script.Detach();
}

TEST_F(ScriptObjectTest, VariablesIgnoreCase)
{
    ScriptArgs args;
    args.SetVar("Speed", 3.0f);
    args.SetVar("speed", 4.0f);
    EXPECT_EQ(args.Vars().size(), 1u);
    EXPECT_EQ(args.GetVal("SPEED"), 4.0f);
    float v = -1.0f;
    EXPECT_FALSE(args.GetVar("missing", v));
    EXPECT_EQ(v, -1.0f) << "a missing variable leaves the output untouched";
    EXPECT_EQ(args.GetVal("missing"), 0.0f);
    cScriptObject plain;
    plain.SetVar("x", 1.0f);
    EXPECT_EQ(plain.GetVal("x"), 0.0f) << "a plain object keeps no variables";
}

TEST_F(ScriptObjectTest, SelectionsAreNumberedAndHoldAtMost256Items)
{
    cScriptObject o;
    EXPECT_EQ(o.NextSelectionNumber(), -999999);
    cSelection* s = o.GetSelection(4);
    EXPECT_EQ(o.GetSelection(4), s);
    // The next number follows the highest in use, not the latest made: after 4 and -2 it is 5.
    o.GetSelection(-2);
    EXPECT_EQ(o.NextSelectionNumber(), 5);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(s->Add(0xF0000000u + uint32_t(i), 1.0f));
    // The selection is full after 256 items, so the 257th is refused by the return value and the
    // count stays.
    EXPECT_FALSE(s->Add(1, 1.0f));
    EXPECT_EQ(s->count, 256);
    o.DeleteSelection(4);
    EXPECT_EQ(o.FindSelection(4), nullptr);
}

TEST_F(ScriptObjectTest, RandomItemFollowsTheWeights)
{
    cSelection s;
    EXPECT_EQ(RandomItem(s), 0.0f);
    s.Add(0xF0000011u, 1.0f);
    s.Add(0xF0000022u, 3.0f);
    // The draw r = R / 32768 picks the first item below 0.25 and the second from there on.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SeedRandom(seed);
        const float r = float(Rand()) / 32768.0f;
        // Seeding again with the same number makes RandomItem repeat the draw just taken. The
        // weights 1 and 3 add up to 4, so the first item's share is 1 / 4 = 0.25.
        SeedRandom(seed);
        const uint32_t expected = r < 0.25f ? 0xF0000011u : 0xF0000022u;
        EXPECT_EQ(ValueBits(RandomItem(s)), expected) << "r = " << r;
    }
    cSelection zero;
    zero.Add(0xF0000033u, 0.0f);
    EXPECT_EQ(RandomItem(zero), 0.0f) << "zero weights hit nothing";
}

}  // namespace

// A network session names objects by the low 16 bits of their numbers. With the numbers kept below
// 65,536, 70,000 objects made and destroyed one after another beside two that live all along never
// share a network number with a live object, and none gets number 0.
TEST(ScriptObjectNumbers, ALongRunningSessionNeverRepeatsALiveNumber)
{
    cScriptObject::ClearRegistry();
    cScriptObject::SetObjectNumberLimit(0xFFFF);
    cScriptObject first, second;
    first.AssignObjectId(0);
    second.AssignObjectId(0);
    const uint32_t a = first.Id() & 0xFFFFu, b = second.Id() & 0xFFFFu;
    int clashes = 0, zeros = 0;
    // 70,000 rounds are more than the 65,535 numbers available, so the numbering has to come round
    // at least once and step over 0 and the two still held. Each o is destroyed at the end of its
    // round, which frees its number.
    for (int i = 0; i < 70000; ++i) {
        cScriptObject o;
        o.AssignObjectId(0);
        const uint32_t n = o.Id() & 0xFFFFu;
        clashes += n == a || n == b;
        zeros += n == 0;
        EXPECT_EQ(cScriptObject::FromId(o.Id()), &o);
    }
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(zeros, 0);
    EXPECT_EQ(cScriptObject::FromId(first.Id()), &first);
    EXPECT_EQ(cScriptObject::FromId(second.Id()), &second);
    // The limit is shared by the whole program, so it is set back for the tests that follow.
    cScriptObject::SetObjectNumberLimit(0);
    cScriptObject::ClearRegistry();
}
