// The tokenizer: token kinds and texts, comments and lines, includes, constants and input errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/input_whole.h"
#include "files_fixture.h"

namespace {

using namespace files_test;
using namespace std::string_literals;
using Tokens = std::vector<std::pair<int, std::string>>;
using Reader = void (*)(InFile&);

Tokens ScanAll(InFile& f, bool raw = false, size_t capacity = TokenBufferSize)
{
    Tokens out;
    std::vector<char> buffer(capacity);
    for (int guard = 0; guard < 1000; ++guard) {
        const int kind = f.ScanToken(buffer.data(), capacity, raw);
        if (kind == TokenEnd)
            break;
        out.push_back({kind, buffer.data()});
        if (kind == TokenOther && f.Innermost()->Pos == f.Innermost()->TokenStart)
            break;  // not consumed: a reader would report it
    }
    return out;
}

TEST(Tokenizer, KindsAndTexts)
{
    LooseChain chain("tokens_kinds");
    static bool defined = false;
    if (!defined) {
        Constants::Define("TokHalf", 2.5f);
        Constants::Define("TokThree", 3.0f);
        Constants::Define("TokMillion", 1000000.0f);
        Constants::Define("TokPrecise", 0.123456789f);
        defined = true;
    }
    struct Case {
        const char* text;
        Tokens tokens;
    } cases[] = {
        {"a.b.c _x $y", {{1, "a.b.c"}, {1, "_x"}, {1, "$y"}}},
        {"1.5e3 42 -7 + .5", {{3, "1.5e3"}, {2, "42"}, {2, "-7"}, {2, "+"}, {3, ".5"}}},
        {"1.2.3", {{7, "1.2"}, {3, ".3"}}},
        {"1e5e", {{7, "1e5"}, {1, "e"}}},
        {"0xFFFFFFFF 0x10 0x1FFFFFFFF 0xz", {{2, "-1"}, {2, "16"}, {2, "-1"}, {2, "0"}, {1, "z"}}},
        {"0x", {{7, ""}}},
        {"#12 # #TokHalf #TokThree #TokMillion #TokPrecise",
         {{6, "12"}, {6, ""}, {3, "2.5"}, {2, "3"}, {2, "1000000"}, {3, "0.123456791"}}},
        {"( ) * , / ; < = > [ ] { }",
         {{5, "("},
          {5, ")"},
          {5, "*"},
          {5, ","},
          {5, "/"},
          {5, ";"},
          {5, "<"},
          {5, "="},
          {5, ">"},
          {5, "["},
          {5, "]"},
          {5, "{"},
          {5, "}"}}},
        {"\"two words\" \"\" 'single'", {{4, "two words"}, {4, ""}, {4, "single"}}},
        {"'no\r\nclose'\r\n", {{7, "no"}, {1, "close"}, {7, ""}}},
        {"-1.#INF 5", {{3, "0.0"}, {2, "5"}}},
        {"a // comment\r\nb /* block\r\n */ c /* open", {{1, "a"}, {1, "b"}, {1, "c"}}},
        {"x @ y", {{1, "x"}, {7, "@"}}},
        {"#", {{7, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto f = chain.OpenText("t.ini", c.text);
        ASSERT_TRUE(f);
        EXPECT_EQ(ScanAll(*f), c.tokens);
    }
    // Raw mode: words up to white space; strings and directives keep their meaning.
    auto f = chain.OpenText("raw.ini", "{ 0A ff } ^~F12 \"s t\" #7");
    EXPECT_EQ(ScanAll(*f, true),
              (Tokens{{0, "{"}, {0, "0A"}, {0, "ff"}, {0, "}"}, {0, "^~F12"}, {4, "s t"}, {0, "7"}}));
    // A string the end of the data cuts short (either quote, raw or not) is no token to take: an input
    // error naming the line it began on.
    const struct {
        const char* Text;
        bool Raw;
    } unclosed[] = {{"x\n\"open\nto the end", false}, {"x\n'open", false}, {"x\n\"open", true}};
    for (const auto& c : unclosed) {
        SCOPED_TRACE(c.Text);
        const bool raw = c.Raw;
        const std::string report = InputErrorOf(chain, "open.ini", c.Text, [raw](InFile& in) { ScanAll(in, raw); });
        EXPECT_NE(report.find("Description: Unexpected end of file: the string begun at line 2 is not closed"),
                  std::string::npos)
            << report;
    }
}

TEST(Tokenizer, LinesAndLongTokens)
{
    LooseChain chain("tokens_lines");
    // CR LF, LF only and a lone CR each end one line; a string across a line end counts it.
    auto f = chain.OpenText("l.ini", "a\r\nb\nc\rd \"x\r\ny\" e");
    char token[64];
    std::vector<int> lines;
    while (f->ScanToken(token, sizeof token) != TokenEnd)
        lines.push_back(f->Line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5, 5}));

    // Tokens longer than the buffer are cut to it; scanning goes on after the whole token.
    auto g = chain.OpenText("long.ini", std::string(5000, 'k') + " \"" + std::string(3000, 's') + "\" " +
                                            std::string(40, '7') + " 1." + std::string(40, '5') + ".5 next");
    const Tokens t = ScanAll(*g, false, 16);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], (std::pair<int, std::string>{1, std::string(15, 'k')}));
    EXPECT_EQ(t[1], (std::pair<int, std::string>{4, std::string(15, 's')}));
    EXPECT_EQ(t[2], (std::pair<int, std::string>{2, std::string(15, '7')}));
    EXPECT_EQ(t[3], (std::pair<int, std::string>{7, "1." + std::string(13, '5')}));  // malformed at its second "."
    EXPECT_EQ(t[4], (std::pair<int, std::string>{3, ".5"}));
    EXPECT_EQ(t[5], (std::pair<int, std::string>{1, "next"}));
}

