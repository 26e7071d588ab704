#include "platform/net/net_session.h"

#include "platform/net/datagram_batch.h"
#include "platform/net/game_port.h"
#include "platform/net/net_challenge.h"
#include "platform/net/net_wire.h"
#include "platform/net/room_making.h"
#include "platform/net/server_gate.h"
#include "platform/system/random_bytes.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>

namespace platform::net {

namespace {

constexpr uint8_t ReliableChannel = 0;
constexpr uint8_t PlainChannel = 1;
// A client that has connected but not said hello within this time is dropped.
constexpr auto HelloTimeout = std::chrono::seconds(10);
// A connection whose handshake never completes (a peer that sends ENet's connect and never
// acknowledges the answer) is reset after this time.
constexpr auto HalfOpenTimeout = std::chrono::seconds(3);
// A refused or silent connection that does not acknowledge its close is reset after this time.
constexpr auto CloseTimeout = std::chrono::seconds(3);
// A handler that asks to be asked again about a hello is asked after this time.
constexpr auto AskAgainAfter = std::chrono::milliseconds(200);
// How long a closing server waits for its clients to acknowledge what it sent last and its disconnect.
constexpr auto CloseGrace = std::chrono::milliseconds(300);
// What a server's transport socket may hold unread (the system caps it at its own most,
// net.core.rmem_max): where the session's requests share it (no strangers' socket, game_port.h), a
// network thread taken from its core for a few milliseconds under a flood of them finds the players'
// datagrams still there rather than dropped with the flood's (ENet's own 256 KB hold about 5 ms of
// 40,000 searches a second).
constexpr int ServerReceiveBuffer = 4 << 20;
// The strangers' requests read at a time, then answered at a time. The network thread serves its
// players between two batches: a player's datagram waits for one batch at most.
constexpr size_t StrangersPerBatch = 64;

void InitEnet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        enet_initialize();
        std::atexit(enet_deinitialize);
    });
}

// Player IDs: 0x4B000000 + n, normal finite floats when seen as float bits, never 0 and never the
// patterns that scripts reserve (1.0, NaN, object references).
PlayerId MakePlayerId(uint32_t n) { return 0x4B000000u + (n & 0x7FFFFFu); }

std::string AddressText(const ENetAddress& a) { return Ipv4Text(a.host) + ":" + std::to_string(a.port); }

bool SendPacket(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size, bool reliable)
{
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return false;
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

uint32_t NowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SameAddress(const ENetAddress& a, const ENetAddress& b) { return a.host == b.host && a.port == b.port; }

// How long a host's network thread may sleep before ENet's own timers need a service: until the
// earliest resend of a peer's unacknowledged reliable data, at once for data still queued (a window
// or a throttle held it back), else idleMs (connections that are quiet need a ping only every half
// second, and ENet sends it at the next service).
int ServiceWaitMs(ENetHost* host, int idleMs)
{
    const uint32_t now = enet_time_get();
    int wait = idleMs;
    for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& p = host->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED)
            continue;
        if (!enet_list_empty(&p.outgoingCommands))
            return 1;
        if (!enet_list_empty(&p.sentReliableCommands)) {
            const int32_t due = int32_t(p.nextTimeout - now);
            wait = std::min(wait, std::max(1, int(due)));
        }
    }
    return wait;
}

}  // namespace

bool ResolveHost(const std::string& host, uint32_t& ip)
{
    InitEnet();
    if (host.empty() || host.size() > 255)
        return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ')
            return false;
    ENetAddress a{};
    if (enet_address_set_host_ip(&a, host.c_str()) == 0 || enet_address_set_host(&a, host.c_str()) == 0) {
        ip = a.host;
        return true;
    }
    return false;
}

std::string Ipv4Text(uint32_t ip)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&ip);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

Guid NewGuid()
{
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard<std::mutex> hold(lock);
    Guid g;
    for (size_t i = 0; i < g.size(); i += 8) {
        uint64_t v = random();
        std::memcpy(g.data() + i, &v, 8);
    }
    return g;
}

