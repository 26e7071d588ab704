// The localized text table: language choice, lookups without case, missing IDs, duplicates.
#include "script/text/text_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "script/script_fixture.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

// The entries differ in which languages they have: Greeting has 0 and 2, only_three has just 3 and
// plain has just 0. That covers a direct hit, a fall back to language 0, and an ID that has no
// usable text at all.
const char* kTexts = R"S(
TEXT "Greeting"
    0 "Hello"
    2 "Ahoj" $$data "voice" "x" 3
END
TEXT "only_three" 3 "Tri" END
TEXT "plain" 0 "Mixed Case ž" $$data "a" "b" 1 END
)S";

TEST(TextTable, ChoosesTheSelectedLanguageAndFallsBackToTheDefault)
{
    LooseChain chain("texts_language");
    chain.Write("universe\\texts\\texts\\base.ini", kTexts);
    // Each language gets a fresh table, because the choice is made while loading and a strict
    // second load of the same IDs would be an input error.
    for (int language : {0, 1, 2, 3}) {
        cTextTable table;
        EXPECT_TRUE(table.Load("universe\\texts\\texts\\base.ini", language, true));
        EXPECT_STREQ(table.Find("greeting"), language == 2 ? "Ahoj" : "Hello") << language;
        EXPECT_STREQ(table.Find("ONLY_THREE"), language == 3 ? "Tri" : "ONLY_THREE") << language;
        EXPECT_STREQ(table.Find("plain"), "Mixed Case ž") << "$$data values are read and ignored";
    }
}

TEST(TextTable, LookupsOfMissingEmptyAndNullIds)
{
    LooseChain chain("texts_lookup");
    cTextTable table;
    EXPECT_STREQ(table.Find("anything"), "anything") << "an empty table";
    // A null ID comes back as null, so a caller that may pass null must check the result before
    // using it as a string.
    EXPECT_EQ(table.Find(nullptr), nullptr);
    chain.Write("t.ini", kTexts);
    table.Load("t.ini", 0, true);
    EXPECT_STREQ(table.Find(""), "");
    EXPECT_STREQ(table.Find("no_such_id"), "no_such_id");
    // Find cannot tell a missing ID from a text that equals its ID; FindOrNull can, as it returns
    // null for the missing one.
    EXPECT_EQ(table.FindOrNull("no_such_id"), nullptr);
    // Get returns the text in upper case, while Find returns it as stored.
    EXPECT_STREQ(table.Get("greeting"), "HELLO");
    EXPECT_TRUE(table.Load("missing.ini", 0, true)) << "a file that cannot be opened adds nothing";
    // Two and not three: only_three has no text for language 0, so it was not stored. The failed
    // load before this left the count alone.
    EXPECT_EQ(table.Count(), 2u);
}

TEST(TextTable, TextLinesKeepTheirKeyAndText)
{
    LooseChain chain("texts_lines");
    // The long text is stored under the same key with ">" in front, which is how LongText finds "A
    // fast scout" from the plain key.
    chain.Write("t.ini", "TEXT \"ship_falco\" 0 \"Falco\" END TEXT \">ship_falco\" 0 \"A fast scout\" END");
    // cTextLine takes no table and looks its key up in the global TextTable, so the test fills
    // that one and empties it again at the end.
    TextTable.Clear();
    TextTable.Load("t.ini", 0, true);
    cTextLine line;
    line.SetKey("SHIP_FALCO");
    // The key keeps the caller's capitals although the lookup ignored case.
    EXPECT_EQ(line.Key, "SHIP_FALCO");
    EXPECT_EQ(line.Text, "Falco");
    EXPECT_STREQ(line.LongText(), "A fast scout");
    EXPECT_EQ(line.ShortText(), nullptr) << "a missing extra text is none, not its ID";
    cTextLine missing;
    missing.SetKey("ship_unknown");
    EXPECT_EQ(missing.Text, "ship_unknown");
    TextTable.Clear();
}

TEST(TextTable, GetCutsLongTextsToItsBuffer)
{
    LooseChain chain("texts_long");
    chain.Write("long.ini", "TEXT \"long\" 0 \"" + std::string(20000, 'a') + "\" END");
    cTextTable table;
    table.Load("long.ini", 0, true);
    EXPECT_EQ(std::string(table.Find("long")).size(), 20000u);
    // One place of the buffer goes to the terminating null, so kTextGetBufferSize - 1 letters
    // remain of the 20,000, in upper case. Find is not bound by the buffer and gave the whole
    // text.
    EXPECT_EQ(std::string(table.Get("long")), std::string(kTextGetBufferSize - 1, 'A'));
}

