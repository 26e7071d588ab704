// Crew members: their blocks in files and saved games, the captain of a ship, ranks, medals, crew
// levels and experience with the statistics they leave, the script properties, and bad blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/core/expr_node.h"
#include "script/core/script_parser.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/campaign/story_functions.h"
#include "universe/entities/ship.h"
#include "universe/places_fixture.h"

namespace {

// Drives crew members through block reading and writing, parent changes, script properties and
// functions, and the records a mission keeps of them. SetUp reads a fleet of two ships into the
// fixture's universe; ReadCrew then loads crew sections into Alpha, and tests fetch the results by
// name. Rank steps, medals and crew levels are recorded in the last entry of the story's Log, so
// tests that count them first add an entry. Records are raw bytes, checked at fixed offsets with
// GetLe32.
class Crew : public PlacesTest {
protected:
    // A fleet with two ships; the crew text is read into the first ship ("Alpha").
    void SetUp() override
    {
        ASSERT_EQ(ReadList("FLEET Name \"Wing\" SHIP Name \"Alpha\" END SHIP Name \"Beta\" END END\n"), "");
        Alpha = static_cast<UShip*>(U->FindObjectByName("Alpha"));
        Beta = static_cast<UShip*>(U->FindObjectByName("Beta"));
        ASSERT_NE(Alpha, nullptr);
        ASSERT_NE(Beta, nullptr);
    }
    // Returns the reader's error text, empty on success. The LoadInto line makes Alpha the parent
    // of every section that follows in the text.
    std::string ReadCrew(const std::string& text, bool skipExisting = false)
    {
        return ReadList("LoadInto \"Alpha\"\n" + text, nullptr, skipExisting);
    }
    // The cast is unchecked, so the name must belong to a crew member; a null result stays null.
    UNpc* Npc(const char* name) { return static_cast<UNpc*>(U->FindObjectByName(name)); }

    UShip* Alpha = nullptr;
    UShip* Beta = nullptr;
};

TEST_F(Crew, TheFirstCrewMemberIsCaptainAndTheBestSkillCountsForRepair)
{
    // Skill takes the skill's number and then its value: First has 3 and Second 7 in skill 2, so
    // the ship's best is 7. Skill 1 is given to neither and stays 0.
    ASSERT_EQ(ReadCrew("NPC Name \"First\" ID 5 Skill 2 3 END\n"
                       "NPC Name \"Second\" ID 6 Skill 2 7 END\n"),
              "");
    UNpc* first = Npc("First");
    UNpc* second = Npc("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The list reader puts each section first under its target: the first read is still the captain.
    EXPECT_EQ(Alpha->Captain, first);
    EXPECT_EQ(UNpc::FindById(5), first);
    EXPECT_EQ(first->Face, 5) << "the face follows the number";
    EXPECT_EQ(Alpha->GetBestCrewSkill(2), 7);
    EXPECT_EQ(Alpha->GetBestCrewSkill(1), 0);
    EXPECT_EQ(Beta->GetBestCrewSkill(2), 0) << "a ship without crew keeps the starting value";

    // The captain moves on: the old ship has none until the next crew member is placed there.
    first->SetParent(Beta, 0);
    EXPECT_EQ(Beta->Captain, first);
    EXPECT_EQ(Alpha->Captain, nullptr);
    // Second stayed aboard Alpha when the captain left and was not promoted. Going to Beta and
    // back places it anew: Beta has a captain and keeps it, Alpha has none and takes Second.
    second->SetParent(Beta, 0);
    second->SetParent(Alpha, 0);
    EXPECT_EQ(Alpha->Captain, second);
    EXPECT_EQ(Beta->Captain, first);

    // A deleted captain leaves its ship without one and frees its number.
    delete first;
    EXPECT_EQ(Beta->Captain, nullptr);
    EXPECT_EQ(UNpc::FindById(5), nullptr);
}

TEST_F(Crew, BlocksWriteAndReadBackUnchanged)
{
    // Keeper has a number and no face of its own, Nobody a face and no number, so both ways of
    // writing the pair are covered.
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" Race 1 ID 5 Rank 4 Medals 2 20 ; CrewLevel 3 Skill 1 4 Skill 2 5 "
                       "Skill 3 6 XP 310 CrewLevelChanged END\n"
                       "NPC Name \"Nobody\" Face 9 END\n"),
              "");
    const std::string keeper = Written(*Npc("Keeper"));
    EXPECT_EQ(keeper.find("Face"), std::string::npos) << "a face equal to the number is not written\n" << keeper;
    EXPECT_NE(keeper.find("\tMedals 2 20 ;\n"), std::string::npos) << keeper;
    const std::string nobody = Written(*Npc("Nobody"));
    EXPECT_EQ(nobody.find("\tID "), std::string::npos) << nobody;
    EXPECT_NE(nobody.find("\tFace 9\n"), std::string::npos) << nobody;
    EXPECT_EQ(nobody.find("Rank"), std::string::npos) << "rank 0 is not written";

