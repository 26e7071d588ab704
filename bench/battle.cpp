// A battle of 200 ships (two fleets of the data set's classes, their devices on, each ship closing on
// an enemy) built from a generated universe and run headless on the null drawing device at 60 frames
// a second. Prints the simulated time divided by the wall time: how many times faster than real time
// the battle's update runs.
#define ULVAX_BENCH_OWN_MAIN

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/formats/mesh_file.h"
#include "basic/math/random.h"
#include "battle_setup.h"
#include "models.h"
#include "script/text/dialog_manager.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

int main(int argc, char** argv)
{
    const int ships = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    const float seconds = argc > 2 ? float(std::atof(argv[2])) : 60.0f;
    SeedRandom(1);

    // The data set's definitions, read from its source folder; the fleet's meshes; the null drawing device.
    PackFile pack;
    auto universe = benchbattle::LoadDefinitions(pack);
    const std::filesystem::path meshes = benchbattle::WriteFleetMeshes(pack, "ulvax_bench_battle");
    DSpace* device = benchbattle::MakeNullDevice();
    if (!device)
        return 1;

    ULocation* place = benchbattle::PlaceFleets(*universe, ships);

    auto scene = std::make_unique<TScene>();
    PtrList places;
    places.Add(place);
    const auto buildStart = std::chrono::steady_clock::now();
    scene->Build(nullptr, 0, places);
    const double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();

    benchbattle::OrderFleetsToClose(*scene);

    const float dt = 1.0f / 60.0f;
    const int frames = int(seconds / dt);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        scene->Update(dt);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("battle of %d ships (%d active), built in %.1f ms\n", ships, scene->ActiveShips.Count, buildMs);
    std::printf("%.1f s of battle at 60 frames a second in %.3f s of wall time\n", double(seconds), wall);
    std::printf("ratio simulated / real time: %.1f (target at least 20)\n", wall > 0.0 ? double(seconds) / wall : 0.0);

    scene.reset();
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
