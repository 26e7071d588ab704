// What a player's client may ask of a running game, sent by a real client over 127.0.0.1 to a server
// whose battle holds the data set's ships: the jump-in request takes the ships waiting outside the
// battle in only while the game lets them in (not during the preparation, not after the jump-in time,
// never for a player the mission declared dead), a player who introduces himself again keeps his
// name and is not announced again, a player who keeps flooding the server with valid messages is
// refused past his budget and dropped while an honest player joins and another talks, an honest
// talker survives a stall of the server, a player deletes his own navigation points, a dropped
// player waits before he joins again, and the next player of a departed player's race starts knowing
// nothing of him.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/settings.h"
#include "game/network/admission_guard.h"
#include "game/network/client.h"
#include "game/network/net_message.h"
#include "game/network/player_budgets.h"
#include "game/network/server.h"
#include "game/network/voice.h"
#include "support/loopback_server.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"

namespace {

constexpr int32_t SkiffIndex = 0;  // the team's first ship type

class PlayerRequests : public FleetTest {
public:  // the cases' set-up steps reach the fixture through a reference
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        Settings.Misc_GameName[0] = 0;
        NetFlow = NetFlowHooks{};
        // The battle is the server's: a client of this process leaves its messages alone.
        NetFlow.BattleScene = [this]() -> TScene* { return ServerTurn ? Scene.get() : nullptr; };
        NetFlow.JoinBattle = [](GClient&) { return true; };
        NetFlow.ChatLine = [this](uint32_t, const char* line) { Chat.emplace_back(line); };
        Server = std::make_unique<GServer>();
        // What the server receives is stamped with the frames' clock (and counted: see Stamped).
        Server->ReceiveClock = [this] {
            ++Stamped;
            return Clock.load();
        };
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(
            *Server, (ulvax::test::ScratchDir("player_requests") / "bans.dat").string(), true));
        // The server's battle session; each client that starts registers its own.
        ServerLink = TacticalNet;
        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        t.Number = 1;
        t.Race = 1;
        t.MaxShips = 8;
        t.ShipTypeCount = 1;
        t.ShipTypes[0] = 4;  // the skiff
        t.AvailShipValue = 1000;
        t.SpawnMinRadius = 100.0f;
        t.SpawnMaxRadius = 200.0f;
        for (float& f : t.SpawnFacing)
            f = DefaultSpawnFacing;
    }
    void TearDown() override
    {
        Clients.clear();
        // The ships go before the session their player records belong to.
        Scene.reset();
        Server.reset();
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }

    // A client joined under the name and put into team 1 by the server.
    GClient& Join(const char* identifier, const char* name)
    {
        auto c = std::make_unique<GClient>();
        c->Identifier = identifier;
        EXPECT_TRUE(c->Init());
        std::strcpy(Settings.Multiplay_PlayerName, name);
        EXPECT_TRUE(c->Connect(-1, "", "127.0.0.1", Server->Net.Port()));
        GClient& client = *c;
        Clients.push_back(std::move(c));
        EXPECT_TRUE(PumpUntil([&] {
            const PlayerSlot* own = client.FindPlayer(client.Own.PlayerId);
            return own && std::strcmp(own->Name, name) == 0 && own->Team == 1;
        })) << name;
        return client;
    }
    PlayerSlot& Slot(const GClient& c) { return *Server->FindPlayer(c.Own.PlayerId); }

    // Holds the frame until the server's network thread has stamped the messages sent in it, or
    // for 50 ms of the wall (a message the server never stamps, sent as it dropped its sender): the
    // frames' clock runs several times faster than the wall, so a network thread that a loaded
    // machine kept waiting would stamp the messages of many frames at one time, a bunch past any
    // budget's burst that no sender made. While it waits, the clock goes slower than the wall.
    void AwaitStamps(uint64_t before, int sent)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (Stamped.load() < before + uint64_t(sent) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // Frames of the server and every client until done() holds; false when it never did.
    bool PumpUntil(const std::function<bool()>& done, int frames = 2500)
    {
        for (int i = 0; i < frames; ++i) {
            Clock = Clock.load() + 0.02;
            ServerTurn = true;
            TacticalSession* clients = TacticalNet;
            TacticalNet = ServerLink;
            Server->Update(0.02f);
            Server->FlushBatches();
            TacticalNet = clients;
            ServerTurn = false;
            for (auto& c : Clients)
                c->Update(0.02f);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Sends the message from the client and then an add-ship request, whose answer comes back once
    // the server has taken both (the transport keeps their order): that answer.
    int SendThenAddShip(GClient& c, const MessageWriter& m)
    {
        c.Send(m.Data(), m.Size());
        c.LastResult = -1;
        MessageWriter add(2011);
        add.U32(c.Own.PlayerId).U16(uint16_t(SkiffIndex)).U32(c.Own.PlayerId);
        c.Send(add.Data(), add.Size());
        EXPECT_TRUE(PumpUntil([&] { return c.LastResult != -1; }));
        return c.LastResult;
    }
    static MessageWriter JumpIn(const GClient& c) { return JumpIn(c.Own.PlayerId); }
    static MessageWriter JumpIn(uint32_t player)
    {
        MessageWriter m(2018);
        m.U32(player);
        return m;
    }
    int Count(const ShipList& list, const GClient& c) const
    {
        int n = 0;
        for (TShip* s = list.First; s; s = s->ListNext)
            n += s->NetPlayer && s->NetPlayer->PlayerId == c.Own.PlayerId && !s->MarkedForDeletion;
        return n;
    }

    // A navigation point the client asks for, for the race given.
    static MessageWriter NavigationPoint(int32_t race)
    {
        MessageWriter m(3002);
        m.U16(0).Field("NavPoint.1", 51);
        for (float f : {100.0f, 0.0f, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f})
            m.F32(f);
        m.U8(uint8_t(race)).U8(0).U8(1);
        return m;
    }
    // The navigation points in the battle for the race (ships the scene made for a request).
    int NavigationPoints(int32_t race) const
    {
        int n = 0;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            n += s->PlayerDeletable && !s->NetPlayer && !s->MarkedForDeletion && s->Detected[race];
        return n;
    }

    SettingsRecord Saved{};
    std::unique_ptr<GServer> Server;
    std::vector<std::unique_ptr<GClient>> Clients;
    std::vector<std::string> Chat;
    bool ServerTurn = false;
    TacticalSession* ServerLink = nullptr;
    std::atomic<double> Clock{100.0};  // the server's receive clock: 0.02 s a frame
    std::atomic<uint64_t> Stamped{0};  // the messages the server's receive clock stamped
};

TEST_F(PlayerRequests, AJumpInRequestTakesTheWaitingShipsInOnlyWhileTheGameLetsThem)
{
    struct Case {
        const char* name;
        std::function<void(PlayerRequests&, GClient&)> setUp;
        bool entered;  // the waiting ship is in the battle after the request
        int32_t state;  // the player's slot state after it
        int afterwards;  // the answer to an add-ship request after the jump-in request
    };
    const Case cases[] = {
        {"the game lets him in", [](PlayerRequests&, GClient&) {}, true, SlotInBattle, ResultDone},
        {"during the preparation", [](PlayerRequests& t, GClient&) { t.Server->Block.Game.PrepareTime = 30.0f; }, false,
         SlotConnected, ResultDone},
        {"after the jump-in time", [](PlayerRequests& t, GClient&) { t.Server->Block.Game.JumpInTime = 0.0f; }, false,
         SlotConnected, ResultJumpInOver},
        // The mission declared him dead: his ships left the battle, and he stays dead.
        {"declared dead", [](PlayerRequests& t, GClient& c) { ASSERT_TRUE(t.Server->SetPlayerDead(c.Own.PlayerId)); },
         false, SlotDead, ResultDead},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "ID-" + std::to_string(++n), name = "Pilot" + std::string(1, char('A' + n));
        GClient& client = Join(id.c_str(), name.c_str());
        MessageWriter add(2011);
        add.U32(client.Own.PlayerId).U16(uint16_t(SkiffIndex)).U32(client.Own.PlayerId);
        client.LastResult = -1;
        client.Send(add.Data(), add.Size());
        ASSERT_TRUE(PumpUntil([&] { return client.LastResult != -1; }));
        ASSERT_EQ(client.LastResult, ResultDone);
        ASSERT_EQ(Count(Scene->ParkedShips, client), 1);
        c.setUp(*this, client);

        EXPECT_EQ(SendThenAddShip(client, JumpIn(client)), c.afterwards);
        EXPECT_EQ(Count(Scene->ActiveShips, client), c.entered ? 1 : 0);
        EXPECT_EQ(Slot(client).State, c.state);
        // The game's times as they were for the next case.
        Server->Block.Game.PrepareTime = 0.0f;
        Server->Block.Game.JumpInTime = 100.0f;
    }
}

// A chat line the chat budget refuses does not vanish without a word: its sender reads why in his own
// chat, at most once a second of the receive clock however many lines go; nobody else reads it.
TEST_F(PlayerRequests, AChatLinePastTheBudgetTellsItsSenderAtMostOnceASecond)
{
    GClient& alpha = Join("ID-A", "Alpha");
    GClient& bravo = Join("ID-B", "Bravo");
    ASSERT_TRUE(PumpUntil([&] { return alpha.FindPlayer(bravo.Own.PlayerId) != nullptr; }));
    auto heard = [&](const std::string& text) { return std::count(Chat.begin(), Chat.end(), text); };
    // Lines from Alpha at once, then a request whose answer comes back once the server took them all.
    auto lines = [&](int count, const std::string& tag) {
        for (int i = 0; i < count; ++i) {
            MessageWriter chat(msg::Chat);
            chat.U32(alpha.Own.PlayerId).U8(0x80).Text((tag + std::to_string(i)).c_str(), 200);
            alpha.Send(chat.Data(), chat.Size());
        }
        SendThenAddShip(alpha, MessageWriter(msg::Option).U32(alpha.Own.PlayerId).U8(0));
        PumpUntil([] { return false; }, 5);
    };

    lines(14, "first ");  // a burst of 10 is taken, 4 are refused
    EXPECT_EQ(heard("first 9"), 2) << "the burst reached both players";
    EXPECT_EQ(heard("first 10"), 0);
    EXPECT_EQ(heard(ChatRefusedText), 1) << "the sender alone is told, once";
    lines(3, "again ");  // still within the second: refused without a second notice
    EXPECT_EQ(heard("again 2"), 0);
    EXPECT_EQ(heard(ChatRefusedText), 1);
    PumpUntil([] { return false; }, 60);  // more than a second of the receive clock
    lines(12, "later ");
    EXPECT_EQ(heard(ChatRefusedText), 2) << "a second later he is told again";
    // Told, not counted: an honest talker past the budget for a moment stays in the game.
    EXPECT_NE(Server->FindPlayer(alpha.Own.PlayerId), nullptr);
}

TEST_F(PlayerRequests, ARepeatedIntroductionNeitherRenamesNorAnnouncesThePlayer)
{
    GClient& alpha = Join("ID-A", "Alpha");
    GClient& bravo = Join("ID-B", "Bravo");
    ASSERT_TRUE(PumpUntil([&] { return alpha.FindPlayer(bravo.Own.PlayerId) != nullptr; }));
    // Every announcement of the two introductions has reached both clients: a result sent to each
    // now travels behind them. (Alpha can know Bravo's slot while Bravo's announcement is still on
    // its way, and its arrival would count as a new one.)
    constexpr int Settled = 77;
    for (GClient* c : {&alpha, &bravo}) {
        c->LastResult = -1;
        Server->SendResult(c->Own.PlayerId, Settled);
    }
    ASSERT_TRUE(PumpUntil([&] { return alpha.LastResult == Settled && bravo.LastResult == Settled; }));
    auto announced = [&] {
        int lines = 0;
        for (const std::string& line : Chat)
            lines += line.rfind(">>>>>", 0) == 0;
        return lines;
    };
    const int before = announced();
    ASSERT_GT(before, 0) << "the first introductions were announced";

    // Alpha sends his introduction again and again under another name, in the middle of the game.
    for (int i = 0; i < 5; ++i) {
        MessageWriter again(msg::PlayerInfo);
        again.U32(alpha.Own.PlayerId).Field("Impostor", 51).U8(0).U8(0).U8(0);
        alpha.Send(again.Data(), again.Size());
    }
    // Then a line to everybody: once Bravo has it, the server has taken the introductions before it.
    MessageWriter chat(msg::Chat);
    chat.U32(alpha.Own.PlayerId).U8(0x80).Text("still here", 200);
    alpha.Send(chat.Data(), chat.Size());
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& line : Chat)
            if (line == "still here")
                return true;
        return false;
    }));
    PumpUntil([] { return false; }, 20);
    EXPECT_STREQ(Slot(alpha).Name, "Alpha");
    EXPECT_STREQ(bravo.FindPlayer(alpha.Own.PlayerId)->Name, "Alpha");
    EXPECT_EQ(announced(), before) << "no player was announced again";
    // An honest client is not counted malformed for it.
    EXPECT_NE(Server->FindPlayer(alpha.Own.PlayerId), nullptr);
}

