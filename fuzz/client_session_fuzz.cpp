// Fuzz target: the client's side of a session as a hostile server drives it. A client is connected to a
// running game (its own slot in team 1) and has the data set's battle as its battle: ships of two races
// with their devices. The input is a run of messages, each a 16-bit length and that many bytes, handed
// to the client as the network hands them (the welcome, session resets and deltas that rewrite its own
// slot, the teams and the game's state, the battle's messages, anything else); after each message the
// client's frame runs (GClient::Update: it joins the battle, takes the race its slot names, leaves a
// game that ended) and every fourth message the battle steps. The session's hooks do what the game's
// do (game/state/gvspace.cpp) on this battle. Nothing may crash or read or write outside a message or
// a table, whatever the server sends.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_battle.h"
#include "fuzz_memory.h"
#include "fuzz_net.h"
#include "game/network/client.h"
#include "tactical/net/tactical_session.h"

namespace {

constexpr uint32_t OwnPlayer = 0x4B000002;

struct Setup {
    fuzz_battle::World World{"client_session"};
    GClient* Client = fuzz_battle::NewBattleClient(World);
    Setup()
    {
        NetFlow.InBattle = [this] { return World.Scene != nullptr; };
        NetFlow.JoinBattle = [this](GClient&) { return World.Scene != nullptr; };
        // The game's hook: a race within the universe's races becomes the battle's side.
        NetFlow.SelectBattleRace = [this](int race) {
            if (!TheUniverse || race < 0 || race >= RaceCount)
                return;
            TheUniverse->SetPlayersRace(race);
            if (TScene* scene = World.Scene; scene && scene->PlayerRaceIndex != race) {
                scene->DeselectAll();
                scene->PlayerRaceIndex = race;
                scene->PlayerRace = &TheUniverse->Races[race];
            }
        };
    }
};

// A running game of two teams with the own player in the first slot, connected, in team 1.
SessionBlock RunningGame()
{
    SessionBlock b{};
    b.Game.GameState = GameRunning;
    b.Game.Teams[1].Number = 1;
    b.Game.Teams[2].Number = 2;
    b.Game.Teams[2].Race = 2;
    b.Slots[0].PlayerId = OwnPlayer;
    b.Slots[0].State = SlotConnected;
    b.Slots[0].Team = 1;
    std::snprintf(b.Slots[0].Name, sizeof b.Slots[0].Name, "Own");
    b.Slots[1].PlayerId = OwnPlayer + 1;
    b.Slots[1].State = SlotConnected;
    b.Slots[1].Team = 2;
    b.Slots[1].Race = 2;
    std::snprintf(b.Slots[1].Name, sizeof b.Slots[1].Name, "Other");
    return b;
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
    fuzz_battle::World& world = setup.World;
    GClient& client = *setup.Client;
    TScene* scene = world.NewScene();
    world.TwoSides();
    TheUniverse->SetPlayersRace(0);
    scene->PlayerRaceIndex = 0;
    scene->PlayerRace = &TheUniverse->Races[0];
    client.Block = RunningGame();
    client.Own.PlayerId = OwnPlayer;
    client.ConnState = ConnConnected;

    try {
        int count = 0;
        fuzz_net::ForEachMessage(data, size, [&](const uint8_t* message, size_t n) {
            if (n)
                client.QueueFromNetwork(0, message, n);
            client.DrainQueue();
            client.Update(0.05f);
            if (count++ % 4 == 3 && world.Scene)
                world.Scene->Update(0.05f);
        });
        if (world.Scene)
            world.Scene->Update(0.05f);
    } catch (const FuzzInputError&) { }

    fuzz_net::CheckSessionTexts(client.Block);
    client.Leave();
    world.EndScene();
    return 0;
}
