// OutFile: scrambling by position, titles, compressed blocks, text printing, and damaged files.
#include "basic/files/out_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "basic/files/background_removal.h"
#include "basic/files/in_file.h"
#include "basic/files/key_lines.h"
#include "basic/files/lzrw3a.h"
#include "files_fixture.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

std::string PathIn(const fs::path& dir, const char* name) { return (dir / name).string(); }

TEST(OutFile, ScramblingFollowsThePositionAcrossSeeks)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_scramble");
    const std::string path = PathIn(dir, "s.bin");
    Bytes content(30000);  // longer than one buffer
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 7 + 3);
    {
        OutFile f;
        ASSERT_TRUE(f.OpenWrite(path.c_str(), "TITLE", {.Scrambled = true}));
        EXPECT_EQ(f.Write(content.data(), uint32_t(content.size())), content.size());
        ASSERT_TRUE(f.Close());
    }
    // On disk: the title and the content, each byte XORed with the key of its file position.
    Bytes disk = ReadBytes(path);
    ASSERT_EQ(disk.size(), 5 + content.size());
    Bytes expected = ToBytes("TITLE");
    expected.insert(expected.end(), content.begin(), content.end());
    ScrambleInPlace(expected);
    EXPECT_EQ(disk, expected);
    EXPECT_EQ(disk[0], uint8_t('T' ^ 0xB3));

    OutFile f;
    ASSERT_TRUE(f.OpenRead(path.c_str(), "TITLE", {.Scrambled = true}));
    for (uint32_t k : {5u, 1234u, 10240u + 5, 29999u + 5, 7u}) {
        ASSERT_TRUE(f.Seek(k));
        uint8_t got[300];
        const uint32_t n = f.ReadBytes(got, sizeof got);
        ASSERT_EQ(n, std::min<uint32_t>(300, uint32_t(disk.size()) - k));
        EXPECT_EQ(0, std::memcmp(got, content.data() + (k - 5), n)) << "from position " << k;
    }
    uint8_t b = 1;
    uint32_t d = 1;
    f.Seek(uint32_t(disk.size()));
    f.ReadByte(&b).ReadDword(&d);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(d, 0u);
}

