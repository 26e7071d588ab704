// The universe root as an entity: the update pass after time changes, finishing a load, clearing
// before a saved game, the script variables it keeps, the localized texts of names and the parts of
// script objects.
#include <gtest/gtest.h>

#include <string>

#include "script/core/script.h"
#include "script/text/text_table.h"
#include "universe/entities/entity.h"
#include "universe/localized_text.h"
#include "universe_fixture.h"

namespace {

// Records its updates in a shared log and answers Prepare as told.
struct Probe : UEntity {
    // The log pointer is borrowed, so the string must stay alive for as long as the probe is
    // prepared or updated.
    Probe(std::string* log, const char* name, bool prepares = true) : Log(log), Prepares(prepares)
    {
        InitKind();
        SetName(name);
    }
    // Update writes the bare name and Prepare the name after a "p", so one string shows the order
    // of both passes.
    void Update() override { *Log += EntityName.Key; }
    bool Prepare() override
    {
        *Log += "p" + EntityName.Key;
        // The log entry is made before the answer, so a probe that refuses still leaves its mark,
        // as "p2" does in "p1p2".
        return Prepares;
    }
    std::string* Log;
    bool Prepares;
};

float Global(const char* name)
{
    // No test here expects -1, so a variable that GetVar leaves unset cannot pass for one that
    // holds 0.
    float value = -1;
    GlobalVariables->GetVar(name, value);
    return value;
}

}  // namespace

class UniverseRoot : public UniverseTest {
protected:
    // root: 1 (2 (3)), 4
    void Build(bool secondPrepares = true)
    {
        // The probes are handed over to the tree, which deletes them in Clear(). Probe 2 is the
        // first child of 1, so FirstChild() puts 3 below 2.
        auto* one = new Probe(&Log, "1");
        one->SetParent(U.get(), 0);
        (new Probe(&Log, "2", secondPrepares))->SetParent(one, 0);
        (new Probe(&Log, "3"))->SetParent(one->FirstChild(), 0);
        (new Probe(&Log, "4"))->SetParent(U.get(), 0);
    }
    std::string Log;
};

TEST_F(UniverseRoot, TimeChangesUpdateEveryEntityOnceInTreeOrder)
{
    Build();
    U->SetTime(40);
    EXPECT_EQ(Log, "1234");
    Log.clear();
    // The log is emptied before the speed is set, so the two passes expected are the total for all
    // three calls.
    U->Calendar.SetSpeed(1);
    U->AdvanceTime(1);
    U->SetTimeValue(3);
    EXPECT_EQ(Log, "12341234");
}

TEST_F(UniverseRoot, CalendarAndPlayersRaceReachTheScripts)
{
    // Day 0 lies in 2112, which counts 365 days here. The other 59 are January's 31 and February's
    // 28, which leaves 1 March 2113; a leap day in 2112 would give 28 February.
    U->SetTime(365 + 59);
    EXPECT_EQ(Global("Year"), 2113.0f);
    EXPECT_EQ(Global("Month"), 3.0f);
    EXPECT_EQ(Global("Day"), 1.0f);
    EXPECT_EQ(Global("GlobalTime"), 424.0f);
    U->SetPlayersRace(5);
    EXPECT_EQ(Global("PlayersRace"), 5.0f);

    // Finishing a load puts race and date back to their starting values, in the universe and in
    // the script variables alike, so the 5 and the 424 set above must both be gone.
    ASSERT_TRUE(U->FinishLoading());
    EXPECT_EQ(U->PlayersRace, 0);
    EXPECT_EQ(Global("PlayersRace"), 0.0f);
    EXPECT_EQ(Global("Year"), 2112.0f);
    EXPECT_EQ(Global("GlobalTime"), 0.0f);
}

TEST_F(UniverseRoot, FinishingALoadPreparesTheTreeAndStopsAtTheFirstFailure)
{
    Build();
    ASSERT_TRUE(U->FinishLoading());
    EXPECT_EQ(Log, "p1p2p3p41234") << "every entity prepared, then the update pass";

    // Without this the first four probes would still hang under the root and be prepared along
    // with the new ones.
    U->Clear();
    Log.clear();
    Build(false);
    EXPECT_FALSE(U->FinishLoading());
    EXPECT_EQ(Log, "p1p2") << "nothing after the failure is prepared or updated";
}

