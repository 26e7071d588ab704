#pragma once
// A flood of transport connects towards a server on this machine, from many loopback addresses.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "support/loopback_sources.h"
#include "support/raw_challenge.h"

namespace ulvax::test {

// A datagram socket bound to the loopback address at a port of its own (reads that wait for nothing
// when nonBlocking); ENET_SOCKET_NULL when there is none to be had.
inline ENetSocket BoundSocket(const char* address, bool nonBlocking = false)
{
    ENetAddress at{};
    enet_address_set_host_ip(&at, address);
    const ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s != ENET_SOCKET_NULL &&
        (enet_socket_bind(s, &at) != 0 || (nonBlocking && enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1) != 0))) {
        enet_socket_destroy(s);
        return ENET_SOCKET_NULL;
    }
    return s;
}

// Sends ENet connect commands whose handshake is never finished, from sockets bound to loopback
// addresses (127.0.0.first and up), as a sender that forges its source addresses would: it never
// sees the server's answers, so its connects carry guessed tokens.
class ConnectFlood {
public:
    ConnectFlood(uint16_t port, int first, int addresses) : Rng(9151)
    {
        enet_address_set_host_ip(&To, "127.0.0.1");
        To.port = port;
        for (int i = 0; i < addresses; ++i)
            if (const ENetSocket s = BoundSocket(("127.0.0." + std::to_string(first + i)).c_str());
                s != ENET_SOCKET_NULL)
                Sockets.push_back(s);
    }
    ~ConnectFlood()
    {
        for (ENetSocket s : Sockets)
            enet_socket_destroy(s);
    }
    size_t Addresses() const { return Sockets.size(); }
    size_t Count() const { return Sent; }
    // One connect from the next address.
    void Send()
    {
        const uint32_t connectId = uint32_t(Rng());
        const std::vector<uint8_t> d = ConnectDatagram(uint32_t(Rng()), connectId, uint16_t(Sent));
        ENetBuffer buffer{const_cast<uint8_t*>(d.data()), d.size()};
        enet_socket_send(Sockets[Sent++ % Sockets.size()], &To, &buffer, 1);
    }
    // Sends what is due at the rate per second since the flood began.
    void Keep(double perSecond)
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
        while (Sent < size_t(seconds * perSecond))
            Send();
    }

private:
    ENetAddress To{};
    std::vector<ENetSocket> Sockets;
    std::mt19937 Rng;
    size_t Sent = 0;
    std::chrono::steady_clock::time_point Begin = std::chrono::steady_clock::now();
};

// The sends due at a rate a second since the first call of Due (a flood paced by the wall clock).
class Pacing {
public:
    size_t Due(double perSecond)
    {
        const auto now = std::chrono::steady_clock::now();
        if (Begin == std::chrono::steady_clock::time_point{})
            Begin = now;
        const size_t target = size_t(std::chrono::duration<double>(now - Begin).count() * perSecond);
        const size_t due = target > Sent ? target - Sent : 0;
        Sent += due;
        return due;
    }
    size_t Count() const { return Sent; }

private:
    size_t Sent = 0;
    std::chrono::steady_clock::time_point Begin{};
};

// Connects that carry valid tokens, from sockets bound to loopback addresses (127.0.0.first and up):
// each socket asks for its token once (a machine that receives can, and a token holds for 30 s at
// least), then sends ENet connect commands with fresh connection IDs round robin, never finishing a
// handshake.
class TokenFlood {
public:
    TokenFlood(uint16_t port, int first, int addresses) : Rng(7717)
    {
        enet_address_set_host_ip(&To, "127.0.0.1");
        To.port = port;
        for (int i = 0; i < addresses; ++i) {
            Source s;
            s.Raw = std::make_unique<RawHost>(("127.0.0." + std::to_string(first + i)).c_str(), 1);
            if (s.Raw->Host && FetchChallengeToken(s.Raw->Host, To, s.Token))
                Sources.push_back(std::move(s));
        }
    }
    size_t Addresses() const { return Sources.size(); }
    size_t Count() const { return Pace.Count(); }
    // Sends what is due at the rate per second since the first call.
    void Keep(double perSecond)
    {
        for (size_t n = Sources.empty() ? 0 : Pace.Due(perSecond); n > 0; --n, ++Next) {
            const Source& s = Sources[Next % Sources.size()];
            const std::vector<uint8_t> d = ConnectDatagram(s.Token, uint32_t(Rng()), uint16_t(Next));
            ENetBuffer buffer{const_cast<uint8_t*>(d.data()), d.size()};
            enet_socket_send(s.Raw->Host->socket, &To, &buffer, 1);
        }
    }

private:
    struct Source {
        std::unique_ptr<RawHost> Raw;
        uint32_t Token = 0;
    };
    ENetAddress To{};
    std::vector<Source> Sources;
    std::mt19937 Rng;
    Pacing Pace;
    size_t Next = 0;
};

