// What the dedicated server costs while nobody plays: the program beside this benchmark runs as a
// dedicated server without players, first idle after its start, then idle while it is listed with a
// master server (this benchmark runs one), then with one player (this benchmark's) resting in its
// lobby, and then after a game it launched has been ended from its terminal. Last, a master server in
// a process of its own with 16 hosts (this benchmark's) registered and resting. Over the same window a
// baseline process only waits as an idle server must: a frame's sleep at the server's frame rate and
// a UDP socket waited on with the server's idle time-out. Prints the CPU time (every thread) each
// spends per second of wall time, in per cent of a core, and the ratio of the two.
//
// bench_server_idle [SECONDS]  (the window of each phase; 20 by default)
#define ULVAX_BENCH_OWN_MAIN

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/client.h"
#include "game/network/host_info.h"
#include "game/network/master_client.h"
#include "game/network/net_message.h"
#include "master_server.h"
#include "platform/net/net_session.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The CPU time the process has spent so far, in seconds (all its threads).
double CpuSeconds(pid_t pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1.0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The baseline: waits as an idle server must and does nothing else, until it is killed.
[[noreturn]] void BaselineWaits()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    std::thread network([s] {
        for (;;) {
            pollfd p{s, POLLIN, 0};
            poll(&p, 1, platform::net::ServerIdleWaitMs);
        }
    });
    for (;;)
        std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / ServerFrameRate));
}

// A UDP port no socket of this machine holds now.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t size = sizeof a;
    bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

// A session client of this benchmark that only records how its connection ended.
struct Resting : platform::net::ClientHandler {
    std::atomic<int> Code{1};  // 1 until the connection's outcome
    void ConnectComplete(result::Code code) override { Code = code; }
    void EnumResponse(const platform::net::AppDesc&, const platform::net::Address&, uint32_t) override { }
    void Receive(const uint8_t*, size_t) override { }
    void TerminateSession() override { }
};

// Connects the client and waits for the outcome; true when admitted.
bool Join(platform::net::Client& client, Resting& handler, const platform::net::Guid& application, uint16_t port,
          const uint8_t* data, size_t size)
{
    if (client.Initialize(&handler) != 0 || !client.Connect(application, {}, {"127.0.0.1", port}, "", data, size))
        return false;
    for (int i = 0; i < 200 && handler.Code == 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return handler.Code == 0;
}

struct Server {
    pid_t Pid = -1;
    int Terminal = -1;  // the write end of its standard input
    fs::path Log;
};

// Starts the program beside this one as a dedicated server in its own folder (its log and settings
// there, with the settings lines given), with the arguments after "dedicated".
Server StartServer(const fs::path& program, const fs::path& folder, const std::vector<std::string>& args,
                   const std::string& settings = "", int port = FreePort())
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"ulvax_dx9", "ulvax_00.dat"}) {
        std::error_code ec;
        fs::create_hard_link(program.parent_path() / name, folder / name, ec);
        if (ec)
            fs::copy_file(program.parent_path() / name, folder / name, ec);
    }
    std::ofstream(folder / "settings.ini") << "Multiplay_Port=dword:" << port << "\nMultiplay_HostName=text:Idle Hall\n"
                                           << settings;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    Server server;
    server.Log = folder / "ulvax_dx9.log";
    server.Terminal = pipeFds[1];
    server.Pid = fork();
    if (server.Pid == 0) {
        dup2(pipeFds[0], 0);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("ULVAX_SETTINGS", (folder / "settings.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data-home").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ULVAX_HEADLESS", "1", 1);
        unsetenv("ULVAX_CLOSE_AFTER_FRAMES");
        const std::string path = (folder / "ulvax_dx9").string();
        std::vector<std::string> store{path, "dedicated"};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[0]);
    return server;
}

