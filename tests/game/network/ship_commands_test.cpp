// Orders over the network: the server applies a client's order to that player's own ship (and
// rebroadcasts it through the setter), refuses orders for other players' ships, and refuses every
// order of a wrong size or with a value out of range without touching the battle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/network/session_block.h"
#include "game/network/ship_commands.h"
#include "tactical/fake_session.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"

namespace {

// The ids differ so that ownership can be told apart: FromClient sends as MineId, and both records
// are filled from these constants.
constexpr uint32_t MineId = 0x4B000001u, TheirsId = 0x4B000002u;

// Each test starts on a server session with two ships of the same kind, one per player record, so
// a different outcome for the same order comes from the owner and not from the ship.
class ShipCommands : public TacticalTest {
protected:
    void SetUp() override
    {
        // With true the session plays the server, which accepts clients' orders and sends on their
        // effects; the client test swaps in one made with false.
        Session = std::make_unique<FakeSession>(true);
        MineRecord.PlayerId = MineId;
        // Race 50 has to agree with the race and marking slot in FromClient and with the
        // Groups[50] row that the group test reads.
        MineRecord.Race = 50;
        TheirsRecord.PlayerId = TheirsId;
        Mine = ModelessShip(NewUShip(1, 0, true));
        Theirs = ModelessShip(NewUShip(1, 0, true));
        // An order carries no owner, only an object number, so this record is what ties a ship to
        // a player id.
        Mine->NetPlayer = &MineRecord;
        Theirs->NetPlayer = &TheirsRecord;
        // Set on both ships, so that the removal case differs between them only in the owner.
        Mine->PlayerDeletable = Theirs->PlayerDeletable = 1;
        // The orders below dereference the first device, and a fatal failure in SetUp keeps the
        // test body from running on a null one.
        ASSERT_NE(Mine->Devices.First, nullptr);
        ASSERT_NE(Theirs->Devices.First, nullptr);
        Session->Sent.clear();  // what making the ships sent
    }
    void TearDown() override { Session.reset(); }

    // An order: the type, the object's number, then the given fields.
    static std::vector<uint8_t> Order(uint16_t type, const cScriptObject* object, std::vector<uint8_t> rest = {})
    {
        // The number is read when the order is built, so an order made before its object leaves
        // keeps naming it. Type and number go low byte first: 3008 is 0x0BC0 and becomes C0 0B.
        const uint16_t n = NetNumber(object);
        std::vector<uint8_t> m{uint8_t(type), uint8_t(type >> 8), uint8_t(n), uint8_t(n >> 8)};
        m.insert(m.end(), rest.begin(), rest.end());
        return m;
    }
    static std::vector<uint8_t> Floats(std::initializer_list<float> values)
    {
        // Four bytes per float, copied in the machine's own representation; three floats after the
        // four-byte head make an order of 16 bytes.
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    }
    static std::vector<uint8_t> Number(const cScriptObject* object)
    {
        const uint16_t n = NetNumber(object);
        return {uint8_t(n), uint8_t(n >> 8)};
    }
    CommandOutcome FromClient(const std::vector<uint8_t>& m)
    {
        CommandSender from;
        // A sender that is not the server is held to its own ships. The other fields stand for
        // what the server knows of the player, not for anything read from the message.
        from.Server = false;
        from.Player = MineId;
        from.MarkingSlot = 50;
        from.Race = 50;
        return ApplyShipCommand(Scene.get(), m.data(), m.size(), from);
    }

