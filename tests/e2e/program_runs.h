#pragma once
// What the end-to-end runs share: a copy of a built program in a scratch folder, started headless
// beside the test and waited for; the input feed that steps a running program by its own frames and
// holds it while the test reads what it wrote; and readers of its files (log lines, the battle report's
// chat lines, the pixels of its screenshots).
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/png_image.h"

namespace ulvax::e2e {

constexpr int TimedOut = -1000;

// The hang guard of the runs that play a battle for many frames: their frame counts end them, and on a
// loaded machine with the software renderer a run of 1,400 frames takes over four minutes. It stays
// below the test's own time-out (600 s, ctest), so a hang is still reported by this test.
constexpr int kLongRun = 540;

struct ProgramCopy {
    std::filesystem::path folder;  // the folder of the program's copy
    std::filesystem::path program;
};

// A copy of the built program (hard-linked when possible) with the data pack beside it.
ProgramCopy PrepareRun(const std::string& scratch, const char* programName);

// A UDP port no socket of this machine holds now, drawn below the range the system hands out for port
// 0: the game port of a networked run. A fixed port would let runs of two checkouts at once take each
// other's servers (or fail to host), and a port of that range may be handed to another run's
// transport before the server binds it.
int FreeGamePort();

// Starts the program with the arguments and the environment changes ("NAME=value" sets, "NAME"
// alone removes); the process ID, or -1.
pid_t SpawnProgram(const ProgramCopy& r, const std::vector<std::string>& args,
                   const std::vector<std::string>& envChanges, int stdinFd = -1);

// Waits at most timeoutSeconds for the process and returns its exit code (TimedOut when it had to
// be killed, 128 + signal when a signal ended it).
int WaitProgram(pid_t pid, int timeoutSeconds);

// Starts the program with the arguments and the environment changes, waits at most timeoutSeconds
// and returns its exit code (as WaitProgram).
int RunProgram(const ProgramCopy& r, const std::vector<std::string>& args, const std::vector<std::string>& envChanges,
               int timeoutSeconds = 120);

// A program running beside the test; killed when the test leaves without stopping it.
struct Background {
    pid_t pid = -1;
    // Asks the program to end as a session ending does (SIGTERM: it closes like its close box) and
    // returns its exit code.
    int Stop(int timeoutSeconds);
    ~Background();
};

// The address sanitizer's settings of the programs a run starts: the caller's, then a smaller quarantine
// of freed memory, no return of free memory to the system and allocation stacks of ten calls. The
// software renderer allocates and frees large blocks every frame; with the defaults a battle run took
// half as long again, keeping 256 MB of them in quarantine, mapping and unmapping them and recording
// their 30-call stacks. Every kind of error is still looked for; a freed block is reused sooner, so a
// late use of it may go unseen, and a report names the ten innermost calls of an allocation.
std::string ProgramSanitizerOptions();

// The environment of a headless run: no display, no sound device, boxes to stderr, private settings
// and a private data folder (saved games).
std::vector<std::string> Headless(const ProgramCopy& r, int closeAfterFrames);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& text);
// Whether the file holds the text.
bool Holds(const std::filesystem::path& file, const std::string& text);
// The line of the file that begins with the text, or "".
std::string LineStarting(const std::filesystem::path& file, const std::string& start);

// ---- the multiplayer screens' input ---------------------------------------------------------------

// The settings of a program that plays through the multiplayer screens: a window of 1024 x 768 (the
// screens' positions in the tests are for that size) and the game port.
std::string NetSettings(int port, const std::string& extra);
// The settings of a dedicated server of a run: the game port and the server's name. A finished game
// is not launched again after a wait (Multiplay_HostGameRelaunchPeriod): a run looks at its end.
std::string DedicatedSettings(int port, const std::string& hostName);
// A left click (or a double click) at the point after the frame.
std::string Click(int frame, int x, int y, bool twice);

// ---- stepping a running program by its frames ------------------------------------------------------

