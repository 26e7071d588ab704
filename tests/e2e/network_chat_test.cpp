// The chat of network games, played by the programs through their screens: the lines and notices that
// reach the battle screens while a game of a dedicated server or of a player's program that hosts it
// runs, and a game's chat that ends with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/program_runs.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

namespace {

// How often the text stands in the file.
int Count(const fs::path& file, const std::string& text)
{
    const std::string s = ReadFile(file);
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}

// The pixels of an open chat input's dark teal box on a 1024 x 768 battle screen (500 x 20 pixels, 160
// from the bottom); no other part of the battle screen has that colour.
int ChatInputPixels(const fs::path& shot)
{
    return PixelsIn(shot, 198, 768 - 162, 702, 768 - 138,
                    [](int r, int g, int b) { return b >= 60 && g >= 40 && r * 3 < g && b > g; });
}
constexpr int kInputBox = 500 * 20;

// The bright pixels (text) of a 1024 x 768 lobby's chat: its history box, and its input right of the
// prompt.
bool Bright(int r, int g, int b) { return std::max({r, g, b}) >= 140; }
int LobbyHistoryPixels(const fs::path& shot) { return PixelsIn(shot, 358, 628, 668, 714, Bright); }
int LobbyInputPixels(const fs::path& shot) { return PixelsIn(shot, 380, 720, 666, 739, Bright); }

// A screenshot of the player's screen, taken while the program runs a few frames; it stays held
// afterwards. Its file, or none.
fs::path HeldShot(NetPlayer& p)
{
    const size_t before = Screenshots(p.copy).size();
    if (!HoldWhen(
            p.feed, p.run.pid, "0 keydown 17\n0 keydown 72\n1 keyup 72\n1 keyup 17\n",
            [&] { return Screenshots(p.copy).size() > before; }, 20))
        return {};
    HoldAfter(p.feed, "", 2, p.run.pid);  // the file is written whole
    return Screenshots(p.copy).back();
}

// The chat of a network game ends with it: two games of one dedicated server, played by two programs
// through their screens. A line sent in the first game's last seconds (by a player who then went back
// to the lobby) and a line left half typed in the other player's chat input as the game ends reach
// neither program's next battle: the second game's first battle report and a frame of it show none of
// it, and that game's own lines show as before. Lines typed in the lobby after the end, sent or half
// typed, show there until the next game runs, and are gone from its lobby.
TEST(NetworkChat, AFinishedGamesLinesAndHalfTypedLineDoNotShowInTheServersNextGame)
{
    ProgramCopy server = PrepareRun("e2e_nextgame_server", "ulvax_dx9");
    const int port = FreeGamePort();
    // The next game is launched from the terminal (the server relaunches none by itself).
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Rematch Hall"));
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);
    int terminal[2] = {-1, -1};
    ASSERT_EQ(pipe(terminal), 0);
    auto type = [&](const std::string& command) {
        const std::string line = command + "\n";
        return write(terminal[1], line.data(), line.size()) == ssize_t(line.size());
    };
    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv, terminal[0])};
    close(terminal[0]);
    ASSERT_GT(host.pid, 0);
    const std::string launched = "Network: game \"cinder_melee\" launched";
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, launched, 120, host.pid)) << ReadFile(serverLog);

    NetPlayer os = PrepareNetPlayer("Osprey", "e2e_nextgame_osprey", port),
              ha = PrepareNetPlayer("Harrier", "e2e_nextgame_harrier", port);
    NetPlayer* both[] = {&os, &ha};
    // Each joins from the browser by a double click on the server's row; the game's battle is built in
    // his program while he is in the lobby. Nobody buys a ship: with none to destroy, the melee's rule
    // never ends the game, the terminal does.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    for (NetPlayer* p : both)
        ASSERT_EQ(JoinFirstListedServer(*p, "Rematch Hall", built), "");
    // Both go to the battle (the lobby's menu item). Harrier's screen before any chat is the measure of
    // the chat's places without chat.
    for (NetPlayer* p : both)
        ASSERT_TRUE(RepeatUntil(
            p->feed, Click(0, 512, 578, false), [&] { return Holds(p->report, "time "); }, 180, p->run.pid))
            << p->name << ": " << ReadFile(p->log);
    const fs::path quiet = HeldShot(ha);
    Release(ha.feed);
    ASSERT_FALSE(quiet.empty());
    const int quietBlue = ChatNamePixels(quiet, NameBlue), quietWhite = ChatLinePixels(quiet, TextWhite);
    EXPECT_LT(ChatInputPixels(quiet), kInputBox / 100) << "no chat input";

    // The first game's last seconds: Harrier opens the chat input and types a line he does not send,
    // and waits there. Osprey sends a line and, once his battle screen shows it, goes back to the lobby,
    // where that screen stands still. Harrier's program goes on until his screen shows the line and
    // stands at that frame, so that the line is fresh when the game ends.
    const std::string late = ChatReport("Osprey", "LATE LINE FROM OSPREY");
    const std::string halfTyped = "chatinput open 1 \"HALF TYPED\"";
    RunFrames(ha.feed, 8, ha.run.pid, "0 keydown 13\n1 keyup 13\n3 text HALF TYPED\n");
    ASSERT_TRUE(HoldAfter(ha.feed, "", 1, ha.run.pid));
    ASSERT_TRUE(Holds(ha.report, halfTyped)) << ReadFile(ha.report);
    RunFrames(os.feed, 15, os.run.pid, TypeChat("LATE LINE FROM OSPREY"));
    ASSERT_TRUE(HoldWhen(
        os.feed, os.run.pid, "", [&] { return Holds(os.report, late); }, 20))
        << ReadFile(os.report);
    RunFrames(os.feed, 10, os.run.pid, "0 keydown 27\n1 keyup 27\n");
    const std::string inLobby = ReadFile(os.report);
    RunFrames(os.feed, 20, os.run.pid);
    EXPECT_EQ(ReadFile(os.report), inLobby) << "Osprey's battle screen is not shown";
    ASSERT_TRUE(HoldWhen(
        ha.feed, ha.run.pid, "", [&] { return Holds(ha.report, late); }, 20))
        << ReadFile(ha.report);
    const fs::path ending = HeldShot(ha);
    ASSERT_FALSE(ending.empty());
    EXPECT_GE(ChatNamePixels(ending, NameBlue), quietBlue + 15) << "the measure sees Osprey's name";
    EXPECT_GE(ChatLinePixels(ending, TextWhite), quietWhite + 15) << "and his line";
    EXPECT_GE(ChatInputPixels(ending), kInputBox / 2) << "and Harrier's open input";
    EXPECT_TRUE(Holds(ha.report, halfTyped)) << ReadFile(ha.report);

    // The terminal ends the game while Harrier's program stands at that frame (and Osprey's in the
    // lobby); they go on and take the end.
    ASSERT_TRUE(type("stop"));
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "State: Finished game \"Cinder Melee\"", 60, host.pid))
        << ReadFile(serverLog);
    const std::string results = "Network: the results of \"Cinder Melee\":";
    for (NetPlayer* p : both)
        ASSERT_TRUE(WaitForLog(p->feed, p->log, results, 60, p->run.pid)) << p->name << ": " << ReadFile(p->log);
    // From here on a report is written only by the next game's battle screen.
    for (NetPlayer* p : both) {
        fs::remove(p->report);
        fs::remove(p->report.string() + ".history");
    }

    // Lines typed after the end belong to no game. Both are in the lobby now; Harrier closes the
    // results (Tab) and moves the pointer aside (no tooltip over the chat), and his lobby's chat is
    // empty. Osprey sends a line from his lobby's chat and Harrier starts one he does not send: his
    // lobby shows both until the next game runs.
    const fs::path emptyLobby = [&] {
        RunFrames(ha.feed, 5, ha.run.pid, "0 keydown 9\n1 keyup 9\n2 mousemove 0 1010 20\n");
        return HeldShot(ha);
    }();
    Release(ha.feed);
    ASSERT_FALSE(emptyLobby.empty());
    const int emptyHistory = LobbyHistoryPixels(emptyLobby), emptyInput = LobbyInputPixels(emptyLobby);
    RunFrames(os.feed, 15, os.run.pid, TypeChat("AFTER THE END OSPREY"));
    RunFrames(ha.feed, 8, ha.run.pid, "0 keydown 13\n1 keyup 13\n3 text HALF IN THE LOBBY\n");
    fs::path between;
    for (int shots = 0; shots < 10 && (between.empty() || LobbyHistoryPixels(between) < emptyHistory + 15); ++shots) {
        between = HeldShot(ha);
        Release(ha.feed);
    }
    ASSERT_FALSE(between.empty());
    EXPECT_GE(LobbyHistoryPixels(between), emptyHistory + 15) << "Osprey's line in Harrier's lobby";
    EXPECT_GE(LobbyInputPixels(between), emptyInput + 60) << "and Harrier's half-typed line";

    // The next game: the lines of the time between the games leave both lobbies, and the line Harrier
    // was typing leaves his input.
    ASSERT_TRUE(type("launch cinder_melee"));
    ASSERT_TRUE(RepeatUntil(
        serverFeed, "", [&] { return Count(serverLog, launched) >= 2; }, 120, host.pid))
        << ReadFile(serverLog);
    const std::string left = "Lobby: 1 chat line of the time between games left the chat";
    for (NetPlayer* p : both)
        EXPECT_TRUE(WaitForLog(p->feed, p->log, left, 60, p->run.pid)) << p->name << ": " << ReadFile(p->log);
    EXPECT_TRUE(Holds(ha.log, "Lobby: the line typed before the game's launch left the chat input"))
        << ReadFile(ha.log);
    const fs::path nextLobby = HeldShot(ha);
    Release(ha.feed);
    ASSERT_FALSE(nextLobby.empty());
    EXPECT_LT(LobbyHistoryPixels(nextLobby), emptyHistory + 15) << "no line in the next game's lobby";
    EXPECT_LT(LobbyInputPixels(nextLobby), emptyInput + 60) << "and nothing in its input (its caret may show)";

    // Each program builds the next game's battle and goes back to it. The first report its battle
    // screen writes, and a frame right after, hold nothing of the last game's chat.
    for (NetPlayer* p : both) {
        ASSERT_TRUE(RepeatUntil(
            p->feed, "", [&] { return Count(p->log, built) >= 2; }, 120, p->run.pid))
            << p->name << ": " << ReadFile(p->log);
        ASSERT_TRUE(HoldWhen(
            p->feed, p->run.pid, Click(0, 512, 578, false), [&] { return fs::exists(p->report); }, 60))
            << p->name << ": " << ReadFile(p->log);
        const std::string first = ReadFile(p->report);
        EXPECT_NE(first.find("time "), std::string::npos) << p->name << ": " << first;
        EXPECT_EQ(first.find("LATE LINE FROM OSPREY"), std::string::npos) << p->name << ": " << first;
        EXPECT_EQ(first.find("chatinput"), std::string::npos) << p->name << ": " << first;
        EXPECT_EQ(first.find("chat \""), std::string::npos) << p->name << ": " << first;
        Release(p->feed);
    }
    const fs::path next = HeldShot(ha);
    ASSERT_FALSE(next.empty());
    EXPECT_LT(ChatNamePixels(next, NameBlue), quietBlue + 15) << "no name in the chat's place";
    EXPECT_LT(ChatLinePixels(next, TextWhite), quietWhite + 15) << "no line in the chat's place";
    EXPECT_LT(ChatInputPixels(next), kInputBox / 100) << "no chat input";
    EXPECT_EQ(ReadFile(ha.report).find("LATE LINE FROM OSPREY"), std::string::npos) << ReadFile(ha.report);
    Release(ha.feed);

    // The next game's own chat works as before: Harrier's line reaches both battle screens, his input
    // opening empty.
    RunFrames(ha.feed, 15, ha.run.pid, TypeChat("NEXT GAME HARRIER"));
    for (NetPlayer* p : both) {
        EXPECT_TRUE(RepeatUntil(
            p->feed, "", [&] { return Holds(p->report, ChatReport("Harrier", "NEXT GAME HARRIER")); }, 20, p->run.pid))
            << p->name << ": " << ReadFile(p->report);
        EXPECT_EQ(ReadFile(p->report).find("LATE LINE FROM OSPREY"), std::string::npos) << p->name;
    }

    for (NetPlayer* p : both)
        EXPECT_EQ(p->Stop(60), 0) << p->name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
    for (const fs::path& log : {serverLog, os.log, ha.log})
        EXPECT_EQ(ReadFile(log).find("AddressSanitizer"), std::string::npos) << log;
}

