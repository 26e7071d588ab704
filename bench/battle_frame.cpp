// The frame budget of the data set's largest battle: the place of the "ember_clash" mission (both
// fleets, the rocks, the effect area, the obstacle and the gate ring) loaded from the data set as the
// program's start-up loads it, built as the program builds a mission's battle and run headless on the
// null drawing device at 60 frames a second with the AI on both sides (the mission's own rules are
// not run: they only give orders). Each frame's update is timed alone, on this one thread; prints the
// mean, the 99th percentile and the slowest frame beside a quarter of a 60 fps frame (4.17 ms), and
// the mean's ratio to it (the goal is at most 1). Arguments: the mission (default "ember_clash") and
// the simulated seconds (default 180).
#define ULVAX_BENCH_OWN_MAIN

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "battle_setup.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "script/units/ai_scripts.h"
#include "support/bench_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/tship.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

int main(int argc, char** argv)
{
    const std::string missionName = argc > 1 ? argv[1] : "ember_clash";
    const float seconds = argc > 2 ? std::max(0.0f, float(std::atof(argv[2]))) : 180.0f;

    // The whole data set, as the program loads it at its start, from the source folder.
    Constants::Clear();
    cDialogManager::ClearDefinitions();
    auto universe = std::make_unique<Universe>();
    TheUniverse = universe.get();
    PackFile pack;
    pack.Open(nullptr, "ulvax");
    pack.Folder = std::string(ulvax::bench::SourceDir()) + "/data/";
    PackChain = &pack;
    if (!universe->Load()) {
        std::printf("the data set cannot be loaded\n");
        return 1;
    }
    universe->PlayersRace = 1;  // neither fleet is the player's: the AI commands both
    RegisterScriptFunctions();
    RegisterTacticalAIFunctions();
    TCommand::LoadDefinitions();
    if (!LoadAIScripts()) {
        std::printf("the AI's scripts cannot be loaded\n");
        return 1;
    }
    const std::filesystem::path meshes = benchbattle::WriteFleetMeshes(pack, "ulvax_bench_battle_frame");
    DSpace* device = benchbattle::MakeNullDevice();
    const int32_t n = universe->FindMissionByName(missionName.c_str());
    UMission* mission = n > 0 ? universe->Missions[n] : nullptr;
    UEntity* place = mission ? (mission->Location ? mission->Location : mission->DefLocation) : nullptr;
    if (!device || !place) {
        std::printf("no null device, or no mission \"%s\" with a place\n", missionName.c_str());
        return 1;
    }

    SeedRandom(1);
    auto scene = std::make_unique<TScene>();
    scene->Create(nullptr, DS, false);
    PtrList places;
    places.Add(place);
    if (!scene->Build(nullptr, 1, places)) {
        std::printf("the battle of \"%s\" cannot be built\n", missionName.c_str());
        return 1;
    }
    // The periodic timers start staggered, as the program starts them.
    scene->SPTimer = 1.1f;
    scene->TPTimer = 1.2f;
    scene->COTimer = 1.0f;
    const int32_t ships = scene->ActiveShips.Count;

    using Clock = std::chrono::steady_clock;
    const float dt = 1.0f / 60.0f;
    const int frames = int(seconds / dt);
    std::vector<double> times;
    times.reserve(size_t(frames));
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = Clock::now();
        scene->Update(dt);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const int32_t left = scene->ActiveShips.Count;
    scene.reset();
    DeleteScripts(DeferredScripts());

    const double budget = 1.0 / 60.0 / 4.0;
    double mean = 0.0;
    for (double t : times)
        mean += t;
    mean = times.empty() ? 0.0 : mean / double(times.size());
    std::sort(times.begin(), times.end());
    const double p99 = times.empty() ? 0.0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
    const double worst = times.empty() ? 0.0 : times.back();
    std::printf("the battle of \"%s\": %d ships and objects (%d at the end), %.1f s at 60 frames a second\n",
                missionName.c_str(), int(ships), int(left), double(seconds));
    std::printf("frame update: mean %.3f ms, 99th percentile %.3f ms, slowest %.3f ms; a quarter of a 60 fps frame "
                "%.3f ms\n",
                mean * 1e3, p99 * 1e3, worst * 1e3, budget * 1e3);
    std::printf("mean frame update / quarter frame: %.3f (target at most 1); 99th percentile / quarter frame: %.3f\n",
                mean / budget, p99 / budget);

    DS = nullptr;
    device->Destroy();
    delete device;
    FreeAIScripts();
    TCommand::FreeDefinitions();
    TheUniverse = nullptr;
    universe.reset();
    Constants::Clear();
    PackChain = nullptr;
    std::filesystem::remove_all(meshes);
    return 0;
}