// The file a running program reads its input from (ULVAX_INPUT_FEED): the test appends lines of the
// input script's form, whose frames count from the frame that reads them.
struct InputFeed {
    std::filesystem::path path;
    // Whether the program waits, held, between the test's steps (it is parked): the waits below leave
    // it held at their last frame instead of letting it run on, and its next input ends the hold. A
    // player's program of a network game is parked so whenever the test drives the others: its
    // frames, each one drawn, would only take the machine's time. Its connection stays up meanwhile
    // (the transport's thread runs on), and the messages that came are taken in its next frame.
    bool parks = false;
    explicit InputFeed(const std::filesystem::path& p);
    void Send(const std::string& lines) const;
    // Ctrl+H: a screenshot into the program's "screenshots" folder.
    void Shot() const { Send("0 keydown 17\n0 keydown 72\n1 keyup 72\n1 keyup 17\n"); }
    // Every frame from the one that reads this line on steps the game by the seconds.
    void Step(double seconds) const;
};

// ---- the clock of a network game -----------------------------------------------------------------

// Every program of a network game (the dedicated server, a player's program that hosts, each one that
// joins) steps its game by a fixed time a frame (ULVAX_FRAME_STEP), as the single-player runs do: the
// game's seconds pass with the programs' frames, not with the wall's. Joining and the lobby take steps
// of kNetStep: a dedicated server (30 frames a second) then runs three times as fast as the wall, a
// player's program (which draws every frame) about as fast, so that the session's own waits in game
// time (a connection not made within 20 seconds is tried again) stay well above what the transport
// takes on a loaded machine. A battle that the test leaves to go on by itself (a fight to a kill, a
// server's battle running alone) runs at kBattleStep in every program of the game: a dedicated server
// then plays 15 of its seconds in a second of the wall.
constexpr double kNetStep = 0.1;
constexpr double kBattleStep = 0.5;

// The frames that take the seconds of game time at the step (at least one).
int FramesOf(double seconds, double step);

// The environment of a dedicated server's run: headless, without a video driver or display (a server
// needs none), taking its input from the feed and stepping its game by kNetStep.
std::vector<std::string> DedicatedServerEnv(const ProgramCopy& r, const InputFeed& feed);

// The environment of a player's program in a network game: headless, taking its input from the feed,
// writing its battle report (when one is named) and stepping its game by kNetStep.
std::vector<std::string> NetPlayerEnv(const ProgramCopy& r, const InputFeed& feed,
                                      const std::filesystem::path& report = {});

// Whether the program has ended (its exit status is left for WaitProgram to collect).
bool Ended(pid_t alive);

// Gives the input, lets the program run the frames after it and holds it after them (a "hold" line)
// until it has written the count of its frames beside the feed: what the test reads then is the state
// of that frame, however long the machine took for it. False when the program ended first or the hang
// guard (kLongRun wall seconds) ran out. The program stays held until the feed's next line.
bool HoldAfter(const InputFeed& feed, const std::string& input, int frames, pid_t alive);

// Lets a held program run on freely (an empty line ends a hold), unless its feed parks it: then it
// stays held until its next input.
void Release(const InputFeed& feed);
// Lets a held program run on freely, parked or not.
void RunFreely(const InputFeed& feed);

// Lets the program run the frames (after the input) and then on freely: a wait measured in the
// program's frames, not the wall's; false when it ended first.
bool RunFrames(const InputFeed& feed, int frames, pid_t alive, const std::string& input = "");

// The frames a program runs between two tries of RepeatUntil, and the frames it counts as a second
// of a wait's budget.
constexpr int kTryFrames = 20;
constexpr int kFramesPerSecond = 30;

// Gives the input again and again, every kTryFrames frames of the program, until done() holds when
// the program is held after them; false when it never did within seconds x kFramesPerSecond frames
// or the program ended. The program runs on freely afterwards.
bool RepeatUntil(const InputFeed& feed, const std::string& input, const std::function<bool()>& done, int seconds,
                 pid_t alive);

// Runs the program's frames until its log holds the text (at most seconds x kFramesPerSecond frames);
// true when it does.
bool WaitForLog(const InputFeed& feed, const std::filesystem::path& log, const std::string& text, int seconds,
                pid_t alive);

