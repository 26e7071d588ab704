// Folders and file times.
#include "basic/core/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/test_paths.h"

namespace {

// Exercises folder creation, file times and path conversion on real files in scratch folders. The
// paths mix slashes, backslashes and letter case as game paths do, and the results are compared
// with what std::filesystem sees on disk.
TEST(Folders, CreateFolderPathMakesEveryLevel)
{
    auto dir = ulvax::test::ScratchDir("folders_create");
    std::string path = dir.string() + "\\saves\\profile 1/slot";
    CreateFolderPath(path.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "saves" / "profile 1" / "slot"));
    CreateFolderPath(path.c_str());  // existing folders are fine
    // A trailing separator must not lead to an extra, nameless folder level.
    std::string trailing = dir.string() + "/a/b/";
    CreateFolderPath(trailing.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
}

TEST(Folders, FileWriteTimeInFileTimeUnits)
{
    auto dir = ulvax::test::ScratchDir("folders_time");
    std::ofstream(dir / "Save1.sav") << "x";
    std::ofstream(dir / "save2.sav") << "y";
    // The first entry is the access time, the second the write time that is read back.
    struct timespec times[2] = {{0, 0}, {1000000000, 1234500}};  // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "Save1.sav").c_str(), times, 0), 0);
    uint64_t t = 1;
    ASSERT_TRUE(GetFileWriteTime((dir / "Save1.sav").c_str(), t));
    // File times count steps of 100 ns from 1601, so the Unix seconds are shifted by 11644473600
    // and multiplied by 10^7. The 1234500 ns add 12345 steps.
    EXPECT_EQ(t, (1000000000ull + 11644473600ull) * 10000000ull + 12345);
    // A pattern: the first match in name order, without regard to case.
    uint64_t p = 0;
    // Both files match. Save1.sav carries the old date set above and save2.sav the current one, so
    // equal times show which was picked.
    EXPECT_TRUE(GetFileWriteTime((dir.string() + "\\*.SAV").c_str(), p));
    EXPECT_EQ(p, t);
    // Starts at 5 so that the zero below proves that a failed lookup clears the result.
    uint64_t m = 5;
    EXPECT_FALSE(GetFileWriteTime((dir / "*.none").c_str(), m));
    EXPECT_EQ(m, 0u);
    EXPECT_FALSE(GetFileWriteTime((dir / "missing.sav").c_str(), m));
    EXPECT_FALSE(GetFileWriteTime("", m));
}

TEST(Folders, NativePath)
{
    EXPECT_EQ(NativePath("a\\b/c"), "a/b/c");
    EXPECT_EQ(NativePath(nullptr), "");
    EXPECT_EQ(NativePath(""), "");
}

// Game paths come in any case: existing folders and files are found whatever the case of the path,
// and new folders go into the existing ones.
TEST(Folders, GamePathsInAnyCase)
{
    auto dir = ulvax::test::ScratchDir("folders_case");
    std::filesystem::create_directories(dir / "saves");
    std::ofstream(dir / "saves" / "slot1.sav") << "x";
    EXPECT_EQ(NativePath((dir.string() + "\\SAVES\\Slot1.SAV").c_str()), (dir / "saves" / "slot1.sav").string());
    uint64_t exact = 0, other = 0, pattern = 0;
    ASSERT_TRUE(GetFileWriteTime((dir / "saves" / "slot1.sav").c_str(), exact));
    EXPECT_TRUE(GetFileWriteTime((dir.string() + "\\Saves\\SLOT1.sav").c_str(), other));
    EXPECT_TRUE(GetFileWriteTime((dir.string() + "\\SAVES\\*.sav").c_str(), pattern));
    EXPECT_EQ(other, exact);
    EXPECT_EQ(pattern, exact);
    // The existing folder is reused under its own spelling, while the new one keeps the case it
    // was given.
    CreateFolderPath((dir.string() + "\\Saves\\Profile 2").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "saves" / "Profile 2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Saves"));
}

}  // namespace
