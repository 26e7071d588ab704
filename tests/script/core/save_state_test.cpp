// Script state in saved games: object lines, rule flags, machines and typed values written and read
// back, and bad save sections refused with their input errors.
#include <gtest/gtest.h>

#include <limits>

#include "script/core/script_timer.h"
#include "script/script_fixture.h"
#include "script/units/script_machine.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

// The variables are set as b, then A, and expected as A, then b, so the order in the text comes
// from the names and not from the calls. Each value is written as the bits of its float: 1.0 is
// 0x3F800000 and 2.0 is 0x40000000.
TEST(ScriptSave, VariablesAreWrittenInNameOrderAsBits)
{
    LooseChain chain("save_vars");
    cScriptObject::ClearRegistry();
    ScriptArgs args;
    args.SetVar("b", 2.0f);
    args.SetVar("A", 1.0f);
    const std::string text = WriteToText(chain, [&](OutFile& out) { args.WriteBlock(out, "", "VARS"); });
    EXPECT_EQ(text, "\r\nVARS\r\n\tVarsID 0xF0000001\r\n\tvar A 0x3F800000\r\n\tvar b 0x40000000\r\nEND\r\n");
}

TEST(ScriptSave, ObjectsTimersAndSelectionsComeBackWithTheirIds)
{
    LooseChain chain("save_objects");
    cScriptObject::ClearRegistry();
    auto holder = std::make_unique<ScriptArgs>();
    auto target = std::make_unique<ScriptArgs>();
    // A variable refers to an object by holding its ID in the bits of a float. The reference
    // survives the save only if the target gets the same ID back.
    holder->SetVar("Target", cScriptObject::IdValue(target.get()));
    holder->SetVar("odd name", 0.1f);
    cSelection* sel = holder->GetSelection(3);
    sel->Add(target->Id(), 0.25f);
    auto timerArgs = std::make_unique<ScriptArgs>();
    timerArgs->SetVar("k", 5.0f);
    holder->AddTimer(std::make_unique<ScriptTimer>("ring \"loud\"", 1.5f, std::move(timerArgs)));
    const uint32_t holderId = holder->Id(), targetId = target->Id();
    const std::string text = WriteToText(chain, [&](OutFile& out) {
        holder->WriteBlock(out, "", "VARS");
        target->WriteBlock(out, "", "VARS");
    });

    // A load: the register is emptied, objects are made without IDs and take the saved ones.
    holder.reset();
    // The old pair must give up its IDs before the read, since a saved ID that a live object still
    // holds is refused as a duplicate.
    target.reset();
    cScriptObject::ClearRegistry();
    // While loading is on, the constructors below give no ID, so none of the three can take a
    // number that the file is about to hand out.
    cScriptObject::SetLoading(true);
    ScriptArgs h, t, unnamed;
    ReadFromText(chain, text, [&](InFile& in) {
        char word[64];
        // Read starts behind the block's keyword, so the caller takes the word VARS off the stream
        // first, once for each object and in the order they were written.
        in.ReadIdent(word, sizeof word);
        h.Read(in);
        in.ReadIdent(word, sizeof word);
        t.Read(in);
    });
    cScriptObject::SetLoading(false);
    cScriptObject::RenumberVarsIds();
    EXPECT_EQ(h.Id(), holderId);
    EXPECT_EQ(t.Id(), targetId);
    EXPECT_EQ(cScriptObject::FromValue(h.GetVal("target")), &t);
    EXPECT_EQ(h.GetVal("odd name"), 0.1f) << "bits come back exactly";
    EXPECT_GT(unnamed.Id(), std::max(holderId, targetId)) << "an object the file did not name gets a new ID";
    ASSERT_NE(h.FindSelection(3), nullptr);
    EXPECT_EQ(h.FindSelection(3)->items[0].id, targetId);
    EXPECT_EQ(h.FindSelection(3)->items[0].weight, 0.25f);
    ASSERT_EQ(h.Timers().size(), 1u);
    EXPECT_EQ(h.Timers()[0]->Name, "ring \"loud\"") << "a quote in a name cannot break the save";
    EXPECT_EQ(h.Timers()[0]->Time, 1.5f);
    EXPECT_EQ(h.Timers()[0]->Args->GetVal("k"), 5.0f);
}

// Indices in a save count the plain rules and the event rules separately: a is Rule 0, b is Rule 1
// and c is Event 0. The round trip puts m into a state and leaves idle in none.
const char* kScript = R"S(
name "story"
Rule Name a Action 1 END
Rule Name b Action 1 Disabled END
Rule Name c Event hit Action 1 END
machine "m"
    State one tick 2 Rule Name inner Event x Action 1 END END
    State two END
END
machine "idle" State only END END
)S";

