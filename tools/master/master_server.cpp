#include "master_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/visible_text.h"
#include "game/network/host_registration.h"
#include "game/network/host_session.h"
#include "game/network/listed_identifier.h"
#include "host_wire.h"
#include "platform/net/room.h"
#include "platform/system/result_codes.h"

const platform::net::Guid MasterServerApplication = {0xCD, 0xD8, 0x0B, 0xB2, 0x31, 0x8B, 0xE2, 0x4C,
                                                     0xA0, 0x6E, 0xCA, 0x47, 0xFC, 0x3B, 0x2B, 0x17};

namespace {

// The text of a field that must end inside it.
bool FieldText(const uint8_t* p, size_t width, std::string& out)
{
    const void* end = std::memchr(p, 0, width);
    if (!end)
        return false;
    out.assign(reinterpret_cast<const char*>(p), size_t(static_cast<const uint8_t*>(end) - p));
    return true;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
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

// A listed identifier in its 30-byte field, NUL-terminated.
void PutIdentity(std::vector<uint8_t>& m, const std::string& listedAs)
{
    const size_t at = m.size();
    m.resize(at + 30, 0);
    std::memcpy(m.data() + at, listedAs.data(), std::min<size_t>(listedAs.size(), 29));
}

// A host's row gone: its session and its listed identifier (a browser drops only the row of both).
std::vector<uint8_t> HostGone(const std::array<uint8_t, 16>& instance, const std::string& listedAs)
{
    std::vector<uint8_t> m;
    Put16(m, 2020);
    m.insert(m.end(), instance.begin(), instance.end());
    PutIdentity(m, listedAs);
    return m;
}

// To a host's earlier connection: another connection of its key took its row (2030, with the identity).
std::vector<uint8_t> ListingTaken(const std::string& listedAs)
{
    std::vector<uint8_t> m;
    Put16(m, 2030);
    PutIdentity(m, listedAs);
    return m;
}

// The identifier of connect data (31 bytes, scrambled); false when it does not hold together.
bool ConnectIdentifier(const uint8_t* data, size_t size, std::string& identifier)
{
    if (size != 31)
        return false;
    uint8_t d[31];
    std::memcpy(d, data, 31);
    ScrambleWire(d, 31);
    return FieldText(d + 1, 30, identifier);
}

std::string AddressHost(const std::string& address) { return address.substr(0, address.rfind(':')); }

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
    return ListedById.size();
}

std::optional<std::vector<uint8_t>> MasterServer::ListedRow(platform::net::PlayerId player)
{
    std::lock_guard<std::mutex> hold(Lock);
    const Connection* c = Find(player);
    if (!c || !c->Listed)
        return std::nullopt;
    return c->Row;
}

MasterServer::Connection* MasterServer::Find(platform::net::PlayerId player, uint32_t* context)
{
    const auto c = ContextOf.find(player);
    if (c == ContextOf.end())
        return nullptr;
    const auto it = Connections.find(c->second);
    if (it == Connections.end())
        return nullptr;
    if (context)
        *context = c->second;
    return &it->second;
}

std::vector<platform::net::PlayerId> MasterServer::ListenersLocked() const
{
    std::vector<platform::net::PlayerId> listeners;
    for (const auto& [context, c] : Connections)
        if (c.Player && c.Listening)
            listeners.push_back(c.Player);
    return listeners;
}

bool MasterServer::IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    context = 0;
    std::string identifier;
    if (!ConnectIdentifier(data, size, identifier))
        return false;
    Tick();
    return Admit(identifier, AddressHost(address), context);
}

