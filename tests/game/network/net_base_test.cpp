// The session base without a network: what goes into batches and what is sent at once, replies to
// one player, the session block's changed runs, the own player's messages, the one-second tick, the
// record file and its replay, and the battle's link to the session.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/network/net_base.h"
#include "game/network/tactical_link.h"
#include "support/test_paths.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// One TransportSend call as it was made. Player 0 stands for everybody.
struct Sent {
    uint32_t Player;
    std::vector<uint8_t> Bytes;
    bool Reliable;
};

// A session whose transport and message handler only record.
class CaptureNet : public GNetBase {
public:
    std::vector<Sent> Out;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Handled;
    // Tests of a client clear this before they queue or replay anything, because the session
    // judges a message's direction by its own side.
    bool Server = true;

    bool IsServerSession() const override { return Server; }
    void OnAppMessage(uint32_t sender, bool, const uint8_t* m, size_t size) override
    {
        // A call with a null message leaves no entry, so Handled.size() counts only messages that
        // brought bytes.
        if (m)
            Handled.emplace_back(sender, std::vector<uint8_t>(m, m + size));
    }

protected:
    void TransportSend(uint32_t player, const uint8_t* m, size_t size, bool reliable) override
    {
        // The bytes are copied because the tests look at Out long after this call has returned,
        // when the batch buffer may have been reset.
        Out.push_back({player, std::vector<uint8_t>(m, m + size), reliable});
    }
};

// Builds a message with its type in the first two bytes, low byte first, and the low byte of the
// size as filler, so messages of different sizes also differ in content. Type 1301 (0x0515) with
// size 256 gives 0x15, 0x05 and then zeros. The size must be at least 2.
std::vector<uint8_t> SizedMessage(uint16_t type, size_t size)
{
    std::vector<uint8_t> m(size, uint8_t(size));
    m[0] = uint8_t(type);
    m[1] = uint8_t(type >> 8);
    return m;
}

// Unpacks a recorded batch into its messages. The parameter is a copy, so the bytes kept in Out
// stay as they were sent. A batch that does not hold together fails the running test but does not
// stop it.
std::vector<std::vector<uint8_t>> Entries(std::vector<uint8_t> batch)
{
    std::vector<std::vector<uint8_t>> out;
    EXPECT_TRUE(WalkBatch(batch.data(), batch.size(), [&](const uint8_t* m, size_t n) { out.emplace_back(m, m + n); }));
    return out;
}

}  // namespace

TEST(NetBase, SmallMessagesAreBatchedLargeOnesGoAtOnce)
{
    CaptureNet net;
    net.FlushBatches();
    EXPECT_TRUE(net.Out.empty());  // empty batches are not sent

    // 255 and 256 bytes lie on the two sides of the limit: an entry's length is one byte, so 255
    // is the longest message a batch can carry.
    const auto small = SizedMessage(1300, 255), large = SizedMessage(1301, 256), plain = SizedMessage(1210, 20);
    net.Send(small.data(), small.size(), true);
    net.Send(large.data(), large.size(), true);
    net.Send(plain.data(), plain.size(), false);
    // Only the 256-byte message has left. The other two wait, one in the reliable batch and one in
    // the plain batch.
    ASSERT_EQ(net.Out.size(), 1u);
    EXPECT_EQ(net.Out[0].Bytes, large);  // on its own, not scrambled
    EXPECT_EQ(net.Out[0].Player, 0u);

    net.FlushBatches();
    // The reliable batch goes out before the plain one, which is why the indices 1 and 2 below are
    // fixed.
    ASSERT_EQ(net.Out.size(), 3u);
    EXPECT_TRUE(net.Out[1].Reliable);
    EXPECT_EQ(Entries(net.Out[1].Bytes), std::vector<std::vector<uint8_t>>{small});
    EXPECT_FALSE(net.Out[2].Reliable);
    EXPECT_EQ(Entries(net.Out[2].Bytes), std::vector<std::vector<uint8_t>>{plain});
    // Flushing has emptied both batches, so a second flush must not repeat them.
    net.FlushBatches();
    EXPECT_EQ(net.Out.size(), 3u);
}