TEST_F(UniverseRoot, ClearingDeletesTheTreeAndForgetsEveryScriptId)
{
    Build();
    UEntity* one = U->FirstChild();
    // The ID is copied now because the entity is gone after Clear(); from then on only the number
    // may be used.
    const uint32_t id = one->Id();
    ASSERT_EQ(cScriptObject::FromId(id), one);
    U->Clear();
    EXPECT_EQ(U->FirstChild(), nullptr);
    EXPECT_EQ(U->ChildCount(), 0);
    EXPECT_EQ(cScriptObject::FromId(id), nullptr);
    EXPECT_EQ(U->Id(), 0u) << "the saved game gives the root its ID back";
    EXPECT_EQ(U->Kind, KindUniverse);

    // A saved game's objects take their IDs again without clashing with the old ones.
    cScriptObject::SetLoading(true);
    // The loading switch is static and not tied to this universe, so it is turned off again right
    // after the one object is made.
    auto* loaded = new UEntity();
    cScriptObject::SetLoading(false);
    loaded->AssignVarsId(id);
    loaded->SetParent(U.get(), 0);
    EXPECT_EQ(cScriptObject::FromId(id), loaded);
}

TEST_F(UniverseRoot, NamesTakeTheirTextsFromTheTextTable)
{
    // The mark before a key selects the variant: none for the name, ">" for the long text, "/" and
    // "-" for the others. The variants left out here are the ones expected to be null below.
    Chain.Write("t.ini", "TEXT \"sys_vell\" 0 \"Vell Reach\" END TEXT \">sys_vell\" 0 \"A quiet system\" END "
                         "TEXT \"race_korr\" 0 \"Korr\" END TEXT \"/race_korr\" 0 \"Korran\" END "
                         "TEXT \"-race_korr\" 0 \"K\" END");
    TextTable.Clear();
    ASSERT_TRUE(TextTable.Load("t.ini", 0, true));

    UEntity system;
    system.InitKind();
    // The table's key is in lower case, so the lookup must ignore case, while Key keeps the
    // spelling it was given.
    system.SetName("SYS_VELL");
    EXPECT_EQ(system.EntityName.Key, "SYS_VELL");
    // The script name is the localized text, the displayed name the key (what dialogs and lookups use).
    EXPECT_STREQ(system.Name(), "Vell Reach");
    EXPECT_STREQ(system.DisplayName(), "SYS_VELL");
    EXPECT_EQ(system.Text(), "entity/SYS_VELL");
    EXPECT_STREQ(system.EntityName.LongText(), "A quiet system");
    EXPECT_EQ(system.EntityName.ShortText(), nullptr);
    system.SetName("sys_missing");
    EXPECT_STREQ(system.Name(), "sys_missing") << "a key the table lacks is its own text";

    ASSERT_EQ(Load("RACE 4 Name \"race_korr\" END"), "");
    EXPECT_STREQ(U->Races[4].Text, "Korr");
    EXPECT_STREQ(U->Races[4].SlashText, "Korran");
    EXPECT_STREQ(U->Races[4].DashText(), "K");
    EXPECT_EQ(U->Races[4].GtText(), nullptr);
    EXPECT_STREQ(LocalizedText(nullptr), "");
    // The table is global, so its texts would otherwise reach later tests.
    TextTable.Clear();
}

TEST_F(UniverseRoot, ScriptObjectsGiveTheirPartOfAKind)
{
    URaceEntity owned;
    owned.InitKind();
    // Asking through the base class shows that a caller needs no knowledge of the real type: the
    // object answers to its own kind and to the general entity kind, and gives null for an
    // unrelated one.
    cScriptObject& object = owned;
    EXPECT_EQ(object.GetPart(KindRaceEntity), &owned);
    EXPECT_EQ(object.GetPart(KindEntity), &owned);
    EXPECT_EQ(object.GetPart(KindShip), nullptr);
    ScriptArgs plain;
    EXPECT_EQ(plain.GetPart(KindEntity), nullptr) << "an object without a universe entity has no part";
    EXPECT_EQ(U->GetPart(KindUniverse), U.get());
}
