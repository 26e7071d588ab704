// The old GUI's strategy map in the running game over the data set's Kessarine: the mode switch of
// the star map shows it while the game's start-up is incomplete (the only time it is shown), its
// icons and lists fill from the star-system view, and clicks on its items select, open the
// navigation panel, filter, reorder and fly to another system.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "engine/scene/camera.h"
#include "game/flow/real_views.h"
#include "game/game.h"
#include "game/screens/strategy_screen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_mesh.h"
#include "gui/core/gc_container.h"
#include "gui/gc_desktop.h"
#include "platform/window/window_message.h"
#include "screen_capture.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

namespace {

class StrategyMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Previous = std::filesystem::current_path();
        Root = ulvax::test::ScratchDir("game_strategy_map");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        const auto pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        std::error_code ec;
        std::filesystem::create_hard_link(pack, Root / "ulvax_00.dat", ec);
        if (ec)
            std::filesystem::copy_file(pack, Root / "ulvax_00.dat");
        G = new Game();
        ASSERT_TRUE(G->Init((Root / "ulvax_dx9").c_str(), "starmap", "Ulvax", ""));
        ASSERT_NE(TheGameState, nullptr);
    }
    void TearDown() override
    {
        if (G) {
            G->Shutdown();
            delete G;
        }
        std::filesystem::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    static GStrategyScreen* Strategy() { return GStrategyScreen::Current; }
    // A window message at a point of the GUI plane (1024 x 768), in the window's pixels.
    bool At(uint32_t message, float x, float y, uint64_t wParam = 0)
    {
        const int64_t px = std::lround(x * G->DS->ScaleX), py = std::lround(y * G->DS->ScaleY);
        return G->OnWindowMessage(message, wParam, (px & 0xFFFF) | (py & 0xFFFF) << 16);
    }
    // A left click (or a right one) on the middle of a component as it was last laid out.
    void Click(const GcComponent* c, bool right = false)
    {
        const float x = (c->CornerX[0] + c->CornerX[3]) * 0.5f, y = (c->CornerY[0] + c->CornerY[3]) * 0.5f;
        At(msg::MouseMove, x, y);
        At(right ? msg::RButtonDown : msg::LButtonDown, x, y, right ? 2 : 1);
        At(right ? msg::RButtonUp : msg::LButtonUp, x, y);
        G->Update(0.05f);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            G->Update(0.1f);
    }

    std::filesystem::path Previous, Root;
    Game* G = nullptr;
};