// The log file of a case, read back. Its lines are written from the whole budget of peers' lines.
class CaseLog {
public:
    explicit CaseLog(const std::string& name) : Path(ulvax::test::ScratchDir(name) / "case.log")
    {
        LogPeerBudgetRefill();
        std::filesystem::remove(Path);
        LogSetPath(Path.string().c_str());
        LogEnabled = true;
    }
    ~CaseLog()
    {
        LogEnabled = false;
        LogSetPath("");
    }
    int Lines(const std::string& part) const
    {
        std::ifstream in(Path);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    std::filesystem::path Path;
};

// An honest client that joins while another floods, timed on the game's clock.
struct TimedJoin {
    GClient* Client = nullptr;
    int Frames = 0;
};

// One player keeps sending valid messages of a kind, ten every frame (500 a second), far past what a
// person does. Past his budget they are refused, and a few log lines say so; what the others receive
// of them is his budget's worth; once his excess has lasted he is struck each second and dropped. An
// honest player who connects at the flood's start is in the game within 100 frames (2 s of the game's
// clock), and an honest talker beside the flood is never refused.
TEST_F(PlayerRequests, ASustainedFloodIsRefusedPastItsBudgetAndItsSenderDropped)
{
    struct Case {
        const char* name;
        std::function<MessageWriter(uint32_t id, int i)> message;
    };
    const Case cases[] = {
        {"navigation points", [](uint32_t, int) { return NavigationPoint(1); }},
        {"battle joins", [](uint32_t id, int) { return std::move(MessageWriter(msg::JoinBattle).U32(id)); }},
        {"console lines",
         [](uint32_t id, int) { return std::move(MessageWriter(msg::ConsoleLine).U32(id).Field("say hello", 101)); }},
        {"jump-in requests", [](uint32_t id, int) { return JumpIn(id); }},
        {"voice frames",
         [](uint32_t id, int i) {
             const uint8_t packet[60] = {1, 2, 3};
             MessageWriter m(msg::VoiceData);
             m.U32(id).U8(uint8_t(i)).U8(60).Bytes(packet, 60);
             return m;
         }},
        {"voice capability changes",
         [](uint32_t id, int i) { return std::move(MessageWriter(msg::VoiceConnect).U32(id).U8(uint8_t(i & 1))); }},
        {"push-to-talk changes",
         [](uint32_t id, int i) { return std::move(MessageWriter(msg::PushToTalk).U32(id).U8(uint8_t(i & 1))); }},
        {"chat lines",
         [](uint32_t id, int i) {
             return std::move(
                 MessageWriter(msg::Chat).U32(id).U8(0x80).Text(("flood " + std::to_string(i)).c_str(), 200));
         }},
        {"ships bought and sold",
         [](uint32_t id, int i) {
             if (i & 1)
                 return std::move(MessageWriter(2012).U32(id).U16(0).U32(id));
             return std::move(MessageWriter(2011).U32(id).U16(uint16_t(SkiffIndex)).U32(id));
         }},
        {"orders", [](uint32_t, int) { return std::move(MessageWriter(3050).U16(0xFFFF)); }},
        {"team changes",
         [](uint32_t id, int i) { return std::move(MessageWriter(msg::Team).U32(id).U8(uint8_t(i & 1))); }},
    };
    GClient& talker = Join("ID-TALK", "Talker");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseLog log(std::string("flood_") + std::to_string(n));
        const std::string id = "ID-F" + std::to_string(++n), name = "Flood" + std::to_string(n);
        GClient& flooder = Join(id.c_str(), name.c_str());
        const uint32_t evil = flooder.Own.PlayerId;
        const size_t chatBefore = Chat.size();
        // An honest player connects as the flood starts.
        auto honest = std::make_unique<GClient>();
        honest->Identifier = "ID-H" + std::to_string(n);
        ASSERT_TRUE(honest->Init());
        std::strcpy(Settings.Multiplay_PlayerName, ("Honest" + std::to_string(n)).c_str());
        ASSERT_TRUE(honest->Connect(-1, "", "127.0.0.1", Server->Net.Port()));
        GClient& h = *honest;
        Clients.push_back(std::move(honest));
        int frame = 0, joinedAt = -1;
        const uint8_t voice[60] = {9};
        const bool dropped = PumpUntil(
            [&] {
                const uint64_t stampedBefore = Stamped.load();
                int sent = 0;
                for (int i = 0; i < 10 && Server->FindPlayer(evil); ++i, ++sent) {
                    const MessageWriter m = c.message(evil, frame * 10 + i);
                    flooder.Send(m.Data(), m.Size());
                }
                MessageWriter frameOfVoice(msg::VoiceData);
                frameOfVoice.U32(talker.Own.PlayerId).U8(uint8_t(frame)).U8(60).Bytes(voice, 60);
                talker.Send(frameOfVoice.Data(), frameOfVoice.Size());
                AwaitStamps(stampedBefore, sent + 1);
                if (joinedAt < 0 && h.FindPlayer(h.Own.PlayerId) && Server->FindPlayer(h.Own.PlayerId))
                    joinedAt = frame;
                ++frame;
                return !Server->FindPlayer(evil) && joinedAt >= 0;
            },
            1000);
        EXPECT_TRUE(dropped) << "the flooder was not dropped within 20 s of the game's clock";
        EXPECT_GE(joinedAt, 0);
        EXPECT_LT(joinedAt, 100) << "the honest player did not join within 2 s of the game's clock";
        // Dropped once his excess lasted: a strike after its grace and each second after it.
        EXPECT_GE(frame, 50 * (int(ExcessGrace) + MaxStrikes - 1));
        EXPECT_LT(frame, 50 * (int(ExcessGrace) + MaxStrikes + 3));
        EXPECT_LE(NavigationPoints(1), MaxNavigationPoints);
        // The flooder's chat reached the others at his budget's rate only (a burst of 10, then 2 a
        // second): each line the server relayed is counted once, however many clients heard it.
        std::set<std::string> relayed;
        for (size_t i = chatBefore; i < Chat.size(); ++i)
            if (Chat[i].rfind("flood ", 0) == 0)
                relayed.insert(Chat[i]);
        EXPECT_LE(relayed.size(), size_t(10 + 2 * frame / 50 + 4));
        // Refusals are logged at the 1st, 10th, 100th, 1000th...; the strikes at the 1st and the last.
        const int refusals = log.Lines("past its budget");
        EXPECT_GE(refusals, 1);
        EXPECT_LE(refusals, 4);
        EXPECT_EQ(log.Lines("malformed message from player"), 2);  // the first strike and the last
        EXPECT_EQ(log.Lines("dropped after 8 malformed messages"), 1);
        EXPECT_LE(log.Lines("console line from player"), 3);
        EXPECT_LE(log.Lines("jump-in of player"), 3);
        EXPECT_EQ(log.Lines(" of player " +
                            [&] {
                                char hex[16];
                                std::snprintf(hex, sizeof hex, "%08X", talker.Own.PlayerId);
                                return std::string(hex);
                            }() +
                            " refused"),
                  0)
            << "the honest talker beside the flood";
        // The honest player leaves (the slots are twelve); the next flooder comes from the same
        // address, whose cool-down is waited out.
        const uint32_t left = h.Own.PlayerId;
        h.Leave();
        ASSERT_TRUE(PumpUntil([&] { return !Server->FindPlayer(left); }));
        Clock = Clock.load() + DroppedAddressSeconds;
    }
    // The flooders' points left with them.
    EXPECT_EQ(NavigationPoints(1), 0);
    EXPECT_NE(Server->FindPlayer(talker.Own.PlayerId), nullptr);
}

