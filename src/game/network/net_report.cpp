// The session's event lines for the log and the dedicated server's terminal: the server's own
// (NetReport) always, a peer's (NetReportFrom) within that peer's budget.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "game/network/net_base.h"

bool NetReportToOutput = false;

namespace {

// A peer's budget of lines; the table forgets the peers whose budget is whole again once it holds
// more than MaxPeers, so that many addresses cannot grow it without end.
class PeerLines {
public:
    // Whether a line of the peer passes now; omitted receives the count of his lines left out
    // since the last that passed.
    bool Passes(const std::string& peer, uint64_t& omitted)
    {
        std::lock_guard<std::mutex> hold(Lock);
        const auto now = std::chrono::steady_clock::now();
        if (Peers.size() >= MaxPeers)
            Forget(now);
        auto [it, made] = Peers.try_emplace(peer);
        Budget& b = it->second;
        if (made)
            b.Left = NetPeerLineBurst;
        else
            b.Left = std::min(NetPeerLineBurst,
                              b.Left + std::chrono::duration<double>(now - b.Stamp).count() * NetPeerLinesPerSecond);
        b.Stamp = now;
        omitted = 0;
        if (b.Left < 1.0) {
            ++b.Omitted;
            return false;
        }
        b.Left -= 1.0;
        omitted = b.Omitted;
        b.Omitted = 0;
        return true;
    }

private:
    static constexpr size_t MaxPeers = 1024;
    struct Budget {
        double Left = 0.0;
        std::chrono::steady_clock::time_point Stamp{};
        uint64_t Omitted = 0;
    };
    void Forget(std::chrono::steady_clock::time_point now)
    {
        for (auto it = Peers.begin(); it != Peers.end();) {
            const double left =
                it->second.Left + std::chrono::duration<double>(now - it->second.Stamp).count() * NetPeerLinesPerSecond;
            it = left >= NetPeerLineBurst && it->second.Omitted == 0 ? Peers.erase(it) : std::next(it);
        }
        if (Peers.size() >= MaxPeers)
            Peers.clear();
    }

    std::mutex Lock;
    std::map<std::string, Budget> Peers;
};

PeerLines& ThePeerLines()
{
    static PeerLines lines;
    return lines;
}

// One line for the log and, on the dedicated server, standard output.
void WriteReport(const std::string& line)
{
    const std::string visible = VisibleText(line.c_str());
    LogPrintPassed("%s", visible.c_str());
    if (NetReportToOutput) {
        std::fprintf(stdout, "%s\n", visible.c_str());
        std::fflush(stdout);
    }
}

std::string Formatted(const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    return line;
}

}  // namespace

void NetReport(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = Formatted(format, args);
    va_end(args);
    WriteReport(line);
}

void NetReportFrom(const std::string& peer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = Formatted(format, args);
    va_end(args);
    uint64_t omitted = 0;
    if (!ThePeerLines().Passes(peer, omitted))
        return;
    if (omitted)
        WriteReport("(" + std::to_string(omitted) + " lines caused by " + peer + " were left out)");
    WriteReport(line);
}

std::string AddressHost(const std::string& address)
{
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}
