// The campaign story: the events of starting and ending missions and episodes, the state machine that
// leads from a mission's movie through its briefings into the mission, quitting and continuing,
// restarts, the diary file, and missions started and ended with their objectives.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "script/core/script.h"
#include "universe/campaign/story.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe_fixture.h"

namespace {

std::unique_ptr<InFile> TextFile(const std::string& name, const std::string& text)
{
    auto file = std::make_unique<InFile>();
    file->Name = name;
    file->Size = uint32_t(text.size());
    file->Data.reset(new char[text.size() + 1]);
    text.copy(file->Data.get(), text.size());
    file->Data[text.size()] = 0;
    return file;
}

// The game state as the story sees it: flags the test sets, requests it records.
// A briefing shows while the global variable "shown" is set: the story's rules set it when they are
// asked to play a briefing whose number is at most "available", and ending the briefing clears it.
struct FakeHost : StoryHost {
    bool Movie = false, Chosen = false, IsBusy = false, EndAsked = false, SaveLoads = true, Notice = false;
    std::vector<std::string> Calls;
    bool MoviePlaying() override { return Movie; }
    bool BriefingShown() override { return GlobalVariables->GetVal("shown") != 0.0f; }
    bool BriefingChosen() override { return Chosen; }
    void SetBriefingChosen() override { Calls.push_back("chosen"); }
    bool BriefingEndRequested() override { return EndAsked; }
    void EndBriefing() override
    {
        Calls.push_back("end briefing");
        GlobalVariables->SetVar("shown", 0.0f);
    }
    bool Busy() override { return IsBusy; }
    bool NoticeOpen() override { return Notice; }
    void QuitMission() override { Calls.push_back("quit"); }
    void AutoSave(const char* name) override { Calls.push_back(name ? std::string("autosave ") + name : "autosave"); }
    void ContinueCampaign() override { Calls.push_back("campaign screens"); }
    bool NewGame() override
    {
        Calls.push_back("new game");
        return true;
    }
    bool LoadAutoSave(const char* name) override
    {
        Calls.push_back(std::string("load ") + name);
        return SaveLoads;
    }
    void KeepReportForNextScreen() override { Calls.push_back("keep report"); }
    void StartScene(const char* scene, int32_t option) override
    {
        Calls.push_back(std::string("scene ") + scene + " " + std::to_string(option));
    }
};

// Every story event counts itself in a global variable "n_<event>" and keeps its "index" argument.
const char* const Events[] = {"MissionStart",
                              "MissionEnd",
                              "EpisodeStart",
                              "EpisodeEnd",
                              "MissionPlayMovie",
                              "MissionReplayMovie",
                              "MissionPlayBriefing",
                              "MissionEnter",
                              "MissionQuit",
                              "MissionBeforeBriefing",
                              "MissionInteractiveBriefing"};

class Story : public UniverseTest {
protected:
    Story()
    {
        S = U->Story.get();
        S->Host = &Host;
        S->Rules = std::make_unique<cScript>();
        S->Rules->Attach(GlobalVariables);
        std::string rules;
        for (const char* e : Events)
            rules += std::string("Rule Event ") + e + " Action \"U.n_" + e + " := U.n_" + e + " + 1; U.i_" + e +
                     " := E.index; U.s_" + e + " := E.success\" END\n";
        rules += "Rule Event MissionPlayBriefing Action \"U.shown := E.index <= U.available\" END\n";
        files_test::CatchInputErrors catcher;
        S->Rules->Read(*TextFile("story.rules", rules));
    }
    ~Story() override { S->Rules->Detach(); }

    // The counts of every event since the last call, as "Event xN" words in the table's order.
    std::string Raised()
    {
        std::string text;
        for (const char* e : Events) {
            const std::string name = std::string("n_") + e;
            const float n = GlobalVariables->GetVal(name.c_str());
            if (n != 0.0f)
                text += (text.empty() ? "" : " ") + std::string(e) + (n == 1.0f ? "" : " x" + std::to_string(int(n)));
            GlobalVariables->SetVar(name.c_str(), 0.0f);
        }
        return text;
    }
    float Index(const char* event) { return GlobalVariables->GetVal((std::string("i_") + event).c_str()); }

