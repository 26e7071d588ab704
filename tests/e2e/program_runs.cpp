/*
 * Runs built programs as child processes and talks to them through files in each copy's scratch
 * folder. Input lines are appended to a feed file, and the program answers with a frame count in a
 * ".held" file next to it, which tells the test that the logs, reports and screenshots can now be
 * read. A run is prepared in order: the program's copy and its settings, then an empty feed, then
 * the environment changes, then the start. The frame-based waits all come down to HoldAfter, while
 * WaitForBattle only reads the report of a program that runs on by itself. Files are read anew on
 * each look, and a missing one reads as empty text, so polling may begin before the program has
 * written anything.
 */
#include "e2e/program_runs.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/test_paths.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace ulvax::e2e {

namespace fs = std::filesystem;

ProgramCopy PrepareRun(const std::string& scratch, const char* programName)
{
    ProgramCopy r;
    r.folder = ulvax::test::ScratchDir(scratch);
    const fs::path bin = ulvax::test::BinaryDir() / "bin";
    r.program = r.folder / programName;
    std::error_code ec;
    fs::create_hard_link(bin / programName, r.program, ec);
    // The copy writes its result to the same ec, so a link that failed (across file systems, for
    // example) followed by a good copy leaves ec clear, and the check below sees only the final
    // outcome.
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

int FreeGamePort()
{
    // Below the range the system hands out for port 0: every transport host of the runs on this
    // machine (each player's and master connection's) takes its port from that range, and one of them
    // took a port chosen there before the server's start bound it.
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    // With low at 32768 this draws from 20768 to 32767. If the file cannot be opened, low keeps
    // that preset value. The two max calls keep the draw above the privileged ports and count at
    // least 1, so the modulo below never divides by zero.
    const int first = std::max(1024, low - 12000), count = std::max(1, low - first);
    // The process ID is mixed with the clock so that test processes started together draw
    // different sequences of ports.
    std::mt19937 pick(uint32_t(getpid()) * 2654435761u ^
                      uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int tries = 0; tries < 1000; ++tries) {
        const int port = first + int(pick() % uint32_t(count));
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        // Binding to every local address fails if a socket holds the port on any one of them. The
        // probe is closed at once either way, because the started program has to bind the port
        // itself.
        const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (bound)
            return port;
    }
    ADD_FAILURE() << "no free UDP port";
    return 0;
}

// Builds the child's whole environment from the test's own, applying the changes in order, so a
// later change to the same name replaces or removes an earlier one. Callers rely on this when they
// append to the list from Headless.
pid_t SpawnProgram(const ProgramCopy& r, const std::vector<std::string>& args,
                   const std::vector<std::string>& envChanges, int stdinFd)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : envChanges) {
        const std::string name = change.substr(0, change.find('='));
        // The "=" belongs to the comparison, so a change to DISPLAY leaves a variable such as
        // DISPLAY_X alone. The old entry goes before the new one is added, which keeps each
        // changed name from appearing twice.
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    // These pointers lead into the strings of env, so they are collected only after its last
    // change; a later push_back could move the strings. The same holds for argStore and argv
    // below. Both arrays need the closing null pointer.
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
    // posix_spawn returns an error number instead of setting errno, so anything but zero means
    // there is no child to wait for.
    const int failed = posix_spawn(&pid, r.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Polls without blocking, so that the time limit can be checked between looks. The process is
// looked at before the clock, so even a timeout of 0 collects a program that has already ended.
int WaitProgram(pid_t pid, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is short; it collects the killed
            // child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            return TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // The shell's convention: a program ended by SIGSEGV (11) gives 139.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunProgram(const ProgramCopy& r, const std::vector<std::string>& args, const std::vector<std::string>& envChanges,
               int timeoutSeconds)
{
    const pid_t pid = SpawnProgram(r, args, envChanges);
    return pid < 0 ? -1 : WaitProgram(pid, timeoutSeconds);
}

int Background::Stop(int timeoutSeconds)
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    const int code = WaitProgram(pid, timeoutSeconds);
    // WaitProgram has collected the process by now, killed or not, and the system may give its
    // number to another one. Clearing it keeps the destructor or a second Stop from signalling a
    // stranger.
    pid = -1;
    return code;
}

Background::~Background()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string ProgramSanitizerOptions()
{
    const char* own = std::getenv("ASAN_OPTIONS");
    // The caller's options come first because the sanitizer takes the last value of a repeated
    // option, so the three settings here win. An unset or empty variable adds no leading colon.
    std::string options = own && *own ? std::string(own) + ":" : std::string();
    return options + "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1:malloc_context_size=10";
}

// Returns changes for SpawnProgram, not a full environment. With closeAfterFrames at 0 or below,
// the bare name at the end removes a frame limit inherited from the test's own environment, so the
// program runs until it is stopped.
std::vector<std::string> Headless(const ProgramCopy& r, int closeAfterFrames)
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

// A missing file and an empty one both give "", which the polling callers take as "nothing written
// yet".
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

bool Holds(const fs::path& file, const std::string& text) { return ReadFile(file).find(text) != std::string::npos; }

std::string LineStarting(const fs::path& file, const std::string& start)
{
    std::istringstream in(ReadFile(file));
    // rfind with position 0 tests only the line's beginning, so the text further along a line is
    // no match. The first matching line wins.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

std::string NetSettings(int port, const std::string& extra)
{
    return "Display_Width=dword:1024\nDisplay_Height=dword:768\nDisplay_Mode=dword:2\nMultiplay_Port=dword:" +
           std::to_string(port) + "\n" + extra;
}

std::string DedicatedSettings(int port, const std::string& hostName)
{
    return "Multiplay_Port=dword:" + std::to_string(port) + "\nMultiplay_HostName=text:" + hostName +
           "\nMultiplay_HostGameRelaunchPeriod=float:0\n";
}

// A double click is a full click followed by a second press sent as lbuttondblclk. Click(0, 500,
// 90, true) moves and presses in frame 0, releases in frame 1, presses again in frame 2 and
// releases in frame 3.
std::string Click(int frame, int x, int y, bool twice)
{
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    std::string s = std::to_string(frame) + " mousemove 0" + at + std::to_string(frame) + " lbuttondown 1" + at +
                    std::to_string(frame + 1) + " lbuttonup 0" + at;
    if (twice)
        s += std::to_string(frame + 2) + " lbuttondblclk 1" + at + std::to_string(frame + 3) + " lbuttonup 0" + at;
    return s;
}

// Empties a feed left in the folder by an earlier run and creates the file before the program is
// started with its path.
InputFeed::InputFeed(const fs::path& p) : path(p) { WriteFile(path, ""); }

// Opens the file for each call and closes it again, so the lines are in it on return and copies of
// a feed can share one file. The text must end with a newline, or the next call would continue its
// last line.
void InputFeed::Send(const std::string& lines) const
{
    std::ofstream(path, std::ios::binary | std::ios::app) << lines << std::flush;
}

void InputFeed::Step(double seconds) const { Send("0 step " + std::to_string(seconds) + "\n"); }

// Rounds instead of truncating: 0.3 / 0.1 comes out just below 3 in floating point and would be
// cut to 2 frames.
int FramesOf(double seconds, double step) { return std::max(1, int(std::lround(seconds / step))); }

std::vector<std::string> DedicatedServerEnv(const ProgramCopy& r, const InputFeed& feed)
{
    std::vector<std::string> env = Headless(r, 0);
    // The bare name takes back the offscreen driver that Headless has set; this works because
    // SpawnProgram applies the changes in order.
    env.push_back("SDL_VIDEODRIVER");
    env.push_back("DISPLAY");
    env.push_back("WAYLAND_DISPLAY");
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    env.push_back("ULVAX_FRAME_STEP=" + std::to_string(kNetStep));
    return env;
}

std::vector<std::string> NetPlayerEnv(const ProgramCopy& r, const InputFeed& feed, const fs::path& report)
{
    std::vector<std::string> env = Headless(r, 0);
    env.push_back("ULVAX_INPUT_FEED=" + feed.path.string());
    if (!report.empty())
        env.push_back("ULVAX_BATTLE_REPORT=" + report.string());
    env.push_back("ULVAX_FRAME_STEP=" + std::to_string(kNetStep));
    return env;
}

bool Ended(pid_t alive)
{
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when nothing has ended, so the zeroed info.si_pid is
    // what tells the two cases apart. WNOWAIT leaves the child to be collected later. A pid of 0
    // or below counts as not ended.
    return alive > 0 && waitid(P_PID, id_t(alive), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == alive;
}

bool HoldAfter(const InputFeed& feed, const std::string& input, int frames, pid_t alive)
{
    const fs::path path = feed.path.string() + ".held";
    long long before = -1;
    // The old count is read before the input goes out; read afterwards, it could already be the
    // new one, and the loop would wait for a rise that never comes. With no file yet, before stays
    // -1 and any count from 0 up will do.
    std::ifstream(path) >> before;
    feed.Send(input + std::to_string(std::max(frames, 1)) + " hold\n");
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(kLongRun);
    for (;;) {
        // Starts at -1 each time, so a file that is missing or still empty can never pass for a
        // new count.
        long long held = -1;
        std::ifstream(path) >> held;
        if (held > before)
            return true;
        if (Ended(alive) || std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Release(const InputFeed& feed)
{
    if (!feed.parks)
        RunFreely(feed);
}

void RunFreely(const InputFeed& feed) { feed.Send("\n"); }

bool RunFrames(const InputFeed& feed, int frames, pid_t alive, const std::string& input)
{
    const bool held = HoldAfter(feed, input, frames, alive);
    Release(feed);
    return held;
}

// done() is asked before the first try, so no input is sent when the condition already holds.
// After that it is asked only while the program is held, when its files belong to a known frame.
bool RepeatUntil(const InputFeed& feed, const std::string& input, const std::function<bool()>& done, int seconds,
                 pid_t alive)
{
    // A try lasts past the input's last frame, so that no try gives it while the last is still played.
    int last = 0;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);)
        last = std::max(last, std::atoi(line.c_str()));
    // The leading number of each line is its frame. A double Click ends at frame 3, so the usual
    // 20 frames are enough; an input ending at frame 30 gets tries of 35.
    const int tryFrames = std::max(kTryFrames, last + 5);
    bool ok = done();
    // The budget is counted in frames: 240 seconds are 7200 frames, or 360 tries of 20.
    for (int frames = 0; !ok && frames < seconds * kFramesPerSecond; frames += tryFrames) {
        if (!HoldAfter(feed, input, tryFrames, alive))
            break;
        ok = done();
    }
    Release(feed);
    // Asked once more because a program that ended during the last try may have written the
    // awaited text before it went.
    return ok || done();
}

bool WaitForLog(const InputFeed& feed, const fs::path& log, const std::string& text, int seconds, pid_t alive)
{
    return RepeatUntil(
        feed, "", [&] { return Holds(log, text); }, seconds, alive);
}

// Unlike RepeatUntil, this sends the input before the first look and never releases the program,
// so it is also left held when the budget runs out. Ten seconds are 300 frames, or 100 tries.
bool HoldWhen(const InputFeed& feed, pid_t alive, const std::string& input, const std::function<bool()>& done,
              int seconds)
{
    for (int frames = 0; frames < seconds * kFramesPerSecond; frames += 3) {
        if (!HoldAfter(feed, input, 3, alive))
            return false;
        if (done())
            return true;
    }
    return false;
}

// The point is the text "x y", placed into the lines as it stands.
std::string FeedClick(const std::string& point)
{
    return "0 mousemove 0 " + point + "\n2 mousemove 0 " + point + "\n3 lbuttondown 1 " + point + "\n4 lbuttonup 0 " +
           point + "\n5 mousemove 0 400 200\n";
}

std::string FeedRightClick(const std::string& point, int after)
{
    // Shifts every frame by the same amount: with after at 10 the lines run from frame 10 to 15,
    // clear of a FeedClick that ends at frame 5.
    auto at = [&](int frame) { return std::to_string(after + frame); };
    return at(0) + " mousemove 0 " + point + "\n" + at(2) + " mousemove 0 " + point + "\n" + at(3) + " rbuttondown 2 " +
           point + "\n" + at(4) + " rbuttonup 0 " + point + "\n" + at(5) + " mousemove 0 400 200\n";
}

std::string ReportLine(const std::string& report, const std::string& kind, const std::string& name)
{
    // The closing quote and the space after it make the name match whole, so "Orca" does not find
    // "Orca 2". A match inside a line is passed over, and the last line may lack its newline.
    const std::string head = kind + " \"" + name + "\" ";
    for (size_t at = 0; (at = report.find(head, at)) != std::string::npos; at += head.size())
        if (at == 0 || report[at - 1] == '\n')
            return report.substr(at, report.find('\n', at) - at);
    return "";
}

// Looks at every line instead of using ReportLine, which stops at the first match, because one
// name may have several lines. A line without a damage value reads as -1 and does not count; the
// limit of 0.999 allows for rounding in the written number.
bool ReportShipDestroyed(const std::string& report, const std::string& name)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        for (const char* kind : {"ship \"", "left \""})
            if (line.rfind(kind + name + "\" ", 0) == 0 && ReportValue(line, "damage") >= 0.999)
                return true;
    return false;
}

bool ReportHasShip(const fs::path& report, const std::string& name)
{
    // Read once, so that both questions are put to the same state of the report.
    const std::string now = ReadFile(report);
    return !ReportLine(now, "ship", name).empty() || ReportShipDestroyed(now, name);
}

bool FightGonePast(const fs::path& report, const std::string& target, const fs::path& log)
{
    return ReportShipDestroyed(ReadFile(report), target) || Holds(log, "Network: the results of ");
}

// The report keeps the last text read, also when the result is false. Nothing here ends a hold, so
// the program must be running freely or its battle clock stands still.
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
        // Only the first report that begins with a time sets the start. With a start at 12.5 and
        // 30 battle seconds, the wait gives up at 42.5. A report that is empty or not yet begun
        // leaves now at -1, which reaches no limit.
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

// The spaces on both sides keep the word from matching part of a longer one, and the 2 added below
// steps over them: "damage" in a line with " damage 0.25" gives 0.25.
double ReportValue(const std::string& line, const std::string& word)
{
    const size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + word.size() + 2);
}

std::string ReportText(const std::string& line, const std::string& word)
{
    const size_t at = line.find(" " + word + " \"");
    if (at == std::string::npos)
        return "";
    // Skips the space, the word, the second space and the opening quote. A text whose closing
    // quote has not been written yet gives "".
    const size_t start = at + word.size() + 3;
    const size_t end = line.find('"', start);
    return end == std::string::npos ? "" : line.substr(start, end - start);
}

std::vector<fs::path> Screenshots(const ProgramCopy& r)
{
    std::vector<fs::path> shots;
    if (fs::is_directory(r.folder / "screenshots"))
        for (const fs::directory_entry& e : fs::directory_iterator(r.folder / "screenshots"))
            if (e.path().extension() == ".bmp")
                shots.push_back(e.path());
    // Sorts by path, so the order is one of age only as far as the program's file names sort in
    // the order of writing. Shoot takes the last entry as the newest.
    std::sort(shots.begin(), shots.end());
    return shots;
}

std::vector<fs::path> CapturedFrames(const ProgramCopy& r)
{
    std::vector<fs::path> frames;
    // Searches subfolders too, and the sort by full path keeps the frames of one folder together.
    if (fs::is_directory(r.folder / "movies"))
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(r.folder / "movies"))
            if (e.path().extension() == ".bmp")
                frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

fs::path Shoot(const ProgramCopy& r, const InputFeed& feed, pid_t alive)
{
    // Counted before the keys are sent, so that a quick screenshot still counts as new. The keys
    // go out once and the wait repeats an empty input; repeating the keys would take another
    // picture with every try.
    const size_t before = Screenshots(r).size();
    feed.Shot();
    if (!RepeatUntil(
            feed, "", [&] { return Screenshots(r).size() > before; }, 60, alive))
        return fs::path();
    RunFrames(feed, 2, alive);  // the file is written whole
    return Screenshots(r).back();
}

ulvax::test::ArgbImage FrameImage(const fs::path& p)
{
    ulvax::test::ArgbImage image;
    const std::string b = ReadFile(p);
    // A BMP's file header (14 bytes) and its basic info header (40 bytes) come before the pixels,
    // so a shorter file holds no picture.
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
    // BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const size_t row = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
    image.Width = width;
    image.Height = height;
    // Starts as opaque black, which is what remains for pixels that a file cut short does not
    // reach.
    image.Pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A positive height means that the bottom row is stored first: of 768 rows, the top
            // one is file row 767. A negative height stores the top row first.
            const int32_t fileRow = rawHeight > 0 ? height - 1 - y : y;
            const size_t i = offset + size_t(fileRow) * row + size_t(x) * size_t(bytes);
            if (i + 2 >= b.size())
                continue;
            // The file holds blue, green, red. The fourth byte of a 32-bit pixel is ignored and
            // the alpha is set to full.
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(uint8_t(b[i + 2])) << 16 | uint32_t(uint8_t(b[i + 1])) << 8 | uint8_t(b[i]);
        }
    return image;
}

ulvax::test::ArgbImage Crop(const ulvax::test::ArgbImage& image, int left, int top, int right, int bottom)
{
    ulvax::test::ArgbImage out;
    // The right and bottom edges are exclusive. A rectangle that is empty or reaches outside the
    // image gives an image without pixels; it is not clipped as in VisitPixelsIn.
    if (left < 0 || top < 0 || right > image.Width || bottom > image.Height || left >= right || top >= bottom)
        return out;
    out.Width = right - left;
    out.Height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            out.Pixels.push_back(image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)]);
    return out;
}

