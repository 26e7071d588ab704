// Mesh loading time and generated level-of-detail time for the largest mesh of our data set (the
// ".msh" files the build writes into generated-data/meshes beside the programs' folder). The mesh is
// read from memory into its records without a device, so the figures are the reader's and the
// builder's own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/mesh/mesh.h"

namespace {

// Returns the bytes of the biggest mesh file found and puts its file name into name. When none is
// found, best stays empty, the stream does not open and the result is an empty vector, which the
// benchmarks test for.
std::vector<uint8_t> LargestMesh(std::string& name)
{
    std::error_code ec;
    // Starts from the program's own location, so the search does not depend on the working
    // directory: /b/bin/x looks in /b/generated-data/meshes, then in /b/bin/generated-data/meshes.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path best;
    uintmax_t bestSize = 0;
    for (const std::filesystem::path& root : {exe.parent_path().parent_path() / "generated-data" / "meshes",
                                              exe.parent_path() / "generated-data" / "meshes"}) {
        if (!std::filesystem::is_directory(root, ec))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
            if (entry.path().extension() != ".msh")
                continue;
            const uintmax_t size = entry.file_size(ec);
            // Both folders compete for the same maximum. Of equally large files the first one met
            // is kept, and an empty file is not chosen.
            if (size > bestSize) {
                bestSize = size;
                best = entry.path();
            }
        }
    }
    name = best.filename().string();
    std::ifstream in(best, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<uint8_t>& Data()
{
    // Has to be declared before data, whose initializer writes to it. Both are set up once, so the
    // two benchmarks work on the same bytes.
    static std::string name;
    static const std::vector<uint8_t> data = LargestMesh(name);
    return data;
}

void BM_LoadMesh(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    if (data.empty()) {
        state.SkipWithError("no generated meshes found (build the target ulvax_meshes)");
        return;
    }
    std::string error;
    for (auto _ : state) {
        // Creating and deleting the mesh are part of the measured time here, unlike in
        // BM_GenerateLods.
        DMesh* mesh = new DMesh();
        if (!mesh->LoadFromImage(data.data(), data.size(), nullptr, &error))
            state.SkipWithError(error.c_str());
        DMesh::Delete(mesh);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_LoadMesh);

void BM_GenerateLods(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    if (data.empty()) {
        state.SkipWithError("no generated meshes found (build the target ulvax_meshes)");
        return;
    }
    std::string error;
    for (auto _ : state) {
        // Loading and deleting are kept off the clock. Each iteration loads a new mesh, so
        // GenerateLods does not get one it has already worked on.
        state.PauseTiming();
        DMesh* mesh = new DMesh();
        if (!mesh->LoadFromImage(data.data(), data.size(), nullptr, &error))
            state.SkipWithError(error.c_str());
        state.ResumeTiming();
        mesh->GenerateLods();
        state.PauseTiming();
        DMesh::Delete(mesh);
        // The timer has to run again before the iteration ends, because the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateLods);

}  // namespace

BENCHMARK_MAIN();
