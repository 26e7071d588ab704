#pragma once
// One connection to the master server of tools/master, driven by the test over a transport host of
// its own on a loopback address: the challenge, the hello, then master messages (registrations signed
// with the test key of the connection's name, queries) and what the master sends back (rows, list
// ends, hosts gone).
#include <enet/enet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/network/host_info.h"
#include "game/network/host_registration.h"
#include "game/network/listed_identifier.h"
#include "game/network/master_client.h"
#include "game/network/net_message.h"
#include "platform/net/net_wire.h"
#include "support/raw_challenge.h"

namespace ulvax::test {

// The identity the test key of the name is listed under.
inline std::string TestIdentity(const std::string& name) { return ListedIdentifier(TestKey(name).Public()); }

// A host description for a registration: the identity of the name's test key, and a session GUID
// drawn from the name (so that hosts of different names hold different sessions).
inline HostInfo MasterRow(const std::string& name)
{
    HostInfo info;
    for (size_t i = 0; i < name.size(); ++i)
        info.Instance[i % 16] = uint8_t(info.Instance[i % 16] * 31 + uint8_t(name[i]) + 1);
    std::strncpy(info.Identifier, TestIdentity(name).c_str(), sizeof info.Identifier - 1);
    std::strcpy(info.HostText, "127.0.0.1");
    info.Port = 2302;
    std::strcpy(info.HostName, "Raw Host");
    return info;
}

// The session hello of a connection to the master under the identifier, after the master's answer.
inline std::vector<uint8_t> MasterHello(const platform::net::wire::ChallengeAnswer& answer,
                                        const std::string& identifier)
{
    uint8_t data[mastermsg::ConnectDataSize] = {0x37};
    std::strncpy(reinterpret_cast<char*>(data + 1), identifier.c_str(), 29);
    NetScramble(data, sizeof data);
    platform::net::wire::Hello h;
    h.Application = MasterApplication;
    h.ConnectData.assign(data, data + sizeof data);
    return HelloAfter(answer, h);
}

// A registration (1000) of the host description, signed with the key over a connection's challenge.
inline std::vector<uint8_t> MasterRegistration(const HostInfo& info, const platform::crypto::SigningKey& key,
                                               const platform::net::SessionChallenge& challenge)
{
    std::vector<uint8_t> m = {uint8_t(mastermsg::Register), uint8_t(mastermsg::Register >> 8)};
    std::vector<uint8_t> wire;
    WriteHostInfo(info, wire, 0x21);
    m.insert(m.end(), wire.begin(), wire.end());
    AppendRegistrationProof(m, key, challenge, wire.data(), wire.size());
    return m;
}

struct MasterPeer {
    RawHost Raw;
    ENetPeer* Peer = nullptr;
    std::vector<uint8_t> Hello;
    int Welcome = -1;  // the welcome's code; -1 before it came
    int Listed = 0;  // 2000 received
    int ListEnds = 0;  // 2010 received
    bool ListEnd = false;
    bool Gone = false;  // the master let the connection go
    std::vector<HostInfo> Rows;  // the rows received, read as the game reads them
    struct HostGone {
        std::array<uint8_t, 16> Instance;
        std::string Identifier;  // the listed identifier
    };
    std::vector<HostGone> HostsGone;  // the 2020s received

    std::string Name;  // its connect data's identifier, and the name of its test key
    platform::net::wire::ChallengeAnswer Answer;  // the master's answer to its challenge

    MasterPeer(const char* address, uint16_t port, const std::string& identifier) : Raw(address, 1), Name(identifier)
    {
        const ENetAddress to = Loopback("127.0.0.1", port);
        if (!Raw.Host || !FetchChallenge(Raw.Host, to, Answer))
            return;
        Hello = MasterHello(Answer, identifier);
        Peer = enet_host_connect(Raw.Host, &to, platform::net::SessionChannels, Answer.Token);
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
                Take(ev.channelID, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Take(uint8_t channel, const uint8_t* d, size_t n)
    {
        uint32_t code = 0;
        platform::net::PlayerId id = 0;
        const int type = n >= 2 ? d[0] | d[1] << 8 : 0;
        if (channel == platform::net::ControlChannel && platform::net::wire::ReadWelcome(d, n, code, id)) {
            Welcome = int(code);
        } else if (type == mastermsg::Host) {
            ++Listed;
            HostInfo info;
            if (n > 3 && ReadHostInfo(d + 3, n - 3, info))
                Rows.push_back(info);
        } else if (type == mastermsg::ListEnd) {
            ListEnd = true;
            ++ListEnds;
        } else if (type == mastermsg::HostGone && n == mastermsg::HostGoneSize) {
            HostGone gone;
            std::memcpy(gone.Instance.data(), d + 2, 16);
            gone.Identifier.assign(reinterpret_cast<const char*>(d + 18),
                                   strnlen(reinterpret_cast<const char*>(d + 18), 30));
            HostsGone.push_back(gone);
        }
    }
    void Send(const std::vector<uint8_t>& m)
    {
        enet_peer_send(Peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    // Registers the description signed with the test key of its name for its own connection.
    void Register(const HostInfo& info) { Send(MasterRegistration(info, TestKey(Name), Answer.Challenge)); }
    void Register(const std::string& name) { Register(MasterRow(name)); }
    // Asks for every host (an empty identifier) or for one listed identifier.
    void Query(const std::string& identifier = "")
    {
        uint8_t q[mastermsg::QuerySize] = {uint8_t(mastermsg::Query), uint8_t(mastermsg::Query >> 8), 0x44};
        std::strncpy(reinterpret_cast<char*>(q + 3), identifier.c_str(), 29);
        NetScramble(q + 2, 31);
        Send(std::vector<uint8_t>(q, q + sizeof q));
    }
    // Leaves with a goodbye, serviced until the master has it.
    void Leave()
    {
        enet_peer_disconnect(Peer, 0);
        for (int i = 0; i < 200 && !Gone; ++i) {
            Service();
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            enet_socket_wait(Raw.Host->socket, &wait, 5);
        }
    }
    void StopListening() { Send({uint8_t(mastermsg::Stop), uint8_t(mastermsg::Stop >> 8)}); }
    // True when a "host gone" named the session (and the listed identifier, when one is given).
    bool HeardGone(const std::array<uint8_t, 16>& instance, const std::string& listedAs = "") const
    {
        for (const auto& g : HostsGone)
            if (g.Instance == instance && (listedAs.empty() || g.Identifier == listedAs))
                return true;
        return false;
    }
};

}  // namespace ulvax::test