namespace {
// A nonce no one can tell in advance (the system's random source; the session GUIDs' generator is
// not that, and its draws are seen by all).
Nonce FreshNonce()
{
    Nonce n{};
    if (!platform::RandomBytes(n.data(), n.size())) {
        const Guid g = NewGuid();
        std::memcpy(n.data(), g.data(), n.size());
    }
    return n;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Server

namespace {
struct PeerState {
    ENetPeer* Peer = nullptr;  // none once disconnected
    bool Admitted = false;
    bool Closing = false;  // refused or dropped: no more data is taken from it
    bool Heard = false;  // its hello was taken: another one on the connection is not looked at
    PlayerId Id = 0;
    uint32_t Context = 0;
    ENetAddress From{};
    std::string AddressText;
    SessionChallenge Challenge{};  // what its hello gave back (set once it was taken)
    std::chrono::steady_clock::time_point Since;
};

// What the host knows of each peer of its table, by index: when the connection in it began and when
// a datagram for it last came from its address.
struct PeerClock {
    uint32_t ConnectId = 0;
    std::chrono::steady_clock::time_point Since{}, LastHeard{};
};

}  // namespace

struct Server::Impl {
    ENetHost* Host = nullptr;
    int Strangers = -1;  // the strangers' socket of the game port, or none (game_port.h)
    // The strangers' requests of a batch and their answers (network thread).
    DatagramsIn Requests{StrangersPerBatch, wire::QuerySize};
    DatagramsOut Replies{StrangersPerBatch, wire::MaxAnswerSize};
    ServerHandler* Handler = nullptr;
    std::thread Thread;
    std::atomic<bool> Stop{false};
    int WakeFd = -1;  // written to wake the network thread from its wait (on close)
    mutable std::mutex Lock;  // ENet calls, the peer tables
    mutable std::mutex DescLock;
    AppDesc Desc;
    Guid Application{};  // Desc's, which never changes: read without DescLock
    std::string Password;
    uint32_t MaxPlayers = 0;
    uint32_t NextId = 1;
    PlayerId Local = 0;
    std::map<PlayerId, std::shared_ptr<PeerState>> Players;
    std::map<ENetPeer*, std::shared_ptr<PeerState>> Peers;
    std::vector<PeerClock> Clocks;  // by index in the table
    std::chrono::steady_clock::time_point NextLook{};  // of DropLate
    std::shared_ptr<const crypto::SigningKey> Signer;  // the server's key, or none
    // What strangers are given: answers, tokens, room for new connects among the connections that
    // are not players (network thread; made when hosting).
    std::optional<ServerGate> Gate;
    std::vector<WaitingConnection> Waiting;  // those connections at a connect, and their places in
    std::vector<size_t> WaitingPeers;  // the table (kept for their room)
    // Bytes queued for each peer of the table, by index: counted when a packet is queued, given back
    // when the transport frees it (sent, or acknowledged when guaranteed). Sized with the table.
    std::vector<size_t> Queued;
    std::vector<std::shared_ptr<PeerState>> DroppedNow;  // players DropNow took, DestroyPlayer due
    struct AskAgain {
        std::shared_ptr<PeerState> State;
        std::vector<uint8_t> Bytes;
        std::chrono::steady_clock::time_point At;
    };
    std::vector<AskAgain> Deferred;  // hellos the handler asked to be asked about again (network thread)

    struct Event {
        enum Kind { Hello, Data, Gone } What;
        std::shared_ptr<PeerState> State;
        std::vector<uint8_t> Bytes;
    };

    ~Impl()
    {
        if (WakeFd >= 0)
            close(WakeFd);
        if (Strangers >= 0)
            close(Strangers);
    }
    void Run();
    void Collect(std::vector<Event>& events);
    // Reads and answers a batch of the strangers' socket; true when more may wait.
    bool ServeStrangers();
    // Waits for a datagram, a wake or the time-out (ServerIdleWaitMs, or ENet's timers); not at all
    // when strangers' requests still wait.
    void Wait(bool strangersWaiting);
    void Wake();
    // A connection's hello (once; again only when the handler asked to be asked again).
    void HandleHello(const std::shared_ptr<PeerState>& s, const std::vector<uint8_t>& bytes, bool again = false);
    void Refuse(const std::shared_ptr<PeerState>& s, result::Code code);
    // Sees every datagram before ENet does: true when it was the session's own or is to be dropped.
    bool Intercept(ENetHost* host);
    // A datagram from a source that is not a player yet, when it is one of the session's requests
    // (false otherwise): read, handed to the gate, and its answer queued in Replies (under Lock).
    bool TakeStranger(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                      std::chrono::steady_clock::time_point now);
    void AnswerQuery(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                     std::chrono::steady_clock::time_point now);
    void AnswerChallenge(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                         std::chrono::steady_clock::time_point now);
    // What the gate makes of a request (its cookie queued at once when that is the answer).
    ServerGate::Reply TakeRequest(ServerGate::Request& request, std::chrono::steady_clock::time_point now);
    // The answer to a token request, signed with key when given.
    std::vector<uint8_t> ChallengeAnswerTo(const ServerGate::Request& request,
                                           std::chrono::steady_clock::time_point now,
                                           const crypto::SigningKey* key) const;
    // Signs and sends the answers that wait, SignaturesPerPass at most (after the players were served).
    void SignWaiting();
    // Notes the connections that began since the last look (their PeerClock).
    void RefreshClocks(std::chrono::steady_clock::time_point now);
    // Before a connect with a valid token reaches ENet: makes room for it among the connections that
    // are not players yet, so that they stay within their budgets and the connect finds a free peer.
    // False when the connect is to be dropped (its address is past its budget of new connects and
    // room could only be had at another address's expense).
    bool MakeRoom(const ENetAddress& from, uint32_t connectId, std::chrono::steady_clock::time_point now);
    // Queues a packet for a peer within MaxQueuedPerPeer.
    enum class Queueing { Queued, OverBound, Failed };
    Queueing Queue(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size, bool reliable);
    // A player whose guaranteed sends cannot be queued any more: dropped at once, reported gone.
    void DropBehind(const std::shared_ptr<PeerState>& s);
    bool IsPlayer(ENetPeer* peer) const;
    // Ends a connection that is not a player at once (no close is sent; nothing is reported).
    void Evict(ENetPeer* peer);
    void DropLate(std::chrono::steady_clock::time_point now);
    void ReportDropped();
};

namespace {
thread_local Server::Impl* ServicingServer = nullptr;

int ENET_CALLBACK ServerIntercept(ENetHost* host, ENetEvent*)
{
    return ServicingServer && ServicingServer->Intercept(host) ? 1 : 0;
}
}  // namespace

bool Server::Impl::Intercept(ENetHost* host)
{
    const uint8_t* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    const auto now = std::chrono::steady_clock::now();
    // The session's requests come here only when the port has no strangers' socket.
    if (TakeStranger(data, size, host->receivedAddress.host, host->receivedAddress.port, now))
        return true;
    DatagramTarget target;
    if (!ReadDatagramTarget(data, size, target))
        return true;
    if (!target.ToNewPeer) {
        // ENet takes it only from the peer's own address; so does the clock of when it was last heard.
        if (target.PeerIndex < host->peerCount &&
            SameAddress(host->peers[target.PeerIndex].address, host->receivedAddress) &&
            target.PeerIndex < Clocks.size())
            Clocks[target.PeerIndex].LastHeard = now;
        return false;
    }
    // A datagram for a new connection: only a connect carrying the token of its source address
    // reaches ENet; anything else (a forged source never saw its token) costs nothing.
    if (!target.IsConnect ||
        !Gate->AcceptsToken(host->receivedAddress.host, host->receivedAddress.port, target.ConnectData, now))
        return true;
    return !MakeRoom(host->receivedAddress, target.ConnectId, now);
}

std::vector<uint8_t> Server::Impl::ChallengeAnswerTo(const ServerGate::Request& request,
                                                     std::chrono::steady_clock::time_point now,
                                                     const crypto::SigningKey* key) const
{
    wire::ChallengeAnswer a;
    a.ClientNonce = request.ClientNonce;
    a.Token = Gate->Token(request.Address, request.Port, now);
    a.Challenge = Gate->Challenge(request.Address, request.Port, request.ClientNonce, now);
    return wire::WriteChallengeAnswer(a, key);
}

bool Server::Impl::TakeStranger(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                                std::chrono::steady_clock::time_point now)
{
    // A datagram with one of the session's magics is the session's whatever it holds.
    if (wire::IsQuery(data, size))
        AnswerQuery(data, size, address, port, now);
    else if (wire::IsChallengeRequest(data, size))
        AnswerChallenge(data, size, address, port, now);
    else
        return false;
    return true;
}

bool Server::Impl::ServeStrangers()
{
    if (Strangers < 0)
        return false;
    const size_t read = Requests.Read(Strangers);
    if (read == 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(Lock);
        for (size_t i = 0; i < read; ++i) {
            const DatagramsIn::Datagram d = Requests[i];
            // Only the session's requests come to this socket (game_port.h); anything else is dropped.
            TakeStranger(d.Data, d.Size, d.Address, d.Port, now);
        }
    }
    Replies.Flush();
    return read == Requests.Capacity();
}

// What a request costs before its source has shown that it receives: reading it, a keyed hash and a
// datagram no larger than the request. Answers are never more towards a source than it sent (its
// address may be forged).
ServerGate::Reply Server::Impl::TakeRequest(ServerGate::Request& r, std::chrono::steady_clock::time_point now)
{
    const ServerGate::Reply reply = Gate->Take(r, now);
    if (reply == ServerGate::Reply::Cookie) {
        const auto cookie = wire::CookieBytes(r.ClientNonce, Gate->Token(r.Address, r.Port, now));
        Replies.Add(r.Address, r.Port, cookie.data(), cookie.size());
    }
    return reply;
}

void Server::Impl::AnswerChallenge(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                                   std::chrono::steady_clock::time_point now)
{
    ServerGate::Request r;
    if (!wire::ReadChallengeRequest(data, size, r.ClientNonce, r.Cookie))
        return;
    r.Address = address;
    r.Port = port;
    if (TakeRequest(r, now) == ServerGate::Reply::Answer) {
        const std::vector<uint8_t> answer = ChallengeAnswerTo(r, now, nullptr);
        Replies.Add(r.Address, r.Port, answer.data(), answer.size());
    }
}

void Server::Impl::AnswerQuery(const uint8_t* data, size_t size, uint32_t address, uint16_t port,
                               std::chrono::steady_clock::time_point now)
{
    Guid app;
    ServerGate::Request r;
    r.What = ServerGate::Kind::Search;
    if (!wire::ReadQuery(data, size, app, r.ClientClock, r.ClientNonce, r.Cookie) || app != Application)
        return;
    r.Address = address;
    r.Port = port;
    if (TakeRequest(r, now) != ServerGate::Reply::Answer)
        return;
    AppDesc desc;
    {
        std::lock_guard<std::mutex> hold(DescLock);
        desc = Desc;
    }
    desc.CurrentPlayers = uint32_t(Players.size()) + 1;
    const std::vector<uint8_t> answer = wire::WriteAnswer(r.ClientClock, r.ClientNonce, desc, nullptr);
    if (answer.size() <= size)
        Replies.Add(r.Address, r.Port, answer.data(), answer.size());
}

void Server::Impl::SignWaiting()
{
    if (Gate->SignedWaiting() == 0)
        return;
    AppDesc desc;
    {
        std::lock_guard<std::mutex> hold(DescLock);
        desc = Desc;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        desc.CurrentPlayers = uint32_t(Players.size()) + 1;
    }
    ServerGate::Request r;
    for (size_t n = 0; n < SignaturesPerPass && !Stop && Gate->NextSigned(r); ++n) {
        const auto now = std::chrono::steady_clock::now();
        if (r.What == ServerGate::Kind::Token) {
            const std::vector<uint8_t> answer = ChallengeAnswerTo(r, now, Signer.get());
            if (answer.size() <= wire::ChallengeRequestSize)
                Replies.Add(r.Address, r.Port, answer.data(), answer.size());
        } else {
            const std::vector<uint8_t> answer = wire::WriteAnswer(r.ClientClock, r.ClientNonce, desc, Signer.get());
            if (answer.size() <= wire::QuerySize)
                Replies.Add(r.Address, r.Port, answer.data(), answer.size());
        }
    }
    Replies.Flush();
}

void Server::Impl::RefreshClocks(std::chrono::steady_clock::time_point now)
{
    Clocks.resize(Host->peerCount);
    for (size_t i = 0; i < Host->peerCount; ++i) {
        const ENetPeer& p = Host->peers[i];
        PeerClock& c = Clocks[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED)
            c = PeerClock{};
        else if (c.Since == std::chrono::steady_clock::time_point{} || c.ConnectId != p.connectID)
            c = PeerClock{p.connectID, now, now};
    }
}

bool Server::Impl::IsPlayer(ENetPeer* peer) const
{
    const auto it = Peers.find(peer);
    return it != Peers.end() && it->second->Admitted;
}

void Server::Impl::Evict(ENetPeer* peer)
{
    if (const auto it = Peers.find(peer); it != Peers.end()) {
        it->second->Closing = true;
        it->second->Peer = nullptr;
        Peers.erase(it);
    }
    enet_peer_reset(peer);
}

namespace {
// A packet of the server's is freed by the transport: its bytes leave its peer's queue.
void ENET_CALLBACK Dequeued(ENetPacket* packet)
{
    if (auto* queued = static_cast<size_t*>(packet->userData))
        *queued -= std::min(*queued, packet->dataLength);
}
}  // namespace

Server::Impl::Queueing Server::Impl::Queue(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size,
                                           bool reliable)
{
    const size_t index = size_t(peer - Host->peers);
    if (index >= Queued.size())
        return Queueing::Failed;
    if (Queued[index] + size > MaxQueuedPerPeer)
        return Queueing::OverBound;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return Queueing::Failed;
    Queued[index] += size;
    packet->userData = &Queued[index];
    packet->freeCallback = Dequeued;
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return Queueing::Failed;
    }
    return Queueing::Queued;
}

void Server::Impl::DropBehind(const std::shared_ptr<PeerState>& s)
{
    if (!s->Peer || !s->Admitted)
        return;
    Players.erase(s->Id);
    Peers.erase(s->Peer);
    enet_peer_disconnect_now(s->Peer, 0);
    s->Peer = nullptr;
    s->Closing = true;
    DroppedNow.push_back(s);
}

bool Server::Impl::MakeRoom(const ENetAddress& from, uint32_t connectId, std::chrono::steady_clock::time_point now)
{
    RefreshClocks(now);
    std::vector<WaitingConnection>& waiting = Waiting;
    std::vector<size_t>& peerOf = WaitingPeers;
    waiting.clear();
    peerOf.clear();
    bool freePeer = false;
    for (size_t i = 0; i < Host->peerCount; ++i) {
        ENetPeer* p = &Host->peers[i];
        if (p->state == ENET_PEER_STATE_DISCONNECTED) {
            freePeer = true;
            continue;
        }
        // A resent connect of a connection ENet has already (it ignores it): no new connect.
        if (SameAddress(p->address, from) && p->connectID == connectId)
            return true;
        if (IsPlayer(p))
            continue;
        waiting.push_back({p->address.host, Clocks[i].Since});
        peerOf.push_back(i);
    }
    const RoomMaking::Decision room = Gate->MakeRoom(from.host, waiting, freePeer, now);
    if (room.Evict != RoomMaking::NoEviction)
        Evict(&Host->peers[peerOf[room.Evict]]);
    return room.Admit;
}

void Server::Impl::Collect(std::vector<Event>& events)
{
    std::lock_guard<std::mutex> hold(Lock);
    ServicingServer = this;
    ENetEvent ev;
    while (enet_host_service(Host, &ev, 0) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            auto s = std::make_shared<PeerState>();
            s->Peer = ev.peer;
            s->From = ev.peer->address;
            s->AddressText = AddressText(ev.peer->address);
            s->Since = std::chrono::steady_clock::now();
            Peers[ev.peer] = s;
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            auto it = Peers.find(ev.peer);
            if (it != Peers.end() && !it->second->Closing) {
                const auto& s = it->second;
                std::vector<uint8_t> bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                if (ev.channelID == ControlChannel && !s->Admitted)
                    events.push_back({Event::Hello, s, std::move(bytes)});
                else if (ev.channelID != ControlChannel && s->Admitted)
                    events.push_back({Event::Data, s, std::move(bytes)});
            }
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            auto it = Peers.find(ev.peer);
            if (it != Peers.end()) {
                auto s = it->second;
                s->Peer = nullptr;
                Peers.erase(it);
                if (s->Admitted) {
                    Players.erase(s->Id);
                    events.push_back({Event::Gone, s, {}});
                }
            }
            break;
        }
        default: break;
        }
    }
    ServicingServer = nullptr;
    Replies.Flush();
    DropLate(std::chrono::steady_clock::now());
}