// The text must hold no newline, since it takes up the rest of one feed line.
std::string TypeChat(const std::string& text)
{
    return "0 keydown 13\n1 keyup 13\n3 text " + text + "\n6 keydown 13\n7 keyup 13\n9 keydown 13\n10 keyup 13\n";
}

std::string ChatReport(const std::string& name, const std::string& text)
{
    return "chat \"" + name + "\" \"" + text + "\"";
}

// Whole-number ratios: blue at least 1.7 times red, green at least 1.3 times. The full colour
// (128, 192, 255) passes, and so does its half-dark blend (64, 96, 127). Below a red of 30 the
// ratios of such small numbers would say little.
bool NameBlue(int r, int g, int b) { return r >= 30 && b * 10 >= r * 17 && g * 10 >= r * 13 && b > g; }

bool TextWhite(int r, int g, int b)
{
    // The spread of at most 12 shuts out the names' blue: NameBlue needs a red of 30 or more and
    // 1.7 times that in blue, a spread of at least 21.
    return std::min({r, g, b}) >= 120 && std::max({r, g, b}) - std::min({r, g, b}) <= 12;
}

int NetPlayer::Stop(int timeoutSeconds)
{
    // Ends a hold first, so that the SIGTERM finds a program whose frames are running. With no
    // program running nothing is sent, and the result is -1.
    if (run.pid > 0)
        RunFreely(feed);
    return run.Stop(timeoutSeconds);
}