TEST_F(StrategyMapTest, TheStrategyMapShowsKessarineAndTakesClicksThroughItsItems)
{
    ASSERT_NE(Strategy(), nullptr) << "the game state builds the strategy map with its mode screens";
    ASSERT_NE(Strategy()->Page, nullptr);
    EXPECT_FALSE(TheGameState->ScreenShown("system")) << "a started game keeps it hidden";
    UEntity* kessarine = TheUniverse->FindObjectByName("sys_kessarine");
    ASSERT_NE(kessarine, nullptr);
    SeedRandom(20);
    TheGameState->PutCameraInto(kessarine);
    ASSERT_EQ(TheGameState->Mode, ModeStarMap);
    EXPECT_FALSE(TheGameState->ScreenShown("system"));
    // The star map's mode as it is switched while the start-up is incomplete.
    TheGameState->SetMode(ModeNone, false);
    G->Initialized = false;
    TheGameState->SetMode(ModeStarMap, false);
    G->Initialized = true;
    ASSERT_TRUE(TheGameState->ScreenShown("system"));
    ASSERT_TRUE(Strategy()->Visible);
    Frames(20);
    G->RenderFrame();
    G->Update(0.1f);

    GStrategyScreen& s = *Strategy();
    int iconsWithObjects = 0;
    strategy::LocIconItem* planet = nullptr;
    for (const auto& icon : s.Icons)
        if (icon->Object) {
            ++iconsWithObjects;
            if (!planet && icon->Visible && std::string(icon->Object->Name()) == "Kess Prime")
                planet = icon.get();
        }
    EXPECT_GT(iconsWithObjects, 2) << "the view's visible locations have icons";
    ASSERT_NE(planet, nullptr) << "Kess Prime has a shown icon";
    int listed = 0;
    for (const auto& e : s.EnemyItems->Entries)
        listed += e->Object != nullptr;
    EXPECT_GT(listed, 0) << "the other objects are listed";
    EXPECT_NE(s.Systems->Shortcuts[0]->System, nullptr) << "the visible systems have shortcuts";

    // A click on the planet's icon selects it and the information window shows its name; releasing
    // the right button over it opens the navigation panel of its locations.
    Click(planet->Activate);
    EXPECT_EQ(s.Selected, planet->Object);
    G->Update(0.1f);
    EXPECT_TRUE(s.InfoWindow->Window->Shown);
    EXPECT_STREQ(s.InfoWindow->Name->Text, "Kess Prime");
    Click(planet->Activate, true);
    EXPECT_TRUE(s.Navig->Open);
    EXPECT_NE(s.Navig->Entries[0]->Object, nullptr);
    // The list rows hold a mesh view (the game's root has the engine's views).
    EXPECT_NE(dynamic_cast<GcMesh*>(s.EnemyItems->Entries[0]->Mesh), nullptr);
    EXPECT_NE(dynamic_cast<GcMesh*>(s.OwnItems->Entries[0]->Mesh), nullptr);

    // The picture: the system shortcuts along the top, the lists at the sides, the icons over the view,
    // the information window of Kess Prime at the bottom and the navigation panel of its places.
    for (int frame = 0; frame < 5; ++frame)
        G->Update(0.1f);
    SeedRandom(20);
    G->RenderFrame();
    const ulvax::test::ArgbImage image = Screen(G->DS);
    ASSERT_EQ(image.Width, 640);
    const std::string picture = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/game/reference/strategy_map.png", image, 24, 640 * 480 / 100);
    EXPECT_TRUE(picture.empty()) << picture;

    // Before the GUI draws, the view places its nodes with the frame's camera, as its render did.
    ASSERT_NE(planet->Node, nullptr);
    const Vec3 rendered = planet->Node->ScreenPos;
    planet->Node->ScreenPos = Vec3{-1.0f, -1.0f, 0.0f};
    s.RenderPass1();
    EXPECT_NEAR(planet->Node->ScreenPos.x, rendered.x, 1.0f);
    EXPECT_NEAR(planet->Node->ScreenPos.y, rendered.y, 1.0f);

    // The wheel zooms the view; with the view's reverse-zoom flag the other way, ten times as far.
    ASystemScene* view = s.View();
    ASSERT_NE(view, nullptr);
    const SCamera& camera = view->Camera;
    auto zoomed = [&](bool reverse) {
        view->ReverseZoom = reverse;
        const float before = camera.OrbitMover.TargetPos.z;
        EXPECT_TRUE(s.OnInput(msg::MouseWheel, uint64_t(uint16_t(12)) << 16, 0));
        const float after = camera.OrbitMover.TargetPos.z;
        return camera.LogZoom ? after - before : std::log(after / before);
    };
    const float usual = zoomed(false), reversed = zoomed(true);
    view->ReverseZoom = false;
    ASSERT_NE(usual, 0.0f);
    EXPECT_NEAR(reversed / usual, -10.0f, 0.01f);

    // The asteroid filter and the list order switch.
    Click(s.AsteroidButton);
    EXPECT_EQ(s.CelestialFilter[4], 1);
    strategy::EnemyListOrder* order = nullptr;
    for (const auto& item : s.ListA)
        if (auto* o = dynamic_cast<strategy::EnemyListOrder*>(item.get()))
            order = o;
    ASSERT_NE(order, nullptr);
    Click(order->Button);
    EXPECT_EQ(s.EnemyItems->Order, strategy::OrderHierarchy);
    G->Update(0.1f);
    EXPECT_STREQ(order->Caption->Text, "Hierarchy");

    // A shortcut of another system: the screen hides and the view flies there.
    strategy::SystemShortcut* other = nullptr;
    for (const auto& shortcut : s.Systems->Shortcuts)
        if (shortcut->System && shortcut->System != kessarine)
            other = shortcut.get();
    ASSERT_NE(other, nullptr);
    UEntity* target = other->System;
    Click(other->Activate);
    Frames(5);
    EXPECT_FALSE(TheGameState->ScreenShown("system") && s.Visible);
    EXPECT_EQ(s.PendingSystem, nullptr);
    EXPECT_EQ(TheGameState->ViewTarget, target);
}

}  // namespace
