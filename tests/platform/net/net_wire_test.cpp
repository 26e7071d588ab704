// The session's own packets: what the writers make reads back as itself, and a packet of another
// form (a field over its limit, a byte missing or left over, a wrong magic) is refused. A signed
// answer reads back with its key, and one changed anywhere is refused; a sealed hello opens with its
// server's key only.
#include "platform/net/net_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::net;
namespace crypto = platform::crypto;

namespace {

const Guid WireApp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Nonce WireNonce = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                         0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

crypto::SigningKey KeyOf(uint8_t b)
{
    crypto::Seed seed;
    seed.fill(b);
    return crypto::SigningKey::FromSeed(seed);
}

std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t at)
{
    bytes[at] ^= 0x01;
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}
std::vector<uint8_t> Plus(std::vector<uint8_t> bytes, uint8_t extra)
{
    bytes.push_back(extra);
    return bytes;
}

}  // namespace

TEST(SessionPackets, HelloAndWelcomeReadBackAndBadFormsAreRefused)
{
    wire::Hello hello;
    hello.Application = WireApp;
    hello.ClientNonce = WireNonce;
    hello.Challenge.fill(0x33);
    hello.Password = std::string(70, 'p');  // cut to MaxPassword
    hello.ConnectData.assign(84, 7);
    const std::vector<uint8_t> bytes = wire::WriteHello(hello);
    wire::Hello read;
    ASSERT_TRUE(wire::ReadHello(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.Application, WireApp);
    EXPECT_EQ(read.Instance, Guid{});
    EXPECT_EQ(read.ClientNonce, WireNonce);
    EXPECT_EQ(read.Challenge, hello.Challenge);
    EXPECT_EQ(read.Password, std::string(MaxPassword, 'p'));
    EXPECT_EQ(read.ConnectData, hello.ConnectData);

    const size_t passwordAt = 4 + 16 + 16 + 16 + 16;
    std::vector<uint8_t> longPassword = bytes;
    longPassword[passwordAt] = uint8_t(MaxPassword + 1);
    longPassword.insert(longPassword.begin() + long(passwordAt + 1), 'p');
    wire::Hello empty;
    empty.Application = WireApp;
    std::vector<uint8_t> longData = wire::WriteHello(empty);
    longData[longData.size() - 2] = uint8_t((MaxConnectData + 1) & 0xFF);
    longData[longData.size() - 1] = uint8_t((MaxConnectData + 1) >> 8);
    longData.resize(longData.size() + MaxConnectData + 1);
    std::vector<uint8_t> wrongMagic = bytes;
    wrongMagic[3] = 'X';
    for (const std::vector<uint8_t>& bad :
         {Cut(bytes, 1), Plus(bytes, 0), longPassword, longData, wrongMagic, std::vector<uint8_t>{}}) {
        wire::Hello h;
        EXPECT_FALSE(wire::ReadHello(bad.data(), bad.size(), h)) << bad.size();
    }

    const std::vector<uint8_t> welcome = wire::WriteWelcome(5, 0x4B000002);
    uint32_t code = 0;
    PlayerId id = 0;
    ASSERT_TRUE(wire::ReadWelcome(welcome.data(), welcome.size(), code, id));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(id, 0x4B000002u);
    for (const std::vector<uint8_t>& bad : {Cut(welcome, 1), Plus(welcome, 0)})
        EXPECT_FALSE(wire::ReadWelcome(bad.data(), bad.size(), code, id));
}

// A hello sealed to a server's key opens with that key alone, as it was said; nothing of what it seals
// shows in its bytes, and a changed, cut or lengthened one, or a hello in the open, is refused.
TEST(SessionPackets, ASealedHelloOpensWithItsServersKeyAlone)
{
    const crypto::SigningKey server = KeyOf(1), other = KeyOf(2);
    wire::Hello hello;
    hello.Application = WireApp;
    hello.Instance.fill(9);
    hello.ClientNonce = WireNonce;
    hello.Challenge.fill(0x44);
    hello.Password = "secret word";
    hello.ConnectData = {'U', 'L', 'V', 'X', '-', '1', '2', '3', '4'};
    std::vector<uint8_t> sealed;
    ASSERT_TRUE(wire::WriteSealedHello(hello, server.Public(), sealed));
    EXPECT_TRUE(wire::IsSealedHello(sealed.data(), sealed.size()));
    const std::string text(sealed.begin(), sealed.end());
    EXPECT_EQ(text.find("secret word"), std::string::npos);
    EXPECT_EQ(text.find("ULVX-1234"), std::string::npos);

    wire::Hello read;
    ASSERT_TRUE(wire::ReadSealedHello(sealed.data(), sealed.size(), server, read));
    EXPECT_EQ(read.Application, WireApp);
    EXPECT_EQ(read.Instance, hello.Instance);
    EXPECT_EQ(read.ClientNonce, WireNonce);
    EXPECT_EQ(read.Challenge, hello.Challenge);
    EXPECT_EQ(read.Password, hello.Password);
    EXPECT_EQ(read.ConnectData, hello.ConnectData);

    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const crypto::SigningKey& Key;
    } refused[] = {
        {"another server's key", sealed, other},
        {"a changed sealed byte", Flipped(sealed, sealed.size() - 20), server},
        {"a changed sealed length", Flipped(sealed, 4 + 16 + 16 + 16), server},
        {"cut", Cut(sealed, 1), server},
        {"lengthened", Plus(sealed, 0), server},
        {"a hello in the open", wire::WriteHello(hello), server},
    };
    for (const auto& r : refused) {
        wire::Hello h;
        EXPECT_FALSE(wire::ReadSealedHello(r.Bytes.data(), r.Bytes.size(), r.Key, h)) << r.Name;
    }
    // No key of zeros is sealed to.
    std::vector<uint8_t> none;
    EXPECT_FALSE(wire::WriteSealedHello(hello, crypto::PublicKey{}, none));
}

