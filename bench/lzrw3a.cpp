// LZRW3-A against zlib (deflate level 1 and inflate) on some MiB of the data set's text and of
// mesh-like binary data. Reports MB/s (bytes_per_second) and the compressed size as "ratio".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/files/lzrw3a.h"
#include "support/bench_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Has to stay a whole multiple of BlockSize, since the loops below take BlockSize bytes at each
// offset without checking what is left. Here 4194304 / 1048576 gives exactly four blocks.
constexpr size_t SampleSize = 4u << 20;
// The game compresses whole files as one block; blocks of this size keep the benchmark close to that.
constexpr size_t BlockSize = 1u << 20;

// The data set's text files, repeated up to the sample size.
const Bytes& TextSample()
{
    // Built once, on the first call. The benchmarks fetch it before their timed loops, so reading
    // the files is not measured.
    static const Bytes sample = [] {
        std::string text;
        // The walk has no specified order, so the joined text, and with it the ratio, can differ
        // between machines holding the same files.
        for (const auto& e :
             std::filesystem::recursive_directory_iterator(std::string(ulvax::bench::SourceDir()) + "/data")) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".ini" && ext != ".txt" && ext != ".cmake"))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // With no text at all the loop below would insert nothing and never end. These 28 bytes
        // let it finish: 149797 copies make 4194316 bytes, and the resize cuts off the last 12.
        if (text.empty())
            text = "Name \"fallback\"\r\nValue 1.5\r\n";
        Bytes b;
        while (b.size() < SampleSize)
            b.insert(b.end(), text.begin(), text.end());
        b.resize(SampleSize);
        return b;
    }();
    return sample;
}

// Mesh-like binary: vertices (position, normal, texture coordinates as floats) of a sphere and
// 16-bit triangle indices, as in the mesh files.
const Bytes& BinarySample()
{
    static const Bytes sample = [] {
        Bytes b;
        auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        // A ring adds 256 vertices of 32 bytes and 256 triangles of 6, together 9728 bytes. The
        // loop therefore stops after 432 rings, and the resize cuts the last one after 48
        // vertices.
        for (int ring = 0; b.size() < SampleSize; ++ring) {
            for (int i = 0; i < 256; ++i) {
                // The factor is about 2 pi / 256, so a goes once round in a ring and t covers half
                // a turn in 128 rings. After that the same vertices return, 1245184 bytes later;
                // that is more than a block, so no block holds a vertex and its copy.
                const float a = float(i) * 0.0245437f, t = float(ring % 128) * 0.0245437f;
                const float v[8] = {std::cos(a) * std::sin(t),
                                    std::cos(t),
                                    std::sin(a) * std::sin(t),
                                    std::cos(a),
                                    0.0f,
                                    std::sin(a),
                                    float(i) / 256,
                                    float(ring % 128) / 128};
                put(v, sizeof v);
            }
            for (int i = 0; i < 256; ++i) {
                // Indices count from the start of the ring, so these 1536 bytes are the same in
                // every ring; the last triangle is 255, 256, 511.
                const uint16_t tri[3] = {uint16_t(i), uint16_t(i + 1), uint16_t(i + 256)};
                put(tri, sizeof tri);
            }
        }
        b.resize(SampleSize);
        return b;
    }();
    return sample;
}

const Bytes& Sample(int which) { return which == 0 ? TextSample() : BinarySample(); }

void Lzrw3aCompressBench(benchmark::State& state)
{
    const Bytes& in = Sample(int(state.range(0)));
    Bytes out(BlockSize + Lzrw3aCompressSlack);
    size_t packed = 0;
    for (auto _ : state) {
        // Reset in each iteration so that the ratio describes one pass over the sample: 1 MiB
        // packed from 4 MiB gives 0.25.
        packed = 0;
        for (size_t at = 0; at < in.size(); at += BlockSize) {
            uint32_t n = 0;
            Lzrw3a(Lzrw3aCompress, in.data() + at, uint32_t(BlockSize), out.data(), n);
            packed += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts unpacked bytes, as the other three benchmarks do, so the rates for packing and
    // unpacking can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    state.counters["ratio"] = double(packed) / double(in.size());
}

// Packs the blocks before the timed loop, so that only unpacking is measured. Each block is
// trimmed to its packed length because that length is passed on as the input size.
void Lzrw3aDecompressBench(benchmark::State& state)
{
    const Bytes& in = Sample(int(state.range(0)));
    std::vector<Bytes> blocks;
    for (size_t at = 0; at < in.size(); at += BlockSize) {
        Bytes packed(BlockSize + Lzrw3aCompressSlack);
        uint32_t n = 0;
        Lzrw3a(Lzrw3aCompress, in.data() + at, uint32_t(BlockSize), packed.data(), n);
        packed.resize(n);
        blocks.push_back(std::move(packed));
    }
    Bytes out(BlockSize);
    for (auto _ : state) {
        for (const Bytes& block : blocks) {
            uint32_t n = uint32_t(out.size());
            if (!Lzrw3a(Lzrw3aDecompress, block.data(), uint32_t(block.size()), out.data(), n) || n != BlockSize)
                state.SkipWithError("decompression failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void DeflateBench(benchmark::State& state)
{
    const Bytes& in = Sample(int(state.range(0)));
    // compressBound gives the most zlib can need for a block, so there is room even for data that
    // does not shrink.
    Bytes out(compressBound(BlockSize));
    size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (size_t at = 0; at < in.size(); at += BlockSize) {
            // Holds the room in out before the call and the packed length after it. Without the
            // reset, the second block would be offered only as much room as the first one filled.
            uLongf n = uLongf(out.size());
            compress2(out.data(), &n, in.data() + at, BlockSize, 1);
            packed += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    state.counters["ratio"] = double(packed) / double(in.size());
}

void InflateBench(benchmark::State& state)
{
    const Bytes& in = Sample(int(state.range(0)));
    std::vector<Bytes> blocks;
    for (size_t at = 0; at < in.size(); at += BlockSize) {
        Bytes packed(compressBound(BlockSize));
        uLongf n = uLongf(packed.size());
        compress2(packed.data(), &n, in.data() + at, BlockSize, 1);
        packed.resize(n);
        blocks.push_back(std::move(packed));
    }
    Bytes out(BlockSize);
    for (auto _ : state) {
        for (const Bytes& block : blocks) {
            uLongf n = uLongf(out.size());
            // Z_OK alone would also accept a stream that unpacks to less than a block, so the
            // length is checked too.
            if (uncompress(out.data(), &n, block.data(), uLong(block.size())) != Z_OK || n != BlockSize)
                state.SkipWithError("inflate failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

// Argument 0: the data set's text; 1: mesh-like binary.
BENCHMARK(Lzrw3aCompressBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Lzrw3aDecompressBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