// Gives the input (of two frames or none) and runs three frames, again and again, until done() holds,
// and leaves the program held at that frame (it goes on at the feed's next line); false when done()
// never held within the frames of the seconds or the program ended. Short tries see a state that
// lasts only a while (a chat line shown for its seconds) however long each frame of a loaded machine
// steps the game.
bool HoldWhen(const InputFeed& feed, pid_t alive, const std::string& input, const std::function<bool()>& done,
              int seconds);

// A left click on the point after the feed's frame, then the pointer moves aside.
std::string FeedClick(const std::string& point);
// A right click on the point the given frames after the feed's frame (after a FeedClick sent with it:
// 10; none: at once), then the pointer moves aside.
std::string FeedRightClick(const std::string& point, int after = 0);

// The line of a ship in the battle report ("ship" while in the battle, "left" after it left), or "".
std::string ReportLine(const std::string& report, const std::string& kind, const std::string& name);
// Whether the battle report tells that the ship was destroyed: a line of it (in the battle, or among
// the ships that left it) with its hull damage full. A "left" line alone is no such sign: a player's
// waiting ship leaves its list when it jumps in or is refitted.
bool ReportShipDestroyed(const std::string& report, const std::string& name);
// Whether the battle report has the ship in the battle, or has seen it destroyed (a ship destroyed
// early by a quick fight has been there).
bool ReportHasShip(const std::filesystem::path& report, const std::string& name);
// Whether a fight against the target is over in the player's program: its battle report tells that
// the target was destroyed, or the game ended (its results are in the program's log). A wait for a
// state of the fight (an order given, a shot in flight) is over then too: a quick fight may pass it
// before the test looks.
bool FightGonePast(const std::filesystem::path& report, const std::string& target, const std::filesystem::path& log);
// Reads the battle report until done() holds on it, the battle has run the given seconds on from the
// first report read here, or the program has ended (with a guard of kLongRun wall seconds against a
// hang). The battle's clock measures the wait, not the wall's: a program that a loaded machine slows
// down waits as long in the battle as on an idle one.
bool WaitForBattle(const std::filesystem::path& path, std::string& report,
                   const std::function<bool(const std::string&)>& done, double battleSeconds, pid_t alive);
// The number after " WORD " in a report line, or -1.
double ReportValue(const std::string& line, const std::string& word);
// The quoted text after " WORD " in a report line, or "".
std::string ReportText(const std::string& line, const std::string& word);

// ---- what a program drew -------------------------------------------------------------------------------

// The screenshots (Ctrl+H) a run has written, oldest first.
std::vector<std::filesystem::path> Screenshots(const ProgramCopy& r);

// A screenshot (Ctrl+H) of the running program, written whole: its file, or an empty path when none
// came.
std::filesystem::path Shoot(const ProgramCopy& r, const InputFeed& feed, pid_t alive);

// The frames a run captured (its "/s" prefix), in order.
std::vector<std::filesystem::path> CapturedFrames(const ProgramCopy& r);

// A captured frame (a bottom-up or top-down 24- or 32-bit BMP) as ARGB pixels, rows top first; empty
// when the file is no picture.
ulvax::test::ArgbImage FrameImage(const std::filesystem::path& p);

// The part of an image inside the rectangle (from the top-left corner).
ulvax::test::ArgbImage Crop(const ulvax::test::ArgbImage& image, int left, int top, int right, int bottom);

