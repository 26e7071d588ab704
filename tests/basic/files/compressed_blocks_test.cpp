// Compressed files of several blocks: a large block is cut into parts of about equal size, each the
// bytes its part compresses to alone, scrambled on one key stream; readers take all blocks (or the
// first) back, refuse a damaged one, and a titled input file takes its reader's buffer over.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/little_endian.h"
#include "basic/files/in_file.h"
#include "basic/files/lzrw3a.h"
#include "basic/files/out_file.h"
#include "files_fixture.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

constexpr char Title[] = "SAVE";
constexpr uint32_t TitleLength = sizeof Title - 1;

// Text whose every stretch differs from the others: numbered rows with a scrambled second number.
std::string RowText(size_t length, int seed = 7919)
{
    std::string text;
    text.reserve(length + 64);
    char row[64];
    for (long long i = 0; text.size() < length; ++i)
        text.append(row, size_t(std::snprintf(row, sizeof row, "row %lld %lld\r\n", i, i * seed % 1000003)));
    text.resize(length);
    return text;
}

// The file that holds content (title included) as the given parts, each compressed alone, the
// compressed bytes of all scrambled on one key stream; made here without OutFile.
Bytes FileOfParts(const std::string& content, const std::vector<uint32_t>& parts)
{
    uint64_t covered = 0;
    for (uint32_t length : parts)
        covered += length;
    if (covered != content.size()) {
        ADD_FAILURE() << "the parts cover " << covered << " bytes of " << content.size();
        return {};
    }
    Bytes file(content.size() + parts.size() * (12 + Lzrw3aCompressSlack));
    size_t at = 0;
    uint32_t from = 0, key = 0;
    for (uint32_t length : parts) {
        uint8_t* const header = file.data() + at;
        uint8_t* const packed = header + 12;
        uint32_t n = 0;
        Lzrw3a(Lzrw3aCompress, reinterpret_cast<const uint8_t*>(content.data()) + from, length, packed, n);
        StoreLe32(header, CompressedBlockMagic);
        StoreLe32(header + 4, length);
        StoreLe32(header + 8, n);
        for (uint32_t i = 0; i < n; ++i)
            packed[i] ^= ScrambleKeyAt(key++);
        at += 12 + n;
        from += length;
    }
    file.resize(at);
    return file;
}

// A file's bytes (in one read: these files are megabytes long).
Bytes FileBytes(const std::string& path)
{
    Bytes bytes(fs::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        ADD_FAILURE() << "cannot read " << path;
    if (f)
        std::fclose(f);
    return bytes;
}

// The uncompressed sizes of a file's blocks, read from their headers (empty when the layout is broken).
std::vector<uint32_t> BlockSizes(const Bytes& file)
{
    std::vector<uint32_t> sizes;
    for (size_t at = 0; at < file.size();) {
        if (at + 12 > file.size() || LoadLe32(file.data() + at) != CompressedBlockMagic)
            return {};
        sizes.push_back(LoadLe32(file.data() + at + 4));
        at += 12 + LoadLe32(file.data() + at + 8);
    }
    return sizes;
}

void WriteCompressedText(const std::string& path, const std::string& text)
{
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(path.c_str(), Title, {.Scrambled = true, .Compressed = true}));
    ASSERT_EQ(w.Write(text.data(), uint32_t(text.size())), text.size());
    ASSERT_TRUE(w.Close());
}

// The file's text read back through OutFile; "(refused)" when it does not open.
std::string ReadThroughOutFile(const std::string& path, uint32_t blockLimit = 0)
{
    OutFile r;
    if (!r.OpenRead(path.c_str(), Title, {.Scrambled = true, .Compressed = true, .BlockLimit = blockLimit}))
        return "(refused)";
    std::string text(r.Size - TitleLength, 0);
    text.resize(r.ReadBytes(text.data(), uint32_t(text.size())));
    return text;
}