// Connects that carry valid tokens from thousands of addresses (127.block.0.0/16, through one socket
// that names each datagram's source): each address asks for its token once (a cookie is one), then
// the addresses send ENet connect commands with fresh connection IDs in turn, never finishing a
// handshake.
class ManyAddressTokenFlood {
public:
    ManyAddressTokenFlood(uint16_t port, uint8_t block, uint32_t addresses) : Port(port), Rng(5309)
    {
        if (!Sources.Ok())
            return;
        // Asked in rounds of a few hundred (the server's socket holds no more at once), again for the
        // addresses whose answer did not come.
        std::vector<uint32_t> tokens(addresses);
        std::set<uint32_t> missing;
        for (uint32_t n = 0; n < addresses; ++n)
            missing.insert(n);
        for (int round = 0; round < 20 && !missing.empty(); ++round) {
            const std::vector<uint32_t> asking(missing.begin(), missing.end());
            for (size_t i = 0; i < asking.size(); i += 200) {
                for (size_t j = i; j < std::min(asking.size(), i + 200); ++j) {
                    platform::net::Nonce nonce{};
                    std::memcpy(nonce.data(), &asking[j], sizeof asking[j]);
                    Sources.Send(LoopbackSources::Address(block, asking[j]), Port,
                                 platform::net::wire::WriteChallengeRequest(nonce));
                }
                std::vector<uint8_t> bytes;
                uint32_t to = 0;
                platform::net::wire::ChallengeAnswer answer;
                while (Sources.Receive(bytes, to, 20)) {
                    // A server with a key answers with the cookie, which is the token; one without,
                    // with the whole answer.
                    if (platform::net::wire::ReadChallengeAnswer(bytes.data(), bytes.size(), answer) ||
                        platform::net::wire::ReadCookie(bytes.data(), bytes.size(), answer.ClientNonce, answer.Token)) {
                        uint32_t n = 0;
                        std::memcpy(&n, answer.ClientNonce.data(), sizeof n);
                        if (n < addresses && to == LoopbackSources::Address(block, n) && missing.erase(n))
                            tokens[n] = answer.Token;
                    }
                }
            }
        }
        for (uint32_t n = 0; n < addresses; ++n)
            if (!missing.count(n))
                Tokened.push_back({LoopbackSources::Address(block, n), tokens[n]});
    }
    size_t Addresses() const { return Tokened.size(); }
    size_t Count() const { return Pace.Count(); }
    // Sends what is due at the rate per second since the first call.
    void Keep(double perSecond)
    {
        for (size_t n = Tokened.empty() ? 0 : Pace.Due(perSecond); n > 0; --n, ++Next) {
            const auto& [from, token] = Tokened[Next % Tokened.size()];
            Sources.Send(from, Port, ConnectDatagram(token, uint32_t(Rng()), uint16_t(Next)));
        }
        Sources.Drain();  // the server's answers to the connects
    }

private:
    LoopbackSources Sources;
    uint16_t Port;
    std::vector<std::pair<uint32_t, uint32_t>> Tokened;  // address, its token
    std::mt19937 Rng;
    Pacing Pace;
    size_t Next = 0;
};

// Token requests that carry a player's address from other ports, as a sender that forges his address
// would: sockets bound to the address, each at a port of its own, sending in turn (what the server
// answers them is read and dropped).
class PortFlood {
public:
    PortFlood(uint16_t port, const char* address, int ports)
    {
        enet_address_set_host_ip(&To, "127.0.0.1");
        To.port = port;
        for (int i = 0; i < ports; ++i)
            if (const ENetSocket s = BoundSocket(address, true); s != ENET_SOCKET_NULL)
                Sockets.push_back(s);
    }
    ~PortFlood()
    {
        for (ENetSocket s : Sockets)
            enet_socket_destroy(s);
    }
    size_t Ports() const { return Sockets.size(); }
    size_t Count() const { return Pace.Count(); }
    // Sends what is due at the rate per second since the first call.
    void Keep(double perSecond)
    {
        for (size_t n = Sockets.empty() ? 0 : Pace.Due(perSecond); n > 0; --n, ++Next) {
            platform::net::Nonce nonce{};
            const uint64_t n64 = Next;
            std::memcpy(nonce.data(), &n64, sizeof n64);
            const std::vector<uint8_t> d = platform::net::wire::WriteChallengeRequest(nonce);
            ENetBuffer buffer{const_cast<uint8_t*>(d.data()), d.size()};
            enet_socket_send(Sockets[Next % Sockets.size()], &To, &buffer, 1);
        }
        uint8_t answer[platform::net::wire::MaxChallengeAnswerSize];
        for (ENetSocket s : Sockets) {
            ENetAddress from{};
            ENetBuffer in{answer, sizeof answer};
            while (enet_socket_receive(s, &from, &in, 1) > 0) { }
        }
    }

private:
    ENetAddress To{};
    std::vector<ENetSocket> Sockets;
    Pacing Pace;
    size_t Next = 0;
};

