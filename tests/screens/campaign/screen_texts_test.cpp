// No screen shows a text ID in place of its text: the campaign is walked through its screens on the
// data set (the main menu and its pop-ups, the options and load screens, the briefing, the star map
// with every place of the system selected and its diary open, the galaxy with every system selected
// and every system's star map with every place selected, the fleet screen's pages, the battle with
// its device sections, manual panel, in-game menu and save screen, and the debriefing's tabs after a
// won and a lost mission), each screen laid out, drawn and asked for its widgets' texts and tooltips. The text table records every ID that was looked up and not found; none may be, and
// no widget's text or tooltip may be an ID itself.
#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "astron/views/galaxy_map.h"
#include "campaign_fixture.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/starmap/location_icon.h"
#include "universe/entities/entity.h"

using campaign_test::CampaignRun;

namespace {

// A text that is a text ID rather than words: letters, digits, "_", "-" and "/" without a blank, with
// at least one "_" ("FLTNPC_1", "mpcctt_face", "MEDAL_DESC_01", "/DEV_COREREACTOR").
bool LooksLikeId(const std::string& text)
{
    if (text.size() < 4 || text.find('_') == std::string::npos)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '/')
            return false;
    return true;
}

class ScreenTexts : public CampaignRun {
protected:
    void SetUp() override
    {
        CampaignRun::SetUp();
        TextTable.RecordMisses(true);
    }
    void TearDown() override
    {
        TextTable.RecordMisses(false);
        CampaignRun::TearDown();
    }
    // The current screen laid out, updated and drawn; every widget's text and tooltip asked for.
    void Sweep(const char* where)
    {
        game->Update(0.1f);
        GSBase* screen = CurrentScreen;
        ASSERT_NE(screen, nullptr) << where;
        screen->PrepareFrame();
        game->RenderFrame();
        std::function<void(GuiWidget*)> visit = [&](GuiWidget* first) {
            for (GuiWidget* c = first; c; c = c->mNext) {
                if (c->mOpenState == GuiOpen) {
                    String text, tip;
                    c->GetText({0, 0}, text);
                    c->GetTooltip({0, 0}, tip);
                    for (const String* s : {&text, &tip})
                        if (s->Text() && LooksLikeId(s->Text()))
                            Shown.insert(std::string(where) + ": " + s->Text());
                }
                visit(c->mChildren->mHead);
            }
        };
        visit(screen->mChildren->mHead);
        Walked.insert(where);
    }
    // The text IDs looked up and not found. A name is looked up too and stands for itself when the
    // table has no text for it ("Tessaly", "Ast.001"); an ID is what has an underscore (the "/" forms
    // of definition names too: "/dev_corereactor"), or the information and details prefixes.
    static bool IsTextId(const std::string& id)
    {
        if (id.empty())
            return false;
        return id.find('_') != std::string::npos || id.rfind("inf", 0) == 0 || id.rfind("dtl", 0) == 0;
    }
    // Every place the star map offers (the rows of both list views, the icons), selected: the
    // information panel shows its text.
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
            Sweep((system + ": " + place->Name()).c_str());
        }
        PlacesWalked += places.size();
    }
    size_t PlacesWalked = 0;
    void ExpectNoIds()
    {
        std::string missed;
        for (const std::string& id : TextTable.Misses())
            if (IsTextId(id))
                missed += " \"" + id + "\"";
        EXPECT_EQ(missed, "") << "texts looked up and not found";
        std::string shown;
        for (const std::string& s : Shown)
            shown += "\n  " + s;
        EXPECT_TRUE(Shown.empty()) << "IDs shown as texts:" << shown;
    }
    std::set<std::string> Shown, Walked;
};

}  // namespace

