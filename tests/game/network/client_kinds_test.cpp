// Every kind a client sends (the table's kinds that travel to the server), at its size and in the form
// its writer gives it, reaches a real server over 127.0.0.1 without counting as malformed: the client
// stays in after more of each than the server forgives (or, for a kind with a budget per player, as
// many as the budget lets through at once).
#include <algorithm>
#include <string>
#include <vector>

#include "game/network/player_budgets.h"
#include "game/network/voice.h"
#include "net_fixture.h"
#include "tactical/net/message_kinds.h"

namespace {

using ClientKinds = NetFixture;

// A message of the kind as its writer makes it: the sender's identifier where a session request
// names its player, no object (0) where an order names one.
std::vector<uint8_t> Sample(const MessageKind& k, uint32_t self)
{
    if (k.Type == msg::Chat) {
        MessageWriter w(msg::Chat);
        w.U32(self).U8(0x80).Text("hello", 200);
        return w.Vector();
    }
    if (k.Type == msg::VoiceData) {
        const uint8_t packet[1] = {0xF8};
        return WriteVoiceMessage(msg::VoiceData, self, 0, packet, 1);
    }
    std::vector<uint8_t> m(k.Size, 0);
    m[0] = uint8_t(k.Type);
    m[1] = uint8_t(k.Type >> 8);
    if (k.Reader == MessageReader::Session && k.Size >= 6)
        for (int i = 0; i < 4; ++i)
            m[2 + size_t(i)] = uint8_t(self >> (8 * i));
    // The requests that name their requester again after the ship or device.
    if (k.Type == 2011 || k.Type == 2012)
        for (int i = 0; i < 4; ++i)
            m[8 + size_t(i)] = uint8_t(self >> (8 * i));
    if (k.Type == 2015)
        for (int i = 0; i < 4; ++i)
            m[7 + size_t(i)] = uint8_t(self >> (8 * i));
    if (k.Type == 2016)
        for (int i = 0; i < 4; ++i)
            m[4 + size_t(i)] = uint8_t(self >> (8 * i));
    if (k.Type == 2002)  // mute: the player to mute
        for (int i = 0; i < 4; ++i)
            m[6 + size_t(i)] = uint8_t(self >> (8 * i));
    return m;
}

TEST_F(ClientKinds, NoKindAClientSendsCountsAsMalformed)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    const uint32_t self = a->Own.PlayerId;
    size_t kinds = 0;
    for (const MessageKind& k : MessageKinds()) {
        if (!(k.Way == MessageWay::ToServer || k.Way == MessageWay::Both) || k.Type == msg::Batch)
            continue;
        ++kinds;
        SCOPED_TRACE(k.Type);
        const std::vector<uint8_t> m = Sample(k, self);
        ASSERT_TRUE(k.Size == 0 || m.size() == k.Size);
        // A kind with a budget per player is sent within it (past it, refusals count: the budget
        // cases are in player_requests_test.cpp).
        const MessageBudget* budget = FindMessageBudget(k.Type);
        const int copies = budget ? std::min(MaxStrikes + 1, int(budget->Burst)) : MaxStrikes + 1;
        for (int i = 0; i < copies; ++i)
            a->Send(m.data(), m.size());
        Frames({server.get(), a.get()}, 20);
        ASSERT_NE(server->FindPlayer(self), nullptr) << "the client was dropped for kind " << k.Type;
    }
    EXPECT_GT(kinds, 30u);
    EXPECT_TRUE(a->IsActive());
}

}  // namespace
