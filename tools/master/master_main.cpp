// ulvax-master [--bind HOST] [--port N]: runs a master server until interrupted (Ctrl+C, SIGTERM).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "master_server.h"

namespace {
// The handler only sets this flag; the loop in main sees it at its next check, normally after one
// 200 ms sleep and a Tick.
std::atomic<bool> Quit{false};
void OnSignal(int) { Quit = true; }
}  // namespace

int main(int argc, char** argv)
{
    std::string bind;
    long port = 2442;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bind") && i + 1 < argc) {
            bind = argv[++i];
        } else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
            // Text without digits gives 0, which the range check below refuses.
            port = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--bind HOST] [--port N]\n", argv[0]);
            return 2;
        }
    }
    // Checked while still a long: the cast to uint16_t further down would turn 65537 into port 1.
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "ulvax-master: bad port %ld\n", port);
        return 2;
    }
    MasterServer master;
    master.Verbose = true;
    if (!master.Start(bind, uint16_t(port))) {
        std::fprintf(stderr, "ulvax-master: cannot open port %ld\n", port);
        return 1;
    }
    std::printf("master: listening on port %u\n", unsigned(master.Port()));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!Quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        master.Tick();
        std::fflush(stdout);
    }
    // Leaving main destroys master, whose destructor calls Stop and so closes the network session.
    return 0;
}
