#pragma once
// The session's challenge for tests that drive ENet hosts of their own against the real server or
// client: a raw client fetches the token its connect must carry, a raw server answers every request
// (with a token it does not check). And such a raw host on a loopback address.
#include <enet/enet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"

namespace ulvax::test {

inline ENetAddress Loopback(const char* address, uint16_t port)
{
    ENetAddress a{};
    enet_address_set_host_ip(&a, address);
    a.port = port;
    return a;
}

// A transport host of the test's own on a loopback address, freed with the object.
struct RawHost {
    ENetHost* Host = nullptr;
    RawHost(const char* address, size_t peers)
    {
        ENetAddress at = Loopback(address, 0);
        Host = enet_host_create(&at, peers, platform::net::SessionChannels, 0, 0);
    }
    ~RawHost()
    {
        if (Host)
            enet_host_destroy(Host);  // no goodbye: its peers are reset where they are
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;
    // Services the host once without waiting; the events are dropped.
    void Service()
    {
        ENetEvent ev;
        while (enet_host_service(Host, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
    }
};

// ENet's connect command as a client's transport sends it, with `token` in its data field, as raw
// bytes: a test sends it from a socket of its own (a forged or replayed connect).
inline std::vector<uint8_t> ConnectDatagram(uint32_t token, uint32_t connectId, uint16_t sentTime = 1)
{
    struct {
        ENetProtocolHeader Header;
        ENetProtocolConnect Connect;
    } ENET_PACKED d{};
    d.Header.peerID =
        ENET_HOST_TO_NET_16(uint16_t(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    d.Header.sentTime = ENET_HOST_TO_NET_16(sentTime);
    d.Connect.header.command =
        uint8_t(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    d.Connect.header.channelID = 0xFF;
    d.Connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    d.Connect.incomingSessionID = d.Connect.outgoingSessionID = 0xFF;
    d.Connect.mtu = ENET_HOST_TO_NET_32(1392);
    d.Connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    d.Connect.channelCount = ENET_HOST_TO_NET_32(platform::net::SessionChannels);
    d.Connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
    d.Connect.packetThrottleAcceleration = d.Connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
    d.Connect.connectID = connectId;
    d.Connect.data = ENET_HOST_TO_NET_32(token);
    std::vector<uint8_t> bytes(sizeof d);
    std::memcpy(bytes.data(), &d, sizeof d);
    return bytes;
}

// Asks the server at `to` for its challenge's answer for the host's socket (the request again every
// 100 ms, and at once with the cookie a server with a key answers first): the token its connect
// must carry, the session challenge its hello gives back and the key the server proved; false when
// no sound answer came within a second.
inline bool FetchChallenge(ENetHost* host, const ENetAddress& to, platform::net::wire::ChallengeAnswer& answer)
{
    // One nonce for the fetch, asked again as a client does: an answer to an earlier request of it
    // counts, and whatever else arrives on the socket (what the server still sends to an earlier
    // connection) is passed over.
    static uint32_t fetches = 0;
    platform::net::Nonce nonce{};
    nonce[0] = 0x5E;
    const uint32_t fetch = ++fetches;
    std::memcpy(nonce.data() + 1, &fetch, sizeof fetch);
    uint32_t cookie = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const std::vector<uint8_t> request = platform::net::wire::WriteChallengeRequest(nonce, cookie);
        ENetBuffer out{const_cast<uint8_t*>(request.data()), request.size()};
        enet_socket_send(host->socket, &to, &out, 1);
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(host->socket, &wait, 100) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
            continue;
        uint8_t bytes[platform::net::wire::MaxChallengeAnswerSize + 1];
        ENetAddress from{};
        ENetBuffer in{bytes, sizeof bytes};
        const int got = enet_socket_receive(host->socket, &from, &in, 1);
        platform::net::Nonce answered{};
        uint32_t given = 0;
        if (got > 0 && platform::net::wire::ReadCookie(bytes, size_t(got), answered, given) && answered == nonce) {
            cookie = given;
            continue;
        }
        if (got > 0 && platform::net::wire::ReadChallengeAnswer(bytes, size_t(got), answer) &&
            answer.ClientNonce == nonce)
            return true;
    }
    return false;
}

inline bool FetchChallengeToken(ENetHost* host, const ENetAddress& to, uint32_t& token)
{
    platform::net::wire::ChallengeAnswer answer;
    if (!FetchChallenge(host, to, answer))
        return false;
    token = answer.Token;
    return true;
}

// The hello a client sends after that answer: it gives back the nonce and the session challenge, and
// goes sealed to the key the server proved (in the open to a server without one).
inline std::vector<uint8_t> HelloAfter(const platform::net::wire::ChallengeAnswer& answer,
                                       platform::net::wire::Hello hello)
{
    hello.ClientNonce = answer.ClientNonce;
    hello.Challenge = answer.Challenge;
    if (!answer.ServerKey)
        return platform::net::wire::WriteHello(hello);
    std::vector<uint8_t> sealed;
    platform::net::wire::WriteSealedHello(hello, *answer.ServerKey, sealed);
    return sealed;
}

// An intercept for a raw ENet server: answers challenge requests (unsigned, with a token and a
// challenge it does not check), leaves the rest to ENet.
inline int ENET_CALLBACK AnswerChallenges(ENetHost* host, ENetEvent*)
{
    platform::net::wire::ChallengeAnswer a;
    if (!platform::net::wire::ReadChallengeRequest(host->receivedData, host->receivedDataLength, a.ClientNonce))
        return 0;
    a.Token = 0x70CE7u;
    const std::vector<uint8_t> answer = platform::net::wire::WriteChallengeAnswer(a, nullptr);
    ENetBuffer out{const_cast<uint8_t*>(answer.data()), answer.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &out, 1);
    return 1;
}

// A signing key of the tests' own, the same for the same name (a server's or a host's).
inline platform::crypto::SigningKey TestKey(const std::string& name)
{
    platform::crypto::Seed seed{};
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < seed.size(); ++i) {
        h ^= uint8_t(i < name.size() ? name[i] : i);
        h *= 0x100000001B3ull;
        seed[i] = uint8_t(h >> 56) ^ uint8_t(name.size() * 31 + i);
    }
    for (char c : name) {
        h ^= uint8_t(c);
        h *= 0x100000001B3ull;
        seed[h % seed.size()] ^= uint8_t(h >> 24);
    }
    return platform::crypto::SigningKey::FromSeed(seed);
}

}  // namespace ulvax::test
