#pragma once
// The end-to-end runs' way of running the built programs: a copy of a program in a scratch folder of
// its own with the data pack beside it, started headless with its own settings and data folder, and
// stepped through its input feed by the program's frames (a "hold" line stops it until the test gives
// the next input), never by the wall's clock; the screenshots and captured frames it writes, read back.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_image.h"
#include "support/test_paths.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline constexpr int TimedOut = -1000;

struct ProgramCopy {
    fs::path folder;  // the folder of the program's copy
    fs::path program;
};

// A copy of the built program (hard-linked when possible) with the data pack beside it.
inline ProgramCopy PrepareRun(const std::string& scratch, const char* programName)
{
    ProgramCopy r;
    r.folder = ulvax::test::ScratchDir(scratch);
    const fs::path bin = ulvax::test::BinaryDir() / "bin";
    r.program = r.folder / programName;
    std::error_code ec;
    fs::create_hard_link(bin / programName, r.program, ec);
    if (ec)
        fs::copy_file(bin / programName, r.program, ec);
    EXPECT_FALSE(ec) << "cannot place " << programName << ": " << ec.message();
    if (fs::exists(bin / "ulvax_00.dat")) {
        fs::create_hard_link(bin / "ulvax_00.dat", r.folder / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(bin / "ulvax_00.dat", r.folder / "ulvax_00.dat", ec);
    }
    return r;
}

// A UDP port no socket of this machine holds now, as the system hands out for port 0: the game port
// of a networked run. A fixed port would let runs of two checkouts at once take each other's servers
// (or fail to host); the system does not give the same port again soon after.
inline int FreeGamePort()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    const bool bound = s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    if (s >= 0)
        close(s);
    EXPECT_TRUE(bound) << "no free UDP port";
    return bound ? int(ntohs(a.sin_port)) : 0;
}

