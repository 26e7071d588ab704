// The strategy map "system" and the old galaxy screen "Starmap" over the data set's own pages and
// containers: every item is built from them, a missing part fails the set-up, the filter buttons and
// the list order switch, the system shortcuts, the mouse under the view flags, and a destroyed object
// let go of.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "basic/files/files_fixture.h"
#include "game/screens/strategy_screen.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_simple.h"
#include "gui/components/gc_text_box.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/window/window_message.h"
#include "support/test_paths.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

// A desktop over a copy of the data set's pages, containers and colours (so that a case can take a
// part away).
class StrategyScreenTest : public ::testing::Test {
protected:
    StrategyScreenTest() : Chain("game_strategy")
    {
        fs::copy(ulvax::test::SourceDir() / "data" / "gui", Chain.Dir / "gui", fs::copy_options::recursive);
    }
    ~StrategyScreenTest() override { TheDesktop = nullptr; }

    void MakeDesktop()
    {
        GcDesktop::LoadDefaultColors();
        Desktop = std::make_unique<GcDesktop>(nullptr, nullptr, 1024, 768, 32);
        Desktop->Init();
        TheDesktop = Desktop.get();
    }
    std::unique_ptr<GStrategyScreen> Build()
    {
        MakeDesktop();
        auto screen = std::make_unique<GStrategyScreen>();
        Ready = screen->Init();
        return screen;
    }

    files_test::LooseChain Chain;
    std::unique_ptr<GcDesktop> Desktop;
    bool Ready = false;
};

bool SameColor(const ColorF& a, const float* b) { return a.r == b[0] && a.g == b[1] && a.b == b[2] && a.a == b[3]; }

}  // namespace

TEST_F(StrategyScreenTest, TheDataSetBuildsEveryItemInItsPlace)
{
    auto screen = Build();
    ASSERT_TRUE(Ready);
    ASSERT_NE(screen->OwnItems, nullptr);
    EXPECT_EQ(screen->OwnItems->Entries.size(), 30u);
    EXPECT_EQ(screen->EnemyItems->Entries.size(), 30u);
    EXPECT_FLOAT_EQ(screen->OwnList->X, 2.0f);
    EXPECT_FLOAT_EQ(screen->EnemyList->X, 881.0f);
    EXPECT_EQ(screen->EnemyList->Height, 590);
    // Entries are 140 wide, 35 apart.
    EXPECT_EQ(screen->OwnItems->Entries[3]->C.Root->Width, 140);
    EXPECT_FLOAT_EQ(screen->OwnItems->Entries[3]->C.Root->Y, 105.0f);
    for (const auto& icon : screen->Icons)
        ASSERT_NE(icon, nullptr);
    // The icons the items give pictures to have a state to hold them (a stateless icon keeps none).
    for (const auto& item : screen->Icons) {
        EXPECT_GE(item->Icon->Settings.StateCount, 1);
        for (GcComponent* mark : item->Marks)
            EXPECT_GE(static_cast<GcIcon*>(mark)->Settings.StateCount, 1);
    }
    for (const auto& entry : screen->OwnItems->Entries)
        EXPECT_GE(entry->Icon->Settings.StateCount, 1);
    for (const auto& entry : screen->Navig->Entries) {
        EXPECT_GE(entry->Icon->Settings.StateCount, 1);
        for (const auto& small : entry->Small)
            EXPECT_GE(small.Icon->Settings.StateCount, 1);
    }
    EXPECT_GE(screen->Cursor->Icon->Settings.StateCount, 1);
    // The nine marks of a location icon lie on a circle of 18 around (20, 20).
    const strategy::LocIconItem& icon = *screen->Icons[0];
    EXPECT_FLOAT_EQ(icon.Marks[0]->X, 38.0f);
    EXPECT_NEAR(icon.Marks[2]->Y, 20.0f + 18.0f * std::sin(2 * 0.69813174f), 1e-4);
    // The shortcuts: two rows of six; the second row's frame line moves up.
    const strategy::SystemShortcut& first = *screen->Systems->Shortcuts[1];
    const strategy::SystemShortcut& low = *screen->Systems->Shortcuts[8];
    EXPECT_FLOAT_EQ(first.C.Root->X, 117.0f);
    EXPECT_FLOAT_EQ(low.C.Root->X, 234.0f);
    EXPECT_FLOAT_EQ(low.C.Root->Y, 29.0f);
    // The command entries along the command bar, the first made last at 213.
    std::vector<float> xs;
    for (const auto& item : screen->ListA)
        if (auto* command = dynamic_cast<strategy::CommandEntry*>(item.get()))
            xs.push_back(command->C.Root->X);
    EXPECT_EQ(xs, (std::vector<float>{-15, 42, 99, 156, 213}));
    EXPECT_FLOAT_EQ(screen->Cursor->C.Root->Z, 3.4028235e38f);
    EXPECT_FALSE(screen->Navig->Keret->Shown);
    EXPECT_FLOAT_EQ(screen->HideDelay, 0.2f);
    EXPECT_EQ(screen->CelestialFilter[4], 0);
    EXPECT_EQ(screen->CelestialFilter[2], 1);
    // The location information window is a framed window; its moon icons lie in its client.
    ASSERT_NE(screen->InfoWindow->Window, nullptr);
    EXPECT_EQ(screen->InfoWindow->Window->TypeCode, GcTypeWindow);
    ASSERT_NE(screen->InfoWindow->Window->ClientContainer(), nullptr);
    EXPECT_EQ(screen->InfoWindow->Window->ClientContainer()->Find("Mesh"), screen->InfoWindow->Mesh);
}