TEST(NetBase, RepliesTravelAsOneBatchAndKeepTheirOrder)
{
    CaptureNet net;
    const uint32_t player = 0x4B000005;
    const auto a = SizedMessage(1005, 6), b = SizedMessage(1021, 100), big = SizedMessage(1060, 300),
               c = SizedMessage(1000, 4);
    // From here until FlushReply, short messages to this player collect in the reply batch instead
    // of going out one by one.
    net.BeginReply(player);
    net.SendTo(player, a.data(), a.size());
    net.SendTo(player, b.data(), b.size());
    EXPECT_TRUE(net.Out.empty());
    // Too long for a batch entry: what is batched goes first, then the long one, then the rest.
    net.SendTo(player, big.data(), big.size());
    // Goes into a new batch behind the long message. Joined to a and b it would overtake big.
    net.SendTo(player, c.data(), c.size());
    net.FlushReply();
    ASSERT_EQ(net.Out.size(), 3u);
    EXPECT_EQ(Entries(net.Out[0].Bytes), (std::vector<std::vector<uint8_t>>{a, b}));
    EXPECT_EQ(net.Out[1].Bytes, big);
    EXPECT_EQ(Entries(net.Out[2].Bytes), std::vector<std::vector<uint8_t>>{c});
    for (const Sent& s : net.Out)
        EXPECT_EQ(s.Player, player);

    // Another player is sent to at once; everybody (0) goes into the reliable batch.
    net.Out.clear();
    // The reply to the first player is closed here, and a message to one player outside a reply
    // does not wait for a flush.
    net.SendTo(player + 1, a.data(), a.size());
    net.SendTo(0, a.data(), a.size());
    ASSERT_EQ(net.Out.size(), 1u);
    EXPECT_EQ(net.Out[0].Player, player + 1);
    EXPECT_FALSE(net.ReliableBatch.Empty());
}

TEST(NetBase, OwnPlayersMessagesAreHandledInOrderWithReceivedOnes)
{
    CaptureNet net;
    // SendTo compares the receiver with this id, so it has to be set before b is sent below.
    net.Own.PlayerId = 0x4B000001;
    const auto a = SizedMessage(2010, 7), b = SizedMessage(3000, 9), c = SizedMessage(2030, 7);
    net.QueueFromNetwork(0x4B000002, a.data(), a.size());
    // A message to the own player skips the transport and joins the same queue as the received
    // ones. That keeps it between a and c.
    net.SendTo(net.Own.PlayerId, b.data(), b.size());
    net.QueueFromNetwork(0x4B000002, c.data(), c.size());
    EXPECT_TRUE(net.Out.empty());
    net.DrainQueue();
    ASSERT_EQ(net.Handled.size(), 3u);
    EXPECT_EQ(net.Handled[0].second, a);
    EXPECT_EQ(net.Handled[1].second, b);
    // The sender noted for a message to oneself is the own player id.
    EXPECT_EQ(net.Handled[1].first, net.Own.PlayerId);
    EXPECT_EQ(net.Handled[2].first, 0x4B000002u);
}

TEST(NetBase, WireMessagesOfTheWrongDirectionOrInternalTypesAreDropped)
{
    CaptureNet server;
    // Types such as 1000 and 1021 travel from server to client, so a server must not take them
    // from the wire. The client below accepts the same 1021.
    for (uint16_t type : {uint16_t(100), uint16_t(110), uint16_t(120), uint16_t(1000), uint16_t(1021), uint16_t(3055),
                          uint16_t(9999)}) {
        const auto m = SizedMessage(type, 10);
        server.QueueFromNetwork(0x4B000002, m.data(), m.size());
    }
    const auto ok = SizedMessage(2010, 7);
    server.QueueFromNetwork(0x4B000002, ok.data(), ok.size());
    // The same internal notice is taken when this machine queued it itself.
    const auto internal = SizedMessage(110, 6);
    // QueueReceived does not apply the wire's type check: type 110 was dropped in the loop above
    // and passes here.
    server.QueueReceived(internal.data(), internal.size());
    server.DrainQueue();
    ASSERT_EQ(server.Handled.size(), 2u);
    EXPECT_EQ(server.Handled[0].second, ok);
    EXPECT_EQ(server.Handled[1].second, internal);

    CaptureNet client;
    // Has to come before the messages are queued, as the default is a server session.
    client.Server = false;
    for (uint16_t type : {uint16_t(2000), uint16_t(2020), uint16_t(100), uint16_t(1021)}) {
        const auto m = SizedMessage(type, 10);
        client.QueueFromNetwork(0, m.data(), m.size());
    }
    client.DrainQueue();
    // Of the four types only 1021 is left: 2000 and 2020 are meant for a server, and 100 is
    // internal.
    ASSERT_EQ(client.Handled.size(), 1u);
    EXPECT_EQ(MessageType(client.Handled[0].second.data(), 10), 1021);
}