TEST(SessionPackets, QueryAndAnswerReadBackAndBadFormsAreRefused)
{
    const std::vector<uint8_t> query = wire::WriteQuery(WireApp, 0xDEADBEEF, WireNonce);
    Guid app{};
    uint32_t token = 0;
    Nonce nonce{};
    ASSERT_TRUE(wire::IsQuery(query.data(), query.size()));
    ASSERT_TRUE(wire::ReadQuery(query.data(), query.size(), app, token, nonce));
    EXPECT_EQ(app, WireApp);
    EXPECT_EQ(token, 0xDEADBEEFu);
    EXPECT_EQ(nonce, WireNonce);
    // The cookie a query gives back reads back; none reads as 0.
    uint32_t cookie = 1;
    ASSERT_TRUE(wire::ReadQuery(query.data(), query.size(), app, token, nonce, cookie));
    EXPECT_EQ(cookie, 0u);
    const std::vector<uint8_t> withCookie = wire::WriteQuery(WireApp, 5, WireNonce, 0xC00C1E);
    ASSERT_TRUE(wire::ReadQuery(withCookie.data(), withCookie.size(), app, token, nonce, cookie));
    EXPECT_EQ(cookie, 0xC00C1Eu);
    EXPECT_EQ(withCookie.size(), query.size());
    // A short or long datagram with the magic is still the session's, but not a query it answers.
    for (const std::vector<uint8_t>& bad : {Cut(query, 1), Plus(query, 0), Flipped(withCookie, 4 + 16 + 4 + 16 + 4)}) {
        EXPECT_TRUE(wire::IsQuery(bad.data(), bad.size()));
        EXPECT_FALSE(wire::ReadQuery(bad.data(), bad.size(), app, token, nonce));
    }
    EXPECT_FALSE(wire::IsQuery(query.data(), 3));

    AppDesc desc;
    desc.Application = WireApp;
    desc.MaxPlayers = 12;
    desc.CurrentPlayers = 3;
    desc.PasswordRequired = true;
    desc.SessionName = std::string(80, 'n');  // cut to MaxSessionName
    desc.Reserved.assign(MaxReservedData + 10, 9);  // cut to MaxReservedData
    const crypto::SigningKey key = KeyOf(3);
    const std::vector<uint8_t> answer = wire::WriteAnswer(77, WireNonce, desc, &key);
    EXPECT_EQ(answer.size(), wire::MaxAnswerSize);
    EXPECT_LE(answer.size(), query.size());
    AppDesc read;
    ASSERT_TRUE(wire::ReadAnswer(answer.data(), answer.size(), token, nonce, read));
    EXPECT_EQ(token, 77u);
    EXPECT_EQ(nonce, WireNonce);
    EXPECT_EQ(read.Application, WireApp);
    EXPECT_EQ(read.MaxPlayers, 12u);
    EXPECT_EQ(read.CurrentPlayers, 3u);
    EXPECT_TRUE(read.PasswordRequired);
    EXPECT_EQ(read.SessionName, std::string(wire::MaxSessionName, 'n'));
    EXPECT_EQ(read.Reserved.size(), MaxReservedData);
    ASSERT_TRUE(read.ServerKey.has_value());
    EXPECT_EQ(*read.ServerKey, key.Public());

    // A signed answer changed in any part (its token, its nonce, its description, its key, its
    // signature) is refused.
    for (size_t at : {size_t(5), size_t(8), size_t(40), size_t(200), answer.size() - 90, answer.size() - 1}) {
        const std::vector<uint8_t> changed = Flipped(answer, at);
        AppDesc d;
        EXPECT_FALSE(wire::ReadAnswer(changed.data(), changed.size(), token, nonce, d)) << at;
    }

    // Unsigned: read without a key.
    desc.SessionName = "s";
    desc.Reserved.clear();
    const std::vector<uint8_t> small = wire::WriteAnswer(1, WireNonce, desc, nullptr);
    AppDesc unsigned_;
    ASSERT_TRUE(wire::ReadAnswer(small.data(), small.size(), token, nonce, unsigned_));
    EXPECT_FALSE(unsigned_.ServerKey.has_value());
    const size_t nameAt = 4 + 4 + 16 + 16 + 16 + 4 + 4 + 1;
    std::vector<uint8_t> longName = small;
    longName[nameAt] = uint8_t(wire::MaxSessionName + 1);
    longName.insert(longName.end() - 3, size_t(wire::MaxSessionName), 'n');
    std::vector<uint8_t> badFlag = small;
    badFlag.back() = 2;
    for (const std::vector<uint8_t>& bad : {Cut(small, 1), Plus(small, 0), longName, badFlag}) {
        AppDesc d;
        EXPECT_FALSE(wire::ReadAnswer(bad.data(), bad.size(), token, nonce, d)) << bad.size();
    }
}