    // Read back elsewhere after the originals are gone, the blocks give the same crew.
    delete Npc("Keeper");
    delete Npc("Nobody");
    ASSERT_EQ(ReadList("LoadInto \"Beta\"\n" + keeper + nobody), "");
    UNpc* k = Npc("Keeper");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->NpcId, 5);
    EXPECT_EQ(k->Face, 5);
    EXPECT_EQ(k->Rank, 4);
    EXPECT_TRUE(k->HasMedal(2) && k->HasMedal(20) && !k->HasMedal(1));
    EXPECT_EQ(k->CrewLevel, 3);
    EXPECT_EQ(k->Skill[1], 4);
    EXPECT_EQ(k->Skill[3], 6);
    EXPECT_EQ(k->XP, 310u);
    EXPECT_EQ(k->CrewLevelChanged, 1);
    EXPECT_EQ(k->RaceId(), 1);
    // Writing the crew member that was read back gives the same text, so nothing is lost or added
    // over repeated saves.
    EXPECT_EQ(Written(*k), keeper);
    EXPECT_EQ(Npc("Nobody")->Face, 9);
    // -1 stands for no number, which is why the block had no ID line.
    EXPECT_EQ(Npc("Nobody")->NpcId, -1);
}

TEST_F(Crew, ExperienceReadsBackOverTheWholeUnsignedRange)
{
    struct Case {
        const char* xp;
        uint32_t read;
    };
    // 4294967040 is 2^32 - 256, the largest float below 2^32, and so the most a float property can
    // pass on. Numbers outside the range are brought to its nearest end and are not an error.
    const Case cases[] = {
        {"2147483648", 2147483648u},  // just above the signed range
        {"4294967040", 4294967040u},  // the largest value the "xp" property sets
        {"4294967295", 4294967295u},
        {"99999999999", 4294967295u},  // beyond 32 bits: the largest
        {"-5", 0u},  // below the lowest: the lowest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        ASSERT_EQ(ReadCrew(std::string("NPC Name \"Keeper\" XP ") + c.xp + " END\n"), "");
        UNpc* keeper = Npc("Keeper");
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(keeper->XP, c.read);
        // Written and read again, the value stays.
        const std::string block = Written(*keeper);
        // The first Keeper is deleted so that the lookup by name can only find the one read from
        // the block.
        delete keeper;
        ASSERT_EQ(ReadCrew(block), "");
        EXPECT_EQ(Npc("Keeper")->XP, c.read) << block;
        delete Npc("Keeper");
    }
    // Only numbers are limited to the range; a word in their place is an input error.
    EXPECT_EQ(ReadCrew("NPC XP many END"), "Not an integer");
}

