#pragma once
// The session's own packets: the hello a client sends on the control channel, the server's welcome,
// the enumeration query and answer datagrams, and the challenge a client asks for before it connects. Each reader takes the bytes as received and accepts
// only a packet of exactly its form (magic, sizes within their limits, nothing left over); the
// writers make what the readers accept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/net_session.h"

namespace platform::net::wire {

inline constexpr size_t WelcomeSize = 4 + 4 + 4;
inline constexpr size_t MaxSessionName = 63;
// The largest answer: magic, token, two GUIDs, two counts, the password flag, the name and the
// reserved bytes with their lengths.
inline constexpr size_t MaxAnswerSize = 4 + 4 + 16 + 16 + 4 + 4 + 1 + 1 + MaxSessionName + 2 + MaxReservedData;
// A query is padded with zeros to the size of the largest answer: the server answers only a query at
// least as large as its answer, so that a query with a forged source makes the game port send no more
// towards that source than it received.
inline constexpr size_t QuerySize = MaxAnswerSize;
// The challenge: a client asks with ChallengeRequestSize bytes from the socket it will connect from,
// the server answers with ChallengeAnswerSize bytes (never more than the request) holding the token
// its connect must carry.
inline constexpr size_t ChallengeRequestSize = 4 + 4 + 8;
inline constexpr size_t ChallengeAnswerSize = 4 + 4 + 4;
static_assert(ChallengeAnswerSize <= ChallengeRequestSize);

struct Hello {
    Guid Application{};
    Guid Instance{};
    std::string Password;  // at most MaxPassword bytes
    std::vector<uint8_t> ConnectData;  // at most MaxConnectData bytes
};

// The hello; a longer password is cut to MaxPassword, connect data must fit MaxConnectData.
std::vector<uint8_t> WriteHello(const Hello& hello);
bool ReadHello(const uint8_t* data, size_t size, Hello& hello);

std::vector<uint8_t> WriteWelcome(uint32_t code, PlayerId id);
bool ReadWelcome(const uint8_t* data, size_t size, uint32_t& code, PlayerId& id);

// A datagram that begins with the query's magic is the session's own, whatever follows: a reader of
// the game port tells it from the transport's traffic by IsQuery before ReadQuery checks its form.
std::vector<uint8_t> WriteQuery(const Guid& application, uint32_t token);
bool IsQuery(const uint8_t* data, size_t size);
bool ReadQuery(const uint8_t* data, size_t size, Guid& application, uint32_t& token);

// The answer to a query: the token sent back and the server's description (its session name cut to
// MaxSessionName, its reserved bytes to MaxReservedData).
std::vector<uint8_t> WriteAnswer(uint32_t token, const AppDesc& desc);
bool ReadAnswer(const uint8_t* data, size_t size, uint32_t& token, AppDesc& desc);

// The challenge request (the client's nonce, echoed in the answer) and its answer. Like queries, a
// datagram that begins with either magic is the session's own (IsChallengeRequest, IsChallengeAnswer).
std::vector<uint8_t> WriteChallengeRequest(uint32_t nonce);
bool IsChallengeRequest(const uint8_t* data, size_t size);
bool ReadChallengeRequest(const uint8_t* data, size_t size, uint32_t& nonce);
std::vector<uint8_t> WriteChallengeAnswer(uint32_t nonce, uint32_t token);
bool IsChallengeAnswer(const uint8_t* data, size_t size);
bool ReadChallengeAnswer(const uint8_t* data, size_t size, uint32_t& nonce, uint32_t& token);

}  // namespace platform::net::wire