// The challenge's request and answer: the answer, signed or not, is never larger than the request;
// it reads back with its key, and one changed anywhere is refused.
TEST(SessionPackets, ChallengeAnswersReadBackWithTheirKeyAndChangedOnesAreRefused)
{
    const std::vector<uint8_t> request = wire::WriteChallengeRequest(WireNonce);
    Nonce nonce{};
    uint32_t cookie = 1;
    ASSERT_TRUE(wire::ReadChallengeRequest(request.data(), request.size(), nonce, cookie));
    EXPECT_EQ(nonce, WireNonce);
    EXPECT_EQ(cookie, 0u);
    const std::vector<uint8_t> withCookie = wire::WriteChallengeRequest(WireNonce, 0xC00C1E);
    ASSERT_TRUE(wire::ReadChallengeRequest(withCookie.data(), withCookie.size(), nonce, cookie));
    EXPECT_EQ(cookie, 0xC00C1Eu);
    EXPECT_EQ(withCookie.size(), request.size());
    for (const std::vector<uint8_t>& bad :
         {Cut(request, 1), Plus(request, 0), Flipped(request, request.size() - 1), Flipped(withCookie, 4 + 16 + 4)})
        EXPECT_FALSE(wire::ReadChallengeRequest(bad.data(), bad.size(), nonce));

    wire::ChallengeAnswer a;
    a.ClientNonce = WireNonce;
    a.Token = 0x01020304;
    a.Challenge.fill(0x5C);
    const crypto::SigningKey key = KeyOf(4);
    for (const crypto::SigningKey* signer : {&key, static_cast<const crypto::SigningKey*>(nullptr)}) {
        const std::vector<uint8_t> answer = wire::WriteChallengeAnswer(a, signer);
        EXPECT_LE(answer.size(), request.size());
        wire::ChallengeAnswer read;
        ASSERT_TRUE(wire::ReadChallengeAnswer(answer.data(), answer.size(), read));
        EXPECT_EQ(read.ClientNonce, WireNonce);
        EXPECT_EQ(read.Token, a.Token);
        EXPECT_EQ(read.Challenge, a.Challenge);
        EXPECT_EQ(read.ServerKey.has_value(), signer != nullptr);
        if (signer) {
            EXPECT_EQ(*read.ServerKey, key.Public());
        }
        for (const std::vector<uint8_t>& bad : {Cut(answer, 1), Plus(answer, 0)})
            EXPECT_FALSE(wire::ReadChallengeAnswer(bad.data(), bad.size(), read));
    }
    const std::vector<uint8_t> signed_ = wire::WriteChallengeAnswer(a, &key);
    for (size_t at = 4; at < signed_.size(); at += 7) {
        const std::vector<uint8_t> changed = Flipped(signed_, at);
        wire::ChallengeAnswer read;
        EXPECT_FALSE(wire::ReadChallengeAnswer(changed.data(), changed.size(), read)) << at;
    }
}

// The cookie a server with a key answers first: it reads back, is smaller than either request it
// answers, and only its exact form with a cookie other than 0 is read.
TEST(SessionPackets, CookiesReadBackAndAreSmallerThanTheRequestsTheyAnswer)
{
    const std::vector<uint8_t> cookie = wire::WriteCookie(WireNonce, 0x0BADC0DE);
    EXPECT_EQ(cookie.size(), wire::CookieSize);
    EXPECT_LT(cookie.size(), wire::ChallengeRequestSize);
    EXPECT_LT(cookie.size(), wire::QuerySize);
    ASSERT_TRUE(wire::IsCookie(cookie.data(), cookie.size()));
    Nonce nonce{};
    uint32_t value = 0;
    ASSERT_TRUE(wire::ReadCookie(cookie.data(), cookie.size(), nonce, value));
    EXPECT_EQ(nonce, WireNonce);
    EXPECT_EQ(value, 0x0BADC0DEu);
    const std::vector<uint8_t> none = wire::WriteCookie(WireNonce, 0);
    for (const std::vector<uint8_t>& bad :
         {Cut(cookie, 1), Plus(cookie, 0), none, wire::WriteChallengeRequest(WireNonce)})
        EXPECT_FALSE(wire::ReadCookie(bad.data(), bad.size(), nonce, value)) << bad.size();
    EXPECT_FALSE(wire::IsCookie(cookie.data(), 3));
}