TEST(NetBase, SessionStateSendsChangedRunsOnly)
{
    CaptureNet net;
    // The block is compared with what everybody was last sent. In a new session the two are equal,
    // so no message arises.
    net.SendSessionState(0);
    EXPECT_TRUE(net.ReliableBatch.Empty());  // nothing changed

    // 300 changed bytes in a row and one apart: three runs, none losing a byte.
    std::memset(net.Block.Game.GameDescr, 'x', 300);
    // The 300 bytes are more than one run may carry and are split in two. Kills lies apart from
    // them and makes the third run.
    net.Block.Slots[11].Kills = 7;
    net.SendSessionState(0);
    net.FlushBatches();
    ASSERT_EQ(net.Out.size(), 1u);
    // Starts zeroed, as a receiver that has had nothing yet, and is filled from the runs alone.
    SessionBlock copy{};
    const auto runs = Entries(net.Out[0].Bytes);
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& r : runs) {
        ASSERT_EQ(MessageType(r.data(), r.size()), msg::SessionDelta);
        // A run holds the type in bytes 0 and 1, the offset into the block in bytes 2 and 3 (low
        // byte first), the length in byte 4 and then the data. Offset bytes 0x2C, 0x01 mean 0x2C +
        // 0x100 = 300.
        const size_t offset = size_t(r[2] | r[3] << 8), n = r[4];
        ASSERT_EQ(r.size(), 5 + n);
        ASSERT_LE(n, msg::MaxDeltaRun);
        std::memcpy(reinterpret_cast<uint8_t*>(&copy) + offset, r.data() + 5, n);
    }
    // Comparing the whole block also shows that no changed byte lies outside the runs.
    EXPECT_EQ(std::memcmp(&copy, &net.Block, sizeof copy), 0);

    // A newly admitted player gets the reset and every non-zero byte in its reply.
    net.Out.clear();
    // Without an open reply the reset and the runs would go out one by one instead of as a single
    // batch.
    net.BeginReply(0x4B000009);
    net.SendSessionState(0x4B000009);
    net.FlushReply();
    ASSERT_EQ(net.Out.size(), 1u);
    const auto reply = Entries(net.Out[0].Bytes);
    // At least the reset and one run. The reset must come first, since the runs bring only
    // non-zero bytes and rely on the rest being zero.
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(MessageType(reply[0].data(), reply[0].size()), msg::SessionReset);
    EXPECT_TRUE(net.ReliableBatch.Empty());  // everybody had the block already
}

TEST(NetBase, SecondTickComesOncePerSecondOfSteps)
{
    CaptureNet net;
    int ticks = 0;
    // 12 steps of 0.25 s make 3 s, so three ticks. 0.25 is exact in binary, so no rounding can
    // shift a tick into a neighbouring step.
    for (int i = 0; i < 12; ++i) {
        net.Update(0.25f);
        // SecondTick holds for the one update that completes a second. Were it left standing, the
        // sum would come out higher than 3.
        ticks += net.SecondTick;
    }
    EXPECT_EQ(ticks, 3);
    net.TeamChangeCountdown = 1.0f;
    net.Update(0.25f);
    // The countdown falls by the length of each step and does not wait for the second tick.
    EXPECT_FLOAT_EQ(net.TeamChangeCountdown, 0.75f);
}

