// The battle benchmark with the AI on both sides: two fleets of the data set's types built from a
// generated place (the first ships of the scene have AI units, as many as the battle has) and run
// headless on the null drawing device at 60 frames a second, once with the AI switched off and every
// ship closing on an enemy by a plain order (the baseline), once with each race's AI finding, closing
// on and firing at the enemy by itself. Prints, for both, the simulated time divided by the wall time and
// by the CPU time, and the AI run's time divided by the baseline's, by wall time and by the thread's CPU time (on a busy
// machine the CPU time shows what the battle itself costs). Arguments: ships (default 400), seconds
// (default 180), and "stacked" (every ship at one point) or "far" (the fleets spread out to 1e7 units).
#define ULVAX_BENCH_OWN_MAIN

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai_battle_setup.h"

int main(int argc, char** argv)
{
    const int ships = argc > 1 ? std::max(0, std::atoi(argv[1])) : 400;
    // Three minutes: the fleets meet after about a minute and fight for the rest.
    const float seconds = argc > 2 ? std::max(0.0f, float(std::atof(argv[2]))) : 180.0f;

    const benchbattle::Layout layout = benchbattle::LayoutNamed(argc > 3 ? argv[3] : nullptr);

    benchbattle::AIBattleWorld world("ulvax_bench_ai_battle");
    if (!world.Ready())
        return 1;
    const benchbattle::BattleRun baseline = benchbattle::RunAIBattle(world.World(), ships, seconds, false, layout);
    const benchbattle::BattleRun ai = benchbattle::RunAIBattle(world.World(), ships, seconds, true, layout);
    std::printf("battle of %d ships%s, %.1f s at 60 frames a second\n", ships, benchbattle::LayoutWords(layout),
                double(seconds));
    std::printf("baseline (orders, AI off): %.3f s wall, ratio simulated / real %.1f; %.3f s CPU, ratio simulated / "
                "CPU %.1f; hull damage %.0f\n",
                baseline.Wall, benchbattle::RealTimeRatio(seconds, baseline.Wall), baseline.Cpu,
                benchbattle::RealTimeRatio(seconds, baseline.Cpu), double(baseline.Damage));
    std::printf("AI on both sides:          %.3f s wall, ratio simulated / real %.1f; %.3f s CPU, ratio simulated / "
                "CPU %.1f (target at least 20); hull damage %.0f\n",
                ai.Wall, benchbattle::RealTimeRatio(seconds, ai.Wall), ai.Cpu,
                benchbattle::RealTimeRatio(seconds, ai.Cpu), double(ai.Damage));
    std::printf("end states: baseline %016llx, AI %016llx\n", static_cast<unsigned long long>(baseline.Digest),
                static_cast<unsigned long long>(ai.Digest));
    std::printf("AI run / baseline: wall time %.2f, CPU time %.2f (target at most 1.5)\n",
                baseline.Wall > 0.0 ? ai.Wall / baseline.Wall : 0.0, baseline.Cpu > 0.0 ? ai.Cpu / baseline.Cpu : 0.0);
    return 0;
}
