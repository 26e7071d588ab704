// The session's own packets: what the writers make reads back as itself, and a packet of another
// form (a field over its limit, a byte missing or left over, a wrong magic) is refused.
#include "platform/net/net_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::net;

namespace {

const Guid WireApp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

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
    hello.Password = std::string(70, 'p');  // cut to MaxPassword
    hello.ConnectData.assign(84, 7);
    const std::vector<uint8_t> bytes = wire::WriteHello(hello);
    wire::Hello read;
    ASSERT_TRUE(wire::ReadHello(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.Application, WireApp);
    EXPECT_EQ(read.Instance, Guid{});
    EXPECT_EQ(read.Password, std::string(MaxPassword, 'p'));
    EXPECT_EQ(read.ConnectData, hello.ConnectData);

    std::vector<uint8_t> longPassword = bytes;
    longPassword[36] = uint8_t(MaxPassword + 1);
    longPassword.insert(longPassword.begin() + 37, 'p');
    std::vector<uint8_t> longData = wire::WriteHello(wire::Hello{WireApp, {}, "", {}});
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

TEST(SessionPackets, QueryAndAnswerReadBackAndBadFormsAreRefused)
{
    const std::vector<uint8_t> query = wire::WriteQuery(WireApp, 0xDEADBEEF);
    Guid app{};
    uint32_t token = 0;
    ASSERT_TRUE(wire::IsQuery(query.data(), query.size()));
    ASSERT_TRUE(wire::ReadQuery(query.data(), query.size(), app, token));
    EXPECT_EQ(app, WireApp);
    EXPECT_EQ(token, 0xDEADBEEFu);
    // A short or long datagram with the magic is still the session's, but not a query it answers.
    for (const std::vector<uint8_t>& bad : {Cut(query, 1), Plus(query, 0)}) {
        EXPECT_TRUE(wire::IsQuery(bad.data(), bad.size()));
        EXPECT_FALSE(wire::ReadQuery(bad.data(), bad.size(), app, token));
    }
    EXPECT_FALSE(wire::IsQuery(query.data(), 3));

    AppDesc desc;
    desc.Application = WireApp;
    desc.MaxPlayers = 12;
    desc.CurrentPlayers = 3;
    desc.PasswordRequired = true;
    desc.SessionName = std::string(80, 'n');  // cut to MaxSessionName
    desc.Reserved.assign(MaxReservedData + 10, 9);  // cut to MaxReservedData
    const std::vector<uint8_t> answer = wire::WriteAnswer(77, desc);
    EXPECT_EQ(answer.size(), wire::MaxAnswerSize);
    AppDesc read;
    ASSERT_TRUE(wire::ReadAnswer(answer.data(), answer.size(), token, read));
    EXPECT_EQ(token, 77u);
    EXPECT_EQ(read.Application, WireApp);
    EXPECT_EQ(read.MaxPlayers, 12u);
    EXPECT_EQ(read.CurrentPlayers, 3u);
    EXPECT_TRUE(read.PasswordRequired);
    EXPECT_EQ(read.SessionName, std::string(wire::MaxSessionName, 'n'));
    EXPECT_EQ(read.Reserved.size(), MaxReservedData);

    desc.SessionName = "s";
    desc.Reserved.clear();
    const std::vector<uint8_t> small = wire::WriteAnswer(1, desc);
    std::vector<uint8_t> longName = small;
    longName[4 + 4 + 16 + 16 + 4 + 4 + 1] = uint8_t(wire::MaxSessionName + 1);
    longName.insert(longName.end() - 2, size_t(wire::MaxSessionName), 'n');
    for (const std::vector<uint8_t>& bad : {Cut(small, 1), Plus(small, 0), longName}) {
        AppDesc d;
        EXPECT_FALSE(wire::ReadAnswer(bad.data(), bad.size(), token, d)) << bad.size();
    }
}