    std::unique_ptr<FakeSession> Session;
    GPlayerRecord MineRecord{}, TheirsRecord{};
    TShip* Mine = nullptr;
    TShip* Theirs = nullptr;
};

// The cases run in order on the same two ships with no reset between them, so each one sees what
// the earlier ones left. Removal stands last because it marks the sender's ship for deletion.
TEST_F(ShipCommands, OrdersActOnTheSendersShipsOnlyAndAreRebroadcast)
{
    struct Case {
        const char* Name;
        // The order is built per ship, because its bytes hold the number of the ship or device it
        // is for.
        std::function<std::vector<uint8_t>(TShip*)> Make;
        std::function<bool(TShip*)> Done;
    };
    const Case cases[] = {
        {"energy group automatic",
         [](TShip* s) {
             // The first byte picks the group and the second the value: {2, 1} must show up as
             // AutoConsType[2] == 1.
             return Order(3008, s, {2, 1});
         },
         [](TShip* s) { return s->Energy.AutoConsType[2] == 1; }},
        {"energy group consumption",
         [](TShip* s) {
             return Order(3010, s, {1, 2});
         },
         [](TShip* s) { return s->Energy.ConsumptionType[1] == 2; }},
        {"speed", [](TShip* s) { return Order(3020, s, Floats({0.5f})); },
         [](TShip* s) { return s->SpeedFactor == 0.5f; }},
        {"move to a point",
         [](TShip* s) {
             // A move is kept as a closing with mode 5, in the same list that closing on a ship
             // uses.
             return Order(3040, s, Floats({10.0f, 20.0f, 30.0f}));
         },
         [](TShip* s) { return s->State.ClosingCount == 1 && s->State.Closings[0].Mode == 5; }},
        {"close on a ship",
         [this](TShip* s) {
             // The target is the other ship of the pair, so no ship is told to close on itself.
             // After its number come the range, 3, and the mode, 2. The move case before left one
             // closing on the sender's ship, so a count of 1 with range 3 shows that the new order
             // replaces it.
             std::vector<uint8_t> rest = Number(s == Mine ? Theirs : Mine);
             rest.insert(rest.end(), {3, 2});
             return Order(3030, s, rest);
         },
         [](TShip* s) { return s->State.ClosingCount == 1 && s->State.Closings[0].Range == 3; }},
        {"forbid flag",
         [](TShip* s) {
             return Order(3120, s, {1, 1});
         },
         [](TShip* s) { return s->Forbid[1] == 1; }},
        {"device switched off", [](TShip* s) { return Order(3062, s->Devices.First, {0}); },
         [](TShip* s) { return s->Devices.First->Enabled == 0; }},
        {"repair priority", [](TShip* s) { return Order(3080, s->Devices.First, {3}); },
         [](TShip* s) { return s->Devices.First->UDev->RepairPriority == 3; }},
        {"removal", [](TShip* s) { return Order(3003, s); }, [](TShip* s) { return s->MarkedForDeletion == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Another player's ship: refused, and nothing changes or goes out.
        Session->Sent.clear();
        // The foreign ship goes first, while the list of sent messages is empty, so anything a
        // refused order let out would be seen.
        EXPECT_EQ(FromClient(c.Make(Theirs)), CommandOutcome::NotOwned);
        EXPECT_FALSE(c.Done(Theirs));
        EXPECT_TRUE(Session->Sent.empty());
        // The sender's own ship: applied, and every client hears of it (removal goes out as the
        // ship's deletion later).
        const std::vector<uint8_t> m = c.Make(Mine);
        EXPECT_EQ(FromClient(m), CommandOutcome::Applied);
        EXPECT_TRUE(c.Done(Mine));
        if (m[0] + 256 * m[1] != 3003) {
            ASSERT_FALSE(Session->Sent.empty());
            // Only the last message is compared, so a setter may send others before it. Its bytes
            // must equal the client's order exactly.
            EXPECT_EQ(Session->Sent.back().Player, 0u);
            EXPECT_EQ(Session->Sent.back().Bytes, m);
        }
    }
}

TEST_F(ShipCommands, MalformedOrdersAreRefusedWithoutEffect)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Apart from their length these orders are well formed, so the length alone gets them refused.
    // The device mark is for the other player's device, since marking does not require owning it.
    const std::vector<std::vector<uint8_t>> sound = {
        Order(3003, Mine),
        Order(3008, Mine, {1, 1}),
        Order(3010, Mine, {1, 1}),
        Order(3020, Mine, Floats({0.5f})),
        Order(3040, Mine, Floats({1, 2, 3})),
        Order(3050, Mine),
        Order(3060, Mine->Devices.First, {1}),
        Order(3062, Mine->Devices.First, {1}),
        Order(3070, Theirs->Devices.First, {50, 1}),
        Order(3080, Mine->Devices.First, {2}),
        Order(3111, Mine, {1, 0}),
        Order(3120, Mine, {0, 1}),
    };
    // Each type one byte short and one byte long.
    for (const std::vector<uint8_t>& m : sound) {
        SCOPED_TRACE(m[0] + 256 * m[1]);
        // Each order has at least its four-byte head, so there is a byte to drop. For an order
        // without fields, such as 3003, the cut goes through the object's number itself.
        std::vector<uint8_t> shorter(m.begin(), m.end() - 1), longer = m;
        longer.push_back(0);
        EXPECT_EQ(FromClient(shorter), CommandOutcome::Malformed);
        EXPECT_EQ(FromClient(longer), CommandOutcome::Malformed);
    }
    // Values out of range.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
        CommandOutcome Expected;
    };
    // The values sit just outside what is accepted, such as repair priority 0 and 4 around the 2
    // and 3 used elsewhere. Slot 70 is out of range and malformed, while slot 51 is a valid slot
    // that is not the sender's, so it gives NotOwned.
    const Case cases[] = {
        {"energy group 0", Order(3008, Mine, {0, 1}), CommandOutcome::Malformed},
        {"energy group 5", Order(3010, Mine, {5, 1}), CommandOutcome::Malformed},
        {"consumption kind 3", Order(3010, Mine, {1, 3}), CommandOutcome::Malformed},
        {"speed not a number", Order(3020, Mine, Floats({nan})), CommandOutcome::Malformed},
        {"point not finite", Order(3040, Mine, Floats({1, std::numeric_limits<float>::infinity(), 3})),
         CommandOutcome::Malformed},
        {"closing mode 9",
         [&] {
             // The same bytes with mode 2 are accepted in the test above, so the 9 is what gets
             // this refused.
             std::vector<uint8_t> rest = Number(Theirs);
             rest.insert(rest.end(), {3, 9});
             return Order(3030, Mine, rest);
         }(),
         CommandOutcome::Malformed},
        {"device mark for race 70", Order(3070, Theirs->Devices.First, {70, 1}), CommandOutcome::Malformed},
        {"device mark for another's slot", Order(3070, Theirs->Devices.First, {51, 1}), CommandOutcome::NotOwned},
        {"repair priority 0", Order(3080, Mine->Devices.First, {0}), CommandOutcome::Malformed},
        {"repair priority 4", Order(3080, Mine->Devices.First, {4}), CommandOutcome::Malformed},
        {"forbid flag 2", Order(3120, Mine, {2, 1}), CommandOutcome::Malformed},
        {"server's device move", Order(3055, Mine->Devices.First, Number(Theirs)), CommandOutcome::Malformed},
        {"unknown ship", Order(3050, nullptr), CommandOutcome::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FromClient(c.Message), c.Expected);
    }
    // State is checked once after all the refusals. The fields are those the orders aimed at:
    // group 1, flag 0 and slot 51 would have changed had one of them got through.
    EXPECT_EQ(Mine->Energy.AutoConsType[1], 0);
    EXPECT_EQ(Mine->SpeedFactor, 1.0f);
    EXPECT_EQ(Mine->State.ClosingCount, 0);
    EXPECT_EQ(Mine->Forbid[0], 0);
    EXPECT_EQ(Mine->MarkedForDeletion, 0);
    EXPECT_EQ(Theirs->Devices.First->Targeted[51], 0);
    EXPECT_TRUE(Session->Sent.empty());
    // A sound device mark names the sender's slot, whoever owns the device.
    EXPECT_EQ(FromClient(Order(3070, Theirs->Devices.First, {50, 1})), CommandOutcome::Applied);
    EXPECT_EQ(Theirs->Devices.First->Targeted[50], 1);
}

// A HUD group from a client: the server takes it only when every ship it names is the sender's own
// and its race is the sender's; otherwise the group stays as it was.
TEST_F(ShipCommands, AGroupNamingAnotherPlayersShipIsRefused)
{
    // A second ship of the sender makes a group of two possible, so that the order of its members
    // can be checked.
    TShip* second = ModelessShip(NewUShip(1, 0, true));
    second->NetPlayer = &MineRecord;
    Session->Sent.clear();  // what making the ship sent
    // After the type come the race, the group's index, 1, and the number of ships, then two bytes
    // per ship. Type 2060 is 0x080C and is sent as 0C 08.
    auto group = [](uint8_t race, std::initializer_list<const TShip*> ships) {
        std::vector<uint8_t> m{uint8_t(2060 & 0xFF), uint8_t(2060 >> 8), race, 1, uint8_t(ships.size())};
        for (const TShip* s : ships) {
            const uint16_t n = NetNumber(s);
            m.insert(m.end(), {uint8_t(n), uint8_t(n >> 8)});
        }
        // The message has one fixed size however few ships it names; the rest is filled with
        // zeros.
        m.resize(GroupMessageSize, 0);
        return m;
    };
    // A group that was never made reads as empty, so the refusal checks hold whether the scene has
    // no group or one without ships.
    auto held = [this] {
        const TGroup* g = Scene->Groups[50][1];
        std::vector<const TShip*> out;
        if (g)
            for (void* item : PtrItems{g->Ships})
                out.push_back(static_cast<const TShip*>(item));
        return out;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
        CommandOutcome Expected;
    };
    // The mixed group has the sender's ship first, so stopping the check at the first ship would
    // let it pass, and storing ships while checking would leave one behind.
    const Case refused[] = {
        {"another's ship alone", group(50, {Theirs}), CommandOutcome::NotOwned},
        {"another's ship after the sender's", group(50, {Mine, Theirs}), CommandOutcome::NotOwned},
        {"another race's group", group(51, {Mine}), CommandOutcome::NotOwned},
        {"one byte short",
         [&] {
             std::vector<uint8_t> m = group(50, {Mine});
             m.pop_back();
             return m;
         }(),
         CommandOutcome::Malformed},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FromClient(c.Message), c.Expected);
        EXPECT_TRUE(held().empty());
    }
    // The ships are named against the order of their creation, so the match below shows that the
    // group keeps the message's order.
    EXPECT_EQ(FromClient(group(50, {second, Mine})), CommandOutcome::Applied);
    EXPECT_EQ(held(), (std::vector<const TShip*>{second, Mine}));
    // A refused group leaves the stored one as it was.
    EXPECT_EQ(FromClient(group(50, {Theirs, Mine})), CommandOutcome::NotOwned);
    EXPECT_EQ(held(), (std::vector<const TShip*>{second, Mine}));
    // Even the accepted group sends nothing on, unlike the ship orders above.
    EXPECT_TRUE(Session->Sent.empty());
}

