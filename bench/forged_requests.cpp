// What a request with a forged source costs a server with a key: token requests and search queries,
// sent at 40,000 a second (as a flood's sender would, many to a system call) to a session server in a
// process of its own from random loopback sources (any of 127.201.0.0/16) or from 1,000 of them, 16
// source ports each, against the same requests one byte short, which the server reads and drops
// unanswered (the least any datagram can cost). The server reads these requests in batches from a
// socket of their own (platform/net/game_port.h). Each benchmark's time is the server process's CPU
// time (every thread) per request; at the end the ratio of each to its unanswered baseline is
// printed. A ratio near 1 means that a forger buys no more than a read; what is left above it is the
// cookie sent back. When every forged request bought a signature it was 5 to 6.5 (a signature cost
// about 30 µs on the machine it was measured on, 64 µs on a busier one).
//
// bench_forged_requests [Google Benchmark flags]
#define ULVAX_BENCH_OWN_MAIN

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "support/loopback_sources.h"

namespace {

const platform::net::Guid Application = {0x42, 0xDF, 0x1E, 0x40, 0x54, 0x20, 0x45, 0x01,
                                         0x8B, 0x59, 0xD7, 0x64, 0x02, 0x82, 0xAA, 0xEF};
constexpr double Rate = 40000.0;  // requests a second
constexpr int Batch = 4000;  // requests between two readings of the server's CPU time
constexpr int PerCall = int(ulvax::test::LoopbackSources::MaxPerCall);  // requests to a system call at most

pid_t ServerPid = -1;
uint16_t ServerPort = 0;

// The server's process: hosts a keyed session on loopback, tells its port, then waits to be killed.
[[noreturn]] void RunServer(int portPipe)
{
    struct Quiet : platform::net::ServerHandler {
        bool IndicateConnect(const uint8_t*, size_t, const std::string&, uint32_t&) override { return false; }
        void CreatePlayer(platform::net::PlayerId, uint32_t, bool) override { }
        void DestroyPlayer(platform::net::PlayerId, uint32_t) override { }
        void Receive(platform::net::PlayerId, const uint8_t*, size_t) override { }
    } handler;
    platform::net::HostConfig config;
    config.Application = Application;
    config.BindHost = "127.0.0.1";
    config.AnyPort = true;
    config.SessionName = "Forged Requests";
    if (auto key = platform::crypto::SigningKey::Generate())
        config.Key = std::make_shared<const platform::crypto::SigningKey>(*key);
    platform::net::Server server;
    const uint16_t port = server.Host(config, &handler) == 0 ? server.Port() : 0;
    [[maybe_unused]] const ssize_t n = write(portPipe, &port, sizeof port);
    for (;;)
        pause();
}

double ServerCpuSeconds()
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(ServerPid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0.0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum Kind { TokenRequest, SearchQuery };

std::vector<uint8_t> RequestOf(Kind kind, bool short_)
{
    const platform::net::Nonce nonce{};
    std::vector<uint8_t> r = kind == TokenRequest ? platform::net::wire::WriteChallengeRequest(nonce)
                                                  : platform::net::wire::WriteQuery(Application, 1, nonce);
    if (short_)
        r.pop_back();
    return r;
}

// Server CPU seconds per request, by benchmark name, for the ratios.
std::map<std::string, double> PerRequest;

// Sends batches of requests at Rate from random sources among the first `addresses` of the block (0:
// any); the time of each iteration is the server's CPU time over its batch (and a moment after it,
// for what is still queued).
void Forged(benchmark::State& state, Kind kind, bool short_, uint32_t addresses, const char* name)
{
    const uint32_t from = addresses ? addresses : 62500;
    std::vector<std::unique_ptr<ulvax::test::LoopbackSources>> sources;
    for (int i = 0; i < 16; ++i)
        sources.push_back(std::make_unique<ulvax::test::LoopbackSources>());
    const std::vector<uint8_t> request = RequestOf(kind, short_);
    const size_t nonceAt = kind == TokenRequest ? 4 : 4 + 16 + 4;
    std::vector<std::vector<uint8_t>> datagrams;  // a system call's
    std::vector<uint32_t> froms;
    std::mt19937 rng(2024);
    uint32_t sent = 0;
    double cpu = 0.0;
    int64_t requests = 0;
    for (auto _ : state) {
        const double before = ServerCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        for (int n = 0; n < Batch;) {
            const double due = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * Rate;
            while (n < Batch && n < int(due)) {
                const int count = std::min({PerCall, Batch - n, int(due) - n});
                datagrams.resize(size_t(count), request);
                froms.resize(size_t(count));
                for (int i = 0; i < count; ++i, ++sent) {
                    std::memcpy(datagrams[size_t(i)].data() + nonceAt, &sent, sizeof sent);
                    froms[size_t(i)] = ulvax::test::LoopbackSources::Address(201, rng() % from);
                }
                sources[rng() % sources.size()]->SendEach(froms.data(), datagrams.data(), froms.size(), ServerPort);
                n += count;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server reads what is left
        for (const auto& s : sources)
            s->Drain();
        const double spent = ServerCpuSeconds() - before;
        state.SetIterationTime(spent / Batch);
        cpu += spent;
        requests += Batch;
    }
    PerRequest[name] = requests ? cpu / double(requests) : 0.0;
    state.counters["server_us_per_request"] = requests ? 1e6 * cpu / double(requests) : 0.0;
}

// The cases, by name: the kind, whether one byte short, and from how many addresses.
struct Case {
    const char* Name;
    Kind What;
    bool Short;
    uint32_t Addresses;
};
constexpr Case Cases[] = {
    {"UnansweredTokenRequests/random", TokenRequest, true, 0},  {"ForgedTokenRequests/random", TokenRequest, false, 0},
    {"UnansweredTokenRequests/1000", TokenRequest, true, 1000}, {"ForgedTokenRequests/1000", TokenRequest, false, 1000},
    {"UnansweredSearchQueries/random", SearchQuery, true, 0},   {"ForgedSearchQueries/random", SearchQuery, false, 0},
    {"UnansweredSearchQueries/1000", SearchQuery, true, 1000},  {"ForgedSearchQueries/1000", SearchQuery, false, 1000},
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Case& c : Cases)
        benchmark::RegisterBenchmark(
            c.Name, [c](benchmark::State& state) { Forged(state, c.What, c.Short, c.Addresses, c.Name); })
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    int portPipe[2];
    if (pipe(portPipe) != 0)
        return 1;
    ServerPid = fork();
    if (ServerPid == 0) {
        close(portPipe[0]);
        RunServer(portPipe[1]);
    }
    close(portPipe[1]);
    if (read(portPipe[0], &ServerPort, sizeof ServerPort) != sizeof ServerPort || ServerPort == 0) {
        std::fprintf(stderr, "the server could not be started\n");
        kill(ServerPid, SIGKILL);
        waitpid(ServerPid, nullptr, 0);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(ServerPid, SIGKILL);
    waitpid(ServerPid, nullptr, 0);

    const auto ratio = [](const char* forged, const char* unanswered) {
        const auto f = PerRequest.find(forged), u = PerRequest.find(unanswered);
        if (f == PerRequest.end() || u == PerRequest.end() || u->second <= 0.0)
            return;
        std::printf("%-30s %7.2f us of server CPU a request; unanswered (one byte short) %7.2f us; ratio %5.2f\n",
                    forged, 1e6 * f->second, 1e6 * u->second, f->second / u->second);
    };
    for (size_t i = 0; i + 1 < std::size(Cases); i += 2)
        ratio(Cases[i + 1].Name, Cases[i].Name);
    return 0;
}
