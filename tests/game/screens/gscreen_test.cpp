// The old-GUI game screens: shown and hidden by name (with a hide delay), their pages registered
// with the desktop, the raw input their page leaves them, the mode screens' keys and the title.
#include <gtest/gtest.h>

#include <memory>

#include "basic/files/files_fixture.h"
#include "game/screens/gscreen.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_text_box.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/window/window_message.h"

namespace {

// A screen that counts what happens to it.
struct TestScreen : GScreen {
    // Keeps the pointer and copies nothing, so the name must outlive the screen; the tests pass
    // string literals.
    explicit TestScreen(const char* name) : ScreenName(name) { }
    const char* Name() const override { return ScreenName; }
    // Takes whatever reaches it. A true result from the desktop therefore means the screen got the
    // message, and an empty Inputs means it was passed over.
    bool OnInput(uint32_t message, uint64_t, int64_t) override
    {
        Inputs.push_back(message);
        return true;
    }
    void StartHide() override { ++HideStarts; }
    void AfterShow() override { ++Shows; }
    void AfterHide() override { ++Hides; }
    void UpdateScreen(float) override { ++Updates; }
    const char* ScreenName;
    std::vector<uint32_t> Inputs;
    int HideStarts = 0, Shows = 0, Hides = 0, Updates = 0;
};

// Puts a 1024 by 768 desktop over three small page files and publishes it as TheDesktop for the
// length of one test. The files are written before the desktop is made.
class GScreenTest : public ::testing::Test {
protected:
    GScreenTest() : Chain("game_gscreen")
    {
        Chain.Write("gui\\Alpha.gui", "0 0 1024 768\nRECT \"r\" 0 0 10 10 END\n");
        Chain.Write("gui\\Beta.gui", "0 0 1024 768\n");
        // The title test reads cell (0, 0) of this text box, so the page needs the component
        // "text" with at least one column.
        Chain.Write("gui\\Title.gui", "0 0 1024 768\nTEXTBOX \"text\" 0 0 200 60 CellHeight 12 Rows 4\n"
                                      "  Column CellWidth 200 Align left END END\n");
        Desktop = std::make_unique<GcDesktop>(nullptr, nullptr, 1024, 768, 32);
        TheDesktop = Desktop.get();
    }
    // The body runs before the members are destroyed, so the global is cleared while the desktop
    // still exists.
    ~GScreenTest() override { TheDesktop = nullptr; }

    // Declared ahead of Desktop and so destroyed after it: the page files outlast the desktop.
    files_test::LooseChain Chain;
    std::unique_ptr<GcDesktop> Desktop;
};

}  // namespace

TEST_F(GScreenTest, ScreensAreShownAndHiddenByNameWithTheirPages)
{
    // Neither screen is given a hide delay here, so each hide is complete when the call returns.
    TestScreen alpha("Alpha"), beta("Beta");
    alpha.LoadPage();
    beta.LoadPage();
    ASSERT_NE(alpha.Page, nullptr);
    EXPECT_TRUE(alpha.Page->Find("r")->Shown);  // the components are shown, the page not
    EXPECT_FALSE(alpha.Page->Shown);
    // Names match whatever their case: "ALPHA" finds "Alpha", and "beta" below finds "Beta".
    GScreen::ShowByName({"ALPHA"});
    EXPECT_TRUE(alpha.Visible);
    EXPECT_EQ(Desktop->ShownPages().size(), 1u);
    GScreen::ShowOnly({"beta"});
    EXPECT_FALSE(alpha.Visible);
    EXPECT_TRUE(beta.Visible);
    EXPECT_EQ(alpha.Hides, 1);
    // Shows stays at 1, so AfterShow does not run again for a screen that is already up.
    GScreen::ShowOnly({"beta"});  // a shown screen named stays
    EXPECT_TRUE(beta.Visible);
    EXPECT_EQ(beta.Shows, 1);
    // An empty list names no screen to keep, so the last one shown is hidden too.
    GScreen::ShowOnly({});
    EXPECT_FALSE(beta.Visible);
    EXPECT_TRUE(Desktop->ShownPages().empty());
    EXPECT_EQ(GScreen::Find("missing"), nullptr);
}

