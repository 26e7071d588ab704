#pragma once
// A player of the test's own making on a loopback address, through the transport itself: it fetches
// its token, connects and says hello under an identifier the test gives (one another player's
// program would send, or one copied from elsewhere). Only suites that link the game's network code
// include this.
#include <enet/enet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/network/client.h"
#include "game/network/master_client.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "support/raw_challenge.h"

namespace ulvax::test {

// Welcome is the server's answer to the hello (-1 before it came), Gone the end of the connection.
struct RawPlayer {
    RawHost Raw;
    ENetPeer* Peer = nullptr;
    std::vector<uint8_t> Hello;
    int Welcome = -1;
    bool Gone = false;

    RawPlayer(const char* from, uint16_t port, const std::string& identifier) : Raw(from, 1)
    {
        const ENetAddress to = Loopback("127.0.0.1", port);
        platform::net::wire::ChallengeAnswer answer;
        if (!Raw.Host || !ulvax::test::FetchChallenge(Raw.Host, to, answer))
            return;
        const auto data = EncodeConnectData(identifier, "");
        platform::net::wire::Hello h;
        h.Application = GameApplication;
        h.ConnectData.assign(data.begin(), data.end());
        Hello = HelloAfter(answer, h);
        Peer = enet_host_connect(Raw.Host, &to, platform::net::SessionChannels, answer.Token);
    }
    void Service()
    {
        ENetEvent ev;
        while (Raw.Host && enet_host_service(Raw.Host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_send(Peer, platform::net::ControlChannel,
                               enet_packet_create(Hello.data(), Hello.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                Gone = true;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                uint32_t code = 0;
                platform::net::PlayerId id = 0;
                if (ev.channelID == platform::net::ControlChannel &&
                    platform::net::wire::ReadWelcome(ev.packet->data, ev.packet->dataLength, code, id))
                    Welcome = int(code);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& message)
    {
        enet_peer_send(Peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    }
};

}  // namespace ulvax::test