TEST_F(Crew, BadBlocksAreInputErrors)
{
    struct Case {
        const char* block;
        const char* error;
    };
    // Most values lie just outside their range: crew levels are 1 to 4, medals 1 to 20, skills end
    // at 3 and ranks at 10. In the duplicate case both sections are good by themselves, and the
    // second fails only because of the first.
    const Case cases[] = {
        {"NPC ID 201 END", "Invalid NPC ID"},
        {"NPC ID -2 END", "Invalid NPC ID"},
        {"NPC Rank 11 END", "Invalid rank"},
        {"NPC CrewLevel 0 END", "Invalid crew level"},
        {"NPC CrewLevel 5 END", "Invalid crew level"},
        {"NPC Skill 4 1 END", "Invalid skill"},
        {"NPC Medals 21 ; END", "Id out of range"},
        {"NPC Medals 0 ; END", "Id out of range"},
        {"NPC ID 1 END NPC ID 1 END", "NPC ID already used"},
        {"NPC Stripes 3 END", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(ReadCrew(c.block), c.error);
        // Nothing half-read stays: the numbers are free again.
        while (UNpc* npc = static_cast<UNpc*>(Alpha->FindDescendantOfKind(KindNpc)))
            delete npc;
        // Matters most after the duplicate case, where the first section really took number 1;
        // deleting its crew member must free it.
        EXPECT_EQ(UNpc::FindById(1), nullptr);
    }
}

TEST_F(Crew, SkippingExistingSectionsKeepsTheCrewThatIsThere)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 Rank 2 END\n"), "");
    // The same crew list read again in skip-existing mode: the number is taken, the section dropped.
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 Rank 9 END\n", true), "");
    // Rank 9 would be valid, so the old rank 2 shows that the second section was skipped and not
    // merged. The child count below shows that no empty crew member was left behind either.
    EXPECT_EQ(Npc("Keeper")->Rank, 2);
    EXPECT_EQ(UNpc::FindById(4), Npc("Keeper"));
    EXPECT_EQ(Alpha->ChildCount(), 1);
}

TEST_F(Crew, ExperienceRaisesOneCrewLevelPerCheck)
{
    // CrewLevelXPReq of the data set: 400, 1200, 3000 for levels 2, 3, 4.
    struct Case {
        int32_t level;
        uint32_t xp;
        int32_t skill;
        int32_t levelAfter;
        uint32_t xpAfter;
        int32_t skillAfter;
    };
    // Reaching the requirement is enough, and surplus experience is lost: 5000 at level 1 gives
    // level 2 with 0, not 4600. A rise adds 1 to each skill, up to 10.
    const Case cases[] = {
        {1, 399, 2, 1, 399, 2},  // short of the next level
        {1, 400, 2, 2, 0, 3},  // reached: experience starts again
        {1, 5000, 2, 2, 0, 3},  // far beyond: still one level per check
        {2, 1200, 10, 3, 0, 10},  // skills at 10 stay there
        {4, 9000, 5, 4, 9000, 5},  // the top level does not rise
    };
    // Crew level steps are recorded in the last Log entry, and back() needs one to exist.
    U->Story->Log.emplace_back();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " xp " << c.xp);
        // Built by hand, so InitKind is called here before the crew member joins the ship. It is
        // deleted at the end of each round and leaves Alpha again, so the next case starts with no
        // crew.
        auto npc = std::make_unique<UNpc>();
        npc->InitKind();
        npc->SetParent(Alpha, 0);
        npc->CrewLevel = c.level;
        npc->XP = c.xp;
        npc->Skill[1] = npc->Skill[2] = npc->Skill[3] = c.skill;
        // All cases share one Log entry and its count keeps growing, so each case compares with
        // the count just before its check.
        const size_t stepsBefore = U->Story->Log.back().Stats.Count(StatCrewLevelSteps);
        npc->CheckCrewLevel();
        EXPECT_EQ(npc->CrewLevel, c.levelAfter);
        EXPECT_EQ(npc->XP, c.xpAfter);
        EXPECT_EQ(npc->Skill[2], c.skillAfter);
        const bool rose = c.levelAfter != c.level;
        EXPECT_EQ(npc->CrewLevelChanged, rose ? 1 : 0);
        EXPECT_EQ(U->Story->Log.back().Stats.Count(StatCrewLevelSteps), stepsBefore + (rose ? 1 : 0));
    }
    // The step's record: the ship's name, class and captain, then the new level.
    const uint8_t* r = U->Story->Log.back().Stats.Record(StatCrewLevelSteps, 0);
    // Record 0 comes from the second case, the first to rise, which is why its level is 2. The
    // name starts at offset 0, the class number is at 52, and the new level follows the whole ship
    // record.
    EXPECT_STREQ(reinterpret_cast<const char*>(r), "Alpha");
    EXPECT_EQ(GetLe32(r + 52), Alpha->Class->Id);
    EXPECT_EQ(GetLe32(r + ShipRecordSize), 2);
}

