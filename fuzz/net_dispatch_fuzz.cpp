// Fuzz target: the message dispatch of the server and of a client, without a network. The input is
// a run of messages, each a sender byte (0-3: one of the server's three players or an unknown one),
// a 16-bit length and that many bytes; every message goes through the server's receive queue, then
// through a client's. Nothing may read or write outside the messages or the session block, and the
// client's block keeps every text inside its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_net.h"
#include "game/network/client.h"
#include "game/network/server.h"

namespace {

const uint32_t Players[4] = {0x4B000001, 0x4B000002, 0x4B000003, 0x4B0000FF};

SessionBlock Baseline()
{
    SessionBlock b{};
    b.Game.Teams[1].Number = 1;
    b.Game.Teams[2].Number = 2;
    b.Game.Teams[2].Individual = 1;
    b.Game.Teams[2].MaxPlayers = 2;
    for (int i = 0; i < 3; ++i) {
        b.Slots[i].PlayerId = Players[i];
        b.Slots[i].State = SlotConnected;
        std::snprintf(b.Slots[i].Name, sizeof b.Slots[i].Name, "P%d", i);
    }
    b.Slots[2].Voice = 2;
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GServer* server = [] {
        auto* s = new GServer();
        s->Own.PlayerId = Players[0];
        return s;
    }();
    static GClient* client = new GClient();
    server->Block = Baseline();
    server->LastSent = server->Block;
    std::memset(server->IndividualRace, 0, sizeof server->IndividualRace);
    client->Block = Baseline();
    client->ConnState = ConnConnected;

    fuzz_net::ForEachSentMessage(data, size, [&](uint8_t sender, const uint8_t* message, size_t n) {
        if (n) {
            server->QueueFromNetwork(Players[sender & 3], message, n);
            client->QueueFromNetwork(0, message, n);
        }
    });
    server->DrainQueue();
    server->FlushReply();
    server->FlushBatches();
    client->DrainQueue();

    fuzz_net::CheckSessionTexts(client->Block);
    for (const PlayerSlot& s : server->Block.Slots) {
        fuzz_net::CheckField(s.Name);
        if (s.Team < 0 || s.Team > 3)
            std::abort();
    }
    return 0;
}