NetPlayer PrepareNetPlayer(const std::string& name, const char* scratch, int port, const std::string& settings)
{
    ProgramCopy copy = PrepareRun(scratch, "ulvax_dx9");
    // This has to be the path that Headless passes in ULVAX_SETTINGS, or the program would not
    // find its port and name.
    WriteFile(copy.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:" + name + "\n" + settings));
    InputFeed feed(copy.folder / "feed.txt");
    // Set before the feed is copied into the player below; a later change here would not reach
    // that copy.
    feed.parks = true;
    return NetPlayer{name, copy, feed, copy.folder / "ulvax_dx9.log", copy.folder / "report.txt", {}};
}

bool StartNetPlayer(NetPlayer& p, const std::string& console)
{
    p.run.pid = SpawnProgram(p.copy, {"/c", console}, NetPlayerEnv(p.copy, p.feed, p.report));
    return p.run.pid > 0;
}

std::string JoinFirstListedServer(NetPlayer& p, const std::string& serverName, const std::string& built)
{
    if (!StartNetPlayer(p, "mpclient"))
        return p.name + ": the program did not start";
    const std::string joining = "Network: joining \"" + serverName + "\"";
    // The click is repeated because the row may still be empty while the server is being found. It
    // takes whatever server is listed first, so the log line with the server's name is what
    // confirms the right one. The wait after it sends no input, which keeps clicks off the screens
    // that follow.
    if (!RepeatUntil(
            p.feed, Click(0, 500, 90, true), [&] { return Holds(p.log, joining); }, 240, p.run.pid))
        return p.name + " did not join: " + ReadFile(p.log);
    if (!WaitForLog(p.feed, p.log, built, 120, p.run.pid))
        return p.name + ": no battle built: " + ReadFile(p.log);
    return "";
}

std::string HostFromTheScreens(NetPlayer& host)
{
    // Cleared before the first wait, so that the Release at the end of RepeatUntil lets the host
    // run on and serve the others.
    host.feed.parks = false;
    if (!StartNetPlayer(host, "mpserver"))
        return host.name + ": the program did not start";
    if (!RepeatUntil(
            host.feed, Click(0, 512, 578, false),
            [&] { return Holds(host.log, "Network: game \"cinder_melee\" launched"); }, 240, host.run.pid))
        return host.name + " launched no game: " + ReadFile(host.log);
    return "";
}

}  // namespace ulvax::e2e