TEST(ScriptSave, RuleFlagsAndMachinesRoundTrip)
{
    LooseChain chain("save_rules");
    auto s = ReadScript(chain, kScript);
    ScriptArgs owner;
    s->Attach(&owner);
    // Both plain rules now differ from the script text, which has a enabled and b disabled, while
    // c keeps its flag. So a and b must appear in the save and c must not.
    s->DisableRules("a");
    s->EnableRules("b");
    cScriptMachine* m = FindMachine(s.get(), "m");
    m->SetState(m->FindState("one"), nullptr);
    m->TimeToTick = 0.5f;
    m->SetVar("count", 3.0f);
    m->FindState("one")->RuleSet->DisableRules("inner");
    const std::string text = WriteToText(chain, [&](OutFile& out) { s->Write(out, "", "RULESET"); });
    EXPECT_NE(text.find("\tRule 0 0\r\n\tRule 1 1\r\n"), std::string::npos) << text;
    // One tab after the line break marks an event rule of the outer set. The inner rule's line
    // stands deeper, so it cannot match here, while the next search finds it by its last tab.
    EXPECT_EQ(text.find("\n\tEvent"), std::string::npos) << "unchanged rules write nothing";
    EXPECT_NE(text.find("\tEvent 0 0\r\n"), std::string::npos) << "the state's rule set writes its own";
    EXPECT_EQ(text.find("Active", text.find("MACHINE \"idle\"")), std::string::npos) << "an inactive machine";

    // The load: the old script goes, the register is emptied and the script is read again.
    s.reset();
    cScriptObject::ClearRegistry();
    cScriptObject::SetLoading(true);
    auto fresh = ReadScript(chain, kScript);
    ScriptArgs freshOwner;
    fresh->Attach(&freshOwner);
    // The saved block is laid over a freshly read script. It names rules by index and machines and
    // states by name, so both scripts must list their rules in the same order.
    ReadFromText(chain, text, [&](InFile& in) {
        char word[64];
        in.ReadIdent(word, sizeof word);
        fresh->ReadState(in);
    });
    cScriptObject::SetLoading(false);
    cScriptObject::RenumberVarsIds();
    EXPECT_FALSE(fresh->PlainRules[0]->Enabled);
    EXPECT_TRUE(fresh->PlainRules[1]->Enabled);
    EXPECT_TRUE(fresh->EventRules[0]->Enabled);
    cScriptMachine* fm = FindMachine(fresh.get(), "m");
    EXPECT_EQ(fm->Current, fm->FindState("one"));
    EXPECT_EQ(fm->Script(), fm->FindState("one")->RuleSet.get());
    EXPECT_EQ(fm->TimeToTick, 0.5f) << "the saved clock, not a new draw";
    EXPECT_EQ(fm->GetVal("count"), 3.0f);
    EXPECT_FALSE(fm->FindState("one")->RuleSet->EventRules[0]->Enabled);
    EXPECT_EQ(FindMachine(fresh.get(), "idle")->Current, nullptr);

    // A second read resets flags the file does not list.
    fresh->PlainRules[0]->Enabled = true;
    ReadFromText(chain, "RULESET END", [&](InFile& in) {
        char word[64];
        in.ReadIdent(word, sizeof word);
        fresh->ReadState(in);
    });
    EXPECT_TRUE(fresh->PlainRules[0]->Enabled);
    // The first load had enabled b. The empty block turns it off again, because the script text
    // says Disabled: the reset goes to the script's own flags, not to enabled.
    EXPECT_FALSE(fresh->PlainRules[1]->Enabled);
}

TEST(ScriptSave, BadSectionsAreInputErrors)
{
    LooseChain chain("save_bad");
    auto s = ReadScript(chain, kScript);
    // Two plain rules and one event rule make Rule 0, Rule 1 and Event 0 the only valid indices of
    // the outer set, so 7, -1 and Event 1 fall outside.
    auto readState = [&](InFile& in) { s->ReadState(in); };
    auto readObject = [](InFile& in) {
        ScriptArgs a;
        a.Read(in);
    };
    struct Bad {
        const char* Text;
        std::function<void(InFile&)> Reader;
        const char* Message;
    } cases[] = {
        {"Rule 7 1 END", readState, "Invalid rule index"},
        {"Rule -1 1 END", readState, "Invalid rule index"},
        {"Event 1 0 END", readState, "Invalid event index"},
        {"MACHINE \"nope\" END END", readState, "Machine not found"},
        {"MACHINE \"m\" STATE three END END END", readState, "State not found"},
        {"MACHINE \"m\" Wobble END END", readState, "Invalid keyword"},
        {"Bogus", readState, "Invalid keyword"},
        {"VarsID 12 END", readObject, "Invalid script ID"},
        {"SELECTION 1 0xF0000001 1 nope", readObject, "Selection without END"},
        {"var x", readObject, "Unexpected end of file"},
        {"TIMER Name \"t\" Size 2 END END", readObject, "Invalid keyword"},
    };
    for (const Bad& c : cases)
        EXPECT_NE(InputErrorFrom(chain, c.Text, c.Reader).find(c.Message), std::string::npos) << c.Text;

    std::string full = "SELECTION 1";
    // 257 pairs of ID and weight are one more than a selection may hold. The first END closes the
    // selection, the second the object.
    for (int i = 0; i < 257; ++i)
        full += " 0xF0000001 1";
    full += " END END";
    EXPECT_NE(InputErrorFrom(chain, full, readObject).find("more than 256"), std::string::npos);

    ScriptArgs holder;
    // The ID goes in as a signed decimal number, so 0xF0000001 would be written as -268435455. The
    // reader has to turn it back into the same 32 bits to notice that holder still has it.
    const std::string duplicate = "VarsID " + std::to_string(int32_t(holder.Id())) + " END";
    EXPECT_NE(InputErrorFrom(chain, duplicate, readObject).find("Duplicate script ID"), std::string::npos)
        << "two live objects under one ID";
}