TEST_F(StrategyScreenTest, AMissingContainerOrPageComponentFailsTheSetUp)
{
    const char* const parts[] = {"containers/location_icon.cont",         "containers/system_shortcut.cont",
                                 "containers/strategy_locicon_left.cont", "containers/Navig_entry_small.cont",
                                 "containers/Tactics_cursor.cont",        "containers/strategy_moonicon.cont"};
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        const fs::path file = Chain.Dir / "gui" / part;
        const std::string kept = file.string() + ".kept";
        fs::rename(file, kept);
        Build();
        EXPECT_FALSE(Ready);
        // The game state is given no screen whose set-up failed.
        EXPECT_EQ(std::unique_ptr<GScreen>(MakeStrategyScreen()), nullptr);
        fs::rename(kept, file);
    }
    // A page without its asteroid button's background.
    const fs::path page = Chain.Dir / "gui" / "system.gui";
    std::ifstream in(page);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("\"ast_bkg\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "\"ast_bak\"");
    Chain.Write("gui\\system.gui", text);
    Build();
    EXPECT_FALSE(Ready);
}

// The game state builds the screen again at every start and load: each build's items forget the
// buttons they gave actions to when they go.
TEST_F(StrategyScreenTest, TheItemsForgetTheirButtonsWhenTheyGo)
{
    MakeDesktop();
    const size_t before = strategy::BoundComponentCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<GScreen> screen(MakeStrategyScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_GT(strategy::BoundComponentCount(), before);
        screen.reset();
        EXPECT_EQ(strategy::BoundComponentCount(), before);
    }
}

TEST_F(StrategyScreenTest, FilterButtonsAndTheListOrderSwitch)
{
    auto screen = Build();
    ASSERT_TRUE(Ready);
    auto* caption = static_cast<GcEditBox*>(screen->CometsCaption);
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        screen->CometsButton->OnClick(screen->CometsButton);
        const bool on = click == 1;
        EXPECT_EQ(screen->CelestialFilter[5], on ? 1 : 0);
        EXPECT_TRUE(SameColor(caption->Settings.TextColor, DefaultColors[on ? 21 : 80]));
        EXPECT_TRUE(SameColor(screen->CometsBackground->Settings.BgrColor, DefaultColors[on ? 91 : 90]));
    }
    EXPECT_EQ(screen->CelestialFilter[4], 0);
    screen->AssignIcons();
    EXPECT_EQ(screen->CometsButton->Selected, 0);
    screen->AsteroidButton->OnClick(screen->AsteroidButton);
    screen->AssignIcons();
    EXPECT_EQ(screen->AsteroidButton->Selected, 1);

    strategy::EnemyListOrder* order = nullptr;
    for (const auto& item : screen->ListA)
        if (auto* o = dynamic_cast<strategy::EnemyListOrder*>(item.get()))
            order = o;
    ASSERT_NE(order, nullptr);
    const char* const captions[] = {"Hierarchy", "Normal", "Hierarchy"};
    for (const char* expected : captions) {
        order->Button->OnClick(order->Button);
        order->Update(0.0f);
        EXPECT_STREQ(order->Caption->Text, expected);
    }
    order->Button->OnDoubleClick(order->Button);
    EXPECT_EQ(screen->EnemyItems->Order, strategy::OrderNormal);
}

