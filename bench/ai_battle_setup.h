#pragma once
// What the benchmarks of the battle with the AI on both sides share: the data set's definitions,
// commands, tactics and AI scripts, the fleet's meshes and the null drawing device (AIBattleWorld), and
// the battle itself (RunAIBattle): two fleets of the data set's types in a generated place, run
// headless at 60 frames a second, once with the AI switched off and every ship closing on an enemy by
// a plain order (the baseline), once with each race's AI finding, closing on and firing at the enemy.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/tship.h"
#include "universe/entities/device.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace benchbattle {

// The definitions, the AI's scripts, the meshes in the scratch folder of that name and the null device,
// for as long as the world lives. Ready() says whether all of them could be made.
class AIBattleWorld {
public:
    explicit AIBattleWorld(const char* scratch)
    {
        Universe_ = LoadDefinitions(Pack);
        Universe_->PlayersRace = 1;  // neither fleet is the player's
        RegisterScriptFunctions();
        RegisterTacticalAIFunctions();
        TCommand::LoadDefinitions();
        ScriptsLoaded = LoadAIScripts();
        if (!ScriptsLoaded)
            std::printf("the AI's scripts cannot be loaded\n");
        Meshes = WriteFleetMeshes(Pack, scratch);
        Device = MakeNullDevice();
    }
    ~AIBattleWorld()
    {
        DS = nullptr;
        if (Device) {
            Device->Destroy();
            delete Device;
        }
        FreeAIScripts();
        TCommand::FreeDefinitions();
        TheUniverse = nullptr;
        Universe_.reset();
        Constants::Clear();
        PackChain = nullptr;
        std::filesystem::remove_all(Meshes);
    }
    AIBattleWorld(const AIBattleWorld&) = delete;
    AIBattleWorld& operator=(const AIBattleWorld&) = delete;

    bool Ready() const { return ScriptsLoaded && Device; }
    Universe& World() { return *Universe_; }

private:
    PackFile Pack;
    std::unique_ptr<Universe> Universe_;
    std::filesystem::path Meshes;
    DSpace* Device = nullptr;
    bool ScriptsLoaded = false;
};

struct BattleRun {
    double Wall = 0.0;  // seconds of the frame updates alone
    // The CPU seconds this thread spent in them: on a machine busy with other work the wall time also
    // counts the time the battle waited for a core, the CPU time only what the battle itself cost.
    double Cpu = 0.0;
    int32_t Active = 0;
    float Damage = 0.0f;
    uint64_t Digest = 0;  // of the ships' places, hulls and sensing and of the random sequence, by their bits
    double Teardown = 0.0;  // seconds the battle's scene took to go when the battle ended
    uint64_t EndDigest = 0;  // of the universe's ships and devices once the scene is gone
};

// A digest of the battle's end by the bits of its values: a change that only makes the battle faster
// keeps it.
inline uint64_t StateDigest(const TScene& scene)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    const uint32_t random = RandomState();
    add(&random, sizeof random);
    for (const TShip* s = scene.ActiveShips.First; s; s = s->ListNext) {
        add(&s->WorldPos, sizeof s->WorldPos);
        add(&s->World, sizeof s->World);
        add(s->Detected, sizeof s->Detected);
        add(s->Identified, sizeof s->Identified);
        add(s->Scanned, sizeof s->Scanned);
        add(s->Undetected, sizeof s->Undetected);
        if (s->UShipPtr)
            add(&s->UShipPtr->HullDamage, sizeof s->UShipPtr->HullDamage);
    }
    return h;
}

// A digest of what the battle leaves in the universe (the place's ships and their devices), taken
// after its scene is gone: a faster teardown keeps it.
inline uint64_t UniverseDigest(UEntity* place)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    for (UEntity* e = place->FirstChild(); e; e = e->NextSibling()) {
        if (e->Kind != KindShip)
            continue;
        auto* u = static_cast<UShip*>(e);
        add(&u->HullDamage, sizeof u->HullDamage);
        add(&u->Destroyed, sizeof u->Destroyed);
        add(&u->Position, sizeof u->Position);
        for (UEntity* c = u->FirstChild(); c; c = c->NextSibling()) {
            if (c->Kind != KindDevice)
                continue;
            auto* d = static_cast<UDevice*>(c);
            add(&d->Active, sizeof d->Active);
            add(&d->RepairPriority, sizeof d->RepairPriority);
            add(d->Analysed, sizeof d->Analysed);
            add(&d->Damage, sizeof d->Damage);
            add(&d->Count, sizeof d->Count);
            add(&d->Reserve, sizeof d->Reserve);
        }
    }
    return h;
}

// The CPU time this thread has used, in seconds.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Builds the two fleets (none, one or any number of ships) in a new place and runs the battle for the
// simulated seconds; with ai false the AI is inactive and the ships are ordered to close on an enemy.
// The fleets stand 2400 units apart whatever their size (or as the layout puts them).
inline BattleRun RunAIBattle(Universe& universe, int ships, float seconds, bool ai, Layout layout = Layout::Spread)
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
        const Vec3 spread = {side + float(Rand() % 600) - 300.0f, float(Rand() % 400) - 200.0f,
                             float(Rand() % 2400) - 1200.0f};
        u->Position = LaidOut(spread, layout);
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
    BattleRun r;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (int frame = 0; frame < frames; ++frame)
        scene->Update(dt);
    r.Cpu = ThreadCpuSeconds() - cpuStart;
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.Active = scene->ActiveShips.Count;
    r.Digest = StateDigest(*scene);
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->UShipPtr)
            r.Damage += s->UShipPtr->HullDamage;
    const auto teardownStart = std::chrono::steady_clock::now();
    scene.reset();
    DeleteScripts(DeferredScripts());
    r.Teardown = std::chrono::duration<double>(std::chrono::steady_clock::now() - teardownStart).count();
    r.EndDigest = UniverseDigest(place);
    return r;
}

// Simulated time over wall time; 0 when nothing was measured.
inline double RealTimeRatio(float seconds, double wall) { return wall > 0.0 ? double(seconds) / wall : 0.0; }

}  // namespace benchbattle
