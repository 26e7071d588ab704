// How the battle's cost grows with its size: the battle of bench_ai_battle (the AI on both sides) at
// 50, 100, 200 and 400 ships (or the counts given as arguments), each run three times for the same
// simulated time (60 s, or the ULVAX_BENCH_SECONDS environment value). Prints the wall time per ship
// per frame of each size (the fastest run) and the ratio of the largest size's figure to the smallest's
// (the goal is at most 1.5: work that grows with the square of the ship count shows there).
#define ULVAX_BENCH_OWN_MAIN

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai_battle_setup.h"

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(0, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {50, 100, 200, 400};
    const char* env = std::getenv("ULVAX_BENCH_SECONDS");
    const float seconds = env ? std::max(0.0f, float(std::atof(env))) : 60.0f;
    const int frames = int(seconds * 60.0f);

    benchbattle::AIBattleWorld world("ulvax_bench_battle_scaling");
    if (!world.Ready())
        return 1;
    std::printf("battle with the AI on both sides, %.1f s at 60 frames a second\n", double(seconds));
    std::vector<double> perShip;
    for (int ships : sizes) {
        // The fastest of three runs: a shared machine's load only ever adds time.
        benchbattle::BattleRun run = benchbattle::RunAIBattle(world.World(), ships, seconds, true);
        for (int again = 0; again < 2; ++again) {
            const benchbattle::BattleRun next = benchbattle::RunAIBattle(world.World(), ships, seconds, true);
            if (next.Wall < run.Wall)
                run = next;
        }
        const double cost = ships > 0 && frames > 0 ? run.Wall / (double(ships) * frames) * 1e6 : 0.0;
        perShip.push_back(cost);
        std::printf("%5d ships: %.3f s wall, ratio simulated / real %.1f, %.3f us per ship per frame\n", ships,
                    run.Wall, benchbattle::RealTimeRatio(seconds, run.Wall), cost);
    }
    if (perShip.size() >= 2 && perShip.front() > 0.0)
        std::printf("cost per ship per frame, %d ships / %d ships: %.2f (target at most 1.5)\n", sizes.back(),
                    sizes.front(), perShip.back() / perShip.front());
    return 0;
}
