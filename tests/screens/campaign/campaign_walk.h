#pragma once
// The campaign walked through its screens on the data set, for tests that check something on every
// screen: the main menu, its new-campaign pop-up and the load screen; the first mission played; the
// star map that waits for the second and its diary; the fleet screen's captain and configuration
// pages; the galaxy and the star map of the system entered from it; the second mission's battle, its
// in-game menu and save screen; and the debriefing of that battle, lost, with both tabs. At each screen
// the walk reaches it calls Sweep with the screen's name; the extras add the screens only some tests
// want.
#include <algorithm>
#include <string>
#include <vector>

#include "astron/views/galaxy_map.h"
#include "campaign_fixture.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/starmap/location_icon.h"
#include "universe/entities/entity.h"

namespace campaign_test {

// What a walk visits beyond the screens every walk sweeps.
struct WalkExtras {
    bool Briefing = false;  // the second mission's briefing, before it is skipped
    bool OtherList = false;  // the star map's other list view (left shown for the rest of the walk)
    bool Places = false;  // every place of each star map the walk shows, selected
    bool FleetModes = false;  // the configuration page's squadrons mode, and a refit pending (Accept and Undo)
    // Every system of the galaxy selected and its star map entered, the home system last; without it
    // only the home system is selected and entered.
    bool EverySystem = false;
    bool DevicePanels = false;  // the battle's device sections ('R') and manual panel ('M')
    bool Options = false;  // the in-game menu's options screen
    bool FirstDebriefing = false;  // the debriefing's way back to the first mission, both its tabs
};

class CampaignWalk : public CampaignRun {
protected:
    // Called on each screen the walk reaches, under a name that tells the screens apart.
    virtual void Sweep(const std::string& where) = 0;

    // The whole walk from the program's start; a fatal failure ends it with the step it happened in.
    void WalkTheCampaign(const WalkExtras& extras)
    {
        Start();
        if (HasFatalFailure())
            return;
        for (auto step : {&CampaignWalk::WalkMainMenu, &CampaignWalk::WalkStarMap, &CampaignWalk::WalkFleet,
                          &CampaignWalk::WalkGalaxy, &CampaignWalk::WalkBattle, &CampaignWalk::WalkDebriefing}) {
            (this->*step)(extras);
            if (HasFatalFailure())
                return;
        }
    }