TEST_F(GScreenTest, AHideDelayKeepsTheScreenUpWithoutInputUntilItRunsOut)
{
    TestScreen alpha("Alpha");
    alpha.LoadPage();
    // The delay is traced with uneven steps: 0.15 leaves about 0.05 of the 0.2, so the screen
    // stays, and the next 0.1 passes the end and hides it.
    alpha.HideDelay = 0.2f;
    alpha.Show();
    GScreen::UpdateAll(0.1f);
    EXPECT_EQ(alpha.Updates, 1);
    EXPECT_TRUE(Desktop->OnInput(msg::KeyDown, 'A', 0));  // its page leaves the key to it
    alpha.Hide();
    alpha.Hide();  // a second hide during the delay changes nothing
    EXPECT_EQ(alpha.HideStarts, 1);
    EXPECT_TRUE(alpha.Visible);
    // The key sent before the hide was recorded, so the list is emptied to show that nothing
    // arrives during the delay.
    alpha.Inputs.clear();
    EXPECT_FALSE(Desktop->OnInput(msg::KeyDown, 'A', 0));  // hiding: no input
    EXPECT_TRUE(alpha.Inputs.empty());
    GScreen::UpdateAll(0.15f);
    EXPECT_TRUE(alpha.Visible);
    EXPECT_EQ(alpha.Updates, 1);  // only the countdown runs
    GScreen::UpdateAll(0.1f);
    EXPECT_FALSE(alpha.Visible);
    // The flag must drop with the screen, and AfterHide runs once although Hide was called twice.
    EXPECT_FALSE(alpha.Hiding);
    EXPECT_EQ(alpha.Hides, 1);
}

TEST_F(GScreenTest, TheModeScreensTakeTheirKeys)
{
    // The same input can differ by screen: key 0x20 is taken by Zoom but left by Movie, and the
    // left button is taken by Zoom but left by Bink.
    struct Case {
        const char* screen;
        uint32_t message;
        uint64_t key;
        bool taken;
    } cases[] = {
        {"Zoom", msg::KeyDown, 0x1B, true},  {"Zoom", msg::KeyDown, 0x20, true},   {"Zoom", msg::LButtonDown, 0, true},
        {"Zoom", msg::KeyDown, 'A', false},  {"Brief", msg::MouseMove, 0, true},   {"Brief", msg::MouseWheel, 0, true},
        {"Brief", msg::KeyDown, 'A', false}, {"Bink", msg::KeyDown, 0x1B, true},   {"Bink", msg::LButtonDown, 0, false},
        {"Movie", msg::KeyDown, 0x1B, true}, {"Movie", msg::KeyDown, 0x20, false},
    };
    for (const Case& c : cases) {
        // The trace holds the screen and the message but not the key, so the three Zoom key rows
        // read alike in a failure.
        SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.message));
        std::unique_ptr<GScreen> screen(MakeOldGuiScreen(c.screen));
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->Name(), c.screen);
        EXPECT_EQ(screen->OnInput(c.message, c.key, 0), c.taken);
    }
    EXPECT_EQ(MakeOldGuiScreen("Starship"), nullptr);
}

TEST_F(GScreenTest, TheTitleShowsItsTextForTwelveSecondsUnlessKept)
{
    // The colour table is global, so the value is put back to 0 at the end of the test.
    DefaultColors[2][3] = 1.0f;
    std::unique_ptr<GScreen> made(MakeOldGuiScreen("Title"));
    ASSERT_NE(made, nullptr);
    auto* title = static_cast<GTitleScreen*>(made.get());
    title->ShowTitle(false, false, "Kess Prime", false);
    EXPECT_TRUE(title->Visible);
    EXPECT_STREQ(static_cast<GcEditBox*>(title->Text->CellComponent(0, 0))->Text, "Kess Prime");
    // Eleven steps of one second leave the title up; the twelfth, after the loop, hides it.
    for (int i = 0; i < 11; ++i)
        GScreen::UpdateAll(1.0f);
    EXPECT_TRUE(title->Visible);
    GScreen::UpdateAll(1.0f);
    EXPECT_FALSE(title->Visible);
    // The last argument keeps the title up, so twenty seconds do not hide it. A null text must
    // replace "Kess Prime" with an empty string.
    title->ShowTitle(false, false, nullptr, true);
    EXPECT_STREQ(static_cast<GcEditBox*>(title->Text->CellComponent(0, 0))->Text, "");
    for (int i = 0; i < 20; ++i)
        GScreen::UpdateAll(1.0f);
    EXPECT_TRUE(title->Visible);
    DefaultColors[2][3] = 0.0f;
}
