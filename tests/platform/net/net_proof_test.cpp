// A server with a signing key: its challenge's answer and its enumeration answers prove the key, a
// client joins only a key it takes and seals its hello to it, and the server takes only hellos sealed
// to it and made for the connection they come on. Copies of its answers prove nothing later. It
// signs only for a source that gave back the cookie it was first answered with.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "session_fixture.h"
#include "support/loopback_sources.h"
#include "support/raw_challenge.h"

using namespace platform::net;
using namespace net_test;
namespace crypto = platform::crypto;

namespace {

std::shared_ptr<const crypto::SigningKey> SharedKey(const char* name)
{
    return std::make_shared<const crypto::SigningKey>(ulvax::test::TestKey(name));
}

// Proof options of a client that joins only the key given (any key when none) and says which key it
// was made for in its connect data.
Client::ServerProof Expecting(std::optional<crypto::PublicKey> expected)
{
    Client::ServerProof proof;
    proof.AcceptKey = [expected](const std::optional<crypto::PublicKey>& key) {
        return key.has_value() && (!expected || *key == *expected);
    };
    proof.MakeData = [](const std::optional<crypto::PublicKey>& key) {
        const std::string text = "for key " + std::to_string(key ? (*key)[0] : 0);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    return proof;
}

result::Code Join(Client& client, ClientLog& log, const Session& s, const Client::ServerProof& proof)
{
    const size_t before = log.Completions.size();
    EXPECT_TRUE(client.Connect(App, Guid{}, s.Where(), "", nullptr, 0, proof));
    EXPECT_TRUE(log.WaitFor([&] { return log.Completions.size() > before; }));
    std::lock_guard<std::mutex> hold(log.Lock);
    return log.Completions.size() > before ? log.Completions.back() : -1;
}

// A raw connection of the test's own: connects from the host (whose socket was given the answer) with
// the answer's token and sends the hello bytes (copies times in a row); the welcome's code (-1 when
// none came).
int RawHello(ulvax::test::RawHost& raw, uint16_t port, const wire::ChallengeAnswer& answer,
             const std::vector<uint8_t>& hello, int copies = 1)
{
    const ENetAddress to = ulvax::test::Loopback("127.0.0.1", port);
    ENetPeer* peer = enet_host_connect(raw.Host, &to, SessionChannels, answer.Token);
    int welcome = -1;
    for (int i = 0; i < 400 && welcome == -1; ++i) {
        ENetEvent ev;
        while (enet_host_service(raw.Host, &ev, 5) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                for (int c = 0; c < copies; ++c)
                    enet_peer_send(peer, ControlChannel,
                                   enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                uint32_t code = 0;
                PlayerId id = 0;
                if (ev.channelID == ControlChannel &&
                    wire::ReadWelcome(ev.packet->data, ev.packet->dataLength, code, id))
                    welcome = int(code);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    return welcome;
}

}  // namespace

TEST(ServerProof, AClientJoinsTheKeyItTakesAndItsHelloReachesThatServerAlone)
{
    const auto key = SharedKey("SERVER");
    Session s(0, "", key);
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);

    // The key it expects: joined; the connect data was made for that key and reached the server.
    ASSERT_EQ(Join(client, log, s, Expecting(key->Public())), 0);
    ASSERT_TRUE(client.ServerKey().has_value());
    EXPECT_EQ(*client.ServerKey(), key->Public());
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Created.size() == 1; }));
    {
        std::lock_guard<std::mutex> hold(s.Log.Lock);
        ASSERT_EQ(s.Log.ConnectData.size(), 1u);
        EXPECT_EQ(s.Log.ConnectData[0], "for key " + std::to_string(key->Public()[0]));
        // The challenge the server took from its hello is the one the client holds (what it may sign).
        ASSERT_TRUE(client.Challenge().has_value());
        EXPECT_EQ(s.Host.PlayerChallenge(s.Log.Created[0]), client.Challenge());
    }
    client.CancelConnect();

