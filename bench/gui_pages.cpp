// The old GUI's costliest files within their read budgets, beside the data set's largest page: each
// is read and runs its first frame (the desktop reads its containers, the page is loaded, shown and
// updated once; the input page also gets a frame of messages). The ratios of their CPU times to the
// largest page's are printed at the end. The pages are written into a scratch folder by this program:
//   one polygon of 4096 corners beside 4000 rectangles; 2730 buttons with caption and picture;
//   16 grids of 4000 x 4000 lines; 8000 edit boxes of 127 characters and nine messages to them;
//   a container of 8000 children and three files copying it (the whole budget of the start).
// Beside them a polygon of 4096 corners is made and triangulated alone at radii from 300 down to
// below what a float holds, the tiny ones those whose ear clipping took the cube of the corners.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "basic/files/pack_file.h"
#include "gui/components/dpolygon.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "support/bench_paths.h"

namespace {

namespace fs = std::filesystem;

fs::path Scratch;

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string PageOf(const std::string& body) { return "0 0 1024 768\n" + body; }

void WritePages()
{
    const fs::path gui = Scratch / "pages" / "gui";
    fs::create_directories(gui);
    fs::copy(fs::path(ulvax::bench::SourceDir()) / "data" / "gui", gui, fs::copy_options::recursive);
    std::string body = "POLY \"p\" 500 400 10 10 NAngle 4096 300 END\n";
    for (int i = 0; i < 4000; ++i)
        body += "RECT \"r\" " + std::to_string(i % 1000) + " " + std::to_string(i / 10) + " 5 5 END\n";
    Write(gui / "poly.gui", PageOf(body));
    body.clear();
    for (int i = 0; i < 2730; ++i)
        body += "BUTTON \"b" + std::to_string(i) + "\" " + std::to_string(i % 900) + " " + std::to_string(i / 90 * 20) +
                " 40 20 Title \"t\" State 0 1 1 1 1 \"icons\\\\downarrow\" END\n";
    Write(gui / "buttons.gui", PageOf(body));
    body.clear();
    for (int i = 0; i < 16; ++i)
        body += "GRID \"g\" 0 0 1000 700 Dimensions 4000 4000 Color 1 1 1 1 END\n";
    Write(gui / "grids.gui", PageOf(body));
    body.clear();
    const std::string text(127, 'x');
    for (int i = 0; i < 8000; ++i)
        body += "EDITBOX \"e\" " + std::to_string(i % 900) + " " + std::to_string(i / 900 * 30) + " 100 20 Text \"" +
                text + "\" END\n";
    Write(gui / "edits.gui", PageOf(body));

    const fs::path containers = Scratch / "start" / "gui" / "containers";
    body = "0 0 1000 700\n";
    for (int i = 0; i < 8000; ++i)
        body += "RECT \"r\" " + std::to_string(i % 1000) + " " + std::to_string(i / 1000 * 10) + " 5 5 END\n";
    Write(containers / "aaa_big.cont", body);
    for (int i = 0; i < 3; ++i)
        Write(containers / ("b" + std::to_string(i) + ".cont"),
              "0 0 1 1\nCONTAINER \"c\" 0 0 1 1 PreDefined \"aaa_big\"\n");
}

// The loose folder the files are read from.
struct Folder {
    PackFile Pack;
    explicit Folder(const char* name)
    {
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = (Scratch / name).string() + "/";
        PackChain = &Pack;
    }
    ~Folder() { PackChain = nullptr; }
};

// Reads the desktop's containers and the page, shows it and runs its first frame (with the messages
// of one frame of input when asked).
void ReadAndShow(benchmark::State& state, const char* page, bool input)
{
    Folder folder("pages");
    for (auto _ : state) {
        GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
        desktop.Init();
        std::unique_ptr<GcPage> p(GcPage::Load(&desktop, page, nullptr));
        if (!p) {
            state.SkipWithError("the page did not load");
            return;
        }
        p->ShowAll();
        p->Show();
        desktop.Update(0.04f);
        if (input)
            for (int i = 0; i < 9; ++i)
                desktop.OnInput(512, 0, int64_t(10 + i * 50) | int64_t(10 + i * 30) << 16);
        benchmark::DoNotOptimize(p->Components.size());
    }
}

void BM_DataSetLargestPage(benchmark::State& state) { ReadAndShow(state, "gui\\system", false); }
void BM_PolygonOf4096Corners(benchmark::State& state) { ReadAndShow(state, "gui\\poly", false); }
void BM_ButtonsWithCaptionAndPicture(benchmark::State& state) { ReadAndShow(state, "gui\\buttons", false); }
void BM_GridsOf4000Lines(benchmark::State& state) { ReadAndShow(state, "gui\\grids", false); }
void BM_EditBoxesWithInput(benchmark::State& state) { ReadAndShow(state, "gui\\edits", true); }

// A regular polygon of 4096 corners as a page's POLY makes it: its outline, its normals, its
// transformed corners and its triangles.
void PolygonOf4096Corners(benchmark::State& state, float radius)
{
    for (auto _ : state) {
        DPolygon p(nullptr);
        p.Init();
        p.MakeRegular(4096, radius, -360.0f / (4.0f * 4096.0f));
        p.Transform(1, 1, 0, 500, 400, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
        p.Build(true);
        benchmark::DoNotOptimize(p.Indices().data());
    }
}

void BM_StartAtTheWholeBudget(benchmark::State& state)
{
    Folder folder("start");
    for (auto _ : state) {
        GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
        desktop.Init();
        benchmark::DoNotOptimize(desktop.FindContainer("b2"));
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                Cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Cpu;  // milliseconds
};

}  // namespace

BENCHMARK(BM_DataSetLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonOf4096Corners)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ButtonsWithCaptionAndPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridsOf4000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditBoxesWithInput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartAtTheWholeBudget)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    Scratch = fs::temp_directory_path() / ("ulvax_bench_gui_pages_" + std::to_string(getpid()));
    fs::remove_all(Scratch);
    WritePages();
    for (const char* radius : {"300", "1", "1e-18", "1e-20", "1e-25", "1e-30", "1e-38", "1e-42", "1e-45", "0"})
        benchmark::RegisterBenchmark((std::string("BM_PolygonOf4096CornersAtRadius/") + radius).c_str(),
                                     PolygonOf4096Corners, std::strtof(radius, nullptr))
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.Cpu["BM_DataSetLargestPage"];
    if (base > 0)
        for (const auto& [name, cpu] : reporter.Cpu)
            if (name != "BM_DataSetLargestPage")
                std::printf("%s / the data set's largest page: CPU %.1f (%.2f ms / %.2f ms)\n", name.c_str(),
                            cpu / base, cpu, base);
    fs::remove_all(Scratch);
    return 0;
}