    FakeHost Host;
    UStory* S = nullptr;
};

TEST_F(Story, MissionsAndEpisodesStartAndEndWithTheirEvents)
{
    S->StartMission(1, 1, false, true);
    EXPECT_EQ(Raised(), "MissionStart EpisodeStart MissionPlayMovie");
    EXPECT_EQ(S->State, StoryPlayingMovie);
    EXPECT_EQ(S->Log.size(), 1u);
    EXPECT_EQ(GlobalVariables->GetVal("ActEpisode"), 1.0f);
    EXPECT_EQ(GlobalVariables->GetVal("ActMission"), 1.0f);

    S->StartMission(1, 1, false, true);  // the current one, not forced: nothing
    EXPECT_EQ(Raised(), "");
    EXPECT_EQ(S->Log.size(), 1u);

    S->NextMission[0] = 1;
    S->NextMission[1] = 2;
    S->StartMission(1, 2, false, false);
    EXPECT_EQ(Raised(), "MissionStart MissionEnd");
    EXPECT_EQ(S->NextMission[0], 0) << "a started mission clears the next one";
    EXPECT_EQ(S->Log.size(), 2u);

    S->StartMission(2, 1, false, false);
    EXPECT_EQ(Raised(), "MissionStart MissionEnd EpisodeStart EpisodeEnd");
    EXPECT_EQ(S->ActMission[0], 2);

    S->StartMission(2, 1, true, false);  // forced: the same mission again
    EXPECT_EQ(Raised(), "MissionStart MissionEnd");

    S->FinishEpisode();
    EXPECT_EQ(Raised(), "MissionEnd EpisodeEnd");
    EXPECT_EQ(S->ActMission[0], 0);
    EXPECT_EQ(S->ActMission[1], 0);
    EXPECT_EQ(GlobalVariables->GetVal("ActEpisode"), 0.0f);
    EXPECT_EQ(S->State, StoryIdle);

    S->StartStandaloneScene("skirmish", 3);
    EXPECT_EQ(S->State, StoryInMission);
    EXPECT_EQ(Host.Calls.back(), "scene skirmish 3");
    EXPECT_EQ(S->Log.size(), 5u);
}

TEST_F(Story, TheStateMachineFollowsTheGameState)
{
    struct Case {
        const char* what;
        int32_t state;
        int32_t briefing;
        bool movie, shown, chosen, busy, endAsked;
        int32_t stateAfter;
        int32_t briefingAfter;
        const char* events;
        const char* calls;
        bool notice = false;  // a notice waits on the screen for the player
    };
    const Case cases[] = {
        {"replay still playing", StoryReplayingMovie, 0, true, false, false, false, false, StoryReplayingMovie, 0, "",
         ""},
        {"replay over", StoryReplayingMovie, 0, false, false, false, false, false, StoryIdle, 0, "", ""},
        {"first movie playing", StoryPlayingMovie, 0, true, false, false, false, false, StoryPlayingMovie, 0, "", ""},
        {"movie over, no briefing", StoryPlayingMovie, 0, false, false, false, false, false, StoryInMission, 0,
         "MissionPlayBriefing x2 MissionEnter", ""},
        {"movie over, a briefing shows", StoryPlayingMovie, 0, false, true, false, false, false, StoryBriefingShown, 1,
         "MissionPlayBriefing x3", "end briefing"},
        {"movie over, a notice waits", StoryPlayingMovie, 0, false, true, false, false, false, StoryPlayingMovie, 0, "",
         "", true},
        {"between briefings, busy", StoryBetweenBriefings, 2, false, false, false, true, false, StoryBetweenBriefings,
         2, "", ""},
        {"between briefings, a notice waits", StoryBetweenBriefings, 2, false, true, false, false, false,
         StoryBetweenBriefings, 2, "", "", true},
        {"between briefings, none left", StoryBetweenBriefings, 2, false, false, false, false, false, StoryIdle, 0,
         "MissionPlayBriefing MissionInteractiveBriefing", ""},
        {"next briefing, asked to end", StoryBetweenBriefings, 2, false, true, false, false, true, StoryBriefingShown,
         3, "MissionPlayBriefing", "end briefing"},
        {"briefing still shown", StoryBriefingShown, 1, false, true, false, false, false, StoryBriefingShown, 1, "",
         ""},
        {"briefing over", StoryBriefingShown, 1, false, false, false, false, false, StoryBetweenBriefings, 1,
         "MissionBeforeBriefing", ""},
        {"chosen briefing over", StoryBriefingShown, 1, false, false, true, false, false, StoryBetweenBriefings, 1, "",
         ""},
        {"after quit, movie playing", StoryAfterQuit, 0, true, false, false, false, false, StoryAfterQuit, 0, "", ""},
        {"after quit, movie over", StoryAfterQuit, 0, false, false, false, false, false, StoryAfterQuit, 0, "",
         "campaign screens"},
        {"idle", StoryIdle, 0, true, true, true, false, true, StoryIdle, 0, "", ""},
        {"in mission", StoryInMission, 0, true, true, true, false, true, StoryInMission, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S->State = c.state;
        S->ActBriefing = c.briefing;
        S->InteractiveBriefingRaised = 0;
        Host = FakeHost{};
        Host.Movie = c.movie;
        // A briefing that shows is the one shown now or the next one asked for.
        GlobalVariables->SetVar("shown", c.shown && c.state == StoryBriefingShown ? 1.0f : 0.0f);
        GlobalVariables->SetVar("available", c.shown ? float(c.briefing + 1) : 0.0f);
        Host.Chosen = c.chosen;
        Host.IsBusy = c.busy;
        Host.EndAsked = c.endAsked;
        Host.Notice = c.notice;
        Raised();
        S->Update();
        EXPECT_EQ(S->State, c.stateAfter);
        EXPECT_EQ(S->ActBriefing, c.briefingAfter);
        EXPECT_EQ(Raised(), c.events);
        std::string calls;
        for (const std::string& call : Host.Calls)
            calls += (calls.empty() ? "" : ", ") + call;
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(Story, BriefingEventsCarryTheirNumbersAndTheInteractiveOneComesOncePerMission)
{
    S->State = StoryBriefingShown;
    S->ActBriefing = 2;
    S->Update();
    EXPECT_EQ(Index("MissionBeforeBriefing"), 3.0f);
    S->Update();  // between briefings: the third is played and shows nothing
    EXPECT_EQ(Index("MissionPlayBriefing"), 3.0f);
    EXPECT_EQ(Index("MissionInteractiveBriefing"), 1.0f);
    Raised();
    S->State = StoryBetweenBriefings;
    S->Update();
    EXPECT_EQ(Raised(), "MissionPlayBriefing") << "the interactive briefing is raised once per mission";
    S->StartMission(1, 1, false, false);
    S->State = StoryBetweenBriefings;
    Raised();
    S->Update();
    EXPECT_EQ(Raised(), "MissionPlayBriefing MissionInteractiveBriefing");
}

TEST_F(Story, QuittingAndContinuing)
{
    S->StartMission(1, 1, false, false);
    U->Calendar.SetTime(12);
    S->RequestQuit(false);
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"quit"});
    EXPECT_EQ(S->Log.back().GameTime, 12.0);
    EXPECT_EQ(S->Log.back().MissionSucceeded, 0);
    Raised();
    S->QuitMission();
    EXPECT_EQ(S->State, StoryIdle);
    EXPECT_EQ(Raised(), "") << "a mission quit without success raises nothing";

    S->RequestQuit(true);
    Host.Movie = true;
    S->QuitMission();
    EXPECT_EQ(Raised(), "MissionQuit");
    EXPECT_EQ(GlobalVariables->GetVal("s_MissionQuit"), 1.0f);
    EXPECT_EQ(S->State, StoryAfterQuit);
    // No next mission: the episode's end is saved after the rules have closed it, named for the
    // position after the last mission.
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"quit", "quit", "autosave __auto_12"}));

    // The movie ends: the next mission starts with its movie.
    S->NextMission[0] = 1;
    S->NextMission[1] = 2;
    S->DiaryViewed = 1;
    U->Calendar.SetTime(20);
    Host.Movie = false;
    S->Update();
    EXPECT_EQ(Raised(), "MissionStart MissionEnd MissionPlayMovie");
    EXPECT_EQ(S->ActMission[1], 2);
    EXPECT_EQ(S->State, StoryPlayingMovie);
    EXPECT_EQ(S->DiaryViewed, 0);
    EXPECT_EQ(S->DiaryNewAfter, 20.0);

    // Without a next mission the campaign screens follow.
    Host.Calls.clear();
    S->Continue();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"campaign screens"});
}

