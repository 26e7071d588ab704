#pragma once
// The network session layer over ENet (UDP): a server that hosts one session and clients that find
// and join it. It keeps the semantics the game's session code expects of its transport:
// - 32-bit player IDs (never 0; chosen so that they stay normal finite floats when scripts hold them);
// - connect data sent by the joining client, which the server's handler accepts or refuses, and a
//   session password checked by the server before the handler sees the request;
// - guaranteed sends (reliable, ordered: ENet channel 0) and plain sends (unreliable: channel 1);
// - handlers called on the session's own network thread, in arrival order;
// - host enumeration: a UDP query to the game port (broadcast or direct) answered by the server with its
//   application description, including its application-reserved bytes.
// Session control (hello, welcome, refusal) travels on channel 2 and never reaches the handlers as data.
// Everything received is bounded: packets above MaxPacketSize are refused by ENet, hellos and
// enumeration answers are parsed against their received length.
// Before a client connects it fetches a challenge token from the server (net_challenge.h); the server
// keeps no state for a connect without a valid one. A server may hold a signing key: it then proves
// itself in the challenge's answer and in every enumeration answer (net_wire.h), a client can tell
// which key it is joining before it says anything, and its hello is sealed to that key. Such a server
// signs only for a source that gave back the cookie it was first answered with (server_gate.h); the
// client makes that round trip by itself. A server's token requests and search queries reach a socket
// of their own on its port (game_port.h), which its network thread reads a batch at a time after its
// players' traffic: a flood of them never stands between a player's datagram and the server.
// Connections that are not players yet (their handshake or hello still to come, or refused and
// closing) have a budget of their own beside the players' places, per address and in all.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_challenge.h"
#include "platform/system/result_codes.h"