bool MasterServer::IndicateReplacement(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    context = uint32_t(result::PlaySessionFull);
    std::string identifier;
    if (!ConnectIdentifier(data, size, identifier))
        return false;
    Tick();
    const std::string host = AddressHost(address);
    uint32_t ip = 0;
    platform::net::ResolveHost(host, ip);
    platform::net::PlayerId pushed = 0;
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (const auto own = PerAddress.find(host); own != PerAddress.end() && own->second >= MaxPerAddress)
            return false;
        std::vector<platform::net::StandingHolder> holders;
        std::vector<const Connection*> held;
        const auto now = Now();
        for (const auto& [c, connection] : Connections)
            if (connection.Player) {
                holders.push_back({connection.Ip, c, connection.Listed && now - connection.Since >= SettledAfter});
                held.push_back(&connection);
            }
        const size_t victim = platform::net::StandingToPushOut(holders, ip);
        if (victim == SIZE_MAX)
            return false;
        pushed = held[victim]->Player;
        if (Verbose && held[victim]->Registered)
            PrintAboutHost(held[victim]->Identifier,
                           "made room for a newcomer: it came last to an address that holds more");
    }
    if (!Net.DropNow(pushed))
        return false;
    return Admit(identifier, host, context);
}

bool MasterServer::Admit(const std::string& identifier, const std::string& host, uint32_t& context)
{
    std::lock_guard<std::mutex> hold(Lock);
    if (PerAddress[host] >= MaxPerAddress) {
        context = uint32_t(result::PlaySessionFull);
        return false;
    }
    ++PerAddress[host];
    context = NextContext++;
    Connection& c = Connections[context];
    c.Address = host;
    platform::net::ResolveHost(host, c.Ip);
    c.Identifier = identifier;
    c.Since = c.LastAsked = c.CreditsAt = Now();
    return true;
}

