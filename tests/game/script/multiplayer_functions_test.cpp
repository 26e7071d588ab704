// The multiplayer rule functions on a dedicated server of this machine: the game's end through the
// remaining time and the held preparation, the team records, the players counted in slot order, and
// the failure values without a session, for teams outside 0..3 and for values that name no player.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "game/network/net_fixture.h"
#include "game/script/multiplayer_functions.h"
#include "script/script_fixture.h"
#include "tactical/tactical_fixture.h"

namespace {

using script_test::Eval;

class MultiplayerFunctionsTest : public NetFixture {
protected:
    // Sets up a running game with one second of preparation left. Team 1 is enabled by its Number
    // of 1, while team 2 keeps the Number 0. The players sit in slots 2 and 6, so a player's place
    // in the count differs from the slot index.
    void SetUp() override
    {
        NetFixture::SetUp();
        RegisterMultiplayerFunctions();
        Server = StartServer(true);
        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.PrepareTime = 1.0f;
        g.Duration = 100.0f;
        g.WinningCondition = 2;
        g.WinningConditionParam = 40;
        // The whole record is reset first, so that nothing the server start put there affects the
        // expected values.
        g.Teams[1] = {};
        g.Teams[1].Number = 1;
        g.Teams[1].Race = 51;
        g.Teams[1].Individual = 1;
        g.Teams[1].Kills = 3;
        g.Teams[2] = {};
        g.Teams[2].Number = 0;  // disabled
        Seat(2, 0x1234);
        Seat(6, 0x5678);
    }
    // The server has to go before the base fixture takes down the network it runs on.
    void TearDown() override
    {
        Server.reset();
        NetFixture::TearDown();
    }
    void Seat(int slot, uint32_t id)
    {
        PlayerSlot& s = Server->Block.Slots[slot];
        s.PlayerId = id;
        s.State = SlotInBattle;
        // The kills come from the lowest four bits of the id, which gives the two players
        // different numbers: 0x1234 has 4 kills and 0x5678 has 8.
        s.Kills = int32_t(id & 0xF);
    }
    // Scripts carry a player id as the bit pattern of a float, not as its numeric value, so ids
    // must be compared bit by bit.
    static uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

