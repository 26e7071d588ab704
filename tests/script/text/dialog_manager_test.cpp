// Dialog definitions as the universe's DIALOG sections give them: every keyword, chains by "link",
// names found without regard to case, and the errors a definition must report.
#include <gtest/gtest.h>

#include <string>

#include "basic/files/files_fixture.h"
#include "script/text/dialog_manager.h"

namespace {

// Reads the text as a series of DIALOG sections; the input error's description, "" when none.
std::string ReadDialogs(const std::string& text)
{
    files_test::LooseChain chain("dialogs_" +
                                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Each pass reads one section keyword and leaves the rest, up to the closing END, to
    // ReadDefinition; an empty word ends the loop. ASSERT_STREQ returns from this lambda only, so
    // a stray keyword fails the test but ReadDialogs still goes on to its own return.
    const std::string report = files_test::InputErrorOf(chain, "d.ini", text, [](InFile& f) {
        char word[64];
        while (f.ReadIdent(word, sizeof word, nullptr, true)[0]) {
            ASSERT_STREQ(word, "DIALOG");
            cDialogManager::ReadDefinition(f);
        }
    });
    if (report == "(no input error)")
        return "";
    // The 13 skips the marker itself, "Description: " with its space. A report without the marker
    // gives a text of its own, so it can't pass for the "" of a clean read.
    const size_t at = report.find("Description: ");
    return at == std::string::npos ? "(no description)" : report.substr(at + 13);
}

// Definitions are static state of cDialogManager, so they are emptied on both sides of each test.
class DialogDefinitions : public ::testing::Test {
protected:
    DialogDefinitions() { cDialogManager::ClearDefinitions(); }
    ~DialogDefinitions() override { cDialogManager::ClearDefinitions(); }
};

}  // namespace

TEST_F(DialogDefinitions, EveryKeywordIsKeptAndChainsFollowTheirLinks)
{
    // The first END closes the options list, the second the dialog. Text and options are each
    // given as a plain string and as a numbered block; the checks expect entry 0 of a block.
    ASSERT_EQ(ReadDialogs("DIALOG Name \"hail_one\" Text { 0 \"Hold your fire.\" 2 \"Nicht schiessen.\" }\n"
                          "  NPC 12 distort -0.5 Layout 2 Choosetime 4.5 ExpireEvent hailDone NoPlrCtrl Custom\n"
                          "  options \"Agree\" onAgree { 0 \"Refuse\" } onRefuse END\n"
                          "END\n"
                          "DIALOG Name hail_two Text \"Then leave.\" link END\n"
                          "DIALOG Name hail_three link END"),
              "");
    DialogDef* one = cDialogManager::FindDialog("HAIL_ONE");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Text, "Hold your fire.");
    EXPECT_EQ(one->Npc, 12);
    EXPECT_EQ(one->Distort, -0.5f);
    EXPECT_EQ(one->Layout, 2);
    EXPECT_EQ(one->Choosetime, 4.5f);
    EXPECT_EQ(one->ExpireEvent, "hailDone");
    EXPECT_EQ(one->NoPlrCtrl, 1);
    EXPECT_EQ(one->Custom, 1);
    ASSERT_EQ(one->Options.size(), 2u);
    EXPECT_EQ(one->Options[1].first, "Refuse");
    EXPECT_EQ(one->Options[1].second, "onRefuse");
    DialogDef* two = cDialogManager::FindDialog("hail_two");
    ASSERT_NE(two, nullptr);
    // A bare "link" sets the Link of the dialog defined just before: the one inside hail_two makes
    // hail_one point to hail_two.
    EXPECT_EQ(one->Link, two);
    EXPECT_EQ(two->Npc, -1) << "no NPC unless given";
    EXPECT_EQ(two->Link, cDialogManager::FindDialog("hail_three"));
    EXPECT_EQ(cDialogManager::FindDialog("hail_four"), nullptr);
    EXPECT_EQ(cDialogManager::DefinitionCount(), 3u);
}

TEST_F(DialogDefinitions, BadDefinitionsAreInputErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"DIALOG Name a END DIALOG Name A END", "Duplicate dialog ID"},
        {"DIALOG Name a link END", "No previous dialog to link"},
        {"DIALOG Name a Voice x END", "Invalid keyword"},
        {"DIALOG Name a options \"x\" END", "Unexpected end of file: the block begun at line 1 has no END"},
        // A definition the end of the file cuts short.
        {"DIALOG Name a END\nDIALOG\n  Name b\n  NPC 2",
         "Unexpected end of file: the block begun at line 2 has no END"},
        {"DIALOG Name a Text 5 END", "Bad localized text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case defines "a" again, so one left from the case before would count as a
        // duplicate.
        cDialogManager::ClearDefinitions();
        EXPECT_EQ(ReadDialogs(c.text), c.error);
    }
}
