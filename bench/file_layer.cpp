// The file layer against plain reads and zlib, each beside its baseline in the same run:
//  - every file of the data pack read through the pack chain (open by name, read whole, close)
//    beside reading the same byte ranges of the pack file with plain stdio;
//  - a large compressed text file (24 MB of the data set's text) opened and read through OutFile
//    beside zlib inflating the same text from memory.
// Prints MB/s of each and the ratios (file layer time / baseline time). A small timing program: run
// it from the build's bin/ folder, where the data pack lies, or name the pack as its argument.
#define ULVAX_BENCH_OWN_MAIN 1
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Entry {
    std::string Path;  // game path
    uint32_t Offset = 0, Size = 0;
};

void Collect(const PackDirNode& node, const std::string& prefix, std::vector<Entry>& out)
{
    for (const PackDirNode& c : node.Children) {
        const std::string path = prefix + c.Name;
        if (c.IsFolder)
            Collect(c, path + "\\", out);
        else
            out.push_back({path, c.Offset, c.Size});
    }
}

// The best of some rounds: the least disturbed by other work on the machine.
template <class F> double Best(int rounds, F f)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, Seconds(start));
    }
    return best;
}

int PackRead(const fs::path& packPath)
{
    PackFile pack;
    if (!pack.Open(packPath.c_str(), "ulvax")) {
        std::fprintf(stderr, "bench_file_layer: cannot open %s\n", packPath.c_str());
        return 1;
    }
    std::vector<Entry> entries;
    Collect(pack, "", entries);
    uint64_t total = 0;
    uint32_t largest = 1;
    for (const Entry& e : entries) {
        total += e.Size;
        largest = std::max(largest, e.Size);
    }
    std::vector<char> buffer(largest);
    uint64_t checkPack = 0, checkPlain = 0;
    const double packTime = Best(5, [&] {
        for (const Entry& e : entries) {
            std::unique_ptr<InFile> f(pack.OpenFile(e.Path.c_str()));
            if (!f)
                continue;
            checkPack += f->Read(buffer.data(), e.Size);
            f->Close();
        }
    });
    const double plainTime = Best(5, [&] {
        for (const Entry& e : entries) {
            std::FILE* f = std::fopen(packPath.c_str(), "rb");
            if (!f)
                continue;
            std::fseek(f, long(pack.DataStart) + long(e.Offset), SEEK_SET);
            checkPlain += std::fread(buffer.data(), 1, e.Size, f);
            std::fclose(f);
        }
    });
    const double mb = double(total) / 1e6;
    std::printf("pack chain: %zu files, %.1f MB: %.1f MB/s through the pack chain, %.1f MB/s plain; ratio %.2f\n",
                entries.size(), mb, mb / packTime, mb / plainTime, packTime / plainTime);
    if (checkPack != checkPlain) {
        std::fprintf(stderr, "bench_file_layer: the pack chain read %llu bytes, the plain reads %llu\n",
                     (unsigned long long)checkPack, (unsigned long long)checkPlain);
        return 1;
    }
    return 0;
}

std::vector<uint8_t> LargeText(size_t size)
{
    std::string text;
    for (const auto& e : fs::recursive_directory_iterator(std::string(ULVAX_SOURCE_DIR) + "/data")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".ini" && ext != ".txt"))
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.empty())
        text = "Name \"fallback\"\r\nValue 1.5\r\n";
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size)
        out.insert(out.end(), text.begin(), text.end());
    out.resize(size);
    return out;
}

int Decompress()
{
    const std::vector<uint8_t> text = LargeText(24u << 20);
    const fs::path dir = fs::temp_directory_path() / ("ulvax-bench-files-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "large.cmp").string();
    {
        OutFile out;
        if (!out.OpenWrite(path.c_str(), nullptr, {.Compressed = true}) ||
            out.Write(text.data(), uint32_t(text.size())) != text.size() || !out.Close()) {
            std::fprintf(stderr, "bench_file_layer: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    uLongf zsize = compressBound(uLong(text.size()));
    std::vector<uint8_t> zipped(zsize);
    compress2(zipped.data(), &zsize, text.data(), uLong(text.size()), 6);
    zipped.resize(zsize);

    std::unique_ptr<uint8_t[]> target(new uint8_t[text.size()]);
    bool same = true;
    const double fileTime = Best(5, [&] {
        OutFile in;
        if (!in.OpenRead(path.c_str(), nullptr, {.Compressed = true})) {
            same = false;
            return;
        }
        same = same && in.ReadBytes(target.get(), uint32_t(text.size())) == text.size();
    });
    same = same && std::memcmp(target.get(), text.data(), text.size()) == 0;
    const double zlibTime = Best(5, [&] {
        uLongf n = uLongf(text.size());
        uncompress(target.get(), &n, zipped.data(), uLong(zipped.size()));
    });
    fs::remove_all(dir);
    const double mb = double(text.size()) / 1e6;
    std::printf("decompression: %.1f MB of text: %.1f MB/s through the file layer, %.1f MB/s zlib inflate; ratio "
                "%.2f%s\n",
                mb, mb / fileTime, mb / zlibTime, fileTime / zlibTime, same ? "" : " (read back wrongly!)");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path pack = argc > 1 ? fs::path(argv[1]) : fs::absolute(argv[0]).parent_path() / "ulvax_00.dat";
    int r = PackRead(pack);
    r |= Decompress();
    return r;
}