TEST(NetBase, RecordedMessagesReplayWithTheClock)
{
    const std::string path = ulvax::test::ScratchDir("net_record").string() + "/session.rec";
    {
        CaptureNet rec;
        rec.RecordState = Recording;
        rec.RecordName = path;
        const auto a = SizedMessage(1000, 4), b = SizedMessage(1021, 8);
        rec.QueueFromNetwork(0, a.data(), a.size());
        rec.Update(0.5f);  // handled at 0.5 s
        // Sets the record time directly, so the second message gets its time without further
        // updates. DrainQueue alone does not move the clock.
        rec.RecordClock = 2.0;
        rec.QueueFromNetwork(0, b.data(), b.size());
        rec.DrainQueue();  // handled at 2.0 s
    }
    CaptureNet play;
    play.Server = false;
    ASSERT_TRUE(play.OpenRecord(path.c_str()));
    // The replay clock stands at 1.0 s: the message of 0.5 s is due, the one of 2.0 s is not.
    play.Update(1.0f);
    ASSERT_EQ(play.Handled.size(), 1u);
    EXPECT_EQ(play.RecordState, Replaying);
    EXPECT_EQ(MessageType(play.Handled[0].second.data(), 4), 1000);
    // Now at 2.5 s, past the second message.
    play.Update(1.5f);
    ASSERT_EQ(play.Handled.size(), 2u);
    EXPECT_EQ(play.RecordState, ReplayFinished);  // the file has ended

    // A record cut in the middle ends the replay where it breaks.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    // Three bytes less leave the first record whole and the second incomplete.
    std::filesystem::resize_file(path, size_t(size - 3));
    CaptureNet cut;
    cut.Server = false;
    ASSERT_TRUE(cut.OpenRecord(path.c_str()));
    // Far enough for both times, so the one message handled is due to the cut and not to the
    // clock.
    cut.Update(5.0f);
    EXPECT_EQ(cut.Handled.size(), 1u);
    EXPECT_EQ(cut.RecordState, ReplayFinished);
}

TEST(NetBase, TheBattleSeesTheRunningSession)
{
    {
        CaptureNet net;
        // Init makes this session the one behind the global TacticalNet. The inner block ends the
        // session's life so that the last check can see the pointer cleared.
        net.Init();
        ASSERT_NE(TacticalNet, nullptr);
        EXPECT_TRUE(TacticalNet->IsServer());
        net.Block.Slots[2].PlayerId = 0x4B000003;
        net.Block.Slots[2].Team = 1;
        net.Block.Slots[2].Race = 50;
        net.Block.Game.Teams[1].Number = 1;
        net.Block.Game.Teams[1].CommandPanel = 1;
        // PlayerIndex works from the record's place in the block, so the pointer has to lead into
        // Block.Slots and not to a copy.
        const GPlayerRecord* p = &net.Block.Slots[2];
        EXPECT_EQ(TacticalNet->PlayerIndex(p), 2);
        EXPECT_EQ(TacticalNet->PlayerTeamNumber(p), 1);
        EXPECT_TRUE(TacticalNet->TeamCommandPanel(TacticalNet->PlayerTeam(p)));
        // The answer is the record's Race, 50, and not its index 2. An unknown player gives -1.
        EXPECT_EQ(TacticalNet->SlotOfPlayer(0x4B000003), 50);
        EXPECT_EQ(TacticalNet->SlotOfPlayer(0x4B000004), -1);

        TacticalMessage m(1210);
        m.U32(5).ServerSend(0, false);
        TacticalMessage(1060).U8(1).ServerSend(0x4B000003);
        ASSERT_EQ(net.Out.size(), 1u);  // to one player at once; to all into the plain batch
        EXPECT_EQ(net.Out[0].Player, 0x4B000003u);
        EXPECT_FALSE(net.PlainBatch.Empty());
    }
    EXPECT_EQ(TacticalNet, nullptr);
}