TEST_F(ScreenTexts, EveryScreenOfTheCampaignFindsEveryTextItAsksFor)
{
    Start();
    Sweep("main menu");
    MainMenuScreen->OnMenuItem(ItemOf("startcampaign"));
    Sweep("new campaign");
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 27, 0));
    MainMenuScreen->OnMenuItem(ItemOf("loadgame"));
    Sweep("load screen");
    CurrentScreen->OnPress({}, 27, 0);

    PlayFirstMission();
    if (HasFatalFailure())
        return;
    Sweep("briefing");
    SkipBriefing();
    if (HasFatalFailure())
        return;
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    Sweep("star map");
    SweepPlaces(map, "star map");
    EXPECT_GE(PlacesWalked, 6u);
    map->OnPress({}, 'D', 0);
    Sweep("diary");
    map->OnPress({}, 'D', 0);

    // The fleet screen's captain and configuration pages.
    map->mCmdBar->OnCommand(5);
    auto* fleet = GuiCast<GSFleet>(CurrentScreen);
    ASSERT_NE(fleet, nullptr);
    fleet->SetPage(0);
    Sweep("fleet: captain");
    fleet->SetPage(1);
    Sweep("fleet: configuration");
    fleet->mBack->OnClick();

    // The galaxy, every system selected; a double click on each system flies into it, and every
    // place of its star map is selected; the home system is entered last.
    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    UEntity* home = State->CurrentSystem;
    map->mCmdBar->OnCommand(7);
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSGalaxy>(CurrentScreen) != nullptr; }, 100));
    auto* galaxy = GuiCast<GSGalaxy>(CurrentScreen);
    Sweep("galaxy");
    std::vector<UEntity*> systems;
    for (GalaxySystemIcon* icon : galaxy->mIcons)
        if (icon && icon->mOpenState == GuiOpen) {
            icon->OnPress({0, 0}, GuiButtonLeft, GuiModLeft);
            Sweep("galaxy: a system");
            if (icon->mStar && static_cast<UEntity*>(icon->mStar->System) != home)
                systems.push_back(icon->mStar->System);
        }
    EXPECT_GE(systems.size(), 4u) << "every system the galaxy shows but the home one";
    systems.push_back(home);
    for (UEntity* system : systems) {
        galaxy = GuiCast<GSGalaxy>(CurrentScreen);
        ASSERT_NE(galaxy, nullptr);
        GalaxySystemIcon* target = nullptr;
        for (GalaxySystemIcon* icon : galaxy->mIcons)
            if (icon && icon->mOpenState == GuiOpen && icon->mStar && icon->mStar->System == system)
                target = icon;
        ASSERT_NE(target, nullptr) << system->Name();
        target->OnDoubleClick({0, 0}, GuiButtonLeft, GuiModLeft);
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300)) << system->Name();
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);
        map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(State->CurrentSystem, system);
        SweepPlaces(map, std::string("star map of ") + system->Name());
        if (system == home)
            break;
        map->mCmdBar->OnCommand(7);
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSGalaxy>(CurrentScreen) != nullptr; }, 100));
    }

    // The battle of the second mission, its in-game menu and save screen; then the debriefing of a
    // lost battle with both tabs.
    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->OnPress({}, 'M', 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
    // The battle's own ship's device sections ('R') and manual panel ('M'): every device button's
    // caption and tooltip.
    for (int i = 0; i < 10; ++i)
        game->Update(0.1f);
    Sweep("battle");
    EXPECT_TRUE(CurrentScreen->OnPress({}, 'R', 0));
    Sweep("battle: device sections");
    EXPECT_TRUE(CurrentScreen->OnPress({}, 'M', 0));
    Sweep("battle: manual panel");
    GuiCast<GSCommon>(CurrentScreen)->OpenIngameMenu();
    Sweep("in-game menu");
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
    Sweep("save screen");
    CurrentScreen->OnPress({}, 27, 0);
    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchLost", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    ASSERT_NE(debriefing, nullptr);
    Sweep("debriefing: statistics");
    debriefing->SelectTab(1);
    Sweep("debriefing: accomplishments");
    debriefing->Previous();
    Sweep("debriefing: the first mission");
    debriefing->SelectTab(0);
    Sweep("debriefing: the first mission's statistics");

    EXPECT_GE(Walked.size(), 20u);
    ExpectNoIds();
}