    size_t PlacesWalked = 0;  // the places selected on every star map, with the extra Places

private:
    void WalkMainMenu(const WalkExtras&)
    {
        Sweep("main menu");
        MainMenuScreen->OnMenuItem(ItemOf("startcampaign"));
        Sweep("new campaign");
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 27, 0));
        MainMenuScreen->OnMenuItem(ItemOf("loadgame"));
        Sweep("load screen");
        CurrentScreen->OnPress({}, 27, 0);
    }

    void WalkStarMap(const WalkExtras& extras)
    {
        PlayFirstMission();
        if (HasFatalFailure())
            return;
        if (extras.Briefing)
            Sweep("briefing");
        SkipBriefing();
        if (HasFatalFailure())
            return;
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        Sweep("star map");
        if (extras.OtherList) {
            map->SetListView(map->mListView == 0 ? 1 : 0);
            Sweep("star map, the other list");
        }
        if (extras.Places) {
            SweepPlaces(map, "star map");
            EXPECT_GE(PlacesWalked, 6u);
        }
        map->OnPress({}, 'D', 0);
        Sweep("diary");
        map->OnPress({}, 'D', 0);
    }

    // The fleet screen from the star map's command bar: the captain page and the configuration; back to
    // the star map.
    void WalkFleet(const WalkExtras& extras)
    {
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        map->mCmdBar->OnCommand(5);
        auto* fleet = GuiCast<GSFleet>(CurrentScreen);
        ASSERT_NE(fleet, nullptr);
        fleet->SetPage(0);
        Sweep("fleet: captain");
        fleet->SetPage(1);
        Sweep("fleet: configuration");
        if (extras.FleetModes) {
            fleet->mSlots->SetMode(1);
            Sweep("fleet: configuration, squadrons");
            fleet->mSlots->SetMode(0);
            fleet->mSlots->MarkChanged();
            ASSERT_EQ(fleet->mSlots->mSlotPanel->mButtons[2]->mOpenState, GuiOpen);
            Sweep("fleet: configuration, a refit pending");
            fleet->mSlots->Undo();
        }
        fleet->mBack->OnClick();
    }

    // The galaxy from the star map's command bar, its systems selected; a double click on a system
    // flies into it. The home system is entered last, and the walk goes on from its star map.
    void WalkGalaxy(const WalkExtras& extras)
    {
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        UEntity* home = State->CurrentSystem;
        map->mCmdBar->OnCommand(7);
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSGalaxy>(CurrentScreen) != nullptr; }, 100));
        Sweep("galaxy");
        auto* galaxy = GuiCast<GSGalaxy>(CurrentScreen);
        std::vector<UEntity*> systems;
        if (extras.EverySystem) {
            for (GalaxySystemIcon* icon : galaxy->mIcons)
                if (icon && icon->mOpenState == GuiOpen) {
                    icon->OnPress({0, 0}, GuiButtonLeft, GuiModLeft);
                    Sweep("galaxy: a system");
                    if (icon->mStar && icon->mStar->System != home)
                        systems.push_back(icon->mStar->System);
                }
            EXPECT_GE(systems.size(), 4u) << "every system the galaxy shows but the home one";
        } else {
            GalaxySystemIcon* icon = IconOf(galaxy, home);
            ASSERT_NE(icon, nullptr);
            icon->OnPress({0, 0}, GuiButtonLeft, GuiModLeft);
            Sweep("galaxy: the home system");
        }
        systems.push_back(home);
        for (UEntity* system : systems) {
            galaxy = GuiCast<GSGalaxy>(CurrentScreen);
            ASSERT_NE(galaxy, nullptr);
            GalaxySystemIcon* target = IconOf(galaxy, system);
            ASSERT_NE(target, nullptr) << system->Name();
            target->OnDoubleClick({0, 0}, GuiButtonLeft, GuiModLeft);
            ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300)) << system->Name();
            for (int i = 0; i < 20; ++i)
                game->Update(0.1f);
            map = GuiCast<GSStarMap>(CurrentScreen);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(State->CurrentSystem, system);
            if (extras.Places)
                SweepPlaces(map, std::string("star map of ") + system->Name());
            if (system == home)
                break;
            map->mCmdBar->OnCommand(7);
            ASSERT_TRUE(RunUntil([&] { return GuiCast<GSGalaxy>(CurrentScreen) != nullptr; }, 100));
        }
    }

    // The second mission's battle from the star map's 'M', its in-game menu and the save screen.
    void WalkBattle(const WalkExtras& extras)
    {
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->OnPress({}, 'M', 0));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);  // the battle's panels open
        Sweep("battle");
        if (extras.DevicePanels) {
            EXPECT_TRUE(CurrentScreen->OnPress({}, 'R', 0));
            Sweep("battle: device sections");
            EXPECT_TRUE(CurrentScreen->OnPress({}, 'M', 0));
            Sweep("battle: manual panel");
        }
        GuiCast<GSCommon>(CurrentScreen)->OpenIngameMenu();
        Sweep("in-game menu");
        if (extras.Options) {
            GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("options");
            Sweep("options");
            CurrentScreen->OnPress({}, 27, 0);
            game->Update(0.1f);
            ASSERT_NE(GuiCast<GSCommon>(CurrentScreen), nullptr);
            GuiCast<GSCommon>(CurrentScreen)->OpenIngameMenu();
        }
        GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
        Sweep("save screen");
        CurrentScreen->OnPress({}, 27, 0);
    }

    // The battle lost by the mission's script; its debriefing with both tabs.
    void WalkDebriefing(const WalkExtras& extras)
    {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchLost", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);  // the screen's opening
        Sweep("debriefing: statistics");
        debriefing->SelectTab(1);
        Sweep("debriefing: accomplishments");
        if (extras.FirstDebriefing) {
            debriefing->Previous();
            Sweep("debriefing: the first mission");
            debriefing->SelectTab(0);
            Sweep("debriefing: the first mission's statistics");
        }
    }

    // The galaxy's shown icon of the system; none when it shows no such system.
    static GalaxySystemIcon* IconOf(GSGalaxy* galaxy, UEntity* system)
    {
        GalaxySystemIcon* found = nullptr;
        for (GalaxySystemIcon* icon : galaxy->mIcons)
            if (icon && icon->mOpenState == GuiOpen && icon->mStar && icon->mStar->System == system)
                found = icon;
        return found;
    }

    // Every place the star map offers (the rows of both list views, the icons), selected and swept: the
    // information panel shows it.
    void SweepPlaces(GSStarMap* map, const std::string& system)
    {
        std::vector<UEntity*> places;
        auto offer = [&places](UEntity* e) {
            if (e && std::find(places.begin(), places.end(), e) == places.end())
                places.push_back(e);
        };
        for (const bool tactical : {false, true}) {
            map->mObjectPanel->mList->mTactical = tactical;
            map->mObjectPanel->mList->Rebuild();
            for (int i = 0; i < map->mObjectPanel->mList->Count(); ++i)
                offer(static_cast<StarMapObjectItem*>(map->mObjectPanel->mList->Item(i))->mObject);
        }
        map->mObjectPanel->mList->mTactical = true;
        map->mObjectPanel->mList->Rebuild();
        for (LocationIcon* icon : map->mLocIcons)
            offer(icon->mObject);
        EXPECT_GE(places.size(), 3u) << system;
        for (UEntity* place : places) {
            map->SelectObject(place, false);
            Sweep(system + ": " + place->Name());
        }
        PlacesWalked += places.size();
    }
};

}  // namespace campaign_test