// The file's text as a titled input file holds it; "(refused)" when it does not open.
std::string ReadThroughInFile(const std::string& path, uint32_t limit = 0)
{
    InFile f;
    if (!f.Open(path.c_str(), nullptr, true, {.Title = Title, .Compressed = true, .LengthLimit = limit}))
        return "(refused)";
    EXPECT_EQ(f.Data[f.Size], 0) << "the text ends with a zero";
    return std::string(f.Data.get(), f.Size);
}

TEST(CompressedBlocks, ALargeBlockGoesOutInPartsOfAboutEqualSizeEachCompressedAlone)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_parts");
    constexpr uint32_t P = CompressedPartSize;
    static_assert(P > 150000, "a cut block's parts hold all that a limited read of the first asks for");
    struct Case {
        uint32_t Length;  // the block's content, title included
        std::vector<uint32_t> Parts;
    } cases[] = {
        {2 * P - 1, {2 * P - 1}},
        {2 * P, {P, P}},
        {3 * P + 2, {P + 1, P + 1, P}},
        {7 * P + 5, {P + 1, P + 1, P + 1, P + 1, P + 1, P + 1, P - 1}},
        // No more than MaxCompressedParts: a very large block's parts grow instead.
        {10 * P, std::vector<uint32_t>(8, 10 * P / 8)},
    };
    const std::string path = (dir / "parts.sav").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        const std::string text = RowText(c.Length - TitleLength, int(c.Length % 9973) + 7);
        WriteCompressedText(path, text);
        const Bytes file = FileBytes(path);
        EXPECT_EQ(BlockSizes(file), c.Parts);
        EXPECT_TRUE(file == FileOfParts(Title + text, c.Parts)) << "each block is its part compressed alone";

        EXPECT_TRUE(ReadThroughOutFile(path) == text);
        EXPECT_TRUE(ReadThroughInFile(path) == text);
        // The first block alone: what a load screen reads of a saved game.
        EXPECT_TRUE(ReadThroughOutFile(path, 1) == text.substr(0, c.Parts[0] - TitleLength));
        EXPECT_TRUE(ReadThroughInFile(path, 150000) == text.substr(0, 150000));
    }
}

// A save's blocks: the header ended by hand (one small block), then the section, cut in parts.
TEST(CompressedBlocks, BlocksEndedByHandStayWholeAndTheKeyStreamRunsOnAcrossTheParts)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_header_parts");
    const std::string path = (dir / "save.sav").string();
    const std::string header = RowText(40000, 31), section = RowText(2 * CompressedPartSize + 1000, 104729);
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(path.c_str(), Title, {.Scrambled = true, .Compressed = true}));
    w.Write(header.data(), uint32_t(header.size()));
    ASSERT_TRUE(w.WriteCompressed());
    w.Write(section.data(), uint32_t(section.size()));
    ASSERT_TRUE(w.Close());
    const uint32_t second = (uint32_t(section.size()) + 1) / 2;
    const Bytes file = FileBytes(path);
    EXPECT_EQ(BlockSizes(file), (std::vector<uint32_t>{TitleLength + uint32_t(header.size()), second,
                                                       uint32_t(section.size()) - second}));
    EXPECT_TRUE(file == FileOfParts(Title + header + section, BlockSizes(file)));
    EXPECT_TRUE(ReadThroughInFile(path) == header + section);
    EXPECT_TRUE(ReadThroughOutFile(path, 1) == header);
}

