// The mission of a network game: read from the rest of the game's file, ready to start as the network
// scene, and refused whole (leaving nothing behind) when that rest is broken.
#include <gtest/gtest.h>

#include <string>

#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe_fixture.h"

namespace {

// What stands before the mission in a game file; the mission starts right after it.
const std::string GameBlock = "MULTIPLAYER\n  GameName mp_test\n  TEAM 1 END\nEND\n";
const char* const GamePath = "universe\\multiplayer\\test.mpgame";

}  // namespace

class NetMission : public UniverseTest {
protected:
    NetMission()
    {
        TheUniverse = U.get();
        Anchor = new ULocation();
        Anchor->InitKind();
        Anchor->SetName("vell_reach");
        Anchor->SetParent(U.get(), 0);
    }
    ~NetMission() override { TheUniverse = nullptr; }

    std::unique_ptr<UMission> Read(const std::string& mission, std::string* error)
    {
        Chain.Write(GamePath, GameBlock + mission);
        return UMission::LoadNetGame(*U, GamePath, uint32_t(GameBlock.size()), error);
    }

    ULocation* Anchor = nullptr;
};

TEST_F(NetMission, TheRestOfTheGameFileIsTheNetworkScenesMission)
{
    std::string error;
    std::unique_ptr<UMission> m = Read("Name \"mp_test\"\n"
                                       "createasteroidfield \"vell_reach\" Name \"Cinder Drift\" Radius 300 END\n"
                                       "rules Rule Event SceneInit Action \"1\" END END\n",
                                       &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->Id, NetSceneNumber);
    EXPECT_EQ(m->DefaultName, "mission300");
    EXPECT_EQ(m->Title.Key, "mp_test");
    ASSERT_NE(m->DefLocation, nullptr);
    EXPECT_EQ(m->DefLocation->Parent(), Anchor);
    EXPECT_TRUE(m->DefLocation->IsKind(KindAsteroidField));
    EXPECT_EQ(m->CreatedLocation, 1);
    EXPECT_EQ(m->Location, nullptr) << "the start reads the place again";

    // The network scene's number finds the mission; the campaign's slots stay as they were.
    UMission* mission = m.get();
    U->NetMission = std::move(m);
    EXPECT_EQ(U->MissionOf(NetSceneNumber), mission);
    EXPECT_EQ(U->MissionOf(MissionSlotCount - 1), nullptr);
    EXPECT_EQ(U->MissionOf(0), nullptr);
    EXPECT_EQ(U->MissionOf(NetSceneNumber + 1), nullptr);
    EXPECT_EQ(U->MissionOf(-NetSceneNumber), nullptr);
}

TEST_F(NetMission, BrokenGameFilesAreRefusedWithoutALocationLeftBehind)
{
    struct Case {
        const char* Name;
        std::string Mission;
        const char* Error;  // a part of the reported text
    };
    const Case cases[] = {
        {"no mission at all", "", "the mission names no location"},
        {"a mission without a place", "Name \"mp_test\" description 2\n", "the mission names no location"},
        {"an unknown place", "deflocation \"nowhere\"\n", "Object not found"},
        {"an unknown keyword after the place", "createlocation \"vell_reach\" Name \"m_spare\" END\nlaunch 4\n",
         "Invalid keyword"},
        {"a place cut short", "createstation \"vell_reach\" Name \"m_dock\" Radius", "Unexpected end of file"},
        {"a place below a missing object", "createlocation \"far_reach\" Name \"m_spare\" END\n", "Location not found"},
        {"a fleet entry out of range", "createlocation \"vell_reach\" Name \"m_spare\" END\nfleetentry 6 end\n",
         "Invalid fleet entry ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        EXPECT_EQ(Read(c.Mission, &error), nullptr);
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Anchor->ChildCount(), 0) << "a place the broken mission made goes with it";
    }

    std::string error;
    EXPECT_EQ(UMission::LoadNetGame(*U, "universe\\multiplayer\\missing.mpgame", 0, &error), nullptr);
    EXPECT_EQ(error, "the file cannot be opened");
    // A position past the end of the file reads nothing.
    Chain.Write(GamePath, GameBlock);
    EXPECT_EQ(UMission::LoadNetGame(*U, GamePath, 1u << 30, &error), nullptr);
    EXPECT_EQ(error, "the mission names no location");
}
