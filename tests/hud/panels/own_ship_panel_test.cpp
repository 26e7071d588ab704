// The own ship panel: what it shows of one ship, a group or a selection, the energy levels it sets on
// every ship shown, the launch permissions and behaviours, the compact mode, the crew panels, and the
// button bar beside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "hud/ownship/own_ship_button_bar.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/panels/own_panels_fixture.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/fake_session.h"
#include "universe/campaign/npc.h"

namespace {

class OwnShipPanelTest : public OwnPanelsTest {
protected:
    OwnShipPanel* Panel() { return Screen->mOwnShipPanel; }
    OwnShipButtonBar* Bar() { return Screen->mOwnShipBar; }
    UNpc* Crew(TShip* ship, const char* name, int rank)
    {
        auto* n = new UNpc();
        n->InitKind();
        n->SetName(name);
        n->Rank = rank;
        n->Skill[1] = 1;
        n->Skill[2] = 2;
        n->Skill[3] = 3;
        n->SetParent(ship->UShipPtr, 0);
        return n;
    }
};

TEST_F(OwnShipPanelTest, ASingleShipShowsItsHullAndShieldAfterHits)
{
    TShip* ship = ShipWith({dev::AegisScreen, dev::PulseLance});
    Screen->PickObject(ship, false);
    ASSERT_NE(Panel()->mOpenState, GuiClosed);
    ASSERT_EQ(Panel()->SingleShip(), ship);
    EXPECT_EQ(Panel()->mRect.Bottom, float(Screen->mHeight));
    ship->ShieldUp = 1;
    ship->ShieldCollapsed = 0;
    TShield* shield = ship->ShieldDevice;
    ASSERT_NE(shield, nullptr);
    const float max = shield->Type()->Shield.MaxIntegrity;
    struct Hit {
        float Damage, Integrity, Hull, Shield;
    };
    const Hit hits[] = {{0.0f, 1.0f, 1.0f, 1.0f}, {0.3f, 0.5f, 0.7f, 0.5f}, {0.9f, 0.0f, 0.1f, 0.0f}};
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.Damage);
        ship->State.Damage = h.Damage;
        shield->Integrity = h.Integrity * max;
        Frame();
        EXPECT_FLOAT_EQ(Panel()->mHeader->mHullBar->mValue, h.Hull);
        EXPECT_FLOAT_EQ(Panel()->mHeader->mShieldBar->mValue, h.Shield);
    }
    // A collapsed shield shows empty whatever its integrity.
    shield->Integrity = max;
    ship->ShieldCollapsed = 1;
    Frame();
    EXPECT_FLOAT_EQ(Panel()->mHeader->mShieldBar->mValue, 0.0f);
    // The bar beside the panel offers manual and repair for one ship.
    EXPECT_NE(Bar()->mOpenState, GuiClosed);
    EXPECT_EQ(Bar()->mShip, ship);
    EXPECT_NE(Bar()->mManualButton->mOpenState, GuiClosed);
    Bar()->mManualButton->Click();
    EXPECT_EQ(HudState.OwnPanelState, 1);
    EXPECT_TRUE(Bar()->mManualButton->IsActive());
    Bar()->mRepairButton->Click();
    EXPECT_EQ(HudState.OwnPanelState, 2);
    Bar()->mRepairButton->Click();
    EXPECT_EQ(HudState.OwnPanelState, 0);
    // Its first button opens and closes the objectives panel.
    Bar()->mInfoButton->Click();
    EXPECT_TRUE(Screen->ObjectivesOpen());
    EXPECT_TRUE(Bar()->mInfoButton->IsActive());
    Bar()->mInfoButton->Click();
    EXPECT_FALSE(Screen->ObjectivesOpen());
}

