// The objectives panel: it holds the battle still while open and gives back the pause it found, puts
// the tutorial page away until it closes, lists the mission's visible objectives under their headers
// (primary ones above the secondary header whatever their order), the battle's dialogs newest first
// (a long log stays bounded) and the tutorial pages, and types its page caption out.
#include <memory>

#include "../hud_fixture.h"
#include "hud/objectives/objectives_panel.h"
#include "newgui/windows/tutorial_window.h"
#include "script/text/dialog_manager.h"
#include "universe/entities/mission.h"

namespace {

// Dialogs played while a battle runs go to the battle's log.
struct BattleHost : DialogHost {
    bool BattleRunning() override { return true; }
};

class ObjectivesPanelTest : public HudTest {
protected:
    ObjectivesPanelTest()
    {
        Scene->GUIEnable[6] = 1;
        Panel = Screen->mObjectives;
        MissionDialogs.ForgetAll();
        TutorialStore.Clear();
        cDialogManager::SetHost(&Host);
    }
    ~ObjectivesPanelTest() override
    {
        MissionDialogs.ForgetAll();
        TutorialStore.Clear();
        cDialogManager::SetHost(nullptr);
    }
    BattleHost Host;

    // A mission in the slot with objectives {id, primary, state}, made the active one.
    UMission* Mission(int slot, std::initializer_list<MissionObjective> objectives)
    {
        auto* m = new UMission(*U);
        m->Id = slot;
        m->Objectives.assign(objectives);
        delete U->Missions[slot];
        U->Missions[slot] = m;
        U->ActiveMission = m;
        return m;
    }

    // The objectives page as texts: headers by their text, objectives as "#id".
    std::vector<std::string> ObjectivesPage() const
    {
        std::vector<std::string> out;
        for (GuiListItem* item : Panel->mLists[0]->mItems) {
            if (item->IsA(ObjectiveItem::TypeId()))
                out.push_back("#" + std::to_string(static_cast<ObjectiveItem*>(item)->mId));
            else if (item->IsA(ObjectiveHeaderItem::TypeId()))
                out.push_back(static_cast<ObjectiveHeaderItem*>(item)->mText);
        }
        return out;
    }

