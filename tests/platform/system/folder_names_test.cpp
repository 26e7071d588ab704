// The names of disk folders, read once and kept while they stay true: look-ups of names that have no
// file read a folder once, not once each; a change on disk shows at the next look-up, however soon it
// comes; and what a reading costs is told to the thread's meter, which may cut it short.
#include "platform/system/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// Waits until the clock that stamps changes on disk has moved on by more than a tick.
void PastTheTick()
{
    struct timespec tick { };
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    std::this_thread::sleep_for(std::chrono::nanoseconds(tick.tv_nsec * 2 + tick.tv_sec * 2'000'000'000ll) +
                                std::chrono::milliseconds(2));
}

// Gives a folder the date seconds from now (back when negative), as a folder that nothing changed since
// a while, or one unpacked from an archive made in a time zone ahead (an archive keeps local times).
void SetDate(const fs::path& folder, long seconds)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Dates a folder and lets the dating (itself a change of the folder) settle.
void Date(const fs::path& folder, long seconds)
{
    SetDate(folder, seconds);
    PastTheTick();
}

void Settle(const fs::path& folder) { Date(folder, -60); }

// A folder of a few thousand names that the look-ups pass through (the data's own folder, where the
// packed files have no loose copy): every look-up of a name that is not there read the whole folder
// again to match it without regard to case. It is read once, whatever its time: in the past, or ahead
// of the clock (a folder dated ahead was read again at every look-up: a modification's 5,000 textures
// unpacked from an archive made ten hours east cost 12 s more at every start); each look-up costs a few
// calls. A change in the middle of the look-ups has the folder read once more, once.
TEST(FolderNames, LookUpsOfMissingNamesReadTheirFolderOnceWhateverItsTime)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_once");
    constexpr int Names = 3000;
    for (int i = 0; i < Names; ++i)
        MakeNamed(dir / ("junk" + std::to_string(i)));
    MakeNamed(dir / "Textures" / "Hull.tex");
    struct Case {
        const char* what;
        long seconds;  // the folders' times from now
        bool changed;  // a name is made in the middle of the look-ups
        int readings;
    } cases[] = {
        {"a minute back", -60, false, 1},
        {"ten hours ahead", 10 * 3600, false, 1},
        {"a day ahead", 24 * 3600, false, 1},
        {"a day ahead, changed in the middle", 24 * 3600, true, 2},
        {"a minute back, changed in the middle", -60, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "made_meanwhile");
        Date(dir / "Textures", c.seconds);
        Date(dir, c.seconds);
        platform::ForgetFolderNames();
        const platform::DiskWork before = platform::DiskWorkDone();
        constexpr int LookUps = 500;
        for (int i = 0; i < LookUps; ++i) {
            if (c.changed && i == LookUps / 2) {
                MakeNamed(dir / "made_meanwhile");
                PastTheTick();
                EXPECT_NE(platform::ResolveDataFile("MADE_MEANWHILE", dir.string()), "");
            }
            EXPECT_EQ(platform::ResolveDataFile("universe\\texts\\t" + std::to_string(i) + ".ini", dir.string()), "");
            ASSERT_NE(platform::ResolveDataFile("textures\\HULL.TEX", dir.string()), "");
        }
        const platform::DiskWork after = platform::DiskWorkDone();
        // The folder's names read as often as asked (and "Textures"'s one name), not once per look-up.
        EXPECT_GE(after.NamesRead - before.NamesRead, uint64_t(Names) * c.readings);
        EXPECT_LE(after.NamesRead - before.NamesRead, uint64_t(Names + 4) * c.readings);
        EXPECT_LE(after.Calls - before.Calls, uint64_t(LookUps) * 2 * 12);
    }
}

// A name made, removed or renamed on disk right after the folder was read (within the same tick of the
// clock that stamps the folder) is seen by the next look-up, and so is one made in a folder read long
// after its last change, or in one dated ahead of the clock.
TEST(FolderNames, AChangeOnDiskShowsAtTheNextLookUp)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_change");
    const std::string base = dir.string();
    struct Case {
        const char* what;
        long dated;  // the folder's time from now before the first reading (0: as made)
        void (*change)(const fs::path&);
        const char* lookUp;
        bool foundBefore, foundAfter;
    } cases[] = {
        {"a file made in another case", 0, [](const fs::path& d) { MakeNamed(d / "Screens.INI"); }, "screens.ini",
         false, true},
        {"a file made in another case, settled", -60, [](const fs::path& d) { MakeNamed(d / "Screens.INI"); },
         "screens.ini", false, true},
        {"a file made in another case, dated a day ahead", 24 * 3600,
         [](const fs::path& d) { MakeNamed(d / "Screens.INI"); }, "screens.ini", false, true},
        {"a file removed", -60, [](const fs::path& d) { fs::remove(d / "Old.ini"); }, "old.ini", true, false},
        {"a file removed, dated ten hours ahead", 10 * 3600, [](const fs::path& d) { fs::remove(d / "Old.ini"); },
         "old.ini", true, false},
        {"a file renamed", -60, [](const fs::path& d) { fs::rename(d / "Old.ini", d / "New.ini"); }, "new.ini", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        MakeNamed(dir / "Old.ini");
        if (c.dated != 0)
            Date(dir, c.dated);
        EXPECT_EQ(!platform::ResolveDataFile(c.lookUp, base).empty(), c.foundBefore);
        c.change(dir);
        EXPECT_EQ(!platform::ResolveDataFile(c.lookUp, base).empty(), c.foundAfter);
    }
}

// Unpacking an archive, or a copy that keeps times, makes a folder's entries and then gives the folder
// its own date back: the names made are seen at the next look-up, whatever that date.
TEST(FolderNames, ANameMadeIsSeenWhenTheFolderGetsItsDateBack)
{
    const fs::path dir = ulvax::test::ScratchDir("folder_names_date_back");
    for (const long dated : {-60L, 24 * 3600L}) {
        SCOPED_TRACE(dated);
        fs::remove_all(dir);
        MakeNamed(dir / "Old.ini");
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += dated;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
        PastTheTick();
        EXPECT_EQ(platform::ResolveDataFile("NEW.INI", dir.string()), "");
        MakeNamed(dir / "New.ini");
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
        EXPECT_NE(platform::ResolveDataFile("NEW.INI", dir.string()), "");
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
