// Every battle message a client takes from the server, by the size its kind has on the wire: the
// client's readers take a message of exactly that size (it reaches the object check and changes
// nothing for a ship that does not exist), and refuse a copy one byte short or one byte long in their
// own form: replication with its "size" log line, orders as malformed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/net_base.h"
#include "game/network/replication.h"
#include "game/network/ship_commands.h"
#include "tactical/fake_session.h"
#include "tactical/tactical_fixture.h"

namespace {

struct Kind {
    uint16_t Type;
    size_t Size;
};

// The replicated ship, device and motion messages and their sizes.
constexpr Kind ReplicationKinds[] = {
    {1050, 2},  {1051, 36}, {1052, 115}, {1060, 64}, {1061, 65}, {1062, 41}, {1064, 13},  {1076, 55},
    {1077, 8},  {1078, 5},  {1079, 4},   {1080, 75}, {1082, 56}, {1088, 9},  {1090, 7},   {1100, 5},
    {1105, 4},  {1110, 5},  {1112, 28},  {1120, 29}, {1121, 28}, {1122, 4},  {1123, 13},  {1124, 21},
    {1125, 22}, {1130, 8},  {1140, 8},   {1160, 8},  {1170, 8},  {1171, 8},  {1172, 4},   {1173, 4},
    {1174, 4},  {1190, 8},  {1191, 4},   {1200, 24}, {1201, 17}, {1210, 16}, {1211, 191}, {1220, 21},
    {1224, 5},  {1228, 5},  {1230, 7},   {1240, 6},  {1250, 6},  {1260, 6},  {1265, 5},   {1290, 7},
    {1300, 4},  {1310, 4},  {1320, 4},   {1330, 4},  {1340, 4},  {1350, 7},  {1360, 4},   {1370, 4},
};

// The orders to ships and devices and their sizes.
constexpr Kind OrderKinds[] = {
    {3003, 4}, {3008, 6}, {3010, 6}, {3020, 8}, {3030, 8}, {3040, 16}, {3050, 4},  {3055, 6}, {3056, 6},
    {3060, 5}, {3062, 5}, {3070, 6}, {3080, 5}, {3090, 6}, {3100, 7},  {3110, 39}, {3111, 6}, {3120, 6},
};

// A message of the kind's type naming object 0x7777 (none in the battle), zero-filled to the size.
std::vector<uint8_t> Message(uint16_t type, size_t size)
{
    std::vector<uint8_t> m(std::max<size_t>(size, 2), 0);
    m[0] = uint8_t(type);
    m[1] = uint8_t(type >> 8);
    if (size >= 4) {
        m[2] = 0x77;
        m[3] = 0x77;
    }
    return m;
}

class MessageSizes : public TacticalTest {
protected:
    // Whether the replication reader refused the message for its size (its log line says so).
    bool RefusedForSize(const std::vector<uint8_t>& m)
    {
        LogCapture log("message_sizes_" + std::to_string(m.size()));
        const ReplicaOutcome outcome = ApplyReplication(Scene.get(), Session, m.data(), m.size());
        const std::string line =
            "battle message " + std::to_string(MessageType(m.data(), m.size())) + " refused (size)";
        const bool said = log.Text().find(line) != std::string::npos;
        EXPECT_TRUE(!said || outcome == ReplicaOutcome::Refused);
        EXPECT_NE(outcome, ReplicaOutcome::NotReplication);
        return said;
    }

    FakeSession Client{false};
    GNetBase Session;
};

TEST_F(MessageSizes, ReplicationIsTakenAtItsSizeAndRefusedOneByteShortOrLong)
{
    for (const Kind& k : ReplicationKinds) {
        SCOPED_TRACE(k.Type);
        EXPECT_FALSE(RefusedForSize(Message(k.Type, k.Size)));
        // A message of one byte holds no type at all: the session refuses it before any reader.
        if (k.Size > 2) {
            EXPECT_TRUE(RefusedForSize(Message(k.Type, k.Size - 1)));
        }
        EXPECT_TRUE(RefusedForSize(Message(k.Type, k.Size + 1)));
    }
    EXPECT_EQ(Scene->ActiveShips.First, nullptr) << "nothing was made";
    EXPECT_EQ(Scene->ParkedShips.First, nullptr);
}

TEST_F(MessageSizes, OrdersAreTakenAtTheirSizeAndMalformedOneByteShortOrLong)
{
    for (const bool fromServer : {true, false}) {
        const CommandSender sender{fromServer, fromServer ? 0u : 0x4B000001u, fromServer ? -1 : 50};
        for (const Kind& k : OrderKinds) {
            SCOPED_TRACE(std::to_string(k.Type) + (fromServer ? " from the server" : " from a client"));
            const std::vector<uint8_t> sound = Message(k.Type, k.Size);
            const std::vector<uint8_t> shorter(sound.begin(), sound.end() - 1);
            std::vector<uint8_t> longer = sound;
            longer.push_back(0);
            // The server's own kinds from a client (and a client's request from the server) are malformed
            // whatever their size; every other one reaches the object, which is not there.
            const bool wrongWay = (k.Type == 3003 && fromServer) || (k.Type == 3055 && !fromServer);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), sound.data(), sound.size(), sender),
                      wrongWay ? CommandOutcome::Malformed : CommandOutcome::Unknown);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), shorter.data(), shorter.size(), sender), CommandOutcome::Malformed);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), longer.data(), longer.size(), sender), CommandOutcome::Malformed);
        }
    }
}

}  // namespace
