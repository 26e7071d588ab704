// The universe's section of saved games: the data set's whole universe, with a campaign under way,
// written, read back and written again gives the same text, entity by entity; broken saves are input
// errors that name the file and line and leave the universe as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/text/dialog_manager.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

namespace {

// "" when the texts are equal, else the first line where they differ (the texts are long).
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ea = !std::getline(x, la);
        const bool eb = !std::getline(y, lb);
        if (ea && eb)
            return "";
        if (ea != eb || la != lb)
            return "line " + std::to_string(line) + ": \"" + la + "\" against \"" + lb + "\"";
    }
}

class SavedUniverse : public ::testing::Test {
protected:
    SavedUniverse()
        : Scratch("universe_save_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        StartUpScripts();
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::CatchInputErrors catcher;
        Loaded = U->Load() && LoadAIScripts();
    }
    ~SavedUniverse() override
    {
        FreeAIScripts();
        U.reset();
        TheUniverse = nullptr;
        Constants::Clear();
    }

    // The universe's section as text (plain line ends).
    std::string Save(const uint8_t* thumbnail = nullptr)
    {
        const auto path = Scratch.Dir / "save.txt";
        OutFile out;
        EXPECT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        EXPECT_TRUE(U->WriteSave(out, thumbnail, nullptr));
        EXPECT_TRUE(out.Close());
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text;
        for (char c : ss.str())
            if (c != '\r')
                text += c;
        return text;
    }

    static std::unique_ptr<InFile> FileOf(const std::string& text)
    {
        auto file = std::make_unique<InFile>();
        file->Name = "save\\game.sav";
        file->Size = uint32_t(text.size());
        file->Data.reset(new char[text.size() + 1]);
        text.copy(file->Data.get(), text.size());
        file->Data[text.size()] = 0;
        return file;
    }

    // Loads the text; returns the input error's report, "" when it loaded.
    std::string Load(const std::string& text)
    {
        files_test::CatchInputErrors catcher;
        auto file = FileOf(text);
        try {
            EXPECT_TRUE(U->LoadGame(*file, nullptr));
        } catch (const files_test::InputErrorThrown& e) {
            return e.what();
        }
        return "";
    }

    UNpc* Npc(const char* name) { return static_cast<UNpc*>(U->FindObjectByName(name)); }

    // A campaign under way: a mission started and played, crew promoted, the diary read, points and
    // availability changed, a relation set, a name that holds quotes.
    void PlayALittle()
    {
        UStory& story = *U->Story;
        story.StartMission(1, 1, false, false);
        const int32_t slot = U->FindMissionByName("gunnery_drill");
        ASSERT_GT(slot, 0);
        UMission& drill = *U->Missions[slot];
        ASSERT_TRUE(drill.Start(U->FindObjectByName("Orrin Beacon"), true));
        drill.Objectives[0].State = 1;
        drill.Vars->SetVar("hits", 12);
        U->Calendar.SetTime(45);  // a whole day: saves keep the date
        Npc("npc_oriel_vance")->StepRank();
        Npc("npc_corvin_ashe")->AddMedal(5);
        Npc("npc_corvin_ashe")->XP = 5000;
        Npc("npc_corvin_ashe")->CheckCrewLevel();
        story.Log.back().Stats.FiredTorpedoes = 7;
        story.Diary[0].Read = 1;
        story.Diary[1].Enabled = 0;
        story.DevTypeStock[3] = 4;
        story.NextMission[0] = 1;
        story.NextMission[1] = 2;
        for (UTheory& theory : U->Theories)
            if (theory.Defined() && theory.Point > 1)
                theory.Scanned = 1;
        for (UDeviceType& type : U->DeviceTypes)
            if (type.Defined())
                type.Available = !type.Available;
        U->Relations[1][2] = U->Relations[2][1] = -4;
        U->FindObjectByName("Quiet Harbour")->SetName("The \"Quiet\" Harbour");
        StrategySubroutines()->Owner->SetVar("day", 9);
        TacticsSubroutines()->Owner->SetVar("tally", 2);
        // The kinds the data set's galaxy does not hold.
        files_test::CatchInputErrors catcher;
        const std::string more = "LoadInto \"Orrin Beacon\"\n"
                                 "EFFECT Name \"Ion Veil\" END\n"
                                 "OBSTACLE Name \"Hulk Field\" END\n"
                                 "PIPE Name \"Conduit\" END\n"
                                 "PLACE Name \"Rendezvous\" END\n"
                                 "BGIMAGE Name \"Backdrop\" END\n";
        Universe::ReadEntityList(*FileOf(more), U.get(), nullptr, false);
        for (const char* name : {"Ion Veil", "Hulk Field", "Conduit", "Rendezvous", "Backdrop"})
            ASSERT_NE(U->FindObjectByName(name), nullptr) << name;
        // Gates of the hub in places that their names do not find: one without a name, and the second
        // of two of the same name (told apart by their index).
        auto* hub = static_cast<UUlvax*>(U->FindObjectByName("hub_weave"));
        ASSERT_NE(hub, nullptr);
        UEntity* beacon = U->FindObjectByName("Orrin Beacon");
        auto place = [&](const char* name, uint32_t index) {
            auto* location = new ULocation();
            location->InitKind();
            location->SetName(name);
            location->SetParent(beacon, index);
            location->InitOrbit();
            return location;
        };
        place("Twin", 1);
        ULocation* twin = place("Twin", 2);
        ULocation* unnamed = place("", 3);
        for (auto [at, name] : {std::pair<ULocation*, const char*>{twin, "Twin Gate"}, {unnamed, "Hidden Gate"}}) {
            auto* gate = new UGate();
            gate->InitKind();
            gate->SetName(name);
            gate->SetParent(at, 0);
            gate->SetHub(hub);
        }
    }