// An empty run (a null pointer with a count of zero, as an empty vector gives) writes and reads nothing
// in every kind of file, on the buffered path and past it, and the file is the same as without it.
TEST(OutFile, EmptyRunsOfNullPointersChangeNothing)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_empty_runs");
    const std::string path = PathIn(dir, "e.bin");
    const Bytes empty;
    struct Case {
        const char* What;
        const char* Title;
        FileWriteOptions Options;
    } cases[] = {
        {"plain", nullptr, {}},
        {"scrambled", "T", {.Scrambled = true}},
        {"compressed", nullptr, {.Compressed = true}},
        {"scrambled and compressed", "T", {.Scrambled = true, .Compressed = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes expected;
        for (const bool withEmptyRuns : {false, true}) {
            OutFile f;
            ASSERT_TRUE(f.OpenWrite(path.c_str(), c.Title, c.Options));
            const auto nothing = [&] {
                if (withEmptyRuns) {
                    EXPECT_EQ(f.Write(nullptr, 0), 0u);
                    EXPECT_EQ(f.Write(empty.data(), 0), 0u);
                }
            };
            nothing();
            f.Write("ab", 2);
            nothing();
            // A plain file's buffer filled to the last byte: the next run goes past the buffered path.
            const Bytes fill(size_t(FileBufferSize - f.Cursor), 'f');
            f.Write(fill.data(), uint32_t(fill.size()));
            nothing();
            f.PrintHex(nullptr, 0);
            ASSERT_TRUE(f.Close());
            if (!withEmptyRuns)
                expected = ReadBytes(path);
        }
        EXPECT_EQ(ReadBytes(path), expected);
        OutFile r;
        ASSERT_TRUE(
            r.OpenRead(path.c_str(), c.Title, {.Scrambled = c.Options.Scrambled, .Compressed = c.Options.Compressed}));
        EXPECT_EQ(r.ReadBytes(nullptr, 0), 0u);
    }
    std::string memory = "old";
    OutFile m;
    ASSERT_TRUE(m.OpenMemory(&memory));
    EXPECT_EQ(m.Write(nullptr, 0), 0u);
    ASSERT_TRUE(m.Close());
    EXPECT_EQ(memory, "");
    OutFile b;
    ASSERT_TRUE(b.OpenBuffer());
    EXPECT_EQ(b.Write(nullptr, 0), 0u);
    EXPECT_EQ(b.Size, 0u);
}

TEST(OutFile, TitlesAndOpenRules)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_titles");
    const std::string path = PathIn(dir, "t.sav");
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), "SAVEGAME", {.Scrambled = true, .Compressed = compressed}));
        w.Printf("hello");
        ASSERT_TRUE(w.Close());
        OutFile r;
        EXPECT_FALSE(r.OpenRead(path.c_str(), "SAVEGAMF", {.Scrambled = true, .Compressed = compressed}));
        EXPECT_FALSE(r.IsOpen());
        EXPECT_FALSE(r.OpenRead(path.c_str(), "OTHER", {.Scrambled = true, .Compressed = compressed}));
        ASSERT_TRUE(r.OpenRead(path.c_str(), "SAVEGAME", {.Scrambled = true, .Compressed = compressed}));
        char text[16] = {};
        EXPECT_EQ(r.ReadBytes(text, 15), 5u);
        EXPECT_STREQ(text, "hello");
    }
    OutFile f;
    EXPECT_FALSE(f.OpenWrite(path.c_str(), nullptr, {.Scrambled = true})) << "scrambled needs a title";
    EXPECT_FALSE(f.OpenWrite(path.c_str(), nullptr, {.Compressed = true, .Append = true}))
        << "no appending to compressed";
    EXPECT_FALSE(f.OpenRead(PathIn(dir, "missing").c_str(), nullptr));
    EXPECT_FALSE(f.OpenWrite(PathIn(dir, "no/such/folder/x").c_str(), nullptr));

    // Append creates a missing file, then extends it; the key continues by position.
    const std::string log = PathIn(dir, "a.txt");
    ASSERT_TRUE(f.OpenWrite(log.c_str(), "K", {.Scrambled = true, .Append = true}));
    f.Write("ab", 2);
    ASSERT_TRUE(f.Close());
    ASSERT_TRUE(f.OpenWrite(log.c_str(), "K", {.Scrambled = true, .Append = true}));
    f.Write("cd", 2);
    ASSERT_TRUE(f.Close());
    Bytes expected = ToBytes("abcd");
    ScrambleInPlace(expected);
    EXPECT_EQ(ReadBytes(log), expected);
}

// A previous file of some size is removed on the background thread once the new one stands in its
// place, a small one at once: either way no temporary is left.
TEST(OutFile, WritingLeavesThePreviousFileUntilClose)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_replace");
    const std::string path = PathIn(dir, "game.sav");
    for (const size_t previousSize : {size_t(8), size_t(600) << 10}) {
        SCOPED_TRACE(previousSize);
        const std::string previous(previousSize, 'p');
        WriteText(path, previous);
        OutFile f;
        ASSERT_TRUE(f.OpenWrite(path.c_str(), nullptr));
        f.Write(std::string(20000, 'n').data(), 20000);  // some of it already flushed to disk
        EXPECT_EQ(ReadBytes(path), ToBytes(previous)) << "the target is replaced only by a successful Close";
        ASSERT_TRUE(f.Close());
        EXPECT_EQ(ReadBytes(path), ToBytes(std::string(20000, 'n')));
        WaitForBackgroundRemovals();
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary was left";
    }
}

