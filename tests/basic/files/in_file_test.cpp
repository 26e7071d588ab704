// InFile: lines, chunks and raw reading from memory, disk and pack entries.
#include "basic/files/in_file.h"

#include <gtest/gtest.h>

#include "files_fixture.h"

namespace {

using namespace files_test;

TEST(InFile, ReadLineSplitsAtEveryLineEndAndCounts)
{
    LooseChain chain("infile_lines");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "x\r\ny", {"x", "y"}},
        {"LF only", "one\ntwo\n", {"one", "two"}},
        {"lone CR keeps the next line whole", "ab\rcd\r\n", {"ab", "cd"}},
        {"empty lines", "\r\n\r\nz", {"", "", "z"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = chain.OpenText("lines.txt", c.text);
        ASSERT_TRUE(f);
        char line[64];
        std::vector<std::string> got;
        // The 64-byte buffer is longer than any text in the table, so no case is cut here.
        while (f->ReadLine(line, sizeof line))
            got.push_back(line);
        EXPECT_EQ(got, c.lines);
        // The expected count is one past the lines read: 1 for the empty file, 4 for the three
        // lines of "\r\n\r\nz". The read that fails at the end must not add to it.
        EXPECT_EQ(f->Line, int32_t(c.lines.size()) + 1);
    }
    // A line longer than the destination is cut, and the next line still starts right.
    auto f = chain.OpenText("long.txt", std::string(100, 'q') + "\r\nnext");
    // Room for seven characters and the terminator: the other 93 q's and the line end must be gone
    // before the next read.
    char small[8];
    ASSERT_TRUE(f->ReadLine(small, sizeof small));
    EXPECT_STREQ(small, "qqqqqqq");
    ASSERT_TRUE(f->ReadLine(small, sizeof small));
    EXPECT_STREQ(small, "next");
    EXPECT_FALSE(f->SkipLine());
}

TEST(InFile, ChunksAreCheckedAgainstWhatRemains)
{
    LooseChain chain("infile_chunks");
    Bytes riff;
    // A chunk is a four-byte identifier, a little-endian four-byte size and the body. No padding
    // follows the odd three-byte "LIST" body, so "data" starts at 24 + 11 = 35.
    auto chunk = [&](const char* id, const std::string& body) {
        riff.insert(riff.end(), id, id + 4);
        PutLe(riff, body.size(), 4);
        riff.insert(riff.end(), body.begin(), body.end());
    };
    chunk("fmt ", "0123456789abcdef");
    chunk("LIST", "xyz");
    chunk("data", "PCMDATA!");
    WriteBytes(chain.Dir / "s.wav", riff);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "in memory" : "from disk");
        // The file on disk is "s.wav", so the look-up must also ignore case.
        std::unique_ptr<InFile> f(chain.Pack.OpenFile("S.WAV", nullptr, {.ReadWhole = whole}));
        ASSERT_TRUE(f);
        uint32_t remaining = f->Size;
        uint32_t length = 0;
        ASSERT_TRUE(f->FindChunk("data", length, remaining));
        EXPECT_EQ(length, 8u);
        // The ninth byte stays zero and ends the string for the comparison.
        char pcm[9] = {};
        // Counts down with the reads: 8 before the first, 0 after it, which makes the one-byte
        // read fail.
        uint32_t left = length;
        ASSERT_TRUE(f->ReadExact(pcm, 8, left));
        EXPECT_STREQ(pcm, "PCMDATA!");
        EXPECT_FALSE(f->ReadExact(pcm, 1, left)) << "nothing left of the chunk";
        EXPECT_TRUE(f->AtEnd());

        f->Seek(0);
        remaining = 30;  // less than the file: the third header does not fit
        // "fmt " takes 24 of the 30 bytes; the 6 left cannot hold another eight-byte header.
        EXPECT_FALSE(f->FindChunk("data", length, remaining));
        f->Seek(0);
        remaining = f->Size;
        EXPECT_FALSE(f->FindChunk("DATA", length, remaining)) << "identifiers are case-sensitive";
    }
    // A chunk claiming more than remains.
    Bytes lying;
    lying.insert(lying.end(), {'d', 'a', 't', 'a'});
    PutLe(lying, 1000, 4);
    WriteBytes(chain.Dir / "lying.wav", lying);
    std::unique_ptr<InFile> f(chain.Pack.OpenFile("lying.wav", nullptr, {.ReadWhole = true}));
    char id[5];
    uint32_t length = 0, remaining = f->Size;
    // The header uses up all eight bytes of the file, so none remain for the 1000 it claims.
    EXPECT_FALSE(f->ReadChunkHeader(id, length, &remaining));
}

}  // namespace
