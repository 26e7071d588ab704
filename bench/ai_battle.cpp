// The battle benchmark with the AI on both sides: two fleets of the data set's types built from a
// generated place (the first 29 ships of the scene have AI units) and run headless on the null drawing device at 60 frames a second, once with the
// AI switched off and every ship closing on an enemy by a plain order (the baseline), once with each
// race's AI finding, closing on and firing at the enemy by itself. Prints, for both, the simulated
// time divided by the wall time, and the AI run's wall time divided by the baseline's.
#define ULVAX_BENCH_OWN_MAIN

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/formats/mesh_file.h"
#include "basic/math/random.h"
#include "battle_setup.h"
#include "models.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/tship.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

struct Run {
    double Wall = 0.0;
    int32_t Active = 0;
    float Damage = 0.0f;
};

// Builds the two fleets in a new place and runs the battle; with ai false the AI is inactive and the
// ships are ordered to close on an enemy instead.
Run Battle(Universe& universe, int ships, float seconds, bool ai)
{
    SeedRandom(1);
    universe.AI.Inactive = ai ? 0 : 1;
    auto* place = new ULocation();
    place->InitKind();
    place->SetName(ai ? "Bench Reach AI" : "Bench Reach");
    place->SetParent(&universe, 0);
    const int32_t types[] = {1, 2, 3, 4, 2};
    for (int i = 0; i < ships; ++i) {
        auto* u = new UShip();
        u->InitKind();
        u->SetKey(("Bench " + std::to_string(i)).c_str());
        u->SetRace(i % 2 ? 2 : 0);
        u->SetParent(place, 0);
        u->SetShipTypeById(types[(i / 2) % 5], true);
        const float side = i % 2 ? 1200.0f : -1200.0f;
        u->Position = {side + float(Rand() % 600) - 300.0f, float(Rand() % 400) - 200.0f,
                       float(Rand() % 2400) - 1200.0f};
    }
    auto scene = std::make_unique<TScene>();
    scene->Create(nullptr, DS, false);
    PtrList places;
    places.Add(place);
    scene->Build(nullptr, 0, places);
    if (!ai) {
        std::vector<TShip*> fleet[2];
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            fleet[s->RaceIndex() == 0 ? 0 : 1].push_back(s);
        for (int f = 0; f < 2; ++f)
            for (size_t i = 0; i < fleet[f].size(); ++i) {
                TShip* s = fleet[f][i];
                for (TDevice* d = s->Devices.First; d; d = d->Next)
                    d->SetActive(true, false);
                s->UpdateEnergyAndEngine();
                const std::vector<TShip*>& enemies = fleet[1 - f];
                if (!enemies.empty())
                    s->CloseShip(enemies[i % enemies.size()], 2, 2, false);
            }
    }
    const float dt = 1.0f / 60.0f;
    const int frames = int(seconds / dt);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        scene->Update(dt);
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.Active = scene->ActiveShips.Count;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->UShipPtr)
            r.Damage += s->UShipPtr->HullDamage;
    scene.reset();
    DeleteScripts(DeferredScripts());
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const int ships = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    // Three minutes: the fleets meet after about a minute and fight for the rest.
    const float seconds = argc > 2 ? float(std::atof(argv[2])) : 180.0f;

    // The data set's definitions, commands and tactics, read from its source folder; the fleet's meshes;
    // the null drawing device.
    PackFile pack;
    auto universe = benchbattle::LoadDefinitions(pack);
    universe->PlayersRace = 1;  // neither fleet is the player's
    RegisterScriptFunctions();
    RegisterTacticalAIFunctions();
    TCommand::LoadDefinitions();
    if (!LoadAIScripts()) {
        std::printf("the AI's scripts cannot be loaded\n");
        return 1;
    }
    const std::filesystem::path meshes = benchbattle::WriteFleetMeshes(pack, "ulvax_bench_ai_battle");
    DSpace* device = benchbattle::MakeNullDevice();
    if (!device)
        return 1;

    const Run baseline = Battle(*universe, ships, seconds, false);
    const Run ai = Battle(*universe, ships, seconds, true);
    std::printf("battle of %d ships, %.1f s at 60 frames a second\n", ships, double(seconds));
    std::printf("baseline (orders, AI off): %.3f s wall, ratio simulated / real %.1f, hull damage %.0f\n",
                baseline.Wall, baseline.Wall > 0.0 ? double(seconds) / baseline.Wall : 0.0, double(baseline.Damage));
    std::printf("AI on both sides:          %.3f s wall, ratio simulated / real %.1f (target at least 20), hull "
                "damage %.0f\n",
                ai.Wall, ai.Wall > 0.0 ? double(seconds) / ai.Wall : 0.0, double(ai.Damage));
    std::printf("AI run / baseline wall time: %.2f\n", baseline.Wall > 0.0 ? ai.Wall / baseline.Wall : 0.0);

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