void Server::Impl::DropLate(std::chrono::steady_clock::time_point now)
{
    // A look over the whole table a few times a second is enough for time-outs of seconds.
    if (now < NextLook)
        return;
    NextLook = now + std::chrono::milliseconds(100);
    RefreshClocks(now);
    for (size_t i = 0; i < Host->peerCount; ++i) {
        ENetPeer* peer = &Host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || IsPlayer(peer))
            continue;
        const auto age = now - Clocks[i].Since;
        const auto known = Peers.find(peer);
        if (known == Peers.end()) {
            // A handshake that never finished.
            if (age > HalfOpenTimeout)
                Evict(peer);
        } else if (!known->second->Closing) {
            // Connected and silent: closed politely.
            if (age > HelloTimeout) {
                known->second->Closing = true;
                enet_peer_disconnect(peer, 0);
            }
        } else if (age > HelloTimeout + CloseTimeout) {
            // Refused or silent, and its close never acknowledged.
            Evict(peer);
        }
    }
}

void Server::Impl::Refuse(const std::shared_ptr<PeerState>& s, result::Code code)
{
    std::lock_guard<std::mutex> hold(Lock);
    if (!s->Peer || s->Closing)
        return;
    const std::vector<uint8_t> w = wire::WriteWelcome(uint32_t(code), 0);
    Queue(s->Peer, ControlChannel, w.data(), w.size(), true);
    s->Closing = true;
    enet_peer_disconnect_later(s->Peer, 0);
}