// Waits until the log holds the text after the position; the position after it, or npos.
size_t WaitForLog(const Server& server, const std::string& text, size_t from, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = ReadFile(server.Log);
        if (const size_t at = log.find(text, from); at != std::string::npos)
            return at + text.size();
        if (waitpid(server.Pid, nullptr, WNOHANG) == server.Pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string::npos;
}

void Stop(Server& server)
{
    if (server.Pid <= 0)
        return;
    kill(server.Pid, SIGTERM);
    for (int i = 0; i < 600 && waitpid(server.Pid, nullptr, WNOHANG) != server.Pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(server.Pid, SIGKILL);
    waitpid(server.Pid, nullptr, 0);
    close(server.Terminal);
    server.Pid = -1;
}

// Measures the server and a fresh baseline over the same window and prints both and their ratio.
void Measure(const char* phase, pid_t server, double seconds)
{
    const pid_t baseline = fork();
    if (baseline == 0)
        BaselineWaits();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the baseline settles
    const auto start = std::chrono::steady_clock::now();
    const double server0 = CpuSeconds(server), baseline0 = CpuSeconds(baseline);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double server1 = CpuSeconds(server), baseline1 = CpuSeconds(baseline);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(baseline, SIGKILL);
    waitpid(baseline, nullptr, 0);
    const double serverShare = 100.0 * (server1 - server0) / wall;
    const double baselineShare = 100.0 * (baseline1 - baseline0) / wall;
    std::printf("%-28s server %6.3f %% of a core   baseline %6.3f %%   ratio %6.1f\n", phase, serverShare,
                baselineShare, baselineShare > 0.0 ? serverShare / baselineShare : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "ulvax_dx9";
    if (!fs::exists(program) || !fs::exists(program.parent_path() / "ulvax_00.dat")) {
        std::fprintf(stderr, "%s and its data pack must be built beside the benchmark\n", program.c_str());
        return 1;
    }
    const fs::path scratch = fs::temp_directory_path() / ("bench_server_idle_" + std::to_string(getpid()));
    std::printf("dedicated server without players, %.0f s a phase, CPU time per second of wall time\n", seconds);

    // Idle from its start.
    Server idle = StartServer(program, scratch / "idle", {});
    if (WaitForLog(idle, "State: Idle", 0, 180) == std::string::npos) {
        std::fprintf(stderr, "the server did not start:\n%s", ReadFile(idle.Log).c_str());
        Stop(idle);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure("idle", idle.Pid, seconds);
    Stop(idle);

    // Idle and listed for the internet: the server keeps its connection to a master server.
    MasterServer master;
    if (!master.Start("127.0.0.1", 0, true)) {
        std::fprintf(stderr, "the master server cannot be started\n");
        return 1;
    }
    Server listed = StartServer(program, scratch / "listed", {},
                                "Multiplay_HostInternet=dword:1\nMultiplay_MasterServerIP=text:127.0.0.1\n"
                                "Multiplay_MasterServerPort=dword:" +
                                    std::to_string(master.Port()) + "\n");
    if (WaitForLog(listed, "State: Idle", 0, 180) == std::string::npos) {
        std::fprintf(stderr, "the listed server did not start:\n%s", ReadFile(listed.Log).c_str());
        Stop(listed);
        return 1;
    }
    for (int i = 0; i < 100 && master.HostCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (master.HostCount() == 0) {
        std::fprintf(stderr, "the server did not register with the master server\n");
        Stop(listed);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure("idle, listed with a master", listed.Pid, seconds);
    Stop(listed);
    master.Stop();

    // One player in the lobby who does nothing: the server's connection to him only keeps alive.
    const int lobbyPort = FreePort();
    Server lobby = StartServer(program, scratch / "lobby", {}, "", lobbyPort);
    if (WaitForLog(lobby, "State: Idle", 0, 180) == std::string::npos) {
        std::fprintf(stderr, "the lobby's server did not start:\n%s", ReadFile(lobby.Log).c_str());
        Stop(lobby);
        return 1;
    }
    {
        Resting handler;
        platform::net::Client player;
        const auto data = EncodeConnectData("ULVX-BENCH-PLAYER", "");
        if (!Join(player, handler, GameApplication, uint16_t(lobbyPort), data.data(), data.size())) {
            std::fprintf(stderr, "the player was not admitted (%d):\n%s", int(handler.Code),
                         ReadFile(lobby.Log).c_str());
            Stop(lobby);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        Measure("one player resting in the lobby", lobby.Pid, seconds);
        Stop(lobby);
    }

    // After a game: the data set's melee launched at the start, run for a while and ended from the
    // terminal ("stop"), which leaves it finished.
    Server after = StartServer(program, scratch / "after_game", {"cinder_melee"});
    const size_t running = WaitForLog(after, "State: Running game", 0, 180);
    if (running == std::string::npos) {
        std::fprintf(stderr, "the game was not launched:\n%s", ReadFile(after.Log).c_str());
        Stop(after);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::string stop = "stop\n";
    [[maybe_unused]] const ssize_t written = write(after.Terminal, stop.data(), stop.size());
    if (WaitForLog(after, "State: Finished game", running, 60) == std::string::npos) {
        std::fprintf(stderr, "the game did not stop:\n%s", ReadFile(after.Log).c_str());
        Stop(after);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure("after a game ended", after.Pid, seconds);
    Stop(after);

    // A master server of its own process with hosts registered and resting.
    int portPipe[2];
    if (pipe(portPipe) != 0)
        return 1;
    const pid_t masterPid = fork();
    if (masterPid == 0) {
        MasterServer own;
        const uint16_t port = own.Start("127.0.0.1", 0, true) ? own.Port() : 0;
        [[maybe_unused]] const ssize_t n = write(portPipe[1], &port, sizeof port);
        for (;;)
            pause();
    }
    uint16_t masterPort = 0;
    [[maybe_unused]] const ssize_t got = read(portPipe[0], &masterPort, sizeof masterPort);
    constexpr int Hosts = MasterServer::MaxPerAddress;  // from this one address
    std::vector<std::unique_ptr<Resting>> handlers;
    std::vector<std::unique_ptr<platform::net::Client>> hosts;
    for (int i = 0; i < Hosts && masterPort; ++i) {
        handlers.push_back(std::make_unique<Resting>());
        hosts.push_back(std::make_unique<platform::net::Client>());
        uint8_t data[mastermsg::ConnectDataSize] = {0x29};
        std::snprintf(reinterpret_cast<char*>(data + 1), 30, "BENCH-HOST-%d", i);
        NetScramble(data, sizeof data);
        if (!Join(*hosts.back(), *handlers.back(), MasterApplication, masterPort, data, sizeof data))
            break;
        HostInfo info;
        info.Instance[0] = uint8_t(i);
        std::snprintf(info.Identifier, sizeof info.Identifier, "BENCH-HOST-%d", i);
        std::strcpy(info.HostText, "127.0.0.1");
        std::vector<uint8_t> m = {uint8_t(mastermsg::Register), uint8_t(mastermsg::Register >> 8)};
        WriteHostInfo(info, m, 0x21);
        hosts.back()->Send(m.data(), m.size());
    }
    if (hosts.size() != size_t(Hosts) || handlers.back()->Code != 0) {
        std::fprintf(stderr, "the hosts could not join the master server\n");
        kill(masterPid, SIGKILL);
        waitpid(masterPid, nullptr, 0);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure("master, 16 hosts registered", masterPid, seconds);
    hosts.clear();
    kill(masterPid, SIGKILL);
    waitpid(masterPid, nullptr, 0);
    fs::remove_all(scratch);
    return 0;
}