namespace platform::net {

using Guid = std::array<uint8_t, 16>;
using PlayerId = uint32_t;

inline constexpr PlayerId AllPlayers = 0;  // the "all players" group of sends
inline constexpr uint16_t DefaultGamePort = 2302;  // a server or an enumeration without a port uses it
inline constexpr size_t MaxPacketSize = 1u << 20;  // larger packets are dropped by the receiver
inline constexpr size_t MaxConnectData = 1024;
inline constexpr size_t MaxPassword = 64;  // bytes of the password as sent (8-bit text)
inline constexpr size_t MaxReservedData = 1024;  // application-reserved bytes of a description
inline constexpr int MaxPeers = 64;  // the players of a session whose host sets no limit
inline constexpr uint32_t MaxPlayersHosted = 4000;  // the most a host may set (the transport's table)
// Connections that are not players yet: at most UnintroducedPeers in all and UnintroducedPerAddress
// from one address. A new connect past either budget takes the place of the oldest such connection of
// its own address, or else of the address that holds the most (among those, of the address that
// made the most new connects of late, counted for any number of addresses: an address with one
// waiting connection keeps it while others keep connecting; see room_making.h); a connected peer
// that says no hello within 10 s is closed, a handshake that is not finished within 3 s reset.
inline constexpr int UnintroducedPeers = 32;
inline constexpr int UnintroducedPerAddress = 8;
// New connects of one address (each with the token of its source): ConnectBurst, then
// ConnectsPerSecond. A connect past that budget is let in only where it pushes out no other
// address's connection.
inline constexpr double ConnectsPerSecond = 4.0;
inline constexpr double ConnectBurst = 16.0;
// A server without a key answers challenge tokens asked from one address and port within a budget:
// ChallengeBurst answers, then ChallengesPerSecond (a client asks once, and again every 250 ms while
// no answer comes); from all the ports of one address together SourcePortBudget::PortsPerAddress
// times as many (source_budget.h). (A server with a key answers every request with a cookie, and
// budgets what it signs: server_gate.h.)
inline constexpr double ChallengesPerSecond = 8.0;
inline constexpr double ChallengeBurst = 32.0;
// Challenge tokens to all the addresses the server does not know of late, together (addresses by the
// thousand, forged or forgotten, get that many a second in all; see source_budget.h).
inline constexpr double ChallengeStrangersPerSecond = 8192.0;
// What the server may hold queued for one peer (sent and not yet acknowledged, or not yet sent): a
// plain send past it is dropped, and a peer whose guaranteed sends would pass it cannot keep up and
// is dropped (a guaranteed message it never gets would leave it in a state of its own).
inline constexpr size_t MaxQueuedPerPeer = 4u << 20;
// A network thread (server or client) sleeps on its sockets until a datagram arrives, a send or a
// close wakes it, or ENet's own timers are due (the resend of unacknowledged data, computed from the
// peers); at the latest after ServerIdleWaitMs or ClientIdleWaitMs, which is often enough for the
// pings of quiet connections. ClientActiveWaitMs while a connection is being set up.
inline constexpr int ServerIdleWaitMs = 250;
inline constexpr int ClientActiveWaitMs = 2;
inline constexpr int ClientIdleWaitMs = 250;
// A handler's IndicateConnect that refuses with this context is asked again about the same hello a
// moment later (for as long as the connection may stay without being a player): it waits for
// something to settle, such as an earlier connection of the same player falling silent.
inline constexpr uint32_t ConnectAskAgain = 0x7FFFFFFFu;

// What a connection attempt ends with when the server proved no key the client takes (another key than
// the one it expected, or none).
inline constexpr result::Code OtherServerKey = result::PlayInvalidHostAddress;

// Session control (hello, welcome, refusal) travels on this channel of the SessionChannels a
// connection opens.
inline constexpr uint8_t ControlChannel = 2;
inline constexpr int SessionChannels = 3;

// A host text and a port (0: none given).
struct Address {
    std::string Host;
    uint32_t Port = 0;
};

// What a server publishes about its session; enumeration answers carry it.
struct AppDesc {
    Guid Application{};  // the application: only queries and connections for it are answered
    Guid Instance{};  // this session, drawn when it is hosted
    uint32_t MaxPlayers = 0;  // 0 = no limit; the host's own player counts
    uint32_t CurrentPlayers = 0;
    bool PasswordRequired = false;
    std::string SessionName;
    std::vector<uint8_t> Reserved;  // application-reserved bytes (at most MaxReservedData)
    // The key whose signature an enumeration answer carried (it verified); none when it was unsigned.
    std::optional<crypto::PublicKey> ServerKey;
};

// Parses "a.b.c.d" or a host name; false when it cannot be resolved.
bool ResolveHost(const std::string& host, uint32_t& ipv4NetworkOrder);
// "a.b.c.d" of an address in network order.
std::string Ipv4Text(uint32_t ipv4NetworkOrder);

// Why the session refused a connection before its handler was asked.
// A hello made for another connection (its session challenge is not this one's, or has run out) is
// OtherConnection.
enum class RefusalReason {
    MalformedHello,
    OtherApplication,
    OtherInstance,
    WrongPassword,
    SessionFull,
    OtherConnection
};

// Called on the server's network thread.
class ServerHandler {
public:
    virtual ~ServerHandler() = default;
    // A client asks to join with its connect data; address is "host:port". Return true to accept;
    // context is then handed to CreatePlayer. Runs after the application, the password and the
    // player limit were checked. A refusal may put the failure code the client is told in context
    // (a failure code is negative; ConnectAskAgain defers the answer; any other value leaves it
    // PlayHostRejectedConnection).
    virtual bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) = 0;
    // The session is full (its most players reached): a connection is let in only in place of one of
    // the handler's players that it replaces (the same player coming back on a new connection, whose
    // earlier one the handler drops with DropNow before it returns true). Return and context as in
    // IndicateConnect; a refusal without a failure code is told as the session being full. Runs after
    // the application and the password were checked.
    virtual bool IndicateReplacement(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
    {
        (void)data, (void)size, (void)address, (void)context;
        return false;
    }
    // A client that IndicateConnect accepted has gone before it became a player: whatever was
    // reserved for it under context is given back. No CreatePlayer or DestroyPlayer follows.
    virtual void ConnectAbandoned(uint32_t context) { (void)context; }
    // The session refused a connection from address ("host:port") itself, before IndicateConnect:
    // a hello that does not hold together, another application or session, a wrong password, or
    // no room left.
    virtual void ConnectRefused(const std::string& address, RefusalReason why) { (void)address, (void)why; }
    // A player exists: the host's own player (local, reported once when hosting starts) or an
    // accepted client.
    virtual void CreatePlayer(PlayerId player, uint32_t context, bool local) = 0;
    // An accepted client has gone (left, lost or dropped).
    virtual void DestroyPlayer(PlayerId player, uint32_t context) = 0;
    // A message from an accepted client.
    virtual void Receive(PlayerId from, const uint8_t* data, size_t size) = 0;
};

struct HostConfig {
    Guid Application{};
    std::string BindHost;  // "" = every interface
    uint16_t Port = 0;  // 0 = DefaultGamePort
    bool AnyPort = false;  // a free port chosen by the system (tests); Port() tells which
    uint32_t MaxPlayers = 0;  // the host's own player included; 0 = MaxPeers; at most MaxPlayersHosted
    std::string Password;  // "" = none
    std::string SessionName;
    Guid Instance{};  // the session's instance GUID; all zero = drawn at random
    // The server's signing key: its answers are signed, and only hellos sealed to it are taken. None:
    // answers unsigned, hellos in the open.
    std::shared_ptr<const crypto::SigningKey> Key;
};

class Server {
public:
    Server();
    ~Server();  // Close
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the session and starts the network thread; the own player is reported through
    // CreatePlayer(local) from that thread. False when the port cannot be opened.
    result::Code Host(const HostConfig& config, ServerHandler* handler);
    // Disconnects every client, stops the thread and closes the port. The handler is not called
    // afterwards.
    void Close();
    bool IsHosting() const { return Running; }
    uint16_t Port() const { return BoundPort; }
    PlayerId LocalPlayer() const { return Local; }

    // The description as published now (the instance GUID, limits and password flag filled in).
    AppDesc GetAppDesc() const;
    // Replaces the application-reserved bytes (cut to MaxReservedData).
    void SetReservedData(const uint8_t* data, size_t size);