    std::unique_ptr<GServer> Server;
};

TEST_F(MultiplayerFunctionsTest, GameOverWaitsForTheHeldPreparation)
{
    EXPECT_EQ(Eval("mpHoldPrepare(1) + mpGameOver()"), 2.0f);
    // Two seconds would use up the one second of preparation if it were not held.
    Server->Update(2.0f);
    EXPECT_EQ(Server->Block.Game.PrepareTime, 1.0f) << "held";
    EXPECT_EQ(Server->Block.Game.GameState, GameRunning);
    EXPECT_EQ(Eval("mpHoldPrepare(0)"), 1.0f);
    // Leaves about 0.4 of the one second, so the requested end has to wait. The next 0.6 uses up
    // the rest, and the short update after it lets the server act on the end.
    Server->Update(0.6f);
    EXPECT_EQ(Server->Block.Game.GameState, GameRunning) << "still preparing";
    Server->Update(0.6f);
    Server->Update(0.01f);
    EXPECT_EQ(Server->Block.Game.GameState, GameFinished);
}

TEST_F(MultiplayerFunctionsTest, TeamsAndPlayers)
{
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"mpGetWinningCondition()", 2},
        {"mpGetWinningConditionParam()", 40},
        {"mpIsIndividual()", 1},
        {"mpGetTeamRace(1)", 51},
        {"mpGetTeamKills(1)", 3},
        {"mpSetTeamGain(1, 12.5)", 1},
        {"mpGetTeamGain(1)", 12.5f},
        {"mpGetTeamRace(4)", 0},
        {"mpSetTeamGain(-1, 3)", 0},
        {"mpEnableJumpIn(1, 0)", 1},
        {"mpEnableJumpOut(1, 1)", 1},
        {"mpSpawnPoint(1, 10, 20, 30, 100, 500, 0, 0, 1)", 1},
        {"mpSpawnPoint(9, 10, 20, 30, 100, 500, 0, 0, 1)", 0},
        {"mpSetWinnerTeam(2)", 1},
        {"mpGetPlayerCount()", 2},
        {"mpIsPlayerValid(mpGetPlayer(2))", 1},
        {"mpIsPlayerValid(0)", 0},
        {"mpGetPlayerKills(mpGetPlayer(1))", 4},
        {"mpSetPlayerGain(mpGetPlayer(2), 7) + mpGetPlayerGain(mpGetPlayer(2))", 8},
        {"mpGetPlayerKills(12345)", 0},
        {"mpSetPlayerGain(12345, 1)", 0},
        {"mpSetWinnerPlayer(12345)", 0},
        {"mpSetDead(12345)", 0},
    };
    // The order of the rows matters, since a gain is read back by a later row. In the row with the
    // sum, setting yields 1 and reading then yields 7, which makes 8.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.text), c.result) << c.text;
    const GameDesc& g = Server->Block.Game;
    // The field has the opposite sense of the script argument: mpEnableJumpIn with 0 sets
    // RefuseShips to 1. JumpOutEnabled takes its argument as it is.
    EXPECT_EQ(g.Teams[1].RefuseShips, 1);
    EXPECT_EQ(g.Teams[1].JumpOutEnabled, 1);
    EXPECT_EQ(g.Teams[1].SpawnPoint[2], 30.0f);
    EXPECT_EQ(g.Teams[1].SpawnMaxRadius, 500.0f);
    EXPECT_EQ(g.Teams[1].SpawnFacing[2], 1.0f);
    EXPECT_EQ(g.WinnerTeam, 0) << "a disabled team's number";
    EXPECT_EQ(g.WinnerPlayer, 0u);
    EXPECT_EQ(Server->Block.Slots[6].Gain, 7.0f);
    EXPECT_EQ(Eval("mpEnableJumpIn(1, 1)"), 1.0f);
    EXPECT_EQ(g.Teams[1].RefuseShips, 0);

    // Players are counted in slot order; past the last one the result is 1.
    EXPECT_EQ(Bits(Eval("mpGetPlayer(1)")), 0x1234u);
    EXPECT_EQ(Bits(Eval("mpGetPlayer(2)")), 0x5678u);
    // 1 is the plain number here, not an id. It is also the result for 0 and for negative places.
    EXPECT_EQ(Eval("mpGetPlayer(3)"), 1.0f);
    EXPECT_EQ(Eval("mpGetPlayer(0)"), 1.0f);
    EXPECT_EQ(Eval("mpGetPlayer(-5)"), 1.0f);
    EXPECT_EQ(Eval("mpSetWinnerPlayer(mpGetPlayer(2))"), 1.0f);
    EXPECT_EQ(g.WinnerPlayer, 0x5678u);
    EXPECT_EQ(Eval("mpSetDead(mpGetPlayer(1))"), 1.0f);
    EXPECT_EQ(Server->Block.Slots[2].State, SlotDead);
    EXPECT_EQ(Eval("mpGetPlayerCount()"), 2.0f) << "a dead player keeps the slot";

    // Team 1 disabled: not individual, whatever the others say.
    Server->Block.Game.Teams[1].Number = 0;
    Server->Block.Game.Teams[2].Individual = 1;
    EXPECT_EQ(Eval("mpIsIndividual()"), 0.0f);
}

TEST(MultiplayerWithoutSession, EveryFunctionYieldsZero)
{
    // This test does not use the fixture, so no server is started and the functions have to be
    // registered here.
    RegisterMultiplayerFunctions();
    LogCapture log("mp_no_session");
    for (const char* text : {"mpGameOver()", "mpHoldPrepare(1)", "mpGetPlayerCount()", "mpGetPlayer(1)",
                             "mpIsIndividual()", "mpSetTeamGain(1, 2)", "mpSetDead(1)", "mpIsPlayerValid(1)"})
        EXPECT_EQ(Eval(text), 0.0f) << text;
    EXPECT_NE(log.Text().find("Script function \"mpGameOver\" (line 1): no network game is running"), std::string::npos)
        << log.Text();
}

}  // namespace
