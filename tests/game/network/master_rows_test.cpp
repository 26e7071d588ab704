// The master server's reading and writing of a host's row (tools/master/host_wire.h) against the
// game's own HostInfo wire form, and the identity that stands for a server's key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/network/host_info.h"
#include "game/network/listed_identifier.h"
#include "host_wire.h"
#include "support/raw_challenge.h"

namespace {

HostInfo FullRow()
{
    HostInfo h;
    for (size_t i = 0; i < h.Instance.size(); ++i)
        h.Instance[i] = uint8_t(0xA0 + i);
    std::memset(h.Identifier, 'I', sizeof h.Identifier - 1);
    std::memset(h.HostText, 'T', sizeof h.HostText - 1);
    h.Port = 0x01020304;
    std::memset(h.HostName, 'N', sizeof h.HostName - 1);
    std::memset(h.HostDescr, 'D', sizeof h.HostDescr - 1);
    h.Version = 0x0506;
    std::memset(h.ModName, 'M', sizeof h.ModName - 1);
    h.PasswordRequired = 1;
    h.Dedicated = 1;
    h.GameState = 2;
    std::memset(h.GameType, 'Y', sizeof h.GameType - 1);
    std::memset(h.GameName, 'G', sizeof h.GameName - 1);
    h.MaxPlayers = 12;
    h.CurrentPlayers = 3;
    return h;
}

}  // namespace

// What the game writes, the master reads and writes back byte for byte (a full row and an empty one).
TEST(MasterRows, TheGamesWireFormReadsAndWritesBackUnchanged)
{
    for (const HostInfo& h : {FullRow(), HostInfo{}}) {
        std::vector<uint8_t> wire;
        WriteHostInfo(h, wire, 0x5A);
        HostWire row;
        ASSERT_TRUE(ReadHostWire(wire.data(), wire.size(), row));
        EXPECT_EQ(row.Instance, h.Instance);
        EXPECT_EQ(row.Identifier, std::string(h.Identifier));
        EXPECT_EQ(row.HostDescr, std::string(h.HostDescr));
        EXPECT_EQ(WriteHostWire(row), wire);
    }
    std::vector<uint8_t> full;
    WriteHostInfo(FullRow(), full, 0x5A);
    EXPECT_EQ(full.size(), MaxHostWire);
}

// Every cut of a row, a byte too many, a text that does not end inside its field: refused.
TEST(MasterRows, ARowThatDoesNotHoldTogetherIsRefused)
{
    std::vector<uint8_t> wire;
    WriteHostInfo(FullRow(), wire, 0x11);
    HostWire row;
    for (size_t n = 0; n < wire.size(); ++n)
        EXPECT_FALSE(ReadHostWire(wire.data(), n, row)) << n;
    std::vector<uint8_t> longer = wire;
    longer.push_back(0);
    EXPECT_FALSE(ReadHostWire(longer.data(), longer.size(), row));

    // An identifier of 30 characters (no room for its end): the bytes after it are read as the rest.
    HostInfo small;
    std::vector<uint8_t> plain;
    WriteHostInfo(small, plain, 0);  // key 0 scrambles with 0, 0xAA, 0x54, ...
    std::vector<uint8_t> unscrambled = plain;
    uint8_t key = 0;
    for (size_t i = 1; i < unscrambled.size(); ++i, key = uint8_t(key + 0xAA))
        unscrambled[i] ^= key;
    std::vector<uint8_t> bad(unscrambled.begin(), unscrambled.begin() + 17);
    bad.insert(bad.end(), 30, 'X');
    bad.insert(bad.end(), unscrambled.begin() + 18, unscrambled.end());
    key = 0;
    for (size_t i = 1; i < bad.size(); ++i, key = uint8_t(key + 0xAA))
        bad[i] ^= key;
    EXPECT_FALSE(ReadHostWire(bad.data(), bad.size(), row));
    EXPECT_TRUE(ReadHostWire(plain.data(), plain.size(), row));
}

// A server's identity: its form, one for each key, and never the key or a part of it.
TEST(MasterRows, AServersIdentityStandsForOneKeyWithoutShowingIt)
{
    const platform::crypto::SigningKey key = ulvax::test::TestKey("ONE"), other = ulvax::test::TestKey("TWO");
    const std::string listed = ListedIdentifier(key.Public());
    EXPECT_TRUE(IsListedIdentifier(listed)) << listed;
    EXPECT_EQ(listed.size(), ListedIdentifierLength);
    EXPECT_LT(listed.size(), sizeof(HostInfo::Identifier));
    EXPECT_EQ(ListedIdentifier(ulvax::test::TestKey("ONE").Public()), listed);
    EXPECT_NE(ListedIdentifier(other.Public()), listed);
    platform::crypto::PublicKey nearly = key.Public();
    nearly[31] ^= 1;
    EXPECT_NE(ListedIdentifier(nearly), listed);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", key.Public()[0], key.Public()[1], key.Public()[2],
                  key.Public()[3]);
    EXPECT_EQ(listed.find(hex), std::string::npos);

    const struct {
        const char* Text;
        bool Listed;
    } forms[] = {
        {"#0123456789ABCDEF0123456789AB", true},   {"#0123456789abcdef0123456789ab", true},
        {"#0123456789ABCDEF0123456789A", false},  // one short
        {"#0123456789ABCDEF0123456789ABC", false},  // one long
        {"#0123456789ABCDEF0123456789AG", false},  {"X0123456789ABCDEF0123456789AB", false},
        {"ULVX-0123456789ABCDEF", false},          {"", false},
    };
    for (const auto& f : forms)
        EXPECT_EQ(IsListedIdentifier(f.Text), f.Listed) << f.Text;
}
