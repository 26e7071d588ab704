#include "master_server.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/visible_text.h"
#include "platform/system/result_codes.h"

const platform::net::Guid MasterServerApplication = {0xCD, 0xD8, 0x0B, 0xB2, 0x31, 0x8B, 0xE2, 0x4C,
                                                     0xA0, 0x6E, 0xCA, 0x47, 0xFC, 0x3B, 0x2B, 0x17};

namespace {

constexpr size_t MaxWire = 447;

void Unscramble(uint8_t* b, size_t n)
{
    if (n == 0)
        return;
    uint8_t key = b[0];
    for (size_t i = 1; i < n; ++i) {
        b[i] ^= key;
        key = uint8_t(key + 0xAA);
    }
}

// The text of a field that must end inside it.
bool FieldText(const uint8_t* p, size_t width, std::string& out)
{
    const void* end = std::memchr(p, 0, width);
    if (!end)
        return false;
    out.assign(reinterpret_cast<const char*>(p), size_t(static_cast<const uint8_t*>(end) - p));
    return true;
}

// The instance GUID and identifier of a wire form whose texts all end inside their fields.
bool ReadWire(const uint8_t* wire, size_t size, std::array<uint8_t, 16>& instance, std::string& identifier)
{
    if (size < 1 + 16 || size > MaxWire)
        return false;
    std::vector<uint8_t> b(wire, wire + size);
    Unscramble(b.data(), b.size());
    std::memcpy(instance.data(), b.data() + 1, 16);
    size_t at = 17;
    // Identifier, host text, port, host name, description, version, modification, three bytes,
    // game type and game name, two bytes: each text no longer than its field.
    const size_t widths[] = {30, 22, 0, 31, 201, 0, 51, 0, 31, 53};
    const size_t fixed[] = {0, 0, 4, 0, 0, 2, 0, 3, 0, 0};
    for (size_t i = 0; i < std::size(widths); ++i) {
        if (fixed[i]) {
            if (size - at < fixed[i])
                return false;
            at += fixed[i];
            continue;
        }
        std::string text;
        if (!FieldText(b.data() + at, std::min(widths[i], size - at), text))
            return false;
        if (i == 0)
            identifier = text;
        at += text.size() + 1;
    }
    return size - at == 2;
}

// One line about a host on standard output: its texts with their control characters made visible,
// and at the rate of the budget of peers' lines (a host may register again and again).
void PrintAboutHost(const std::string& identifier, const char* what)
{
    LogPeerScope peer;
    uint64_t omitted = 0;
    if (!LogPeerLinePasses(omitted))
        return;
    if (omitted)
        std::printf("master: (%llu lines about hosts were left out)\n", static_cast<unsigned long long>(omitted));
    std::printf("master: %s %s\n", VisibleText(identifier).c_str(), what);
    std::fflush(stdout);
}

void Put16(std::vector<uint8_t>& m, uint16_t v)
{
    m.push_back(uint8_t(v));
    m.push_back(uint8_t(v >> 8));
}

}  // namespace

bool MasterServer::Start(const std::string& bindHost, uint16_t port, bool anyPort)
{
    platform::net::HostConfig config;
    config.Application = MasterServerApplication;
    config.BindHost = bindHost;
    config.Port = port;
    config.AnyPort = anyPort;
    config.SessionName = "master";
    config.MaxPlayers = MaxConnections + 1;  // the server's own player counts
    return Net.Host(config, this) == 0;
}

size_t MasterServer::HostCount()
{
    std::lock_guard<std::mutex> hold(Lock);
    return Hosts.size();
}

bool MasterServer::IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    if (size != 31)
        return false;
    uint8_t d[31];
    std::memcpy(d, data, 31);
    Unscramble(d, 31);
    std::string identifier;
    context = 0;
    if (!FieldText(d + 1, 30, identifier))
        return false;
    LetIdleGo();
    const std::string host = address.substr(0, address.rfind(':'));
    std::lock_guard<std::mutex> hold(Lock);
    if (PerAddress[host] >= MaxPerAddress) {
        context = uint32_t(result::PlaySessionFull);
        return false;
    }
    ++PerAddress[host];
    context = NextContext++;
    Connections[context] = Connection{host, 0, std::chrono::steady_clock::now()};
    return true;
}

