// The campaign's end as a player meets it: the star map says that the episode is over each time the
// last mission is won (also when it is won again after Restart mission played it again from its
// automatic save) and when a game at the end is loaded, and not again when the map opens once more at
// the same end. Continue campaign's account of a save it passed over does not take the end's place:
// both are shown, one after the other.
#include <fstream>
#include <iterator>
#include <string>

#include "campaign_fixture.h"
#include "platform/window/message_source.h"

using campaign_test::CampaignRun;
using campaign_test::MessageShown;

namespace {

class EpisodeEnd : public CampaignRun {
protected:
    // A key pressed and released as the window delivers it.
    void Press(uint32_t key)
    {
        game->HandleMessage(msg::KeyDown, key, 0);
        game->HandleMessage(msg::KeyUp, key, msg::KeyReleaseFlag);
    }
    // The same key waiting in the window's queue, for the game's modal loop to take.
    void Queue(uint32_t key)
    {
        WindowMessage m;
        m.Message = msg::KeyDown;
        m.WParam = key;
        game->Messages()->InjectInput(m);
        m.Message = msg::KeyUp;
        m.LParam = msg::KeyReleaseFlag;
        game->Messages()->InjectInput(m);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            game->Update(0.1f);
    }
    // How many times the game has told that the episode is over (its log's lines).
    int TimesTold() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("Star map: The episode is over") != std::string::npos;
        return n;
    }
    // The fleet screen opened from the star map ('F') and left (Backspace): the map is made anew.
    void ReopenTheMap()
    {
        Press('F');
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeFleet; }, 100));
        Frames(10);
        Press(key::Back);
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 100));
        Frames(20);
    }
    // The gate won by its script and its debriefing continued: the star map at the episode's end.
    void WinTheGate()
    {
        ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300));
        Frames(20);
        EXPECT_EQ(Story()->NextMission[1], 0) << "no mission after the gate";
    }
};

TEST_F(EpisodeEnd, IsToldEachTimeTheLastMissionIsWonOrTheEndIsLoadedButNotWhenTheMapOpensAgain)
{
    SeedRandom(20261218);
    Start();
    PlayToTheSecondBattle();
    for (int mission = 2; mission <= 3 && !HasFatalFailure(); ++mission) {
        WinAndGoOn();
        if (!HasFatalFailure())
            SkipBriefingAndEnter(true);
    }
    if (HasFatalFailure())
        return;
    const std::string over = TextTable.Find("smmsg_EpisodeOver");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        WinTheGate();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(MessageShown(), over) << "the episode's end is told";
        Press(key::Enter);
        Frames(5);
        EXPECT_EQ(MessageShown(), "");
        if (round == 2)
            break;

        // The map opens again at the same end, and says nothing.
        ReopenTheMap();
        EXPECT_EQ(MessageShown(), "") << "the end is told once";

        // The in-game menu's Restart mission, answered Yes: the gate is briefed again from its
        // automatic save, and played again.
        Queue(key::Enter);
        GuiCast<GSStarMap>(CurrentScreen)->OnMenuCommand("restartmission");
        DismissNoticeBeforeBriefing("played again");
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Story()->ActMission[1], 4);
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
    }

    // The end's automatic save loaded over the same end (as the load screen loads it): the end is
    // told again on the map the load opens.
    ASSERT_TRUE(game->LoadGame("__auto_15", false));
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300));
    Frames(20);
    EXPECT_EQ(Story()->NextMission[1], 0);
    EXPECT_EQ(MessageShown(), over) << "the end loaded from its save is told";
    Press(key::Enter);
    Frames(5);

    // A damaged save (the end's, cut in half) is refused: the game stays at the end, which is not told
    // again, neither over the refusal nor when the map opens again.
    {
        std::ifstream in(Campaign() / "__auto_15.sav", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(Campaign() / "Cut.sav", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    EXPECT_FALSE(game->LoadGame("Cut", false));
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300));
    Frames(20);
    const std::string refused = MessageShown();
    EXPECT_EQ(refused.find("The saved game \"Cut\" cannot be loaded"), 0u) << refused;
    Press(key::Enter);
    Frames(5);
    ReopenTheMap();
    EXPECT_EQ(MessageShown(), "") << "the end is not told again after a refused load";
    EXPECT_EQ(TimesTold(), 3) << "twice won, once loaded";

    // Started again, Continue campaign passes over the damaged save, the newest, and goes on from the
    // end's automatic save. The account of what it passed over takes the map's box first; once it is
    // answered the end is told after it, and once answered the map is bare.
    Stop();
    Start();
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300));
    Frames(20);
    const std::string account = MessageShown();
    EXPECT_NE(account.find("One saved game is passed over"), std::string::npos) << account;
    EXPECT_NE(account.find("\"Cut\""), std::string::npos) << account;
    Press(key::Enter);
    Frames(5);
    EXPECT_EQ(MessageShown(), over) << "the end is told after the account";
    Press(key::Enter);
    Frames(5);
    EXPECT_EQ(MessageShown(), "");
    ReopenTheMap();
    EXPECT_EQ(MessageShown(), "") << "told once";
    EXPECT_EQ(TimesTold(), 1) << "this run's log";
}

}  // namespace