// Stretches of text compressed ahead on other threads go in as blocks of their own, each after what the
// file held before it, on the one key stream; the file reads back as the text written in that order.
TEST(CompressedBlocks, TextsPackedAheadGoInAsBlocksOfTheirOwn)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_packed");
    const std::string path = (dir / "packed.sav").string();
    const std::string header = RowText(3000, 11), before = RowText(5000, 17), empty;
    const std::string texts[] = {RowText(70000, 23), RowText(2 * CompressedPartSize + 9, 29), RowText(1, 31)};
    const std::string after = RowText(900, 37);
    std::vector<PackedText> packed(std::size(texts) + 1);
    std::vector<std::thread> packers;
    for (size_t i = 0; i < std::size(texts); ++i)
        packers.emplace_back([&, i] { PackText(texts[i].data(), uint32_t(texts[i].size()), packed[i]); });
    for (std::thread& t : packers)
        t.join();
    PackText(empty.data(), 0, packed.back());
    OutFile w;
    ASSERT_TRUE(w.OpenWrite(path.c_str(), Title, {.Scrambled = true, .Compressed = true}));
    w.Write(header.data(), uint32_t(header.size()));
    ASSERT_TRUE(w.WriteCompressed());
    w.Write(before.data(), uint32_t(before.size()));
    ASSERT_TRUE(w.WritePacked(packed[0]));
    ASSERT_TRUE(w.WritePacked(packed[1]));
    ASSERT_TRUE(w.WritePacked(packed[3])) << "an empty text writes nothing";
    ASSERT_TRUE(w.WritePacked(packed[2]));
    w.Write(after.data(), uint32_t(after.size()));
    const std::string whole = header + before + texts[0] + texts[1] + texts[2] + after;
    EXPECT_EQ(w.Position, TitleLength + whole.size());
    ASSERT_TRUE(w.Close());
    const Bytes file = FileBytes(path);
    const std::vector<uint32_t> blocks = {TitleLength + uint32_t(header.size()),
                                          uint32_t(before.size()),
                                          uint32_t(texts[0].size()),
                                          uint32_t(texts[1].size()),
                                          uint32_t(texts[2].size()),
                                          uint32_t(after.size())};
    EXPECT_EQ(BlockSizes(file), blocks);
    EXPECT_TRUE(file == FileOfParts(Title + whole, blocks));
    EXPECT_TRUE(ReadThroughInFile(path) == whole);
    EXPECT_TRUE(ReadThroughOutFile(path) == whole);

    // Only a compressed file open for writing takes them.
    OutFile plain;
    ASSERT_TRUE(plain.OpenWrite((dir / "plain.txt").string().c_str(), nullptr));
    PackText(before.data(), uint32_t(before.size()), packed[0]);
    EXPECT_FALSE(plain.WritePacked(packed[0]));
    EXPECT_TRUE(plain.Close());
}

TEST(CompressedBlocks, ADamagedOrMissingMiddleBlockIsRefused)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_damaged_parts");
    const std::string path = (dir / "good.sav").string();
    const std::string text = RowText(3 * CompressedPartSize + 1000);
    WriteCompressedText(path, text);
    const Bytes good = FileBytes(path);
    ASSERT_EQ(BlockSizes(good).size(), 3u);
    const size_t middle = 12 + LoadLe32(good.data() + 8);  // the second block's header
    const uint32_t middleSize = LoadLe32(good.data() + middle + 8);
    const size_t third = middle + 12 + middleSize;
    auto changed = [&](size_t at, uint32_t value) {
        Bytes b = good;
        StoreLe32(b.data() + at, value);
        return b;
    };
    auto flipped = [&](size_t at, uint8_t bits) {
        Bytes b = good;
        b[at] ^= bits;
        return b;
    };
    const uint32_t middleContent = LoadLe32(good.data() + middle + 4);
    struct Case {
        const char* What;
        Bytes File;
    } cases[] = {
        {"the middle block's magic", changed(middle, 0x42424243)},
        {"the middle block's content a byte larger", changed(middle + 4, middleContent + 1)},
        {"the middle block's content a byte smaller", changed(middle + 4, middleContent - 1)},
        {"the middle block's compressed size a byte smaller", changed(middle + 8, middleSize - 1)},
        {"the middle block's flag word says stored", flipped(middle + 12, 1)},
        {"cut inside the middle block's header", Bytes(good.begin(), good.begin() + long(middle + 6))},
        {"cut inside the middle block's data", Bytes(good.begin(), good.begin() + long(middle + 12 + middleSize / 2))},
        {"cut inside the last block's header", Bytes(good.begin(), good.begin() + long(third + 5))},
        {"the middle block missing",
         [&] {
             Bytes b(good.begin(), good.begin() + long(middle));
             b.insert(b.end(), good.begin() + long(third), good.end());
             return b;
         }()},
    };
    const std::string bad = (dir / "bad.sav").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(bad, c.File);
        EXPECT_EQ(ReadThroughOutFile(bad), "(refused)");
        EXPECT_EQ(ReadThroughInFile(bad), "(refused)");
        // The first block is whole: a read of it alone still succeeds.
        EXPECT_TRUE(ReadThroughOutFile(bad, 1) == text.substr(0, BlockSizes(good)[0] - TitleLength));
    }
    // Nothing a refused file left behind spoils the next read.
    EXPECT_TRUE(ReadThroughInFile(path) == text);
}

