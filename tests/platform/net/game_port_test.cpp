// A server's game port over loopback: the session's requests reach the strangers' socket and every
// other datagram the transport's; a port that any socket holds is refused, even by a second game
// port that could share it; datagrams read and sent in batches keep their bytes, sizes and sources.
#include "platform/net/game_port.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/net/datagram_batch.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"

using namespace platform::net;

namespace {

const uint32_t Loopback = htonl(INADDR_LOOPBACK);

// A game port's two sockets, closed at the end.
struct Port {
    ENetHost* Host = nullptr;
    int Strangers = -1;
    bool Bound = false;
    explicit Port(uint16_t port)
    {
        enet_initialize();
        Host = enet_host_create(nullptr, 1, 1, 0, 0);
        Bound = Host && BindGamePort(Host, {Loopback, port}, Strangers);
    }
    ~Port()
    {
        if (Strangers >= 0)
            close(Strangers);
        if (Host)
            enet_host_destroy(Host);
    }
    uint16_t Number() const { return Host->address.port; }
};

// A plain socket on loopback (port 0: any).
int PlainSocket(uint16_t port = 0)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Loopback;
    a.sin_port = htons(port);
    if (s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

uint16_t PortOf(int socket)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

void SendTo(int from, uint16_t port, const std::vector<uint8_t>& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Loopback;
    to.sin_port = htons(port);
    ASSERT_EQ(sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              ssize_t(bytes.size()));
}

// Every datagram that came to the socket within a moment, in order.
std::vector<std::vector<uint8_t>> Received(int socket)
{
    std::vector<std::vector<uint8_t>> got;
    pollfd p{socket, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        std::vector<uint8_t> b(4096);
        const ssize_t n = recv(socket, b.data(), b.size(), MSG_DONTWAIT);
        if (n < 0)
            break;
        b.resize(size_t(n));
        got.push_back(b);
    }
    return got;
}

}  // namespace

TEST(GamePort, TheSessionsRequestsReachTheStrangersSocketAndEverythingElseTheTransports)
{
    Port port(0);
    ASSERT_TRUE(port.Bound);
    ASSERT_GE(port.Strangers, 0) << "the system refused the program: the port is the transport's alone";
    const Nonce nonce{};
    const std::vector<uint8_t> query = wire::WriteQuery({}, 1, nonce);
    const std::vector<uint8_t> request = wire::WriteChallengeRequest(nonce, 7);
    const std::vector<uint8_t> shortQuery(query.begin(), query.begin() + 4);  // a magic alone is enough
    const std::vector<uint8_t> cookie = wire::WriteCookie(nonce, 9);  // another magic of the session's
    const std::vector<uint8_t> transport = {0x0F, 0xFF, 0x00, 0x01, 0x82, 0xFF, 0x00, 0x01};  // a connect's header
    const std::vector<uint8_t> tiny = {'U', 'L', 'V'};  // shorter than a magic
    const std::vector<uint8_t> empty;
    const int from = PlainSocket();
    ASSERT_GE(from, 0);
    for (const auto* d : {&query, &request, &shortQuery, &cookie, &transport, &tiny, &empty})
        SendTo(from, port.Number(), *d);
    using Datagrams = std::vector<std::vector<uint8_t>>;
    EXPECT_EQ(Received(port.Strangers), (Datagrams{query, request, shortQuery}));
    EXPECT_EQ(Received(port.Host->socket), (Datagrams{cookie, transport, tiny, empty}));
    close(from);
}

TEST(GamePort, APortAnySocketHoldsIsRefused)
{
    const int holder = PlainSocket();
    ASSERT_GE(holder, 0);
    EXPECT_FALSE(Port(PortOf(holder)).Bound) << "a port held by a socket that does not share it";
    close(holder);

    uint16_t number = 0;
    {
        Port first(0);
        ASSERT_TRUE(first.Bound);
        number = first.Number();
        EXPECT_FALSE(Port(number).Bound) << "a port held by another game port, whose sockets share it";
        Port other(0);
        ASSERT_TRUE(other.Bound);
        EXPECT_NE(other.Number(), number) << "a free port the system chose";
    }
    EXPECT_TRUE(Port(number).Bound) << "the port once the game port closed";
}

// 70 datagrams of sizes 1 to 70 and one of 150 sent through a batch of 64, read by batches of 64 of at
// most 100 bytes: 64, then 7, each with its bytes and its source; the long one cut to 101 bytes.
TEST(GamePort, BatchesKeepEachDatagramsBytesAndSource)
{
    const int to = PlainSocket(), from = PlainSocket();
    ASSERT_GE(to, 0);
    ASSERT_GE(from, 0);
    std::vector<std::vector<uint8_t>> sent;
    for (size_t n = 1; n <= 70; ++n)
        sent.push_back(std::vector<uint8_t>(n, uint8_t(n)));
    sent.push_back(std::vector<uint8_t>(150, 0xEE));
    DatagramsOut out(64, 200);
    out.SetSocket(from);
    for (const auto& d : sent)
        out.Add(Loopback, PortOf(to), d.data(), d.size());
    EXPECT_EQ(out.Waiting(), sent.size() - 64) << "a full batch goes at once";
    out.Flush();
    EXPECT_EQ(out.Waiting(), 0u);

    DatagramsIn in(64, 100);
    pollfd p{to, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 1000), 0);
    size_t at = 0;
    for (const size_t expected : {size_t(64), size_t(7)}) {
        const size_t read = in.Read(to);
        ASSERT_EQ(read, expected);
        for (size_t i = 0; i < read; ++i, ++at) {
            const DatagramsIn::Datagram d = in[i];
            const std::vector<uint8_t> bytes(d.Data, d.Data + d.Size);
            const size_t whole = std::min<size_t>(sent[at].size(), 101);
            EXPECT_EQ(bytes, std::vector<uint8_t>(sent[at].begin(), sent[at].begin() + long(whole))) << at;
            EXPECT_EQ(d.Address, Loopback);
            EXPECT_EQ(d.Port, PortOf(from));
        }
    }
    EXPECT_EQ(in.Read(to), 0u) << "nothing left, and no wait for more";
    close(to);
    close(from);
}