TEST_F(Crew, RankStepsAndMedalsAreRecordedOnlyWhenTheyHappenDuringAMission)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 Rank 8 END\n"), "");
    UNpc* npc = Npc("Keeper");
    npc->StepRank();  // no mission yet: the step counts, nothing is recorded
    EXPECT_EQ(npc->Rank, 9);
    U->Story->Log.emplace_back();
    // Refers into the Log entry just added; it holds as long as no further entry is added.
    MissionStatistics& stats = U->Story->Log.back().Stats;
    npc->StepRank();
    npc->StepRank();  // already at 10
    EXPECT_EQ(npc->Rank, 10);
    // Of the three steps only the one from 9 to 10 is recorded: the first came before there was a
    // mission, the last changed nothing.
    EXPECT_EQ(stats.Count(StatRankSteps), 1u);
    // The new rank follows the crew member's record, which itself holds the rank at offset 56.
    // Both read 10, so the record is taken after the step.
    EXPECT_EQ(GetLe32(stats.Record(StatRankSteps, 0) + NpcRecordSize), 10);
    EXPECT_EQ(GetLe32(stats.Record(StatRankSteps, 0) + 56), 10) << "the record holds the rank reached";

    for (int32_t medal : {3, 3, 0, 21, -1, 20})
        npc->AddMedal(medal);
    EXPECT_TRUE(npc->HasMedal(3) && npc->HasMedal(20));
    ASSERT_EQ(stats.Count(StatMedals), 2u) << "a medal held already and numbers outside 1..20 add nothing";
    // Of the six numbers only the first 3 and the final 20 are new and valid, so they are records
    // 0 and 1.
    EXPECT_EQ(GetLe32(stats.Record(StatMedals, 1) + NpcRecordSize), 20);
    // The block gave no face, so it took the number 4.
    EXPECT_EQ(GetLe32(stats.Record(StatMedals, 0) + 52), 4) << "face";
}

TEST_F(Crew, ScriptPropertiesHoldTheirRanges)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 END\n"), "");
    UNpc* npc = Npc("Keeper");
    // Entity properties fill the value whether or not the name is one of theirs.
    auto get = [&](const char* name) {
        // Starts at a value no case expects, so a property that is not filled in cannot pass.
        float v = -1;
        npc->GetVar(name, v);
        return v;
    };
    struct Case {
        const char* name;
        float set;
        float get;
    };
    // Ranks are held to 0..10, crew levels to 1..4 and experience to 0 or more, with NaN taken as
    // 0. Fractions round to the nearest whole number and halves to the even one: 0.5 gives 0, 9.5
    // gives 10. Names ignore case.
    const Case cases[] = {
        {"rank", 0.5f, 0},   {"rank", 12, 10},    {"rank", 9.5f, 10}, {"rank", 4, 4},   {"crewlevel", 0, 1},
        {"crewlevel", 7, 4}, {"CrewLevel", 3, 3}, {"xp", -5, 0},      {"XP", 250, 250}, {"xp", std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " := " << c.set);
        npc->SetVar(c.name, c.set);
        EXPECT_EQ(get(c.name), c.get);
    }
    EXPECT_EQ(get("npc"), 1.0f);
    EXPECT_EQ(get("NPCID"), 4.0f);
}

}  // namespace