// The parts are written by the threads that compressed them, in order, as soon as each part before them
// is out: the disk refusing bytes anywhere (as a full disk does) fails the close and keeps the previous
// file, whichever part the refusal falls in.
TEST(CompressedBlocks, ALargeFileCutShortInAnyPartKeepsThePreviousFile)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_cut_parts");
    const std::string path = (dir / "cut.sav").string();
    const std::string previous = RowText(1000, 3), text = RowText(4 * CompressedPartSize + 1000, 104729);
    WriteCompressedText(path, previous);
    const Bytes kept = FileBytes(path);
    // The sizes the whole file would have: a refusal at each part's start, midway and at its last byte.
    WriteCompressedText(path + ".whole", text);
    const Bytes whole = FileBytes(path + ".whole");
    ASSERT_EQ(BlockSizes(whole).size(), 4u);
    std::vector<size_t> limits;
    for (size_t at = 0; at < whole.size(); at += 12 + LoadLe32(whole.data() + at + 8))
        for (size_t cut : {at, at + 12 + LoadLe32(whole.data() + at + 8) / 2})
            limits.push_back(cut);
    limits.push_back(whole.size() - 1);
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    for (size_t limit : limits) {
        SCOPED_TRACE(limit);
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), Title, {.Scrambled = true, .Compressed = true}));
        w.Write(text.data(), uint32_t(text.size()));
        rlimit cut = old;
        cut.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        const bool closed = w.Close();
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(FileBytes(path) == kept);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path() == path || entry.path() == path + ".whole") << entry.path();
}

TEST(CompressedBlocks, EmptyAndOneByteFilesReadBack)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_tiny");
    const std::string path = (dir / "tiny.sav").string();
    for (const std::string text : {"", "x"}) {
        SCOPED_TRACE(text.size());
        WriteCompressedText(path, text);
        EXPECT_EQ(BlockSizes(FileBytes(path)), std::vector<uint32_t>{TitleLength + uint32_t(text.size())});
        EXPECT_EQ(ReadThroughOutFile(path), text);
        EXPECT_EQ(ReadThroughInFile(path), text);
        EXPECT_EQ(ReadThroughInFile(path, 1), text);
        // Without a title.
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), nullptr, {.Compressed = true}));
        w.Write(text.data(), uint32_t(text.size()));
        ASSERT_TRUE(w.Close());
        OutFile r;
        ASSERT_TRUE(r.OpenRead(path.c_str(), nullptr, {.Compressed = true}));
        ASSERT_EQ(r.Size, text.size());
        char byte = 0;
        EXPECT_EQ(r.ReadBytes(&byte, 1), text.size());
        EXPECT_EQ(std::string(&byte, text.size()), text);
    }
}

