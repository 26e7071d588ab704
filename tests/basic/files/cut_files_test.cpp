// Short and cut-off files: every reader of InFile, run over every cut of a sample (each held in a
// buffer of exactly its bytes and the terminating zero, so that the sanitizers see any read past
// them), ends at the end of the file or with an input error, never past the data; and the line count
// stays within the lines the cut holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "files_fixture.h"

namespace {

using namespace files_test;

// The samples: each holds the forms its readers take, with identifiers and digit runs of 16 and more
// characters (the in-place readers take them sixteen and eight at a time), line ends of every kind,
// comments, an include and a constant.
const char* const CutSamples[] = {
    // identifiers, numbers, hexadecimal numbers and symbols
    "Name abcdefghijklmnopqrstuvwxyz_0123.$x -12 3.25 1e5 -0.5e-3 +7 .5 0x1F 0xFFFFFFFFFF "
    "12345678901234567890123 1234567.12345678 ; < 1 , 2 , 3 > #INF 1.#INF\r\n\tNext 42\n",
    // strings, comments and line ends of every kind
    "\"a string\r\nover two lines\" 'one line' // a comment\r\n/* a block\n comment */ x\r y\n\r\n"
    "'unclosed\n\"unclosed",
    // lists, colours, a hexadecimal block, a localized text, a key and a terminator word
    "1 2 3 ; -1 5 ; #7 #1234 0.5 0.25 1 1 { 00 ab 7f FF 1 xyz } { 0 \"all\" 1 \"one\" $$data \"a\" \"b\" 3 } "
    "F10 raw words up to END after\r\n",
    // an include, a constant, and directives cut at every character
    "a #include \"inc.ini\" b #CutWhole #CutHalf #7 c # #include x\n",
    // the two-byte script that once made a reader look past the data, and a lone colon
    "': :",
};

// The number of line ends in text: CR LF, LF, or a CR alone.
int32_t CutLineEnds(const std::string& text)
{
    int32_t n = 0;
    for (size_t i = 0; i < text.size(); ++i)
        n += text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
    return n;
}

// The text as a file read whole whose buffer holds exactly its bytes and the zero after them.
std::unique_ptr<InFile> CutFile(const std::string& text)
{
    auto f = std::make_unique<InFile>();
    f->Name = "cut.ini";
    f->Data.reset(new char[text.size() + 1]);
    std::memcpy(f->Data.get(), text.data(), text.size());
    f->Data[text.size()] = 0;
    f->Size = uint32_t(text.size());
    f->SearchPath = ";";
    return f;
}

using CutReader = std::function<void(InFile&)>;

struct NamedReader {
    const char* Name;
    CutReader Read;
};

std::vector<NamedReader> AllReaders()
{
    static char buffer[TokenBufferSize];
    static char small[8];
    static float v[16];
    static uint8_t bytes[64];
    static int32_t values[8];
    return {
        {"ScanToken", [](InFile& f) { f.ScanToken(buffer, sizeof buffer); }},
        {"ScanToken raw, small buffer", [](InFile& f) { f.ScanToken(small, sizeof small, true); }},
        {"ReadIdent", [](InFile& f) { f.ReadIdent(buffer, sizeof buffer, nullptr, true); }},
        {"ReadIdent small", [](InFile& f) { f.ReadIdent(small, sizeof small, nullptr, true); }},
        {"ReadIdentInPlace",
         [](InFile& f) {
             const std::string_view word = f.ReadIdentInPlace(true);
             // The word lies within the data of the file it was read from.
             const InFile* in = f.Innermost();
             if (!word.empty() &&
                 (word.data() < in->Data.get() || word.data() + word.size() > in->Data.get() + in->Size))
                 ADD_FAILURE() << "the word lies outside the data";
         }},
        {"ReadInt", [](InFile& f) { f.ReadInt(true); }},
        {"ReadFloat", [](InFile& f) { f.ReadFloat(true); }},
        {"ReadDouble", [](InFile& f) { f.ReadDouble(); }},
        {"ReadAngle", [](InFile& f) { f.ReadAngle(true); }},
        {"ReadFloats", [](InFile& f) { f.ReadFloats(v, 3); }},
        {"ReadToken", [](InFile& f) { f.ReadToken(";", true, true); }},
        {"ReadString", [](InFile& f) { f.ReadString(small, sizeof small, true); }},
        {"ReadVector", [](InFile& f) { f.ReadVector(v, true, true); }},
        {"ReadVec2", [](InFile& f) { f.ReadVec2(v, true); }},
        {"ReadAngles", [](InFile& f) { f.ReadAngles(v, false); }},
        {"ReadColorRGB", [](InFile& f) { f.ReadColorRGB(v, true); }},
        {"ReadColorRGBA", [](InFile& f) { f.ReadColorRGBA(v, false); }},
        {"ReadFloatList", [](InFile& f) { f.ReadFloatList(v, false); }},
        {"ReadColor", [](InFile& f) { f.ReadColor(v); }},
        {"ReadHex", [](InFile& f) { f.ReadHex(bytes, 4); }},
        {"ReadKey", [](InFile& f) { f.ReadKey(); }},
        {"ReadId", [](InFile& f) { f.ReadId(bytes, 0, 64); }},
        {"ReadValues",
         [](InFile& f) {
             int32_t count = 0;
             f.ReadValues(values, count, 8, -100, 100);
         }},
        {"ReadLocalized", [](InFile& f) { f.ReadLocalized(small, sizeof small, true); }},
        {"ReadUntil", [](InFile& f) { f.ReadUntil(small, sizeof small, "END"); }},
        {"ReadLine", [](InFile& f) { f.ReadLine(small, sizeof small); }},
        {"SkipLine", [](InFile& f) { f.SkipLine(); }},
        {"Read", [](InFile& f) { f.Read(bytes, 5); }},
        {"ReadChunkHeader",
         [](InFile& f) {
             char id[5];
             uint32_t length = 0, remaining = 64;
             if (f.ReadChunkHeader(id, length, &remaining))
                 f.Seek(f.Tell() + length);
         }},
        {"FindChunk",
         [](InFile& f) {
             uint32_t length = 0, remaining = f.Size;
             f.FindChunk("abcd", length, remaining);
         }},
        {"ScanToken, PutBack, ReadIdent",
         [](InFile& f) {
             f.ScanToken(buffer, sizeof buffer);
             f.PutBack();
             f.ReadIdent(buffer, sizeof buffer, nullptr, true);
         }},
        {"SeekCountingLines past a token",
         [](InFile& f) {
             f.ScanToken(small, sizeof small);
             f.SeekCountingLines(f.Innermost()->Pos + 1);
         }},
    };
}

// Runs read on the file until it stands at the end (or a step moves nothing, or a step limit is
// reached); an input error ends the run. True when it ended without an input error.
bool ReadToTheEnd(InFile& f, const CutReader& read)
{
    try {
        for (int step = 0; step < 200; ++step) {
            InFile* in = f.Innermost();
            if (!f.Include && in->Pos >= in->Size)
                return true;
            const uint32_t before = in->Pos;
            read(f);
            if (f.Innermost() == in && in->Pos == before && !f.Include)
                return true;  // the reader stands at a token it does not take
        }
    } catch (const InputErrorThrown&) {
        return false;
    }
    return true;
}

TEST(CutFiles, EveryReaderStaysWithinEveryCutOfEverySample)
{
    LooseChain chain("cut_files");
    chain.Write("inc.ini", "in1 2 'three'");
    CatchInputErrors catcher;
    Constants::Define("CutWhole", 7);
    Constants::Define("CutHalf", 0.5f);
    const std::vector<NamedReader> readers = AllReaders();
    for (const char* sample : CutSamples) {
        const std::string whole = sample;
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::string text = whole.substr(0, cut);
            for (const NamedReader& reader : readers) {
                SCOPED_TRACE(testing::Message() << reader.Name << " over \"" << text << "\"");
                std::unique_ptr<InFile> f = CutFile(text);
                ReadToTheEnd(*f, reader.Read);
                EXPECT_LE(f->Pos, f->Size);
                // ReadLine counts the last line even when no line end closes it.
                EXPECT_LE(f->Line, CutLineEnds(text) + 2);
            }
        }
    }
    Constants::Clear();
}