TEST(TextTable, DuplicatesAreInputErrorsWhenStrict)
{
    LooseChain chain("texts_duplicates");
    chain.Write("universe\\texts\\texts\\a.ini", "TEXT \"same\" 0 \"one\" END");
    chain.Write("universe\\texts\\mod_texts\\b.ini", "TEXT \"SAME\" 0 \"two\" END");
    {
        cTextTable table;
        table.Load("universe\\texts\\texts\\a.ini", 0, false);
        table.Load("universe\\texts\\mod_texts\\b.ini", 0, false);
        EXPECT_STREQ(table.Find("same"), "two") << "not strict: the later text replaces the earlier";
    }
    // While this object lives, an input error reaches the test as an InputErrorThrown exception,
    // which the try blocks below depend on.
    files_test::CatchInputErrors catcher;
    TextTable.Clear();
    try {
        // This reads both folders in strict mode, so "same" in one and "SAME" in the other
        // collide.
        LoadTextFolders(0);
        ADD_FAILURE() << "no input error";
    } catch (const files_test::InputErrorThrown& e) {
        EXPECT_NE(std::string(e.what()).find("Duplicate text ID"), std::string::npos) << e.what();
    }
    // The exception cut the load short, so texts read before it may still be in the global table.
    TextTable.Clear();

    chain.Write("bad.ini", "TEXT \"x\" 0 \"y\"");
    cTextTable table;
    try {
        table.Load("bad.ini", 0, true);
        ADD_FAILURE() << "no input error";
    } catch (const files_test::InputErrorThrown& e) {
        EXPECT_NE(std::string(e.what()).find("Unexpected end of file"), std::string::npos) << e.what();
    }
    chain.Write("bad2.ini", "WORDS \"x\" END");
    try {
        table.Load("bad2.ini", 0, true);
        ADD_FAILURE() << "no input error";
    } catch (const files_test::InputErrorThrown& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid keyword"), std::string::npos) << e.what();
    }
}

// The text folders hold only the data's files: a link to a text file outside the data, a link up the
// tree, a FIFO (which would block the start) and a folder named like a text file are passed over; a
// link to a text file of the data is read as that file.
TEST(TextTable, TextFoldersReadOnlyTheDatasFiles)
{
    namespace fs = std::filesystem;
    // The error catcher below also guards this test: an entry that was read as a text file by
    // mistake and failed to parse would end the test with an exception.
    LooseChain chain("texts_folder_links");
    chain.Write("universe\\texts\\texts\\own.ini", "TEXT \"own\" 0 \"ours\" END");
    chain.Write("universe\\shared\\linked.txt", "TEXT \"linked\" 0 \"also ours\" END");
    // The target lies beside the chain's directory, not in it, which makes it a file outside the
    // data.
    files_test::WriteText(chain.Dir.parent_path() / "texts_outside.ini", "TEXT \"stolen\" 0 \"outside_secret\" END");
    const fs::path texts = chain.Dir / "universe" / "texts" / "texts";
    fs::create_symlink(chain.Dir.parent_path() / "texts_outside.ini", texts / "stolen.ini");
    // Relative links resolve from the folder that holds them: two steps up from
    // universe/texts/texts is universe, so this reaches universe/shared/linked.txt. The next link
    // goes three steps up, to the root of the data.
    fs::create_symlink("../../shared/linked.txt", texts / "linked.ini");
    fs::create_directory_symlink("../../..", texts / "up.ini");
    fs::create_directories(texts / "folder.ini");
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here,
    // so a loader that opened it would hang the test.
    ASSERT_EQ(::mkfifo((texts / "fifo.ini").c_str(), 0600), 0);
    files_test::CatchInputErrors catcher;
    TextTable.Clear();
    LoadTextFolders(0);
    EXPECT_STREQ(TextTable.FindOrNull("own"), "ours");
    EXPECT_STREQ(TextTable.FindOrNull("linked"), "also ours");
    EXPECT_EQ(TextTable.FindOrNull("stolen"), nullptr);
    TextTable.Clear();
}

}  // namespace
