// The names of disk folders, read once and kept while they stay true: look-ups of names that have no
// file read a folder once, not once each; a change on disk shows at the next look-up, however soon it
// comes; and what a reading costs is told to the thread's meter, which may cut it short.
#include "platform/system/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/path_resolver.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

void MakeNamed(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Sets a folder's modification time a minute back, as a folder that nothing changed since a while.
void Settle(const fs::path& folder)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// A folder of a few thousand names that the look-ups pass through (the data's own folder, where the
// packed files have no loose copy): every look-up of a name that is not there read the whole folder
// again to match it without regard to case. It is read once; each look-up costs a few calls.
TEST(FolderNames, LookUpsOfMissingNamesReadTheirFolderOnce)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_once");
    constexpr int Names = 3000;
    for (int i = 0; i < Names; ++i)
        MakeNamed(dir / ("junk" + std::to_string(i)));
    MakeNamed(dir / "Textures" / "Hull.tex");
    Settle(dir);
    platform::ForgetFolderNames();
    const platform::DiskWork before = platform::DiskWorkDone();
    constexpr int LookUps = 500;
    for (int i = 0; i < LookUps; ++i) {
        EXPECT_EQ(platform::ResolveDataFile("universe\\texts\\t" + std::to_string(i) + ".ini", dir.string()), "");
        ASSERT_NE(platform::ResolveDataFile("textures\\HULL.TEX", dir.string()), "");
    }
    const platform::DiskWork after = platform::DiskWorkDone();
    // One reading of the folder (and one of "Textures"), not one per look-up.
    EXPECT_LE(after.NamesRead - before.NamesRead, uint64_t(Names + 2) * 2);
    EXPECT_LE(after.Calls - before.Calls, uint64_t(LookUps) * 2 * 12);
}

// A name made, removed or renamed on disk right after the folder was read (within the same tick of the
// clock that stamps the folder) is seen by the next look-up, and so is one made in a folder read long
// after its last change.
TEST(FolderNames, AChangeOnDiskShowsAtTheNextLookUp)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_change");
    const std::string base = dir.string();
    struct Case {
        const char* what;
        bool settled;  // the folder's last change lies well before the first reading
        void (*change)(const fs::path&);
        const char* lookUp;
        bool foundBefore, foundAfter;
    } cases[] = {
        {"a file made in another case", false, [](const fs::path& d) { MakeNamed(d / "Screens.INI"); }, "screens.ini",
         false, true},
        {"a file made in another case, settled", true, [](const fs::path& d) { MakeNamed(d / "Screens.INI"); },
         "screens.ini", false, true},
        {"a file removed", true, [](const fs::path& d) { fs::remove(d / "Old.ini"); }, "old.ini", true, false},
        {"a file renamed", true, [](const fs::path& d) { fs::rename(d / "Old.ini", d / "New.ini"); }, "new.ini", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        MakeNamed(dir / "Old.ini");
        if (c.settled)
            Settle(dir);
        EXPECT_EQ(!platform::ResolveDataFile(c.lookUp, base).empty(), c.foundBefore);
        c.change(dir);
        EXPECT_EQ(!platform::ResolveDataFile(c.lookUp, base).empty(), c.foundAfter);
    }
}

struct CountingMeter : platform::FolderMeter {
    size_t Allowed = SIZE_MAX;
    std::vector<std::pair<std::string, size_t>> Told;
    size_t NamesAllowed(const platform::DiskFolderId&) override { return Allowed; }
    void Used(const std::string& path, const platform::FolderNames& names) override
    {
        Told.emplace_back(path, names.NamesRead);
    }
};

// The data's listings and look-ups tell the thread's meter of every folder whose names they use (the
// start charges each once); a reading bounded by the meter takes one name more than it allows, not the
// whole folder, and is not kept: a later reading without a bound reads it all.
TEST(FolderNames, TheMeterIsToldOfEveryUseAndBoundsAReading)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_meter");
    for (const char* name : {"b.ini", "A.ini", "c.INI", ".hidden", "a.txt"})
        MakeNamed(dir / "Missions" / name);
    Settle(dir / "Missions");
    Settle(dir);
    platform::ForgetFolderNames();
    CountingMeter meter;
    meter.Allowed = 2;
    platform::FolderMeter* previous = platform::SetFolderMeter(&meter);
    platform::DiskListing listing;
    ASSERT_TRUE(platform::ListGameFolder("missions", dir.string(), listing));
    EXPECT_EQ(listing.NamesRead, 3u);
    meter.Allowed = SIZE_MAX;
    ASSERT_TRUE(platform::ListGameFolder("MISSIONS\\", dir.string(), listing));
    EXPECT_EQ(listing.NamesRead, 5u);
    EXPECT_EQ(listing.Entries.size(), 4u);
    // A look-up that needs the folders' names tells of them too; a path outside the data's (no base)
    // does not.
    EXPECT_EQ(platform::ResolveDataFile("missions\\B.INI", dir.string()), fs::canonical(dir / "Missions" / "b.ini"));
    EXPECT_EQ(platform::ResolveGamePath((dir / "missions" / "B.INI").string()), (dir / "Missions" / "b.ini").string());
    std::vector<std::pair<fs::path, size_t>> told;
    for (const auto& [path, names] : meter.Told)
        told.emplace_back(fs::canonical(path), names);
    const fs::path top = fs::canonical(dir), missions = fs::canonical(dir / "Missions");
    EXPECT_EQ(told, (std::vector<std::pair<fs::path, size_t>>{
                        {top, 1}, {missions, 3}, {top, 1}, {missions, 5}, {top, 1}, {missions, 5}}));
    platform::SetFolderMeter(previous);
}

}  // namespace
