// The start's look-ups of the data beside folders of many names, against a plain start in the same run.
// A start opens the data set's files by name through the pack chain (most of them packed, with no loose
// copy, so every look-up passes through the folders where the loose path stops) and lists the readers'
// folders. Each round is a start: the chain is opened afresh (its folders' names read afresh), every
// file of the data pack is looked up and opened, texture names are looked for along the texture search
// path, and the readers' folders are listed; then the chain is closed.
//   - plain: the program's folder holds the program's files and the data pack;
//   - 100,000 names beside the program; 100,000 names in a loose "textures" folder; a modification whose
//     folder holds 20,000 and 65,000 names;
//   - folders dated ahead of the clock, as an archive made in a time zone ahead unpacks them: 100,000
//     names in "textures" a day ahead, and a modification's 5,000 textures ten hours ahead.
// Prints the seconds of each start (the best of three, after one unmeasured) and its ratio to the plain
// start. A small timing
// program: run it from the build's bin/ folder, where the data pack lies, or name the pack as its
// argument.
#define ULVAX_BENCH_OWN_MAIN 1
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct PackEntries {
    std::vector<std::string> Files;  // game paths
    std::vector<std::string> Folders;  // game paths ending in "\"
};

void Collect(const PackDirNode& node, const std::string& prefix, PackEntries& out)
{
    for (const PackDirNode& c : node.Children) {
        const std::string path = prefix + c.Name;
        if (c.IsFolder) {
            out.Folders.push_back(path + "\\");
            Collect(c, path + "\\", out);
        } else {
            out.Files.push_back(path);
        }
    }
}

// The folders the start lists for its readers.
const char* const ReaderFolders[] = {
    "universe\\texts\\systexts\\",
    "universe\\texts\\texts\\",
    "universe\\texts\\mod_texts\\",
    "universe\\texts\\dialogs\\",
    "universe\\story\\objects\\",
    "universe\\story\\rules\\",
    "universe\\systems\\",
    "universe\\ulvaxii\\",
    "universe\\tactics\\aitactics\\",
    "universe\\tactics\\commands\\",
    "universe\\tactics\\subroutines\\",
    "universe\\strategy\\subroutines\\",
    "universe\\multiplayer\\",
    "universe\\engine\\particles\\",
    "gui\\containers\\",
    "universe\\missions\\",
    "universe\\mod_missions\\",
};

// One start's look-ups; returns the files found and the entries listed (the same in every case).
size_t Start(const fs::path& app, const char* modification, const PackEntries& entries, size_t& listed)
{
    PackFile* chain = OpenDataPacks((app.string() + "/").c_str(), modification);
    size_t found = 0;
    for (const std::string& path : entries.Files) {
        std::unique_ptr<InFile> f(chain->OpenFile(path.c_str(), nullptr, {.ReadWhole = true}));
        found += f ? 1 : 0;
    }
    // A texture is looked for under its name, then along the search path (names that are not there).
    for (int i = 0; i < 200; ++i) {
        const std::string name = "hull" + std::to_string(i) + ".tex";
        std::unique_ptr<InFile> f(chain->OpenFile(name.c_str(), "textures\\;textures\\meshes\\;textures\\planets\\"));
        found += f ? 1 : 0;
    }
    // The folders the start's readers list (their loose files, here none, join the packed ones).
    for (const char* folder : ReaderFolders)
        listed += FolderFiles(folder, nullptr).size();
    CloseDataPacks();
    return found;
}

void Names(const fs::path& folder, int count, const char* stem = "junk")
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / (stem + std::to_string(i)));
}

// Dates the folder and every folder below it hours ahead of the clock.
void DateAhead(const fs::path& top, int hours)
{
    const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(hours);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top))
        if (e.is_directory())
            fs::last_write_time(e.path(), ahead);
    fs::last_write_time(top, ahead);
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path packPath = argc > 1 ? fs::path(argv[1]) : fs::path("ulvax_00.dat");
    PackEntries entries;
    {
        PackFile pack;
        if (!pack.Open(packPath.c_str(), PackTitle)) {
            std::fprintf(stderr, "bench_start_lookups: cannot open %s\n", packPath.c_str());
            return 1;
        }
        Collect(pack, "", entries);
    }
    const fs::path scratch = fs::temp_directory_path() / ("ulvax-bench-lookups-" + std::to_string(getpid()));
    struct Case {
        const char* what;
        const char* modification;
        void (*prepare)(const fs::path& app);
    } cases[] = {
        {"plain start", "", [](const fs::path&) {}},
        {"100,000 names beside the program", "", [](const fs::path& app) { Names(app, 100000); }},
        {"100,000 names in textures/", "", [](const fs::path& app) { Names(app / "textures", 100000); }},
        {"a modification's folder of 20,000 names", "hm",
         [](const fs::path& app) { Names(app / "mods" / "hm", 20000); }},
        {"a modification's folder of 65,000 names", "hm",
         [](const fs::path& app) { Names(app / "mods" / "hm", 65000); }},
        {"100,000 names in textures/, a day ahead", "",
         [](const fs::path& app) {
             Names(app / "textures", 100000);
             DateAhead(app / "textures", 24);
         }},
        {"a modification's 5,000 textures, 10 h ahead", "tx",
         [](const fs::path& app) {
             Names(app / "mods" / "tx" / "textures", 5000, "tex");
             DateAhead(app / "mods", 10);
         }},
        {"plain start again", "", [](const fs::path&) {}},
    };
    double plain = 0.0;
    int failed = 0;
    size_t plainFound = 0, plainListed = 0;
    for (const Case& c : cases) {
        const fs::path app = scratch / "app";
        fs::remove_all(app);
        fs::create_directories(app);
        std::error_code ec;
        fs::create_hard_link(packPath, app / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(packPath, app / "ulvax_00.dat");
        c.prepare(app);
        double best = 1e30;
        size_t found = 0, listed = 0;
        // A first start unmeasured: the disk's caches hold the folders afterwards, as for any start.
        for (int round = 0; round < 4; ++round) {
            listed = 0;
            const auto start = Clock::now();
            found = Start(app, c.modification, entries, listed);
            if (round > 0)
                best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        if (plain == 0.0) {
            plain = best;
            plainFound = found;
            plainListed = listed;
        }
        std::printf("%-46s %8.3f s  ratio %6.2f  (%zu files found, %zu listed)\n", c.what, best, best / plain, found,
                    listed);
        failed += found != plainFound || listed != plainListed;
    }
    fs::remove_all(scratch);
    if (failed)
        std::fprintf(stderr, "bench_start_lookups: %d starts found other files than the plain start\n", failed);
    return failed ? 1 : 0;
}
