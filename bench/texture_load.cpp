// Texture loading throughput: bytes of ".tex" files per second from the file, through the pack chain
// and the checked reader, into a ready device texture (OpenGL through the offscreen video driver when
// there is no display). Each iteration loads the texture by name and frees it again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/formats/tex_file.h"
#include "basic/texture/texture.h"
#include "platform/window/system_window.h"

namespace {

// Set in main before the benchmarks run. WriteTexture puts its files here and DS->TexturePath
// names the same folder, which is how a bare texture name leads to the file just written.
std::filesystem::path Folder;
SystemWindow* Window = nullptr;

// A file of the given size and format with a full mip chain of arbitrary bytes.
size_t WriteTexture(const char* name, int size, int format)
{
    TexFileContent content;
    content.Width = content.Height = size;
    // Seeding with the size gives the same bytes in every run, so results stay comparable.
    std::mt19937 random(size);
    // The side halves at each level: 256, 128, 64 and so on down to 1 makes nine levels. The loop
    // ends there or at the TexMaxMipLevels limit, whichever comes first.
    for (int level = 0, s = size; level < TexMaxMipLevels(size, size) && s >= 1; ++level, s /= 2) {
        int rows = 0, rowBytes = 0;
        TexLevelLimits(format, size, size, level, rows, rowBytes);
        TexLevelData data;
        data.Rows = uint16_t(rows);
        data.RowBytes = uint16_t(rowBytes);
        // The cast comes before the product, so the multiplication is done in size_t and not in
        // int.
        data.Bytes.resize(size_t(rows) * rowBytes);
        for (auto& b : data.Bytes)
            b = uint8_t(random());
        content.Formats[format].push_back(std::move(data));
    }
    const std::vector<uint8_t> file = WriteTexFile(content);
    std::ofstream out(Folder / (std::string(name) + ".tex"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return file.size();
}

void LoadTexture(benchmark::State& state, const char* name, int size, int format)
{
    if (!DS->FormatSupported[format]) {
        state.SkipWithError("the device does not support the format");
        return;
    }
    // Written once, outside the timed loop; the stream closes when WriteTexture returns, so the
    // file is complete before the first load.
    const size_t bytes = WriteTexture(name, size, format);
    for (auto _ : state) {
        DTexture* t = DS->GetTexture(name);
        if (!t) {
            state.SkipWithError("the texture did not load");
            return;
        }
        benchmark::DoNotOptimize(t->Texture);
        t->Destroy();
        delete t;
    }
    // Counts the size of the whole file, headers and all mip levels included, once per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

// The last argument indexes both FormatSupported and the file's Formats. Each case has its own
// texture name, so no case overwrites another's file.
BENCHMARK_CAPTURE(LoadTexture, argb_256, "argb256", 256, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadTexture, argb_1024, "argb1024", 1024, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadTexture, r5g6b5_1024, "rgb1024", 1024, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadTexture, dxt1_1024, "dxt1024", 1024, 6)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The final 0 keeps a value the user has already set. Both variables must be in place before
    // StartWindowSystem runs.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ULVAX_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    // The process id keeps runs at the same time out of each other's folder.
    Folder = std::filesystem::temp_directory_path() / ("ulvax-bench-texture-" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    if (!StartWindowSystem(false) || !RegisterWindowClass("UlvaxBench", DefaultWindowProcedure) ||
        !(Window = SystemWindow::Create("UlvaxBench", "bench", WindowStyle::Overlapped, 0, 0, 64, 64, false))) {
        std::fprintf(stderr, "bench_texture_load: no window system\n");
        return 1;
    }
    OpenDataPacks("", "");
    DS = new DSpace;
    DS->Create(Window, 0, 64, 64, DM_WINDOW, false);
    DS->ManagedPool = true;
    DS->TexQuality = 2;
    DS->TextureBudget = 256 << 20;
    std::snprintf(DS->TexturePath, sizeof DS->TexturePath, "%s/", Folder.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Teardown runs backwards: the device goes before the window it was created on, and the folder
    // last.
    DS->Destroy();
    delete DS;
    DS = nullptr;
    delete Window;
    CloseDataPacks();
    std::filesystem::remove_all(Folder);
    return 0;
}
