// Byte scrambling of buffers and file heads.
#include "basic/core/scramble.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "support/test_paths.h"

namespace {

using core_test::ReadFile;
using core_test::WriteFile;

// Scrambling is checked on memory buffers first, then on the first bytes of files. The key goes
// into byte 0 and the bytes after it are changed by a sequence that starts from that key, so the
// original byte 0 is lost to a buffer. For files the caller passes a marker, the value byte 0 has
// in a plain head: it tells the two states apart and lets unscrambling put that byte back. The
// file tests write a file in a scratch folder, scramble it, unscramble it and compare it with the
// content kept in memory.
TEST(Scramble, KnownKeySequence)
{
    // Zero data makes bytes 1 to 3 come out as the bare key sequence.
    uint8_t bytes[4] = {0, 0, 0, 0};
    ScrambleBufferWithKey(bytes, 4, 0x10);
    // k = 0x10, then 0x10 - 0xC7 = 0x49, then 0x49 - 0xC7 = 0x82.
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x10);
    EXPECT_EQ(bytes[2], 0x49);
    EXPECT_EQ(bytes[3], 0x82);
}

TEST(Scramble, BufferRoundTrip)
{
    std::vector<uint8_t> plain(300);
    // The cast wraps the pattern at 256: i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> data = plain;
        ScrambleBuffer(data.data(), data.size());
        UnscrambleBuffer(data.data(), data.size());
        // Byte 0 is left out, since the key was written over it and a buffer has no marker to
        // restore it from.
        EXPECT_TRUE(std::equal(data.begin() + 1, data.end(), plain.begin() + 1));
    }
    // An empty buffer may come with a null pointer; there is nothing to compare, the calls just
    // have to return.
    ScrambleBuffer(nullptr, 0);
    UnscrambleBuffer(nullptr, 0);
}

TEST(Scramble, FileHeadRoundTripKeepsBytesAndTimes)
{
    auto dir = ulvax::test::ScratchDir("scramble_head");
    auto path = dir / "movie.bik";
    std::string content(100, 'x');
    content[0] = 66;  // the marker: a plain head
    for (size_t i = 1; i < content.size(); ++i)
        content[i] = static_cast<char>(i);
    WriteFile(path, content);
    // Access time first, then modification time. The 500 nanoseconds show whether the restored
    // time keeps its fraction of a second.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EXPECT_TRUE(ScrambleFileHead(path.c_str(), 40, 66));
    struct stat after;
    // The times are read before ReadFile opens the file, as reading can move the access time.
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    std::string scrambled = ReadFile(path);
    // A scrambled head must not begin with the marker, or the next call would take it for a plain
    // one and scramble it twice.
    EXPECT_NE(static_cast<uint8_t>(scrambled[0]), 66);
    EXPECT_NE(scrambled.substr(0, 40), content.substr(0, 40));
    // Only the first 40 of the 100 bytes belong to the head.
    EXPECT_EQ(scrambled.substr(40), content.substr(40));
    EXPECT_TRUE(ScrambleFileHead(path.c_str(), 40, 66));  // already scrambled: left alone
    EXPECT_EQ(ReadFile(path), scrambled);

    EXPECT_TRUE(UnscrambleFileHead(path.c_str(), 40, 66));
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_TRUE(UnscrambleFileHead(path.c_str(), 40, 66));  // plain: left alone
    EXPECT_EQ(ReadFile(path), content);

    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(Scramble, FileHeadKeepsWriteProtection)
{
    auto dir = ulvax::test::ScratchDir("scramble_ro");
    auto path = dir / "ro.bik";
    std::string content(64, 'a');
    content[0] = 66;
    WriteFile(path, content);
    // With 0444 an ordinary owner cannot open the file for writing, yet the head must still be
    // changed and the mode be the same afterwards.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(ScrambleFileHead(path.c_str(), 32, 66));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(UnscrambleFileHead(path.c_str(), 32, 66));
    EXPECT_EQ(ReadFile(path), content);
}

TEST(Scramble, MissingOrShortFilesAreLeftAlone)
{
    auto dir = ulvax::test::ScratchDir("scramble_missing");
    auto missing = dir / "missing.bik";
    EXPECT_FALSE(ScrambleFileHead(missing.c_str(), 16, 66));
    EXPECT_FALSE(UnscrambleFileHead(missing.c_str(), 16, 66));
    EXPECT_FALSE(std::filesystem::exists(missing));  // never created

    auto shortFile = dir / "short.bik";
    WriteFile(shortFile, std::string(8, 'B'));
    // Byte 0 equals the marker here, so it is the length, 8 bytes against a head of 16, that makes
    // the call fail.
    EXPECT_FALSE(ScrambleFileHead(shortFile.c_str(), 16, 'B'));
    EXPECT_EQ(ReadFile(shortFile), std::string(8, 'B'));
    EXPECT_FALSE(ScrambleFileHead(dir.c_str(), 16, 'B'));  // a folder
}

TEST(Scramble, GamePathsWithBackslashes)
{
    auto dir = ulvax::test::ScratchDir("scramble_backslash");
    std::filesystem::create_directories(dir / "videos");
    std::string content(20, 'v');
    content[0] = 66;
    WriteFile(dir / "videos" / "intro.bik", content);
    // The folder part keeps its forward slashes, so the path mixes both separators.
    std::string gamePath = dir.string() + "\\videos\\intro.bik";
    // The head is as long as the whole file, 20 bytes: the limit that is still accepted.
    EXPECT_TRUE(ScrambleFileHead(gamePath.c_str(), 20, 66));
    EXPECT_TRUE(UnscrambleFileHead(gamePath.c_str(), 20, 66));
    EXPECT_EQ(ReadFile(dir / "videos" / "intro.bik"), content);
    // Game paths name files in any case: the head on disk is still found and changed.
    std::string otherCase = dir.string() + "\\Videos\\INTRO.BIK";
    EXPECT_TRUE(ScrambleFileHead(otherCase.c_str(), 20, 66));
    // The result alone would not prove a change, because a head already in the wanted state also
    // gives true.
    EXPECT_NE(ReadFile(dir / "videos" / "intro.bik"), content);
    EXPECT_TRUE(UnscrambleFileHead(otherCase.c_str(), 20, 66));
    EXPECT_EQ(ReadFile(dir / "videos" / "intro.bik"), content);
}

}  // namespace
