// The screen table: screens made by number, kept screens hidden instead of deleted, unknown numbers
// refused with one log line each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/core/log.h"
#include "newgui/gui_fixture.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"

namespace {

// Screens that note their deletion.
std::vector<std::string>& Deleted()
{
    // One list serves the whole process and outlives each test, so SetUp has to clear it before a
    // test compares its contents.
    static std::vector<std::string> d;
    return d;
}

// The destructor writes the tag into Deleted(), which lets a test check whether a screen was
// deleted and in what order, without touching the dead object.
class CountedScreen : public ProbeScreen {
public:
    explicit CountedScreen(const char* tag) : Tag(tag) { }
    ~CountedScreen() override { Deleted().push_back(Tag); }
    std::string Tag;
};

// SetUp assigns a new instance for each test and hands it to the screen table, which deletes it in
// DestroyTableScreens. The pointer is not reset then, so use it only while the table still holds
// the screen.
CountedScreen* Kept = nullptr;

// The new screen is not put in the table, which is why releasing it deletes it.
GSBase* MakeFresh()
{
    auto* screen = new CountedScreen("fresh");
    screen->Activate(false);
    return screen;
}

// Returns the one registered instance each time, so its members keep their values between
// showings.
GSBase* ShowKept()
{
    Kept->Activate(false);
    return Kept;
}

// A registered maker that yields nothing, to tell this case from a number that has no maker.
GSBase* MakeNoScreen() { return nullptr; }

class ScreenTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Deleted().clear();
        // The process id keeps test processes running at the same time from sharing a log. Tests
        // within one process reuse the name, hence the removal on the next line.
        LogFile = std::filesystem::temp_directory_path() / ("screen_table_" + std::to_string(::getpid()) + ".log");
        std::filesystem::remove(LogFile);
        LogSetPath(LogFile.c_str());
        LogEnabled = true;
        RegisterScreenMaker(1, MakeFresh);
        RegisterScreenMaker(3, ShowKept);
        RegisterScreenMaker(4, MakeNoScreen);
        Kept = new CountedScreen("kept");
        RegisterScreen(Kept);
    }
    void TearDown() override
    {
        // The table does not own such a screen, so it must be deleted here. One that is in the
        // table is left to DestroyTableScreens, or it would be deleted twice.
        if (CurrentScreen && !InScreenTable(CurrentScreen))
            delete CurrentScreen;
        DestroyTableScreens();
        for (int id : {1, 3, 4})
            RegisterScreenMaker(id, nullptr);
        LogSetPath("");
        LogEnabled = false;
        std::filesystem::remove(LogFile);
        EXPECT_EQ(CurrentScreen, nullptr);
    }
    std::string Log() const
    {
        std::ifstream in(LogFile);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Counts overlapping matches too, because the search resumes one character after the last hit:
    // "aa" in "aaa" gives 2.
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    std::filesystem::path LogFile;
};

TEST_F(ScreenTableTest, NumbersWithoutAScreenMakeNothingAndAreLoggedOncePerNumber)
{
    GuiScreenFactory factory;
    for (int id : {0, 6, 8, 23, -1, 1 << 30}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CreateScreen(id), nullptr);
        EXPECT_EQ(factory.CreateScreen(id), nullptr);
        EXPECT_EQ(CurrentScreen, nullptr);
        // Two requests were made for the number, one direct and one through the factory, yet one
        // line is expected. The semicolon ends the number, so a longer number with the same first
        // digits does not match.
        EXPECT_EQ(Count(Log(), "there is no screen number " + std::to_string(id) + ";"), 1);
    }
    // A maker that cannot make its screen is not a missing number.
    EXPECT_EQ(CreateScreen(4), nullptr);
    EXPECT_EQ(Count(Log(), "number 4;"), 0);
    EXPECT_EQ(ScreenTable().size(), 1u);
    EXPECT_TRUE(Deleted().empty());
}

TEST_F(ScreenTableTest, AFreshScreenIsCurrentUntilReleasedAndThenDeleted)
{
    GuiScreenFactory factory;
    GameScreen* view = factory.CreateScreen(1);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(CurrentScreen, nullptr);
    EXPECT_EQ(factory.CurrentScreen(), view);
    EXPECT_FALSE(InScreenTable(CurrentScreen));
    view->Close();
    EXPECT_EQ(CurrentScreen, nullptr);
    EXPECT_EQ(Deleted(), std::vector<std::string>{"fresh"});
    ReleaseScreen(nullptr);  // nothing for none
}

TEST_F(ScreenTableTest, AKeptScreenIsHiddenOnReleaseAndShownAgainWithItsState)
{
    GuiScreenFactory factory;
    RegisterScreen(Kept);  // already in the table: unchanged
    EXPECT_EQ(ScreenTable().size(), 1u);

    GameScreen* view = factory.CreateScreen(3);
    ASSERT_EQ(view, Kept->GameView());
    Kept->mWidth = 1234;  // state that must survive hiding
    view->Close();
    EXPECT_EQ(CurrentScreen, nullptr);
    EXPECT_TRUE(Deleted().empty());

    EXPECT_EQ(factory.CreateScreen(3), view);
    EXPECT_EQ(factory.CreateScreen(3), view);  // no second instance
    EXPECT_EQ(CurrentScreen, Kept);
    EXPECT_EQ(Kept->mWidth, 1234);
    ReleaseScreen(Kept);
    EXPECT_EQ(CurrentScreen, nullptr);
    EXPECT_TRUE(Deleted().empty());
}

TEST_F(ScreenTableTest, DestroyingReleasesTheCurrentScreenAndDeletesTheTableInOrder)
{
    auto* second = new CountedScreen("second");
    RegisterScreen(second);
    // The fresh screen is current but outside the table, so it has to go first; the table's
    // screens then follow in the order they were registered: "kept", "second".
    ASSERT_NE(CreateScreen(1), nullptr);
    GuiScreenFactory factory;
    factory.DestroyAllScreens();
    EXPECT_EQ(CurrentScreen, nullptr);
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"fresh", "kept", "second"}));
    EXPECT_TRUE(ScreenTable().empty());
}

}  // namespace