// A target that is a folder is refused as a rename refuses it: the folder and what it holds stay, and
// no temporary is left. A first file (nothing to replace) is put in place too.
TEST(OutFile, AFolderIsNeverReplacedAndAFirstFileIsPutInPlace)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_folder_target");
    const std::string folder = PathIn(dir, "slot.sav"), first = PathIn(dir, "first.sav");
    fs::create_directories(folder);
    WriteText(PathIn(fs::path(folder), "inside.txt"), "kept");
    for (const bool compressed : {false, true}) {
        OutFile f;
        ASSERT_TRUE(f.OpenWrite(folder.c_str(), "TITLE", {.Scrambled = true, .Compressed = compressed}));
        f.Write(std::string(20000, 'n').data(), 20000);
        EXPECT_FALSE(f.Close()) << "a folder was replaced by a file";
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(ReadBytes(PathIn(fs::path(folder), "inside.txt")), ToBytes("kept"));
    }
    OutFile g;
    ASSERT_TRUE(g.OpenWrite(first.c_str(), nullptr));
    g.Write("first", 5);
    ASSERT_TRUE(g.Close());
    EXPECT_EQ(ReadBytes(first), ToBytes("first"));
    WaitForBackgroundRemovals();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "a temporary was left";
}

// Two writers of one file each write their own temporary: each Close puts exactly its own content in
// place, and a writer that gives up leaves the target as it was.
TEST(OutFile, WritersOfOneFileNeverShareATemporaryAndADiscardKeepsTheTarget)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_two_writers");
    const std::string path = PathIn(dir, "profile.dat");
    WriteText(path, "previous");
    OutFile a, b, c;
    ASSERT_TRUE(a.OpenWrite(path.c_str(), nullptr));
    ASSERT_TRUE(b.OpenWrite(path.c_str(), nullptr));
    a.Write(std::string(15000, 'a').data(), 15000);  // more than a buffer: some reaches the disk
    b.Write("bbb", 3);
    ASSERT_TRUE(a.Close());
    EXPECT_EQ(ReadBytes(path), ToBytes(std::string(15000, 'a')));
    ASSERT_TRUE(b.Close());
    EXPECT_EQ(ReadBytes(path), ToBytes("bbb"));

    ASSERT_TRUE(c.OpenWrite(path.c_str(), nullptr));
    c.Write(std::string(15000, 'c').data(), 15000);
    c.Discard();
    EXPECT_EQ(ReadBytes(path), ToBytes("bbb"));
    EXPECT_TRUE(c.Close()) << "a discarded file is closed";
    WaitForBackgroundRemovals();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary was left";
}

// A file kept in memory gets what a plain file on disk would hold, and only from a Close that
// succeeds; a discarded one leaves the target as it was.
TEST(OutFile, AFileInMemoryHoldsWhatTheDiskWouldGet)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_memory");
    const std::string path = PathIn(dir, "plain.txt");
    std::string memory = "previous";
    OutFile disk, kept, dropped;
    ASSERT_TRUE(disk.OpenWrite(path.c_str(), nullptr));
    ASSERT_TRUE(kept.OpenMemory(&memory));
    for (OutFile* f : {&disk, &kept}) {
        f->Printf("Header %u \"%s\"\n", 7u, "x");
        f->Write(std::string(25000, 'm').data(), 25000);  // more than a buffer
        f->PrintFloat(0.25f);
    }
    EXPECT_EQ(memory, "previous") << "the target is filled by Close";
    ASSERT_TRUE(disk.Close());
    ASSERT_TRUE(kept.Close());
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(memory, std::string(bytes.begin(), bytes.end()));

    ASSERT_TRUE(dropped.OpenMemory(&memory));
    dropped.Write("lost", 4);
    dropped.Discard();
    EXPECT_EQ(memory, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(OutFile().OpenMemory(nullptr));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only the disk file";
}