// Orders naming an object that has just left the battle (a ship deleted, a device removed) find
// nothing and are refused; nothing freed is read (the suite runs under the sanitizers).
TEST_F(ShipCommands, OrdersNamingAnObjectThatJustLeftAreRefused)
{
    TShip* gone = ModelessShip(NewUShip(1, 0, true));
    gone->NetPlayer = &MineRecord;
    TDevice* removed = Mine->Devices.First;
    ASSERT_NE(gone->Devices.First, nullptr);
    // All orders are built while their objects still exist, because Order reads the number from
    // the object; after the deletion these pointers must not be followed.
    const std::vector<uint8_t> toShip = Order(3020, gone, Floats({0.5f}));
    const std::vector<uint8_t> toShipsDevice = Order(3060, gone->Devices.First, {1});
    const std::vector<uint8_t> toDevice = Order(3080, removed, {2});
    // Here the ordered ship is still in the battle and only the target is gone, so the second
    // number has to be looked up too.
    const std::vector<uint8_t> closeOnGone = [&] {
        std::vector<uint8_t> rest = Number(gone);
        rest.insert(rest.end(), {3, 2});
        return Order(3030, Mine, rest);
    }();
    Scene->DeleteShip(gone);
    removed->Remove();
    Session->Sent.clear();  // what the leaving sent
    for (const std::vector<uint8_t>* m : {&toShip, &toShipsDevice, &toDevice}) {
        SCOPED_TRACE((*m)[0] + 256 * (*m)[1]);
        EXPECT_EQ(FromClient(*m), CommandOutcome::Unknown);
    }
    EXPECT_EQ(FromClient(closeOnGone), CommandOutcome::Unknown);
    EXPECT_TRUE(Session->Sent.empty());
}

