// Runs the real programs headless: start-up, some frames, the close message, shutdown. Each run
// uses its own copy of the program in a scratch folder, so the log file and the save folder beside
// it belong to that run alone. The close comes from the test hook ULVAX_CLOSE_AFTER_FRAMES, which
// posts the close message after that many frames as the window's close box does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runs.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

// Both programs: the first on the full render path, the second on the reduced one.
class BothPrograms : public ::testing::TestWithParam<const char*> {
protected:
    std::string Program() const { return GetParam(); }
    std::string LogName() const { return Program() + ".log"; }
};

TEST_P(BothPrograms, RunsFramesUntilTheWindowClosesAndResetsTheLog)
{
    ProgramCopy r = PrepareRun("e2e_normal_" + Program(), GetParam());
    WriteFile(r.folder / LogName(), "a report of an earlier run\n");
    EXPECT_EQ(RunProgram(r, {}, Headless(r, 30)), 0);
    // The log is deleted at start and receives only reports; a clean run makes none.
    const std::string log = ReadFile(r.folder / LogName());
    EXPECT_EQ(log.find("earlier run"), std::string::npos);
    // The printers' font is in the data set.
    EXPECT_EQ(log.find("fonts\\ocr"), std::string::npos) << log;
    // So are the new GUI's font and cursor, which its resources load after the start-up.
    EXPECT_EQ(log.find("arial__1252"), std::string::npos) << log;
    EXPECT_EQ(log.find("cursor_main"), std::string::npos) << log;
    // Every shader of the program's table was made.
    EXPECT_EQ(log.find("cannot be made"), std::string::npos) << log;
    // The game's start-up ran (it makes the save folder); after it only the close message, posted
    // by the hook after the frames, ends the program.
    EXPECT_TRUE(fs::is_directory(r.folder / "data-home" / "ulvax" / "save"));
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, BothPrograms, ::testing::Values("ulvax_dx9", "ulvax_dx8"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ProgramRun, ReducedRenderPathProgramRunsAlike)
{
    ProgramCopy r = PrepareRun("e2e_dx8", "ulvax_dx8");
    EXPECT_EQ(RunProgram(r, {}, Headless(r, 10)), 0);
    EXPECT_TRUE(fs::is_directory(r.folder / "data-home" / "ulvax" / "save"));  // the game's start-up ran
}

TEST(ProgramRun, DedicatedServerNeedsNoDisplay)
{
    ProgramCopy r = PrepareRun("e2e_dedicated", "ulvax_dx9");
    // The server hosts on a free port, so that no other server on this machine stands in its way.
    WriteFile(r.folder / "settings.ini", "Multiplay_Port=dword:" + std::to_string(FreeGamePort()) + "\n");
    std::vector<std::string> env = Headless(r, 20);
    env.push_back("SDL_VIDEODRIVER");  // no driver chosen
    env.push_back("DISPLAY");  // and no display to open
    env.push_back("WAYLAND_DISPLAY");
    EXPECT_EQ(RunProgram(r, {"dedicated"}, env), 0);
    EXPECT_TRUE(fs::is_directory(r.folder / "data-home" / "ulvax" / "save"));  // the game's start-up ran
}

TEST(ProgramRun, ADedicatedServerIsFoundOnTheLocalNetworkAndJoinedBySecondProgram)
{
    // Both programs use a free port of their own, so that no other run on this machine answers.
    ProgramCopy server = PrepareRun("e2e_net_server", "ulvax_dx9");
    ProgramCopy client = PrepareRun("e2e_net_client", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini",
              "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:Loop Harbour\n");
    WriteFile(client.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Kestrel\n"));
    const InputFeed feed(client.folder / "feed.txt");
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);

    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    const fs::path clientLog = client.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated"}, serverEnv)};
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: hosting on port " + std::to_string(port), 120, host.pid))
        << ReadFile(serverLog);

    // The second program opens the server browser from its console and joins the server the local
    // network answers with by a double click on its row.
    std::vector<std::string> clientEnv = Headless(client, 0);
    clientEnv.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    Background guest{SpawnProgram(client, {"/c", "mpclient"}, clientEnv)};
    ASSERT_GT(guest.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        feed, Click(0, 150, 92, true), [&] { return Holds(clientLog, "Network: joined"); }, 240, guest.pid))
        << ReadFile(clientLog);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Kestrel joined (slot 0)", 30, host.pid))
        << ReadFile(serverLog);

    // Both close as their windows would: the guest leaves, and the server sees it go.
    EXPECT_EQ(guest.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Kestrel left (slot 0)", 30, host.pid))
        << ReadFile(serverLog);
    EXPECT_EQ(host.Stop(60), 0);

    const std::string s = ReadFile(serverLog), c = ReadFile(clientLog);
    EXPECT_NE(s.find("Network: admitted 127.0.0.1:"), std::string::npos) << s;
    EXPECT_NE(s.find("State: Idle"), std::string::npos) << "the control window's state line: " << s;
    EXPECT_NE(s.find("- Kestrel"), std::string::npos) << "the control window lists the player: " << s;
    // The signal's end is written by the control window (to its terminal too), not only to the log.
    EXPECT_NE(s.find("Server window: Stopping: the program was asked to end"), std::string::npos) << s;
    EXPECT_NE(c.find("Network: joining \"Loop Harbour\""), std::string::npos) << c;
}

TEST(ProgramRun, AHostStartsItsServerAndGameFromTheScreensAndASecondProgramJoinsIt)
{
    // The host opens the start-server screen from its console; clicks on the first menu item start
    // the server (the game options follow), then the chosen game (the lobby follows). The guest finds
    // the host in the server browser and joins it by a double click on its row.
    ProgramCopy host = PrepareRun("e2e_screens_host", "ulvax_dx9");
    ProgramCopy guest = PrepareRun("e2e_screens_guest", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(host.folder / "settings.ini",
              NetSettings(port, "Multiplay_HostName=text:Screen Harbour\nMultiplay_PlayerName=text:Heron\n"));
    WriteFile(guest.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Plover\n"));
    const InputFeed hostFeed(host.folder / "feed.txt"), guestFeed(guest.folder / "feed.txt");
    std::vector<std::string> hostEnv = Headless(host, 0), guestEnv = Headless(guest, 0);
    hostEnv.push_back("ULVAX_INPUT_FEED=" + hostFeed.path.string());
    guestEnv.push_back("ULVAX_INPUT_FEED=" + guestFeed.path.string());

    const fs::path hostLog = host.folder / "ulvax_dx9.log";
    const fs::path guestLog = guest.folder / "ulvax_dx9.log";
    Background hosting{SpawnProgram(host, {"/c", "mpserver"}, hostEnv)};
    ASSERT_GT(hosting.pid, 0);
    ASSERT_TRUE(RepeatUntil(
        hostFeed, Click(0, 512, 578, false), [&] { return Holds(hostLog, "Network: game \"cinder_melee\" launched"); },
        240, hosting.pid))
        << ReadFile(hostLog);
    Background joining{SpawnProgram(guest, {"/c", "mpclient"}, guestEnv)};
    ASSERT_GT(joining.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        guestFeed, Click(0, 150, 92, true), [&] { return Holds(guestLog, "Network: joining \"Screen Harbour\""); }, 240,
        joining.pid))
        << ReadFile(guestLog);
    EXPECT_TRUE(
        WaitForLog(guestFeed, guestLog, "Network: the battle scene is built at \"Cinder Drift\"", 180, joining.pid))
        << ReadFile(guestLog);
    EXPECT_TRUE(WaitForLog(hostFeed, hostLog, "Network: Plover joined", 60, hosting.pid)) << ReadFile(hostLog);

    EXPECT_EQ(joining.Stop(60), 0);
    EXPECT_EQ(hosting.Stop(60), 0);
}

TEST(ProgramRun, ADedicatedServerLaunchesItsGameAndTheJoinedClientEntersTheBattle)
{
    ProgramCopy server = PrepareRun("e2e_launch_server", "ulvax_dx9");
    ProgramCopy client = PrepareRun("e2e_launch_client", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini",
              "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:Cinder Hall\n");
    WriteFile(client.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Osprey\n"));
    const InputFeed feed(client.folder / "feed.txt");
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);

    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    const fs::path clientLog = client.folder / "ulvax_dx9.log";
    // The server launches the data set's game as soon as it hosts.
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv)};
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    // The client joins from the server browser, is put into the game's only team and builds its copy
    // of the battle.
    std::vector<std::string> clientEnv = Headless(client, 0);
    clientEnv.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    Background guest{SpawnProgram(client, {"/c", "mpclient"}, clientEnv)};
    ASSERT_GT(guest.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        feed, Click(0, 150, 92, true),
        [&] { return Holds(clientLog, "Network: the battle scene is built at \"Cinder Drift\""); }, 240, guest.pid))
        << ReadFile(clientLog);

    EXPECT_EQ(guest.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Osprey left", 30, host.pid)) << ReadFile(serverLog);
    EXPECT_EQ(host.Stop(60), 0);

    const std::string s = ReadFile(serverLog);
    EXPECT_NE(s.find("Network: the battle of \"cinder_melee\" is built at \"Cinder Drift\""), std::string::npos) << s;
    EXPECT_NE(s.find("State: Running game \"Cinder Melee\""), std::string::npos) << s;
    EXPECT_NE(s.find("1 Osprey"), std::string::npos) << "the control window lists the player in team 1: " << s;
}

// Two programs join the dedicated server's running game; a line typed on the server's terminal kicks
// one of them, which leaves the session with the kick's text while the other plays on, until the
// server quits and tells him so.
TEST(ProgramRun, TwoClientsJoinTheDedicatedServersGameAndItsTerminalKicksOne)
{
    ProgramCopy server = PrepareRun("e2e_kick_server", "ulvax_dx9");
    ProgramCopy first = PrepareRun("e2e_kick_first", "ulvax_dx9");
    ProgramCopy second = PrepareRun("e2e_kick_second", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini",
              "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:Ember Hall\n");
    WriteFile(first.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Osprey\n"));
    WriteFile(second.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Harrier\n"));
    // Both join from the server browser as a player does, by a double click on the server's row.
    const InputFeed firstFeed(first.folder / "feed.txt"), secondFeed(second.folder / "feed.txt");
    std::vector<std::string> firstEnv = Headless(first, 0), secondEnv = Headless(second, 0);
    firstEnv.push_back("ULVAX_INPUT_FEED=" + firstFeed.path.string());
    secondEnv.push_back("ULVAX_INPUT_FEED=" + secondFeed.path.string());
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);
    int terminal[2] = {-1, -1};
    ASSERT_EQ(pipe(terminal), 0);

    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    const fs::path firstLog = first.folder / "ulvax_dx9.log";
    const fs::path secondLog = second.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv, terminal[0])};
    close(terminal[0]);
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    Background one{SpawnProgram(first, {"/c", "mpclient"}, firstEnv)};
    ASSERT_TRUE(RepeatUntil(
        firstFeed, Click(0, 150, 92, true), [&] { return Holds(firstLog, built); }, 240, one.pid))
        << ReadFile(firstLog);
    Background two{SpawnProgram(second, {"/c", "mpclient"}, secondEnv)};
    const bool joined = RepeatUntil(
        secondFeed, Click(0, 150, 92, true), [&] { return Holds(secondLog, built); }, 240, two.pid);
    if (!joined) {
        secondFeed.Shot();
        RunFrames(secondFeed, 30, two.pid);
    }
    ASSERT_TRUE(joined) << ReadFile(secondLog);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "1 Harrier", 30, host.pid)) << ReadFile(serverLog);

    const std::string kick = "kick harrier\n";
    ASSERT_EQ(write(terminal[1], kick.data(), kick.size()), ssize_t(kick.size()));
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Kicked \"Harrier\"", 30, host.pid)) << ReadFile(serverLog);
    EXPECT_TRUE(WaitForLog(secondFeed, secondLog, "Network: left the session (mpc_kicked)", 30, two.pid))
        << ReadFile(secondLog);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Harrier left", 30, host.pid)) << ReadFile(serverLog);

    // The other player is still in the game.
    EXPECT_EQ(ReadFile(firstLog).find("Network: left the session"), std::string::npos) << ReadFile(firstLog);
    EXPECT_EQ(two.Stop(60), 0);
    // The server quits from its terminal: the player left is told that the server ended the session,
    // not that his connection was lost.
    const std::string quit = "quit\n";
    ASSERT_EQ(write(terminal[1], quit.data(), quit.size()), ssize_t(quit.size()));
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(firstFeed, firstLog, "Network: left the session (mpc_serverclosed)", 30, one.pid))
        << ReadFile(firstLog);
    EXPECT_EQ(one.Stop(60), 0);
}

// One command-line form: the arguments, when the run is closed (0: it must end by itself), the exit
// code and whether a frame capture folder is made under the program's folder.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int closeAfter;
    int exitCode;
    bool capture;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineForms : public ::testing::TestWithParam<CommandLineCase> { };