// A buffer file holds in memory what a disk file would get, growing past its first buffer (runs longer
// than a buffer included); opened again it is empty and keeps its buffer. It cannot seek.
TEST(OutFile, ABufferFileGrowsAndOpenedAgainStartsEmpty)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_buffer");
    const std::string path = PathIn(dir, "plain.txt");
    OutFile disk, buffer;
    ASSERT_TRUE(disk.OpenWrite(path.c_str(), nullptr));
    ASSERT_TRUE(buffer.OpenBuffer());
    std::string run(3 * FileBufferSize + 17, 'r');
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = char('a' + i % 26);
    for (OutFile* f : {&disk, &buffer}) {
        for (int i = 0; i < 2000; ++i)
            f->Printf("Line %d\n", i);
        f->Write(run.data(), uint32_t(run.size()));
        PrintIdLine(*f, "\t", "Key", 0xBEEFu);
    }
    ASSERT_TRUE(disk.Close());
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(buffer.Size, bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Buffer), buffer.Size),
              std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(buffer.Seek(0));

    const uint8_t* const kept = buffer.Buffer;
    const int32_t capacity = buffer.Capacity;
    ASSERT_TRUE(buffer.OpenBuffer());
    EXPECT_EQ(buffer.Size, 0u);
    EXPECT_EQ(buffer.Buffer, kept);
    EXPECT_EQ(buffer.Capacity, capacity);
    buffer.Printf("again\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Buffer), buffer.Size), "again\r\n");
    EXPECT_TRUE(buffer.Close());
    EXPECT_EQ(buffer.Buffer, nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only the disk file";
}

TEST(OutFile, CompressedLayoutAndKeyStreamAcrossBlocks)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_compressed");
    // An empty compressed file is one block of uncompressed size 0.
    const std::string empty = PathIn(dir, "empty.bin");
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(empty.c_str(), nullptr, {.Compressed = true}));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadBytes(empty), (Bytes{0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}));

    // Two blocks written by hand: the header is plain, the compressed bytes of both blocks are XORed
    // with one key stream starting at 0xB3.
    std::string first = "TITLEfirst block text ";
    std::string second(600, 'z');
    Bytes file;
    uint32_t keyPos = 0;
    for (const std::string& part : {first, second}) {
        Bytes packed(part.size() + Lzrw3aCompressSlack);
        uint32_t n = 0;
        Lzrw3a(Lzrw3aCompress, reinterpret_cast<const uint8_t*>(part.data()), uint32_t(part.size()), packed.data(), n);
        packed.resize(n);
        PutLe(file, CompressedBlockMagic, 4);
        PutLe(file, part.size(), 4);
        PutLe(file, n, 4);
        for (uint8_t b : packed)
            file.push_back(b ^ ScrambleKeyAt(keyPos++));
    }
    const std::string two = PathIn(dir, "two.bin");
    WriteBytes(two, file);
    // The writer makes the same bytes when the first block is ended by hand, and no empty block
    // follows a block ended just before Close.
    const std::string written = PathIn(dir, "written.bin");
    ASSERT_TRUE(w.OpenWrite(written.c_str(), "TITLE", {.Scrambled = true, .Compressed = true}));
    w.Write(first.data() + 5, uint32_t(first.size() - 5));
    ASSERT_TRUE(w.WriteCompressed());
    w.Write(second.data(), uint32_t(second.size()));
    ASSERT_TRUE(w.WriteCompressed());
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadBytes(written), file);
    OutFile r;
    ASSERT_TRUE(r.OpenRead(two.c_str(), "TITLE", {.Scrambled = true, .Compressed = true}));
    EXPECT_EQ(r.Size, first.size() + second.size());
    std::string all(r.Size - 5, 0);
    EXPECT_EQ(r.ReadBytes(all.data(), uint32_t(all.size())), all.size());
    EXPECT_EQ(all, first.substr(5) + second);
    // A block limit of 1 reads only the first block.
    ASSERT_TRUE(r.OpenRead(two.c_str(), "TITLE", {.Scrambled = true, .Compressed = true, .BlockLimit = 1}));
    EXPECT_EQ(r.Size, first.size());

    // Written and read back through OutFile, large enough to grow the in-memory buffer.
    const std::string big = PathIn(dir, "big.bin");
    std::string text;
    for (int i = 0; text.size() < 700000; ++i)
        text += "line " + std::to_string(i % 977) + "\n";
    ASSERT_TRUE(w.OpenWrite(big.c_str(), "BIG", {.Scrambled = true, .Compressed = true}));
    w.Write(text.data(), uint32_t(text.size()));
    EXPECT_FALSE(w.Seek(0)) << "no seeking in a compressed file";
    ASSERT_TRUE(w.Close());
    EXPECT_LT(ReadBytes(big).size(), text.size() / 2);
    ASSERT_TRUE(r.OpenRead(big.c_str(), "BIG", {.Scrambled = true, .Compressed = true}));
    std::string back(text.size(), 0);
    EXPECT_EQ(r.ReadBytes(back.data(), uint32_t(back.size())), text.size());
    EXPECT_EQ(back, text);
}