// Chat in a network battle on the dedicated server: each player's line typed in the battle, a lobby
// line of a player who went back to the lobby while the other fights, the notices of a third player
// who joins and leaves, and of a player whose program is killed and started again, all reach the
// battle screens (read from their battle reports and from the drawn frames) while every program
// stays up.
TEST(ProgramRun, ChatLinesLobbyLinesAndJoinAndLeaveNoticesAreDrawnOnTheBattleScreensOfADedicatedServersGame)
{
    ProgramCopy server = PrepareRun("e2e_chat_server", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Chat Hall"));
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

    NetPlayer os = PrepareNetPlayer("Osprey", "e2e_chat_osprey", port),
              ha = PrepareNetPlayer("Harrier", "e2e_chat_harrier", port),
              ke = PrepareNetPlayer("Kestrel", "e2e_chat_kestrel", port);
    // A player joins from the browser by a double click on the server's row.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    auto join = [&](NetPlayer& p) { ASSERT_EQ(JoinFirstListedServer(p, "Chat Hall", built), ""); };
    // Runs the player's frames, a few at a time, until his battle report shows the line: a line shows
    // for its seconds of battle time, which a loaded machine's frames may pass quickly.
    auto shows = [&](NetPlayer& p, const std::string& line) {
        const bool shown = HoldWhen(
            p.feed, p.run.pid, "", [&] { return Holds(p.report, line); }, 20);
        Release(p.feed);
        return shown;
    };
    // A screenshot of the player's screen now: its file.
    auto shot = [&](NetPlayer& p) {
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
    for (NetPlayer* p : {&os, &ha})
        ASSERT_TRUE(RepeatUntil(
            p->feed, Click(0, 512, 578, false), [&] { return Holds(p->report, "time "); }, 180, p->run.pid))
            << p->name << ": " << ReadFile(p->log);
    EXPECT_TRUE(RepeatUntil(
        os.feed, "", [&] { return !LineStarting(os.report, "ship \"Osprey.A\"").empty(); }, 60, os.run.pid))
        << ReadFile(os.report);
    // Harrier's battle runs on until the glow of the lancer's arrival has left his screen, where it
    // crosses the chat's place.
    ha.feed.Step(kBattleStep);
    ASSERT_TRUE(RunFrames(ha.feed, FramesOf(20, kBattleStep), ha.run.pid));
    ha.feed.Step(kNetStep);
    const fs::path quiet = shot(ha);
    ASSERT_FALSE(quiet.empty());
    const int quietBlue = ChatNamePixels(quiet, NameBlue), quietWhite = ChatLinePixels(quiet, TextWhite);

    // A line typed in the battle on each side reaches both battle screens, drawn with its sender's name.
    RunFrames(os.feed, 15, os.run.pid, TypeChat("GG FROM OSPREY"));
    for (NetPlayer* p : {&ha, &os})
        EXPECT_TRUE(shows(*p, ChatReport("Osprey", "GG FROM OSPREY"))) << p->name << ": " << ReadFile(p->report);
    const fs::path named = shot(ha);
    EXPECT_GE(ChatNamePixels(named, NameBlue), quietBlue + 15) << "Osprey's name is drawn on Harrier's screen";
    EXPECT_GE(ChatLinePixels(named, TextWhite), quietWhite + 15) << "and his line after it";
    RunFrames(ha.feed, 15, ha.run.pid, TypeChat("HOLDING HARRIER"));
    for (NetPlayer* p : {&os, &ha})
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
    EXPECT_EQ(ke.Stop(60), 0);
    EXPECT_TRUE(shows(ha, ChatReport("", "<<<<< Kestrel"))) << ReadFile(ha.report);

    // Osprey returns to the battle; Harrier's program is killed and started again at once: he comes
    // back, and Osprey's battle screen shows him joining again.
    ASSERT_TRUE(RepeatUntil(
        os.feed, Click(0, 512, 578, false), [&] { return ReadFile(os.report) != before; }, 60, os.run.pid))
        << ReadFile(os.log);
    kill(ha.run.pid, SIGKILL);
    waitpid(ha.run.pid, nullptr, 0);
    ha.run.pid = -1;
    // The new program starts from an empty feed, log and battle report, as a player's new start does.
    WriteFile(ha.feed.path, "");
    fs::remove(ha.feed.path.string() + ".held");
    fs::remove(ha.log);
    fs::remove(ha.report);
    join(ha);
    EXPECT_TRUE(shows(os, ChatReport("", ">>>>> Harrier"))) << ReadFile(os.report);
    EXPECT_TRUE(everyoneUp());

    for (NetPlayer* p : {&os, &ha})
        EXPECT_EQ(p->Stop(60), 0) << p->name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
    for (const fs::path& log : {serverLog, os.log, ha.log})
        EXPECT_EQ(ReadFile(log).find("AddressSanitizer"), std::string::npos) << log;
}

// Chat in the battle of a game hosted by a player's program from the screens: Heron starts the server
// and the melee from his screens, Plover joins it from the browser; before any ship is bought, both
// go to the battle (the lobby's menu item) and each types a line there, which reaches both battle
// screens; then each goes back to the lobby (Escape), where his battle screen is not shown. With no
// ship in the battle, nothing can end the game meanwhile.
TEST(ProgramRun, ChatLinesTypedInTheBattleOfAGameHostedFromTheScreensReachBothBattleScreens)
{
    const int port = FreeGamePort();
    NetPlayer players[2] = {
        PrepareNetPlayer("Heron", "e2e_hostchat_heron", port, "Multiplay_HostName=text:Chat Harbour\n"),
        PrepareNetPlayer("Plover", "e2e_hostchat_plover", port)};
    ASSERT_EQ(HostFromTheScreens(players[0]), "");
    ASSERT_EQ(
        JoinFirstListedServer(players[1], "Chat Harbour", "Network: the battle scene is built at \"Cinder Drift\""),
        "");
    ASSERT_TRUE(WaitForLog(players[0].feed, players[0].log, "Network: Plover joined", 60, players[0].run.pid))
        << ReadFile(players[0].log);
    for (NetPlayer& p : players)
        p.feed.Step(kBattleStep);

    for (NetPlayer& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return Holds(p.report, "time "); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (NetPlayer& p : players) {
        const std::string text = p.name == "Heron" ? "HERON HOLDS" : "PLOVER CLOSES";
        RunFrames(p.feed, 15, p.run.pid, TypeChat(text));
        for (NetPlayer& q : players) {
            EXPECT_TRUE(HoldWhen(
                q.feed, q.run.pid, "", [&] { return Holds(q.report, ChatReport(p.name, text)); }, 20))
                << q.name << " reads " << p.name << ": " << ReadFile(q.report);
            Release(q.feed);
        }
    }
    for (NetPlayer& p : players) {
        RunFrames(p.feed, 10, p.run.pid, "0 keydown 27\n1 keyup 27\n");
        const std::string inLobby = ReadFile(p.report);
        RunFrames(p.feed, 20, p.run.pid);
        EXPECT_EQ(ReadFile(p.report), inLobby) << p.name << "'s battle screen is not shown";
    }

    EXPECT_EQ(players[1].Stop(60), 0);
    EXPECT_TRUE(WaitForLog(players[0].feed, players[0].log, "Network: Plover left", 30, players[0].run.pid))
        << ReadFile(players[0].log);
    EXPECT_EQ(players[0].Stop(60), 0);
}

}  // namespace