// At an honest client's rate nothing is refused: a talker's 50 voice frames a second for three
// seconds, a chat line a second, and the ten navigation points the battle screen lets a player place.
// A quick burst of the battle screen's N key may ask for more before the points come back: the ones
// past ten are refused without a strike.
TEST_F(PlayerRequests, AnHonestRateIsNotRefused)
{
    CaseLog log("budget_honest");
    GClient& talker = Join("ID-T", "Talker");
    const uint32_t id = talker.Own.PlayerId;
    const uint8_t packet[60] = {7};
    int frame = 0;
    PumpUntil(
        [&] {
            MessageWriter m(msg::VoiceData);
            m.U32(id).U8(uint8_t(frame)).U8(60).Bytes(packet, 60);
            talker.Send(m.Data(), m.Size());
            if (frame % 50 == 0) {
                MessageWriter line(msg::Chat);
                line.U32(id).U8(0x80).Text("a line a second", 200);
                talker.Send(line.Data(), line.Size());
            }
            return ++frame == 150;  // one 20 ms frame for each frame of 0.02 s
        },
        150);
    for (int i = 0; i < MaxNavigationPoints; ++i) {
        const MessageWriter m = NavigationPoint(1);
        talker.Send(m.Data(), m.Size());
        PumpUntil([] { return false; }, 30);  // a point now and then, as a player places them
    }
    ASSERT_TRUE(PumpUntil([&] { return NavigationPoints(1) == MaxNavigationPoints; }));
    EXPECT_EQ(log.Lines("past its budget"), 0);
    // Four more at once, as a quick burst of N sends them.
    for (int i = 0; i < 4; ++i) {
        const MessageWriter more = NavigationPoint(1);
        talker.Send(more.Data(), more.Size());
    }
    ASSERT_TRUE(PumpUntil([&] { return log.Lines("past its budget") == 1; }));
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(NavigationPoints(1), MaxNavigationPoints);
    EXPECT_EQ(log.Lines("malformed message"), 0) << "no strike for the points past the cap";
    EXPECT_NE(Server->FindPlayer(id), nullptr);
}

