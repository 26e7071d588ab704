// The data set's campaign: the start-up loads its crew and story, raises "GameStart", and its story
// leads from the first mission to the second.
#include <gtest/gtest.h>

#include <memory>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

TEST(DataCampaign, ANewCampaignHasItsCrewAndStoryAndLeadsFromMissionToMission)
{
    StartUpScripts();
    PackFile data;
    data.Open(nullptr, "ulvax");
    data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
    PackFile* previous = PackChain;
    PackChain = &data;
    Constants::Clear();
    cDialogManager::ClearDefinitions();
    files_test::CatchInputErrors catcher;
    auto u = std::make_unique<Universe>();
    TheUniverse = u.get();
    ASSERT_TRUE(u->Load());

    EXPECT_EQ(GlobalVariables->GetVal("story_ready"), 1.0f) << "the start-up raises GameStart";
    EXPECT_EQ(u->CrewNames.Rank[3], "rank_3") << "no text table here: the keys stand for their texts";

    // The crew: a reserve officer under the universe, the captains aboard their ships.
    ASSERT_NE(UNpc::FindById(2), nullptr);
    EXPECT_EQ(UNpc::FindById(2)->Parent(), u.get());
    auto* reed = static_cast<UShip*>(u->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    EXPECT_EQ(reed->Captain, UNpc::FindById(1));
    EXPECT_EQ(reed->GetBestCrewSkill(2), 3);

    // The story: its depot, the player's fleet at "Earth", the diary.
    UStory& story = *u->Story;
    ASSERT_NE(story.Depot, nullptr);
    EXPECT_EQ(story.Depot->Parent(), u.get());
    ASSERT_NE(story.PlayersFleet, nullptr);
    EXPECT_EQ(story.PlayersFleet->Parent(), u->FindObjectByName("Earth"));
    EXPECT_EQ(story.Diary.size(), 7u);
    EXPECT_EQ(story.State, StoryIdle);

    // The episode's four missions in sequence: each names the next, which follows when it succeeds.
    for (int32_t m = 1; m <= 4; ++m)
        ASSERT_NE(u->Missions[UStory::SlotOf(1, m)], nullptr) << m;
    ASSERT_NE(u->Missions[11]->DefLocation, nullptr);
    EXPECT_EQ(u->Missions[11]->DefLocation->Parent(), u->FindObjectByName("Tessaly"));
    story.StartMission(1, 1, true, true);
    EXPECT_EQ(story.NextMission[0], 1);
    EXPECT_EQ(story.NextMission[1], 2);
    ASSERT_TRUE(u->Missions[11]->Start(u->Missions[11]->DefLocation, true));
    story.RequestQuit(true);
    story.QuitMission();
    u->Missions[11]->End();
    EXPECT_EQ(story.State, StoryIdle);
    story.Continue();
    EXPECT_EQ(story.ActMission[0], 1);
    EXPECT_EQ(story.ActMission[1], 2);
    EXPECT_EQ(story.NextMission[1], 3) << "the patrol names the passage after it";
    EXPECT_EQ(GlobalVariables->GetVal("missions_started"), 2.0f);
    EXPECT_EQ(GlobalVariables->GetVal("episodes_started"), 1.0f);
    ASSERT_EQ(story.Log.size(), 2u);
    EXPECT_EQ(story.Log[0].Mission, 11);
    EXPECT_EQ(story.Log[0].MissionSucceeded, 1);

    u.reset();
    TheUniverse = nullptr;
    PackChain = previous;
    Constants::Clear();
}