    // Sends to one accepted client or to all of them (AllPlayers). Reliable sends are ordered per
    // client. Sends to unknown players, to the own player or while not hosting do nothing (false).
    bool SendTo(PlayerId player, const uint8_t* data, size_t size, bool reliable);
    // Drops a client: what was sent to it before still goes out, then it is disconnected (and
    // DestroyPlayer follows). False for an unknown player.
    bool Disconnect(PlayerId player);
    // Drops a client at once: nothing more is sent to it or taken from it, its place is free, and
    // DestroyPlayer follows on the network thread (when called from a handler, before the handler's
    // next event). False for an unknown player.
    bool DropNow(PlayerId player);
    // Milliseconds since a datagram last came from a client (its data, acknowledgements or pings,
    // which a live connection sends at least every half second); 0 for unknown players.
    uint32_t SilentMs(PlayerId player) const;
    // Round-trip time in milliseconds (0 for unknown players and the own player).
    uint32_t RoundTripMs(PlayerId player) const;
    // "host:port" of a client; "" when unknown.
    std::string PlayerAddress(PlayerId player) const;
    // The session challenge the client's hello gave back (what it may sign to prove a key of its
    // own); none for unknown players.
    std::optional<SessionChallenge> PlayerChallenge(PlayerId player) const;
    // The addresses of this machine's interfaces (IPv4, at most max, loopback last).
    static std::vector<std::string> LocalAddresses(size_t max);

    struct Impl;

private:
    std::unique_ptr<Impl> P;
    std::atomic<bool> Running{false};
    uint16_t BoundPort = 0;
    PlayerId Local = 0;
};

// Called on the client's network thread.
class ClientHandler {
public:
    virtual ~ClientHandler() = default;
    // The outcome of Connect: 0, PlayInvalidPassword, PlaySessionFull, PlayHostRejectedConnection,
    // PlayInvalidApplication or PlayNoConnection.
    virtual void ConnectComplete(result::Code code) = 0;
    // An answer to an enumeration: the server's description, its address and the round trip.
    virtual void EnumResponse(const AppDesc& desc, const Address& host, uint32_t roundTripMs) = 0;
    virtual void Receive(const uint8_t* data, size_t size) = 0;
    // The connection ended after it was complete (the server left, dropped us, or the link was lost).
    virtual void TerminateSession() = 0;
};

class Client {
public:
    Client();
    ~Client();  // Close
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Creates the local endpoint (port 0 = any) and starts the network thread.
    result::Code Initialize(ClientHandler* handler, uint16_t localPort = 0);
    // Stops the thread, dropping any connection without notice to the handler.
    void Close();

    // Sends a query for sessions of the application. With an empty host text the query is broadcast
    // (to every address of BroadcastTargets); port 0 = DefaultGamePort. count 0 repeats it every
    // retryMs until timeoutMs (0 = until cancelled) passes. False when the host cannot be resolved.
    bool EnumHosts(const Guid& application, const Address& host, uint32_t count, uint32_t retryMs, uint32_t timeoutMs);
    void CancelEnum();
    // What a connection asks of the server's proof, and the connect data made from it (on the network
    // thread, once the challenge's answer came).
    struct ServerProof {
        // Whether the key the server proved (none when its answer was unsigned) is one to join; when
        // not set, any is. A refused one ends the attempt with OtherServerKey.
        std::function<bool(const std::optional<crypto::PublicKey>&)> AcceptKey;
        // The connect data for that server; when not set, the data given to Connect.
        std::function<std::vector<uint8_t>(const std::optional<crypto::PublicKey>&)> MakeData;
    };
    // Starts connecting; ConnectComplete follows on the network thread. instance, when not all zero,
    // must match the server's session. To a server that proved a key the hello goes sealed to that key.
    // False when the address cannot be resolved or a connection is already under way.
    bool Connect(const Guid& application, const Guid& instance, const Address& host, const std::string& password,
                 const uint8_t* connectData, size_t size, const ServerProof& proof = {});
    // Abandons a connection attempt or a connection without notice to the handler.
    void CancelConnect();
    bool IsConnected() const { return Connected; }
    // The session challenge of the connection (or the attempt) once the server answered: what the
    // client signs to prove a key of its own to it. None before.
    std::optional<SessionChallenge> Challenge() const;
    // The key the server of the connection proved; none before its answer or when it proved none.
    std::optional<crypto::PublicKey> ServerKey() const;
    // A guaranteed (ordered, reliable) or plain send to the server; false when not connected.
    bool Send(const uint8_t* data, size_t size, bool reliable = true);
    PlayerId OwnPlayer() const { return Own; }

    // Where broadcast queries go: the local network's broadcast address and this machine.
    std::vector<std::string> BroadcastTargets = {"255.255.255.255", "127.0.0.1"};

    struct Impl;

private:
    std::unique_ptr<Impl> P;
    std::atomic<bool> Running{false};
    std::atomic<bool> Connected{false};
    std::atomic<PlayerId> Own{0};
};

// Draws a random GUID (session instances).
Guid NewGuid();

}  // namespace platform::net
