// The ship configuration screen's unit card as the data set draws it, over a gradient: the ship's
// icon, name and hull condition, and the owning player's name where the fleet screen shows the
// captain (no resource points, no crew level; the data set has no player portraits).
#include <cstring>
#include <memory>

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "game/network/server.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/ship_config/ship_config_cards.h"
#include "script/script_fixture.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Reports no modifier key as held, so the keyboard's real state cannot change what the screen
// does.
class ShipConfigPictureQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// Holds the world behind one card: a universe with one ship class, a session whose own player is
// Vela, and a scene reached through the NetFlow hook.
class ShipConfigPicture : public GuiDrawTest {
protected:
    void SetUp() override
    {
        GuiDrawTest::SetUp();
        Constants::Clear();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::LooseChain chain("ship_config_picture");
        // The number after SHIPCLASS is the one the test passes to SetShipClass, and the class
        // name also ends the icon's texture path. The bare SHIPCLASS closes the block.
        script_test::ReadFromText(chain, "SHIPCLASS 1\n    Name \"class_lancer\"\n    HPmax 1000\nSHIPCLASS\n",
                                  [&](InFile& f) { U->LoadDefinitions(f); });
        Session = std::make_unique<GServer>();
        PlayerSlot& slot = Session->Block.Slots[0];
        slot.PlayerId = 0x101;
        std::strcpy(slot.Name, "Vela");
        slot.Face = 7;
        slot.State = SlotConnected;
        slot.Team = 1;
        Session->Block.Game.Teams[1].Number = 1;
        // Same identifier as slot 0. With PlayerFromShipConfig at 0 the screen shows the own
        // player's ships, so a mismatch would leave it without a card.
        Session->Own.PlayerId = 0x101;
        NetGame = Session.get();
        Scene = std::make_unique<TScene>();
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        GSMP_Lobby::PlayerFromShipConfig = 0;
    }
    void TearDown() override
    {
        // The scene goes first: its ship points into both the session's slot and the universe.
        // NetGame is cleared before the session is destroyed, so it never dangles.
        Scene.reset();
        NetFlow = NetFlowHooks{};
        NetGame = nullptr;
        Session.reset();
        U.reset();
        TheUniverse = nullptr;
        Constants::Clear();
        GuiDrawTest::TearDown();
    }

    std::unique_ptr<Universe> U;
    std::unique_ptr<GServer> Session;
    std::unique_ptr<TScene> Scene;
};

TEST_F(ShipConfigPicture, TheUnitCardShowsTheShipAndItsPlayer)
{
    for (const char* name :
         {"UCLeft", "UCTile", "UCRight", "UCLeft_Sel", "UCTile_Sel", "UCRight_Sel", "ShipIcons\\class_lancer"})
        DataSetTexture(std::string("Gui\\Fleet\\") + name);
    for (const char* name : {"hpbigbkgleft", "hpbigbkgtile", "hpbigbkgright", "hpbiggreen", "hpbigorange", "hpbigred"})
        DataSetTexture(std::string("Gui\\") + name);
    PutGuiFont();
    GuiLoadResources();

    auto* ship = new UShip();
    ship->InitKind();
    ship->SetKey("Kestrel");
    ASSERT_TRUE(ship->SetShipClass(1));
    ship->SetParent(U.get(), 0);
    // Counts the hull lost, not the hull left: 250 of HPmax 1000 leaves 750, three quarters.
    ship->HullDamage = 250.0f;
    auto* t = new TShip();
    t->UShipPtr = ship;
    t->Scene = Scene.get();
    // Points into the session's slot array rather than at a copy. The card gets both its owner and
    // the name Vela through it.
    t->NetPlayer = static_cast<GPlayerRecord*>(&Session->Block.Slots[0]);
    Scene->ParkedShips.Append(t);

    ShipConfigPictureQueue queue;
    // The screen lays itself out from the device size while it is constructed; at height 768 the
    // card column ends at 768 - 196 = 572. The real size is restored before anything is drawn.
    const int width = DS->Width, height = DS->Height;
    DS->Width = 1024;
    DS->Height = 768;
    auto screen = std::make_unique<GSMP_ShipConfig>(&queue);
    DS->Width = width;
    DS->Height = height;
    screen->Activate(false);
    ASSERT_EQ(screen->mCards->Count(), 1);
    for (GuiWidget* w : {static_cast<GuiWidget*>(screen->mDisplay), static_cast<GuiWidget*>(screen->mSlots),
                         static_cast<GuiWidget*>(screen->mBack), static_cast<GuiWidget*>(screen->mCards->mBar)})
        w->Close(false);
    // The card column moves into the picture; the battle view's frame stays out of it.
    screen->mCards->SetPosition({2.0f, 6.0f});
    screen->mCards->mViewFrame->SetVisible(false);
    screen->Update(0.0f);
    screen->PrepareFrame();
    // Hidden only after Update and PrepareFrame, so nothing those calls set can bring these parts
    // back into the picture.
    screen->mBackdrop->SetVisible(false);
    screen->mCaption->SetVisible(false);
    screen->mBattleView->SetVisible(false);
    for (int i = 0; i < screen->mFrame.Count(); ++i)
        screen->mFrame.At(i)->SetVisible(false);
    DrawScreenOver(0xFF102030, 0xFF806040);
    // An empty result means a match; any other text is printed by the failed expectation.
    EXPECT_EQ(CompareScreen("tests/screens/multiplayer/reference/ship_config_card.png", 24), "");
    // Closing the screen resets the scene's render target flag, so it must happen while the scene
    // still exists, before TearDown.
    screen.reset();
}

}  // namespace