    files_test::LooseChain Scratch;
    DataSetChain DataSet;
    std::unique_ptr<Universe> U;
    bool Loaded = false;
};

TEST_F(SavedUniverse, AWholeCampaignReadsBackAsItWasWritten)
{
    ASSERT_TRUE(Loaded);
    PlayALittle();
    const std::string first = Save();
    EXPECT_NE(first.find("\t\tParent 0x"), std::string::npos) << "gates whose place no name finds";
    ASSERT_EQ(Load(first), "");
    EXPECT_EQ(FirstDifference(Save(), first), "");

    // The references between the parts are whole again.
    UStory& story = *U->Story;
    ASSERT_NE(story.PlayersFleet, nullptr);
    EXPECT_EQ(story.PlayersFleet->EntityName.Key, "fleet_Player");
    EXPECT_EQ(story.PlayersFleet->Parent(), U->FindObjectByName("Earth"));
    EXPECT_EQ(story.Depot, U->FindObjectByName("StoryDepot"));
    auto* harbour = static_cast<UShip*>(U->FindObjectByName("The \"Quiet\" Harbour"));
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->Captain, Npc("npc_corvin_ashe"));
    EXPECT_EQ(UNpc::FindById(3), Npc("npc_corvin_ashe"));
    EXPECT_EQ(Npc("npc_corvin_ashe")->CrewLevel, 3);
    ASSERT_NE(U->ActiveMission, nullptr);
    EXPECT_EQ(U->ActiveMission->Name, "gunnery_drill");
    EXPECT_EQ(U->ActiveMission->Objectives.size(), 2u) << "the body read again adds no objective twice";
    EXPECT_EQ(U->ActiveMission->Objectives[0].State, 1);
    EXPECT_EQ(U->ActiveMission->Vars->GetVal("hits"), 12.0f);
    EXPECT_EQ(ActiveMissionScript, U->ActiveMission->Rules.get());
    EXPECT_DOUBLE_EQ(U->Calendar.GameTime, 45.0) << "the story's date, not the 0 of the finishing pass";
    ASSERT_EQ(story.Log.size(), 1u);
    EXPECT_EQ(story.Log[0].Stats.FiredTorpedoes, 7);
    EXPECT_EQ(story.Log[0].Stats.Count(StatMedals), 1u);
    EXPECT_EQ(story.Log[0].Stats.Count(StatCrewLevelSteps), 1u);
    EXPECT_EQ(story.DevTypeStock[3], 4);
    EXPECT_EQ(U->GetRelation(2, 1), -4);
    EXPECT_EQ(StrategySubroutines()->Owner->GetVal("day"), 9.0f);
    EXPECT_EQ(TacticsSubroutines()->Owner->GetVal("tally"), 2.0f);
    for (const char* name : {"Ion Veil", "Hulk Field", "Conduit", "Rendezvous", "Backdrop"})
        EXPECT_NE(U->FindObjectByName(name), nullptr) << name;
    UEntity* twinGate = U->FindObjectByName("Twin Gate");
    ASSERT_NE(twinGate, nullptr);
    EXPECT_EQ(twinGate->Parent()->Index, 2u) << "the gate stands in the second place of that name again";
    UEntity* hiddenGate = U->FindObjectByName("Hidden Gate");
    ASSERT_NE(hiddenGate, nullptr);
    EXPECT_EQ(hiddenGate->Parent()->EntityName.Key, "");
    EXPECT_EQ(hiddenGate->Parent()->Index, 3u);
}

