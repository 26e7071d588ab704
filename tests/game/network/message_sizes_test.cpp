// The table of message kinds walked kind by kind: every battle message is taken by its reader at the
// size the table gives it (it reaches the object check and changes nothing for a ship that does not
// exist), and refused one byte short or one byte long in the reader's own form (replication and the
// battle's other events with their "size" log line, orders as malformed); the session's direction
// filter says for every kind what the table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/battle_messages.h"
#include "game/network/net_base.h"
#include "game/network/replication.h"
#include "game/network/ship_commands.h"
#include "tactical/fake_session.h"
#include "tactical/net/message_kinds.h"
#include "tactical/tactical_fixture.h"

namespace {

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

// The kinds of one reader (or two).
std::vector<MessageKind> KindsOf(MessageReader reader, MessageReader other)
{
    std::vector<MessageKind> kinds;
    for (const MessageKind& k : MessageKinds())
        if (k.Reader == reader || k.Reader == other)
            kinds.push_back(k);
    return kinds;
}

TEST(MessageKinds, TheDirectionFilterAndEveryFixedSizeComeFromTheTable)
{
    size_t battle = 0;
    for (const MessageKind& k : MessageKinds()) {
        SCOPED_TRACE(k.Type);
        EXPECT_EQ(FindMessageKind(k.Type), &k);
        const bool up = k.Way == MessageWay::ToServer || k.Way == MessageWay::Both;
        const bool down = k.Way == MessageWay::ToClient || k.Way == MessageWay::Both;
        EXPECT_EQ(msg::IsClientToServer(k.Type), up);
        EXPECT_EQ(msg::IsServerToClient(k.Type), down);
        // Every battle message has a fixed size.
        if (k.Reader != MessageReader::Session) {
            ++battle;
            EXPECT_GE(k.Size, 2u);
        }
    }
    EXPECT_GT(battle, 80u);
    for (uint16_t unknown :
         {uint16_t(0), uint16_t(2), uint16_t(1001), uint16_t(2001), uint16_t(3001), uint16_t(65535)}) {
        EXPECT_EQ(FindMessageKind(unknown), nullptr) << unknown;
        EXPECT_FALSE(msg::IsClientToServer(unknown)) << unknown;
        EXPECT_FALSE(msg::IsServerToClient(unknown)) << unknown;
    }
    // A navigation point travels both ways; a client's requests only up, the server's own only down.
    EXPECT_TRUE(msg::IsClientToServer(3002) && msg::IsServerToClient(3002));
    EXPECT_TRUE(msg::IsClientToServer(3003) && !msg::IsServerToClient(3003));
    EXPECT_TRUE(!msg::IsClientToServer(3055) && msg::IsServerToClient(3055));
}

TEST_F(MessageSizes, ReplicationIsTakenAtItsSizeAndRefusedOneByteShortOrLong)
{
    for (const MessageKind& k : KindsOf(MessageReader::Replica, MessageReader::Motion)) {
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
        for (const MessageKind& k : KindsOf(MessageReader::Order, MessageReader::Order)) {
            SCOPED_TRACE(std::to_string(k.Type) + (fromServer ? " from the server" : " from a client"));
            const std::vector<uint8_t> sound = Message(k.Type, k.Size);
            const std::vector<uint8_t> shorter(sound.begin(), sound.end() - 1);
            std::vector<uint8_t> longer = sound;
            longer.push_back(0);
            // The server's own kinds from a client (and a client's request from the server) are malformed
            // whatever their size; every other one reaches the object, which is not there.
            const bool wrongWay =
                (k.Way == MessageWay::ToServer && fromServer) || (k.Way == MessageWay::ToClient && !fromServer);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), sound.data(), sound.size(), sender),
                      wrongWay ? CommandOutcome::Malformed : CommandOutcome::Unknown);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), shorter.data(), shorter.size(), sender), CommandOutcome::Malformed);
            EXPECT_EQ(ApplyShipCommand(Scene.get(), longer.data(), longer.size(), sender), CommandOutcome::Malformed);
        }
    }
}

TEST_F(MessageSizes, TheBattlesOtherEventsAndSpawnedShipsAreTakenAtTheirSizeOnly)
{
    for (const MessageKind& k : KindsOf(MessageReader::Battle, MessageReader::Spawn)) {
        SCOPED_TRACE(k.Type);
        for (const size_t size : {size_t(k.Size) - 1, size_t(k.Size), size_t(k.Size) + 1}) {
            LogCapture log("message_sizes_battle_" + std::to_string(k.Type) + "_" + std::to_string(size));
            const std::vector<uint8_t> m = Message(k.Type, size);
            const bool taken = k.Reader == MessageReader::Battle
                                   ? ApplyBattleMessage(Scene.get(), m.data(), m.size())
                                   : ApplySpawnMessage(Scene.get(), m.data(), m.size(), false, -1);
            if (k.Reader == MessageReader::Battle) {
                const bool refused = log.Text().find("battle message " + std::to_string(k.Type) + " refused (size)") !=
                                     std::string::npos;
                EXPECT_EQ(refused, size != k.Size) << size;
            }
            if (size != k.Size) {
                EXPECT_FALSE(taken) << size;
            }
        }
    }
}

}  // namespace
