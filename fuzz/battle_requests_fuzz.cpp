// Fuzz target: the server's requests of a running battle (adding, removing and jumping in ships, buying
// and selling devices, the battle's state for a joining player, HUD groups) from its players. Each input
// gets a fresh battle with the data set's ships: two players of one team, each with a ship waiting
// outside the battle and one in it, and a third player's ship. The input is a run of messages, each a
// sender byte (0-3: the three players or an unknown one), a 16-bit length and that many bytes, queued
// as the network would and handled. Nothing may read or write outside a message or a table, no team's
// budget may go below zero, and every player ship must still belong to a player of the session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_battle.h"
#include "fuzz_memory.h"
#include "fuzz_net.h"
#include "game/network/server.h"
#include "tactical/net/tactical_session.h"

namespace {

const uint32_t Players[4] = {0x4B000001, 0x4B000002, 0x4B000003, 0x4B0000FF};

struct Setup {
    fuzz_battle::World World{"battle_requests"};
    GServer* Server = nullptr;
    Setup()
    {
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return World.Scene; };
        Server = new GServer();
        Server->Init();  // the battle's messages go out through its tactical link
        Server->Own.PlayerId = 0x4B000000;
    }
};

void ResetSession(GServer& server)
{
    SessionBlock b{};
    GameDesc& g = b.Game;
    g.GameState = GameRunning;
    g.JumpInTime = 100.0f;
    for (int t = 1; t <= 2; ++t) {
        TeamDesc& team = g.Teams[t];
        team.Number = t;
        team.Race = t == 1 ? 0 : 2;
        team.MaxShips = 6;
        team.ShipTypeCount = 3;
        team.ShipTypes[0] = 4;
        team.ShipTypes[1] = 1;
        team.ShipTypes[2] = 3;
        team.AvailShipValue = 600;
        team.JumpOutEnabled = 1;
        team.JumpedShipValueRet = 0.5f;
        team.DestroyedShipValueRet = 0.25f;
        team.DevTypeStock[30] = 2;
        team.DevTypeStock[3] = 1;
        team.SpawnMinRadius = 100.0f;
        team.SpawnMaxRadius = 200.0f;
    }
    for (int i = 0; i < 3; ++i) {
        PlayerSlot& s = b.Slots[i];
        s.PlayerId = Players[i];
        s.State = SlotConnected;
        s.Team = i < 2 ? 1 : 2;
        s.Race = i < 2 ? 0 : 2;
        std::snprintf(s.Name, sizeof s.Name, "Pilot%d", i);
    }
    server.Block = b;
    server.LastSent = b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    fuzz_battle::TheSetup<Setup>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = fuzz_battle::TheSetup<Setup>();
    GServer& server = *setup.Server;
    fuzz_battle::World& world = setup.World;
    ResetSession(server);
    world.NewScene();
    // Each player has a ship in the battle and one waiting outside it.
    for (int i = 0; i < 3; ++i) {
        if (TShip* s = world.Ship(i == 2 ? 2 : 1, i == 2 ? 2 : 0, i == 0 ? "Inner0" : i == 1 ? "Inner1" : "Inner2"))
            s->BindPlayer(static_cast<GPlayerRecord*>(&server.Block.Slots[i]));
        if (i < 2)
            server.HandleAddShip(Players[i], 0);
    }

    try {
        fuzz_net::ForEachSentMessage(data, size, [&](uint8_t sender, const uint8_t* message, size_t n) {
            if (n)
                server.QueueFromNetwork(Players[sender & 3], message, n);
        });
        server.DrainQueue();
        server.FlushReply();
        server.FlushBatches();
    } catch (const FuzzInputError&) { }

    for (const TeamDesc& t : server.Block.Game.Teams)
        if (t.AvailShipValue < 0)
            std::abort();
    for (const ShipList* list : {&world.Scene->ActiveShips, &world.Scene->ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext) {
            if (!s->NetPlayer)
                continue;
            const auto* slot = static_cast<const PlayerSlot*>(s->NetPlayer);
            if (slot < server.Block.Slots || slot >= server.Block.Slots + MaxSlots)
                std::abort();
        }
    world.EndScene();
    return 0;
}
