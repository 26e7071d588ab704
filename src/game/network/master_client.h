#pragma once
// GMasterClient: the connection to the master server that lists running servers. A hosting server
// registers its HostInfo there; a browsing client asks for the list (or for its favourites) and
// receives the servers' descriptions. Its own network client runs beside the session's; what the
// master sends is queued on the network thread and handled in Update on the main thread.
//
// Master messages (16-bit type first):
//   connect data (31 bytes): key byte, then the player identifier in 30 bytes; scrambled over 31
//   1000 server to master: the HostInfo wire form, then the host's public key and its signature over
//        the connection's session challenge and the wire form (host_registration.h)
//   1010 client to master (33 bytes): key byte, then a server identifier in 30 bytes (empty = all);
//        scrambled from the key byte over 31 bytes
//   1020 client to master (2 bytes): stop sending answers
//   1030 client to master (2 bytes): acknowledges a 2000 that asked for it
//   2000 master to client: u8 acknowledgement wanted, then the HostInfo wire form
//   2010 master to client (2 bytes): end of the list
//   2020 master to client (48 bytes): the session instance GUID of a server that went away, then its
//        listed identifier in 30 bytes (NUL-terminated): only the row of that server and session is
//        dropped. Earlier masters sent the GUID alone (18 bytes), which drops the row of that session.
//   2030 master to host (32 bytes): its listed identifier in 30 bytes (NUL-terminated): another
//        connection registered that key and took the host's row (another server holds its key file)
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/network/addresses.h"
#include "platform/crypto/signing_key.h"
#include "platform/net/net_session.h"

class GServer;

namespace mastermsg {
inline constexpr uint16_t Register = 1000;
inline constexpr uint16_t Query = 1010;
inline constexpr uint16_t Stop = 1020;
inline constexpr uint16_t Ack = 1030;
inline constexpr uint16_t Host = 2000;
inline constexpr uint16_t ListEnd = 2010;
inline constexpr uint16_t HostGone = 2020;
inline constexpr uint16_t ListingTaken = 2030;
inline constexpr size_t ListingTakenSize = 32;
inline constexpr size_t HostGoneSize = 48;
inline constexpr size_t HostGoneSessionOnlySize = 18;
inline constexpr size_t ConnectDataSize = 31;
inline constexpr size_t QuerySize = 33;
}  // namespace mastermsg

// The applications of the game sessions and of the master-server connection.
extern const platform::net::Guid GameApplication;
extern const platform::net::Guid MasterApplication;

// The opaque identifiers of this player (at most 29 characters): "ULVX-" and a keyed hash, under the
// player's secret key (drawn at random on first use and kept in the settings; $ULVAX_PLAYER_ID stands
// in for it when set), of what the identifier is for. A server the player joins receives the one
// made for the public key that server proved before the player said anything (the challenge's
// answer): the same there on every join, whichever way the player reached it (a row of the master's
// list or of the local search, a favourite, its typed address), and worth nothing on any other
// server (its operator cannot pass for the player elsewhere). It travels sealed to that key, so no
// other machine reads it. None of them shows the key or another.
using PlayerSecret = std::array<uint64_t, 2>;
// The player's secret as the identifiers use it (main thread: the first use draws and saves the key).
PlayerSecret CurrentPlayerSecret();
std::string PlayerIdentifierFor(const PlayerSecret& secret, const platform::crypto::PublicKey& serverKey);
std::string PlayerIdentifierFor(const platform::crypto::PublicKey& serverKey);
// What a browser's connection to the master at that address says it is (one for each master).
std::string MasterBrowserIdentifier(const NetAddress& master);

class GMasterClient : public platform::net::ClientHandler {
public:
    enum : int32_t { Waiting = 1, Connecting = 2, Connected = 3 };
    // A hosting server registers again this often (the master lets go of hosts that stop), and a
    // connection the master refused (it is full) is tried again after RetrySeconds.
    static constexpr float RefreshSeconds = 60.0f;
    static constexpr float RetrySeconds = 10.0f;

    GMasterClient();
    ~GMasterClient() override;

    // Addresses from the settings (Multiplay_MasterServerIP and ...Port, Multiplay_MasterClientPort);
    // the first connection attempt follows 0.5 s later.
    bool Init();
    void Update(float step);
    void OnAppMessage(const uint8_t* message, size_t size);
    bool Send(const uint8_t* message, size_t size);
    bool IsConnected() const { return State == Connected; }
    // The hosting server registers (again): a later takeover of its row is told anew.
    void Registered() { TakeoverTold = false; }
    // The session challenge of the connection to the master: what a registration is signed over.
    std::optional<platform::net::SessionChallenge> SessionChallenge() const { return Net.Challenge(); }

    std::atomic<int32_t> State{Waiting};
    float Timer = 0.5f;
    float RefreshTimer = RefreshSeconds;
    NetAddress MasterAddress;
    std::string Identifier;  // sent in the connect data (a hosting server's: its identity)
    bool ForHost = false;  // a hosting server's connection (set before Init)
    // The server whose connection this is (set before Init): the one asked to register when the
    // connection is made and every RefreshSeconds. A browser's connection asks no server, also when
    // its process hosts one.
    GServer* Host = nullptr;
    int TakeoversTold = 0;  // the takeovers of the host's row told so far

    // Network-thread side.
    void ConnectComplete(result::Code code) override;
    void EnumResponse(const platform::net::AppDesc&, const NetAddress&, uint32_t) override { }
    void Receive(const uint8_t* data, size_t size) override;
    void TerminateSession() override;

private:
    // The master says another connection of this host's key took its row: the operator is told once
    // for each registration of this host's that was taken (terminal and log).
    void ListingTakenOver(const uint8_t* m, size_t size);

    platform::net::Client Net;
    bool TakeoverTold = false;  // since the host's last registration
    std::mutex QueueLock;
    std::deque<std::vector<uint8_t>> Queue;
    std::atomic<bool> ConnectCompleted{false};
    std::atomic<bool> ConnectRefused{false};
    std::atomic<bool> Dropped{false};  // the connection ended (network thread), to be made again
};