// A navigation point belongs to no player: its placer may remove it (the battle screen's Delete),
// nobody else may, and no other order acts on it.
TEST_F(ShipCommands, ANavigationPointIsRemovedByItsPlacerOnly)
{
    // No player record is attached to this ship, unlike those of SetUp, so neither sender can pass
    // as its owner.
    TShip* point = ModelessShip(NewUShip(1, 0, true));
    point->PlayerDeletable = 1;
    const std::vector<uint8_t> removal = Order(3003, point);
    CommandSender placer;
    placer.Server = false;
    placer.Player = MineId;
    // The placer is known only through this callback, which the sender brings along; without an
    // owner on the ship, it alone separates the two senders.
    placer.Placed = [&](const TShip* ship) { return ship == point; };
    CommandSender other = placer;
    other.Player = TheirsId;
    other.Placed = [](const TShip*) { return false; };
    // The refusal is tried before the placer's removal, while the mark is still 0, so the next
    // check can show that nothing changed.
    EXPECT_EQ(ApplyShipCommand(Scene.get(), removal.data(), removal.size(), other), CommandOutcome::NotOwned);
    EXPECT_EQ(point->MarkedForDeletion, 0);
    const std::vector<uint8_t> speed = Order(3020, point, Floats({0.5f}));
    EXPECT_EQ(ApplyShipCommand(Scene.get(), speed.data(), speed.size(), placer), CommandOutcome::NotOwned)
        << "only its removal";
    EXPECT_EQ(ApplyShipCommand(Scene.get(), removal.data(), removal.size(), placer), CommandOutcome::Applied);
    EXPECT_EQ(point->MarkedForDeletion, 1);
}

TEST_F(ShipCommands, ClientAppliesTheServersOrdersAndRefusesRequestsOnly)
{
    // From here the battle runs on a client, where orders come from the server.
    Session = std::make_unique<FakeSession>(false);
    const std::vector<uint8_t> speed = Order(3020, Theirs, Floats({0.25f}));
    // A default sender stands for the server, so the order acts on a ship whatever player it
    // belongs to.
    EXPECT_EQ(ApplyShipCommand(Scene.get(), speed.data(), speed.size(), CommandSender{}), CommandOutcome::Applied);
    EXPECT_EQ(Theirs->SpeedFactor, 0.25f);
    EXPECT_TRUE(Session->Sent.empty()) << "a client applying the server's order sends nothing back";
    // Removal is a request that only a server takes. The same bytes are valid there, but a client
    // counts them as malformed and leaves the ship unmarked.
    const std::vector<uint8_t> removal = Order(3003, Theirs);
    EXPECT_EQ(ApplyShipCommand(Scene.get(), removal.data(), removal.size(), CommandSender{}),
              CommandOutcome::Malformed);
    EXPECT_EQ(Theirs->MarkedForDeletion, 0);
}

}  // namespace
