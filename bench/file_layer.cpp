// The file layer against plain reads and zlib, each beside its baseline in the same run:
//  - every file of the data pack read through the pack chain (open by name, read whole, close)
//    beside reading the same byte ranges of the pack file with plain stdio;
//  - a large compressed text file (24 MB of the data set's text) opened and read through OutFile
//    beside zlib inflating the same text from memory.
//  - the whole decompressing program: "ulvax-pack decompress" of a compressed file beside "gzip -dc" of
//    the same text compressed at level 1, each a process of its own writing the text into a file, by
//    the CPU time the process used (user and system), on the README's text and on highly compressible
//    text (the system's licence texts and manual pages).
// Prints MB/s of each and the ratios (file layer time / baseline time). A small timing program: run
// it from the build's bin/ folder, where the data pack and ulvax-pack lie, or name the pack as its
// argument.
#define ULVAX_BENCH_OWN_MAIN 1
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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
#include "support/bench_paths.h"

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
    for (const auto& e : fs::recursive_directory_iterator(std::string(ulvax::bench::SourceDir()) + "/data")) {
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

// Runs the program (argv[0] a path) with its output into the file named, and returns the CPU time it used
// in seconds, user and system together; a negative value when it could not be run or failed.
double ProcessCpu(const std::vector<std::string>& args, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The README's text; or, with the licence texts and manual pages of the system, highly compressible text
// of about `size` bytes.
std::string ReadmeText()
{
    std::ifstream in(std::string(ulvax::bench::SourceDir()) + "/README.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LicencesAndManuals(size_t size)
{
    std::string text;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/common-licenses", ec)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator("/usr/share/man/man1", ec))
        if (e.is_regular_file() && e.path().extension() == ".gz")
            pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    char buffer[65536];
    for (const fs::path& page : pages) {
        if (text.size() >= size)
            break;
        if (gzFile f = gzopen(page.c_str(), "rb")) {
            for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;)
                text.append(buffer, size_t(n));
            gzclose(f);
        }
    }
    return text;
}

// One text through both programs: compressed once by each (ulvax-pack compress; gzip -1), then
// decompressed by each in alternating rounds, the least CPU time of each kept.
int ProcessDecompress(const fs::path& ulvaxPack, const char* what, const std::string& text)
{
    if (text.empty()) {
        std::printf("whole program, %s: no text found\n", what);
        return 0;
    }
    const fs::path dir = fs::temp_directory_path() / ("ulvax-bench-programs-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string plain = (dir / "text.txt").string(), packed = (dir / "text.cmp").string(),
                      zipped = (dir / "text.txt.gz").string(), ourOut = (dir / "ours.txt").string(),
                      gzipOut = (dir / "gzip.txt").string(), ignored = (dir / "ignored").string();
    std::ofstream(plain, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    int r = 0;
    if (ProcessCpu({ulvaxPack.string(), "compress", plain, packed}, ignored) < 0 ||
        ProcessCpu({"/bin/sh", "-c", "exec gzip -1 -c \"$0\"", plain}, zipped) < 0) {
        std::fprintf(stderr, "bench_file_layer: cannot compress the text with %s or gzip\n", ulvaxPack.c_str());
        r = 1;
    } else {
        // gzip is found on the path once, outside the measured processes.
        std::string gzip = "/usr/bin/gzip";
        if (!fs::exists(gzip))
            gzip = "/bin/gzip";
        double ours = 1e30, theirs = 1e30;
        bool ran = true;
        for (int round = 0; round < 15 && ran; ++round) {
            const double a = ProcessCpu({ulvaxPack.string(), "decompress", packed, ourOut}, ignored);
            const double b = ProcessCpu({gzip, "-dc", zipped}, gzipOut);
            ran = a >= 0 && b >= 0;
            ours = std::min(ours, a);
            theirs = std::min(theirs, b);
        }
        auto holdsText = [&](const std::string& path) {
            std::ifstream back(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>()) == text;
        };
        const bool same = holdsText(ourOut) && holdsText(gzipOut);
        if (!ran) {
            std::fprintf(stderr, "bench_file_layer: a decompressing program failed\n");
            r = 1;
        } else {
            std::printf("whole program, %s (%.2f MB; %.2f MB as the file layer's, %.2f MB as gzip's): CPU time "
                        "ulvax-pack decompress %.2f ms, gzip -dc %.2f ms; ratio %.2f (target at most 1.5)\n",
                        what, double(text.size()) / 1e6, double(fs::file_size(packed)) / 1e6,
                        double(fs::file_size(zipped)) / 1e6, ours * 1e3, theirs * 1e3,
                        theirs > 0 ? ours / theirs : 0.0);
        }
        if (!same) {
            std::fprintf(stderr, "bench_file_layer: a program's output differs from the text\n");
            r = 1;
        }
    }
    fs::remove_all(dir);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path bin = fs::absolute(argv[0]).parent_path();
    const fs::path pack = argc > 1 ? fs::path(argv[1]) : bin / "ulvax_00.dat";
    int r = PackRead(pack);
    r |= Decompress();
    r |= ProcessDecompress(bin / "ulvax-pack", "the README's text", ReadmeText());
    r |= ProcessDecompress(bin / "ulvax-pack", "licence texts and manual pages", LicencesAndManuals(8u << 20));
    return r;
}
