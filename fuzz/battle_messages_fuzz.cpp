// Fuzz target: a network client's readers of the battle's messages from its server (ships leaving,
// jumping and pulled into gate formations, shots and craft launched, boats, warnings, cleared orders,
// weapon modes and device transfers). Each input gets a fresh battle with the data set's ships of two
// races with their devices. The input is a run of messages, each a 16-bit length and that many bytes,
// queued as the network would and handed to the client; the battle then runs a few steps, so that
// what a message set up is also used. Nothing may crash or read or write outside a message or a table.
#include <cstddef>
#include <cstdint>

#include "fuzz_battle.h"
#include "fuzz_memory.h"
#include "fuzz_net.h"
#include "game/network/client.h"
#include "tactical/net/tactical_session.h"

namespace {

struct Setup {
    fuzz_battle::World World{"battle_messages"};
    GClient* Client = fuzz_battle::NewBattleClient(World);
};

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
    client.Block = SessionBlock{};
    client.Block.Game.GameState = GameRunning;
    client.ConnState = ConnConnected;
    TScene* scene = world.NewScene();
    world.TwoSides();

    try {
        fuzz_net::ForEachMessage(data, size, [&](const uint8_t* message, size_t n) {
            if (n)
                client.QueueFromNetwork(0, message, n);
        });
        client.DrainQueue();
        for (int i = 0; i < 3; ++i)
            scene->Update(0.05f);
    } catch (const FuzzInputError&) { }
    world.EndScene();
    return 0;
}