TEST_F(StrategyScreenTest, ShortcutsGoToTheVisibleOpenSystemsInOrder)
{
    auto screen = Build();
    ASSERT_TRUE(Ready);
    Universe universe;
    TheUniverse = &universe;
    USystem systems[4];
    const struct {
        const char* name;
        uint8_t visible, closed;
    } table[] = {{"Kess", 1, 0}, {"Orrin", 1, 1}, {"Hidden", 0, 0}, {"Tallow", 1, 0}};
    for (int i = 0; i < 4; ++i) {
        systems[i].Kind = KindSystem;
        systems[i].EntityName.Text = table[i].name;
        systems[i].VisibleOnStarmap = table[i].visible;
        systems[i].Closed = table[i].closed;
        systems[i].SetParent(&universe, 0);
    }
    screen->Systems->Update(0.0f);
    const auto& shortcuts = screen->Systems->Shortcuts;
    EXPECT_EQ(shortcuts[0]->System, &systems[0]);
    EXPECT_EQ(shortcuts[1]->System, &systems[3]);
    EXPECT_EQ(shortcuts[2]->System, nullptr);
    EXPECT_STREQ(shortcuts[1]->Name->Text, "Tallow");
    EXPECT_TRUE(shortcuts[1]->C.Root->Shown);
    EXPECT_FALSE(shortcuts[2]->C.Root->Shown);
    EXPECT_FALSE(shortcuts[0]->Feny->Shown);  // no current system without a game state
    // View flag 0 empties the list.
    Desktop->ViewFlags[0] = true;
    screen->Systems->Update(0.0f);
    EXPECT_EQ(shortcuts[0]->System, nullptr);
    for (USystem& s : systems)
        s.SetParent(nullptr, 0);
    TheUniverse = nullptr;
}

TEST_F(StrategyScreenTest, TheMouseUnderTheViewFlagsAndAForgottenSelection)
{
    auto screen = Build();
    ASSERT_TRUE(Ready);
    struct Case {
        bool flag5;
        uint32_t message;
        bool taken;
    } cases[] = {
        {false, msg::MouseMove, true},  {true, msg::MouseMove, false},   {true, msg::MouseWheel, true},
        {false, msg::MouseWheel, true}, {false, msg::RButtonDown, true}, {false, msg::LButtonDown, false},
        {false, msg::KeyDown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + (c.flag5 ? " flag 5" : ""));
        Desktop->ViewFlags[5] = c.flag5;
        EXPECT_EQ(screen->OnInput(c.message, uint64_t(120) << 16, 0), c.taken);
    }
    UStation station;
    screen->Selected = &station;
    screen->PendingSystem = &station;
    screen->OwnItems->Entries[0]->Object = &station;
    TheStrategyScreen->ForgetObject(&station);
    EXPECT_EQ(screen->Selected, nullptr);
    EXPECT_EQ(screen->PendingSystem, nullptr);
    EXPECT_EQ(screen->OwnItems->Entries[0]->Object, nullptr);
    screen.reset();
    EXPECT_EQ(TheStrategyScreen, nullptr);
}

TEST_F(StrategyScreenTest, TheGalaxyScreenIsMadeWithoutAGalaxyView)
{
    MakeDesktop();
    std::unique_ptr<GScreen> starmap(MakeStarmapScreen());
    ASSERT_NE(starmap, nullptr);
    EXPECT_STREQ(starmap->Name(), "Starmap");
    ASSERT_NE(starmap->Page, nullptr);
    EXPECT_TRUE(starmap->ListA.empty());
    // The right button is the galaxy's; a left click is not.
    EXPECT_TRUE(starmap->OnInput(msg::RButtonDown, 0, 0));
    EXPECT_FALSE(starmap->OnInput(msg::LButtonDown, 0, 0));
    // A system's description lies in a small window of its icon.
    GcContainer* icon = Desktop->FindContainer("systemicon");
    ASSERT_NE(icon, nullptr);
    GcComponent* info = icon->Find("InfoKeret");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->TypeCode, GcTypeWindow);
    ASSERT_NE(info->ClientContainer(), nullptr);
    EXPECT_NE(dynamic_cast<GcTextBox*>(info->ClientContainer()->Find("text")), nullptr);
}