TEST(NetBase, BudgetsAndWhatTheyBuy)
{
    CaptureNet net;
    // Team 1 shares one budget, held in its TeamDesc. Team 2 has Individual set, so each of its
    // players spends the AvailShipValue of his own record.
    TeamDesc& shared = net.Block.Game.Teams[1];
    shared.Number = 1;
    shared.AvailShipValue = 500;
    shared.MinShipValue = 100;
    shared.DevTypeStock[7] = 2;
    TeamDesc& own = net.Block.Game.Teams[2];
    own.Number = 2;
    own.Individual = 1;
    own.MinShipValue = 0;
    GPlayerRecord& a = net.Block.Slots[0];
    a.PlayerId = 0x4B000001;
    a.Team = 1;
    a.State = SlotConnected;
    GPlayerRecord& b = net.Block.Slots[1];
    b.PlayerId = 0x4B000002;
    b.Team = 2;
    b.State = SlotConnected;
    b.AvailShipValue = 40;

    EXPECT_EQ(net.GetAvailShipValue(a.PlayerId), 500);  // the team's
    EXPECT_EQ(net.GetAvailShipValue(b.PlayerId), 40);  // its own
    EXPECT_EQ(net.GetAvailShipValue(0x4B000003), 0);
    // 500 - 450 would be 50, which is below the team's MinShipValue of 100.
    EXPECT_EQ(net.AdjustAvailShipValue(a.PlayerId, -450), 100);  // raised to the floor
    EXPECT_EQ(shared.AvailShipValue, 100);
    EXPECT_EQ(net.AdjustAvailShipValue(b.PlayerId, 10), 50);
    // An id without a slot changes no budget and reports 0.
    EXPECT_EQ(net.AdjustAvailShipValue(0x4B000003, 10), 0);
    // The adjustment above left 100, and the purchases below count on 500.
    shared.AvailShipValue = 500;

    Universe universe;
    // The global is put back at the end, because the local universe dies with this test.
    Universe* previous = TheUniverse;
    TheUniverse = &universe;
    universe.DeviceTypes[7].Id = 7;
    universe.DeviceTypes[7].MPValue = 400;
    TShip ship;
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, 7));  // no player
    ship.NetPlayer = &a;
    EXPECT_TRUE(net.CanAffordDeviceType(&ship, 7));  // 500 - 100 covers 400
    universe.DeviceTypes[7].MPValue = 401;
    // 500 - 401 leaves 99, one less than the floor of 100.
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, 7));
    // Cheap enough for any budget here, so the refusals that follow cannot come from the price.
    universe.DeviceTypes[7].MPValue = 10;
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, 8));  // not in stock, not defined
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, 500));
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, -1));
    // A dead player buys nothing, though type 7 is in stock and costs only 10.
    a.State = SlotDead;
    EXPECT_FALSE(net.CanAffordDeviceType(&ship, 7));
    ship.NetPlayer = nullptr;
    TheUniverse = previous;
}

TEST(NetBase, AShipLeavingTheBattleGivesItsValueBack)
{
    CaptureNet net;
    net.Init();
    TeamDesc& team = net.Block.Game.Teams[1];
    team.Number = 1;
    team.JumpedShipValueRet = 0.5f;
    team.DestroyedShipValueRet = 0.25f;
    GPlayerRecord& a = net.Block.Slots[0];
    a.PlayerId = 0x4B000001;
    a.Team = 1;
    a.State = SlotConnected;
    Universe universe;
    Universe* previous = TheUniverse;
    TheUniverse = &universe;
    UShipClass& cls = universe.ShipClasses[5];
    cls.MPValue = 300;
    cls.HPmax = 1500.0f;
    UShip u;
    u.Class = &cls;

    // A class worth 300 without devices; a jump costs 1500 / 150 of gain.
    struct Case {
        bool Jumped, Keep;
        int32_t Refund;
        float GainLoss;
    } cases[] = {
        {true, false, 150, 10.0f},  // jumped out: the team's jump factor
        {false, false, 75, 0.0f},  // lost: the team's loss factor
        {false, true, 300, 0.0f},  // kept budget: all of it
        {true, true, 300, 10.0f},
    };
    for (const Case& c : cases) {
        // Every case starts from the same budget and gains, so that no refund carries over into
        // the next.
        team.AvailShipValue = 100;
        team.Gain = a.Gain = 0.0f;
        TShip ship;
        ship.UShipPtr = &u;
        ship.NetPlayer = &a;
        // The refund is the class value times the team's factor: 300 * 0.5 = 150 after a jump, 300
        // * 0.25 = 75 after a loss. Keep returns the full 300, but a jump still costs its gain,
        // from the team and the player alike.
        net.ReleaseShip(&ship, c.Jumped, c.Keep);
        EXPECT_EQ(team.AvailShipValue, 100 + c.Refund) << c.Jumped << c.Keep;
        EXPECT_FLOAT_EQ(team.Gain, -c.GainLoss);
        EXPECT_FLOAT_EQ(a.Gain, -c.GainLoss);
        EXPECT_EQ(ship.NetPlayer, nullptr) << "unbound from its player";
        // Released once: a second release (the server's own leave request and the formation's) adds
        // nothing.
        net.ReleaseShip(&ship, c.Jumped, c.Keep);
        // The first release cleared NetPlayer, and without a player there is no budget to pay
        // into.
        EXPECT_EQ(team.AvailShipValue, 100 + c.Refund);
        // Unlinked before the ship is destroyed, since all cases share the one UShip.
        ship.UShipPtr = nullptr;
    }
    TheUniverse = previous;
}
