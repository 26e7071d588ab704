#pragma once
// What a server gives the sources that are not its players yet, decided on the caller's clock without
// a socket (the session's network thread sends what it decides, net_session.cpp): answers to token
// requests and search queries, the token a connect must carry and room for it, and the session
// challenge a hello must give back.
//
// A server with a signing key answers a request with its source's cookie (the token, unsigned) until
// the source gives it back, which only a source that receives at its address can; only then does it
// sign. A forged source never sees its cookie, so no forged request buys a signature. A cookie costs
// a keyed hash and a datagram smaller than the request, and nothing is kept for it: it is given to
// every request, so that no flood of forged requests (even with a player's own address) can spend a
// budget a player needs (what a forger can aim at another address this way is less than he sends).
// The signed answers wait in a short queue that the network thread works through after it has
// served its players (SignaturesPerPass at a time); past SignaturesWaiting a request is dropped (its
// client asks again). What a source may have signed is bounded per address and port, per address
// and in all (below), so that addresses that do receive cannot make the server sign more than a
// small share of a core either.
//
// A server without a key answers at once, unsigned, within the budgets per address and port of
// ChallengesPerSecond / ChallengeBurst for tokens (net_session.h) and SearchAnswersPerSecond /
// SearchAnswerBurst for searches, each within a bound per address (SourcePortBudget::PortsPerAddress
// ports' worth) and, for the addresses the budgets do not hold, together.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"
#include "platform/net/room_making.h"
#include "platform/net/source_budget.h"

namespace platform::net {

// Search answers (of a server without a key) to one address and port: a burst, then a few a second (a
// browser asks once a second, and once more per listed host to measure its round trip); to all the
// addresses the budget does not hold, together, SearchStrangersPerSecond.
inline constexpr double SearchAnswersPerSecond = 4.0;
inline constexpr double SearchAnswerBurst = 12.0;
inline constexpr double SearchStrangersPerSecond = 2048.0;
// Signed answers (tokens and searches together): to one address and port SignedBurst, then
// SignedPerSecond (a client asks again every 250 ms while no answer comes, a browser once a second);
// to all the ports of an address SignedPortsPerAddress times as many; to everyone
// SignaturesPerSecond (as many again for a burst), about 6 % of a core at 64 µs a signature.
inline constexpr double SignedPerSecond = 4.0;
inline constexpr double SignedBurst = 8.0;
inline constexpr double SignedPortsPerAddress = 16.0;
inline constexpr double SignaturesPerSecond = 1024.0;
inline constexpr size_t SignaturesWaiting = 64;
inline constexpr size_t SignaturesPerPass = 16;

class ServerGate {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind : uint8_t { Token, Search };
    // A request as read: its kind, its source (IPv4 and port in network order, as ENet holds them),
    // the client's nonce, a search's client clock (sent back for its round trip) and the cookie the
    // request gave back (0: none).
    struct Request {
        Kind What = Kind::Token;
        uint32_t Address = 0;
        uint16_t Port = 0;
        Nonce ClientNonce{};
        uint32_t ClientClock = 0;
        uint32_t Cookie = 0;
    };
    enum class Reply {
        None,  // not answered
        Cookie,  // the source's cookie (Token), now
        Answer,  // a server without a key: the answer, unsigned, now
        Queued  // the signed answer waits for NextSigned
    };

    // A random secret (a server's).
    explicit ServerGate(bool signs) : Signs(signs) { }
    // The secrets of the tokens and of the room's counts given (tests and the fuzz target).
    ServerGate(bool signs, const ChallengeKey& key, const std::array<uint64_t, 2>& roomKey)
        : Signs(signs), Key(key), Room(roomKey)
    { }

    bool Signing() const { return Signs; }
    // What a request is answered with. Counts it against its source's budgets.
    Reply Take(const Request& request, Clock::time_point now);
    // Takes the oldest request whose signed answer waits; false when none does.
    bool NextSigned(Request& request);
    size_t SignedWaiting() const { return Waiting.size(); }

    // The source's token (also its cookie) and the session challenge of its nonce, at a time.
    uint32_t Token(uint32_t address, uint16_t port, Clock::time_point when) const
    {
        return Key.Token(address, port, when);
    }
    SessionChallenge Challenge(uint32_t address, uint16_t port, const Nonce& nonce, Clock::time_point when) const
    {
        return Key.Challenge(address, port, nonce, when);
    }
    // A connect carries its source's token of now or of the period before.
    bool AcceptsToken(uint32_t address, uint16_t port, uint32_t token, Clock::time_point now) const
    {
        return Key.Accepts(address, port, token, now);
    }
    // A hello gives back the session challenge its source was given for its nonce.
    bool AcceptsHello(uint32_t address, uint16_t port, const Nonce& nonce, const SessionChallenge& challenge,
                      Clock::time_point now) const
    {
        return Key.AcceptsChallenge(address, port, nonce, challenge, now);
    }
    // Room for a connect that carries its token, among the connections waiting now (room_making.h).
    RoomMaking::Decision MakeRoom(uint32_t address, const std::vector<WaitingConnection>& waiting, bool freeRoom,
                                  Clock::time_point now)
    {
        return Room.Connect(address, waiting, freeRoom, now);
    }

    // The budgets' tables, for a look at what they hold.
    const SourcePortBudget& UnsignedAnswers(Kind kind) const { return kind == Kind::Token ? Tokens : Searches; }
    const SourcePortBudget& SignedAnswers() const { return Signed; }

private:
    bool Signs;
    ChallengeKey Key;
    RoomMaking Room;
    SourcePortBudget Tokens{ChallengesPerSecond, ChallengeBurst, ChallengeStrangersPerSecond};
    SourcePortBudget Searches{SearchAnswersPerSecond, SearchAnswerBurst, SearchStrangersPerSecond};
    SourcePortBudget Signed{SignedPerSecond, SignedBurst, 0.0, SignedPortsPerAddress};
    SharedBudget AllSigned{SignaturesPerSecond, SignaturesPerSecond};
    std::deque<Request> Waiting;
};

}  // namespace platform::net