    // Another key expected (the server at that address is not the one listed): the attempt ends
    // before anything is said, and the server hears nothing of it.
    EXPECT_EQ(Join(client, log, s, Expecting(ulvax::test::TestKey("OTHER").Public())), OtherServerKey);
    EXPECT_EQ(*client.ServerKey(), key->Public());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> hold(s.Log.Lock);
        EXPECT_EQ(s.Log.ConnectData.size(), 1u);
    }

    // A server without a key proves none: a client that wants one does not join it.
    Session open;
    EXPECT_EQ(Join(client, log, open, Expecting(std::nullopt)), OtherServerKey);
    EXPECT_FALSE(client.ServerKey().has_value());
}

// Hellos the keyed server refuses: one in the open, one sealed to another key, and one sealed to it
// but made for another connection's challenge (replayed from another address); the server's handler
// never sees their connect data. The sealed hello made for its own connection is taken.
TEST(ServerProof, OnlyAHelloSealedToTheKeyForItsOwnConnectionIsTaken)
{
    const auto key = SharedKey("SERVER");
    Session s(0, "", key);
    ulvax::test::RawHost asker("127.0.0.1", 1);
    ASSERT_NE(asker.Host, nullptr);
    wire::ChallengeAnswer answer;
    ASSERT_TRUE(ulvax::test::FetchChallenge(asker.Host, ulvax::test::Loopback("127.0.0.1", s.Host.Port()), answer));
    ASSERT_TRUE(answer.ServerKey.has_value());
    EXPECT_EQ(*answer.ServerKey, key->Public());

    wire::Hello said;
    said.Application = App;
    said.ConnectData = {'r', 'a', 'w'};
    enum class Wrong { Open, OtherKey, OtherConnection };
    const struct {
        const char* Name;
        Wrong What;
    } refused[] = {
        {"a hello in the open", Wrong::Open},
        {"sealed to another key", Wrong::OtherKey},
        {"another connection's hello", Wrong::OtherConnection},
    };
    for (const auto& r : refused) {
        // Each connects with its own socket's token: only the hello is wrong.
        ulvax::test::RawHost probe("127.0.0.7", 1);
        wire::ChallengeAnswer own;
        ASSERT_TRUE(ulvax::test::FetchChallenge(probe.Host, ulvax::test::Loopback("127.0.0.1", s.Host.Port()), own));
        wire::ChallengeAnswer made = own;
        if (r.What == Wrong::Open)
            made.ServerKey.reset();
        else if (r.What == Wrong::OtherKey)
            made.ServerKey = ulvax::test::TestKey("OTHER").Public();
        else
            made = answer;  // the asker's, replayed from this address
        const int welcome = RawHello(probe, s.Host.Port(), own, ulvax::test::HelloAfter(made, said));
        EXPECT_NE(welcome, -1) << r.Name << ": told";
        EXPECT_NE(welcome, 0) << r.Name;
    }
    {
        std::lock_guard<std::mutex> hold(s.Log.Lock);
        EXPECT_TRUE(s.Log.ConnectData.empty());
    }
    // The client's own, made for its socket: taken.
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    EXPECT_EQ(Join(client, log, s, Expecting(key->Public())), 0);
}

