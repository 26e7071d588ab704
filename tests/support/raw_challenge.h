#pragma once
// The session's challenge for tests that drive ENet hosts of their own against the real server or
// client: a raw client fetches the token its connect must carry, a raw server answers every request
// (with a token it does not check). And such a raw host on a loopback address.
#include <enet/enet.h>

#include <cstdint>
#include <vector>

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

// Asks the server at `to` for the token of the host's socket (the request again every 100 ms);
// false when none came within a second.
inline bool FetchChallengeToken(ENetHost* host, const ENetAddress& to, uint32_t& token)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::vector<uint8_t> request =
            platform::net::wire::WriteChallengeRequest(0x5EED0000u + uint32_t(attempt));
        ENetBuffer out{const_cast<uint8_t*>(request.data()), request.size()};
        enet_socket_send(host->socket, &to, &out, 1);
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(host->socket, &wait, 100) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
            continue;
        uint8_t answer[64];
        ENetAddress from{};
        ENetBuffer in{answer, sizeof answer};
        const int got = enet_socket_receive(host->socket, &from, &in, 1);
        uint32_t nonce = 0;
        if (got > 0 && platform::net::wire::ReadChallengeAnswer(answer, size_t(got), nonce, token))
            return true;
    }
    return false;
}

// An intercept for a raw ENet server: answers challenge requests, leaves the rest to ENet.
inline int ENET_CALLBACK AnswerChallenges(ENetHost* host, ENetEvent*)
{
    uint32_t nonce = 0;
    if (!platform::net::wire::ReadChallengeRequest(host->receivedData, host->receivedDataLength, nonce))
        return 0;
    const std::vector<uint8_t> answer = platform::net::wire::WriteChallengeAnswer(nonce, 0x70CE7u);
    ENetBuffer out{const_cast<uint8_t*>(answer.data()), answer.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &out, 1);
    return 1;
}

}  // namespace ulvax::test