namespace {

// The story's and crew's script functions, called as a script calls them.
TEST_F(Crew, ScriptFunctionsActOnTheStoryAndTheCallingCrewMember)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 Rank 9 END\n"), "");
    UNpc* npc = Npc("Keeper");
    // Has to come before the first script below is compiled and run, which uses these functions by
    // name.
    RegisterStoryFunctions();
    // Compiles the text, evaluates it with context as the calling object and frees the tree, so
    // every call stands alone. The functions that act on the story alone are run with a null
    // context.
    auto run = [&](const char* text, cScriptObject* context) {
        cExprNode* tree = nullptr;
        EXPECT_TRUE(cScriptParser::Compile(text, tree, nullptr, "test", 1)) << text << cScriptParser::LastError();
        const float v = cExprNode::Evaluate(tree, context);
        DestroyTree(tree);
        return v;
    };
    U->Story->Log.emplace_back();
    EXPECT_EQ(run("uStepRank()", npc), 1.0f);
    // The rank is already 10, yet the call still returns 1: the result tells that a crew member
    // was there, not that the rank rose. The single record below shows the difference.
    EXPECT_EQ(run("uStepRank()", npc), 1.0f);
    EXPECT_EQ(npc->Rank, 10);
    EXPECT_EQ(U->Story->Log.back().Stats.Count(StatRankSteps), 1u);
    EXPECT_EQ(run("uStepRank()", Alpha), 0.0f) << "a ship is no crew member";
    EXPECT_EQ(run("uAddMedal(7)", npc), 1.0f);
    EXPECT_EQ(run("uHasMedal(7)", npc), 1.0f);
    EXPECT_EQ(run("uHasMedal(8)", npc), 0.0f);
    // 3000000000 does not fit a signed 32-bit number, so it has to be refused before it can turn
    // into some other medal number.
    EXPECT_EQ(run("uAddMedal(3000000000)", npc), 0.0f) << "a number no medal has changes nothing";
    EXPECT_EQ(run("uAddMedal(0) + uAddMedal(21)", npc), 0.0f) << "medals are 1..20";
    EXPECT_EQ(run("uAddMedal(7)", Alpha), 0.0f) << "a ship is no crew member";
    // Five calls tried to add a medal and only the first was valid, so there is one record.
    EXPECT_EQ(U->Story->Log.back().Stats.Count(StatMedals), 1u);

    EXPECT_EQ(run("uSetNextMission(2, 4)", nullptr), 1.0f);
    EXPECT_EQ(U->Story->NextMission[0], 2);
    EXPECT_EQ(U->Story->NextMission[1], 4);
    EXPECT_EQ(run("uStartMission(3, 1)", nullptr), 1.0f);
    EXPECT_EQ(U->Story->ActMission[0], 3);
    EXPECT_EQ(U->Story->State, StoryPlayingMovie);
    EXPECT_EQ(run("uQuitMission(1)", nullptr), 1.0f);
    EXPECT_EQ(U->Story->MissionSucceeded, 1);
}

}  // namespace