void MasterServer::Forget(uint32_t context)
{
    const auto it = Connections.find(context);
    if (it == Connections.end())
        return;
    if (--PerAddress[it->second.Address] <= 0)
        PerAddress.erase(it->second.Address);
    ContextOf.erase(it->second.Player);
    Connections.erase(it);
}

void MasterServer::ConnectAbandoned(uint32_t context)
{
    std::lock_guard<std::mutex> hold(Lock);
    Forget(context);
}

void MasterServer::LetIdleGo()
{
    std::vector<platform::net::PlayerId> idle;
    {
        std::lock_guard<std::mutex> hold(Lock);
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [context, c] : Connections) {
            const auto listening = Listening.find(c.Player);
            if (c.Player && !Hosts.count(c.Player) && (listening == Listening.end() || !listening->second) &&
                now - c.LastAsked > BrowserIdle)
                idle.push_back(c.Player);
        }
    }
    for (platform::net::PlayerId player : idle)
        Net.DropNow(player);
}

void MasterServer::CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local)
{
    if (local)
        return;
    std::lock_guard<std::mutex> hold(Lock);
    const auto it = Connections.find(context);
    if (it == Connections.end())
        return;
    it->second.Player = player;
    ContextOf[player] = context;
}

void MasterServer::DestroyPlayer(platform::net::PlayerId player, uint32_t context)
{
    std::vector<uint8_t> gone;
    std::vector<platform::net::PlayerId> listeners;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Forget(context);
        Listening.erase(player);
        auto it = Hosts.find(player);
        if (it == Hosts.end())
            return;
        Put16(gone, 2020);
        gone.insert(gone.end(), it->second.Instance.begin(), it->second.Instance.end());
        if (Verbose)
            PrintAboutHost(it->second.Identifier, "went away");
        Hosts.erase(it);
        for (auto& [id, on] : Listening)
            if (on)
                listeners.push_back(id);
    }
    for (platform::net::PlayerId id : listeners)
        Net.SendTo(id, gone.data(), gone.size(), true);
}

void MasterServer::Receive(platform::net::PlayerId from, const uint8_t* m, size_t size)
{
    if (size < 2)
        return;
    const uint16_t type = uint16_t(m[0] | m[1] << 8);
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (const auto c = ContextOf.find(from); c != ContextOf.end())
            Connections[c->second].LastAsked = std::chrono::steady_clock::now();
    }
    if (type == 1000) {
        Host h;
        if (!ReadWire(m + 2, size - 2, h.Instance, h.Identifier))
            return;
        h.Wire.assign(m + 2, m + size);
        std::lock_guard<std::mutex> hold(Lock);
        // A host registers again whenever its description changes: it is told of once, and again
        // only under another identifier.
        const auto known = Hosts.find(from);
        if (Verbose && (known == Hosts.end() || known->second.Identifier != h.Identifier))
            PrintAboutHost(h.Identifier, "registered");
        Hosts[from] = std::move(h);
    } else if (type == 1010 && size == 33) {
        uint8_t q[31];
        std::memcpy(q, m + 2, 31);
        Unscramble(q, 31);
        std::string wanted;
        if (!FieldText(q + 1, 30, wanted))
            return;
        std::vector<std::vector<uint8_t>> answers;
        {
            std::lock_guard<std::mutex> hold(Lock);
            Listening[from] = true;
            for (auto& [id, h] : Hosts)
                if (wanted.empty() || strcasecmp(wanted.c_str(), h.Identifier.c_str()) == 0) {
                    std::vector<uint8_t> a;
                    Put16(a, 2000);
                    a.push_back(0);
                    a.insert(a.end(), h.Wire.begin(), h.Wire.end());
                    answers.push_back(std::move(a));
                }
        }
        std::vector<uint8_t> end;
        Put16(end, 2010);
        answers.push_back(end);
        for (const auto& a : answers)
            Net.SendTo(from, a.data(), a.size(), true);
    } else if (type == 1020 && size == 2) {
        std::lock_guard<std::mutex> hold(Lock);
        Listening[from] = false;
    }
}
