// The tactical screen's block in a saved battle: what it writes, that it reads back what it wrote,
// and how it treats blocks that lack lines, name units that are gone or are broken.
#include <filesystem>

#include "basic/files/files_fixture.h"
#include "basic/files/out_file.h"
#include "hud/hud_fixture.h"

namespace {

// The fixture runs the screen's save and load code through a real file in the test chain's
// directory. A test sets up the global HudState by clicks, keys or direct writes, then either
// compares the text from Written or passes text to Read and checks what HudState holds afterwards.
class HudSaveBlock : public HudTest {
protected:
    // Saves with a one-tab indent and returns the file's text without carriage returns, so that
    // expected strings can use plain \n.
    std::string Written()
    {
        const std::filesystem::path path = Chain.Dir / "block.txt";
        {
            // The inner scope ends the writer's life before the file is read back below.
            OutFile out;
            EXPECT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
            Screen->SaveState(out, "\t");
        }
        const files_test::Bytes bytes = files_test::ReadBytes(path);
        // The writer ends its lines as the system does (CR LF).
        std::string text;
        for (uint8_t c : bytes)
            if (c != '\r')
                text += char(c);
        return text;
    }
    // The text must begin with GSTACTICAL, because that word is consumed here and LoadState starts
    // at what follows it. A failed ASSERT_TRUE leaves only this helper, and the calling test goes
    // on.
    void Read(const std::string& text)
    {
        auto in = Chain.OpenText("block.txt", text);
        ASSERT_TRUE(in);
        char word[64];
        in->ReadIdent(word, sizeof word, "GSTACTICAL");
        Screen->LoadState(*in);
    }
};

TEST_F(HudSaveBlock, WritesTheSelectionAndSettings)
{
    TShip* a = ShipAt(0, 100, 100, 140, 140);
    TShip* b = ShipAt(0, 200, 100, 240, 140);
    // The second ship is clicked first, so the expected ids run b, a: the block keeps the order of
    // selection, not the order in which the ships were made.
    Click(220, 120);
    Click(120, 120, GuiModCtrl);
    HudState.ESLSort = 1;
    char ids[64];
    std::snprintf(ids, sizeof ids, " 0x%08X 0x%08X ;", b->ScriptId(), a->ScriptId());
    // The block opens with a line break and ends at END without one. The 1 after Selection marks
    // own ships, and the semicolon closes the id list.
    const std::string expected = std::string("\n\tGSTACTICAL\n") + "\t\tSelMode 1\n" + "\t\tSelGroup -1\n" +
                                 "\t\tSelection 1" + ids + "\n" + "\t\tShowOwnShipPanel 1\n" +
                                 "\t\tShowEnemyShipPanel 1\n" + "\t\tShowEnemyDevicePanel 1\n" +
                                 "\t\tEnemyDevSelTab 0\n" + "\t\tOSLSort 2\n" + "\t\tOSLSOrtAsc 1\n" +
                                 "\t\tESLSort 1\n" + "\t\tESLSOrtAsc 0\n" + "\tEND";
    EXPECT_EQ(Written(), expected);
}

TEST_F(HudSaveBlock, ReadsBackWhatItWrote)
{
    TShip* a = ShipAt(0, 100, 100, 140, 140);
    TShip* b = ShipAt(0, 200, 100, 240, 140);
    ASSERT_NE(a->ScriptId(), 0u);
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    // Ctrl+3 stores the selection as a group, whose index counts from zero, hence the 2 expected
    // below.
    Press('3', GuiModCtrl);
    HudState.OSLSort = 0;
    HudState.ShowEnemyDevicePanel = 0;
    const std::string block = Written();
    // The reset comes after writing, so the selection and the changed settings checked below have
    // to come from the block.
    HudState.ResetForBattle();
    // Cuts off the line break and tab that precede the head word.
    Read(block.substr(block.find("GSTACTICAL")));
    EXPECT_EQ(HudState.SelMode, SelGroup);
    EXPECT_EQ(HudState.SelGroupIndex, 2);
    EXPECT_TRUE(HudState.Selection.mOwn);
    ASSERT_EQ(HudState.Selection.Count(), 2);
    EXPECT_EQ(HudState.Selection.At(0), a);
    EXPECT_EQ(HudState.Selection.At(1), b);
    EXPECT_EQ(HudState.OSLSort, 0);
    EXPECT_EQ(HudState.ShowEnemyDevicePanel, 0);
    EXPECT_EQ(HudState.ESLSort, 3);
}

TEST_F(HudSaveBlock, ReadingCases)
{
    TShip* a = ShipAt(0, 100, 100, 140, 140);
    char gone[96];
    // The second id belongs to no unit, so one of the two entries remains.
    std::snprintf(gone, sizeof gone, "GSTACTICAL Selection 1 0x%08X 0x7FFFFFF0 ; END", a->ScriptId());
    struct Case {
        const char* what;
        std::string text;
        int count;  // selection entries after reading
        int osl;  // OSLSort after reading (7 before)
        // ShowOwnShipPanel after reading (9 before). A stored 5 comes back as 1, while a block
        // without the line leaves the 9.
        int ownPanel;
    };
    const std::vector<Case> cases = {
        {"an empty selection", "GSTACTICAL Selection 0 ; END", 0, 7, 9},
        {"keywords in any case", "GSTACTICAL oslsort 4 SHOWOWNSHIPPANEL 5 END", 0, 4, 1},
        {"missing lines keep their fields", "GSTACTICAL SelMode 2 END", 0, 7, 9},
        {"a unit that is gone is left out", gone, 1, 7, 9},
        {"the end of the data ends the block", "GSTACTICAL OSLSort 1", 0, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share HudState. Without this reset the entry read by the fourth case would still
        // be there in the fifth, which has no Selection line and expects 0.
        HudState.Selection.Reset();
        HudState.OSLSort = 7;
        HudState.ShowOwnShipPanel = 9;
        Read(c.text);
        EXPECT_EQ(HudState.Selection.Count(), c.count);
        EXPECT_EQ(HudState.OSLSort, c.osl);
        EXPECT_EQ(HudState.ShowOwnShipPanel, c.ownPanel);
    }
}

TEST_F(HudSaveBlock, AStoredGroupOrUnitsOfTheWrongKindAreLeftOut)
{
    TShip* a = ShipAt(0, 100, 100, 140, 140);
    char text[160];
    // A ship listed as a squadron, and a ship listed as a ship; a group slot that does not exist.
    std::snprintf(text, sizeof text, "GSTACTICAL SelGroup 9 Selection 0 0x%08X ; END", a->ScriptId());
    // Starting from a valid slot shows that the stored 9 turns the index into -1 rather than
    // leaving the old value.
    HudState.SelGroupIndex = 2;
    Read(text);
    EXPECT_EQ(HudState.SelGroupIndex, -1);
    EXPECT_EQ(HudState.Selection.Count(), 0);
    // The same ship id now follows kind 1, and slot 3 exists, so both are kept.
    std::snprintf(text, sizeof text, "GSTACTICAL SelGroup 3 Selection 1 0x%08X ; END", a->ScriptId());
    Read(text);
    EXPECT_EQ(HudState.SelGroupIndex, 3);
    EXPECT_EQ(HudState.Selection.Count(), 1);
}

// A selection of own ships cut short by an input error holds them as own ships, not as squadrons.
TEST_F(HudSaveBlock, ASelectionCutShortKeepsItsKind)
{
    TShip* a = ShipAt(0, 100, 100, 140, 140);
    char text[96];
    // With no semicolon the list runs into END, which raises the input error after the ship has
    // already been added.
    std::snprintf(text, sizeof text, "GSTACTICAL Selection 1 0x%08X END", a->ScriptId());
    // The handler is global, so the previous one is kept and put back once the expected exception
    // has been caught.
    InputErrorHandler previous = SetInputErrorHandler(files_test::ThrowInputError);
    EXPECT_THROW(Read(text), files_test::InputErrorThrown);
    SetInputErrorHandler(previous);
    ASSERT_EQ(HudState.Selection.Count(), 1);
    EXPECT_TRUE(HudState.Selection.mOwn);
}

TEST_F(HudSaveBlock, BrokenBlocksAreInputErrors)
{
    // Each block is paired with a piece of text that its error message must contain. In the
    // second, END stands where the list's semicolon belongs.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GSTACTICAL Colour 3 END", "Invalid keyword"},
        {"GSTACTICAL Selection 1 0x10 END", "END"},
        {"GSTACTICAL SelMode x END", "Not an integer"},
    };
    InputErrorHandler previous = SetInputErrorHandler(files_test::ThrowInputError);
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        try {
            Read(text);
            // Reached only if Read returns normally; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no input error";
        } catch (const files_test::InputErrorThrown& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
    SetInputErrorHandler(previous);
}

}  // namespace