TEST(ScriptSave, TypedValuesRoundTripExactly)
{
    LooseChain chain("save_vobjects");
    cScriptObject::ClearRegistry();
    VObject::DeleteAll();
    // keep takes number 1 and the values follow in the order they are made, so str is 0xF0000002
    // and empty is 0xF0000003, the ID looked for in the text below.
    ScriptArgs keep;
    auto* str = new VString("say \"hi\"");
    auto* empty = new VString("");
    // Six significant digits would turn 123456.7 into 123457, so the writer needs more.
    auto* vec = new VVector(Vec3{123456.7f, -0.1f, 3.0f});
    auto* rot = new VRotation(Vec3{0.1f, -1.5707964f, 0.25f});
    Matrix m = MatrixIdentity();
    m._41 = 7.5f;
    m._12 = 0.3f;
    auto* xf = new VXform(m);
    auto* col = new VColor(ColorF{1.0f, 0.5f, 0.0f, 0.25f});
    new VString("nobody refers to me");
    VObject* all[] = {str, empty, vec, rot, xf, col};
    for (int i = 0; i < 6; ++i)
        keep.SetVar(("v" + std::to_string(i)).c_str(), cScriptObject::IdValue(all[i]));
    const std::string text = WriteToText(chain, [&](OutFile& out) { VObject::WriteAll(out, ""); });
    EXPECT_EQ(VObject::Count(), 6u) << "saving collects first";
    EXPECT_NE(text.find("0 0xF0000003  \"\""), std::string::npos) << text;

    ReadFromText(chain, text, [&](InFile& in) {
        char word[64];
        in.ReadIdent(word, sizeof word);
        VObject::ReadAll(in);
    });
    ASSERT_EQ(VObject::Count(), 6u);
    // Values are looked up through keep's variables and not through the old pointers, since the
    // read replaces the values. The variables still hold the old ID bits, which resolve because
    // each value comes back under its own ID.
    VString* s2 = ValueAs<VString>(keep.GetVal("v0"), VTypeString);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->Value, "say \"hi\"");
    EXPECT_EQ(ValueAs<VString>(keep.GetVal("v1"), VTypeString)->Value, "");
    VVector* v2 = ValueAs<VVector>(keep.GetVal("v2"), VTypeVector);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->V.x, 123456.7f) << "written with full precision";
    EXPECT_EQ(v2->V.y, -0.1f);
    VRotation* r2 = ValueAs<VRotation>(keep.GetVal("v3"), VTypeRotation);
    ASSERT_NE(r2, nullptr);
    EXPECT_NEAR(r2->Angles.x, 0.1f, 1e-6f);
    EXPECT_NEAR(r2->Angles.y, -1.5707964f, 1e-6f);
    EXPECT_NEAR(r2->Angles.z, 0.25f, 1e-6f);
    VXform* x2 = ValueAs<VXform>(keep.GetVal("v4"), VTypeXform);
    ASSERT_NE(x2, nullptr);
    EXPECT_EQ(x2->M, m);
    VColor* c2 = ValueAs<VColor>(keep.GetVal("v5"), VTypeColor);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->C, (ColorF{1.0f, 0.5f, 0.0f, 0.25f}));

    auto read = [](InFile& in) { VObject::ReadAll(in); };
    EXPECT_NE(InputErrorFrom(chain, "5 0xF0000009 \"x\" END", read).find("Invalid VObject type"), std::string::npos);
    EXPECT_NE(InputErrorFrom(chain, "1 0xF0000009 <1, 2, 3>", read).find("Unexpected end of file"), std::string::npos);
    EXPECT_NE(InputErrorFrom(chain, "1 0xF0000009 <1, 2> END", read).find("Not the expected symbol"),
              std::string::npos);
    VObject::DeleteAll();
}

