// How the battle's cost grows with its size: the battle of bench_ai_battle (the AI on both sides) at
// 50, 100, 200 and 400 ships (or the counts given as arguments), each run three times for the same
// simulated time (60 s, or the ULVAX_BENCH_SECONDS environment value), the sizes taking turns within
// each of the three rounds: a machine whose speed drifts over the run (a shared one does, from second
// to second) slows every size alike instead of the sizes run last. Prints the wall time and the
// thread's CPU time per ship per frame of each size (the least of the three runs) and the ratio of the
// largest size's figures to the smallest's (the goal is at most 1.5: work that grows with the square of
// the ship count shows there; on a machine busy with other work the CPU time's ratio is the steadier).
// Also prints how long each battle's end takes (its scene torn down) per ship, and that figure's ratio,
// and digests of each size's end states (the battle's before its end, the universe's after it).
// An argument "stacked" or "far" starts the fleets as bench_ai_battle's layouts of that name do.
#define ULVAX_BENCH_OWN_MAIN

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai_battle_setup.h"

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    benchbattle::Layout layout = benchbattle::Layout::Spread;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] >= '0' && argv[i][0] <= '9')
            sizes.push_back(std::atoi(argv[i]));
        else
            layout = benchbattle::LayoutNamed(argv[i]);
    }
    if (sizes.empty())
        sizes = {50, 100, 200, 400};
    const char* env = std::getenv("ULVAX_BENCH_SECONDS");
    const float seconds = env ? std::max(0.0f, float(std::atof(env))) : 60.0f;
    const int frames = int(seconds * 60.0f);

    benchbattle::AIBattleWorld world("ulvax_bench_battle_scaling");
    if (!world.Ready())
        return 1;
    std::printf("battle with the AI on both sides%s, %.1f s at 60 frames a second\n", benchbattle::LayoutWords(layout),
                double(seconds));
    // The least of three runs: a shared machine's load only ever adds time.
    std::vector<benchbattle::BattleRun> best(sizes.size());
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < sizes.size(); ++i) {
            const benchbattle::BattleRun next =
                benchbattle::RunAIBattle(world.World(), sizes[i], seconds, true, layout);
            benchbattle::BattleRun& run = best[i];
            run.Wall = round ? std::min(run.Wall, next.Wall) : next.Wall;
            run.Cpu = round ? std::min(run.Cpu, next.Cpu) : next.Cpu;
            run.Teardown = round ? std::min(run.Teardown, next.Teardown) : next.Teardown;
            run.Digest = next.Digest;
            run.EndDigest = next.EndDigest;
        }
    std::vector<double> perShip, cpuPerShip, teardownPerShip;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int ships = sizes[i];
        const benchbattle::BattleRun& run = best[i];
        const double perFrame = ships > 0 && frames > 0 ? 1e6 / (double(ships) * frames) : 0.0;
        perShip.push_back(run.Wall * perFrame);
        cpuPerShip.push_back(run.Cpu * perFrame);
        teardownPerShip.push_back(ships > 0 ? run.Teardown * 1e6 / ships : 0.0);
        std::printf("%5d ships: %.3f s wall, ratio simulated / real %.1f, %.3f us per ship per frame; %.3f s CPU, "
                    "%.3f us per ship per frame; the battle's end (its scene torn down) %.1f ms, %.1f us per ship\n",
                    ships, run.Wall, benchbattle::RealTimeRatio(seconds, run.Wall), perShip.back(), run.Cpu,
                    cpuPerShip.back(), run.Teardown * 1e3, teardownPerShip.back());
        std::printf("%5d ships: end state digests: battle %016llx, universe after the battle %016llx\n", ships,
                    static_cast<unsigned long long>(run.Digest), static_cast<unsigned long long>(run.EndDigest));
    }
    // The last size that has a cost per ship against the first (a battle without ships has none).
    auto costed = [&](size_t i) { return perShip[i] > 0.0 && cpuPerShip[i] > 0.0; };
    size_t first = 0, last = perShip.size();
    while (first < perShip.size() && !costed(first))
        ++first;
    while (last > first && !costed(last - 1))
        --last;
    if (last >= first + 2)
        std::printf("cost per ship per frame, %d ships / %d ships: wall %.2f, CPU %.2f (target at most 1.5)\n",
                    sizes[last - 1], sizes[first], perShip[last - 1] / perShip[first],
                    cpuPerShip[last - 1] / cpuPerShip[first]);
    if (last >= first + 2 && teardownPerShip[first] > 0.0)
        std::printf("the battle's end (its scene torn down) per ship, %d ships / %d ships: %.2f\n", sizes[last - 1],
                    sizes[first], teardownPerShip[last - 1] / teardownPerShip[first]);
    if (last < first + 2)
        std::printf("cost per ship per frame: fewer than two sizes with ships to compare\n");
    return 0;
}