TEST_P(CommandLineForms, StartOrFailAsTheyShould)
{
    const CommandLineCase& c = GetParam();
    ProgramCopy r = PrepareRun(std::string("e2e_cmd_") + c.name, "ulvax_dx9");
    EXPECT_EQ(RunProgram(r, c.args, Headless(r, c.closeAfter)), c.exitCode);
    EXPECT_EQ(fs::is_directory(r.folder / "movies"), c.capture);
    // Several "/s " start one capture, into one dated folder.
    if (c.capture) {
        std::error_code ec;
        const auto folders = std::distance(fs::directory_iterator(r.folder / "movies", ec), fs::directory_iterator());
        EXPECT_EQ(folders, 1);
    }
    EXPECT_TRUE(fs::is_directory(r.folder / "data-home" / "ulvax" / "save"));  // the game's start-up ran
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRun, CommandLineForms,
    ::testing::Values(CommandLineCase{"guitest", {"guitest"}, 0, 1, false},  // start-up fails: exit code 1
                      CommandLineCase{"intro", {"intro"}, 5, 0, false},
                      CommandLineCase{"starmap", {"starmap"}, 5, 0, false},
                      CommandLineCase{"console", {"/c", "closeapp"}, 5, 0, false},
                      CommandLineCase{"movie", {"scene.BBX"}, 5, 0, false},
                      CommandLineCase{"other_word", {"something.else"}, 5, 0, false},
                      CommandLineCase{"capture_console", {"/s", "/c", "cmd"}, 5, 0, true},
                      CommandLineCase{"captures_intro", {"/S", "/s", "intro"}, 5, 0, true}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(ProgramRun, FatalReportGoesToTheLogAndEndsWithCodeThree)
{
    ProgramCopy r = PrepareRun("e2e_fatal", "ulvax_dx9");
    // A constant defined twice is a fatal report during the game's start-up.
    WriteFile(r.folder / "universe" / "consts.ini", "Twice 1\r\nTwice 2\r\n");
    EXPECT_EQ(RunProgram(r, {}, Headless(r, 30)), 3);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_NE(log.find("***** ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("Twice"), std::string::npos) << log;
}

TEST(ProgramRun, BadDefaultColourIndexIsAnInputErrorAtStartUp)
{
    ProgramCopy r = PrepareRun("e2e_defcolors", "ulvax_dx9");
    // A loose file beside the program takes the place of the data set's.
    WriteFile(r.folder / "gui" / "defcolors.ini", "2 1 1 1 1\r\n100 0 0 0 1\r\n");
    EXPECT_EQ(RunProgram(r, {}, Headless(r, 30)), 3);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_NE(log.find("INPUT ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid color index"), std::string::npos) << log;
    EXPECT_NE(log.find("Line: 2"), std::string::npos) << log;
}

TEST_P(BothPrograms, IntroPlaysAndItsFramesAreCaptured)
{
    // The capture runs the intro at 30 frames a second of its own clock and keeps every frame
    // after the first; the opening video lies in the built movie pack.
    ProgramCopy r = PrepareRun("e2e_intro_frames_" + Program(), GetParam());
    EXPECT_EQ(RunProgram(r, {"/s", "intro"}, Headless(r, 12)), 0);
    int frames = 0;
    if (fs::is_directory(r.folder / "movies"))
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(r.folder / "movies"))
            if (e.path().extension() == ".bmp" && fs::file_size(e.path()) > 1000)
                ++frames;
    EXPECT_GE(frames, 10);
    const std::string log = ReadFile(r.folder / LogName());
    EXPECT_EQ(log.find("intro"), std::string::npos) << log;
}

namespace {

// The lit bytes of a captured frame (any channel above 8), read from the BMP's pixel array.
size_t LitBytes(const fs::path& p)
{
    const std::string b = ReadFile(p);
    if (b.size() < 54)
        return 0;
    const uint32_t offset =
        uint8_t(b[10]) | uint8_t(b[11]) << 8 | uint8_t(b[12]) << 16 | uint32_t(uint8_t(b[13])) << 24;
    size_t n = 0;
    for (size_t i = offset; i < b.size(); ++i)
        n += uint8_t(b[i]) > 8;
    return n;
}

}  // namespace

TEST(ProgramRun, MoviePlaysToItsEndAndItsFramesAreCaptured)
{
    // A two-second movie beside the program (loose files come before the data pack): 60 frames of the
    // capture's clock, then black frames once it has ended.
    ProgramCopy r = PrepareRun("e2e_movie_frames", "ulvax_dx9");
    WriteFile(r.folder / "universe" / "bbx" / "short_cut.bbx",
              "Rule Event MovieInit :Action\r\n"
              "  view := bbAddView(); view:setCurrent(); layer := view:addLayer(1);\r\n"
              "  s := layer:addSprite('test\\checker', 0, 1, 1, 1); s:position(100, 100, 4, 4);\r\n"
              "  bbTextSize(40, 1); bbTextOut(300, 600, 'A short cut'); Timer(Over, 2, 0)\r\n"
              ":end END\r\nRule Event Over Action \"bbFinish()\" END\r\n");
    EXPECT_EQ(RunProgram(r, {"/s", "short_cut.bbx"}, Headless(r, 90), kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    ASSERT_GE(frames.size(), 85u);
    EXPECT_GT(LitBytes(frames[5]), 0u) << "the movie plays";
    EXPECT_GT(LitBytes(frames[55]), 0u) << "still playing at 1.8 s";
    EXPECT_EQ(LitBytes(frames[70]), 0u) << "over after two seconds";
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("movie"), std::string::npos) << log;
}

TEST(ProgramRun, IntroPlaysToItsEndAndItsFramesAreCaptured)
{
    // The whole intro, every frame a step of 0.1 s: the opening video, the logo, the 3-D shot and the
    // fade that ends it at 54 s, after which the main menu fades in (the video that would follow the
    // intro is not in the data set). A small screen and the steps of a tenth of a second keep the 570
    // frames quick to draw and to write.
    ProgramCopy r = PrepareRun("e2e_intro_to_end", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n");
    std::vector<std::string> env = Headless(r, 570);
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/s", "intro"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    ASSERT_GE(frames.size(), 563u);
    EXPECT_GT(LitBytes(frames[50]), 0u) << "the opening video at 5 s";
    EXPECT_GT(LitBytes(frames[400]), 0u) << "the 3-D shot at 40 s";
    EXPECT_GT(LitBytes(frames[500]), 0u) << "the rings at 50 s";
    EXPECT_GT(LitBytes(frames[562]), 0u) << "the main menu after the intro";
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("intro"), std::string::npos) << log;
    std::error_code ec;
    fs::remove_all(r.folder / "movies", ec);  // about 130 MB of frames
}

namespace {

// The share of a captured frame's central tenth (in width and height) that is grey hull: channels
// within 12 of each other, red between 25 and 140. The starry sky behind a battle is black or bright.
double HullShareAtCentre(const fs::path& p)
{
    const std::string b = ReadFile(p);
    if (b.size() < 54)
        return 0.0;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    const int32_t width = int32_t(u32(18));
    const int32_t height = std::abs(int32_t(u32(22)));
    const int bytes = (uint8_t(b[28]) | uint8_t(b[29]) << 8) / 8;
    const size_t row = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
    int hull = 0, total = 0;
    for (int32_t y = height / 2 - height / 20; y < height / 2 + height / 20; ++y)
        for (int32_t x = width / 2 - width / 20; x < width / 2 + width / 20; ++x) {
            const size_t i = offset + size_t(y) * row + size_t(x) * size_t(bytes);
            if (i + 2 >= b.size())
                continue;
            const int blue = uint8_t(b[i]), green = uint8_t(b[i + 1]), red = uint8_t(b[i + 2]);
            ++total;
            // Grey plating, or the warm brown plates and name board of a hull seen level from its side.
            hull += (std::abs(red - green) < 12 && std::abs(green - blue) < 12 && red > 25 && red < 140) ||
                    (red >= green && green >= blue && red - blue >= 12 && red < 200);
        }
    return total ? double(hull) / total : 0.0;
}

}  // namespace

TEST_P(BothPrograms, TheConsoleMissionOpensABattleWhoseShipsAreDrawn)
{
    // In both programs "/c mission ember_clash" flies from the galaxy into Kessarine and into the battle
    // of the data set, whose camera looks at the player's first ship: its hull fills the middle of the
    // picture. Then the mission draws the camera back behind it, over both sides, while they fly the
    // orders of the mission's rules, the rocks turn and the ion haze drifts. The frames follow the
    // battle's clock, 30 a second for the first 80 (2.7 s), then a tenth of a second each, so each stage
    // falls on the same frames however fast the machine is. A small screen keeps the 190 frames quick to
    // draw and to write; the hull's share of the middle does not depend on the size.
    ProgramCopy r = PrepareRun("e2e_battle_" + Program(), GetParam());
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "80 step 0.1\n");
    std::vector<std::string> env = Headless(r, 190);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    ASSERT_GE(frames.size(), 184u);
    EXPECT_LT(HullShareAtCentre(frames[10]), 0.5) << "the galaxy map comes first";
    // Both paths: the reduced path's hull, lit by its shader 1.1 modes, reflects its surroundings as
    // the full path's does (its reflection once washed the hull out in a pale blue).
    EXPECT_GT(HullShareAtCentre(frames[70]), 0.8) << "the battle opens on the looked ship (2.4 s)";
    EXPECT_LT(HullShareAtCentre(frames[183]), 0.5) << "the camera has drawn back over both sides (13 s)";
    EXPECT_NE(ReadFile(frames[153]), ReadFile(frames[183])) << "the battle moves (10 s to 13 s)";
    const std::string log = ReadFile(r.folder / LogName());
    EXPECT_EQ(log.find("cannot be built"), std::string::npos) << log;
    EXPECT_EQ(log.find("has no location"), std::string::npos) << log;
    EXPECT_NE(log.find("Formation of 5 ships formed on \"Hearthguard\""), std::string::npos)
        << "the flagship's escort forms up on it: " << log;
    if (std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
}

namespace {

// The number of reddish pixels (red above 90 and at least 50 above green and blue: the anti-aliased
// edges of red text count too) of a captured frame inside the rectangle.
int RedPixelsIn(const fs::path& p, int left, int top, int right, int bottom)
{
    return PixelsIn(p, left, top, right, bottom,
                    [](int r, int g, int b) { return r > 90 && r > g + 50 && r > b + 50; });
}

// The number of green pixels (green above 90 and at least 40 above red and blue) of a captured frame
// inside the rectangle.
int GreenPixelsIn(const fs::path& p, int left, int top, int right, int bottom)
{
    return PixelsIn(p, left, top, right, bottom,
                    [](int r, int g, int b) { return g > 90 && g > r + 40 && g > b + 40; });
}

}  // namespace

TEST(ProgramRun, ThePlayerSelectsOrdersAndPausesInTheBattle)
{
    // The battle of the data set under the tactical screen, played with window messages as the
    // system delivers them: Enter ends the squadron commander's greeting in the mission dialog
    // window (it covers the middle of so small a screen), a click on the looked ship in the middle
    // selects it, Shift held while the pointer moves places it (a move order), a right click on it
    // gives the order of an own ship, Space pauses. A 640 x 480 screen keeps the captured frames small.
    // The flight into the battle takes its first 130 frames at 0.1 s each (13 s), then the frames follow
    // the capture's 30 a second again.
    ProgramCopy r = PrepareRun("e2e_tactical_hud", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "0 step 0.1\n"
                                      "130 step 0.0333333\n"
                                      "132 keydown 13\n"
                                      "133 keyup 13\n"
                                      "135 mousemove 0 320 240\n"
                                      "136 lbuttondown 1 320 240\n"
                                      "137 lbuttonup 0 320 240\n"
                                      "140 keydown 16\n"
                                      "142 mousemove 0 380 240\n"
                                      "144 mousemove 0 440 240\n"
                                      "146 keyup 16\n"
                                      "148 mousemove 0 320 240\n"
                                      "150 rbuttondown 2 320 240\n"
                                      "151 rbuttonup 0 320 240\n"
                                      "155 keydown 32\n"
                                      "156 keyup 32\n");
    std::vector<std::string> env = Headless(r, 170);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_NE(log.find("Placement: 1 selected ship(s) ordered to"), std::string::npos) << log;
    const std::vector<fs::path> frames = CapturedFrames(r);
    // The red pause caption at (20, height - 300) appears once Space was pressed.
    const int before = frames.size() > 150 ? RedPixelsIn(frames[150], 15, 160, 100, 195) : -1;
    const int after = frames.size() > 165 ? RedPixelsIn(frames[165], 15, 160, 100, 195) : -1;
    std::error_code ec;
    fs::remove_all(r.folder / "movies", ec);
    ASSERT_GE(frames.size(), 166u);
    // Before it, at most a few bits of the battle there (a shot or an engine's glow may pass).
    EXPECT_LT(before, 20);
    EXPECT_GT(after, before + 40);
}

TEST_P(BothPrograms, TheMainMenuAfterTheIntroStartsTheBattle)
{
    // In both programs Escape skips through the intro to the main menu; a click on its first entry,
    // "Battle of Ember Reach", runs its console line, which starts the battle. Every frame is a step of
    // 0.1 s, so the run is the same each time: the skipped intro (54 s, neither drawn nor heard) ends
    // after about 540 frames, the main menu stands from then on and takes the click at frame 580.
    ProgramCopy r = PrepareRun("e2e_main_menu_" + Program(), GetParam());
    WriteFile(r.folder / "input.txt", "5 keydown 27\n6 keyup 27\n"
                                      "580 mousemove 0 512 515\n581 lbuttondown 1 512 515\n582 lbuttonup 0 512 515\n");
    std::vector<std::string> env = Headless(r, 600);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"intro"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / LogName());
    EXPECT_NE(log.find("Main menu: \"Battle of Ember Reach\" runs \" mission ember_clash\""), std::string::npos) << log;
    EXPECT_EQ(log.find("Invalid mission ID"), std::string::npos) << log;
}

namespace {

// The mean of the three colour channels over a rectangle of a captured frame (from the top-left).
double MeanLevelIn(const fs::path& p, int left, int top, int right, int bottom)
{
    double sum = 0.0;
    int count = 0;
    VisitPixelsIn(p, left, top, right, bottom, [&](int r, int g, int b) {
        sum += (r + g + b) / 3.0;
        ++count;
    });
    return count ? sum / count : -1.0;
}

}  // namespace

TEST(ProgramRun, EscapeInTheBattleOpensTheIngameMenuWhoseResumeAndMainMenuAct)
{
    // Escape over the battle opens the in-game menu: the screen darkens behind a column of six
    // commands and the battle holds still. "Resume" (the column's first button) closes it and the
    // battle runs on; Escape again and "Main menu" (the last button) ask first, Enter answers Yes, and
    // the game is back at the main menu, whose first entry starts the battle again. 640 x 480: the
    // column is 6 x 28 + 50 high and centred, so its buttons' centres lie at y = 145 + 38 i. The flight
    // into the battle takes its first 130 frames at 0.1 s each (13 s), then the frames follow the
    // capture's 30 a second again.
    ProgramCopy r = PrepareRun("e2e_ingame_menu", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "0 step 0.1\n"
                                      "130 step 0.0333333\n"
                                      "135 mousemove 0 600 40\n"
                                      "140 keydown 27\n"
                                      "141 keyup 27\n"
                                      "160 mousemove 0 320 145\n"
                                      "161 lbuttondown 1 320 145\n"
                                      "162 lbuttonup 0 320 145\n"
                                      "163 mousemove 0 600 40\n"
                                      "180 keydown 27\n"
                                      "181 keyup 27\n"
                                      "185 mousemove 0 320 335\n"
                                      "186 lbuttondown 1 320 335\n"
                                      "187 lbuttonup 0 320 335\n"
                                      "195 keydown 13\n"
                                      "196 keyup 13\n"
                                      "210 mousemove 0 320 227\n"
                                      "211 lbuttondown 1 320 227\n"
                                      "212 lbuttonup 0 320 227\n");
    std::vector<std::string> env = Headless(r, 220);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    const std::vector<fs::path> frames = CapturedFrames(r);
    auto same = [&](size_t a, size_t b) { return ReadFile(frames[a]) == ReadFile(frames[b]); };
    // The captured frames trail the input script's frame count by a few frames.
    const bool ranBefore = frames.size() > 132 && !same(123, 132);
    const bool stillUnderMenu = frames.size() > 154 && same(142, 154);
    const bool darkUnderMenu = frames.size() > 142 && MeanLevelIn(frames[142], 0, 0, 640, 480) <
                                                          0.9 * MeanLevelIn(frames[132], 0, 0, 640, 480);
    const bool runsAfterResume = frames.size() > 174 && !same(162, 174);
    std::error_code ec;
    fs::remove_all(r.folder / "movies", ec);
    ASSERT_GE(frames.size(), 206u);
    EXPECT_TRUE(ranBefore);
    EXPECT_TRUE(stillUnderMenu) << "the battle holds still under the menu";
    EXPECT_TRUE(darkUnderMenu);
    EXPECT_TRUE(runsAfterResume) << "resume lets the battle run on";
    // "Main menu" answered Yes leads back to the main menu, whose first entry is then clicked.
    EXPECT_NE(log.find("Main menu: \"Battle of Ember Reach\" runs \" mission ember_clash\""), std::string::npos) << log;
}

TEST(ProgramRun, TheInGameMenusOptionsShowTheOptionsScreenAndEscapeReturnsToTheBattle)
{
    // In the battle at 1024 x 768: Escape opens the in-game menu, whose fifth button ("Options", its
    // centre 4 x 38 below the first one's at y = 289) shows the options screen; Escape there cancels
    // and the game goes back to the battle. The options screen is compared with its reference picture.
    // The flight into the battle takes its first 130 frames at 0.1 s each (13 s), then the frames
    // follow the capture's 30 a second again.
    ProgramCopy r = PrepareRun("e2e_options", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:1024\nDisplay_Height=dword:768\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "0 step 0.1\n"
                                      "130 step 0.0333333\n"
                                      "133 keydown 27\n"
                                      "134 keyup 27\n"
                                      "138 mousemove 0 512 441\n"
                                      "139 lbuttondown 1 512 441\n"
                                      "140 lbuttonup 0 512 441\n"
                                      "141 mousemove 0 4 4\n"
                                      "153 keydown 27\n"
                                      "154 keyup 27\n");
    std::vector<std::string> env = Headless(r, 165);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    std::string options = "too few frames";
    int commandBar = -1;
    bool moving = false;
    if (frames.size() > 161) {
        options = ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/options_screen.png",
                                                    FrameImage(frames[147]), 24, 1024 * 768 / 100);
        commandBar = GreenPixelsIn(frames[161], 250, 730, 780, 768);
        moving = ReadFile(frames[159]) != ReadFile(frames[161]);
    }
    std::error_code ec;
    fs::remove_all(r.folder / "movies", ec);
    EXPECT_EQ(options, "");
    // The battle's command bar (its green order buttons along the bottom) is back, and the battle runs.
    EXPECT_GT(commandBar, 500) << "back in the battle";
    EXPECT_TRUE(moving) << "the battle runs on";
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("screen 5"), std::string::npos) << log;
}

namespace {

double ReportDamage(const std::string& line) { return ReportValue(line, "damage"); }

}  // namespace

TEST(ProgramRun, ARightClickOnAnEnemyThroughSdlsQueueSendsTheSelectedShipAgainstIt)
{
    // The battle under the tactical screen, played with input that goes through SDL's event queue as
    // the user's would: Enter ends the greeting, a click on the flagship selects it, and a right click on
    // the raider "Slagling", in view over the flagship, orders the flagship against it. The
    // points of the two ships are where they stand on the screen at that frame ("@NAME"). Every frame
    // is a step of 0.1 s until the order is given and of a second from then on, while the flagship
    // closes on the raider and fires, so the run is the same each time; the battle report the screen
    // writes tells what each ship was ordered and how damaged it is when the program ends.
    ProgramCopy r = PrepareRun("e2e_attack_order", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame : {60, 70, 80})
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    script += "90 mousemove 0 @Hearthguard\n91 lbuttondown 1 @Hearthguard\n92 lbuttonup 0 @Hearthguard\n";
    script += "120 mousemove 0 @Slagling\n122 rbuttondown 2 @Slagling\n123 rbuttonup 0 @Slagling\n";
    script += "130 step 1.0\n";
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 230);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + (r.folder / "report.txt").string());
    EXPECT_EQ(RunProgram(r, {"/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("is not on the screen"), std::string::npos) << log;
    EXPECT_NE(log.find("Order \"Close\" given to 1 unit(s) on \"Slagling\""), std::string::npos) << log;
    const std::string report = ReadFile(r.folder / "report.txt");
    const std::string flagship = ReportLine(report, "ship", "Hearthguard");
    EXPECT_NE(flagship.find(" selected 1 "), std::string::npos) << report;
    EXPECT_NE(flagship.find(" command \"Close\" "), std::string::npos) << report;
    // The raider is hurt: in the battle still, or among the ships that left it.
    std::string raider = ReportLine(report, "ship", "Slagling");
    if (raider.empty())
        raider = ReportLine(report, "left", "Slagling");
    EXPECT_GT(ReportDamage(raider), 0.0) << report;
}

TEST(ProgramRun, TheOwnShipListAndPanelCommandTheBattle)
{
    // The battle at 1024 x 768, every frame a step of 0.1 s. Enter ends the greeting; a click on the
    // row of "Tallow" in the own ship list selects it (the first move scrolls the list to the row, the
    // click comes once it stands there); a click on the 200 % button of the own ship panel's weapons
    // row gives its weapons double energy; M opens the manual panel of the ship. The points are the
    // panels' widgets where they stand at that frame ("@" and a dotted widget path). The battle report
    // tells the selection and the energy levels when the program ends.
    ProgramCopy r = PrepareRun("e2e_own_panels", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:1024\nDisplay_Height=dword:768\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame : {60, 70, 80})
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    script += "85 mousemove 0 @OSL.List.Tallow\n90 mousemove 0 @OSL.List.Tallow\n91 lbuttondown 1 @OSL.List.Tallow\n"
              "92 lbuttonup 0 @OSL.List.Tallow\n";
    script += "95 mousemove 0 @OSP.Energy.Weapon.Btn2\n96 lbuttondown 1 @OSP.Energy.Weapon.Btn2\n"
              "97 lbuttonup 0 @OSP.Energy.Weapon.Btn2\n";
    script += "100 keydown 77\n101 keyup 77\n";
    // The manual panel stands open for the selected ship: its weapons block can be pointed at.
    script += "110 mousemove 0 @MP.Weapons.WeaponBtn0\n";
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 130);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + (r.folder / "report.txt").string());
    EXPECT_EQ(RunProgram(r, {"/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("is not on the screen"), std::string::npos) << log;
    const std::string report = ReadFile(r.folder / "report.txt");
    const std::string tallow = ReportLine(report, "ship", "Tallow");
    EXPECT_NE(tallow.find(" selected 1 "), std::string::npos) << report;
    EXPECT_EQ(ReportLine(report, "ship", "Hearthguard").find(" selected 1 "), std::string::npos) << report;
    // Energy modes of weapons, shields, engines and supports: the weapons at 200 %.
    EXPECT_NE(tallow.find(" energy 2 0 0 0 "), std::string::npos) << report;
}

TEST(ProgramRun, EveryMainMenuEntryAndInGameMenuButtonLeadsSomewhereWithAWayBack)
{
    // The battle at 640 x 480, every frame a step of 0.1 s. Enter ends the commander's greeting, then
    // every button of the in-game menu (its column's centres at y = 145 + 38 i) and every entry of the
    // main menu (its six items' centres at y = 227, 278, 318, 358, 398, 438; the Options button at
    // (81, 464)) is pressed: Save game and Load game open their screens and Escape comes back, Options
    // opens the options screen and Escape comes back, Main menu (answered Yes with Enter) opens the main
    // menu; there the campaign entries open their pop-ups, the load entry its screen and the network
    // entries theirs (Escape closes each), the options come and go, and the first entry starts the
    // battle again, whose Restart mission is pressed last, asked first and answered Yes (the menu's
    // battle starts again in a new game, which this start cannot make without its initial save, as the
    // log says). No frame stays black for more than two seconds, and each step's log line shows that the
    // one before it gave the input back.
    ProgramCopy r = PrepareRun("e2e_no_dead_ends", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    std::string script;
    auto key = [&](int frame, int code) {
        script += std::to_string(frame) + " keydown " + std::to_string(code) + "\n";
        script += std::to_string(frame + 1) + " keyup " + std::to_string(code) + "\n";
    };
    auto click = [&](int frame, int x, int y) {
        const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += std::to_string(frame) + " mousemove 0" + at;
        script += std::to_string(frame + 1) + " lbuttondown 1" + at;
        script += std::to_string(frame + 2) + " lbuttonup 0" + at;
        script += std::to_string(frame + 3) + " mousemove 0 600 40\n";
    };
    for (int frame : {60, 70, 80})
        key(frame, 13);
    key(100, 27);  // the in-game menu
    click(104, 320, 183);  // Save game
    key(108, 27);  // back to the battle
    key(112, 27);
    click(114, 320, 221);  // Load game
    key(118, 27);  // back to the battle
    key(122, 27);
    click(124, 320, 297);  // Options
    key(128, 27);  // back to the battle
    key(130, 27);
    click(134, 320, 145);  // Resume
    key(142, 27);
    click(146, 320, 335);  // Main menu, asked first
    key(152, 13);  // Yes
    click(165, 320, 278);  // New campaign: its pop-up
    key(172, 27);
    click(180, 320, 318);  // Continue campaign: its pop-up
    key(187, 27);
    click(195, 320, 358);  // Load game: the load screen
    key(202, 27);
    click(208, 320, 398);  // Join a network game: the server browser
    key(214, 27);
    click(220, 320, 438);  // Host a network game: the start-server screen
    key(227, 27);
    click(233, 81, 464);  // Options
    key(243, 27);  // back to the main menu
    click(250, 320, 227);  // Battle of Ember Reach
    for (int frame : {300, 310, 320})
        key(frame, 13);
    key(330, 27);
    click(334, 320, 259);  // Restart mission, asked first
    key(340, 13);  // Yes
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 380);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    const std::vector<fs::path> frames = CapturedFrames(r);
    // The longest run of black frames, and the levels of the frames for the failure report.
    size_t longestBlack = 0, run = 0;
    std::string levels;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double level = MeanLevelIn(frames[i], 0, 0, 640, 480);
        run = level < 2.0 ? run + 1 : 0;
        longestBlack = std::max(longestBlack, run);
        levels += std::to_string(i) + ":" + std::to_string(int(level)) + " ";
    }
    if (!HasFailure() && std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
    EXPECT_GE(frames.size(), 370u);
    EXPECT_LE(longestBlack, 20u) << levels;
    for (const char* line : {"Main menu: \"New campaign\" runs", "Main menu: \"Continue campaign\" runs",
                             "Main menu: \"Load game\" runs", "Main menu: \"Join a network game\" runs",
                             "Main menu: \"Host a network game\" runs", "Main menu: \"Battle of Ember Reach\" runs"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Restart mission asked first, then acted: the single battle starts again in a new game, which this
    // start (it writes no initial save) cannot make, and the player is told so.
    const size_t asked = log.find("In-game menu asks: Restart the mission from its beginning?");
    const size_t restarted = log.find("A new game cannot be started");
    EXPECT_NE(asked, std::string::npos) << log;
    EXPECT_NE(restarted, std::string::npos) << log;
    EXPECT_LT(asked, restarted);
    // The save, load and debriefing modes always showed their screens.
    for (const char* line : {"The screen 21 of mode 21", "The screen 22 of mode 22", "The screen 4 of mode 4"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(ProgramRun, TheEndOfTheBattleOpensTheDebriefingWhoseContinueLeadsOn)
{
    // The battle left alone to its end, every frame a step of a second (the count-down of four minutes
    // runs out and the screen fades about 255 frames in): the debriefing reports the battle's mission
    // and outcome, and Enter goes on with the game, which comes to rest in a screen (not a black one)
    // that Enter leads on from.
    ProgramCopy r = PrepareRun("e2e_battle_end", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame = 20; frame < 320; frame += 20)
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 320);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=1.0");
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    const std::vector<fs::path> frames = CapturedFrames(r);
    const double last = frames.empty() ? -1.0 : MeanLevelIn(frames.back(), 0, 0, 640, 480);
    if (!HasFailure() && std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
    const bool debriefed = log.find("Debriefing: mission ") != std::string::npos &&
                           log.find("Debriefing: mission 0,") == std::string::npos;
    EXPECT_TRUE(debriefed) << log;
    EXPECT_EQ(log.find("The screen 4 of mode 4"), std::string::npos) << log;
    EXPECT_GT(last, 8.0) << "a screen shows";
}

TEST(ProgramRun, AQuickSaveOfTheGalaxyMapContinuesOnTheGalaxyScreen)
{
    // The quick save written at start (the galaxy map) and continued in a second run: the game goes on
    // on the galaxy screen and stays there.
    ProgramCopy r = PrepareRun("e2e_continue_galaxy", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    std::vector<std::string> env = Headless(r, 5);
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/c", "savegame"}, env), 0);
    env = Headless(r, 40);
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/c", "continuegame"}, env), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("The game cannot be loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("has no screen to go on with"), std::string::npos) << log;
    EXPECT_EQ(log.find("Message: This part of the game is not available yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("The screen 1 of mode 1"), std::string::npos) << log;
}

TEST(ProgramRun, TheStarMapSelectsFromItsListAndGoesToTheGalaxyAndBack)
{
    // "/c starmap" at 800 x 600, every frame a step of 0.1 s, opens the star map of Velmora (the
    // player's fleet's system). Once its second without input has run out, a click on the list's
    // second row (the First Watch's icon) selects the fleet, which the information panel names; the
    // command bar's last button leaves for the galaxy, where a double click on the corner of
    // Velmora's icon that no other icon covers flies back into the system, whose new star map opens.
    // The star map and the galaxy screen are compared with their reference pictures.
    ProgramCopy r = PrepareRun("e2e_starmap", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "30 mousemove 0 755 112\n"
                                      "31 lbuttondown 1 755 112\n"
                                      "32 lbuttonup 0 755 112\n"
                                      "33 mousemove 0 400 200\n"
                                      "40 mousemove 0 500 581\n"
                                      "41 lbuttondown 1 500 581\n"
                                      "42 lbuttonup 0 500 581\n"
                                      "43 mousemove 0 400 200\n"
                                      "140 mousemove 0 290 287\n"
                                      "141 lbuttondown 1 290 287\n"
                                      "142 lbuttonup 0 290 287\n"
                                      "143 lbuttondblclk 1 290 287\n"
                                      "144 lbuttonup 0 290 287\n"
                                      "145 mousemove 0 400 200\n");
    std::vector<std::string> env = Headless(r, 300);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "starmap"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    std::string starMap = "too few frames", galaxy = "too few frames";
    double backInSystem = -1.0;
    if (frames.size() > 295) {
        starMap = ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/star_map.png",
                                                    FrameImage(frames[36]), 24, 800 * 600 / 50);
        galaxy = ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/galaxy_screen.png",
                                                   FrameImage(frames[135]), 24, 800 * 600 / 50);
        // The new star map's command bar at the bottom: its frame and buttons are lit.
        backInSystem = MeanLevelIn(frames[295], 220, 565, 516, 597);
    }
    if (!HasFailure() && std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
    EXPECT_EQ(starMap, "");
    EXPECT_EQ(galaxy, "");
    EXPECT_GT(backInSystem, 20.0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_NE(log.find("Star map: the view goes to \"Velmora\""), std::string::npos) << log;
    EXPECT_NE(log.find("Galaxy: the view goes to \"Velmora\""), std::string::npos) << log;
    for (const char* line : {"The screen 1 of mode 1", "The screen 2 of mode 2", "has no screen to go on with"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(ProgramRun, AClickOnTheEnemyListTargetsARaiderAndARightClickSendsTheFlagshipAgainstIt)
{
    // The battle with the enemy ship list at the screen's top right: Enter ends the greeting, a click on
    // the flagship selects it, and once the raiders are detected the first row of the list (at the
    // list's top, 37 pixels below the screen's top) is clicked, which makes its ship the target, and
    // right-clicked, which gives the flagship the order under the pointer on it.
    ProgramCopy r = PrepareRun("e2e_enemy_list", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame : {60, 70, 80})
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    script += "90 mousemove 0 @Hearthguard\n91 lbuttondown 1 @Hearthguard\n92 lbuttonup 0 @Hearthguard\n";
    script += "150 mousemove 0 560 52\n151 lbuttondown 1 560 52\n152 lbuttonup 0 560 52\n";
    script += "156 mousemove 0 562 53\n158 rbuttondown 2 562 53\n159 rbuttonup 0 562 53\n";
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 175);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + (r.folder / "report.txt").string());
    EXPECT_EQ(RunProgram(r, {"/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    const std::string given = "Order \"Close\" given to 1 unit(s) on \"";
    const size_t at = log.find(given);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t start = at + given.size();
    const std::string target = log.substr(start, log.find('"', start) - start);
    const std::string report = ReadFile(r.folder / "report.txt");
    // The order went to a ship of the raiders (race 2), from the row the click found.
    std::string line = ReportLine(report, "ship", target);
    if (line.empty())
        line = ReportLine(report, "left", target);
    EXPECT_NE(line.find(" race 2 "), std::string::npos) << target << "\n" << report;
    EXPECT_NE(ReportLine(report, "ship", "Hearthguard").find(" command \"Close\" "), std::string::npos) << report;
}

namespace {

// The blocks of a battle report's history (one block every five seconds of battle time), each from
// its "time" line to the next.
std::vector<std::string> ReportBlocks(const std::string& history)
{
    std::vector<std::string> blocks;
    for (size_t at = history.find("time "); at != std::string::npos;) {
        const size_t next = history.find("\ntime ", at);
        blocks.push_back(history.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return blocks;
}

}  // namespace

TEST(ProgramRun, TheManualPanelFiresAtARaiderWhoseHullFallsInTheEnemyPanel)
{
    // The battle at 800 x 600, every frame a step of 0.1 s (a second once the raider is fired at).
    // Enter ends the greeting; a click on the flagship's row of the own ship list selects it; M opens
    // its manual panel, where a click on the first arc cannon and one on the shard launcher select them
    // for firing by hand; a right click on the raider "Slagling" in the enemy ship list fires them at it
    // and makes it the target, which the enemy ship panel shows. The battle report's history (every
    // five seconds) tells how the raider's hull went in the panel. At the end O opens the objectives
    // panel over the battle, with the mission's objective and the messages of the battle so far.
    ProgramCopy r = PrepareRun("e2e_manual_fire", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame : {60, 70, 80})
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    script += "85 mousemove 0 @OSL.List.Hearthguard\n90 mousemove 0 @OSL.List.Hearthguard\n"
              "91 lbuttondown 1 @OSL.List.Hearthguard\n92 lbuttonup 0 @OSL.List.Hearthguard\n";
    script += "100 keydown 77\n101 keyup 77\n";
    for (int frame : {104, 108}) {
        const std::string button = frame == 104 ? "@MP.Weapons.WeaponBtn0" : "@MP.Weapons.WeaponBtn2";
        script += std::to_string(frame) + " mousemove 0 " + button + "\n" + std::to_string(frame + 1) +
                  " lbuttondown 1 " + button + "\n" + std::to_string(frame + 2) + " lbuttonup 0 " + button + "\n";
    }
    script += "150 mousemove 0 @ESL.List.Slagling\n152 mousemove 0 @ESL.List.Slagling\n"
              "153 rbuttondown 2 @ESL.List.Slagling\n154 rbuttonup 0 @ESL.List.Slagling\n155 mousemove 0 400 200\n";
    script += "160 step 1.0\n";
    script += "199 keydown 79\n200 keyup 79\n";
    WriteFile(r.folder / "input.txt", script);
    std::vector<std::string> env = Headless(r, 205);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + (r.folder / "report.txt").string());
    EXPECT_EQ(RunProgram(r, {"/c", "mission", "ember_clash"}, env, kLongRun), 0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("is not on the screen"), std::string::npos) << log;
    const std::string history = ReadFile(r.folder / "report.txt.history");
    // The first block after the right click: the flagship's weapons aim at the raider, which the enemy
    // ship panel shows; later blocks show the raider's hull falling there, as it stands.
    double firstHull = -1.0, lastHull = -1.0;
    bool aimed = false;
    for (const std::string& block : ReportBlocks(history)) {
        const std::string panel = ReportLine(block, "panel ESP", "Slagling");
        if (panel.empty())
            continue;
        EXPECT_EQ(ReportValue(panel, "open"), 1.0) << block;
        if (firstHull < 0.0) {
            firstHull = ReportValue(panel, "hull");
            aimed = ReportLine(block, "ship", "Hearthguard").find(" aim \"Slagling\"") != std::string::npos;
        }
        lastHull = ReportValue(panel, "hull");
        EXPECT_NEAR(lastHull, 1.0 - ReportDamage(ReportLine(block, "ship", "Slagling")), 1e-3) << block;
    }
    EXPECT_TRUE(aimed) << history;
    EXPECT_GT(firstHull, 0.0) << history;
    EXPECT_LT(lastHull, firstHull) << history;
    const std::string report = ReadFile(r.folder / "report.txt");
    const size_t objectives = report.find("panel OBJP open 1 ");
    ASSERT_NE(objectives, std::string::npos) << report;
    const std::string panel = report.substr(objectives, report.find('\n', objectives) - objectives);
    EXPECT_EQ(ReportValue(panel, "objectives"), 1.0) << panel;
    EXPECT_GE(ReportValue(panel, "messages"), 1.0) << panel;
    EXPECT_NE(panel.find("first \"Drive the raiders off:"), std::string::npos) << panel;
}

namespace {

// Every line of a report that starts with the head.
std::vector<std::string> ReportLines(const std::string& report, const std::string& head)
{
    std::vector<std::string> lines;
    for (size_t at = 0; (at = report.find(head, at)) != std::string::npos; at += head.size())
        if (at == 0 || report[at - 1] == '\n') {
            const size_t end = report.find('\n', at);
            if (end == std::string::npos)
                break;  // a line still being written
            lines.push_back(report.substr(at, end - at));
        }
    return lines;
}

// The program stepped by frames through its input feed: it holds after the frames of each step (a
// "hold" line) and writes the count of frames it has done beside the feed, so that what the test reads
// then (the battle report) is the state of that frame, however long the loaded machine took for it.
// Input is given only between steps, so a run plays the same battle every time.
struct Lockstep {
    const InputFeed& Feed;
    pid_t Alive;
    long long Held = -1;

    // Waits until the program holds at a frame later than the last; false when it ended first or the
    // hang guard (kLongRun wall seconds) ran out.
    bool WaitHeld()
    {
        const fs::path path = Feed.path.string() + ".held";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLongRun);
        for (;;) {
            long long frames = -1;
            std::ifstream(path) >> frames;
            if (frames > Held) {
                Held = frames;
                return true;
            }
            siginfo_t info{};
            const bool ended = Alive > 0 && waitid(P_PID, id_t(Alive), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                               info.si_pid == Alive;
            if (ended || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Gives the input after the held frame and lets the program run the frames (at least one).
    bool Step(const std::string& input, int frames)
    {
        Feed.Send(input + std::to_string(std::max(frames, 1)) + " hold\n");
        return WaitHeld();
    }
    // Steps by `stride` frames until done() holds on the report (read into `report`), at most the frames.
    bool Until(const fs::path& reportPath, std::string& report, const std::function<bool(const std::string&)>& done,
               int frames, int stride = 1)
    {
        for (int i = 0;; i += stride) {
            report = ReadFile(reportPath);
            if (done(report))
                return true;
            if (i >= frames || !Step("", stride))
                return false;
        }
    }
    // Lets the program run on freely (an empty line ends the hold), so that it can be stopped.
    void Release() const { Feed.Send("\n"); }
};

}  // namespace

TEST(ProgramRun, ARepairPriorityPutsADeviceFirstAndTheOwnShipPanelShowsTheHullFall)
{
    // The battle at 1024 x 768 (the device sections stand clear of the own ship panel), every frame a
    // step of 0.5 s, stepped frame by frame on the battle report (the program holds after each step
    // until the test gives the next), so that every run plays the same battle. Enter
    // ends the greeting; a click on the row of the lancer "Spark One", which comes to the battle with
    // its reactor and dynamo damaged, selects it and R (repeated until they stand open) opens its device
    // sections. A lancer's crew repairs one device at a time: the one of the highest repair priority,
    // among equals the least damaged. While it repairs one, a click on the waiting one's button raises
    // that one's priority to 2, and from then on it is the one repaired while the other waits.
    // Afterwards the own ship panel shows the hull of the flagship under the raiders' fire falling.
    ProgramCopy r = PrepareRun("e2e_repair_priority", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:1024\nDisplay_Height=dword:768\nDisplay_Mode=dword:2\n");
    std::string script;
    for (int frame : {12, 14, 16})
        script += std::to_string(frame) + " keydown 13\n" + std::to_string(frame + 1) + " keyup 13\n";
    script += "18 mousemove 0 @OSL.List.Spark One\n19 mousemove 0 @OSL.List.Spark One\n"
              "20 lbuttondown 1 @OSL.List.Spark One\n21 lbuttonup 0 @OSL.List.Spark One\n22 mousemove 0 500 300\n"
              "24 hold\n";
    WriteFile(r.folder / "input.txt", script);
    const InputFeed feed(r.folder / "feed.txt");
    const fs::path reportPath = r.folder / "report.txt";
    std::vector<std::string> env = Headless(r, 0);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    env.push_back("ULVAX_FRAME_STEP=0.5");
    env.push_back("ULVAX_BATTLE_REPORT=" + reportPath.string());
    Background game{SpawnProgram(r, {"/c", "mission", "ember_clash"}, env)};
    ASSERT_GT(game.pid, 0);
    std::string report;
    Lockstep run{feed, game.pid};
    ASSERT_TRUE(run.WaitHeld()) << ReadFile(r.folder / "ulvax_dx9.log");
    // R, once Spark One is selected, until its device sections stand open.
    bool sectionsOpen = false;
    for (int tries = 0; tries < 12 && !sectionsOpen; ++tries) {
        sectionsOpen = run.Until(
            reportPath, report,
            [](const std::string& rep) { return rep.find("panel RP \"Spark One\" open 1") != std::string::npos; }, 20);
        if (!sectionsOpen && report.find("panel OSP \"Spark One\"") != std::string::npos) {
            ASSERT_TRUE(run.Step("0 keydown 82\n1 keyup 82\n", 2));
        }
    }
    ASSERT_TRUE(sectionsOpen) << report;

    // The device sections' lines of Spark One: one device repaired, another damaged one waiting.
    const std::string repairs = "repair \"Spark One\" ";
    auto lineOf = [&](const std::string& rep, const std::string& key) {
        for (const std::string& line : ReportLines(rep, repairs))
            if (ReportText(line, "device") == key)
                return line;
        return std::string();
    };
    std::string repairedKey, waitingLine;
    auto findPair = [&](const std::string& rep) {
        if (rep.find("panel RP \"Spark One\" open 1") == std::string::npos)
            return false;
        std::string repaired, waiting;
        for (const std::string& line : ReportLines(rep, repairs)) {
            if (ReportValue(line, "pulse") == 1.0 && ReportValue(line, "damage") > 0.0)
                repaired = ReportText(line, "device");
            else if (ReportValue(line, "pulse") == 0.0 && ReportValue(line, "damage") > 0.001 &&
                     ReportValue(line, "priority") == 1.0 && ReportValue(line, "bar") > 0.0)
                waiting = line;
        }
        if (repaired.empty() || waiting.empty() || repaired == ReportText(waiting, "device"))
            return false;
        repairedKey = repaired;
        waitingLine = waiting;
        return true;
    };
    ASSERT_TRUE(run.Until(reportPath, report, findPair, 600)) << report;
    const std::string waitingKey = ReportText(waitingLine, "device");
    const int section = int(ReportValue(waitingLine, "section"));
    const int button = int(ReportValue(waitingLine, "button"));
    const char* sections[4] = {"Supports", "Weapons", "Generators", "Engines"};
    const char* buttons[4] = {"SupportBtn", "WeaponBtn", "GeneratorBtn", "EngineBtn"};
    ASSERT_TRUE(section >= 0 && section < 4) << waitingLine;
    ASSERT_TRUE(run.Step(
        FeedClick("@RP." + std::string(sections[section]) + "." + buttons[section] + std::to_string(button)), 1));
    // The click shows as the digit 2 in the button's box; then the waiting device is repaired and the
    // one repaired before waits, though still damaged.
    EXPECT_TRUE(run.Until(
        reportPath, report,
        [&](const std::string& rep) {
            const std::string line = lineOf(rep, waitingKey);
            return ReportValue(line, "priority") == 2.0 && ReportText(line, "mark") == "2";
        },
        240))
        << report;
    const double clickedDamage = ReportValue(lineOf(report, waitingKey), "damage");
    EXPECT_TRUE(run.Until(
        reportPath, report,
        [&](const std::string& rep) {
            const std::string first = lineOf(rep, waitingKey), before = lineOf(rep, repairedKey);
            return ReportValue(first, "pulse") == 1.0 && ReportValue(first, "damage") < clickedDamage &&
                   ReportValue(before, "pulse") == 0.0 && ReportValue(before, "damage") > 0.0 &&
                   ReportValue(before, "priority") == 1.0;
        },
        240))
        << waitingKey << " first, " << repairedKey << " waits:\n"
        << report;

    // Then "Hearthguard", the flagship the raiders close on and fire at, is shown in the own ship panel
    // until its hull has fallen; the report's history (every five seconds) tells that the panel's hull
    // followed the ship's.
    ASSERT_TRUE(run.Step(FeedClick("@OSL.List.Hearthguard"), 1));
    EXPECT_TRUE(run.Until(
        reportPath, report,
        [&](const std::string& rep) {
            const std::string panel = ReportLine(rep, "panel OSP", "Hearthguard");
            return !panel.empty() && ReportValue(panel, "hull") < 0.95;
        },
        1440, 10))
        << report;
    run.Release();
    EXPECT_EQ(game.Stop(60), 0);
    double firstHull = -1.0, lastHull = -1.0;
    for (const std::string& block : ReportBlocks(ReadFile(r.folder / "report.txt.history"))) {
        const std::string panel = ReportLine(block, "panel OSP", "Hearthguard");
        const std::string state = ReportLine(block, "ship", "Hearthguard");
        if (panel.empty() || state.empty())
            continue;
        lastHull = ReportValue(panel, "hull");
        EXPECT_NEAR(lastHull, 1.0 - ReportDamage(state), 1e-3) << block;
        if (firstHull < 0.0)
            firstHull = lastHull;
    }
    EXPECT_GT(firstHull, 0.0);
    EXPECT_LT(lastHull, firstHull);
}

namespace {

// The counts of a battle report's "shots" lines of one shooter, weapon and target, by the device aimed at.
std::map<std::string, int> ShotsByDevice(const std::string& report, const std::string& shooter,
                                         const std::string& weapon, const std::string& target)
{
    std::map<std::string, int> counts;
    const std::string head = "shots \"" + shooter + "\" \"" + weapon + "\" at \"" + target + "\" device \"";
    for (const std::string& line : ReportLines(report, head)) {
        const size_t end = line.find('"', head.size());
        counts[line.substr(head.size(), end - head.size())] = int(ReportValue(line, "count"));
    }
    return counts;
}

// The share of its shield a ship's report line gives, as the own ship panel shows it: none (-1)
// without a shield, 0 while it is down.
double ShieldShareOf(const std::string& line)
{
    const double max = ReportValue(line, "max");
    if (max < 0.0)
        return -1.0;
    if (ReportValue(line, "raised") != 1.0)
        return 0.0;
    return max > 0.0 ? std::clamp(ReportValue(line, "shield") / max, 0.0, 1.0) : 1.0;
}

// Reads the battle report until done() holds on it, the battle has run the given seconds on from the
// first report read here, or the program has ended (with a guard of kLongRun wall seconds against a
// hang). The battle's clock measures the wait, not the wall's: a program that a loaded machine slows
// down waits as long in the battle as on an idle one.
bool WaitForBattle(const fs::path& path, std::string& report, const std::function<bool(const std::string&)>& done,
                   double battleSeconds, pid_t alive)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLongRun);
    double start = -1.0;
    for (;;) {
        report = ReadFile(path);
        if (done(report))
            return true;
        double now = -1.0;
        if (std::sscanf(report.c_str(), "time %lf", &now) == 1 && start < 0.0)
            start = now;
        if (start >= 0.0 && now >= start + battleSeconds)
            return false;
        siginfo_t info{};
        const bool ended =
            alive > 0 && waitid(P_PID, id_t(alive), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == alive;
        if (ended || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

// The test's own battle, placed beside the data pack: the flagship "Hearthguard" carries a shield but
// no gun, and the lancer "Spark One" only the needle lance, so that nothing but the lance harms the
// raider lancer "Slagling", and the lance (its hull damage capped) cannot destroy it: the raider lives
// as long as the test needs it. The two meet north of the flagship, out of the reach of the warden
// "Ash Fang", which closes on the flagship from the south and drains its shield.
const char* const kNeedleRun = R"mission(MISSION needle_run

Name "needle_run"
description 2

OBJECTIVES
    1 "Hold the reach" "(primary)"
END

createlocation "Tessaly"
    Name "Needle Reach"
    Radius 200
    SemiMajorAxisKM 61500
    DetectionLevel 4
    SHIP Name "Hearthguard" Race 0 Class 3 Devices 10 20 30 31 34 ; Position -300 0 200 Orientation 0 90 0 END
    SHIP Name "Spark One" Race 0 Class 1 Devices 8 20 30 34 ; Position -300 0 -400 Orientation 0 90 0 END
    SHIP Name "Slagling" Race 2 Class 1 Devices 1 20 30 34 ; Position 400 0 -400 Orientation 0 -90 0 END
    SHIP Name "Ash Fang" Race 2 ShipType 2 Position 300 0 600 Orientation 0 -90 0 END
END

rules
Rule Event SceneInit Action "MissionObjective(1, 0); closeAbs(get('Slagling'), -100, 0, -400); closeAbs(get('Ash Fang'), -150, 0, 300)" END
END

END
)mission";

TEST(ProgramRun, TheNeedleLanceHitsTheDeviceMarkedInTheDevicesPanelAndTheOwnShipPanelShowsTheShieldFall)
{
    // The battle above at 800 x 600, every frame a step of 0.5 s, stepped frame by frame on the battle
    // report (the program holds after each step until the test gives the next), so that every wait is
    // counted in the battle's frames and the battle is the same in every run. A click on the row of
    // the lancer "Spark One" selects it; M opens its manual panel, where a click on its needle lance
    // picks it for firing by hand. A right click on the raider "Slagling" in the enemy ship list fires
    // it there and makes Slagling the target, a second one sends Spark One against it. Then the
    // flagship "Hearthguard" is selected: the own ship panel shows it, and the devices panel goes on
    // showing what the squadron has scanned of the raider. Once the raider's core reactor shows on the
    // panel's "Supports" tab, a click on it marks it: from then on the needle lance's shots at Slagling
    // aim at the reactor alone, and they burn it. Meanwhile the flagship's shield rises and falls
    // under the warden's fire in the panel.
    ProgramCopy r = PrepareRun("e2e_marked_device", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    fs::create_directories(r.folder / "universe" / "mod_missions");
    WriteFile(r.folder / "universe" / "mod_missions" / "needle_run.mission", kNeedleRun);
    WriteFile(r.folder / "input.txt", "2 hold\n");
    const InputFeed feed(r.folder / "feed.txt");
    const fs::path reportPath = r.folder / "report.txt";
    std::vector<std::string> env = Headless(r, 0);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    env.push_back("ULVAX_FRAME_STEP=0.5");
    env.push_back("ULVAX_BATTLE_REPORT=" + reportPath.string());
    Background game{SpawnProgram(r, {"/c", "mission", "needle_run"}, env)};
    ASSERT_GT(game.pid, 0);
    std::string report;
    Lockstep run{feed, game.pid};
    ASSERT_TRUE(run.WaitHeld()) << ReadFile(r.folder / "ulvax_dx9.log");
    // The input, given again when the report does not show its effect twelve frames (six battle
    // seconds) later; a click that toggles is not given twice within the frames a click takes.
    auto give = [&](const std::string& input, const std::function<bool(const std::string&)>& done, int tries) {
        for (int i = 0; i < tries; ++i)
            if (run.Step(input, 1) && run.Until(reportPath, report, done, 12))
                return true;
        return false;
    };
    const std::string needle = "dev_needlelance", reactor = "dev_corereactor";
    auto edev = [](const std::string& rep, const std::string& key) {
        for (const std::string& line : ReportLines(rep, "edev \"Slagling\" "))
            if (ReportText(line, "device") == key)
                return line;
        return std::string();
    };

    // Once the battle shows, a click on Spark One's row selects it.
    ASSERT_TRUE(run.Until(
        reportPath, report, [](const std::string& rep) { return !ReportLine(rep, "ship", "Spark One").empty(); }, 240))
        << ReadFile(r.folder / "ulvax_dx9.log");
    ASSERT_TRUE(give(
        FeedClick("@OSL.List.Spark One"),
        [](const std::string& rep) { return rep.find("panel OSP \"Spark One\" open 1") != std::string::npos; }, 3))
        << report;
    ASSERT_TRUE(give(
        "0 keydown 77\n1 keyup 77\n",
        [](const std::string& rep) { return rep.find("panel MP \"Spark One\" open 1") != std::string::npos; }, 3))
        << report;
    ASSERT_TRUE(give(
        FeedClick("@MP.Weapons." + needle),
        [](const std::string& rep) { return rep.find("panel MP \"Spark One\" open 1 flagged 1") != std::string::npos; },
        3))
        << report;
    // The right click on the raider's row, once it is detected, until it is the target; a second one
    // sends Spark One against it.
    ASSERT_TRUE(give(
        FeedRightClick("@ESL.List.Slagling"),
        [](const std::string& rep) {
            return rep.find("panel EDP \"Slagling\"") != std::string::npos &&
                   rep.find("panel MP \"Spark One\" open 1 flagged 0") != std::string::npos;
        },
        12))
        << report;
    ASSERT_TRUE(give(
        FeedRightClick("@ESL.List.Slagling"),
        [](const std::string& rep) {
            return ReportLine(rep, "ship", "Spark One").find(" command \"Close\" ") != std::string::npos;
        },
        6))
        << report;
    ASSERT_TRUE(give(
        FeedClick("@OSL.List.Hearthguard"),
        [](const std::string& rep) { return rep.find("panel OSP \"Hearthguard\" open 1") != std::string::npos; }, 6))
        << report;
    // The "Supports" tab once the squadron has scanned a device of the raider, then the reactor's button
    // once it is scanned.
    ASSERT_TRUE(run.Until(
        reportPath, report,
        [](const std::string& rep) { return rep.find("panel EDP \"Slagling\" open 1 shown 1") != std::string::npos; },
        240))
        << report;
    ASSERT_TRUE(give(
        FeedClick("@EDP.Supports"),
        [](const std::string& rep) {
            return rep.find("panel EDP \"Slagling\" open 1 shown 1 tab 1 ") != std::string::npos;
        },
        6))
        << report;
    ASSERT_TRUE(run.Until(
        reportPath, report, [&](const std::string& rep) { return ReportValue(edev(rep, reactor), "button") >= 0.0; },
        120))
        << report;
    ASSERT_TRUE(give(
        FeedClick("@EDP." + reactor),
        [&](const std::string& rep) { return ReportValue(edev(rep, reactor), "marked") == 1.0; }, 3))
        << report;
    const std::map<std::string, int> before = ShotsByDevice(report, "Spark One", needle, "Slagling");
    const double damageBefore = ReportValue(edev(report, reactor), "damage");
    auto count = [](const std::map<std::string, int>& counts, const std::string& key) {
        const auto at = counts.find(key);
        return at == counts.end() ? 0 : at->second;
    };
    // The needle lance's shots at the raider hit the reactor, which burns.
    EXPECT_TRUE(run.Until(
        reportPath, report,
        [&](const std::string& rep) {
            return count(ShotsByDevice(rep, "Spark One", needle, "Slagling"), reactor) >= count(before, reactor) + 3 &&
                   ReportValue(edev(rep, reactor), "damage") > damageBefore;
        },
        240))
        << report;
    EXPECT_EQ(ReportValue(edev(report, reactor), "marked"), 1.0) << report;
    const std::map<std::string, int> after = ShotsByDevice(report, "Spark One", needle, "Slagling");
    for (const auto& [device, shots] : after) {
        if (!device.empty() && device != reactor) {  // "": a miss, which hits no device
            EXPECT_EQ(shots, count(before, device)) << "a needle shot at the unmarked " << device << "\n" << report;
        }
    }
    // The flagship's shield, once raised, falls by a tenth in the own ship panel: the report's history
    // (every five seconds) is read until it shows the fall, which may have come before the reactor's.
    const fs::path historyPath = r.folder / "report.txt.history";
    auto shieldFall = [&] {
        double highestSeen = -1.0, fall = 0.0;
        for (const std::string& block : ReportBlocks(ReadFile(historyPath))) {
            const double shield = ReportValue(ReportLine(block, "panel OSP", "Hearthguard"), "shield");
            highestSeen = std::max(highestSeen, shield);
            if (shield >= 0.0)
                fall = std::max(fall, highestSeen - shield);
        }
        return fall;
    };
    EXPECT_TRUE(run.Until(
        reportPath, report, [&](const std::string&) { return shieldFall() >= 0.1; }, 120))
        << ReadFile(historyPath);
    run.Release();
    EXPECT_EQ(game.Stop(60), 0);
    // The report's history (every five seconds): the panel's shield follows the ship's, and falls.
    double highestShown = -1.0, largestFall = 0.0;
    for (const std::string& block : ReportBlocks(ReadFile(r.folder / "report.txt.history"))) {
        const std::string panel = ReportLine(block, "panel OSP", "Hearthguard");
        const std::string state = ReportLine(block, "ship", "Hearthguard");
        const double shield = ReportValue(panel, "shield");
        if (panel.empty() || state.empty() || shield < 0.0)  // not yet shown
            continue;
        EXPECT_NEAR(shield, ShieldShareOf(state), 1e-3) << block;
        highestShown = std::max(highestShown, shield);
        largestFall = std::max(largestFall, highestShown - shield);
    }
    EXPECT_GT(highestShown, 0.1);
    EXPECT_GT(largestFall, 0.05);
}

TEST(ProgramRun, TheFleetScreenFromTheStarMapRefitsTheSwiftReedAndBackReturns)
{
    // "/c starmap" at 800 x 600, every frame a step of 0.1 s, opens the star map of Velmora. Once its
    // second without input has run out, the command bar's fleet button opens the fleet screen on the
    // player's fleet (the Swift Reed); 'C' shows its configuration page, a missile launcher is dragged
    // from the stock (the special weapons' second row) onto the empty second slot card, Accept keeps it
    // and Backspace returns to the star map. The fleet screen is compared with its reference picture.
    ProgramCopy r = PrepareRun("e2e_fleet", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "30 mousemove 0 396 581\n"
                                      "31 lbuttondown 1 396 581\n"
                                      "32 lbuttonup 0 396 581\n"
                                      "40 keydown 67 0 0\n"
                                      "41 keyup 67 0 0\n"
                                      "50 mousemove 0 420 366\n"
                                      "51 lbuttondown 1 420 366\n"
                                      "52 mousemove 1 430 366\n"
                                      "53 mousemove 1 540 364\n"
                                      "54 mousemove 1 658 362\n"
                                      "55 lbuttonup 0 658 362\n"
                                      "60 mousemove 0 631 580\n"
                                      "61 lbuttondown 1 631 580\n"
                                      "62 lbuttonup 0 631 580\n"
                                      "63 mousemove 0 150 400\n"
                                      "80 keydown 8 0 0\n"
                                      "81 keyup 8 0 0\n");
    std::vector<std::string> env = Headless(r, 110);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "starmap"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    std::string fleet = "too few frames";
    double backOnStarMap = -1.0;
    if (frames.size() > 105) {
        fleet = ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/fleet_screen.png",
                                                  FrameImage(frames[70]), 24, 800 * 600 / 50);
        backOnStarMap = MeanLevelIn(frames[105], 220, 565, 516, 597);  // the star map's command bar again
    }
    if (!HasFailure() && std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
    EXPECT_EQ(fleet, "");
    EXPECT_GT(backOnStarMap, 20.0);
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_NE(log.find("Fleet screen: the refit of \"Swift Reed\" is accepted"), std::string::npos) << log;
    for (const char* line : {"The screen 20 of mode 20", "has no screen to go on with"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

namespace {

// The part of an image inside the rectangle (from the top-left corner).
ulvax::test::ArgbImage Crop(const ulvax::test::ArgbImage& image, int left, int top, int right, int bottom)
{
    ulvax::test::ArgbImage out;
    if (left < 0 || top < 0 || right > image.Width || bottom > image.Height || left >= right || top >= bottom)
        return out;
    out.Width = right - left;
    out.Height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            out.Pixels.push_back(image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)]);
    return out;
}

}  // namespace

TEST(ProgramRun, ANewCampaignFromTheMainMenuWaitsOnTheStarMapWhoseDiaryListsTheStorysEntries)
{
    // The normal start at 800 x 600 (it writes the initial save a new campaign is made from, then plays
    // the intro), every frame a step of 0.1 s, driven through the input feed: Escape skips the intro;
    // the main menu's "New campaign" opens its pop-up, whose name field takes the typed name and Enter
    // makes and starts the campaign. Its first mission is briefed over the star map, which then waits
    // for the player with every panel: 'D' opens the diary, which lists the story's entries so far (the
    // picture of its panel is compared with its reference), and 'M' enters the mission, whose battle
    // begins.
    ProgramCopy r = PrepareRun("e2e_campaign_diary", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    const InputFeed feed(r.folder / "feed.txt");
    const fs::path log = r.folder / "ulvax_dx9.log";
    const fs::path report = r.folder / "report.txt";
    std::vector<std::string> env = Headless(r, 0);
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    env.push_back("ULVAX_FRAME_STEP=0.1");
    env.push_back("ULVAX_BATTLE_REPORT=" + report.string());
    Background game{SpawnProgram(r, {}, env)};
    ASSERT_GT(game.pid, 0);

    // The intro follows the initial save; one Escape skips it (again only when the intro still plays
    // after a while: an Escape on the main menu would open its menu), and the main menu follows the
    // video that is not in the data set.
    const fs::path initial = r.folder / "data-home" / "ulvax" / "save" / "____initial.sav";
    ASSERT_TRUE(RepeatUntil(
        feed, "", [&] { return fs::exists(initial); }, 240, game.pid))
        << ReadFile(log);
    const std::string mainMenu = "The video \"ulvax_08.dat\" cannot be played";
    bool onMainMenu = false;
    for (int tries = 0; tries < 6 && !onMainMenu; ++tries) {
        feed.Send("0 keydown 27\n1 keyup 27\n");
        onMainMenu = WaitForLog(feed, log, mainMenu, 20, game.pid);
    }
    ASSERT_TRUE(onMainMenu) << ReadFile(log);

    // "New campaign", the typed name and Enter.
    ASSERT_TRUE(RepeatUntil(
        feed, FeedClick("400 398"), [&] { return Holds(log, "Main menu: \"New campaign\" runs"); }, 60, game.pid))
        << ReadFile(log);
    feed.Send("2 text Vesk Line\n6 keydown 13\n7 keyup 13\n");
    const fs::path profile = r.folder / "data-home" / "ulvax" / "save" / "Vesk Line";
    ASSERT_TRUE(RepeatUntil(
        feed, "", [&] { return fs::is_directory(profile); }, 60, game.pid))
        << ReadFile(log);

    // The briefing plays to its end; then the star map takes 'D' (ignored while the briefing plays).
    ASSERT_TRUE(RepeatUntil(
        feed, "0 keydown 68\n1 keyup 68\n", [&] { return Holds(log, "Star map: the diary lists"); }, 240, game.pid))
        << ReadFile(log);
    ASSERT_TRUE(RunFrames(feed, 30, game.pid));  // the diary's opening slide
    feed.Shot();
    ASSERT_TRUE(RepeatUntil(
        feed, "", [&] { return !Screenshots(r).empty(); }, 60, game.pid));
    ASSERT_TRUE(RunFrames(feed, 2, game.pid));  // the file is written whole

    // 'M' enters the mission: the battle's report appears.
    feed.Send("0 keydown 77\n1 keyup 77\n");
    const bool inBattle = RepeatUntil(
        feed, "", [&] { return ReadFile(report).find("ship ") != std::string::npos; }, 180, game.pid);
    EXPECT_EQ(game.Stop(60), 0);
    EXPECT_TRUE(inBattle) << ReadFile(log);

    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Star map: the diary lists 2 entries: \"diary_first_watch\", \"diary_watch_muster\""),
              std::string::npos)
        << text;
    const std::vector<fs::path> shots = Screenshots(r);
    ASSERT_FALSE(shots.empty());
    const ulvax::test::ArgbImage shot = FrameImage(shots.front());
    ASSERT_EQ(shot.Width, 800);
    // The diary's panel at the top left with its two cards; the command bar at the bottom is lit.
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/campaign_diary.png",
                                                Crop(shot, 0, 36, 270, 190), 24, 270 * 154 / 50),
              "");
    EXPECT_GT(MeanLevelIn(shots.front(), 220, 565, 516, 597), 20.0);
}

TEST(ProgramRun, ACampaignsFirstBattleWonByItsScriptIsDebriefedSavedOnTheSaveScreenAndContinuedAfterARestart)
{
    // The normal start at 800 x 600, every frame a step of 0.1 s (a second while the battle is fought),
    // driven through the input feed: a new campaign from the main menu (its typed name, Enter), the
    // first briefing skipped with Escape, 'M' on the star map enters the battle, where the Watch is sent
    // at the probe as the briefing says ('A', a right click on its row) and the mission's own script
    // ends the battle when the probe is chased off: won. The debriefing shows it (its picture is kept), Enter goes on to the next mission's
    // briefing (skipped), and on the star map Escape opens the in-game menu, whose Save game opens the
    // save screen: the typed name and Enter save, Enter closes the "saved" box and the star map takes
    // keys again. The program is ended as its window's close box does. Started again, the main menu's
    // Continue campaign (Enter takes the campaign the pop-up selects) loads that save: the star map
    // waits at the second mission, whose diary entry is listed, and 'M' enters the second battle, where
    // the Swift Reed fights at the Orrin beacon.
    ProgramCopy r = PrepareRun("e2e_campaign_continue", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n");
    const fs::path log = r.folder / "ulvax_dx9.log";
    const fs::path report = r.folder / "report.txt";
    const fs::path saves = r.folder / "data-home" / "ulvax" / "save";
    const fs::path campaign = saves / "Vesk Line";
    auto environment = [&](const InputFeed& feed) {
        std::vector<std::string> env = Headless(r, 0);
        env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
        env.push_back("ULVAX_FRAME_STEP=0.1");
        env.push_back("ULVAX_BATTLE_REPORT=" + report.string());
        return env;
    };
    const std::string escape = "0 keydown 27\n1 keyup 27\n", enter = "0 keydown 13\n1 keyup 13\n";
    // The intro follows the initial save; Escape skips it, and the main menu follows the video that is
    // not in the data set (again only while it has not shown: an Escape on the main menu does nothing).
    auto toMainMenu = [&](const InputFeed& feed, pid_t pid) {
        bool onMainMenu = false;
        for (int tries = 0; tries < 12 && !onMainMenu; ++tries) {
            feed.Send(escape);
            onMainMenu = WaitForLog(feed, log, "The video \"ulvax_08.dat\" cannot be played", 10, pid);
        }
        return onMainMenu;
    };
    // Gives the input, then again after every eight seconds of frames until done() holds: a frame must
    // not see the input twice (a second click would land on the pop-up the first one opened).
    auto giveUntil = [&](const InputFeed& feed, const std::string& input, const std::function<bool()>& done,
                         int seconds, pid_t pid) {
        for (int tries = 0; tries * 8 < seconds; ++tries) {
            feed.Send(input);
            if (RepeatUntil(feed, "", done, 8, pid))
                return true;
        }
        return done();
    };
    auto shoot = [&](const InputFeed& feed, pid_t pid) { return Shoot(r, feed, pid); };
    // The briefing that plays is ended with Escape (sent until it ends: it is not taken before the
    // briefing's first frame); false when it ended by itself.
    auto skipBriefing = [&](const InputFeed& feed, pid_t pid, const std::string& name, size_t before) {
        if (!WaitForLog(feed, log, "Briefing: \"" + name + "\" plays", 120, pid))
            return false;
        auto ends = [&](const char* word) {
            const std::string text = ReadFile(log);
            size_t n = 0;
            for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
                ++n;
            return n;
        };
        RepeatUntil(
            feed, escape, [&] { return ends("Briefing: skipped") + ends("Briefing: ended") > before; }, 60, pid);
        return ends("Briefing: skipped") > before;
    };
    // The first run: a new campaign.
    fs::path debriefingShot;
    {
        const InputFeed feed(r.folder / "feed1.txt");
        Background game{SpawnProgram(r, {}, environment(feed))};
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(RepeatUntil(
            feed, "", [&] { return fs::exists(saves / "____initial.sav"); }, 240, game.pid))
            << ReadFile(log);
        ASSERT_TRUE(toMainMenu(feed, game.pid)) << ReadFile(log);
        ASSERT_TRUE(giveUntil(
            feed, FeedClick("400 398"), [&] { return Holds(log, "Main menu: \"New campaign\" runs"); }, 60, game.pid))
            << ReadFile(log);
        feed.Send("2 text Vesk Line\n6 keydown 13\n7 keyup 13\n");
        ASSERT_TRUE(skipBriefing(feed, game.pid, "watch_muster", 0)) << ReadFile(log);
        EXPECT_TRUE(fs::is_directory(campaign));

        // 'M' enters the battle. The briefing's plan, given until the probe's lancer shows in the enemy
        // list: 'A' selects the Watch and a right click on the lancer's row sends it in. The probe is
        // chased off; the debriefing follows.
        feed.Send("0 step 1\n");
        ASSERT_TRUE(giveUntil(
            feed, "0 keydown 77\n1 keyup 77\n", [&] { return Holds(report, "\"Reedlance\""); }, 120, game.pid))
            << ReadFile(log);
        ASSERT_TRUE(giveUntil(
            feed, "0 keydown 65\n1 keyup 65\n" + FeedRightClick("@ESL.List.Gleaner", 3),
            [&] { return Holds(log, "Order \"Close\" given to 4 unit(s) on \"Gleaner\""); }, 120, game.pid))
            << ReadFile(log);
        ASSERT_TRUE(WaitForLog(feed, log, "Debriefing: mission ", 300, game.pid)) << ReadFile(log) << ReadFile(report);
        feed.Send("0 step 0.1\n");
        RunFrames(feed, 20, game.pid);  // its lists lay their rows out
        debriefingShot = shoot(feed, game.pid);
        EXPECT_TRUE(fs::exists(campaign / "__auto_12.sav")) << "a won mission is saved for the next one";

        // Enter goes on: the second briefing, skipped, and the star map.
        ASSERT_TRUE(giveUntil(
            feed, enter, [&] { return Holds(log, "Briefing: \"watch_patrol\" plays"); }, 60, game.pid))
            << ReadFile(log);
        ASSERT_TRUE(skipBriefing(feed, game.pid, "watch_patrol", 1)) << ReadFile(log);

        // Escape: the in-game menu; its Save game (the column's second button) opens the save screen,
        // whose name box takes the typed name; Enter saves. Given at once, in the frames' order.
        feed.Send(
            "20 keydown 27\n21 keyup 27\n30 mousemove 0 400 243\n32 mousemove 0 400 243\n33 lbuttondown 1 400 243\n"
            "34 lbuttonup 0 400 243\n35 mousemove 0 400 200\n50 text Muster won\n60 keydown 13\n61 keyup 13\n");
        ASSERT_TRUE(RepeatUntil(
            feed, "", [&] { return fs::exists(campaign / "Muster won.sav"); }, 60, game.pid))
            << ReadFile(log);
        RunFrames(feed, 20, game.pid);
        // Enter closes the "saved" box; the game is back on the star map, whose 'D' opens the diary.
        const bool backOnStarMap = giveUntil(
            feed, "10 keydown 13\n11 keyup 13\n30 keydown 68\n31 keyup 68\n",
            [&] { return Holds(log, "Star map: the diary lists"); }, 60, game.pid);
        EXPECT_EQ(game.Stop(60), 0);
        EXPECT_TRUE(backOnStarMap) << ReadFile(log);
    }
    const std::string first = ReadFile(log);
    EXPECT_NE(first.find("Debriefing: mission 11, accomplished"), std::string::npos) << first;
    // The second run's lines are not to be found in the first run's log before the program empties it.
    fs::remove(log);

    // The second run: Continue campaign.
    fs::path continuedShot;
    {
        const InputFeed feed(r.folder / "feed2.txt");
        fs::remove(report);
        Background game{SpawnProgram(r, {}, environment(feed))};
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(toMainMenu(feed, game.pid)) << ReadFile(log);
        ASSERT_TRUE(giveUntil(
            feed, FeedClick("400 438"), [&] { return Holds(log, "Main menu: \"Continue campaign\" runs"); }, 60,
            game.pid))
            << ReadFile(log);
        RunFrames(feed, 10, game.pid);
        feed.Send(enter);
        // The loaded game waits on the star map: 'D' opens its diary.
        ASSERT_TRUE(giveUntil(
            feed, "0 keydown 68\n1 keyup 68\n", [&] { return Holds(log, "Star map: the diary lists"); }, 120, game.pid))
            << ReadFile(log);
        RunFrames(feed, 30, game.pid);  // the diary's opening slide
        continuedShot = shoot(feed, game.pid);
        const bool secondBattle = giveUntil(
            feed, "0 keydown 77\n1 keyup 77\n", [&] { return Holds(report, "\"Swift Reed\""); }, 120, game.pid);
        EXPECT_EQ(game.Stop(60), 0);
        EXPECT_TRUE(secondBattle) << ReadFile(log);
    }
    const std::string second = ReadFile(log);
    EXPECT_NE(second.find("Star map: the diary lists 3 entries: \"diary_first_watch\", \"diary_watch_muster\", "
                          "\"diary_watch_patrol\""),
              std::string::npos)
        << second;
    EXPECT_EQ(second.find("Briefing: \"watch_muster\" plays"), std::string::npos) << "not started anew";
    EXPECT_EQ(second.find("cannot be loaded"), std::string::npos) << second;
    // The debriefing's outcome in its green at the title's right end.
    ASSERT_FALSE(debriefingShot.empty());
    const ulvax::test::ArgbImage debriefing = Crop(FrameImage(debriefingShot), 540, 8, 760, 36);
    const auto green = std::count_if(debriefing.Pixels.begin(), debriefing.Pixels.end(), [](uint32_t p) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return g >= 0x60 && g > r + 0x30 && g > b + 0x30;
    });
    EXPECT_GT(green, 150) << "\"Mission accomplished\"";
    // After Continue: the diary's panel with the three entries' cards, the command bar lit.
    ASSERT_FALSE(continuedShot.empty());
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/e2e/reference/campaign_continued.png",
                                                Crop(FrameImage(continuedShot), 0, 36, 270, 232), 24, 270 * 196 / 50),
              "");
    EXPECT_GT(MeanLevelIn(continuedShot, 220, 565, 516, 597), 20.0);
    fs::remove(log);

    // The third run: the main menu (its picture is kept) and its Load game (the fourth of six entries),
    // which opens the load screen; Escape there comes back to the menu, whose Load game is taken again. The screen lists the campaign's
    // saves, the player's own first: a click on "Muster won" and Enter load it, and the star map waits
    // at the second mission as it was saved.
    std::string menuPicture;
    {
        const InputFeed feed(r.folder / "feed3.txt");
        fs::remove(report);
        Background game{SpawnProgram(r, {}, environment(feed))};
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(toMainMenu(feed, game.pid)) << ReadFile(log);
        // The menu box with its six entries, each inside it. The menu fades in after the intro: shots
        // are taken until one shows it whole (at most five, two seconds of frames apart).
        menuPicture = "no picture";
        for (int tries = 0; tries < 5 && !menuPicture.empty(); ++tries) {
            RunFrames(feed, 20, game.pid);
            const fs::path shot = shoot(feed, game.pid);
            if (!shot.empty())
                menuPicture = ulvax::test::CompareWithReference(
                    ulvax::test::SourceDir() / "tests/e2e/reference/main_menu_entries.png",
                    Crop(FrameImage(shot), 210, 311, 590, 584), 24, 380 * 273 / 25);
        }
        auto count = [&](const std::string& line) {
            const std::string text = ReadFile(log);
            size_t n = 0;
            for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                ++n;
            return n;
        };
        const std::string loadScreen = "Load screen: \"Vesk Line\" holds ";
        ASSERT_TRUE(giveUntil(
            feed, FeedClick("400 478"), [&] { return count(loadScreen) == 1; }, 60, game.pid))
            << ReadFile(log);
        const size_t menus = count("Main menu: 6 entries");
        ASSERT_TRUE(giveUntil(
            feed, escape, [&] { return count("Main menu: 6 entries") > menus; }, 60, game.pid))
            << ReadFile(log);
        ASSERT_TRUE(giveUntil(
            feed, FeedClick("400 478"), [&] { return count(loadScreen) == 2; }, 60, game.pid))
            << ReadFile(log);
        EXPECT_EQ(count("Main menu: \"Load game\" runs"), 2u);
        RunFrames(feed, 20, game.pid);  // the lists lay their rows out
        RunFrames(feed, 20, game.pid, FeedClick("186 93"));
        feed.Send(enter);
        // The loaded game waits on the star map: 'D' opens its diary.
        ASSERT_TRUE(giveUntil(
            feed, "0 keydown 68\n1 keyup 68\n", [&] { return Holds(log, "Star map: the diary lists"); }, 120, game.pid))
            << ReadFile(log);
        EXPECT_EQ(game.Stop(60), 0);
    }
    const std::string third = ReadFile(log);
    EXPECT_NE(third.find("Star map: the diary lists 3 entries: \"diary_first_watch\", \"diary_watch_muster\", "
                         "\"diary_watch_patrol\""),
              std::string::npos)
        << third;
    EXPECT_EQ(third.find("Main menu: \"Continue campaign\" runs"), std::string::npos) << third;
    // The player's own save heads the list, before the automatic ones.
    EXPECT_NE(third.find("saves, the first \"Muster won\""), std::string::npos) << third;
    EXPECT_EQ(third.find("cannot be loaded"), std::string::npos) << third;
    EXPECT_EQ(menuPicture, "") << "the main menu's entries in their box (the grid sweep behind it may differ)";
}

// The data set's melee on the dedicated server, played by two programs through their screens: each
// joins from the server browser and buys a ship in the lobby (Osprey a duelling lancer, Harrier a
// skiff), Osprey refits his lancer with a reactor on the ship configuration screen within his budget,
// both take their ships into the battle, where each sees the other's ship, and Osprey orders his lancer
// against the skiff from the enemy ship list. Osprey's scorch lances destroy Harrier's skiff; the kill
// wins the game by the melee's rule (its kills limit, which both lobbies name), which ends it without
// the host: both programs are shown the same results, with Osprey's kill and that he reached the
// limit. The waits follow what the game guarantees: a fight that starts where the ships meet may pass
// the order's showing before the test looks, never the kill and the results.
TEST(ProgramRun, TwoPlayersBuyRefitAndFightTheDedicatedMeleeToAKillAndBothSeeItsResults)
{
    ProgramCopy server = PrepareRun("e2e_match_server", "ulvax_dx9");
    ProgramCopy osprey = PrepareRun("e2e_match_osprey", "ulvax_dx9");
    ProgramCopy harrier = PrepareRun("e2e_match_harrier", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini",
              "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:Melee Hall\n");
    WriteFile(osprey.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Osprey\n"));
    WriteFile(harrier.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Harrier\n"));
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);
    int terminal[2] = {-1, -1};
    ASSERT_EQ(pipe(terminal), 0);
    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv, terminal[0])};
    close(terminal[0]);
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    struct Player {
        std::string name;
        const ProgramCopy& copy;
        InputFeed feed;
        fs::path log, report;
        std::vector<int> ships;  // the ship types bought, in order (8 the duelling lancer, 4 the skiff)
        Background run;
    };
    Player players[2] = {{"Osprey",
                          osprey,
                          InputFeed(osprey.folder / "feed.txt"),
                          osprey.folder / "ulvax_dx9.log",
                          osprey.folder / "report.txt",
                          {8},
                          {}},
                         {"Harrier",
                          harrier,
                          InputFeed(harrier.folder / "feed.txt"),
                          harrier.folder / "ulvax_dx9.log",
                          harrier.folder / "report.txt",
                          {4},
                          {}}};
    Player& os = players[0];
    Player& ha = players[1];
    for (Player& p : players) {
        std::vector<std::string> env = Headless(p.copy, 0);
        env.push_back("ULVAX_INPUT_FEED=" + p.feed.path.string());
        env.push_back("ULVAX_BATTLE_REPORT=" + p.report.string());
        p.run.pid = SpawnProgram(p.copy, {"/c", "mpclient"}, env);
        ASSERT_GT(p.run.pid, 0);
    }
    // Each joins by a double click on the server's row (right of the columns where the lobby's ship
    // types stand, which a late click would fall on) and is put into the melee's one team.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    for (Player& p : players) {
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 500, 90, true), [&] { return Holds(p.log, "Network: joining \"Melee Hall\""); }, 240,
            p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        ASSERT_TRUE(WaitForLog(p.feed, p.log, built, 120, p.run.pid)) << p.name << ": " << ReadFile(p.log);
    }

    // In the lobby each double-clicks the ship type he buys (the rows of the duelling lancer and the
    // skiff): Osprey a lancer, Harrier a skiff.
    for (Player& p : players)
        for (size_t n = 0; n < p.ships.size(); ++n) {
            const int type = p.ships[n];
            const std::string added = "Network: " + p.name + " added ship \"" + p.name + "." + char('A' + n) +
                                      "\" (type " + std::to_string(type) + ")";
            ASSERT_TRUE(RepeatUntil(
                p.feed, Click(0, 150, type == 8 ? 100 : 172, true), [&] { return Holds(serverLog, added); }, 120,
                p.run.pid))
                << p.name << ": " << ReadFile(serverLog);
        }
    // Osprey's ship configuration button opens the refit of his waiting ships; a double click on the
    // stock's reactor installs one in the lancer's free slot, paid from his budget; Escape
    // returns.
    os.feed.Shot();
    ASSERT_TRUE(RepeatUntil(
        os.feed, Click(0, 600, 70, false) + Click(20, 550, 512, true),
        [&] { return Holds(os.log, "Ship configuration: \"Osprey.A\" was refitted"); }, 120, os.run.pid))
        << ReadFile(os.log);
    os.feed.Shot();
    ASSERT_TRUE(RepeatUntil(
        os.feed, "0 keydown 27\n1 keyup 27\n", [&] { return Holds(os.log, "Ship configuration: back to the lobby"); },
        60, os.run.pid))
        << ReadFile(os.log);
    EXPECT_TRUE(Holds(serverLog, "Network: Osprey bought device type 30 for \"Osprey.A\" for 20"))
        << ReadFile(serverLog);

    // Back to the battle (the lobby's menu item): the ships jump in, and each program's copy of the
    // battle holds the other's ships. The ships may meet and fight at once: a ship seen, then
    // destroyed, has been in the battle.
    for (Player& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return ReportHasShip(p.report, p.name + ".A"); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (Player& p : players) {
        const Player& other = &p == &os ? ha : os;
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return ReportHasShip(p.report, other.name + ".A"); }, 60, p.run.pid))
            << p.name << " sees " << other.name << ": " << ReadFile(p.report);
        p.feed.Shot();
    }

    // Osprey selects his lancer in the own ship list and orders it against Harrier's skiff from the
    // enemy ship list, which lists it once his side has detected it (his log tells the order given).
    // The lancer may fight the skiff where they met before that, and destroy it: the wait ends then
    // too.
    EXPECT_TRUE(RepeatUntil(
        os.feed, FeedClick("@OSL.List.Osprey.A") + FeedRightClick("@ESL.List.Harrier.A", 10),
        [&] {
            return Holds(os.log, "Order \"Close\" given to 1 unit(s) on \"Harrier.A\"") ||
                   FightGonePast(os.report, "Harrier.A", os.log);
        },
        120, os.run.pid))
        << ReadFile(os.report) << ReadFile(os.log);
    for (Player& p : players)
        p.feed.Shot();
    // Osprey's lancer fires its scorch lances at Harrier's skiff until it is destroyed; the kill wins
    // the game by the melee's rule, and the server ends it without its terminal.
    EXPECT_TRUE(RepeatUntil(
        os.feed, "",
        [&] {
            return Holds(os.report, "shots \"Osprey.A\" \"dev_scorchlance\" at \"Harrier.A\"") ||
                   FightGonePast(os.report, "Harrier.A", os.log);
        },
        120, os.run.pid))
        << ReadFile(os.report);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "State: Finished game \"Cinder Melee\"", 150, host.pid))
        << ReadFile(serverLog);

    // Both programs show the same results, with Osprey's kill; each lobby named the melee's kills limit
    // while the game ran, and its results say who reached it.
    const std::string results = "Network: the results of \"Cinder Melee\":";
    for (Player& p : players)
        EXPECT_TRUE(WaitForLog(p.feed, p.log, results, 60, p.run.pid)) << p.name << ": " << ReadFile(p.log);
    for (Player& p : players) {
        EXPECT_TRUE(WaitForLog(p.feed, p.log, "Lobby: \"Cinder Melee\" is over: Osprey reached 1 kill", 30, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        EXPECT_TRUE(Holds(p.log, "Lobby: \"Cinder Melee\" ends by Kills limit: 1"))
            << p.name << ": " << ReadFile(p.log);
    }
    for (Player& p : players)
        RunFrames(p.feed, 3 * kFramesPerSecond, p.run.pid);
    for (Player& p : players)
        p.feed.Shot();
    // The screenshots are counted once each program has written three, not after a fixed wait.
    for (Player& p : players)
        RepeatUntil(
            p.feed, "", [&] { return Screenshots(p.copy).size() >= 3; }, 60, p.run.pid);
    const std::string line = LineStarting(os.log, results);
    EXPECT_NE(line.find(" Osprey (team 1) 1 kills "), std::string::npos) << line;
    EXPECT_NE(line.find(" Harrier (team 1) 0 kills "), std::string::npos) << line;
    EXPECT_EQ(LineStarting(ha.log, results), line);
    for (Player& p : players)
        EXPECT_GE(Screenshots(p.copy).size(), 3u) << p.name;

    for (Player& p : players)
        EXPECT_EQ(p.run.Stop(60), 0) << p.name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
}

// The same melee with its server hosted by a player's program from the screens: Heron opens the
// start-server screen from his console, starts the server and the game (the game options follow the
// first, the lobby the second), Plover finds the server in the browser and joins it by a double click
// on its row. Both look into the battle and chat there first. In the lobby each buys a ship (Plover a
// duelling lancer, Heron a skiff), Plover refits his lancer with a reactor on the ship configuration
// screen, both take their ships into the battle and Plover orders his lancer against the skiff from
// the enemy ship list. The kill wins the game by the melee's rule (its kills limit, which both lobbies
// name): the host's program ends it, and both programs are shown the same results, saying that Plover
// reached the limit.
TEST(ProgramRun, AHostFromTheScreensAndAGuestFromTheBrowserBuyRefitAndFightTheMeleeToAKillAndBothSeeItsResults)
{
    ProgramCopy heron = PrepareRun("e2e_hosted_heron", "ulvax_dx9");
    ProgramCopy plover = PrepareRun("e2e_hosted_plover", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(heron.folder / "settings.ini",
              NetSettings(port, "Multiplay_HostName=text:Duel Harbour\nMultiplay_PlayerName=text:Heron\n"));
    WriteFile(plover.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Plover\n"));

    struct Player {
        std::string name;
        const ProgramCopy& copy;
        InputFeed feed;
        fs::path log, report;
        int ship;  // the ship type bought (8 the duelling lancer, 4 the skiff)
        Background run;
    };
    Player players[2] = {{"Heron",
                          heron,
                          InputFeed(heron.folder / "feed.txt"),
                          heron.folder / "ulvax_dx9.log",
                          heron.folder / "report.txt",
                          4,
                          {}},
                         {"Plover",
                          plover,
                          InputFeed(plover.folder / "feed.txt"),
                          plover.folder / "ulvax_dx9.log",
                          plover.folder / "report.txt",
                          8,
                          {}}};
    Player& he = players[0];
    Player& pl = players[1];
    auto start = [](Player& p, const std::string& console) {
        std::vector<std::string> env = Headless(p.copy, 0);
        env.push_back("ULVAX_INPUT_FEED=" + p.feed.path.string());
        env.push_back("ULVAX_BATTLE_REPORT=" + p.report.string());
        p.run.pid = SpawnProgram(p.copy, {"/c", console}, env);
    };
    // The host: clicks on the first menu item start the server, then the chosen game.
    start(he, "mpserver");
    ASSERT_GT(he.run.pid, 0);
    ASSERT_TRUE(RepeatUntil(
        he.feed, Click(0, 512, 578, false), [&] { return Holds(he.log, "Network: game \"cinder_melee\" launched"); },
        240, he.run.pid))
        << ReadFile(he.log);
    // The guest joins by a double click on the server's row (right of the columns where the lobby's
    // ship types stand, which a late click would fall on) and is put into the melee's one team.
    start(pl, "mpclient");
    ASSERT_GT(pl.run.pid, 0);
    ASSERT_TRUE(RepeatUntil(
        pl.feed, Click(0, 500, 90, true), [&] { return Holds(pl.log, "Network: joining \"Duel Harbour\""); }, 240,
        pl.run.pid))
        << ReadFile(pl.log);
    ASSERT_TRUE(WaitForLog(pl.feed, pl.log, "Network: the battle scene is built at \"Cinder Drift\"", 120, pl.run.pid))
        << ReadFile(pl.log);
    ASSERT_TRUE(WaitForLog(he.feed, he.log, "Network: Plover joined", 60, he.run.pid)) << ReadFile(he.log);

    // Before any ship is bought, both go to the battle (the lobby's menu item) and each types a line
    // there, which reaches both battle screens; then each goes back to the lobby (Escape). With no ship
    // in the battle, nothing can end the game meanwhile.
    for (Player& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return Holds(p.report, "time "); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (Player& p : players) {
        const std::string text = p.name == "Heron" ? "HERON HOLDS" : "PLOVER CLOSES";
        RunFrames(p.feed, 15, p.run.pid, TypeChat(text));
        for (Player& q : players) {
            EXPECT_TRUE(HoldWhen(
                q.feed, q.run.pid, "", [&] { return Holds(q.report, ChatReport(p.name, text)); }, 20))
                << q.name << " reads " << p.name << ": " << ReadFile(q.report);
            Release(q.feed);
        }
    }
    for (Player& p : players) {
        RunFrames(p.feed, 10, p.run.pid, "0 keydown 27\n1 keyup 27\n");
        const std::string inLobby = ReadFile(p.report);
        RunFrames(p.feed, 20, p.run.pid);
        EXPECT_EQ(ReadFile(p.report), inLobby) << p.name << "'s battle screen is not shown";
    }

    // In the lobby each double-clicks the row of the ship type he buys; the host's program is the
    // server, whose log tells each purchase.
    for (Player& p : players) {
        const std::string added =
            "Network: " + p.name + " added ship \"" + p.name + ".A\" (type " + std::to_string(p.ship) + ")";
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 150, p.ship == 8 ? 100 : 172, true), [&] { return Holds(he.log, added); }, 120, p.run.pid))
            << p.name << ": " << ReadFile(he.log);
    }
    // Plover's ship configuration button opens the refit of his waiting ship; a double click on the
    // stock's reactor installs one in the lancer's free slot, paid from his budget; Escape returns.
    ASSERT_TRUE(RepeatUntil(
        pl.feed, Click(0, 600, 70, false) + Click(20, 550, 512, true),
        [&] { return Holds(pl.log, "Ship configuration: \"Plover.A\" was refitted"); }, 120, pl.run.pid))
        << ReadFile(pl.log);
    ASSERT_TRUE(RepeatUntil(
        pl.feed, "0 keydown 27\n1 keyup 27\n", [&] { return Holds(pl.log, "Ship configuration: back to the lobby"); },
        60, pl.run.pid))
        << ReadFile(pl.log);
    EXPECT_TRUE(Holds(he.log, "Network: Plover bought device type 30 for \"Plover.A\" for 20")) << ReadFile(he.log);

    // Back to the battle: the ships jump in, and each program's copy of the battle holds the other's
    // ship. The lancer may fight the skiff where they meet: a ship seen, then destroyed, has been in
    // the battle.
    for (Player& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return ReportHasShip(p.report, p.name + ".A"); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (Player& p : players) {
        const Player& other = &p == &he ? pl : he;
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return ReportHasShip(p.report, other.name + ".A"); }, 60, p.run.pid))
            << p.name << " sees " << other.name << ": " << ReadFile(p.report);
    }

    // Plover selects his lancer in the own ship list and orders it against Heron's skiff from the enemy
    // ship list (his log tells the order given); its scorch lances fire until the skiff is destroyed.
    // A fight that began where the ships met may be over before the order, or before the test sees a
    // shot: the waits end when the skiff has left the battle or the game is over too.
    EXPECT_TRUE(RepeatUntil(
        pl.feed, FeedClick("@OSL.List.Plover.A") + FeedRightClick("@ESL.List.Heron.A", 10),
        [&] {
            return Holds(pl.log, "Order \"Close\" given to 1 unit(s) on \"Heron.A\"") ||
                   FightGonePast(pl.report, "Heron.A", pl.log);
        },
        120, pl.run.pid))
        << ReadFile(pl.report) << ReadFile(pl.log);
    // The waits of the fight are measured in the battle's seconds, which a loaded machine does not
    // shorten.
    std::string report;
    EXPECT_TRUE(WaitForBattle(
        pl.report, report,
        [&](const std::string& r) {
            return r.find("shots \"Plover.A\" \"dev_scorchlance\" at \"Heron.A\"") != std::string::npos ||
                   FightGonePast(pl.report, "Heron.A", pl.log);
        },
        120, pl.run.pid))
        << report;

    // The kill ends the game on the host; both programs show the same results, with Plover's kill.
    const std::string results = "Network: the results of \"Cinder Melee\":";
    for (Player& p : players)
        EXPECT_TRUE(WaitForBattle(
            p.report, report, [&](const std::string&) { return Holds(p.log, results); }, 150, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    const std::string line = LineStarting(pl.log, results);
    EXPECT_NE(line.find(" Plover (team 1) 1 kills "), std::string::npos) << line;
    EXPECT_NE(line.find(" Heron (team 1) 0 kills "), std::string::npos) << line;
    EXPECT_EQ(LineStarting(he.log, results), line);
    // The host's lobby and the guest's named the melee's kills limit, and their results say who
    // reached it.
    for (Player& p : players) {
        EXPECT_TRUE(WaitForLog(p.feed, p.log, "Lobby: \"Cinder Melee\" is over: Plover reached 1 kill", 30, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        EXPECT_TRUE(Holds(p.log, "Lobby: \"Cinder Melee\" ends by Kills limit: 1"))
            << p.name << ": " << ReadFile(p.log);
    }
    // Each program shows the results pop-up over its lobby: the game, "Game over", and the players'
    // kills and points, the winner's name pulsing (which the tolerance allows for). The pointer is
    // moved off the pop-up first.
    for (Player& p : players)
        RunFrames(p.feed, 3 * kFramesPerSecond, p.run.pid);
    for (Player& p : players) {
        p.feed.Send("0 mousemove 0 1010 20\n");
        p.feed.Shot();
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return !Screenshots(p.copy).empty(); }, 60, p.run.pid))
            << p.name;
    }
    for (Player& p : players)
        RunFrames(p.feed, 2, p.run.pid);  // the file is written whole
    for (Player& p : players) {
        const std::vector<fs::path> shots = Screenshots(p.copy);
        ASSERT_FALSE(shots.empty()) << p.name;
        EXPECT_EQ(ulvax::test::CompareWithReference(
                      ulvax::test::SourceDir() / ("tests/e2e/reference/hosted_melee_results_" + p.name + ".png"),
                      Crop(FrameImage(shots.back()), 239, 159, 787, 336), 24, 548 * 177 / 50),
                  "")
            << p.name;
    }

    EXPECT_EQ(pl.run.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(he.feed, he.log, "Network: Plover left", 30, he.run.pid)) << ReadFile(he.log);
    EXPECT_EQ(he.run.Stop(60), 0);
}

// Chat in a network battle on the dedicated server: each player's line typed in the battle, a lobby
// line of a player who went back to the lobby while the other fights, the notices of a third player
// who joins and leaves, and of a player whose program is killed and started again, all reach the
// battle screens (read from their battle reports and from the drawn frames) while every program
// stays up.
TEST(ProgramRun, ChatLinesLobbyLinesAndJoinAndLeaveNoticesAreDrawnOnTheBattleScreensOfADedicatedServersGame)
{
    ProgramCopy server = PrepareRun("e2e_chat_server", "ulvax_dx9");
    ProgramCopy osprey = PrepareRun("e2e_chat_osprey", "ulvax_dx9");
    ProgramCopy harrier = PrepareRun("e2e_chat_harrier", "ulvax_dx9");
    ProgramCopy kestrel = PrepareRun("e2e_chat_kestrel", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini",
              "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:Chat Hall\n");
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);
    int terminal[2] = {-1, -1};
    ASSERT_EQ(pipe(terminal), 0);
    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv, terminal[0])};
    close(terminal[0]);
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    struct Player {
        std::string name;
        const ProgramCopy& copy;
        InputFeed feed;
        fs::path log, report;
        Background run;
    };
    auto player = [&](const std::string& name, const ProgramCopy& copy) {
        WriteFile(copy.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:" + name + "\n"));
        return Player{
            name, copy, InputFeed(copy.folder / "feed.txt"), copy.folder / "ulvax_dx9.log", copy.folder / "report.txt",
            {}};
    };
    Player os = player("Osprey", osprey), ha = player("Harrier", harrier), ke = player("Kestrel", kestrel);
    auto start = [&](Player& p) {
        std::vector<std::string> env = Headless(p.copy, 0);
        env.push_back("ULVAX_INPUT_FEED=" + p.feed.path.string());
        env.push_back("ULVAX_BATTLE_REPORT=" + p.report.string());
        fs::remove(p.report);
        p.run.pid = SpawnProgram(p.copy, {"/c", "mpclient"}, env);
        ASSERT_GT(p.run.pid, 0) << p.name;
    };
    // A player joins from the browser by a double click on the server's row.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    auto join = [&](Player& p) {
        start(p);
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 500, 90, true), [&] { return Holds(p.log, "Network: joining \"Chat Hall\""); }, 240,
            p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        ASSERT_TRUE(WaitForLog(p.feed, p.log, built, 120, p.run.pid)) << p.name << ": " << ReadFile(p.log);
    };
    // Runs the player's frames, a few at a time, until his battle report shows the line: a line shows
    // for its seconds of battle time, which a loaded machine's frames may pass quickly.
    auto shows = [&](Player& p, const std::string& line) {
        const bool shown = HoldWhen(
            p.feed, p.run.pid, "", [&] { return Holds(p.report, line); }, 20);
        Release(p.feed);
        return shown;
    };
    // A screenshot of the player's screen now: its file.
    auto shot = [&](Player& p) {
        const size_t before = Screenshots(p.copy).size();
        p.feed.Shot();
        RepeatUntil(
            p.feed, "", [&] { return Screenshots(p.copy).size() > before; }, 60, p.run.pid);
        RunFrames(p.feed, 2, p.run.pid);  // the file is written whole
        const std::vector<fs::path> shots = Screenshots(p.copy);
        return shots.size() > before ? shots.back() : fs::path();
    };
    auto everyoneUp = [&] {
        for (pid_t pid : {host.pid, os.run.pid, ha.run.pid})
            if (Ended(pid))
                return false;
        return true;
    };

    // Osprey and Harrier join; Osprey buys a ship in the lobby (a duelling lancer), Harrier none (with
    // nobody to fight, the melee's rule never ends the game), and both go to the battle.
    join(os);
    join(ha);
    ASSERT_TRUE(RepeatUntil(
        os.feed, Click(0, 150, 100, true), [&] { return Holds(serverLog, "Network: Osprey added ship \"Osprey.A\""); },
        120, os.run.pid))
        << ReadFile(serverLog);
    for (Player* p : {&os, &ha})
        ASSERT_TRUE(RepeatUntil(
            p->feed, Click(0, 512, 578, false), [&] { return Holds(p->report, "time "); }, 180, p->run.pid))
            << p->name << ": " << ReadFile(p->log);
    EXPECT_TRUE(RepeatUntil(
        os.feed, "", [&] { return !LineStarting(os.report, "ship \"Osprey.A\"").empty(); }, 60, os.run.pid))
        << ReadFile(os.report);
    const fs::path quiet = shot(ha);
    ASSERT_FALSE(quiet.empty());
    const int quietBlue = ChatNamePixels(quiet, NameBlue), quietWhite = ChatLinePixels(quiet, TextWhite);

    // A line typed in the battle on each side reaches both battle screens, drawn with its sender's name.
    RunFrames(os.feed, 15, os.run.pid, TypeChat("GG FROM OSPREY"));
    for (Player* p : {&ha, &os})
        EXPECT_TRUE(shows(*p, ChatReport("Osprey", "GG FROM OSPREY"))) << p->name << ": " << ReadFile(p->report);
    const fs::path named = shot(ha);
    EXPECT_GE(ChatNamePixels(named, NameBlue), quietBlue + 15) << "Osprey's name is drawn on Harrier's screen";
    EXPECT_GE(ChatLinePixels(named, TextWhite), quietWhite + 15) << "and his line after it";
    RunFrames(ha.feed, 15, ha.run.pid, TypeChat("HOLDING HARRIER"));
    for (Player* p : {&os, &ha})
        EXPECT_TRUE(shows(*p, ChatReport("Harrier", "HOLDING HARRIER"))) << p->name << ": " << ReadFile(p->report);
    EXPECT_TRUE(everyoneUp());

    // Osprey goes back to the lobby while Harrier fights (his battle report stands still there) and
    // sends a line from the lobby's chat.
    RunFrames(os.feed, 10, os.run.pid, "0 keydown 27\n1 keyup 27\n");
    const std::string before = ReadFile(os.report);
    RunFrames(os.feed, 30, os.run.pid);
    EXPECT_EQ(ReadFile(os.report), before) << "Osprey's battle screen is not shown";
    RunFrames(os.feed, 15, os.run.pid, TypeChat("LOBBY OSPREY"));
    EXPECT_TRUE(shows(ha, ChatReport("Osprey", "LOBBY OSPREY"))) << ReadFile(ha.report);

    // A third player joins and leaves: Harrier's battle screen shows both notices, in the text's white.
    join(ke);
    EXPECT_TRUE(shows(ha, ChatReport("", ">>>>> Kestrel"))) << ReadFile(ha.report);
    const fs::path notice = shot(ha);
    EXPECT_GE(ChatLinePixels(notice, TextWhite), quietWhite + 15) << "the notice is drawn on Harrier's screen";
    EXPECT_EQ(ke.run.Stop(60), 0);
    EXPECT_TRUE(shows(ha, ChatReport("", "<<<<< Kestrel"))) << ReadFile(ha.report);

    // Osprey returns to the battle; Harrier's program is killed and started again at once: he comes
    // back, and Osprey's battle screen shows him joining again.
    ASSERT_TRUE(RepeatUntil(
        os.feed, Click(0, 512, 578, false), [&] { return ReadFile(os.report) != before; }, 60, os.run.pid))
        << ReadFile(os.log);
    kill(ha.run.pid, SIGKILL);
    waitpid(ha.run.pid, nullptr, 0);
    ha.run.pid = -1;
    // The new program starts from an empty feed and log, as a player's new start does.
    WriteFile(ha.feed.path, "");
    fs::remove(ha.feed.path.string() + ".held");
    fs::remove(ha.log);
    join(ha);
    EXPECT_TRUE(shows(os, ChatReport("", ">>>>> Harrier"))) << ReadFile(os.report);
    EXPECT_TRUE(everyoneUp());

    for (Player* p : {&os, &ha})
        EXPECT_EQ(p->run.Stop(60), 0) << p->name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
    for (const fs::path& log : {serverLog, os.log, ha.log})
        EXPECT_EQ(ReadFile(log).find("AddressSanitizer"), std::string::npos) << log;
}