TEST(CutFiles, ScanningEveryCutToItsEndCountsItsLines)
{
    // Without includes and constants ("#INF" alone names one) a raw scan takes every token; it ends at the end of the file,
    // having counted each line end once. A cut that falls in a string is refused there, its lines counted.
    CatchInputErrors catcher;
    for (const char* sample : {CutSamples[1], CutSamples[2], CutSamples[4]}) {
        const std::string whole = sample;
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::string text = whole.substr(0, cut);
            SCOPED_TRACE(testing::Message() << "\"" << text << "\"");
            std::unique_ptr<InFile> f = CutFile(text);
            char token[TokenBufferSize];
            int tokens = 0;
            try {
                while (f->ScanToken(token, sizeof token, true) != TokenEnd && tokens < 1000)
                    ++tokens;
            } catch (const InputErrorThrown& e) {
                EXPECT_NE(std::string(e.what()).find("is not closed"), std::string::npos) << e.what();
            }
            EXPECT_EQ(f->Pos, f->Size);
            EXPECT_EQ(f->Line, 1 + CutLineEnds(text));
        }
    }
}

TEST(CutFiles, ReadersOfAFileWhosePositionLiesPastItsEndSeeTheEnd)
{
    // A caller that moves the position by hand may move it past the end (a script reader once did,
    // past the ":" of an unclosed string): the readers take that as the end of the file.
    CatchInputErrors catcher;
    for (const NamedReader& reader : AllReaders()) {
        SCOPED_TRACE(reader.Name);
        std::unique_ptr<InFile> f = CutFile("':");
        f->Pos = f->Size + 3;
        f->TokenStart = f->Pos;
        try {
            reader.Read(*f);
        } catch (const InputErrorThrown&) { }
    }
    char word[TokenBufferSize];
    std::unique_ptr<InFile> f = CutFile("ab");
    f->Pos = 5;
    EXPECT_STREQ(f->ReadIdent(word, sizeof word, nullptr, true), "");
    EXPECT_EQ(f->ReadInt(true), 0);
    EXPECT_EQ(f->ReadFloat(true), 0.0f);
}

}  // namespace