void Server::Impl::HandleHello(const std::shared_ptr<PeerState>& s, const std::vector<uint8_t>& bytes, bool again)
{
    {
        // A connection evicted or closed since its hello arrived is not asked about, nor one whose
        // hello was taken already (hellos sent in a row would each be opened, and each made a player).
        std::lock_guard<std::mutex> hold(Lock);
        if (!s->Peer || s->Closing || s->Admitted || (s->Heard && !again))
            return;
        s->Heard = true;
    }
    // The session's own refusals are told to the handler with their reason; its own it knows.
    const auto refuse = [&](result::Code code, RefusalReason why) {
        Handler->ConnectRefused(s->AddressText, why);
        Refuse(s, code);
    };
    // A server with a key takes only hellos sealed to it; one without, hellos in the open. Either way
    // the hello is made for this connection: its session challenge is the one this address was given.
    wire::Hello hello;
    const bool read = Signer ? wire::ReadSealedHello(bytes.data(), bytes.size(), *Signer, hello)
                             : wire::ReadHello(bytes.data(), bytes.size(), hello);
    if (!read)
        return refuse(result::PlayHostRejectedConnection, RefusalReason::MalformedHello);
    if (!Gate->AcceptsHello(s->From.host, s->From.port, hello.ClientNonce, hello.Challenge,
                            std::chrono::steady_clock::now()))
        return refuse(result::PlayHostRejectedConnection, RefusalReason::OtherConnection);
    const std::string& password = hello.Password;
    const std::vector<uint8_t>& data = hello.ConnectData;
    Guid ownInstance;
    {
        std::lock_guard<std::mutex> hold(DescLock);
        if (hello.Application != Desc.Application)
            return refuse(result::PlayInvalidApplication, RefusalReason::OtherApplication);
        ownInstance = Desc.Instance;
    }
    if (hello.Instance != Guid{} && hello.Instance != ownInstance)
        return refuse(result::PlayHostRejectedConnection, RefusalReason::OtherInstance);
    if (password != Password)
        return refuse(result::PlayInvalidPassword, RefusalReason::WrongPassword);
    bool full;
    {
        std::lock_guard<std::mutex> hold(Lock);
        full = MaxPlayers && Players.size() + 1 >= MaxPlayers;
    }
    // A full session still lets a player back in place of his own earlier connection: the handler
    // decides that before the session is told full.
    uint32_t context = 0;
    const bool accepted = full ? Handler->IndicateReplacement(data.data(), data.size(), s->AddressText, context)
                               : Handler->IndicateConnect(data.data(), data.size(), s->AddressText, context);
    // Players the handler dropped at once meanwhile (one this connection replaces) are gone before
    // it becomes a player.
    ReportDropped();
    if (!accepted && context == ConnectAskAgain) {
        Deferred.push_back({s, bytes, std::chrono::steady_clock::now() + AskAgainAfter});
        return;
    }
    if (!accepted && result::Code(context) < 0)
        return Refuse(s, result::Code(context));
    if (!accepted && full)
        return refuse(result::PlaySessionFull, RefusalReason::SessionFull);
    if (!accepted)
        return Refuse(s, result::PlayHostRejectedConnection);
    bool gone = false, room = true;
    {
        std::lock_guard<std::mutex> hold(Lock);
        gone = !s->Peer || s->Closing;
        // An accepted replacement made its room; nothing else may take a player's place.
        room = !MaxPlayers || Players.size() + 1 < MaxPlayers;
        if (!gone && room) {
            s->Admitted = true;
            s->Context = context;
            s->Challenge = hello.Challenge;
            do
                s->Id = MakePlayerId(NextId++);
            while (s->Id == Local || Players.count(s->Id));
            Players[s->Id] = s;
            const std::vector<uint8_t> w = wire::WriteWelcome(0, s->Id);
            Queue(s->Peer, ControlChannel, w.data(), w.size(), true);
        }
    }
    // The peer left between its hello and its admission (hello and disconnect in one service
    // round): nothing will ever report it as a player, so its reservation is given back now.
    if (gone)
        return Handler->ConnectAbandoned(context);
    if (!room) {
        Handler->ConnectAbandoned(context);
        return refuse(result::PlaySessionFull, RefusalReason::SessionFull);
    }
    Handler->CreatePlayer(s->Id, context, false);
}

void Server::Impl::Run()
{
    Handler->CreatePlayer(Local, 0, true);
    std::vector<Event> events;
    while (!Stop) {
        events.clear();
        Collect(events);
        for (Event& e : events) {
            if (Stop)
                break;
            switch (e.What) {
            case Event::Hello: HandleHello(e.State, e.Bytes); break;
            case Event::Data: Handler->Receive(e.State->Id, e.Bytes.data(), e.Bytes.size()); break;
            case Event::Gone: Handler->DestroyPlayer(e.State->Id, e.State->Context); break;
            }
        }
        ReportDropped();
        // Hellos whose handler asked to be asked again, when due.
        const auto now = std::chrono::steady_clock::now();
        std::vector<AskAgain> due;
        std::erase_if(Deferred, [&](AskAgain& d) {
            if (d.At > now)
                return false;
            due.push_back(std::move(d));
            return true;
        });
        for (AskAgain& d : due)
            if (!Stop)
                HandleHello(d.State, d.Bytes, true);
        // Strangers come after every player was served: a batch of their requests, then the signed
        // answers that wait.
        const bool strangersWaiting = ServeStrangers();
        SignWaiting();
        Wait(strangersWaiting);
    }
}

void Server::Impl::ReportDropped()
{
    std::vector<std::shared_ptr<PeerState>> dropped;
    {
        std::lock_guard<std::mutex> hold(Lock);
        dropped.swap(DroppedNow);
    }
    for (const auto& s : dropped)
        Handler->DestroyPlayer(s->Id, s->Context);
}

void Server::Impl::Wait(bool strangersWaiting)
{
    int wait = ServerIdleWaitMs;
    {
        std::lock_guard<std::mutex> hold(Lock);
        wait = ServiceWaitMs(Host, ServerIdleWaitMs);
        if (!DroppedNow.empty() || Gate->SignedWaiting() > 0 || strangersWaiting)
            wait = 0;
    }
    const auto now = std::chrono::steady_clock::now();
    for (const AskAgain& d : Deferred)
        wait = std::min(wait, int(std::max<int64_t>(
                                  0, std::chrono::duration_cast<std::chrono::milliseconds>(d.At - now).count() + 1)));
    if (Stop)
        return;
    // A socket of none (-1) is passed over by poll.
    pollfd fds[3] = {{WakeFd, POLLIN, 0}, {Host->socket, POLLIN, 0}, {Strangers, POLLIN, 0}};
    poll(fds, 3, wait);
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(WakeFd, &count, sizeof count);
    }
}