// Connections that finish their handshake and never say hello, from addresses 127.0.0.first and up:
// each address holds eight and, at every Churn, makes a new one in place of its oldest (with a
// token fetched once, as a real machine can).
class SilentFlood {
public:
    SilentFlood(uint16_t port, int first, int addresses)
    {
        enet_address_set_host_ip(&To, "127.0.0.1");
        To.port = port;
        for (int i = 0; i < addresses; ++i) {
            Address a;
            a.Raw = std::make_unique<RawHost>(("127.0.0." + std::to_string(first + i)).c_str(), 8);
            if (!a.Raw->Host || !FetchChallengeToken(a.Raw->Host, To, a.Token))
                continue;
            Flood.push_back(std::move(a));
        }
    }
    size_t Addresses() const { return Flood.size(); }
    size_t Made() const { return Count; }
    void Churn()
    {
        for (Address& a : Flood) {
            ENetPeer* peer = &a.Raw->Host->peers[a.Next++ % a.Raw->Host->peerCount];
            if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_reset(peer);
            Count += enet_host_connect(a.Raw->Host, &To, platform::net::SessionChannels, a.Token) != nullptr;
            a.Raw->Service();
        }
    }
    // The connections that finished their handshake now.
    size_t Connected() const
    {
        size_t n = 0;
        for (const Address& a : Flood)
            for (size_t i = 0; i < a.Raw->Host->peerCount; ++i)
                n += a.Raw->Host->peers[i].state == ENET_PEER_STATE_CONNECTED;
        return n;
    }

private:
    struct Address {
        std::unique_ptr<RawHost> Raw;
        uint32_t Token = 0;
        size_t Next = 0;
    };
    ENetAddress To{};
    std::vector<Address> Flood;
    size_t Count = 0;
};

// Token requests or search queries with forged sources, sent from a thread of their own at a steady
// rate from construction to destruction, as a sender that forges source addresses and ports would:
// each datagram from an address drawn at random among the first `addresses` of 127.block.0.0/16 (0:
// among all of it) and from one of `ports` source ports, up to 64 to a system call. Nothing reads
// what the server sends back (a forger never sees it).
class ForgedRequestFlood {
public:
    enum Kind { TokenRequests, SearchQueries };
    ForgedRequestFlood(uint16_t port, Kind kind, const platform::net::Guid& application, uint8_t block,
                       uint32_t addresses, double perSecond, int ports = 16)
        : To(port), Block(block), Addresses(addresses ? std::min<uint32_t>(addresses, 62500) : 62500), Rate(perSecond)
    {
        platform::net::Nonce nonce{};
        Request = kind == TokenRequests ? platform::net::wire::WriteChallengeRequest(nonce)
                                        : platform::net::wire::WriteQuery(application, 1, nonce);
        NonceAt = kind == TokenRequests ? 4 : 4 + 16 + 4;
        for (int i = 0; i < ports; ++i)
            if (auto s = std::make_unique<LoopbackSources>(); s->Ok())
                Sources.push_back(std::move(s));
        if (!Sources.empty())
            Thread = std::thread([this] { Run(); });
    }
    ~ForgedRequestFlood()
    {
        Stop = true;
        if (Thread.joinable())
            Thread.join();
    }
    ForgedRequestFlood(const ForgedRequestFlood&) = delete;
    ForgedRequestFlood& operator=(const ForgedRequestFlood&) = delete;
    size_t Ports() const { return Sources.size(); }
    size_t Count() const { return Sent; }

private:
    void Run()
    {
        constexpr size_t Batch = LoopbackSources::MaxPerCall;
        std::mt19937 rng(6007);
        const auto begin = std::chrono::steady_clock::now();
        std::vector<std::vector<uint8_t>> requests(Batch, Request);
        std::vector<uint32_t> from(Batch);
        while (!Stop) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            for (size_t due = size_t(seconds * Rate); Sent < due && !Stop;) {
                const size_t n = std::min(Batch, due - Sent);
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t nonce = uint32_t(Sent + i);  // a nonce of its own
                    std::memcpy(requests[i].data() + NonceAt, &nonce, sizeof nonce);
                    from[i] = LoopbackSources::Address(Block, rng() % Addresses);
                }
                const size_t sent = Sources[rng() % Sources.size()]->SendEach(from.data(), requests.data(), n, To);
                Sent = Sent + sent;
                if (sent < n)
                    break;  // the socket took no more now: the rest is due on the next round
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
    }

    uint16_t To;
    uint8_t Block;
    uint32_t Addresses;
    double Rate;
    std::vector<uint8_t> Request;
    size_t NonceAt = 0;
    std::vector<std::unique_ptr<LoopbackSources>> Sources;
    std::atomic<size_t> Sent{0};
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

}  // namespace ulvax::test