// Calls visit(red, green, blue) for every pixel of a picture inside the rectangle (given from its
// top-left corner).
template <class Visit>
void VisitPixelsIn(const ulvax::test::ArgbImage& image, int left, int top, int right, int bottom, Visit visit)
{
    for (int y = std::max(0, top); y < std::min(image.Height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.Width, right); ++x) {
            const uint32_t c = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            visit(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
        }
}

// The same of a captured frame; false when the file is no picture.
template <class Visit>
bool VisitPixelsIn(const std::filesystem::path& p, int left, int top, int right, int bottom, Visit visit)
{
    const ulvax::test::ArgbImage image = FrameImage(p);
    if (image.Pixels.empty())
        return false;
    VisitPixelsIn(image, left, top, right, bottom, visit);
    return true;
}

// The number of pixels of a picture (or a captured frame) inside the rectangle whose red, green and
// blue pass the test.
template <class Image, class Test> int PixelsIn(const Image& image, int left, int top, int right, int bottom, Test test)
{
    int count = 0;
    VisitPixelsIn(image, left, top, right, bottom, [&](int r, int g, int b) { count += test(r, g, b) ? 1 : 0; });
    return count;
}

// ---- the battle's chat -------------------------------------------------------------------------------

// A chat line typed into the chat input of the battle or the lobby: Enter opens (or focuses) it, the
// text is typed (in capitals, as the battle's input shows them), Enter sends it and a last Enter on the
// emptied input closes it (or takes the focus away), so that the next keys are the screen's again.
std::string TypeChat(const std::string& text);

// The battle report's line of a shown chat line of the sender (empty for the system's notices).
std::string ChatReport(const std::string& name, const std::string& text);

// The pixels of a captured frame inside the rectangle that pass the test and lie on a stroke of
// text: each has a much darker pixel two to its left or right and two above or below it, as the
// letters' thin strokes have and the sky's blurred stars and clouds, which the battle's view may put
// in the same place, do not.
template <class Test>
int StrokePixelsIn(const std::filesystem::path& shot, int left, int top, int right, int bottom, Test test)
{
    const ulvax::test::ArgbImage image = FrameImage(shot);
    const auto level = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.Width || y >= image.Height)
            return 0;
        const uint32_t c = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
        return (int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF)) / 3;
    };
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.Height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.Width, right); ++x) {
            const uint32_t c = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            if (!test(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)))
                continue;
            const int dark = level(x, y) - 60;
            count += (level(x - 2, y) < dark || level(x + 2, y) < dark) &&
                     (level(x, y - 2) < dark || level(x, y + 2) < dark);
        }
    return count;
}

// The pixels of the strokes of a 1024 x 768 battle screen's newest chat line (the line right above
// the chat input's place, 160 pixels from the bottom) that pass the test: the sender's name at the
// line's start, its text after it.
template <class Test> int ChatNamePixels(const std::filesystem::path& shot, Test test)
{
    return StrokePixelsIn(shot, 198, 768 - 190, 262, 768 - 162, test);
}
template <class Test> int ChatLinePixels(const std::filesystem::path& shot, Test test)
{
    return StrokePixelsIn(shot, 198, 768 - 190, 420, 768 - 162, test);
}

// The chat names' light blue (0x80C0FF, blended into the dark): blue about twice the red, green
// between them.
bool NameBlue(int r, int g, int b);
// The text's white, blended into the dark: bright and without colour.
bool TextWhite(int r, int g, int b);

// ---- a player of a network game ------------------------------------------------------------------

// A player's program in a network game: its copy, input feed, log, battle report and run. Its feed
// parks it between the test's steps, unless it hosts the game (a server's frames serve the others).
struct NetPlayer {
    std::string name;
    ProgramCopy copy;
    InputFeed feed;
    std::filesystem::path log, report;
    Background run;
    // Ends the program as a session ending does (see Background::Stop), held or not; its exit code.
    int Stop(int timeoutSeconds);
};

// A player's copy of the program (in the scratch folder), set to the game port under the name, with
// the further settings lines.
NetPlayer PrepareNetPlayer(const std::string& name, const char* scratch, int port, const std::string& settings = "");

// Starts the player's program (headless, with its feed and battle report, at the network game's step)
// with the console command; false when it did not start.
bool StartNetPlayer(NetPlayer& p, const std::string& console);

// Starts the player's program on the multiplayer screens, joins the server named on the browser's
// first row by a double click and runs it until its log holds the line `built` (the game's battle
// built in his program). Empty when it did; else what went wrong, with the log.
std::string JoinFirstListedServer(NetPlayer& p, const std::string& serverName, const std::string& built);

// Starts the player's program on the start-server screen and hosts the data set's melee from the
// screens: clicks on the first menu item start the server (the game options follow), then the chosen
// game (the lobby follows). His program serves the game: its feed no longer parks it. Empty when the
// game was launched; else what went wrong, with the log.
std::string HostFromTheScreens(NetPlayer& host);

}  // namespace ulvax::e2e