TEST_F(OwnShipPanelTest, EnergyLevelsReachEveryShownShip)
{
    TShip* a = ShipWith({dev::PulseLance});
    TShip* b = ShipWith({dev::PulseLance});
    TShip* c = ShipWith({dev::PulseLance});
    Screen->PickObject(a, false);
    Screen->PickObject(b, true);
    Screen->PickObject(c, true);
    ASSERT_EQ(Panel()->mShips.size(), 3u);
    // No shielded ship: the shields row is hidden and the section one row shorter.
    EXPECT_EQ(Panel()->mEnergy->mRows[1]->mOpenState, GuiClosed);
    for (TShip* s : {a, b, c})
        s->Energy.AutoConsType[3] = 1;
    EnergyRow* engines = Panel()->mEnergy->mRows[3];
    engines->mButtons[1]->Click();
    for (TShip* s : {a, b, c}) {
        EXPECT_EQ(s->Energy.ConsumptionType[3], 1);
        EXPECT_EQ(s->Energy.AutoConsType[3], 0);
    }
    // Several ships: the bands stay empty.
    Frame();
    EXPECT_EQ(engines->mActual, 0.0f);
    // One ship whose weapons get 1.25 of their need: 100 % full, 150 % half, 200 % empty; the LED
    // follows the ship's mode.
    Screen->PickObject(a, false);
    a->Energy.GroupOutput[1] = 100.0f;
    a->Energy.GroupConsumption[1] = 125.0f;
    a->Energy.ConsumptionType[1] = 2;
    Frame();
    EnergyRow* weapons = Panel()->mEnergy->mRows[2];
    EXPECT_FLOAT_EQ(weapons->mLevel, 2.0f);
    EXPECT_FLOAT_EQ(weapons->mButtons[0]->mBand->mValue, 1.0f);
    EXPECT_FLOAT_EQ(weapons->mButtons[1]->mBand->mValue, 0.25f);  // half of the 0.5 band
    EXPECT_FLOAT_EQ(weapons->mButtons[2]->mBand->mValue, 0.0f);
    // A ship with no need in the slot shows nothing rather than dividing by it.
    a->Energy.GroupOutput[1] = 0.0f;
    Frame();
    EXPECT_EQ(weapons->mActual, 0.0f);
    EXPECT_EQ(EnergyLevelFactor(7), 1.0f);
    EXPECT_EQ(EnergyLevelFactor(-1), 1.0f);
}

TEST_F(OwnShipPanelTest, LaunchPermissionsAndBehaviour)
{
    TShip* a = ShipWith({dev::ShardLauncher});
    TShip* b = ShipWith({dev::ShardLauncher});
    a->Devices.First->UDev->Count = 5;
    b->Devices.First->UDev->Count = 7;
    Screen->PickObject(a, false);
    Screen->PickObject(b, true);
    Frame();
    FireSection* fire = Panel()->mFire;
    EXPECT_EQ(fire->mMissileCount, 12);
    EXPECT_EQ(fire->mTorpedoCount, 0);
    EXPECT_TRUE(fire->mMissileButton->IsVisible());
    EXPECT_FALSE(fire->mTorpedoButton->IsVisible());
    // Ships without an AI unit take no part: the button is not active and a click still sets them.
    EXPECT_FALSE(fire->mMissileButton->IsActive());
    fire->mMissileButton->Click();
    EXPECT_EQ(a->Forbid[1], 1);
    EXPECT_EQ(b->Forbid[1], 1);

    BehaviourSection* behaviour = Panel()->mBehaviour;
    behaviour->mButtons[3]->Click();
    EXPECT_EQ(a->PlayerCommandBehaviour, 4);
    EXPECT_EQ(b->PlayerCommandBehaviour, 4);
    EXPECT_TRUE(behaviour->mButtons[3]->IsActive());
    b->PlayerCommandBehaviour = 1;
    EXPECT_FALSE(behaviour->mButtons[3]->IsActive());
    // On a client each ship whose behaviour differs is asked for, and only those.
    FakeSession client(false);
    behaviour->mButtons[3]->Click();
    std::vector<const SentMessage*> requests;
    for (const SentMessage& m : client.Sent)
        if (m.Type() == 3111 && m.Player == ToServer)
            requests.push_back(&m);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(b->PlayerCommandBehaviour, 1) << "the server answers";
}

// Two ships shown, one carrying missiles and one without: the button tells the permission of the ship
// that carries them, as it does for that ship alone (a ship without missiles has no say in it).
TEST_F(OwnShipPanelTest, TheLaunchButtonTellsThePermissionOfTheShipsThatCarryTheWeapons)
{
    RaceAI(0, RelationHostile);
    TShip* carrier = ShipWith({dev::ShardLauncher});
    TShip* escort = ShipWith({dev::PulseLance});
    TShip* second = ShipWith({dev::ShardLauncher});
    for (TShip* s : {carrier, escort, second}) {
        s->AIUnitIndex = Scene->TakeAIUnitIndex();
        ASSERT_TRUE((new TAIUnit())->Init(Scene->RaceAI[0], s));
        ASSERT_NE(s->AIUnit, nullptr);
    }
    carrier->Devices.First->UDev->Count = 6;
    second->Devices.First->UDev->Count = 6;
    carrier->Forbid[1] = 1;  // may launch
    escort->Forbid[1] = 0;
    second->Forbid[1] = 0;
    LaunchButton* missiles = Panel()->mFire->mMissileButton;
    struct Case {
        const char* what;
        std::vector<TShip*> shown;
        bool yes;
    };
    const Case cases[] = {
        {"the carrier alone", {carrier}, true},
        {"the carrier and the escort", {carrier, escort}, true},
        {"the escort and the carrier", {escort, carrier}, true},
        {"two carriers, one forbidden", {carrier, second, escort}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.shown.size(); ++i)
            Screen->PickObject(c.shown[i], i > 0);
        Frame();
        EXPECT_TRUE(missiles->IsVisible());
        EXPECT_EQ(missiles->IsActive(), c.yes);
    }
    // A click with the carrier and the escort shown forbids what the button showed as allowed.
    Screen->PickObject(carrier, false);
    Screen->PickObject(escort, true);
    Frame();
    missiles->Click();
    EXPECT_EQ(carrier->Forbid[1], 0);
    EXPECT_FALSE(missiles->IsActive());
}