// The whole server stalls for 3 s (a paused process: its network thread stops too, so what the talker
// sent meanwhile arrives at once, stamped alike) while an honest talker sends his 50 frames a second.
// The backlog goes past his burst: what is past it is refused, but forgiven, and he talks on.
TEST_F(PlayerRequests, AnHonestTalkerSurvivesAStallOfTheServer)
{
    CaseLog log("budget_stall");
    GClient& talker = Join("ID-S", "Steady");
    const uint32_t id = talker.Own.PlayerId;
    const uint8_t packet[60] = {5};
    int sent = 0;
    auto talk = [&] {
        MessageWriter m(msg::VoiceData);
        m.U32(id).U8(uint8_t(sent++)).U8(60).Bytes(packet, 60);
        talker.Send(m.Data(), m.Size());
    };
    PumpUntil([&] { return talk(), sent == 100; }, 100);
    // The stall: the server neither runs frames nor moves its clock for 150 of the talker's frames.
    for (int i = 0; i < 150; ++i) {
        talk();
        talker.Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The server resumes with the backlog, and the talker goes on for 5 s.
    PumpUntil([&] { return talk(), sent == 500; }, 250);
    ASSERT_EQ(sent, 500);
    EXPECT_GE(log.Lines("past its budget"), 1) << "the backlog went past the burst";
    EXPECT_EQ(log.Lines("malformed message"), 0) << "a backlog is no strike";
    EXPECT_NE(Server->FindPlayer(id), nullptr);
}

// The battle screen's N then Delete: a player places a navigation point and deletes it again, eight
// times in a row; each deletion takes, and none costs him a strike. Another player's delete of his
// point is refused, also without a strike, and the point stays.
TEST_F(PlayerRequests, APlayerDeletesHisOwnNavigationPointsOnly)
{
    CaseLog log("navigation_delete");
    GClient& placer = Join("ID-P", "Placer");
    GClient& other = Join("ID-O", "Other");
    auto point = [&]() -> TShip* {
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->PlayerDeletable && !s->NetPlayer && !s->MarkedForDeletion)
                return s;
        return nullptr;
    };
    auto removal = [](const TShip* ship) { return std::move(MessageWriter(3003).U16(NetNumber(ship))); };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const MessageWriter place = NavigationPoint(1);
        placer.Send(place.Data(), place.Size());
        ASSERT_TRUE(PumpUntil([&] { return point() != nullptr; }));
        TShip* made = point();
        const MessageWriter theirs = removal(made);
        other.Send(theirs.Data(), theirs.Size());
        PumpUntil([] { return false; }, 10);
        EXPECT_EQ(made->MarkedForDeletion, 0) << "another player's delete";
        const MessageWriter mine = removal(made);
        placer.Send(mine.Data(), mine.Size());
        ASSERT_TRUE(PumpUntil([&] { return made->MarkedForDeletion == 1; }));
        PumpUntil([] { return false; }, 25);  // a press now and then
    }
    EXPECT_EQ(log.Lines("malformed message"), 0);
    EXPECT_EQ(log.Lines("refused: it names a ship that is not his (1 such orders)"), 1);
    EXPECT_NE(Server->FindPlayer(placer.Own.PlayerId), nullptr);
    EXPECT_NE(Server->FindPlayer(other.Own.PlayerId), nullptr);
}