void Server::Impl::Wake()
{
    if (WakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(WakeFd, &one, sizeof one);
}

Server::Server() : P(std::make_unique<Impl>()) { }
Server::~Server() { Close(); }

result::Code Server::Host(const HostConfig& config, ServerHandler* handler)
{
    InitEnet();
    Close();
    P = std::make_unique<Impl>();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    if (!config.BindHost.empty() && !ResolveHost(config.BindHost, address.host))
        return result::PlayInvalidHostAddress;
    address.port = config.AnyPort ? 0 : config.Port ? config.Port : DefaultGamePort;
    P->MaxPlayers = config.MaxPlayers ? std::min<uint32_t>(config.MaxPlayers, MaxPlayersHosted) : MaxPeers;
    // The table holds every player the session admits (the own player needs no peer) and, beside
    // them, the connections that are not players yet: those can never take a player's place.
    const size_t table = P->MaxPlayers - 1 + UnintroducedPeers;
    // ENet makes its socket without an address; the game port binds it beside the strangers' socket.
    P->Host = enet_host_create(nullptr, table, SessionChannels, 0, 0);
    if (!P->Host)
        return result::PlayNoConnection;
    if (!BindGamePort(P->Host, address, P->Strangers)) {
        enet_host_destroy(P->Host);
        P->Host = nullptr;
        return result::PlayNoConnection;
    }
    P->Host->maximumPacketSize = MaxPacketSize;
    P->Host->intercept = ServerIntercept;
    enet_socket_set_option(P->Host->socket, ENET_SOCKOPT_RCVBUF, ServerReceiveBuffer);
    P->Replies.SetSocket(P->Strangers >= 0 ? P->Strangers : P->Host->socket);
    P->Clocks.resize(table);
    P->Queued.assign(P->Host->peerCount, 0);
    BoundPort = P->Host->address.port;
    P->Handler = handler;
    P->Password = config.Password.substr(0, MaxPassword);
    P->Desc.Application = P->Application = config.Application;
    P->Desc.Instance = config.Instance != Guid{} ? config.Instance : NewGuid();
    P->Desc.MaxPlayers = P->MaxPlayers;
    P->Desc.PasswordRequired = !P->Password.empty();
    P->Desc.SessionName = config.SessionName.substr(0, wire::MaxSessionName);
    P->Signer = config.Key;
    P->Gate.emplace(config.Key != nullptr);
    P->Local = Local = MakePlayerId(0x7FFFFF);
    P->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Running = true;
    P->Thread = std::thread([this] { P->Run(); });
    return 0;
}

void Server::Close()
{
    if (!P)
        return;
    if (P->Thread.joinable()) {
        P->Stop = true;
        P->Wake();
        P->Thread.join();
    }
    if (P->Host) {
        // What was sent before the close (the session's notice that it ends) reaches the clients
        // before their disconnect: a client drops what it has not yet handed on when the disconnect
        // comes in the same datagrams. The host waits a little for the clients to acknowledge it all,
        // then drops those that did not.
        std::vector<ENetPeer*> leaving;
        for (auto& [peer, s] : P->Peers) {
            enet_peer_disconnect_later(peer, 0);
            leaving.push_back(peer);
        }
        const auto until = std::chrono::steady_clock::now() + CloseGrace;
        const auto gone = [](ENetPeer* p) { return p->state == ENET_PEER_STATE_DISCONNECTED; };
        ENetEvent ev;
        while (!std::all_of(leaving.begin(), leaving.end(), gone) && std::chrono::steady_clock::now() < until)
            if (enet_host_service(P->Host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        for (ENetPeer* peer : leaving)
            if (!gone(peer))
                enet_peer_disconnect_now(peer, 0);
        enet_host_flush(P->Host);
        enet_host_destroy(P->Host);
        P->Host = nullptr;
    }
    if (P->Strangers >= 0) {
        close(P->Strangers);
        P->Strangers = -1;
    }
    P->Peers.clear();
    P->Players.clear();
    Running = false;
}

AppDesc Server::GetAppDesc() const
{
    // One lock at a time: the network thread answers queries under Lock and then takes DescLock.
    AppDesc d;
    {
        std::lock_guard<std::mutex> hold(P->DescLock);
        d = P->Desc;
    }
    std::lock_guard<std::mutex> hold(P->Lock);
    d.CurrentPlayers = uint32_t(P->Players.size()) + 1;
    return d;
}

void Server::SetReservedData(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> hold(P->DescLock);
    P->Desc.Reserved.assign(data, data + std::min(size, MaxReservedData));
}

bool Server::SendTo(PlayerId player, const uint8_t* data, size_t size, bool reliable)
{
    if (!Running || !data || size == 0)
        return false;
    std::lock_guard<std::mutex> hold(P->Lock);
    const uint8_t channel = reliable ? ReliableChannel : PlainChannel;
    if (player == AllPlayers) {
        std::vector<std::shared_ptr<PeerState>> behind;
        for (auto& [id, s] : P->Players)
            if (s->Peer && !s->Closing &&
                P->Queue(s->Peer, channel, data, size, reliable) == Impl::Queueing::OverBound && reliable)
                behind.push_back(s);
        for (const auto& s : behind)
            P->DropBehind(s);
        P->Wake();
        return true;
    }
    auto it = P->Players.find(player);
    if (it == P->Players.end() || !it->second->Peer || it->second->Closing)
        return false;
    const std::shared_ptr<PeerState> s = it->second;
    const Impl::Queueing queued = P->Queue(s->Peer, channel, data, size, reliable);
    if (queued == Impl::Queueing::OverBound && reliable)
        P->DropBehind(s);
    P->Wake();
    return queued == Impl::Queueing::Queued;
}

bool Server::Disconnect(PlayerId player)
{
    if (!Running)
        return false;
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    if (it == P->Players.end() || !it->second->Peer)
        return false;
    it->second->Closing = true;
    enet_peer_disconnect_later(it->second->Peer, 0);
    P->Wake();
    return true;
}

bool Server::DropNow(PlayerId player)
{
    if (!Running)
        return false;
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    if (it == P->Players.end())
        return false;
    const std::shared_ptr<PeerState> s = it->second;
    P->Players.erase(it);
    if (s->Peer) {
        P->Peers.erase(s->Peer);
        enet_peer_disconnect_now(s->Peer, 0);
        s->Peer = nullptr;
    }
    s->Closing = true;
    P->DroppedNow.push_back(s);
    P->Wake();
    return true;
}

uint32_t Server::SilentMs(PlayerId player) const
{
    if (!Running)
        return 0;
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    if (it == P->Players.end() || !it->second->Peer)
        return 0;
    const size_t index = size_t(it->second->Peer - P->Host->peers);
    if (index >= P->Clocks.size() || P->Clocks[index].LastHeard == std::chrono::steady_clock::time_point{})
        return 0;
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - P->Clocks[index].LastHeard).count());
}

uint32_t Server::RoundTripMs(PlayerId player) const
{
    if (!Running)
        return 0;
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    return it != P->Players.end() && it->second->Peer ? it->second->Peer->roundTripTime : 0;
}

std::string Server::PlayerAddress(PlayerId player) const
{
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    return it != P->Players.end() ? it->second->AddressText : std::string();
}

std::optional<SessionChallenge> Server::PlayerChallenge(PlayerId player) const
{
    std::lock_guard<std::mutex> hold(P->Lock);
    auto it = P->Players.find(player);
    return it != P->Players.end() ? std::optional<SessionChallenge>(it->second->Challenge) : std::nullopt;
}

std::vector<std::string> Server::LocalAddresses(size_t max)
{
    std::vector<std::string> out, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                continue;
            const uint32_t ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            (reinterpret_cast<const uint8_t*>(&ip)[0] == 127 ? loopback : out).push_back(Ipv4Text(ip));
        }
        freeifaddrs(list);
    }
    out.insert(out.end(), loopback.begin(), loopback.end());
    if (out.size() > max)
        out.resize(max);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Client