TEST(ScriptSave, CollectionKeepsOnlyValuesThatVariablesHold)
{
    VObject::DeleteAll();
    ScriptArgs event;
    const float kept = cScriptObject::IdValue(new VString("kept"));
    const float lost = cScriptObject::IdValue(new VVector());
    event.SetVar("x", kept);
    cSelection* sel = event.GetSelection(0);
    sel->Add(ValueBits(lost), 1.0f);
    VObject::CollectTick(59.0f);
    EXPECT_NE(cScriptObject::FromValue(lost), nullptr) << "not yet 60 seconds";
    // 59 and 1 seconds make up the full 60, so this step runs the collection and sets the
    // countdown back to its start.
    VObject::CollectTick(1.0f);
    EXPECT_EQ(cScriptObject::FromValue(lost), nullptr) << "a selection does not keep a value alive";
    EXPECT_NE(cScriptObject::FromValue(kept), nullptr);
    EXPECT_EQ(VObject::Countdown(), kCollectPeriod);
    event.ClearVars();
    VObject::Collect();
    EXPECT_EQ(VObject::Count(), 0u);
}

}  // namespace

// Three ways a saved game could be unreadable or harmful: numbers that are not finite, blocks nested
// until the stack runs out, and a saved ID that pushes later IDs into the network's object IDs.
TEST(ScriptSave, NonFiniteValuesDeepNestingAndHighIdsAreSafe)
{
    LooseChain chain("save_faults");
    cScriptObject::ClearRegistry();
    // A timer of exp(100) seconds (infinite) and selection weights that are not numbers write as
    // numbers that read back: the timer still lies beyond any battle, the weight is 0.
    auto holder = std::make_unique<ScriptArgs>();
    holder->AddTimer(std::make_unique<ScriptTimer>("never", std::numeric_limits<float>::infinity(), nullptr));
    holder->AddTimer(std::make_unique<ScriptTimer>("past", -std::numeric_limits<float>::infinity(), nullptr));
    holder->GetSelection(1)->Add(holder->Id(), std::numeric_limits<float>::quiet_NaN());
    const std::string text = WriteToText(chain, [&](OutFile& out) { holder->WriteBlock(out, "", "VARS"); });
    EXPECT_EQ(text.find("INF"), std::string::npos) << text;
    EXPECT_EQ(text.find("NAN"), std::string::npos) << text;
    holder.reset();
    cScriptObject::ClearRegistry();
    // Loading is off, so back is given 0xF0000001 at once, the same ID that the text holds.
    // Reading an object's own ID again is not a duplicate.
    ScriptArgs back;
    ReadFromText(chain, text, [&](InFile& in) {
        char word[64];
        in.ReadIdent(word, sizeof word);
        back.Read(in);
    });
    ASSERT_EQ(back.Timers().size(), 2u);
    // Infinity is held at the largest finite float, and minus infinity at the lowest, so both
    // timers keep their sign and their place in time.
    EXPECT_EQ(back.Timers()[0]->Time, std::numeric_limits<float>::max());
    EXPECT_EQ(back.Timers()[1]->Time, -std::numeric_limits<float>::max());
    ASSERT_NE(back.FindSelection(1), nullptr);
    EXPECT_EQ(back.FindSelection(1)->items[0].weight, 0.0f);

    // 5,000 timers nested in each other's arguments (about 170 KB) are refused, not a stack overflow.
    std::string deep;
    // Each repeat opens a timer whose VARS block contains the next one, so the reader goes down a
    // level each time. The depth limit must stop it before the text runs out, or the error would
    // be an end of file.
    for (int i = 0; i < 5000; ++i)
        deep += "TIMER Name \"t\" Time 1 VARS ";
    deep += "END";
    EXPECT_NE(InputErrorFrom(chain, deep,
                             [](InFile& in) {
                                 ScriptArgs a;
                                 a.Read(in);
                             })
                  .find("nested too deeply"),
              std::string::npos);

    // The highest VarsID a file may hold: the objects made after it still get IDs below the network's
    // object IDs.
    cScriptObject::ClearRegistry();
    cScriptObject::SetLoading(true);
    ScriptArgs top;
    ReadFromText(chain, "VarsID 0xF7FFFFFF END", [&](InFile& in) { top.Read(in); });
    cScriptObject::SetLoading(false);
    EXPECT_EQ(top.Id(), kObjectIdBase - 1);
    // Counting on from top would give 0xF8000000, which is kObjectIdBase itself. The numbering has
    // to find free numbers below it instead, and a different one for each object.
    ScriptArgs next, after;
    EXPECT_LT(next.Id(), kObjectIdBase);
    EXPECT_LT(after.Id(), kObjectIdBase);
    EXPECT_NE(next.Id(), after.Id());
    EXPECT_NE(next.Id(), top.Id());
}