// A player dropped for his messages cannot come straight back with fresh budgets: his identifier is
// refused from his address for a while, and his address under any identifier for a shorter while.
TEST_F(PlayerRequests, ADroppedPlayerWaitsACoolDownBeforeHeJoinsAgain)
{
    CaseLog log("cool_down");
    GClient& flooder = Join("ID-BAD", "Flooder");
    const uint32_t evil = flooder.Own.PlayerId;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (int i = 0; i < 10 && Server->FindPlayer(evil); ++i) {
                const MessageWriter m = JumpIn(evil);
                flooder.Send(m.Data(), m.Size());
            }
            return !Server->FindPlayer(evil);
        },
        1000));
    auto tryJoin = [&](const char* identifier) {
        auto c = std::make_unique<GClient>();
        c->Identifier = identifier;
        EXPECT_TRUE(c->Init());
        std::strcpy(Settings.Multiplay_PlayerName, identifier);
        EXPECT_TRUE(c->Connect(-1, "", "127.0.0.1", Server->Net.Port()));
        GClient& client = *c;
        Clients.push_back(std::move(c));
        PumpUntil([&] { return client.FindPlayer(client.Own.PlayerId) || client.ConnState == ConnIdle; }, 300);
        return client.FindPlayer(client.Own.PlayerId) != nullptr;
    };
    EXPECT_FALSE(tryJoin("ID-BAD")) << "at once";
    EXPECT_FALSE(tryJoin("ID-NEW")) << "from his address under another identifier";
    Clock = Clock.load() + DroppedAddressSeconds;
    EXPECT_FALSE(tryJoin("ID-BAD")) << "his identifier still waits";
    EXPECT_TRUE(tryJoin("ID-NEW")) << "his address waited";
    Clock = Clock.load() + DroppedIdentifierSeconds;
    EXPECT_TRUE(tryJoin("ID-BAD")) << "his identifier waited";
    EXPECT_GE(log.Lines("dropped for its messages a moment ago"), 3);
}

