// Loading the universe's definition files of our data set into a universe, beside only tokenizing
// the same files: the ratio printed at the end is the loader's cost over the tokenizer's, which it
// needs anyway. Both open the files through the pack chain (loose files of data/).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "support/bench_paths.h"
#include "universe/universe.h"

namespace {

const char* const Files[] = {
    "universe\\tactics\\races.ini",
    "universe\\tactics\\tacticsbase.ini",
    "universe\\tactics\\tacticsai.ini",
    "universe\\tactics\\tacticstypes.ini",
    "universe\\tactics\\warnings.ini",
    "universe\\strategy\\strategytypes.ini",
    "universe\\main.ini",
};

void BM_TokenizeDefinitions(benchmark::State& state)
{
    char token[TokenBufferSize];
    int64_t tokens = 0;
    for (auto _ : state) {
        for (const char* name : Files) {
            std::unique_ptr<InFile> file(PackChain->OpenFile(name, nullptr, {.ReadWhole = true}));
            while (file->ScanToken(token, sizeof token) != TokenEnd)
                ++tokens;
        }
    }
    benchmark::DoNotOptimize(tokens);
}

void BM_LoadDefinitions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        auto universe = std::make_unique<Universe>();
        universe->DefineConstants = true;
        state.ResumeTiming();
        for (const char* name : Files) {
            std::unique_ptr<InFile> file(PackChain->OpenFile(name, nullptr, {.ReadWhole = true}));
            universe->LoadDefinitions(*file);
        }
        state.PauseTiming();
        universe.reset();
        state.ResumeTiming();
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                Times[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> Times;  // real and CPU time, microseconds
};

}  // namespace

BENCHMARK(BM_TokenizeDefinitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    PackFile pack;
    pack.Open(nullptr, "ulvax");
    pack.Folder = std::string(ulvax::bench::SourceDir()) + "/data/";
    PackChain = &pack;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The CPU times give the steadier ratio on a shared machine; the real times include the file reads.
    const auto tokenize = reporter.Times["BM_TokenizeDefinitions"];
    const auto load = reporter.Times["BM_LoadDefinitions"];
    if (tokenize.second > 0 && load.second > 0)
        std::printf("loading / tokenizing the definition files: CPU %.2f (%.0f us / %.0f us), real %.2f\n",
                    load.second / tokenize.second, load.second, tokenize.second, load.first / tokenize.first);
    PackChain = nullptr;
    return 0;
}
