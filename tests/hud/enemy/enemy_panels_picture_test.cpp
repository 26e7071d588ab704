// The enemy ship list and the enemy ship panel as the data set draws them, over a small battle: a
// hostile ship the player's race knows (its class icon, a gradient, and its launcher's squadron row
// below it, the row selected as the target), a ship only detected (the unknown icon and the grey
// unnamed text) and a friendly one; and the panel about the known ship with its class and race.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "hud/enemy/enemy_ship_devices.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_panel.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/gui_draw_fixture.h"
#include "script/text/text_table.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tweapon.h"
#include "tactical/tactical_fixture.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

class NoEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// The battle's universe and scene, made inside a picture test.
struct Battle : TacticalTest {
    using TacticalTest::RaceAI;
    using TacticalTest::Scene;
    void TestBody() override { }
    TShip* Foreign(int race, const char* name, bool identified, int shipClass)
    {
        TShip* s = ModelessShip(NewUShip(shipClass, race));
        s->UShipPtr->SetName(name);
        s->Detected[0] = 1;
        s->Identified[0] = identified ? 1 : 0;
        s->Letters[0] = ++Letter;
        return s;
    }
    int Letter = 0;
};

class EnemyPanelsPicture : public GuiDrawTest {
protected:
    // Loads the textures the panels draw (before the battle takes the file chain over).
    void LoadTextures()
    {
        for (const char* name : {"MarginTop", "MarginTile", "MarginBottom", "BtnsBkg", "SortBkg", "ShipListEndLeft",
                                 "RightBtn", "RightBtnHover", "RightBtnSel", "LeftBtn", "LeftBtnHover", "LeftBtnSel",
                                 "SortBtn", "SortBtnHover", "SortDirBtn", "SortDirBtnHover"})
            DataSetTexture(std::string("Gui\\Tactics\\EnemyShipList\\") + name);
        for (const char* name : {"PanelBkgC", "PanelBkgH", "PanelBkgV", "PanelBkgI"})
            DataSetTexture(std::string("Gui\\Tactics\\EnemyShipPanel\\") + name);
        for (const char* name : {"Gui\\unknownship", "Gui\\Tactics\\arrowup", "Gui\\Tactics\\arrowdown",
                                 "Gui\\Tactics\\OwnShipList\\shipselgrid", "GUI\\TreeBtnMinus", "GUI\\TreeBtnPlus"})
            DataSetTexture(name);
        // The list's scroll bar and the hit-point gauges.
        for (const char* name :
             {"SBRBtnUp",     "SBRBtnUpSel",   "SBRBtnUpEmpty", "SBRBtnDown", "SBRBtnDownSel", "SBRBtnDownEmpty",
              "SBRSlider",    "SBRSliderSel",  "hpbkgleft",     "hpbkgtile",  "hpbkgright",    "hpbigbkgleft",
              "hpbigbkgtile", "hpbigbkgright", "hpyellow",      "hporange",   "hpred",         "hpbiggreen",
              "hpbigorange",  "hpbigred",      "hpblue",        "hpbigblue"})
            DataSetTexture(std::string("Gui\\") + name);
        Icon = MakeTexture("icons\\test_raider", 24, 20, [](int x, int y) {
            return 0xFF000000u | uint32_t(40 + x * 8) << 16 | uint32_t(60 + y * 8) << 8 | 0x30u;
        });
        PutGuiFont();
        GuiLoadResources();
        // The panels' texts of the data set (and the unnamed ship's) for their captions.
        std::ifstream texts(ulvax::test::SourceDir() / "data" / "universe" / "texts" / "texts" / "enemy_panels.ini");
        std::string text((std::istreambuf_iterator<char>(texts)), std::istreambuf_iterator<char>());
        text += "TEXT \"taccap_ESL_Unknown\" 0 \"Unknown ship\" END\n";
        for (const char* tab : {"Engines", "Supports", "Weapons", "Shield"})
            text += std::string("TEXT \"taccap_MP_") + tab + "\" 0 \"" + tab + "\" END\n";
        PutText("panels.ini", text);
        TextTable.Clear();
        ASSERT_TRUE(TextTable.Load("panels.ini", 0, true));
    }
    void TearDown() override
    {
        TextTable.Clear();
        GuiDrawTest::TearDown();
    }

    DTexture* Icon = nullptr;
};