TEST_F(Story, AWonMissionWithANextOneIsSavedBeforeItsQuitRules)
{
    S->StartMission(1, 2, false, false);
    S->NextMission[0] = 1;
    S->NextMission[1] = 3;
    Host.Calls.clear();
    S->RequestQuit(true);
    Raised();
    S->QuitMission();
    EXPECT_EQ(Raised(), "MissionQuit");
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"quit", "autosave"}));
}

// Continue after a lost mission plays it again from its automatic save (the first mission from a new
// game); without that save the campaign's screens follow and the player is told why there.
TEST_F(Story, ContinuingAfterALostMissionPlaysItAgainFromWhereItBegan)
{
    S->StartMission(1, 3, false, false);
    S->NextMission[0] = 1;
    S->NextMission[1] = 4;
    S->RequestQuit(false);
    S->QuitMission();
    Host.Calls.clear();
    S->Continue();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"load __auto_13"});

    Host.Calls.clear();
    Host.SaveLoads = false;
    S->Continue();
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"load __auto_13", "keep report", "campaign screens"}));

    Host.Calls.clear();
    S->StartMission(1, 1, true, false);
    S->RequestQuit(false);
    S->QuitMission();
    Host.Calls.clear();
    Raised();
    S->Continue();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"new game"});
    EXPECT_EQ(S->ActMission[1], 1);
    EXPECT_EQ(S->State, StoryPlayingMovie);
}