// A compressed writer takes over the buffers of the thread's last one: a smaller file after a larger
// one, and two files written at the same time, each come out with exactly their own bytes.
TEST(OutFile, CompressedWritersOneAfterAnotherAndAtOnce)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_reuse");
    auto readBack = [](const std::string& path) {
        OutFile r;
        EXPECT_TRUE(r.OpenRead(path.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        std::string back(r.Size - 1, 0);
        back.resize(r.ReadBytes(back.data(), uint32_t(back.size())));
        return back;
    };
    std::string large, small = "small file\n", other;
    for (int i = 0; large.size() < 900000; ++i)
        large += "value " + std::to_string(i * 7) + "\n";
    for (int i = 0; other.size() < 40000; ++i)
        other += std::to_string(i) + " ";
    const std::string a = PathIn(dir, "a.bin"), b = PathIn(dir, "b.bin"), c = PathIn(dir, "c.bin");
    for (int round = 0; round < 2; ++round) {
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(a.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        w.Write(large.data(), uint32_t(large.size()));
        ASSERT_TRUE(w.Close());
        ASSERT_TRUE(w.OpenWrite(b.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        w.Write(small.data(), uint32_t(small.size()));
        OutFile second;
        ASSERT_TRUE(second.OpenWrite(c.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        second.Write(other.data(), uint32_t(other.size()));
        w.Write(small.data(), uint32_t(small.size()));
        ASSERT_TRUE(second.Close());
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(readBack(a), large);
        EXPECT_EQ(readBack(b), small + small);
        EXPECT_EQ(readBack(c), other);
        // The same content written again gives the same file.
        const Bytes before = ReadBytes(b);
        ASSERT_TRUE(w.OpenWrite(b.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        w.Write((small + small).data(), uint32_t(small.size() * 2));
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(ReadBytes(b), before);
    }
}

// Files of some megabytes (their buffers come in large pages): a compressed file of two blocks,
// whose reading buffer grows with the second, and a plain file whose long runs go out past the buffer
// between short writes, each read back byte for byte.
TEST(OutFile, FilesOfSeveralMegabytesReadBackWhole)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_megabytes");
    std::string text;
    for (int i = 0; text.size() < (5u << 19); ++i)
        text += "row " + std::to_string(int64_t(i) * 7919 % 100003) + " \"" + std::to_string(i) + "\"\n";
    const std::string packed = PathIn(dir, "packed.bin"), plain = PathIn(dir, "plain.txt");
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(packed.c_str(), "T", {.Scrambled = true, .Compressed = true}));
    const uint32_t half = uint32_t(text.size() / 2);
    for (uint32_t from = 0; from < text.size(); from += half) {
        const uint32_t n = std::min<uint32_t>(half, uint32_t(text.size()) - from);
        ASSERT_EQ(w.Write(text.data() + from, n), n);
        ASSERT_TRUE(w.WriteCompressed());
    }
    ASSERT_TRUE(w.Close());
    OutFile r;
    ASSERT_TRUE(r.OpenRead(packed.c_str(), "T", {.Scrambled = true, .Compressed = true}));
    std::string back(text.size(), 0);
    EXPECT_EQ(r.ReadBytes(back.data(), uint32_t(back.size())), text.size());
    EXPECT_TRUE(back == text) << "the compressed file read back differs";
    r.Close();

    ASSERT_TRUE(w.OpenWrite(plain.c_str(), nullptr));
    w.Write("head ", 5);
    EXPECT_EQ(w.Write(text.data(), uint32_t(text.size())), text.size());
    w.Write(" tail", 5);
    EXPECT_EQ(w.Write(text.data(), 30000), 30000u);
    ASSERT_TRUE(w.Close());
    const Bytes disk = ReadBytes(plain);
    EXPECT_TRUE(disk == ToBytes("head " + text + " tail" + text.substr(0, 30000))) << "the plain file differs";
}

TEST(OutFile, DamagedCompressedFilesFailToOpen)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_damaged");
    const std::string path = PathIn(dir, "good.bin");
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(path.c_str(), "T", {.Scrambled = true, .Compressed = true}));
    for (int i = 0; i < 200; ++i)
        w.Printf("value %d\n", i);
    ASSERT_TRUE(w.Close());
    const Bytes good = ReadBytes(path);
    const uint32_t csize = good[8] | (good[9] << 8) | (good[10] << 16) | (uint32_t(good[11]) << 24);
    auto withField = [&](size_t at, uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 7)},
        {"cut inside the data", Bytes(good.begin(), good.end() - 3)},
        {"wrong magic", withField(0, 0x42424243)},
        {"uncompressed size too small", withField(4, 10)},
        {"uncompressed size too large", withField(4, 0x7FFFFFFF)},
        {"uncompressed size beyond what the data can expand to", withField(4, (csize - 4) * 9 + 1)},
        {"compressed size past the end", withField(8, 0x00FFFFFF)},
        {"compressed size below the flag word", withField(8, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = PathIn(dir, "bad.bin");
        WriteBytes(bad, c.bytes);
        OutFile r;
        EXPECT_FALSE(r.OpenRead(bad.c_str(), "T", {.Scrambled = true, .Compressed = true}));
        EXPECT_FALSE(r.IsOpen());
    }
    OutFile r;
    EXPECT_TRUE(r.OpenRead(path.c_str(), "T", {.Scrambled = true, .Compressed = true}));
}

TEST(OutFile, PrintingWritesCrLfAndTheStatedForms)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_print");
    const std::string path = PathIn(dir, "p.txt");
    OutFile f;
    ASSERT_TRUE(f.OpenWrite(path.c_str(), nullptr));
    f.Printf("a\nb");
    f.NewLine();
    const float v[3] = {1.5f, -2, 0.25f};
    const float angles[3] = {0.5f, 1.0f, -0.25f};
    const float g[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0};
    const uint8_t hex[3] = {0x00, 0xAB, 0x7F};
    const uint8_t flags[6] = {1, 0, 1, 1, 0, 1};
    const int32_t ints[3] = {4, -1, 0};
    f.PrintInt(-7);
    f.PrintHex32(0xBEEF);
    f.PrintFloat(0.1f);
    f.PrintString("x y");
    f.PrintVec3(v, true);
    f.PrintVec3(v, false);
    f.PrintVec4(g + 12, true);
    f.PrintAngles(angles, false);
    f.PrintColor(g, true);
    f.PrintColor(g, false);
    f.PrintHex(hex, 3);
    f.PrintIndexList(flags, 1, 6, true);
    f.PrintIntList(ints, 3, false);
    const std::string longText(3000, 'L');
    EXPECT_EQ(f.Printf("%s", longText.c_str()), 1023) << "cut to the 1,024-byte buffer";
    ASSERT_TRUE(f.Close());
    const Bytes out = ReadBytes(path);
    const std::string text(out.begin(), out.end());
    EXPECT_EQ(text, "a\r\nb\r\n -7 0x0000BEEF 0.1 \"x y\" <1.5, -2, 0.25> 1.5 -2 0.25 <0.5, 0.5, 0.5, 0>"
                    " -57.2958 28.6479 14.3239"
                    " <<1, 0, 0, 1>, <0, 1, 0, 1>, <0, 0, 1, 1>, <0.5, 0.5, 0.5, 0>>"
                    " 1 0 0 1 0 1 0 1 0 0 1 1 0.5 0.5 0.5 0"
                    " { 00 AB 7F }2 3 5 ;\r\n4 -1 0 ;" +
                        std::string(1023, 'L'));
}

// A NaN or an infinity that reached a value is written as 0 by every printing path, so the file reads
// back (the readers refuse them: a saved game holding one could not be loaded again).
TEST(OutFile, NaNsAndInfinitiesReadBackAsZero)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::string memory;
    {
        OutFile f;
        ASSERT_TRUE(f.OpenMemory(&memory));
        f.Printf("Damage %.9G %G %lG %.0f %4.2f", double(nan), double(-inf), double(inf), double(nan), double(inf));
        f.PrintFloat(nan);
        const float v[3] = {inf, 2.5f, -inf};
        f.PrintVec3(v, false);
        f.NewLine();
        ASSERT_TRUE(f.Close());
    }
    EXPECT_EQ(memory, "Damage 0 0 0 0 0.00 0 0 2.5 0\r\n");
    auto in = MemoryInFile("values", memory);
    char word[TokenBufferSize];
    in->ReadIdent(word, sizeof word, nullptr, true);
    EXPECT_STREQ(word, "Damage");
    for (float expected : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 2.5f, 0.f})
        EXPECT_EQ(in->ReadFloat(), expected);
}

// Printf's line ends: each LF becomes CR LF within the 1,024-byte buffers (the text cut to 1,023
// bytes first, the converted text to 1,024), with line ends at and around both cuts, text after a
// zero character dropped, and forms the fast formatter declines.
TEST(OutFile, PrintfConvertsLineEndsWithinItsBuffers)
{
    // What the writer put out for a printed text: vsnprintf into 1,024 bytes, then every character up
    // to the first zero converted one by one until the next would not fit.
    auto expected = [](const char* format, const char* argument) {
        char text[1024];
        std::snprintf(text, sizeof text, format, argument);
        std::string converted;
        for (const char* c = text; *c; ++c) {
            if (converted.size() + (*c == '\n' ? 2 : 1) > 1024)
                break;
            converted += *c == '\n' ? "\r\n" : std::string(1, *c);
        }
        return converted;
    };
    auto repeated = [](const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    const std::string arguments[] = {
        "",
        "\n",
        "a\nb\n\nc",
        repeated("\n", 600),
        std::string(1021, 'L') + "\n" + "x",
        std::string(1022, 'L') + "\n",
        std::string(1023, 'L') + "\n",
        std::string(1010, 'L') + "\n\n\n\n\n\n\n\n\n\n",
        repeated("xy\n", 400),
        "\t\tKey 1\n",
    };
    // Printed into an empty buffer and into one too full to take the text in place.
    for (const size_t filled : {size_t(0), size_t(FileBufferSize) - 1500, size_t(FileBufferSize) - 3}) {
        const std::string filler(filled, 'F');
        for (const char* format : {"%s", "%s\n", "\n%s", "%s%c", "%5s\n"}) {
            for (const std::string& argument : arguments) {
                std::string written;
                OutFile f;
                ASSERT_TRUE(f.OpenMemory(&written));
                f.Write(filler.data(), uint32_t(filler.size()));
                const int count = std::strcmp(format, "%s%c") == 0 ? f.Printf(format, argument.c_str(), 0)
                                                                   : f.Printf(format, argument.c_str());
                ASSERT_TRUE(f.Close());
                const std::string want = std::strcmp(format, "%s%c") == 0 ? expected("%s", argument.c_str())
                                                                          : expected(format, argument.c_str());
                EXPECT_EQ(written, filler + want) << format << " of " << argument.size() << " bytes after " << filled;
                EXPECT_EQ(count, int(want.size()));
            }
        }
    }
    std::string written;
    OutFile f;
    ASSERT_TRUE(f.OpenMemory(&written));
    f.Printf("a%cb\n", 0);
    f.Printf("%d\n", 12);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(written, "a12\r\n");
}

// The typed lines of saved sections write what Printf writes for their forms: plain keys, keys and
// indents with line feeds or longer than a line made in place takes, texts cut at 1,024 bytes, the
// limits of each value, and lines printed where the buffer has no room left for them in place.
TEST(OutFile, TypedLinesWriteWhatTheirPrintfFormsWrite)
{
    const std::string key256(256, 'k'), key257(257, 'k'), long1100(1100, 'i');
    const char* indents[] = {"", "\t\t", "a\nb", key256.c_str(), long1100.c_str()};
    const char* keys[] = {"END", "", "Key\n", key256.c_str(), key257.c_str()};
    const uint32_t values[] = {0u, 7u, 2147483648u, 4294967295u};
    for (const size_t filled : {size_t(0), size_t(FileBufferSize) - 300}) {
        const std::string filler(filled, 'F');
        for (const char* indent : indents)
            for (const char* key : keys)
                for (const uint32_t value : values) {
                    std::string typed, printed;
                    OutFile a, b;
                    ASSERT_TRUE(a.OpenMemory(&typed));
                    ASSERT_TRUE(b.OpenMemory(&printed));
                    for (OutFile* f : {&a, &b})
                        f->Write(filler.data(), uint32_t(filler.size()));
                    PrintKeyLine(a, indent, key);
                    b.Printf("%s%s\n", indent, key);
                    PrintBlockLine(a, indent, key);
                    b.Printf("\n%s%s\n", indent, key);
                    PrintUnsignedLine(a, indent, key, value);
                    b.Printf("%s%s %u\n", indent, key, value);
                    PrintIntLine(a, indent, key, int(value));
                    b.Printf("%s%s %d\n", indent, key, int(value));
                    PrintIdLine(a, indent, key, value);
                    b.Printf("%s%s 0x%08X\n", indent, key, value);
                    PrintBlockIdLine(a, indent, key, value);
                    b.Printf("\n%s%s 0x%08X\n", indent, key, value);
                    ASSERT_TRUE(a.Close());
                    ASSERT_TRUE(b.Close());
                    ASSERT_EQ(typed, printed) << std::strlen(indent) << "-byte indent, " << std::strlen(key)
                                              << "-byte key, value " << value << ", after " << filled;
                }
    }
    std::string written;
    OutFile f;
    ASSERT_TRUE(f.OpenMemory(&written));
    PrintBlockIdLine(f, "\t", "TSHIP", 0xF0000019u);
    PrintIntLine(f, "\t\t", "DelEvent", -1);
    PrintKeyLine(f, "\t", "END");
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(written, "\r\n\tTSHIP 0xF0000019\r\n\t\tDelEvent -1\r\n\tEND\r\n");
}

TEST(OutFile, LongListsComeOutWholeInTheirOrder)
{
    const fs::path dir = ulvax::test::ScratchDir("outfile_lists");
    const std::string path = PathIn(dir, "l.txt");
    std::vector<int32_t> ints;
    std::vector<uint8_t> flags(700, 0), bytes(500);
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        ints.push_back(i % 3 == 0 ? INT32_MIN + i : i * 7919);
        expected += std::to_string(ints.back()) + " ";
    }
    expected += ";\r\n";
    for (int i = 0; i < 700; i += 3) {
        flags[size_t(i)] = 1;
        if (i >= 10)
            expected += std::to_string(i) + " ";
    }
    expected += ";";
    expected += " {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = uint8_t(i * 37);
        char item[4];
        std::snprintf(item, sizeof item, " %02X", bytes[i]);
        expected += item;
    }
    expected += " }";
    OutFile f;
    ASSERT_TRUE(f.OpenWrite(path.c_str(), nullptr));
    f.PrintIntList(ints.data(), uint32_t(ints.size()), true);
    f.PrintIndexList(flags.data(), 10, 700, false);
    f.PrintHex(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(f.Close());
    const Bytes out = ReadBytes(path);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

}  // namespace