// Threads that each write and read large files of their own at once, through the same worker pool
// and each with the buffers its thread keeps: every file comes back as written.
TEST(CompressedBlocks, SeveralThreadsWriteAndReadLargeFilesAtOnce)
{
    const fs::path dir = ulvax::test::ScratchDir("compressed_threads");
    constexpr int Threads = 4;
    std::vector<std::string> wrong(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                // Sizes differ between rounds, so that each read finds a kept buffer of another size.
                const std::string text = RowText(CompressedPartSize * (2 - round) * 3 + 1000 * t, 13 + t * 7 + round);
                const std::string path = (dir / ("t" + std::to_string(t) + ".sav")).string();
                {
                    OutFile w;
                    if (!w.OpenWrite(path.c_str(), Title, {.Scrambled = true, .Compressed = true}) ||
                        w.Write(text.data(), uint32_t(text.size())) != text.size() || !w.Close()) {
                        wrong[t] += "write failed; ";
                        continue;
                    }
                }
                if (ReadThroughInFile(path) != text)
                    wrong[t] += "read back through the input file differs; ";
                if (ReadThroughOutFile(path) != text)
                    wrong[t] += "read back through OutFile differs; ";
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrong[t], "") << "thread " << t;
}

// FNV-1a (64 bits) of a run of bytes: the digest the known files below are compared by.
uint64_t Digest(const uint8_t* bytes, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The compressor's bytes are the algorithm's, not the compiler's: every build (optimised, sanitized,
// GCC or clang) writes these files byte for byte, which the digests taken from one build hold the others
// to. An empty file, one byte, the most one block holds, one byte more (two blocks), and many blocks;
// each also compressed whole in one call. An empty run given as a null pointer writes nothing.
TEST(CompressedBlocks, EveryBuildWritesTheSameBytes)
{
    struct Case {
        uint32_t Length;
        size_t FileSize;
        uint64_t File;  // the file's digest
        uint64_t Whole;  // the digest of the text compressed in one call
    } cases[] = {
        {0, 16, 0x02517de5a7d08680, 0xad2aca7747985764},
        {1, 17, 0xc477fa1f6f8471e6, 0xd80d1eaea7dbfa62},
        {2 * CompressedPartSize - 1, 173776, 0xe80cc3c0ccc7857a, 0xac40bdd6b4021141},
        {2 * CompressedPartSize, 174831, 0xd793bcb64bbbb403, 0xda28c2093c813c63},
        {8 * CompressedPartSize + 4321, 687264, 0x3ac147505575b5fc, 0xe34df2f9300d0945},
    };
    const fs::path dir = ulvax::test::ScratchDir("compressed_known");
    const std::string path = (dir / "known.cmp").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        const std::string text = RowText(c.Length);
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), nullptr, {.Compressed = true}));
        EXPECT_EQ(w.Write(nullptr, 0), 0u);
        ASSERT_EQ(w.Write(text.data(), c.Length), c.Length);
        ASSERT_TRUE(w.Close());
        const Bytes file = FileBytes(path);
        EXPECT_EQ(BlockSizes(file).size(), CompressedPartCount(c.Length));
        EXPECT_EQ(file.size(), c.FileSize);
        EXPECT_EQ(Digest(file.data(), file.size()), c.File)
            << std::hex << "0x" << Digest(file.data(), file.size()) << " of " << std::dec << file.size() << " bytes";
        Bytes packed(c.Length + Lzrw3aCompressSlack);
        uint32_t n = 0;
        Lzrw3a(Lzrw3aCompress, reinterpret_cast<const uint8_t*>(text.data()), c.Length, packed.data(), n);
        EXPECT_EQ(Digest(packed.data(), n), c.Whole) << std::hex << "0x" << Digest(packed.data(), n);
        // And it reads back.
        OutFile r;
        ASSERT_TRUE(r.OpenRead(path.c_str(), nullptr, {.Compressed = true}));
        std::string back(r.Size, 0);
        back.resize(r.ReadBytes(back.data(), r.Size));
        EXPECT_TRUE(back == text);
    }
}

}  // namespace