TEST_F(Story, RestartingTheFirstMissionStartsANewGameAndOthersLoadTheirAutomaticSave)
{
    S->StartMission(2, 3, false, false);
    S->RestartMission();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"load __auto_23"});
    S->StartMission(1, 1, false, false);
    Host.Calls.clear();
    Raised();
    S->RestartMission();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"new game"});
    EXPECT_EQ(Raised(), "MissionStart MissionEnd MissionPlayMovie");
    EXPECT_EQ(S->State, StoryPlayingMovie);
}

// A battle started on its own has no automatic save: it is restarted in a new game, as it was started,
// and when no new game can be made nothing is started.
TEST_F(Story, ABattleStartedOnItsOwnIsRestartedInANewGameAsItWasStarted)
{
    S->StartStandaloneScene("skirmish", 3);
    Host.Calls.clear();
    EXPECT_TRUE(S->RestartMission());
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"new game", "scene skirmish 3"}));
    EXPECT_EQ(S->State, StoryInMission);
    EXPECT_FALSE(S->InCampaign());

    struct NoNewGame : FakeHost {
        bool NewGameForScene() override
        {
            Calls.push_back("no new game");
            return false;
        }
    } refusing;
    S->Host = &refusing;
    EXPECT_FALSE(S->RestartMission());
    EXPECT_EQ(refusing.Calls, std::vector<std::string>{"no new game"});
    S->Host = &Host;

    // A campaign mission started since is restarted from its automatic save again.
    S->StartMission(2, 3, false, false);
    Host.Calls.clear();
    S->RestartMission();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"load __auto_23"});
}