TEST(Tokenizer, IncludesFollowTheSearchPathAndEndCleanly)
{
    LooseChain chain("tokens_include");
    chain.Write("universe\\engine\\main.ini", "first #include \"parts\\inner.ini\" last");
    chain.Write("universe\\engine\\parts\\inner.ini", "in1 #include \"deep.ini\" in2");
    chain.Write("common\\deep.ini", "deep");
    std::unique_ptr<InFile> f(chain.Pack.OpenFile("Universe\\Engine\\MAIN.ini", "common\\", {.ReadWhole = true}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->SearchPath, "Universe\\Engine\\;common\\");
    EXPECT_EQ(ScanAll(*f), (Tokens{{1, "first"}, {1, "in1"}, {1, "deep"}, {1, "in2"}, {1, "last"}}));
    EXPECT_EQ(f->Include, nullptr);
    EXPECT_EQ(chain.Pack.OpenFileCount, 1u) << "every include was closed at its end";
}

void ScanEverything(InFile& f) { ScanAll(f); }

TEST(Tokenizer, BadDirectivesAreInputErrorsWithFileAndLine)
{
    LooseChain chain("tokens_errors");
    chain.Write("self.ini", "x #include \"self.ini\"");
    chain.Write("a.ini", "#include \"b.ini\"");
    chain.Write("b.ini", "\r\n#include \"a.ini\"");
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"missing include", "ok\r\n  #include \"none.ini\" more",
         "File: e.ini\nLine: 2\n\n  #include >>>\"none.ini\"<<< more\n\nDescription: Cannot find include file"},
        {"include without a name", "#include 12",
         "File: e.ini\nLine: 1\n\n#include >>><<<12\n\nDescription: Not a string"},
        {"include at the end", "#include",
         "File: e.ini\nLine: 1\n\n#include>>><<<\n\nDescription: Unexpected end of file"},
        {"undefined constant", "a\r\nb #NoSuchConstant c",
         "File: e.ini\nLine: 2\n\nb >>>#NoSuchConstant<<< c\n\nDescription: Constant not defined"},
        {"a file that includes itself", "#include \"self.ini\"", "Description: Include nesting too deep"},
        {"two files that include each other", "#include \"a.ini\"", "Description: Include nesting too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = InputErrorOf(chain, "e.ini", c.text, ScanEverything);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // The report names the included file and its line, not the including one.
    chain.Write("inc.ini", "\r\n\r\n 1 2 #Bad");
    const std::string text = InputErrorOf(chain, "outer.ini", "#include \"inc.ini\"", ScanEverything);
    EXPECT_EQ(text.rfind("File: inc.ini\nLine: 3\n\n 1 2 >>>#Bad<<<", 0), 0u) << text;
    EXPECT_EQ(chain.Pack.OpenFileCount, 0u) << "nothing left open after the error";
}

// Every input error says what is wrong, also for bytes that are no text: a file saved as UTF-16 (with
// or without its byte-order mark), one with a UTF-8 byte-order mark, NUL bytes where the reader stops,
// and a reader that gave no description of its own (told by what it stopped at). The quoted line shows
// control bytes as "\xNN", so that no NUL byte cuts the report before its description.
TEST(Tokenizer, EveryInputErrorSaysWhatIsWrong)
{
    LooseChain chain("tokens_error_texts");
    static char word[TokenBufferSize];
    const Reader twoWords = [](InFile& f) {
        f.ReadIdent(word, sizeof word);
        f.ReadIdent(word, sizeof word);
    };
    const Reader bare = [](InFile& f) {
        f.ScanToken(word, sizeof word);
        f.InputError();
    };
    const Reader idList = [](InFile& f) {
        uint8_t flags[8];
        f.ReadId(flags, 0, 8);
    };
    const std::string utf16 = "U\0T\0F\0 \0s\0i\0x\0t\0e\0e\0n\0"s;
    const struct {
        const char* what;
        std::string bytes;
        Reader read;
        const char* line;  // the report's start up to its quoted line
        const char* description;
    } cases[] = {
        {"UTF-16, little-endian mark", "\xFF\xFE" + utf16, twoWords, "Line: 1\n\n>>><<<\xFF\xFEU\\x00T\\x00",
         "A UTF-16 file is not read: save it as UTF-8 or ASCII"},
        {"UTF-16, big-endian mark", "\xFE\xFF" + std::string(1, '\0') + "U" + std::string(1, '\0') + "T", twoWords,
         "Line: 1\n\n>>><<<\xFE\xFF\\x00U", "A UTF-16 file is not read: save it as UTF-8 or ASCII"},
        {"UTF-16 without a mark", utf16, twoWords, "Line: 1\n\nU>>><<<\\x00T",
         "A UTF-16 file is not read: save it as UTF-8 or ASCII"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFRECT \"r\"", twoWords, "Line: 1\n\n>>><<<\xEF\xBB\xBFRECT",
         "A byte-order mark begins the file: save it as UTF-8 without one, or as ASCII"},
        {"ten NUL bytes", std::string(10, '\0'), twoWords, "Line: 1\n\n>>><<<\\x00\\x00\\x00",
         "Not a text file: NUL byte"},
        {"a NUL byte on the third line", "first\r\n\r\n\0 third"s, twoWords, "Line: 3\n\n>>><<<\\x00 third",
         "Not a text file: NUL byte"},
        {"a reader without a description, at a word", "1 two",
         [](InFile& f) {
             f.ReadInt();
             f.ScanToken(word, sizeof word);
             f.InputError();
         },
         "Line: 1\n\n1 >>>two<<<", "Unexpected word"},
        {"a reader without a description, at a byte", "\x01x", bare, "Line: 1\n\n>>><<<\\x01x",
         "Unexpected character (byte 0x01)"},
        {"a reader without a description, at a Latin-1 letter", "\xE9t\xE9", bare, "Line: 1\n\n>>><<<\xE9t\xE9",
         "Unexpected character (byte 0xE9)"},
        {"a reader without a description, at the end", "last\r\n",
         [](InFile& f) {
             f.ReadIdent(word, sizeof word);
             f.ScanToken(word, sizeof word);
             f.InputError();
         },
         "Line: 2\n\n>>><<<", "Unexpected end of file"},
        {"an id list ended by a word", "1 2 x", idList, "Line: 1\n\n1 2 >>>x<<<",
         "Not the expected symbol: a list of numbers ends with \";\""},
        {"an id list at the end of the file", "1 2", idList, "Line: 1\n\n1 2>>><<<", "Unexpected end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = InputErrorOf(chain, "gui\\containers\\bytes.cont", c.bytes, c.read);
        EXPECT_EQ(text.rfind(std::string("File: gui\\containers\\bytes.cont\n") + c.line, 0), 0u) << text;
        EXPECT_NE(text.find(std::string("\n\nDescription: ") + c.description), std::string::npos) << text;
        EXPECT_EQ(text.find('\0'), std::string::npos) << "a NUL byte would end the shown report";
    }
    // A long run of NUL bytes is quoted as far as a plain line would be: 300 characters as shown.
    const std::string nuls = InputErrorOf(chain, "zeros.cont", std::string(100000, '\0'), twoWords);
    EXPECT_EQ(
        nuls, "File: zeros.cont\nLine: 1\n\n>>><<<" + [] {
            std::string shown;
            for (int i = 0; i < 75; ++i)
                shown += "\\x00";
            return shown;
        }() + "\n\nDescription: Not a text file: NUL byte");
    // A reader's own description stays where the bytes are text.
    EXPECT_NE(InputErrorOf(chain, "r.ini", "12 \0"s, [](InFile& f) { f.ReadIdent(word, sizeof word); })
                  .find("Description: Not an identifier"),
              std::string::npos);
}

// What one file pulls in through its includes is bounded in all, not only in depth: a few small files
// that each include the next four times would ask for 4^15 opens.
TEST(Tokenizer, IncludesOfOneFileAreBoundedInAll)
{
    LooseChain chain("tokens_include_bound");
    WriteIncludeFanOut(chain, "gui\\i", 16, 4);
    // The bound itself: the last five levels (341 files) three times and one file more are read, the
    // next include is refused (and the count is each top-level file's own).
    const std::string fill = "#include \"gui\\i11.inc\"\r\n#include \"gui\\i11.inc\"\r\n#include \"gui\\i11.inc\"\r\n";
    EXPECT_EQ(InputErrorOf(chain, "past_bound.ini",
                           fill + "#include \"gui\\i15.inc\"\r\n#include \"gui\\i15.inc\" last", ScanEverything),
              "File: past_bound.ini\nLine: 5\n\n#include >>>\"gui\\i15.inc\"<<< last\n\n"
              "Description: More than 1024 includes in one file");

    // The 1025th open is asked for on line 3 of the fourteenth file, however the first one is reached.
    const std::string fanOutError = "File: gui\\i13.inc\nLine: 3\n\n#include >>>\"gui\\i14.inc\"<<<\n\n"
                                    "Description: More than 1024 includes in one file";
    const struct {
        const char* what;
        const char* name;
        std::string text;
    } fanOuts[] = {
        {"a page", "gui\\fan_out.gui", "0 0 640 480\r\n#include \"gui\\i0.inc\"\r\nRECT \"r\" 0 0 10 10 END\r\n"},
        {"a container", "gui\\containers\\fan_out.cont", "0 0 1 1\r\n#include \"gui\\i0.inc\"\r\n"},
    };
    for (const auto& c : fanOuts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InputErrorOf(chain, c.name, c.text, ScanEverything), fanOutError);
        EXPECT_EQ(chain.Pack.OpenFileCount, 0u) << "nothing left open after the error";
    }
}

TEST(Tokenizer, IncludedBytesOfOneFileAreBoundedInAll)
{
    // Twice 16 MB and an empty file are read; a file of one byte more is refused.
    LooseChain chain("tokens_include_bytes");
    chain.Write("half.inc", "//" + std::string((size_t(16) << 20) - 2, 'x'));
    chain.Write("empty.inc", "");
    chain.Write("one.inc", "1");
    const std::string text =
        "#include \"half.inc\"\r\n#include \"half.inc\"\r\n#include \"empty.inc\"\r\nend #include \"one.inc\"";
    EXPECT_EQ(InputErrorOf(chain, "too_many_bytes.ini", text, ScanEverything),
              "File: too_many_bytes.ini\nLine: 4\n\nend #include >>>\"one.inc\"<<<\n\n"
              "Description: More than 32 MB of included files in one file");
    EXPECT_EQ(chain.Pack.OpenFileCount, 0u);
}

// An include names a file of the data: absolute names and ".." parts are refused at the include's
// line, before anything outside is opened, and a name that a link leads out of the data is not found,
// so no line of such a file shows in the report.
TEST(Tokenizer, IncludeNamesStayInsideTheData)
{
    LooseChain chain("tokens_include_names");
    WriteText(chain.Dir.parent_path() / "tokens_outside.ini", "outside_secret 1 2 #Bad");
    chain.Write("gui\\inside.ini", "inside");
    // Links inside the data that lead out of it: to a file, to a folder, up the tree.
    std::filesystem::create_symlink(chain.Dir.parent_path() / "tokens_outside.ini", chain.Dir / "gui" / "link.inc");
    std::filesystem::create_directory_symlink(chain.Dir.parent_path(), chain.Dir / "gui" / "outdir");
    std::filesystem::create_directory_symlink("../..", chain.Dir / "gui" / "up");
    const char* const outside = "Include name outside the data";
    const char* const missing = "Cannot find include file";  // a name inside, a file outside
    const struct {
        const char* name;
        const char* description;
    } names[] = {
        {"/etc/passwd", outside},
        {"\\etc\\passwd", outside},
        {"..\\tokens_outside.ini", outside},
        {"../tokens_outside.ini", outside},
        {"gui\\..\\..\\tokens_outside.ini", outside},
        {"gui/../gui/inside.ini", outside},  // back inside, but a data file needs no ".."
        {"..", outside},
        {"gui\\link.inc", missing},
        {"gui\\outdir\\tokens_outside.ini", missing},
        {"gui\\up\\tokens_outside.ini", missing},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        const std::string text =
            InputErrorOf(chain, "e.ini", std::string("ok\r\n#include \"") + c.name + "\" more", ScanEverything);
        EXPECT_EQ(text, std::string("File: e.ini\nLine: 2\n\n#include >>>\"") + c.name +
                            "\"<<< more\n\nDescription: " + c.description);
        EXPECT_EQ(text.find("root:"), std::string::npos);
        EXPECT_EQ(text.find("outside_secret"), std::string::npos);
        EXPECT_EQ(chain.Pack.OpenFileCount, 0u);
    }
    // Names inside the data, with dots that are not a ".." part, are followed.
    chain.Write("gui\\..x\\a..b.ini", "dots");
    auto f = chain.OpenText("ok.ini", "#include \"gui\\inside.ini\" #include \"./gui/..x/a..b.ini\"");
    ASSERT_TRUE(f);
    EXPECT_EQ(ScanAll(*f), (Tokens{{1, "inside"}, {1, "dots"}}));
}

// Files read one after another within an InputWhole (the start) share one bound on the includes they
// open, beside each file's own; a part that counts alone (the desktop's containers) joins the whole
// around it. Past the whole, the include that asks for one more is refused.
TEST(Tokenizer, IncludesOfFilesReadTogetherAreBoundedAsAWhole)
{
    LooseChain chain("tokens_include_whole");
    chain.Write("small.inc", "s");
    std::string full;
    for (int i = 0; i < MaxIncludesOpened; ++i)
        full += "#include \"small.inc\"\r\n";
    for (int k = 0; k < 4; ++k)
        chain.Write("f" + std::to_string(k) + ".ini", full);
    chain.Write("g.ini", "x #include \"small.inc\"");
    auto read = [&](const std::string& name) {
        auto f = chain.Open(name);
        ASSERT_TRUE(f);
        char token[TokenBufferSize];
        while (f->ScanToken(token, sizeof token) != TokenEnd) { }
    };

    CatchInputErrors catcher;
    std::string report = "(no input error)";
    try {
        InputWhole start;
        {
            InputWhole part("the part's files");
            read("f0.ini");
            read("f1.ini");
        }
        read("f2.ini");
        read("f3.ini");
        ASSERT_EQ(InputWhole::Current(), &start);
        EXPECT_EQ(start.Opens.Used, 4 * MaxIncludesOpened);
        read("g.ini");
    } catch (const InputErrorThrown& e) {
        report = e.what();
    }
    EXPECT_EQ(report, "File: g.ini\nLine: 1\n\nx #include >>>\"small.inc\"<<<\n\n"
                      "Description: More than 4096 includes in the files read at start");
    EXPECT_EQ(InputWhole::Current(), nullptr);
    EXPECT_EQ(chain.Pack.OpenFileCount, 0u);

    // Without a whole every file keeps only its own bounds.
    read("g.ini");
}

// The bytes of files opened for a whole (a folder's files) count with what they include: past the
// whole the file that asks for more is refused at its first line, read no further than one byte past
// what was left.
TEST(Tokenizer, CountedFilesAreBoundedAsAWhole)
{
    LooseChain chain("tokens_counted_files");
    const uint32_t quarter = uint32_t(MaxWholeBytes / 4) - 1024;
    chain.Write("quarter.ini", "q // " + std::string(quarter - 5, 'x'));
    chain.Write("next.ini", "first line\r\nsecond");
    CatchInputErrors catcher;
    std::string report = "(no input error)";
    uint32_t lastSize = 0;
    try {
        InputWhole start;
        for (int k = 0; k < 4; ++k)
            ASSERT_NE(OpenCountedFile("quarter.ini"), nullptr);
        EXPECT_EQ(start.Bytes.Used, 4 * int64_t(quarter));
        auto f = OpenCountedFile("next.ini");  // 18 bytes of the 4096 left: read
        ASSERT_NE(f, nullptr);
        lastSize = f->Size;
        OpenCountedFile("quarter.ini");
    } catch (const InputErrorThrown& e) {
        report = e.what();
    }
    EXPECT_EQ(lastSize, 18u);
    EXPECT_EQ(report.rfind("File: quarter.ini\nLine: 1\n\n>>><<<q // xxx", 0), 0u) << report.substr(0, 200);
    EXPECT_NE(report.find("Description: More than 64 MB in the files read at start and their includes"),
              std::string::npos);
    EXPECT_EQ(chain.Pack.OpenFileCount, 0u);
}

TEST(TokenizerDeathTest, InputErrorEndsTheProgramWithCode3)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LooseChain chain("tokens_death");
    auto f = chain.OpenText("dead.ini", "one\r\ntwo three");
    EXPECT_EXIT(
        {
            char t[32];
            f->ScanToken(t, sizeof t);
            f->ScanToken(t, sizeof t);
            f->InputError("Invalid keyword");
        },
        testing::ExitedWithCode(3),
        "INPUT ERROR(.|\n)*Line: 2(.|\n)*>>>two<<< three(.|\n)*Description: Invalid keyword");
}

}  // namespace
