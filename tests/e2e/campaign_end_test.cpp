// The campaign's end reached through the real program: the campaign is continued from the automatic
// save the game wrote before its last mission, the stand at the gate is briefed, played as its briefing
// says through the battle screen's rows and keys, and held; the debriefing's Continue ends the episode
// with its last automatic save and the star map waiting with no mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runs.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

namespace {

// The number of times the text occurs in the file.
size_t Occurrences(const fs::path& file, const std::string& text)
{
    const std::string content = ReadFile(file);
    size_t n = 0;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
        ++n;
    return n;
}

// Whether the raider fights in the battle (not going down) and the player's side has detected it: the
// enemy list shows its row.
bool Detected(const std::string& report, const std::string& name)
{
    const std::string line = ReportLine(report, "ship", name);
    return line.find(" condition 0 ") != std::string::npos && line.find(" detected 1 ") != std::string::npos;
}

}  // namespace

TEST(ProgramRun, TheGateHeldAsItsBriefingSaysEndsTheEpisodeOnTheStarMapWithNoMission)
{
    // The normal start at 800 x 600, the size a new player's game has, driven through the input feed.
    ProgramCopy r = PrepareRun("e2e_campaign_end", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    const fs::path log = r.folder / "ulvax_dx9.log";
    const fs::path report = r.folder / "report.txt";
    const fs::path campaign = r.folder / "data-home" / "ulvax" / "save" / "Vesk Line";

    // The campaign up to the gate's briefing, played in-process by the runs' helper: the game writes its
    // automatic saves into this run's data folder.
    const ProgramCopy maker{r.folder, ulvax::test::BinaryDir() / "bin" / "e2e_campaign_save"};
    ASSERT_EQ(
        RunProgram(maker, {},
                   {"XDG_DATA_HOME=" + (r.folder / "data-home").string(), "ASAN_OPTIONS=" + ProgramSanitizerOptions()},
                   kLongRun),
        0);
    ASSERT_TRUE(fs::exists(campaign / "__auto_14.sav"));
    ASSERT_FALSE(fs::exists(campaign / "__auto_15.sav"));

    const InputFeed feed(r.folder / "feed.txt");
    std::vector<std::string> env = Headless(r, 0);
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + report.string());
    Background game{SpawnProgram(r, {}, env)};
    ASSERT_GT(game.pid, 0);
    const std::string escape = "0 keydown 27\n1 keyup 27\n", enter = "0 keydown 13\n1 keyup 13\n";
    auto key = [](int frame, int code) {
        return std::to_string(frame) + " keydown " + std::to_string(code) + "\n" + std::to_string(frame + 1) +
               " keyup " + std::to_string(code) + "\n";
    };
    // A screenshot (Ctrl+H), written whole; its picture.
    auto shoot = [&] { return FrameImage(Shoot(r, feed, game.pid)); };

    // Escape skips the intro; the main menu's Continue campaign, and Enter takes the campaign its
    // pop-up selects: the newest save, the automatic one before the gate, is loaded and the gate briefed.
    bool onMainMenu = false;
    for (int tries = 0; tries < 12 && !onMainMenu; ++tries) {
        feed.Send(escape);
        onMainMenu = WaitForLog(feed, log, "The video \"ulvax_08.dat\" cannot be played", 10, game.pid);
    }
    ASSERT_TRUE(onMainMenu) << ReadFile(log);
    ASSERT_TRUE(RepeatUntil(
        feed, FeedClick("400 438"), [&] { return Holds(log, "Main menu: \"Continue campaign\" runs"); }, 60, game.pid))
        << ReadFile(log);
    RunFrames(feed, 10, game.pid);
    feed.Send(enter);
    ASSERT_TRUE(WaitForLog(feed, log, "Briefing: \"watch_gate\" plays", 120, game.pid)) << ReadFile(log);

    // The briefing plays to its end, a second of its time a frame; the second box, the plan, is shown.
    feed.Send("0 step 1\n");
    RunFrames(feed, 40, game.pid);
    const ulvax::test::ArgbImage plan = shoot();
    ASSERT_TRUE(WaitForLog(feed, log, "Briefing: ended", 120, game.pid)) << ReadFile(log);
    feed.Send("0 step 0.1\n");

    // 'M' enters the battle.
    ASSERT_TRUE(RepeatUntil(
        feed, key(0, 'M'), [&] { return Holds(report, "ship \"Hearthward\""); }, 120, game.pid))
        << ReadFile(log);
    // Once the raiders show in the enemy list, the plan's first orders, each on its ship's row: the
    // lancers run from the bastion (F4, a right click on its row), the Hearthward's Missiles button is
    // pressed, and the Hearthward and the Harbourward close on the raiders' lancer.
    ASSERT_TRUE(RepeatUntil(
        feed, "", [&] { return Detected(ReadFile(report), "Scorch Tusk") && Detected(ReadFile(report), "Ash Spur"); },
        60, game.pid))
        << ReadFile(report);
    auto order = [&](const std::string& own, int fkey, const std::string& raider) {
        return FeedClick("@OSL.List." + own) + (fkey ? key(8, 0x70 + fkey - 1) : "") +
               FeedRightClick("@ESL.List." + raider, 12);
    };
    ASSERT_TRUE(RunFrames(feed, 25, game.pid, order("Reedlance", 4, "Scorch Tusk")));
    ASSERT_TRUE(RunFrames(feed, 25, game.pid, order("Flintwake", 4, "Scorch Tusk")));
    ASSERT_TRUE(RunFrames(feed, 25, game.pid,
                          FeedClick("@OSL.List.Hearthward") +
                              "10 mousemove 0 @OSP.Fire.MissileBtn\n12 mousemove 0 @OSP.Fire.MissileBtn\n"
                              "13 lbuttondown 1 @OSP.Fire.MissileBtn\n14 lbuttonup 0 @OSP.Fire.MissileBtn\n"
                              "15 mousemove 0 400 200\n"));
    const std::vector<std::string> raiders = {"Ash Spur", "Slag Skiff", "Ash Lance", "Scorch Tusk"};
    std::string target = raiders[0];
    // The Hearthward and the Harbourward (those still in the battle) sent at the raider, each order
    // given again while its line is missing from the log and the raider is still shown.
    auto closeIn = [&](const std::string& raider) {
        const std::string given = "Order \"Close\" given to 1 unit(s) on \"" + raider + "\"";
        for (const char* own : {"Hearthward", "Harbourward"})
            for (int tries = 0; tries < 5; ++tries) {
                const std::string now = ReadFile(report);
                if (ReportLine(now, "ship", own).empty() || !Detected(now, raider) || Holds(log, "Debriefing:"))
                    break;
                const size_t before = Occurrences(log, given);
                RunFrames(feed, 25, game.pid, order(own, 0, raider));
                if (Occurrences(log, given) > before)
                    break;
            }
    };
    closeIn(target);
    const std::string orders = ReadFile(log);
    EXPECT_EQ(Occurrences(log, "Order \"RunAway\" given to 1 unit(s) on \"Scorch Tusk\""), 2u) << orders;
    EXPECT_EQ(Occurrences(log, "Order \"Close\" given to 1 unit(s) on \"Ash Spur\""), 2u) << orders;

    // The battle runs half a second a frame; when the raider the line closes on is gone, the line is sent
    // at the first raider of the plan's order that the list shows, until the mission is decided and the
    // debriefing follows.
    feed.Send("0 step 0.5\n");
    const std::string accomplished = "Debriefing: mission 14, accomplished";
    for (int looks = 0; looks < 120 && !Holds(log, "Debriefing: mission 14"); ++looks) {
        ASSERT_TRUE(RunFrames(feed, 4, game.pid));
        const std::string now = ReadFile(report);
        if (!ReportLine(now, "ship", target).empty())
            continue;
        for (const std::string& raider : raiders)
            if (Detected(now, raider)) {
                target = raider;
                feed.Send("0 step 0.1\n");
                closeIn(target);
                feed.Send("0 step 0.5\n");
                break;
            }
    }
    ASSERT_TRUE(Holds(log, accomplished)) << ReadFile(log) << ReadFile(report);
    // The Hearthward's missiles were fired once its button allowed them.
    EXPECT_NE(ReadFile(fs::path(report.string() + ".history")).find("shots \"Hearthward\" \"dev_shardlauncher\""),
              std::string::npos);

    // The debriefing shows the mission accomplished; Continue (Enter) ends the episode: its last
    // automatic save is written and the star map tells that the episode is over.
    feed.Send("0 step 0.1\n");
    RunFrames(feed, 20, game.pid);
    const ulvax::test::ArgbImage debriefing = shoot();
    ASSERT_TRUE(RepeatUntil(
        feed, enter, [&] { return Holds(log, "Star map: The episode is over"); }, 60, game.pid))
        << ReadFile(log);
    EXPECT_TRUE(fs::exists(campaign / "__auto_15.sav"));
    RunFrames(feed, 20, game.pid);
    const ulvax::test::ArgbImage endMap = shoot();
    // The message closed, the star map waits: 'M' enters no mission, and 'D' opens the diary with the
    // story's last entry.
    RunFrames(feed, 30, game.pid, enter + key(10, 'M'));
    const bool diary = RepeatUntil(
        feed, key(0, 'D'), [&] { return Holds(log, "Star map: the diary lists"); }, 60, game.pid);
    EXPECT_EQ(game.Stop(60), 0);
    EXPECT_TRUE(diary) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_EQ(Occurrences(log, "Briefing: \"watch_gate\" plays"), 1u) << text;
    EXPECT_EQ(Occurrences(log, "Debriefing: mission"), 1u) << text;
    EXPECT_NE(text.find("\"diary_watch_held\""), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot be loaded"), std::string::npos) << text;

    // The pictures. The briefing's plan box at the top left: its dark blue fill over most of the area
    // where its text stands (the starry sky there is near black), and its light text on it.
    ASSERT_EQ(plan.Width, 800);
    const int area = (325 - 35) * (140 - 70);
    EXPECT_GT(
        PixelsIn(plan, 35, 70, 325, 140, [](int r, int g, int b) { return r < 96 && b >= 128 && b < 192 && g < b; }),
        area / 2);
    EXPECT_GT(PixelsIn(plan, 35, 70, 325, 140, [](int r, int g, int b) { return r >= 96 && g >= 128 && b >= 192; }),
              300);
    // The debriefing's outcome in its green at the title's right end.
    ASSERT_EQ(debriefing.Width, 800);
    EXPECT_GT(PixelsIn(debriefing, 540, 8, 760, 36,
                       [](int r, int g, int b) { return g >= 0x60 && g > r + 0x30 && g > b + 0x30; }),
              150)
        << "\"Mission accomplished\"";
    // The star map's message box: the top edge of its cyan frame, a row of at least 300 pixels.
    ASSERT_EQ(endMap.Width, 800);
    int longest = 0;
    for (int y = 75; y < 525; ++y)
        for (int x = 0, run = 0; x < 800; ++x) {
            const uint32_t p = endMap.Pixels[size_t(y) * 800 + size_t(x)];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            run = b >= 200 && g >= 150 && r + 100 <= g ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_GE(longest, 300) << "the message that the episode is over";
}