// A battle started on its own after a campaign's won mission keeps nothing of that mission's end: the
// outcome and the mission that was to follow are forgotten as it starts. When it is quit with an
// outcome a saved game of an earlier version still carried over, it writes no automatic save.
TEST_F(Story, ABattleStartedOnItsOwnHasAStoryOfItsOwn)
{
    S->StartMission(1, 2, false, false);
    S->NextMission[0] = 1;
    S->NextMission[1] = 3;
    S->RequestQuit(true);
    S->QuitMission();
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"quit", "autosave"})) << "the campaign's won mission";
    ASSERT_EQ(S->MissionSucceeded, 1);

    S->StartStandaloneScene("skirmish", 3);
    EXPECT_EQ(S->MissionSucceeded, 0);
    EXPECT_EQ(S->NextMission[0], 0);
    EXPECT_EQ(S->NextMission[1], 0);
    EXPECT_FALSE(S->InCampaign());

    S->MissionSucceeded = 1;
    S->NextMission[0] = 1;
    S->NextMission[1] = 3;
    Host.Calls.clear();
    S->QuitMission();
    EXPECT_EQ(Host.Calls, std::vector<std::string>{}) << "no automatic save outside the campaign";
    EXPECT_EQ(S->State, StoryIdle);
}

TEST_F(Story, TheDiaryFileGivesEntriesThatShowFromTheirDateUntilTheirEnd)
{
    files_test::CatchInputErrors catcher;
    S->ReadDiary(*TextFile("diary.ini", "\"2112.01.01.\" \"-\" \"\" \"first\"\n"
                                        "\"2112.02.01.\" - \"note\" \"second\"\n"
                                        "\"2112.01.10.\" \"2112.03.01.\" \"\" \"third\"\n"));
    ASSERT_EQ(S->Diary.size(), 3u);
    EXPECT_EQ(S->Diary[0].Until, double(FLT_MAX)) << "\"-\" never expires";
    EXPECT_EQ(S->Diary[1].From, 31.0);
    EXPECT_EQ(S->Diary[1].Until, double(FLT_MAX));
    EXPECT_EQ(S->Diary[1].Extra, "note");
    EXPECT_EQ(S->Diary[2].From, 9.0);
    EXPECT_EQ(S->Diary[2].Until, 59.0);
    EXPECT_EQ(S->FindDiaryEntry("THIRD"), &S->Diary[2]);
    EXPECT_EQ(S->FindDiaryEntry("fourth"), nullptr);

    for (const char* bad :
         {"\"2112.13.01.\" \"-\" \"\" \"x\"", "\"2112.01.01.\" \"soon\" \"\" \"x\"", "2112 \"-\" \"\" \"x\""}) {
        SCOPED_TRACE(bad);
        try {
            S->ReadDiary(*TextFile("diary.ini", bad));
            ADD_FAILURE() << "no input error";
        } catch (const files_test::InputErrorThrown& e) {
            EXPECT_NE(std::string(e.what()).find("diary.ini"), std::string::npos);
        }
    }
}

TEST_F(Story, DifficultyStaysWithinTheLevelsTheRulesHave)
{
    for (auto [given, kept] : {std::pair{0, 1}, {2, 2}, {3, 3}, {7, 3}, {-4, 1}}) {
        S->SetDifficultyLevel(given);
        EXPECT_EQ(S->DifficultyLevel, kept) << given;
    }
    EXPECT_EQ(UStory::SlotOf(1, 2), 12);
    EXPECT_EQ(UStory::SlotOf(29, 9), 299);
    EXPECT_EQ(UStory::SlotOf(30, 0), 0) << "slot 300 lies outside the table";
    EXPECT_EQ(UStory::SlotOf(0, 0), 0);
    EXPECT_EQ(UStory::SlotOf(-1, 5), 0);
}

}  // namespace
