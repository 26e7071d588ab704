// What a server sends each client while a battle runs: twelve players' fleets (three ships each of
// the data set's classes, their devices on, each ship closing on an enemy) built from a generated
// place and run headless as a network server at 60 frames a second. Every message the battle sends to
// all players is counted as the batches carry it (a length byte per message, and per frame a batch
// header and terminator for each kind of batch that holds anything). Prints the bytes per second
// each client receives, by message kind, and the sends per second each client takes, beside the
// session's limit of two batched sends a frame.
#define ULVAX_BENCH_OWN_MAIN

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "battle_setup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

namespace {

// A server without clients of its own: it counts what it would put into its batches.
class CountingServer : public TacticalSession {
public:
    bool IsServer() const override { return true; }
    bool IsClient() const override { return false; }
    void SendToPlayer(uint32_t player, const uint8_t* data, size_t size, bool reliable) override
    {
        if (player != 0 || size < 2)
            return;  // replies to one joining player are not part of the running battle
        const uint16_t type = uint16_t(data[0] | data[1] << 8);
        // Messages of 256 bytes or more go out on their own; smaller ones take a length byte in a batch.
        const size_t bytes = size >= 256 ? size : size + 1;
        ByType[type] += bytes;
        Total += bytes;
        if (size >= 256)
            ++Sends;
        else
            (reliable ? ReliableThisFrame : PlainThisFrame) = true;
    }
    void SendToServer(const uint8_t*, size_t, bool) override { }
    uint32_t LocalPlayerId() const override { return 0; }
    int32_t LocalPlayerSlot() const override { return -1; }
    uint32_t PlayerId(const GPlayerRecord*) const override { return 0; }
    int32_t PlayerTeamNumber(const GPlayerRecord*) const override { return 0; }
    GTeamDef* PlayerTeam(const GPlayerRecord*) const override { return nullptr; }
    int32_t PlayerIndex(const GPlayerRecord*) const override { return -1; }
    int32_t PlayerSlot(const GPlayerRecord*) const override { return -1; }
    int32_t SlotOfPlayer(uint32_t) const override { return -1; }
    bool TeamCommandPanel(const GTeamDef*) const override { return true; }

    // The frame's batches go out: a header of three bytes and the terminator each.
    void EndFrame()
    {
        for (bool* sent : {&ReliableThisFrame, &PlainThisFrame})
            if (*sent) {
                Total += 4;
                ++Sends;
                *sent = false;
            }
    }

    std::map<uint16_t, size_t> ByType;
    size_t Total = 0;
    size_t Sends = 0;
    bool ReliableThisFrame = false;
    bool PlainThisFrame = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const int players = 12;
    const int ships = argc > 1 ? std::max(2, std::atoi(argv[1])) : players * 3;
    const float seconds = argc > 2 ? float(std::atof(argv[2])) : 120.0f;
    SeedRandom(1);

    PackFile pack;
    auto universe = benchbattle::LoadDefinitions(pack);
    const std::filesystem::path meshes = benchbattle::WriteFleetMeshes(pack, "ulvax_bench_net_replication");
    DSpace* device = benchbattle::MakeNullDevice();
    if (!device)
        return 1;
    ULocation* place = benchbattle::PlaceFleets(*universe, ships);

    CountingServer server;
    TacticalNet = &server;
    auto scene = std::make_unique<TScene>();
    PtrList places;
    places.Add(place);
    scene->Build(nullptr, 0, places);
    benchbattle::OrderFleetsToClose(*scene);
    server.ByType.clear();
    server.Total = server.Sends = 0;

    const float dt = 1.0f / 60.0f;
    const int frames = int(seconds / dt);
    for (int frame = 0; frame < frames; ++frame) {
        scene->Update(dt);
        server.EndFrame();
    }

    std::printf("network battle of %d ships for %d players (%d active at the end), %.0f s at 60 frames a "
                "second\n",
                ships, players, scene->ActiveShips.Count, double(seconds));
    std::printf("each client receives %.0f bytes per second in %.1f sends per second (the session's limit: "
                "two batched sends a frame, 120 a second)\n",
                double(server.Total) / double(seconds), double(server.Sends) / double(seconds));
    std::vector<std::pair<size_t, uint16_t>> kinds;
    for (const auto& [type, bytes] : server.ByType)
        kinds.emplace_back(bytes, type);
    std::sort(kinds.rbegin(), kinds.rend());
    for (const auto& [bytes, type] : kinds)
        std::printf("  message %u: %.0f bytes per second\n", unsigned(type), double(bytes) / double(seconds));

    scene.reset();
    TacticalNet = nullptr;
    delete place;
    DS = nullptr;
    device->Destroy();
    delete device;
    TheUniverse = nullptr;
    universe.reset();
    Constants::Clear();
    PackChain = nullptr;
    std::filesystem::remove_all(meshes);
    return 0;
}