struct Client::Impl {
    ENetHost* Host = nullptr;
    // A connection attempt after an earlier one goes out from a host of its own (a new local port),
    // unless the client was given a fixed port: what the server still sends on the earlier
    // connection (its close of a refused connection, repeated until acknowledged) then cannot reach
    // the new attempt, which ENet would take it for while the attempt waits for the server's first
    // answer. The earlier host is destroyed by the network thread, the only one that waits on it.
    uint16_t LocalPort = 0;
    bool HostUsed = false;
    std::vector<ENetHost*> Retired;
    ENetSocket EnumSocket = ENET_SOCKET_NULL;
    ClientHandler* Handler = nullptr;
    std::thread Thread;
    std::atomic<bool> Stop{false};
    std::mutex Lock;  // ENet calls, the connection and the enumerations
    ENetPeer* Peer = nullptr;
    bool Completed = false;  // the connect attempt has had its answer
    // Before the connect: the challenge asked of the server from the host's own socket, every
    // ChallengeRetryMs until its answer (then the connect carries the token) or ChallengeGiveUpMs.
    // A server with a key first answers with a cookie: the request is made again at once with it.
    struct Challenge {
        bool Asking = false;
        ENetAddress To{};
        Nonce ClientNonce{};
        uint32_t Cookie = 0;  // the latest the server gave (0: none yet)
        uint32_t NextAsk = 0, GiveUp = 0;
        bool Answered = false;
        wire::ChallengeAnswer Answer;
    } Asked;
    uint32_t Generation = 0;  // events of an abandoned connection are not delivered
    // What the hello says; it is written (sealed to the server's key when it proved one) once the
    // challenge's answer came.
    wire::Hello Said;
    std::vector<uint8_t> FixedData;
    ServerProof Proof;
    std::vector<uint8_t> Hello;
    std::optional<SessionChallenge> ConnectionChallenge;  // of the attempt, once answered
    std::optional<crypto::PublicKey> ProvenKey;

    struct Enum {
        Guid Application;
        std::vector<ENetAddress> Targets;
        bool Broadcast = false;  // to every server that answers, not only to its targets
        // The nonces of the latest queries: an answer counts only when it holds one of them. A
        // cookie answer to one of them is followed by the query again with the cookie, to the server
        // that gave it (FollowUps of them at most for each query).
        std::array<Nonce, 8> Recent{};
        std::array<uint8_t, 8> FollowUps{};
        size_t RecentCount = 0;
        uint32_t Count = 0;  // 0 = until the time-out
        uint32_t Sent = 0;
        uint32_t Retry = 0;
        uint32_t NextSend = 0;
        uint32_t End = 0;  // 0 = no time-out
    };
    std::vector<Enum> Enums;

    struct Event {
        enum Kind { Complete, Data, Terminated, Answer } What = Complete;
        uint32_t Generation = 0;
        result::Code Code = 0;
        std::vector<uint8_t> Bytes;
        AppDesc Desc;
        Address From;
        uint32_t RoundTrip = 0;
        static Event Of(Kind what, uint32_t generation, result::Code code = 0)
        {
            Event e;
            e.What = what;
            e.Generation = generation;
            e.Code = code;
            return e;
        }
    };

    Client* Owner = nullptr;
    int WakeFd = -1;  // written to wake the network thread from its wait (a send, a connect, a close)
    ~Impl()
    {
        if (WakeFd >= 0)
            close(WakeFd);
    }
    void Run();
    void Collect(std::vector<Event>& events);
    // Waits for a datagram, a wake or the time-out: ClientActiveWaitMs while anything is under way,
    // ClientIdleWaitMs while the client only holds a quiet connection or none.
    void Wait();
    void Wake();
    // The challenge: its next request when due, the connect once answered, the end when given up.
    void PursueChallenge(std::vector<Event>& events);
    // The hello for the server that answered the challenge; false (with the code to end with) when
    // the client does not join it.
    bool MakeHello(result::Code& code);
    // Sees every datagram on the host's socket before ENet: true for the challenge's answer and a
    // cookie.
    bool Intercept(ENetHost* host);
    // A cookie that came on the enumeration socket from a server: the query it answers is sent
    // again with it, to that server.
    void FollowCookie(const uint8_t* data, size_t size, const ENetAddress& from, uint32_t now);
};

namespace {
constexpr uint32_t ChallengeRetryMs = 250;
constexpr uint32_t ChallengeGiveUpMs = 10000;
// Queries sent again with a cookie, for one query: a broadcast is answered by every server of the
// network, and a cookie's sender chooses where the query goes.
constexpr uint8_t MaxFollowUps = 32;
thread_local Client::Impl* ServicingClient = nullptr;

int ENET_CALLBACK ClientIntercept(ENetHost* host, ENetEvent*)
{
    return ServicingClient && ServicingClient->Intercept(host) ? 1 : 0;
}
}  // namespace

bool Client::Impl::Intercept(ENetHost* host)
{
    const uint8_t* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (wire::IsCookie(data, size)) {
        // The server asks for its cookie back: the request goes again at once with it.
        Nonce nonce{};
        uint32_t cookie = 0;
        if (Asked.Asking && !Asked.Answered && host == Host && SameAddress(host->receivedAddress, Asked.To) &&
            wire::ReadCookie(data, size, nonce, cookie) && nonce == Asked.ClientNonce && cookie != Asked.Cookie) {
            Asked.Cookie = cookie;
            Asked.NextAsk = NowMs();
        }
        return true;
    }
    if (!wire::IsChallengeAnswer(data, size))
        return false;
    wire::ChallengeAnswer answer;
    if (Asked.Asking && !Asked.Answered && host == Host && SameAddress(host->receivedAddress, Asked.To) &&
        wire::ReadChallengeAnswer(data, size, answer) && answer.ClientNonce == Asked.ClientNonce) {
        Asked.Answered = true;
        Asked.Answer = answer;
    }
    return true;
}

void Client::Impl::PursueChallenge(std::vector<Event>& events)
{
    if (!Asked.Asking)
        return;
    const uint32_t now = NowMs();
    if (Asked.Answered) {
        Asked.Asking = false;
        result::Code code = result::PlayNoConnection;
        if (MakeHello(code))
            Peer = enet_host_connect(Host, &Asked.To, SessionChannels, Asked.Answer.Token);
        if (!Peer) {
            Completed = true;
            events.push_back(Event::Of(Event::Complete, Generation, code));
        }
        return;
    }
    if (int32_t(now - Asked.GiveUp) >= 0) {
        Asked.Asking = false;
        Completed = true;
        events.push_back(Event::Of(Event::Complete, Generation, result::PlayNoConnection));
        return;
    }
    if (int32_t(now - Asked.NextAsk) >= 0) {
        const std::vector<uint8_t> request = wire::WriteChallengeRequest(Asked.ClientNonce, Asked.Cookie);
        ENetBuffer buffer{const_cast<uint8_t*>(request.data()), request.size()};
        enet_socket_send(Host->socket, &Asked.To, &buffer, 1);
        Asked.NextAsk = now + ChallengeRetryMs;
    }
}