namespace {

TEST_F(Crew, LossesAreRecordedWithTheirShipAndCaptain)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 Rank 6 END\n"), "");
    MissionStatistics stats;
    // The result points to the new record and can be written through. It is used only until the
    // next ship is added; the second record is fetched with Record.
    uint8_t* lost = stats.AddLostShip(*Alpha, true);
    lost[120] = 1;
    // Byte 0 holds the friendly flag and the ship's record starts at 4. The captain's record
    // follows 56 bytes later at 60, with its rank at 60 + 56 = 116.
    EXPECT_EQ(lost[0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(lost + 4), "Alpha");
    EXPECT_STREQ(reinterpret_cast<const char*>(lost + 4 + 56), "Keeper") << "the captain's record follows";
    EXPECT_EQ(GetLe32(lost + 4 + 56 + 56), 6) << "the captain's rank";
    stats.AddLostShip(*Beta, false);
    EXPECT_EQ(stats.Count(StatLostShips), 2u);
    EXPECT_EQ(GetLe32(stats.Record(StatLostShips, 1) + 4 + 56 + 52), 0) << "no captain: a zero record";

    // Boats are tallied by side and class, so four losses make three records in order of first
    // appearance. The friendly class 3 boats share record 0 with a count of 2 at offset 8.
    for (auto [friendly, shipClass] : {std::pair{true, 3}, {false, 3}, {true, 3}, {true, 5}})
        stats.AddLostBoat(friendly, shipClass);
    ASSERT_EQ(stats.Count(StatLostBoats), 3u);
    EXPECT_EQ(GetLe32(stats.Record(StatLostBoats, 0) + 8), 2);
    EXPECT_EQ(GetLe32(stats.Record(StatLostBoats, 1) + 8), 1);
    EXPECT_EQ(stats.Record(StatLostBoats, 1)[0], 0);
}

}  // namespace

namespace {

TEST_F(Crew, SecretProgressIsTheTheorysScannedShare)
{
    EXPECT_EQ(Alpha->GetSecretProgress(), 1.0f) << "without a secret";
    UTheory* theory = nullptr;
    // Takes the first defined theory that has points, since the share is scanned divided by points
    // and needs a divisor above zero.
    for (UTheory& t : U->Theories)
        if (t.Defined() && t.Point > 0 && !theory)
            theory = &t;
    ASSERT_NE(theory, nullptr);
    Alpha->Secret = theory;
    theory->Scanned = theory->Point / 4;
    // The quarter is a whole-number division, so the expected share uses the same expression: 10
    // points would give 2 scanned and 0.2, not 0.25.
    EXPECT_FLOAT_EQ(Alpha->GetSecretProgress(), float(theory->Point / 4) / float(theory->Point));
    // The theory belongs to the universe, so its points are kept and put back after the zero case.
    const int32_t point = theory->Point;
    theory->Point = 0;
    EXPECT_EQ(Alpha->GetSecretProgress(), 1.0f) << "a theory without points is complete";
    theory->Point = point;
}

}  // namespace

namespace {

// Plays the part of a running battle. It has a tactical ship only for Made, null for other ships,
// and notes every crew member it is told to forget, in order.
struct FakeBattle : CrewBattleLink {
    cScriptObject Tactical;
    UShip* Made = nullptr;
    std::vector<UNpc*> Forgotten;
    cScriptObject* TacticalShipOf(UShip& ship) override { return &ship == Made ? &Tactical : nullptr; }
    void ForgetCrewMember(UNpc& npc) override { Forgotten.push_back(&npc); }
};

TEST_F(Crew, ARunningBattleGivesTheTacticalShipAndForgetsDeletedCrew)
{
    ASSERT_EQ(ReadCrew("NPC Name \"Keeper\" ID 4 END\n"), "");
    UNpc* npc = Npc("Keeper");
    EXPECT_EQ(npc->GetTacticalShip(), nullptr) << "no battle runs";
    FakeBattle battle;
    battle.Made = Alpha;
    // The global link points at a local object, so it must be cleared before battle goes out of
    // scope.
    TheCrewBattle = &battle;
    EXPECT_EQ(npc->GetTacticalShip(), &battle.Tactical);
    // The tactical ship is looked up through the ship the crew member is on now, so moving to Beta
    // changes the answer at once.
    npc->SetParent(Beta, 0);
    EXPECT_EQ(npc->GetTacticalShip(), nullptr) << "Beta has no tactical ship";
    // Deleted while the link is still set, because the destructor is what has to tell the battle.
    delete npc;
    TheCrewBattle = nullptr;
    // Only the pointer values are compared, the object being gone. Equality also shows that the
    // battle was told exactly once and that the move to Beta did not count as a deletion.
    EXPECT_EQ(battle.Forgotten, std::vector<UNpc*>{npc});
}

}  // namespace