TEST_F(EnemyPanelsPicture, TheListAndThePanelShowWhatTheRaceKnows)
{
    LoadTextures();
    PackFile* files = PackChain;
    {
        auto battle = std::make_unique<Battle>();
        TAIRace* own = battle->RaceAI(0, RelationNeutral);
        own->Relations[2] = RelationHostile;
        own->Relations[3] = RelationFriendly;
        battle->RaceAI(3, RelationFriendly);
        UShipClass& cls = TheUniverse->ShipClasses[3];
        Icon->AddRef();
        cls.GUIIcon = Icon;
        TShip* known = battle->Foreign(2, "Slagling", true, 3);
        known->State.Damage = 0.4f;
        ASSERT_NE(known->UShipPtr->AddDevice(7, 0), nullptr);
        EntityList devices;
        known->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        known->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        for (TDevice* d = known->Devices.First; d; d = d->Next)
            d->Scanned[0] = 1;
        battle->Foreign(2, "Shade", false, 3);
        battle->Foreign(3, "Amber", true, 3)->Priority = -5;

        NoEvents queue;
        auto* screen = new GSTactical(&queue);
        screen->SetScene(battle->Scene.get());
        screen->mWidth = ScreenWidth;
        screen->mHeight = ScreenHeight + 300;  // the list may grow to the picture's height
        TacticalReturnState = 0;
        screen->Show();
        screen->mOwnShipList->Close(false);  // the own ship list at the left is not this picture's
        HudState.Target = known;
        for (int i = 0; i < 3; ++i)
            screen->Update(0.01f);
        // The panel about the target, moved from beside the list (outside so small a picture) to its left.
        EnemyShipPanel* panel = screen->mEnemyPanel;
        ASSERT_EQ(panel->mShip, known);
        panel->SetPosition({2, 60});
        screen->Layout();
        GuiQuads back(false, 4, GuiTriFan);
        Background(back, 0xFF102030, 0xFF506070);
        DrawScreenOver(back);
        EXPECT_EQ(CompareScreen("tests/hud/enemy/reference/enemy_list_and_panel.png", 24), "");
        delete screen;
        HudState.ResetForBattle();
    }
    PackChain = files;
}

TEST_F(EnemyPanelsPicture, TheDevicesPanelShowsTheScannedWeaponsAndAMarkedOne)
{
    LoadTextures();
    for (const char* name : {"Tab", "TabHov", "TabSel", "DevBtn", "DevBtnDis", "DevBtnHov", "fade"})
        DataSetTexture(std::string("Gui\\Tactics\\EnemyShipDevices\\") + name);
    PackFile* files = PackChain;
    {
        auto battle = std::make_unique<Battle>();
        TShip* own = battle->Foreign(0, "Hearthguard", true, 3);
        TShip* enemy = battle->Foreign(2, "Slagling", true, 3);
        for (int32_t type : {1, 2, 1}) {
            ASSERT_NE(enemy->UShipPtr->AddDevice(type, 0), nullptr);
            EntityList devices;
            enemy->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
            enemy->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        }
        for (TDevice* d = enemy->Devices.First; d; d = d->Next)
            d->Scanned[0] = 1;
        enemy->Devices.First->Next->Damage = 0.5f;
        battle->Scene->GUIEnable[7] = 1;

        NoEvents queue;
        auto* screen = new GSTactical(&queue);
        screen->SetScene(battle->Scene.get());
        // The panel's right edge 353 pixels left of the screen's: at the picture's right edge.
        screen->mWidth = ScreenWidth + 353;
        screen->mHeight = ScreenHeight + 300;
        TacticalReturnState = 0;
        screen->Show();
        screen->mOwnShipList->Close(false);  // the own ship list at the left is not this picture's
        screen->PickObject(own, false);
        HudState.ShowEnemyShipPanel = 0;  // the devices panel alone
        HudState.Target = enemy;
        screen->Update(0.01f);
        EnemyShipDevices* panel = screen->mEnemyDevices;
        ASSERT_EQ(panel->mShip, enemy);
        panel->mTabs[2]->Click();
        screen->Update(0.01f);
        ASSERT_EQ(panel->mCount, 3);
        panel->mButtons[2]->Click();  // the second lance is marked: its label pulses
        for (int i = 0; i < 2; ++i)
            screen->Update(0.01f);
        screen->Layout();
        GuiQuads back(false, 4, GuiTriFan);
        Background(back, 0xFF102030, 0xFF506070);
        DrawScreenOver(back);
        EXPECT_EQ(CompareScreen("tests/hud/enemy/reference/enemy_devices.png", 24), "");
        delete screen;
        HudState.ResetForBattle();
    }
    PackChain = files;
}

}  // namespace
