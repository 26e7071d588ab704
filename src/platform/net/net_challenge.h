#pragma once
// The server's stateless challenge: before a client connects, it asks for a token from the socket it
// will connect from, and its transport connect carries that token in the connect's 32-bit data field.
// The token is a keyed hash of the client's address and port and of the current period, so the
// server keeps nothing for a client until its connect comes back with a token only an address that
// receives could have read: connects from forged addresses never reach the transport's table.
// Beside the token the answer holds the session challenge: 16 bytes, a keyed hash of the same and of
// the client's fresh nonce. The client's hello gives it back, and what the client proves or seals for
// the server holds it: it names that one connection, so a copy is worth nothing on another.
// A server with a signing key first answers a request with the token alone, unsigned (a cookie): a
// request that gives it back comes from an address that receives, and only such a request is
// answered with the signed proof (server_gate.h). A token is never 0, which stands for none.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::net {

using Nonce = std::array<uint8_t, 16>;
using SessionChallenge = std::array<uint8_t, 16>;

// A token stays valid for one to two periods: a client's connect (with its resends) finishes well
// within that.
inline constexpr std::chrono::seconds ChallengePeriod{30};

class ChallengeKey {
public:
    ChallengeKey();  // a random secret
    explicit ChallengeKey(const std::array<uint64_t, 2>& secret) : Secret(secret) { }
    // The token of an address (IPv4 and port, network order as ENet holds them) at a time.
    uint32_t Token(uint32_t ipv4, uint16_t port, std::chrono::steady_clock::time_point when) const;
    // True when token is the address's token of the period of now or of the one before.
    bool Accepts(uint32_t ipv4, uint16_t port, uint32_t token, std::chrono::steady_clock::time_point now) const;
    // The session challenge of an address and a client's nonce at a time, and whether a challenge is
    // that of the period of now or of the one before.
    SessionChallenge Challenge(uint32_t ipv4, uint16_t port, const Nonce& nonce,
                               std::chrono::steady_clock::time_point when) const;
    bool AcceptsChallenge(uint32_t ipv4, uint16_t port, const Nonce& nonce, const SessionChallenge& challenge,
                          std::chrono::steady_clock::time_point now) const;

private:
    uint32_t TokenOfPeriod(uint32_t ipv4, uint16_t port, uint64_t period) const;
    SessionChallenge ChallengeOfPeriod(uint32_t ipv4, uint16_t port, const Nonce& nonce, uint64_t period) const;
    std::array<uint64_t, 2> Secret{};
};

// What a transport datagram asks of the host, read from its header: the datagram names no peer of
// the host (it is a connect, whose first command must be CONNECT), or it names a peer by index.
struct DatagramTarget {
    bool ToNewPeer = false;  // the header names no peer: only a connect may follow
    uint16_t PeerIndex = 0;  // otherwise the peer it is for
    bool IsConnect = false;  // ToNewPeer and a whole CONNECT command follows
    uint32_t ConnectData = 0;  // that command's data field (the token)
    uint32_t ConnectId = 0;  // and its connection ID (as ENet keeps it)
};
// False when the datagram is too short to hold a transport header.
bool ReadDatagramTarget(const uint8_t* data, size_t size, DatagramTarget& target);

// SipHash-2-4 of the bytes under a 128-bit key (the token's keyed hash).
uint64_t SipHash24(const std::array<uint64_t, 2>& key, const uint8_t* data, size_t size);

}  // namespace platform::net