// Starts the program with the arguments and the environment changes ("NAME=value" sets, "NAME"
// alone removes); the process ID, or -1.
inline pid_t SpawnProgram(const ProgramCopy& r, const std::vector<std::string>& args,
                          const std::vector<std::string>& envChanges, int stdinFd = -1)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : envChanges) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStore{r.program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program's standard input, when given, is that descriptor (a terminal's typed lines).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, r.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits at most timeoutSeconds for the process and returns its exit code (TimedOut when it had to
// be killed, 128 + signal when a signal ended it).
inline int WaitProgram(pid_t pid, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The hang guard of the runs that play a battle for many frames: their frame counts end them, and on a
// loaded machine with the software renderer a run of 1,400 frames takes over four minutes. It stays
// below the test's own time-out (600 s, ctest), so a hang is still reported by this test.
inline constexpr int kLongRun = 540;

// Starts the program with the arguments and the environment changes, waits at most timeoutSeconds
// and returns its exit code (as WaitProgram).
inline int RunProgram(const ProgramCopy& r, const std::vector<std::string>& args,
                      const std::vector<std::string>& envChanges, int timeoutSeconds = 120)
{
    const pid_t pid = SpawnProgram(r, args, envChanges);
    return pid < 0 ? -1 : WaitProgram(pid, timeoutSeconds);
}

// A program running beside the test; killed when the test leaves without stopping it.
struct Background {
    pid_t pid = -1;
    // Asks the program to end as a session ending does (SIGTERM: it closes like its close box) and
    // returns its exit code.
    int Stop(int timeoutSeconds)
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        const int code = WaitProgram(pid, timeoutSeconds);
        pid = -1;
        return code;
    }
    ~Background()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The address sanitizer's settings of the programs a run starts: the caller's, then a smaller quarantine
// of freed memory, no return of free memory to the system and allocation stacks of ten calls. The
// software renderer allocates and frees large blocks every frame; with the defaults a battle run took
// half as long again, keeping 256 MB of them in quarantine, mapping and unmapping them and recording
// their 30-call stacks. Every kind of error is still looked for; a freed block is reused sooner, so a
// late use of it may go unseen, and a report names the ten innermost calls of an allocation.
inline std::string ProgramSanitizerOptions()
{
    const char* own = std::getenv("ASAN_OPTIONS");
    std::string options = own && *own ? std::string(own) + ":" : std::string();
    return options + "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1:malloc_context_size=10";
}

// The environment of a headless run: no display, no sound device, boxes to stderr, private settings
// and a private data folder (saved games).
inline std::vector<std::string> Headless(const ProgramCopy& r, int closeAfterFrames)
{
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "ULVAX_HEADLESS=1",
                                    "ULVAX_SETTINGS=" + (r.folder / "settings.ini").string(),
                                    "XDG_DATA_HOME=" + (r.folder / "data-home").string(),
                                    "ASAN_OPTIONS=" + ProgramSanitizerOptions()};
    if (closeAfterFrames > 0)
        env.push_back("ULVAX_CLOSE_AFTER_FRAMES=" + std::to_string(closeAfterFrames));
    else
        env.push_back("ULVAX_CLOSE_AFTER_FRAMES");
    return env;
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The file a running program reads its input from (ULVAX_INPUT_FEED): the test appends lines of the
// input script's form, whose frames count from the frame that reads them.
struct InputFeed {
    fs::path path;
    explicit InputFeed(const fs::path& p) : path(p) { WriteFile(path, ""); }
    void Send(const std::string& lines) const
    {
        std::ofstream(path, std::ios::binary | std::ios::app) << lines << std::flush;
    }
    // Ctrl+H: a screenshot into the program's "screenshots" folder.
    void Shot() const { Send("0 keydown 17\n0 keydown 72\n1 keyup 72\n1 keyup 17\n"); }
};

// Whether the program has ended (its exit status is left for WaitProgram to collect).
inline bool Ended(pid_t alive)
{
    siginfo_t info{};
    return alive > 0 && waitid(P_PID, id_t(alive), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == alive;
}

// Gives the input, lets the program run the frames after it and holds it after them (a "hold" line)
// until it has written the count of its frames beside the feed: what the test reads then is the state
// of that frame, however long the machine took for it. False when the program ended first or the hang
// guard (kLongRun wall seconds) ran out. The program stays held until the feed's next line.
inline bool HoldAfter(const InputFeed& feed, const std::string& input, int frames, pid_t alive)
{
    const fs::path path = feed.path.string() + ".held";
    long long before = -1;
    std::ifstream(path) >> before;
    feed.Send(input + std::to_string(std::max(frames, 1)) + " hold\n");
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(kLongRun);
    for (;;) {
        long long held = -1;
        std::ifstream(path) >> held;
        if (held > before)
            return true;
        if (Ended(alive) || std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Lets a held program run on freely (an empty line ends a hold).
inline void Release(const InputFeed& feed) { feed.Send("\n"); }

// Lets the program run the frames (after the input) and then on freely: a wait measured in the
// program's frames, not the wall's; false when it ended first.
inline bool RunFrames(const InputFeed& feed, int frames, pid_t alive, const std::string& input = "")
{
    const bool held = HoldAfter(feed, input, frames, alive);
    Release(feed);
    return held;
}

// The frames a program runs between two tries of RepeatUntil, and the frames it counts as a second
// of a wait's budget.
inline constexpr int kTryFrames = 20;
inline constexpr int kFramesPerSecond = 30;

// Gives the input again and again, every kTryFrames frames of the program, until done() holds when
// the program is held after them; false when it never did within seconds x kFramesPerSecond frames
// or the program ended. The program runs on freely afterwards.
inline bool RepeatUntil(const InputFeed& feed, const std::string& input, const std::function<bool()>& done, int seconds,
                        pid_t alive)
{
    // A try lasts past the input's last frame, so that no try gives it while the last is still played.
    int last = 0;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);)
        last = std::max(last, std::atoi(line.c_str()));
    const int tryFrames = std::max(kTryFrames, last + 5);
    bool ok = done();
    for (int frames = 0; !ok && frames < seconds * kFramesPerSecond; frames += tryFrames) {
        if (!HoldAfter(feed, input, tryFrames, alive))
            break;
        ok = done();
    }
    Release(feed);
    return ok || done();
}

inline bool Holds(const fs::path& file, const std::string& text)
{
    return ReadFile(file).find(text) != std::string::npos;
}

// Runs the program's frames until its log holds the text (at most seconds x kFramesPerSecond frames);
// true when it does.
inline bool WaitForLog(const InputFeed& feed, const fs::path& log, const std::string& text, int seconds, pid_t alive)
{
    return RepeatUntil(
        feed, "", [&] { return Holds(log, text); }, seconds, alive);
}

// A left click on the point after the feed's frame, then the pointer moves aside.
inline std::string FeedClick(const std::string& point)
{
    return "0 mousemove 0 " + point + "\n2 mousemove 0 " + point + "\n3 lbuttondown 1 " + point + "\n4 lbuttonup 0 " +
           point + "\n5 mousemove 0 400 200\n";
}

// A right click on the point the given frames after the feed's frame (after a FeedClick sent with it:
// 10; none: at once), then the pointer moves aside.
inline std::string FeedRightClick(const std::string& point, int after = 0)
{
    auto at = [&](int frame) { return std::to_string(after + frame); };
    return at(0) + " mousemove 0 " + point + "\n" + at(2) + " mousemove 0 " + point + "\n" + at(3) + " rbuttondown 2 " +
           point + "\n" + at(4) + " rbuttonup 0 " + point + "\n" + at(5) + " mousemove 0 400 200\n";
}

// The screenshots (Ctrl+H) a run has written.
inline std::vector<fs::path> Screenshots(const ProgramCopy& r)
{
    std::vector<fs::path> shots;
    if (fs::is_directory(r.folder / "screenshots"))
        for (const fs::directory_entry& e : fs::directory_iterator(r.folder / "screenshots"))
            if (e.path().extension() == ".bmp")
                shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    return shots;
}

// A screenshot (Ctrl+H) of the running program, written whole: its file, or an empty path when none
// came.
inline fs::path Shoot(const ProgramCopy& r, const InputFeed& feed, pid_t alive)
{
    const size_t before = Screenshots(r).size();
    feed.Shot();
    if (!RepeatUntil(
            feed, "", [&] { return Screenshots(r).size() > before; }, 60, alive))
        return fs::path();
    RunFrames(feed, 2, alive);  // the file is written whole
    return Screenshots(r).back();
}

// A captured frame (a bottom-up or top-down 24- or 32-bit BMP) as ARGB pixels, rows top first.
inline ulvax::test::ArgbImage FrameImage(const fs::path& p)
{
    ulvax::test::ArgbImage image;
    const std::string b = ReadFile(p);
    if (b.size() < 54)
        return image;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    const int32_t width = int32_t(u32(18));
    const int32_t rawHeight = int32_t(u32(22));
    const int32_t height = std::abs(rawHeight);
    const int bytes = (uint8_t(b[28]) | uint8_t(b[29]) << 8) / 8;
    const size_t row = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t fileRow = rawHeight > 0 ? height - 1 - y : y;
            const size_t i = offset + size_t(fileRow) * row + size_t(x) * size_t(bytes);
            if (i + 2 >= b.size())
                continue;
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(uint8_t(b[i + 2])) << 16 | uint32_t(uint8_t(b[i + 1])) << 8 | uint8_t(b[i]);
        }
    return image;
}

// The number of pixels of the picture inside the rectangle (given from its top-left corner) whose red,
// green and blue pass the test.
template <class Test>
int PixelsIn(const ulvax::test::ArgbImage& image, int left, int top, int right, int bottom, Test test)
{
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.Height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.Width, right); ++x) {
            const uint32_t p = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            count += test(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
        }
    return count;
}

// The same of a captured frame.
template <class Test> int PixelsIn(const fs::path& p, int left, int top, int right, int bottom, Test test)
{
    return PixelsIn(FrameImage(p), left, top, right, bottom, test);
}

// The line of a ship in the battle report ("ship" while in the battle, "left" after it left), or "".
inline std::string ReportLine(const std::string& report, const std::string& kind, const std::string& name)
{
    const std::string head = kind + " \"" + name + "\" ";
    for (size_t at = 0; (at = report.find(head, at)) != std::string::npos; at += head.size())
        if (at == 0 || report[at - 1] == '\n')
            return report.substr(at, report.find('\n', at) - at);
    return "";
}

}  // namespace e2e