TEST_F(OwnShipPanelTest, TitlesCompactModeAndTheScriptsFullPanelFlag)
{
    TShip* a = ShipWith({dev::PulseLance});
    TShip* b = ShipWith({dev::PulseLance});
    Screen->PickObject(a, false);
    Screen->PickObject(b, true);
    EXPECT_EQ(Panel()->mGroupNumber, 0);
    Press('3', GuiModCtrl);
    EXPECT_EQ(Panel()->mGroupNumber, 3);
    Panel()->mHeader->mSwitchButton->Click();
    EXPECT_TRUE(Panel()->mCompact);
    EXPECT_EQ(Panel()->mRect.Bottom, float(Screen->mHeight));
    EXPECT_EQ(Panel()->mEnergy->mOpenState, GuiClosed);
    Panel()->mHeader->mSwitchButton->Click();
    EXPECT_FALSE(Panel()->mCompact);
    Scene->GUIEnable[8] = 0;
    Frame();
    EXPECT_TRUE(Panel()->mCompact);
    EXPECT_EQ(Panel()->mHeader->mSwitchButton->mOpenState, GuiClosed);
    // A ship that leaves the battle leaves the panel.
    Screen->OnShipRemoved(b);
    EXPECT_EQ(std::count(Panel()->mShips.begin(), Panel()->mShips.end(), b), 0);
    // Squadrons selected: the panel and the bar close.
    HudState.Selection.Clear();
    HudState.SelMode = SelSquadrons;
    Screen->RefreshPanels();
    EXPECT_EQ(Panel()->mOpenState, GuiClosed);
    EXPECT_EQ(Bar()->mOpenState, GuiClosed);
}

TEST_F(OwnShipPanelTest, CrewPanelsShowTheCrewWithTheCaptainOnTop)
{
    TShip* ship = ShipWith({dev::PulseLance});
    UNpc* captain = Crew(ship, "Captain", 5);
    UNpc* first = Crew(ship, "First", 2);
    UNpc* second = Crew(ship, "Second", 1);
    ASSERT_EQ(ship->UShipPtr->Captain, captain);
    Screen->PickObject(ship, false);
    OwnShipPanelHeader* header = Panel()->mHeader;
    ASSERT_EQ(header->mNpcCount, 3);
    EXPECT_EQ(header->mNpcPanels[0]->mNpc, first);
    EXPECT_EQ(header->mNpcPanels[1]->mNpc, second);
    EXPECT_EQ(header->mNpcPanels[2]->mNpc, captain);
    EXPECT_EQ(header->mNpcPanels[0]->mOpenState, GuiClosed);
    header->mNpcButton->OnMouseEnter();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(header->mNpcPanels[i]->mOpenState, GuiClosed);
    // Compact without a manual panel: the lowest panel stands at H - 130; the manual panel lifts the
    // column by 90 pixels.
    Panel()->mCompact = 1;
    header->CloseCrewPanels();
    header->ShowCrewPanels();
    EXPECT_EQ(header->mNpcPanels[0]->mRect.Top, float(Screen->mHeight) - 130.0f);
    Press('M');
    Frame();
    EXPECT_EQ(header->mNpcPanels[0]->mRect.Top, float(Screen->mHeight) - 220.0f);
    header->mNpcButton->OnMouseLeave();
    EXPECT_EQ(header->mNpcPanels[0]->mOpenState, GuiClosed);
    // More crew than panels: five members and the captain.
    for (int i = 0; i < 6; ++i)
        Crew(ship, "Extra", 0);
    Screen->PickObject(ship, false);
    header->LayoutHeight();
    EXPECT_EQ(header->mNpcCount, 6);
    EXPECT_EQ(header->mNpcPanels[5]->mNpc, captain);
}

}  // namespace
