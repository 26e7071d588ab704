// A start that a player ends: the program, started on a data folder of many loose container files
// (within every budget of the start, but seconds of loading), gets SIGTERM while it loads. It ends at
// once, by the signal, before the start is done, and leaves no file half written. Ended while its
// error box is up, it takes the box with it. A dedicated server that cannot start ends with a failure
// code, its reason in its log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ulvax::e2e;

// The loose containers: a thousand files of thirty components, each including a shared file of 15 KB
// four times (60 MB of includes, 31,000 components: near the start's wholes).
void WriteLongStart(const ProgramCopy& r)
{
    WriteFile(r.folder / "gui" / "shared.inc", "// " + std::string(15000, 'x') + "\n");
    std::string container = "0 0 1 1\n";
    for (int i = 0; i < 30; ++i)
        container += "RECT \"r" + std::to_string(i) + "\" 0 0 5 5 END\n";
    for (int i = 0; i < 4; ++i)
        container += "#include \"gui\\\\shared.inc\"\n";
    for (int i = 0; i < 1000; ++i)
        WriteFile(r.folder / "gui" / "containers" / ("h" + std::to_string(1000 + i) + ".cont"), container);
}

// An X server of the test's own (Xvfb, on the first free display number), ended with the test.
struct OwnDisplay {
    pid_t pid = -1;
    std::string name;  // ":N"; empty when the server did not start

    OwnDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        // The server writes its display number to the pipe once it accepts clients.
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        std::string number;
        pollfd in{ready[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && poll(&in, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            name = ":" + number;
    }
    ~OwnDisplay()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The processes the process has forked and not yet collected.
std::vector<pid_t> Children(pid_t parent)
{
    std::vector<pid_t> children;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

// Whether the process runs (an ended one no one has collected yet counts as gone).
bool Running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return false;
    const size_t state = line.rfind(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

}  // namespace

TEST(ProgramStart, SigtermWhileTheStartLoadsEndsTheProgramAtOnceLeavingNoHalfWrittenFile)
{
    ProgramCopy r = PrepareRun("e2e_start_stop", "ulvax_dx9");
    WriteLongStart(r);
    // Left alone, the start ends in its first frame's close (the fault this guards: the signal waited
    // for the whole start).
    const pid_t pid = SpawnProgram(r, {}, Headless(r, 1));
    ASSERT_GT(pid, 0);
    // The game's start-up makes the save folder first, then loads the data and writes the initial save
    // at its end.
    const fs::path save = r.folder / "data-home" / "ulvax" / "save";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::is_directory(save) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::is_directory(save)) << "the start never began";
    kill(pid, SIGTERM);
    const auto stopped = std::chrono::steady_clock::now();
    const int code = WaitProgram(pid, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_LT(seconds, 5.0) << "the start took its time after the signal";
    EXPECT_FALSE(fs::exists(save / "____initial.sav")) << "the start went on to its end";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(r.folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The error box of a start that met bad input is drawn by a process the program forks for it; ended
// by SIGTERM while the box is up, the program takes that process with it (the fault this guards: it
// lived on as an orphan, the box on screen until someone clicked OK).
TEST(ProgramStart, SigtermWhileTheStartsErrorBoxIsUpEndsTheBoxToo)
{
    OwnDisplay display;
    ASSERT_FALSE(display.name.empty()) << "no X server (Xvfb) could be started";
    ProgramCopy r = PrepareRun("e2e_start_stop_box", "ulvax_dx9");
    WriteFile(r.folder / "gui" / "containers" / "bad.cont", "0 0 1 1\n#include \"gui\\\\missing.inc\"\n");
    std::vector<std::string> env = Headless(r, 1);
    for (const char* shown : {"SDL_VIDEODRIVER=x11", "ULVAX_HEADLESS", "WAYLAND_DISPLAY"})
        env.push_back(shown);
    env.push_back("DISPLAY=" + display.name);
    const pid_t pid = SpawnProgram(r, {}, env);
    ASSERT_GT(pid, 0);
    // The box is up once the error is logged and its process forked.
    std::vector<pid_t> box;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Ended(pid) && std::chrono::steady_clock::now() < deadline) {
        if (Holds(r.folder / "ulvax_dx9.log", "Cannot find include file") && !(box = Children(pid)).empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(box.empty()) << "no error box came up:\n" << ReadFile(r.folder / "ulvax_dx9.log");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitProgram(pid, 30), 128 + SIGTERM);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (const pid_t child : box) {
        while (Running(child) && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Running(child)) << "the box's process " << child << " outlived the program";
        if (Running(child))
            kill(child, SIGKILL);
    }
}

// A dedicated server that cannot start ends with exit code 1, so that a service manager restarts it
// or flags it and a script sees it, and its log says why: an empty key file, a pipe in the key file's
// place (refused at once: opening it for reading would wait for a writer for ever), and its port held
// by another program. The key file is left as it was.
TEST(ProgramStart, ADedicatedServerThatCannotStartEndsWithAFailureCode)
{
    // Another program's socket on a port of every address.
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof a;
    ASSERT_GE(holder, 0);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size), 0);
    const int held = ntohs(a.sin_port);

    const struct {
        const char* Name;
        bool Pipe;  // a pipe in the key file's place, else an empty file (none with the port held)
        bool PortHeld;
        std::string Says;
    } cases[] = {
        {"empty_key", false, false, "settings_server.key is empty"},
        {"pipe_key", true, false, "settings_server.key is not a regular file"},
        {"port_held", false, true,
         "Network: cannot host on port " + std::to_string(held) + ": it is in use by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ProgramCopy r = PrepareRun(std::string("e2e_start_fails_") + c.Name, "ulvax_dx9");
        const fs::path key = r.folder / "settings_server.key";
        fs::remove(key);
        if (c.Pipe)
            ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
        else if (!c.PortHeld)
            WriteFile(key, "");
        WriteFile(r.folder / "settings.ini",
                  "Multiplay_Port=dword:" + std::to_string(c.PortHeld ? held : FreeGamePort()) + "\n");
        // Without a display; a server that did start would end by itself after its frames, with 0.
        std::vector<std::string> env = Headless(r, 20);
        for (const char* unset : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
            env.push_back(unset);
        EXPECT_EQ(RunProgram(r, {"dedicated"}, env), 1);
        const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
        EXPECT_NE(log.find(c.Says), std::string::npos) << log;
        struct stat st { };
        if (c.Pipe) {
            EXPECT_TRUE(lstat(key.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe is left as it was";
        } else if (!c.PortHeld) {
            EXPECT_EQ(fs::file_size(key), 0u) << "the empty file is left as it was";
        }
    }
    close(holder);
}
