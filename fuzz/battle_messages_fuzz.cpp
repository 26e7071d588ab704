// Fuzz target: a network client's readers of the battle's messages from its server (ships leaving,
// jumping and pulled into gate formations, shots and craft launched, boats, warnings, cleared orders,
// weapon modes and device transfers). Each input gets a fresh battle with the data set's ships of two
// races with their devices. The input is a run of messages, each a 16-bit length and that many bytes,
// queued as the network would and handed to the client; the battle then runs a few steps, so that
// what a message set up is also used. Nothing may crash or read or write outside a message or a table.
#include <cstddef>
#include <cstdint>

#include "fuzz_battle.h"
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
    // Two sides: a flagship, a lancer and a skiff each.
    world.Ship(3, 0, "Keel");
    world.Ship(1, 0, "Spur");
    world.Ship(4, 0, "Wisp");
    world.Ship(3, 2, "Maw");
    world.Ship(1, 2, "Fang");
    world.Ship(4, 2, "Cinder");

    try {
        size_t at = 0;
        while (size - at >= 2) {
            const size_t n = std::min<size_t>(size_t(data[at] | data[at + 1] << 8), size - at - 2);
            at += 2;
            if (n)
                client.QueueFromNetwork(0, data + at, n);
            at += n;
        }
        client.DrainQueue();
        for (int i = 0; i < 3; ++i)
            scene->Update(0.05f);
    } catch (const fuzz_battle::InputErrorThrown&) { }
    world.EndScene();
    return 0;
}