bool Client::Impl::MakeHello(result::Code& code)
{
    const std::optional<crypto::PublicKey>& key = Asked.Answer.ServerKey;
    ConnectionChallenge = Asked.Answer.Challenge;
    ProvenKey = key;
    if (Proof.AcceptKey && !Proof.AcceptKey(key)) {
        code = OtherServerKey;
        return false;
    }
    Said.ClientNonce = Asked.ClientNonce;
    Said.Challenge = Asked.Answer.Challenge;
    Said.ConnectData = Proof.MakeData ? Proof.MakeData(key) : FixedData;
    code = result::PlayNoConnection;
    if (Said.ConnectData.size() > MaxConnectData)
        return false;
    if (!key) {
        Hello = wire::WriteHello(Said);
        return true;
    }
    return wire::WriteSealedHello(Said, *key, Hello);
}

void Client::Impl::Wait()
{
    ENetSocket socket;
    int wait = ClientIdleWaitMs;
    {
        std::lock_guard<std::mutex> hold(Lock);
        // The host may be replaced meanwhile (a new attempt); the one waited on stays open until the
        // next Collect on this thread.
        socket = Host->socket;
        const uint32_t now = NowMs();
        if (!Retired.empty() || (Peer && Peer->state != ENET_PEER_STATE_CONNECTED))
            wait = ClientActiveWaitMs;
        else
            wait = ServiceWaitMs(Host, ClientIdleWaitMs);
        if (Asked.Asking)
            wait = std::min(wait, int(std::max<int32_t>(1, int32_t(Asked.NextAsk - now))));
        for (const Enum& e : Enums) {
            wait = std::min(wait, int(std::max<int32_t>(1, int32_t(e.NextSend - now))));
            if (e.End)
                wait = std::min(wait, int(std::max<int32_t>(1, int32_t(e.End - now))));
        }
    }
    if (Stop)
        return;
    pollfd fds[3] = {{socket, POLLIN, 0}, {EnumSocket, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    poll(fds, WakeFd >= 0 ? 3 : 2, wait);
    if (WakeFd >= 0 && (fds[2].revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(WakeFd, &count, sizeof count);
    }
}

void Client::Impl::Wake()
{
    if (WakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(WakeFd, &one, sizeof one);
}

void Client::Impl::Collect(std::vector<Event>& events)
{
    std::lock_guard<std::mutex> hold(Lock);
    for (ENetHost* old : Retired)
        enet_host_destroy(old);
    Retired.clear();
    ServicingClient = this;
    ENetEvent ev;
    while (enet_host_service(Host, &ev, 0) > 0) {
        if (ev.peer != Peer) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
            continue;
        }
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: SendPacket(Peer, ControlChannel, Hello.data(), Hello.size(), true); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            if (ev.channelID == ControlChannel && !Completed) {
                uint32_t welcome = 0;
                PlayerId id = 0;
                if (wire::ReadWelcome(ev.packet->data, ev.packet->dataLength, welcome, id)) {
                    const auto code = result::Code(welcome);
                    Completed = true;
                    if (code == 0 && id != 0) {
                        Owner->Own = id;
                        Owner->Connected = true;
                    }
                    events.push_back(
                        Event::Of(Event::Complete, Generation, code == 0 && id == 0 ? result::PlayNoConnection : code));
                }
            } else if (ev.channelID != ControlChannel && Owner->Connected) {
                Event e = Event::Of(Event::Data, Generation);
                e.Bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                events.push_back(std::move(e));
            }
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (Owner->Connected)
                events.push_back(Event::Of(Event::Terminated, Generation));
            else if (!Completed)
                events.push_back(Event::Of(Event::Complete, Generation, result::PlayNoConnection));
            Completed = true;
            Owner->Connected = false;
            Peer = nullptr;
            break;
        default: break;
        }
    }
    ServicingClient = nullptr;
    PursueChallenge(events);
    // Enumeration queries that are due, then every answer that has arrived.
    const uint32_t now = NowMs();
    for (auto it = Enums.begin(); it != Enums.end();) {
        if ((it->End && int32_t(now - it->End) >= 0) || (it->Count && it->Sent >= it->Count && !it->End)) {
            it = Enums.erase(it);
            continue;
        }
        if (int32_t(now - it->NextSend) >= 0 && (it->Count == 0 || it->Sent < it->Count)) {
            const Nonce nonce = FreshNonce();
            it->FollowUps[it->RecentCount % it->Recent.size()] = 0;
            it->Recent[it->RecentCount++ % it->Recent.size()] = nonce;
            std::vector<uint8_t> q = wire::WriteQuery(it->Application, now, nonce);
            for (ENetAddress& target : it->Targets) {
                ENetBuffer buffer{q.data(), q.size()};
                enet_socket_send(EnumSocket, &target, &buffer, 1);
            }
            ++it->Sent;
            it->NextSend = now + std::max<uint32_t>(it->Retry, 1);
        }
        ++it;
    }
    uint8_t buffer[wire::MaxAnswerSize];
    for (int n = 0; n < 256; ++n) {
        ENetAddress from{};
        ENetBuffer b{buffer, sizeof buffer};
        const int got = enet_socket_receive(EnumSocket, &from, &b, 1);
        if (got <= 0)
            break;
        if (wire::IsCookie(buffer, size_t(got))) {
            FollowCookie(buffer, size_t(got), from, now);
            continue;
        }
        Event e = Event::Of(Event::Answer, Generation);
        uint32_t token = 0;
        Nonce nonce{};
        if (!wire::ReadAnswer(buffer, size_t(got), token, nonce, e.Desc))
            continue;
        // Only answers to a latest query of an enumeration still running count: an answer kept and
        // sent again later holds an old nonce.
        const bool wanted = std::any_of(Enums.begin(), Enums.end(), [&](const Enum& q) {
            const auto end = q.Recent.begin() + long(std::min(q.RecentCount, q.Recent.size()));
            return q.Application == e.Desc.Application && std::find(q.Recent.begin(), end, nonce) != end;
        });
        if (!wanted)
            continue;
        e.From.Host = Ipv4Text(from.host);
        e.From.Port = from.port;
        e.RoundTrip = now - token;
        events.push_back(std::move(e));
    }
}

void Client::Impl::FollowCookie(const uint8_t* data, size_t size, const ENetAddress& from, uint32_t now)
{
    Nonce nonce{};
    uint32_t cookie = 0;
    if (!wire::ReadCookie(data, size, nonce, cookie))
        return;
    for (Enum& e : Enums) {
        const size_t held = std::min(e.RecentCount, e.Recent.size());
        const auto at = std::find(e.Recent.begin(), e.Recent.begin() + long(held), nonce);
        const bool target =
            std::any_of(e.Targets.begin(), e.Targets.end(), [&](const ENetAddress& t) { return SameAddress(t, from); });
        if (at == e.Recent.begin() + long(held) || !(e.Broadcast || target))
            continue;
        uint8_t& followed = e.FollowUps[size_t(at - e.Recent.begin())];
        if (followed >= MaxFollowUps)
            return;
        ++followed;
        // The same nonce (the answer is still to that query), the clock of now (the round trip is
        // this one's).
        const std::vector<uint8_t> q = wire::WriteQuery(e.Application, now, nonce, cookie);
        ENetBuffer buffer{const_cast<uint8_t*>(q.data()), q.size()};
        enet_socket_send(EnumSocket, &from, &buffer, 1);
        return;
    }
}

void Client::Impl::Run()
{
    std::vector<Event> events;
    while (!Stop) {
        events.clear();
        Collect(events);
        for (Event& e : events) {
            if (Stop)
                break;
            {
                std::lock_guard<std::mutex> hold(Lock);
                if (e.What != Event::Answer && e.Generation != Generation)
                    continue;
            }
            switch (e.What) {
            case Event::Complete: Handler->ConnectComplete(e.Code); break;
            case Event::Data: Handler->Receive(e.Bytes.data(), e.Bytes.size()); break;
            case Event::Terminated: Handler->TerminateSession(); break;
            case Event::Answer: Handler->EnumResponse(e.Desc, e.From, e.RoundTrip); break;
            }
        }
        Wait();
    }
}

Client::Client() : P(std::make_unique<Impl>()) { }
Client::~Client() { Close(); }

result::Code Client::Initialize(ClientHandler* handler, uint16_t localPort)
{
    InitEnet();
    Close();
    P = std::make_unique<Impl>();
    P->Owner = this;
    P->Handler = handler;
    P->LocalPort = localPort;
    ENetAddress local{ENET_HOST_ANY, localPort};
    P->Host = enet_host_create(localPort ? &local : nullptr, 1, SessionChannels, 0, 0);
    if (!P->Host)
        return result::PlayNoConnection;
    P->Host->maximumPacketSize = MaxPacketSize;
    P->Host->intercept = ClientIntercept;
    P->EnumSocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (P->EnumSocket == ENET_SOCKET_NULL) {
        enet_host_destroy(P->Host);
        P->Host = nullptr;
        return result::PlayNoConnection;
    }
    enet_socket_set_option(P->EnumSocket, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(P->EnumSocket, ENET_SOCKOPT_BROADCAST, 1);
    ENetAddress any{ENET_HOST_ANY, 0};
    enet_socket_bind(P->EnumSocket, &any);
    P->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Running = true;
    P->Thread = std::thread([this] { P->Run(); });
    return 0;
}

void Client::Close()
{
    if (!P)
        return;
    if (P->Thread.joinable()) {
        P->Stop = true;
        P->Wake();
        P->Thread.join();
    }
    if (P->Host) {
        if (P->Peer)
            enet_peer_disconnect_now(P->Peer, 0);
        enet_host_flush(P->Host);
        enet_host_destroy(P->Host);
        P->Host = nullptr;
    }
    for (ENetHost* old : P->Retired)
        enet_host_destroy(old);
    P->Retired.clear();
    if (P->EnumSocket != ENET_SOCKET_NULL) {
        enet_socket_destroy(P->EnumSocket);
        P->EnumSocket = ENET_SOCKET_NULL;
    }
    P->Peer = nullptr;
    Running = false;
    Connected = false;
}

bool Client::EnumHosts(const Guid& application, const Address& host, uint32_t count, uint32_t retryMs,
                       uint32_t timeoutMs)
{
    if (!Running)
        return false;
    Impl::Enum e;
    e.Application = application;
    const uint16_t port = host.Port && host.Port <= 65535 ? uint16_t(host.Port) : DefaultGamePort;
    e.Broadcast = host.Host.empty();
    if (host.Host.empty()) {
        for (const std::string& t : BroadcastTargets) {
            ENetAddress a{0, port};
            if (ResolveHost(t, a.host))
                e.Targets.push_back(a);
        }
    } else {
        ENetAddress a{0, port};
        if (!ResolveHost(host.Host, a.host))
            return false;
        e.Targets.push_back(a);
    }
    e.Count = count;
    e.Retry = retryMs;
    const uint32_t now = NowMs();
    e.NextSend = now;
    e.End = timeoutMs ? now + timeoutMs : 0;
    if (e.Count && !e.End)
        e.End = now + e.Count * std::max<uint32_t>(retryMs, 1) + 1000;
    std::lock_guard<std::mutex> hold(P->Lock);
    P->Enums.push_back(std::move(e));
    P->Wake();
    return true;
}

void Client::CancelEnum()
{
    if (!P)
        return;
    std::lock_guard<std::mutex> hold(P->Lock);
    P->Enums.clear();
}

bool Client::Connect(const Guid& application, const Guid& instance, const Address& host, const std::string& password,
                     const uint8_t* connectData, size_t size, const ServerProof& proof)
{
    if (!Running || size > MaxConnectData)
        return false;
    ENetAddress a{0, host.Port && host.Port <= 65535 ? uint16_t(host.Port) : DefaultGamePort};
    if (!ResolveHost(host.Host, a.host))
        return false;
    std::lock_guard<std::mutex> hold(P->Lock);
    if (P->Peer || P->Asked.Asking)
        return false;
    if (P->HostUsed && P->LocalPort == 0) {
        ENetHost* fresh = enet_host_create(nullptr, 1, SessionChannels, 0, 0);
        if (!fresh)
            return false;
        fresh->maximumPacketSize = MaxPacketSize;
        fresh->intercept = ClientIntercept;
        P->Retired.push_back(P->Host);
        P->Host = fresh;
    }
    P->HostUsed = true;
    P->Said = wire::Hello{};
    P->Said.Application = application;
    P->Said.Instance = instance;
    P->Said.Password = password;
    P->FixedData.assign(connectData, connectData + size);
    P->Proof = proof;
    P->Hello.clear();
    P->ConnectionChallenge.reset();
    P->ProvenKey.reset();
    ++P->Generation;
    P->Completed = false;
    // The connect follows the challenge's answer (on the network thread).
    P->Asked = Impl::Challenge{};
    P->Asked.Asking = true;
    P->Asked.To = a;
    P->Asked.ClientNonce = FreshNonce();
    const uint32_t now = NowMs();
    P->Asked.NextAsk = now;
    P->Asked.GiveUp = now + ChallengeGiveUpMs;
    P->Wake();
    return true;
}

void Client::CancelConnect()
{
    if (!P || !Running)
        return;
    std::lock_guard<std::mutex> hold(P->Lock);
    ++P->Generation;
    P->Asked = Impl::Challenge{};
    if (P->Peer) {
        enet_peer_disconnect_now(P->Peer, 0);
        P->Peer = nullptr;
    }
    Connected = false;
    Own = 0;
}

std::optional<SessionChallenge> Client::Challenge() const
{
    if (!P)
        return std::nullopt;
    std::lock_guard<std::mutex> hold(P->Lock);
    return P->ConnectionChallenge;
}

std::optional<crypto::PublicKey> Client::ServerKey() const
{
    if (!P)
        return std::nullopt;
    std::lock_guard<std::mutex> hold(P->Lock);
    return P->ProvenKey;
}

bool Client::Send(const uint8_t* data, size_t size, bool reliable)
{
    if (!Connected || !data || size == 0)
        return false;
    std::lock_guard<std::mutex> hold(P->Lock);
    if (!P->Peer)
        return false;
    const bool sent = SendPacket(P->Peer, reliable ? ReliableChannel : PlainChannel, data, size, reliable);
    P->Wake();
    return sent;
}

}  // namespace platform::net