// A connection that sends its hello several times in a row (all of them arrive before the server
// looks at the first) becomes one player: the server opens and asks about its hello once.
TEST(ServerProof, AHelloSentAgainOnTheSameConnectionMakesNoSecondPlayer)
{
    const auto key = SharedKey("SERVER");
    Session s(0, "", key);
    ulvax::test::RawHost raw("127.0.0.8", 1);
    ASSERT_NE(raw.Host, nullptr);
    wire::ChallengeAnswer answer;
    ASSERT_TRUE(ulvax::test::FetchChallenge(raw.Host, ulvax::test::Loopback("127.0.0.1", s.Host.Port()), answer));
    wire::Hello said;
    said.Application = App;
    said.ConnectData = {'t', 'w', 'i', 'c', 'e'};
    EXPECT_EQ(RawHello(raw, s.Host.Port(), answer, ulvax::test::HelloAfter(answer, said), 3), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard<std::mutex> hold(s.Log.Lock);
    EXPECT_EQ(s.Log.ConnectData.size(), 1u);
    EXPECT_EQ(s.Log.Created.size(), 1u);
}

// The enumeration answer carries the server's key. A fake at another address that answers the
// client's search with a copy of an answer the server gave it earlier (or with the copy's nonce made
// the client's) is not believed.
TEST(ServerProof, AnAnswerCopiedFromAnEarlierSearchIsNotBelieved)
{
    const auto key = SharedKey("SERVER");
    Session s(0, "", key);
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    ASSERT_TRUE(client.EnumHosts(App, s.Where(), 1, 0, 5000));
    ASSERT_TRUE(log.WaitFor([&] { return !log.Answers.empty(); }));
    {
        std::lock_guard<std::mutex> hold(log.Lock);
        ASSERT_TRUE(log.Answers[0].ServerKey.has_value());
        EXPECT_EQ(*log.Answers[0].ServerKey, key->Public());
    }

    // The fake asks the server itself (again with the cookie it is answered first), and keeps the
    // answer.
    ENetSocket fake = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(fake, ENET_SOCKET_NULL);
    ENetAddress fakeAt = ulvax::test::Loopback("127.0.0.9", 0);
    ASSERT_EQ(enet_socket_bind(fake, &fakeAt), 0);
    enet_socket_get_address(fake, &fakeAt);
    const auto receive = [&](std::vector<uint8_t>& bytes, ENetAddress& from) {
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(fake, &wait, 2000) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
            return false;
        bytes.assign(wire::QuerySize + 16, 0);
        ENetBuffer b{bytes.data(), bytes.size()};
        const int got = enet_socket_receive(fake, &from, &b, 1);
        bytes.resize(size_t(std::max(got, 0)));
        return got > 0;
    };
    Nonce earlier{};
    earlier.fill(0xEE);
    const std::vector<uint8_t> query = wire::WriteQuery(App, 1, earlier);
    ENetAddress server = ulvax::test::Loopback("127.0.0.1", s.Host.Port());
    ENetBuffer q{const_cast<uint8_t*>(query.data()), query.size()};
    enet_socket_send(fake, &server, &q, 1);
    std::vector<uint8_t> copy;
    ENetAddress from{};
    ASSERT_TRUE(receive(copy, from));
    Nonce cookieFor{};
    uint32_t cookie = 0;
    ASSERT_TRUE(wire::ReadCookie(copy.data(), copy.size(), cookieFor, cookie));
    const std::vector<uint8_t> again = wire::WriteQuery(App, 1, earlier, cookie);
    ENetBuffer q2{const_cast<uint8_t*>(again.data()), again.size()};
    enet_socket_send(fake, &server, &q2, 1);
    ASSERT_TRUE(receive(copy, from));
    {
        uint32_t token = 0;
        Nonce nonce{};
        AppDesc signedCopy;
        ASSERT_TRUE(wire::ReadAnswer(copy.data(), copy.size(), token, nonce, signedCopy));
        ASSERT_TRUE(signedCopy.ServerKey.has_value());
    }

    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "the copy with the client's nonce" : "the copy as it came");
        const size_t answers = log.Answers.size();
        ASSERT_TRUE(client.EnumHosts(App, {"127.0.0.9", fakeAt.port}, 1, 0, 1500));
        std::vector<uint8_t> asked;
        ASSERT_TRUE(receive(asked, from));
        uint32_t token = 0;
        Nonce nonce{};
        Guid app{};
        ASSERT_TRUE(wire::ReadQuery(asked.data(), asked.size(), app, token, nonce));
        std::vector<uint8_t> answer = copy;
        if (patched)
            std::memcpy(answer.data() + 8, nonce.data(), nonce.size());
        ENetBuffer a{answer.data(), answer.size()};
        enet_socket_send(fake, &from, &a, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::lock_guard<std::mutex> hold(log.Lock);
        EXPECT_EQ(log.Answers.size(), answers);
    }
    enet_socket_destroy(fake);
}