TEST_F(SavedUniverse, TheHeaderNamesTheMissionAndTheThumbnailIsWrittenOnlyWhenGiven)
{
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Save().substr(0, Save().find('\n')), "Header 1 \"2112.01.01.\" \"\"");
    EXPECT_EQ(Save().find("MiniShot"), std::string::npos);
    PlayALittle();
    EXPECT_EQ(Save().substr(0, Save().find('\n')), "Header 1 \"2112.02.15.\" \"gunnery_drill\"");
    std::vector<uint8_t> picture(MiniShotSize, 0xA5);
    const std::string withPicture = Save(picture.data());
    EXPECT_NE(withPicture.find("MiniShot { A5 A5"), std::string::npos);
    EXPECT_EQ(Load(withPicture), "");
    EXPECT_EQ(FirstDifference(Save(), Save(nullptr)), "");
}

TEST_F(SavedUniverse, BrokenSavesAreInputErrorsThatLeaveTheUniverseAsItWas)
{
    ASSERT_TRUE(Loaded);
    PlayALittle();
    const std::string good = Save();
    struct Case {
        const char* find;  // replaced by the next text in the good save (appended when not found)
        const char* replace;
        const char* error;
    };
    const Case cases[] = {
        {"\nRELATIONS", "\nFROBNICATE\nRELATIONS", "Invalid keyword"},
        {"\nMISSION ", "\nMISSION 300 END\nMISSION ", "Invalid mission ID"},
        // Slot 17 holds no mission: the file's block gets a record, which the failed load removes.
        {"\nMISSION ", "\nMISSION 17 END\nMISSION 300 END\nMISSION ", "Invalid mission ID"},
        {"\nRELATIONS", "\nRACE 65\nRACE\nRELATIONS", "Invalid race ID"},
        {"\nRELATIONS", "\nSHIPCLASS 249\nSHIPCLASS\nRELATIONS", "Invalid ship class"},
        {"\nRELATIONS", "\nDEVICETYPE 1\n\tMesh \"x\"\nDEVICETYPE\nRELATIONS", "Invalid keyword"},
        {"\nRELATIONS", "\nTheory 250 1\nRELATIONS", "Invalid theory ID"},
        {"\nRELATIONS", "\n\tRel 1 70 3\nRELATIONS", "Invalid keyword"},
        {"\tDepot 0x", "\tDepot 0x00000000 Frob 0x", "No object"},
        {"\tPlayersFleet 0x", "\tPlayersFleet 0x7FFFFFF0 Frob 0x", "Object not found"},
        {"\tDifficultyLevel 1", "\tDifficultyLevel 9", "Invalid difficulty level"},
        {"\tState 0", "\tState 12", "Invalid story state"},
        {"\tGameTime ", "\tGameTime 1e999 Frob ", "Number out of range"},
        {"\tRadius 80\n", "\tRadius 8e40\n", "Number out of range"},
        {"\tDate \"2112", "\tDate \"2112.13.01.\" Frob \"2112", "Invalid date"},
        {"\tDevTypeStock ", "\tDevTypeStock -1 ", "Value out of range"},
        {"\tDiaryRead \"", "\tDiaryRead \"nowhere\" Frob \"", "Diary entry not found"},
        {"\tFiredTorpedoes", "\tMedals 2\n { 00 }\n\tFiredTorpedoes", "Not the expected symbol"},
        {"\tFiredTorpedoes", "\tMedals -1\n\tFiredTorpedoes", "Invalid count"},
        {"\tObjective 1 1 1", "\tObjective 1 1 5", "Invalid objective state"},
        {"\tID 3\n", "\tID 500\n", "Invalid NPC ID"},
        {"\tID 3\n", "\tID 1\n", "NPC ID already used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        std::string broken = good;
        const size_t at = broken.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.find;
        broken.replace(at, std::strlen(c.find), c.replace);
        const std::string report = Load(broken);
        EXPECT_NE(report.find("Description: " + std::string(c.error)), std::string::npos) << report;
        EXPECT_NE(report.find("File: save\\game.sav"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: "), std::string::npos) << report;
        EXPECT_EQ(FirstDifference(Save(), good), "") << "the universe is as it was before the load";
    }
    // The universe put back is whole: a good save still loads over it.
    EXPECT_EQ(Load(good), "");
    EXPECT_EQ(FirstDifference(Save(), good), "");
    EXPECT_EQ(U->Missions[17], nullptr);

    // A block for a slot that no mission fills (its file gone since the save) loads into a new record.
    std::string gone = good;
    gone.replace(gone.find("\nMISSION "), 9, "\nMISSION 17\n\tObjective 2 1 1\nEND\nMISSION ");
    EXPECT_EQ(Load(gone), "");
    ASSERT_NE(U->Missions[17], nullptr);
    EXPECT_EQ(U->Missions[17]->Id, 17);
    EXPECT_EQ(U->Missions[17]->Objectives.size(), 1u);
    EXPECT_NE(Save().find("MISSION 17\n\tObjective 2 1 1"), std::string::npos) << "saved again with the game";
}

}  // namespace

namespace {

TEST_F(SavedUniverse, AGameWhosePlayersFleetIsGoneStillLoads)
{
    ASSERT_TRUE(Loaded);
    delete U->Story->PlayersFleet;
    EXPECT_EQ(U->Story->PlayersFleet, nullptr) << "the story lets go of a deleted fleet";
    const std::string saved = Save();
    EXPECT_EQ(saved.find("PlayersFleet"), std::string::npos);
    EXPECT_EQ(Load(saved), "");
    EXPECT_EQ(U->Story->PlayersFleet, nullptr);
    EXPECT_NE(U->Story->Depot, nullptr);
}

}  // namespace

namespace {

// A game state that notes when it is told to clear and what the universe still held then.
class NotingGameState final : public GameStateSection {
public:
    bool Write(OutFile&) override { return true; }
    void Read(InFile& file) override
    {
        char word[64];
        while (file.ReadIdent(word, sizeof word, nullptr, true)[0] && std::string(word) != "END") { }
    }
    void Clear() override
    {
        ++Clears;
        ChildrenAtClear = TheUniverse && TheUniverse->FirstChild() != nullptr;
    }
    int Clears = 0;
    bool ChildrenAtClear = false;
};

}  // namespace

// The game state clears first when a saved game is read, while the old universe still stands (it lets go
// of the entities it shows before they are deleted); a universe loaded on its own clears no game state.
TEST_F(SavedUniverse, TheGameStateClearsFirstWhenASavedGameIsRead)
{
    ASSERT_TRUE(Loaded);
    const std::string text = Save();
    NotingGameState state;
    auto file = FileOf(text);
    files_test::CatchInputErrors catcher;
    ASSERT_TRUE(U->LoadGame(*file, &state));
    EXPECT_EQ(state.Clears, 1);
    EXPECT_TRUE(state.ChildrenAtClear);
    EXPECT_EQ(Load(text), "");
    EXPECT_EQ(state.Clears, 1);
}