    ObjectivesPanel* Panel = nullptr;
};

TEST_F(ObjectivesPanelTest, OpeningHoldsTheBattleAndClosingGivesBackThePauseItFound)
{
    for (uint8_t before : {0, 1}) {
        Scene->Pause = before;
        Screen->ToggleObjectives();
        EXPECT_TRUE(Screen->ObjectivesOpen());
        EXPECT_EQ(Scene->Pause, 1);
        // Space does not let the battle run under the panel.
        Press(' ');
        Release(' ');
        EXPECT_EQ(Scene->Pause, 1);
        Screen->ToggleObjectives();
        EXPECT_FALSE(Screen->ObjectivesOpen());
        EXPECT_EQ(Scene->Pause, before);
    }
}

// Leaving the battle through the in-game menu (to the main menu, a restart or a loaded game: the
// battle's scene goes) leaves nothing for the next battle: the panel closed and empty, the next
// battle running as it starts, the HUD as a fresh battle has it. Coming back to the same battle
// from the menu keeps the panel.
TEST_F(ObjectivesPanelTest, LeavingTheBattleFromTheMenuLeavesNothingForTheNext)
{
    Mission(3, {{1, true, 0}});
    Scene->Pause = 1;  // the player paused the first battle
    Screen->ToggleObjectives();
    ASSERT_TRUE(Screen->ObjectivesOpen());
    HudState.OSLSort = 0;
    HudState.ShowOwnShipPanel = 1;
    // Options and back: the same battle, the panel still open over it.
    Screen->OpenIngameMenu();
    Screen->Hide();
    Screen->Show();
    EXPECT_TRUE(Screen->ObjectivesOpen());
    // Main menu, then the next battle.
    Screen->OpenIngameMenu();
    Screen->Hide();
    Scene.reset();
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    Scene->GUIEnable[6] = 1;
    Screen->SetScene(Scene.get());
    Screen->Show();
    EXPECT_EQ(TacticalReturnState, 0);
    EXPECT_FALSE(Screen->ObjectivesOpen());
    EXPECT_TRUE(ObjectivesPage().empty());
    EXPECT_EQ(Scene->Pause, 0);
    EXPECT_EQ(HudState.OSLSort, 2) << "the fresh battle's sort key";
    EXPECT_EQ(HudState.ShowOwnShipPanel, 0);
    Screen->Update(0.01f);
    // Opening and closing the panel in the new battle gives back its own pause.
    Screen->ToggleObjectives();
    Screen->ToggleObjectives();
    EXPECT_EQ(Scene->Pause, 0);
}

TEST_F(ObjectivesPanelTest, OpensOnlyWhenTheMissionAllowsAndClosesWhenItTakesThePanelAway)
{
    Scene->GUIEnable[6] = 0;
    Screen->ToggleObjectives();
    EXPECT_FALSE(Screen->ObjectivesOpen());
    Scene->GUIEnable[6] = 1;
    Press('O');
    Release('O');
    EXPECT_TRUE(Screen->ObjectivesOpen());
    Scene->GUIEnable[6] = 0;
    Screen->Update(0.01f);
    EXPECT_FALSE(Screen->ObjectivesOpen());
    EXPECT_EQ(Scene->Pause, 0);
}

TEST_F(ObjectivesPanelTest, AnOpenTutorialPageIsPutAwayAndComesBack)
{
    Screen->mTutorialWnd->Open(false);
    Panel->Open();
    EXPECT_EQ(Screen->mTutorialWnd->mOpenState, GuiClosed);
    Panel->mTabs[3]->Click();  // the close button
    EXPECT_FALSE(Panel->IsOpen());
    EXPECT_NE(Screen->mTutorialWnd->mOpenState, GuiClosed);
}

TEST_F(ObjectivesPanelTest, VisibleObjectivesAreListedPrimaryAboveTheSecondaryHeader)
{
    UMission* m = Mission(7, {{1, 0, 0}, {2, 1, -1}, {3, 0, 1}});
    Panel->Open();
    // A missing text shows its id; the hidden objective 2 is not there.
    EXPECT_EQ(ObjectivesPage(), (std::vector<std::string>{"debcap_Primary", "debcap_Secondary", "#1", "#3"}));
    EXPECT_EQ(static_cast<ObjectiveItem*>(Panel->mLists[0]->Item(2))->mText, "Objective_7_1");
    // A primary objective that becomes visible goes above the secondary header; states follow.
    m->Objectives[1].State = 0;
    m->Objectives[0].State = 2;
    Screen->Update(0.01f);
    EXPECT_EQ(ObjectivesPage(), (std::vector<std::string>{"debcap_Primary", "#2", "debcap_Secondary", "#1", "#3"}));
    EXPECT_EQ(static_cast<ObjectiveItem*>(Panel->mLists[0]->Item(3))->mState, 2);
    Panel->Close();

    // Another mission: only its objectives.
    Mission(8, {{5, 1, 0}});
    Panel->Open();
    EXPECT_EQ(ObjectivesPage(), (std::vector<std::string>{"debcap_Primary", "#5"}));
}

TEST_F(ObjectivesPanelTest, ThePageCaptionIsTypedOutAfterEachPageChange)
{
    Panel->Open();
    Panel->mTabs[1]->Click();
    EXPECT_EQ(Panel->mPage, 1);
    EXPECT_EQ(Panel->mShownCaption, "taccap_OBJP_MessageLog");
    EXPECT_EQ(Panel->mRevealed, 1);
    for (int i = 0; i < 3; ++i)
        Screen->Update(0.051f);
    EXPECT_EQ(Panel->mRevealed, 4);
    Screen->Update(10.0f);
    EXPECT_EQ(Panel->mRevealed, int(Panel->mShownCaption.size()));
    Panel->mTabs[2]->Click();
    EXPECT_EQ(Panel->mRevealed, 1);
}

TEST_F(ObjectivesPanelTest, TheLogListsTheNewestDialogsFirstAndStaysBounded)
{
    DialogDef def;
    def.Text = "Raiders sighted";
    auto play = [&](int npc) {
        auto d = std::make_unique<DialogInstance>();
        d->Def = &def;
        d->Npc = npc;
        MissionDialogs.Queue(std::move(d));
        MissionDialogs.Update(1000.0f);  // it plays and ends
        MissionDialogs.Update(1000.0f);
    };
    play(-1);
    ASSERT_EQ(MissionDialogs.History(true).size(), 1u);
    Panel->Open();
    Panel->SetPage(1);
    ASSERT_EQ(Panel->mLists[1]->Count(), 1);
    auto* first = static_cast<MessageLogItem*>(Panel->mLists[1]->Item(0));
    EXPECT_EQ(first->mCaption, "???");
    EXPECT_EQ(first->mText, "Raiders sighted");
    def.Text = "More of them";
    for (int i = 0; i < 3 * ObjectivesPanel::MaxLogItems; ++i)
        play(-1);
    Screen->Update(0.01f);
    EXPECT_EQ(Panel->mLists[1]->Count(), ObjectivesPanel::MaxLogItems);
    // The newest at the top: the first message has left the bottom.
    for (GuiListItem* item : Panel->mLists[1]->mItems)
        EXPECT_EQ(static_cast<MessageLogItem*>(item)->mText, "More of them");
    TutorialStore.Add("", "tut_text");
    Screen->Update(0.01f);
    Panel->SetPage(2);
    Screen->Update(0.01f);
    ASSERT_EQ(Panel->mLists[2]->Count(), 1);
    EXPECT_EQ(static_cast<TutorialItem*>(Panel->mLists[2]->Item(0))->mText, "tut_text");
}

}  // namespace
