#pragma once
// The session's own packets: the hello a client sends on the control channel, the server's welcome,
// the enumeration query and answer datagrams, and the challenge a client asks for before it connects.
// Each reader takes the bytes as received and accepts only a packet of exactly its form (magic, sizes
// within their limits, nothing left over); the writers make what the readers accept.
//
// A server with a signing key proves itself in its answers: the challenge's answer and the
// enumeration's answer end with its public key and its signature over the whole answer before it (with
// a label of the answer's kind), and the answer holds the client's fresh nonce, so that a copy of an
// answer proves nothing to a later question. Such a server answers a request that gives back no
// cookie with the cookie alone (the source's token, unsigned: as cheap as reading the request), and
// signs only for a request that gives it back (its source receives at its address). A reader accepts an answer that carries a key only when
// the signature verifies. A client that joins a server with a key seals its hello to that key: what it
// says (its password, its connect data and the connection's session challenge) reaches that server
// alone, and holds for that one connection.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"

namespace platform::net::wire {

inline constexpr size_t WelcomeSize = 4 + 4 + 4;
inline constexpr size_t MaxSessionName = 63;
// A server's proof at an answer's end: a byte that says whether one follows, then the key and the
// signature.
inline constexpr size_t ProofSize = 1 + crypto::PublicKeySize + crypto::SignatureSize;
// The largest answer: magic, token, nonce, two GUIDs, two counts, the password flag, the name and the
// reserved bytes with their lengths, and the proof.
inline constexpr size_t MaxAnswerSize =
    4 + 4 + 16 + 16 + 16 + 4 + 4 + 1 + 1 + MaxSessionName + 2 + MaxReservedData + ProofSize;
// A query is padded with zeros to the size of the largest answer: the server answers only a query at
// least as large as its answer, so that a query with a forged source makes the game port send no more
// towards that source than it received.
inline constexpr size_t QuerySize = MaxAnswerSize;
// The challenge: a client asks with ChallengeRequestSize bytes from the socket it will connect from,
// the server answers with at most MaxChallengeAnswerSize bytes (never more than the request) holding
// the token its connect must carry and the session challenge its hello gives back.
inline constexpr size_t MaxChallengeAnswerSize = 4 + 16 + 4 + 16 + ProofSize;
inline constexpr size_t ChallengeRequestSize = MaxChallengeAnswerSize;
// The cookie answer: magic, the client's nonce and the cookie.
inline constexpr size_t CookieSize = 4 + 16 + 4;
// The sealed part of a hello: the session challenge, the password and the connect data with their
// lengths, sealed.
inline constexpr size_t MaxSealedHello = 16 + 1 + MaxPassword + 2 + MaxConnectData + crypto::SealOverhead;

struct Hello {
    Guid Application{};
    Guid Instance{};
    Nonce ClientNonce{};  // the nonce of the client's challenge request
    SessionChallenge Challenge{};  // the session challenge the server answered it with
    std::string Password;  // at most MaxPassword bytes
    std::vector<uint8_t> ConnectData;  // at most MaxConnectData bytes
};

// The hello in the open (to a server without a key); a longer password is cut to MaxPassword, connect
// data must fit MaxConnectData.
std::vector<uint8_t> WriteHello(const Hello& hello);
bool ReadHello(const uint8_t* data, size_t size, Hello& hello);
// The hello sealed to the server's key: the application, the instance and the nonce in the open, the
// rest sealed. False when the key cannot be sealed to.
bool WriteSealedHello(const Hello& hello, const crypto::PublicKey& to, std::vector<uint8_t>& out);
bool IsSealedHello(const uint8_t* data, size_t size);
// Reads a sealed hello and opens it with the server's key; false when it is not of its form or was
// not sealed to that key.
bool ReadSealedHello(const uint8_t* data, size_t size, const crypto::SigningKey& key, Hello& hello);
// The sealed part once opened (the challenge, the password, the connect data) into hello.
bool ReadHelloContent(const uint8_t* data, size_t size, Hello& hello);
std::vector<uint8_t> WriteHelloContent(const Hello& hello);

std::vector<uint8_t> WriteWelcome(uint32_t code, PlayerId id);
bool ReadWelcome(const uint8_t* data, size_t size, uint32_t& code, PlayerId& id);

// A datagram that begins with the query's magic is the session's own, whatever follows: a reader of
// the game port tells it from the transport's traffic by IsQuery before ReadQuery checks its form.
// The token is the client's (its clock, for the round trip), the nonce fresh for each query, the
// cookie the one the server gave the query's source (0: none).
std::vector<uint8_t> WriteQuery(const Guid& application, uint32_t token, const Nonce& nonce, uint32_t cookie = 0);
bool IsQuery(const uint8_t* data, size_t size);
bool ReadQuery(const uint8_t* data, size_t size, Guid& application, uint32_t& token, Nonce& nonce, uint32_t& cookie);
inline bool ReadQuery(const uint8_t* data, size_t size, Guid& application, uint32_t& token, Nonce& nonce)
{
    uint32_t cookie = 0;
    return ReadQuery(data, size, application, token, nonce, cookie);
}

// The answer to a query: the token and the nonce sent back and the server's description (its session
// name cut to MaxSessionName, its reserved bytes to MaxReservedData), signed with the key when one is
// given. Reading fills desc.ServerKey with the key of a proof that verifies; an answer whose proof
// does not verify is refused.
std::vector<uint8_t> WriteAnswer(uint32_t token, const Nonce& nonce, const AppDesc& desc,
                                 const crypto::SigningKey* key);
bool ReadAnswer(const uint8_t* data, size_t size, uint32_t& token, Nonce& nonce, AppDesc& desc);

// The challenge request (the client's nonce, echoed in the answer, and the cookie it was given, 0:
// none) and its answer. Like queries, a datagram that begins with either magic is the session's own
// (IsChallengeRequest, IsChallengeAnswer).
struct ChallengeAnswer {
    Nonce ClientNonce{};
    uint32_t Token = 0;
    SessionChallenge Challenge{};
    std::optional<crypto::PublicKey> ServerKey;  // when the answer was signed (and it verified)
};
std::vector<uint8_t> WriteChallengeRequest(const Nonce& nonce, uint32_t cookie = 0);
bool IsChallengeRequest(const uint8_t* data, size_t size);
bool ReadChallengeRequest(const uint8_t* data, size_t size, Nonce& nonce, uint32_t& cookie);
inline bool ReadChallengeRequest(const uint8_t* data, size_t size, Nonce& nonce)
{
    uint32_t cookie = 0;
    return ReadChallengeRequest(data, size, nonce, cookie);
}
std::vector<uint8_t> WriteChallengeAnswer(const ChallengeAnswer& answer, const crypto::SigningKey* key);
bool IsChallengeAnswer(const uint8_t* data, size_t size);
bool ReadChallengeAnswer(const uint8_t* data, size_t size, ChallengeAnswer& answer);

// The first four bytes of a query and of a challenge request, as a big-endian load reads them: what a
// server's kernel program sends to the strangers' socket (game_port.h).
uint32_t QueryMagicWord();
uint32_t ChallengeRequestMagicWord();

// The cookie a server with a key answers a token request or a query with until its source gives it
// back: the request's nonce and the cookie (never 0), unsigned. A datagram that begins with its
// magic is the session's own (IsCookie).
std::vector<uint8_t> WriteCookie(const Nonce& nonce, uint32_t cookie);
// The same in place (a server answers a flood of requests without allocating).
std::array<uint8_t, CookieSize> CookieBytes(const Nonce& nonce, uint32_t cookie);
bool IsCookie(const uint8_t* data, size_t size);
bool ReadCookie(const uint8_t* data, size_t size, Nonce& nonce, uint32_t& cookie);

}  // namespace platform::net::wire