// A player of an individual team leaves; the next player is given his race. The ships the race had
// detected and the navigation points he placed are not handed on.
TEST_F(PlayerRequests, TheNextPlayerOfADepartedPlayersRaceKnowsNothingOfHim)
{
    Server->Block.Game.Teams[1].Individual = 1;
    GClient& first = Join("ID-1", "First");
    const int32_t race = Slot(first).Race;
    ASSERT_GE(race, 50);
    for (int i = 0; i < 3; ++i) {
        const MessageWriter m = NavigationPoint(race);
        first.Send(m.Data(), m.Size());
    }
    ASSERT_TRUE(PumpUntil([&] { return NavigationPoints(race) == 3; }));
    // An enemy ship the race has detected, identified and scanned.
    TShip* enemy = Ship(1, 0);
    ASSERT_NE(enemy, nullptr);
    enemy->CanBeDetected = 1;
    enemy->Detected[race] = enemy->LastDetected[race] = 1;
    enemy->Identified[race] = enemy->Scanned[race] = 1;

    const uint32_t gone = first.Own.PlayerId;
    first.Leave();
    ASSERT_TRUE(PumpUntil([&] { return !Server->FindPlayer(gone); }));
    GClient& next = Join("ID-2", "Next");
    ASSERT_EQ(Slot(next).Race, race) << "the freed race is given again";
    EXPECT_EQ(NavigationPoints(race), 0);
    EXPECT_EQ(enemy->Detected[race], 0);
    EXPECT_EQ(enemy->LastDetected[race], 0);
    EXPECT_EQ(enemy->Identified[race], 0);
    EXPECT_EQ(enemy->Scanned[race], 0);
}

}  // namespace