void MasterServer::Forget(uint32_t context)
{
    const auto it = Connections.find(context);
    if (it == Connections.end())
        return;
    Unlist(it->second, false);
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

void MasterServer::Tick()
{
    std::vector<platform::net::PlayerId> letGo;
    {
        std::lock_guard<std::mutex> hold(Lock);
        const auto now = Now();
        for (const auto& [context, c] : Connections) {
            if (!c.Player)
                continue;
            if (c.Registered ? now - c.RegisteredAt > HostRefresh : !c.Listening && now - c.LastAsked > BrowserIdle) {
                letGo.push_back(c.Player);
                if (Verbose && c.Registered)
                    PrintAboutHost(c.Identifier, "was let go: it stopped registering");
            }
        }
    }
    for (platform::net::PlayerId player : letGo)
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

bool MasterServer::OwnSession(const Connection& c, const Instance& session) const
{
    if (HasHostSessionForm(session))
        return HostSessionNames(session, c.ListedAs);
    const auto owner = Owners.find(session);
    return owner == Owners.end() || owner->second.ListedAs == c.ListedAs;
}

void MasterServer::List(uint32_t context, Connection& c)
{
    c.Listed = true;
    ListedById[c.ListedAs] = context;
    if (HasHostSessionForm(c.Session))
        return;
    Owner& owner = Owners[c.Session];
    UnlistedOwners.erase(owner.Unlisted);
    owner = Owner{c.ListedAs, 0};
}

void MasterServer::Unlist(Connection& c, bool givenUp)
{
    if (!c.Listed)
        return;
    c.Listed = false;
    ListedById.erase(c.ListedAs);
    const auto owner = Owners.find(c.Session);
    if (owner == Owners.end())
        return;
    if (givenUp) {
        Owners.erase(owner);
        return;
    }
    owner->second.Unlisted = NextUnlisted++;
    UnlistedOwners[owner->second.Unlisted] = c.Session;
    if (UnlistedOwners.size() > RememberedSessions) {
        Owners.erase(UnlistedOwners.begin()->second);
        UnlistedOwners.erase(UnlistedOwners.begin());
    }
}

void MasterServer::SendToListeners(const std::vector<uint8_t>& message,
                                   const std::vector<platform::net::PlayerId>& listeners)
{
    for (platform::net::PlayerId id : listeners)
        Net.SendTo(id, message.data(), message.size(), true);
}

void MasterServer::DestroyPlayer(platform::net::PlayerId player, uint32_t context)
{
    std::vector<uint8_t> gone;
    std::vector<platform::net::PlayerId> listeners;
    {
        std::lock_guard<std::mutex> hold(Lock);
        const auto it = Connections.find(context);
        if (it == Connections.end() || it->second.Player != player)
            return;
        const bool listed = it->second.Listed;
        if (listed) {
            gone = HostGone(it->second.Session, it->second.ListedAs);
            if (Verbose)
                PrintAboutHost(it->second.ListedAs, "went away");
        }
        Forget(context);
        if (!listed)
            return;
        listeners = ListenersLocked();
    }
    SendToListeners(gone, listeners);
}

// Under Lock. gone receives the "host gone" of a session the connection gives up (or that an earlier
// connection of its key held).
void MasterServer::Register(uint32_t context, const uint8_t* payload, size_t size,
                            const std::optional<platform::net::SessionChallenge>& challenge, std::vector<uint8_t>& gone,
                            platform::net::PlayerId& displaced)
{
    Connection& c = Connections[context];
    // Only a registration its key signed for this connection: copies of one (from a list, a log,
    // another connection or master) prove nothing.
    size_t wireSize = 0;
    platform::crypto::PublicKey key{};
    if (!challenge || !ReadRegistrationProof(payload, size, *challenge, wireSize, key)) {
        if (Verbose)
            PrintAboutHost(c.Registered ? c.ListedAs : std::string("a connection"),
                           "is not listed: its registration is not signed by its key for its connection");
        return;
    }
    HostWire h;
    if (!ReadHostWire(payload, wireSize, h))
        return;
    const std::string identity = ListedIdentifier(key);
    // One key for each connection, and the row names the key's identity.
    if (c.Registered && c.ListedAs != identity) {
        if (Verbose)
            PrintAboutHost(c.ListedAs, "is not listed under another key: its connection registered this one");
        return;
    }
    if (Upper(h.Identifier) != identity) {
        if (Verbose)
            PrintAboutHost(identity, "is not listed: it registers another identifier than its key's");
        return;
    }
    c.ListedAs = identity;
    c.Identifier = identity;
    // Only a session of its own: a copy of another host's is refused, not kept for later.
    if (!OwnSession(c, h.Instance)) {
        if (Verbose)
            PrintAboutHost(identity, "is not listed: its session is another host's");
        return;
    }
    h.Identifier = c.ListedAs;
    h.HostText = c.Address;
    MakeTextsPlain(h);

    const bool wasListed = c.Listed;
    c.Registered = true;
    c.RegisteredAt = Now();
    c.Row = WriteHostWire(h);
    // The session it listed before is given up: browsers drop its row.
    if (c.Listed && c.Session != h.Instance) {
        gone = HostGone(c.Session, c.ListedAs);
        Unlist(c, true);
    }
    c.Session = h.Instance;
    if (c.Listed)
        return;  // the same session again: its row renewed
    // Another connection of the key lists it (the host come back before the master noticed its
    // earlier connection went): the proven newcomer takes the row at once. The earlier connection
    // lists nothing more and is let go once idle; its session's row goes when it was another session.
    if (const auto holder = ListedById.find(c.ListedAs); holder != ListedById.end() && holder->second != context) {
        Connection& earlier = Connections[holder->second];
        if (earlier.Session != c.Session)
            gone = HostGone(earlier.Session, earlier.ListedAs);
        Unlist(earlier, earlier.Session == c.Session);
        earlier.Registered = false;
        earlier.LastAsked = Now();
        displaced = earlier.Player;
        if (Verbose)
            PrintAboutHost(c.ListedAs, "registered from a new connection: its earlier one gives way");
        List(context, c);
        return;
    }
    List(context, c);
    if (Verbose && !wasListed)
        PrintAboutHost(c.ListedAs, "registered");
}

std::vector<const MasterServer::Connection*> MasterServer::ListOrder()
{
    std::map<std::string, std::vector<const Connection*>> byAddress;
    for (const auto& [context, c] : Connections)
        if (c.Listed)
            byAddress[c.Address].push_back(&c);
    std::vector<const std::vector<const Connection*>*> addresses;
    size_t most = 0;
    for (const auto& [address, rows] : byAddress) {
        addresses.push_back(&rows);
        most = std::max(most, rows.size());
    }
    // The first address moves on by the golden ratio of the addresses from one answer to the next:
    // when more addresses list hosts than a browser keeps rows, the rows it keeps are spread evenly
    // over the addresses from one list to the next, rather than a window that takes hundreds of
    // lists to pass an address.
    const uint64_t turn = ListTurn++;
    const size_t first = size_t(double(turn * 0x9E3779B97F4A7C15ull) * 0x1p-64 * double(addresses.size()));
    std::vector<const Connection*> order;
    for (size_t round = 0; round < most; ++round)
        for (size_t i = 0; i < addresses.size(); ++i) {
            const std::vector<const Connection*>& rows = *addresses[(first + i) % addresses.size()];
            if (round < rows.size())
                order.push_back(rows[(turn + round) % rows.size()]);
        }
    return order;
}

void MasterServer::Answer(platform::net::PlayerId from, const uint8_t* query)
{
    uint8_t q[31];
    std::memcpy(q, query, 31);
    ScrambleWire(q, 31);
    std::string wanted;
    if (!FieldText(q + 1, 30, wanted))
        return;
    std::vector<std::vector<uint8_t>> answers;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Connection* c = Find(from);
        if (!c)
            return;
        // The budget: QueryBurst lists, refilled at one a second.
        const auto now = Now();
        const double seconds = std::chrono::duration<double>(now - c->CreditsAt).count();
        c->Credits = std::min(QueryBurst, c->Credits + std::max(0.0, seconds));
        c->CreditsAt = now;
        const double cost = wanted.empty() ? 1.0 : 1.0 / FavouritesPerList;
        if (c->Credits < cost)
            return;
        c->Credits -= cost;
        c->Listening = true;
        auto row = [&](const Connection& host) {
            std::vector<uint8_t> a;
            Put16(a, 2000);
            a.push_back(0);
            a.insert(a.end(), host.Row.begin(), host.Row.end());
            answers.push_back(std::move(a));
        };
        if (wanted.empty()) {
            for (const Connection* host : ListOrder())
                row(*host);
        } else if (const auto it = ListedById.find(Upper(wanted)); it != ListedById.end()) {
            row(Connections[it->second]);
        }
    }
    std::vector<uint8_t> end;
    Put16(end, 2010);
    answers.push_back(end);
    for (const auto& a : answers) {
        ListBytes += a.size();
        Net.SendTo(from, a.data(), a.size(), true);
    }
}

void MasterServer::Receive(platform::net::PlayerId from, const uint8_t* m, size_t size)
{
    if (size < 2)
        return;
    const uint16_t type = uint16_t(m[0] | m[1] << 8);
    // What a registration is signed over (asked of the transport before the lock: it takes its own).
    const auto challenge = type == 1000 ? ChallengeOf(from) : std::nullopt;
    if (type == 1010 && size == 33) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (Connection* c = Find(from))
                c->LastAsked = Now();
        }
        Answer(from, m + 2);
        return;
    }
    std::vector<uint8_t> gone, taken;
    std::vector<platform::net::PlayerId> listeners;
    platform::net::PlayerId displaced = 0;
    {
        std::lock_guard<std::mutex> hold(Lock);
        uint32_t context = 0;
        Connection* c = Find(from, &context);
        if (!c)
            return;
        c->LastAsked = Now();
        if (type == 1000)
            Register(context, m + 2, size - 2, challenge, gone, displaced);
        else if (type == 1020 && size == 2)
            c->Listening = false;
        if (!gone.empty())
            listeners = ListenersLocked();
        if (displaced)
            taken = ListingTaken(c->ListedAs);
    }
    SendToListeners(gone, listeners);
    // The earlier connection's host hears it: two servers of one key would otherwise take the row from
    // each other without either operator knowing.
    if (displaced)
        Net.SendTo(displaced, taken.data(), taken.size(), true);
}