// Token requests and queries from 300 sources (as forged ones would come) are each answered with the
// source's cookie alone, smaller than the request; a guessed cookie gets the cookie again; a source
// that gives its cookie back gets the signed answer, whose token is that cookie.
TEST(ServerProof, StrangersGetACookieAndOnlyOneGivenBackIsSigned)
{
    const auto key = SharedKey("SERVER");
    Session s(0, "", key);
    ulvax::test::LoopbackSources sources;
    ASSERT_TRUE(sources.Ok());
    const auto source = [](uint32_t n) { return ulvax::test::LoopbackSources::Address(77, n); };
    const auto nonceOf = [](uint32_t n, bool search) {
        Nonce nonce{};
        std::memcpy(nonce.data(), &n, sizeof n);
        nonce[15] = search ? 1 : 0;
        return nonce;
    };
    const auto tokenRequest = [&](uint32_t n, uint32_t cookie) {
        return wire::WriteChallengeRequest(nonceOf(n, false), cookie);
    };
    const auto query = [&](uint32_t n, uint32_t cookie) { return wire::WriteQuery(App, 5, nonceOf(n, true), cookie); };
    constexpr uint32_t Sources = 300, Round = 25;  // a round's requests and answers fit the sockets
    std::vector<uint8_t> bytes;
    uint32_t to = 0;
    uint32_t cookies = 0, others = 0, tokenCookie = 0, searchCookie = 0;
    for (uint32_t first = 0; first < Sources; first += Round) {
        for (uint32_t n = first; n < first + Round; ++n) {
            sources.Send(source(n), s.Host.Port(), tokenRequest(n, 0));
            sources.Send(source(n), s.Host.Port(), query(n, 0));
        }
        while (cookies + others < 2 * (first + Round) && sources.Receive(bytes, to, 2000)) {
            Nonce nonce{};
            uint32_t cookie = 0;
            if (!wire::ReadCookie(bytes.data(), bytes.size(), nonce, cookie)) {
                ++others;
                continue;
            }
            ++cookies;
            uint32_t n = 0;
            std::memcpy(&n, nonce.data(), sizeof n);
            EXPECT_EQ(to, source(n)) << "a cookie to its own source";
            if (n == 0)
                (nonce[15] ? searchCookie : tokenCookie) = cookie;
        }
    }
    EXPECT_EQ(cookies, 2 * Sources);
    EXPECT_EQ(others, 0u) << "answers other than cookies";
    ASSERT_NE(tokenCookie, 0u);
    ASSERT_NE(searchCookie, 0u);
    EXPECT_EQ(tokenCookie, searchCookie) << "one source, one port: one cookie";

    // A guessed cookie: the cookie again.
    sources.Send(source(0), s.Host.Port(), tokenRequest(0, tokenCookie ^ 0x10000u));
    ASSERT_TRUE(sources.Receive(bytes, to, 2000));
    EXPECT_TRUE(wire::IsCookie(bytes.data(), bytes.size()));

    // Given back: signed, with the cookie as the token.
    sources.Send(source(0), s.Host.Port(), tokenRequest(0, tokenCookie));
    ASSERT_TRUE(sources.Receive(bytes, to, 2000));
    wire::ChallengeAnswer answer;
    ASSERT_TRUE(wire::ReadChallengeAnswer(bytes.data(), bytes.size(), answer));
    EXPECT_EQ(answer.ClientNonce, nonceOf(0, false));
    EXPECT_EQ(answer.Token, tokenCookie);
    ASSERT_TRUE(answer.ServerKey.has_value());
    EXPECT_EQ(*answer.ServerKey, key->Public());
    sources.Send(source(0), s.Host.Port(), query(0, searchCookie));
    ASSERT_TRUE(sources.Receive(bytes, to, 2000));
    uint32_t clock = 0;
    Nonce nonce{};
    AppDesc desc;
    ASSERT_TRUE(wire::ReadAnswer(bytes.data(), bytes.size(), clock, nonce, desc));
    EXPECT_EQ(nonce, nonceOf(0, true));
    EXPECT_EQ(clock, 5u);
    ASSERT_TRUE(desc.ServerKey.has_value());
    EXPECT_EQ(*desc.ServerKey, key->Public());
}
