/*
 * Fills the main menu from the universe's entries and has the debug console execute the line of
 * the chosen item. Some of those lines come back here through the console hooks, whose static
 * functions reach the current screen by MainMenuScreen, so they can be registered before a menu
 * exists. A campaign pop-up passes through two slots: mPopup while in use, then mClosedPopup until
 * it is deleted, so that it does not die inside the event that closed it. With a mission panel,
 * the first entry stays hidden until a mission is selected there.
 */
#include "screens/menu/gsmp_menu.h"

#include "basic/core/log.h"
#include "game/flow/console_commands.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/windows/message_box.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/debug_console.h"
#include "script/text/text_table.h"
#include "universe/universe.h"

GSMP_Menu* MainMenuScreen = nullptr;

GSMP_Menu::GSMP_Menu(GuiEventQueue* queue) : GSMenuBase(queue, "GSMP_Menu")
{
    MainMenuScreen = this;
    const size_t entries = TheUniverse ? TheUniverse->MainMenu.size() : 0;
    if (entries > size_t(MaxItems))
        LogPrint("The main menu has %zu entries: the first %d are shown", entries, MaxItems);
    // With two entries more than MaxItems the count stops at MaxItems and the last two get no
    // caption; without a universe it is 0 and the loop does nothing.
    mItemCount = int(entries > size_t(MaxItems) ? MaxItems : entries);
    for (int i = 0; i < mItemCount; ++i)
        mItemCaptions[i].AssignCStr(TheUniverse->MainMenu[size_t(i)].Text.c_str());
    if (TheUniverse && TheUniverse->HasTitle)
        mTitleText.AssignCStr(TextTable.Find(TheUniverse->Title.c_str()));
    mLeftMode = 1;
    mLeftCaptions[0].AssignCStr(TextTable.Find("mpcap_BtnOptions"));
    mLeftTooltipIds[0].AssignCStr("mpmsc_options_buttons");
    mRightMode = 1;
    mRightCaptions[0].AssignCStr(TextTable.Find("mpcap_BtnQuit"));
    mRightTooltipIds[0].AssignCStr("mpmsc_back_buttons");
    Refresh();
    LogPrint("Main menu: %d entries", mItemCount);
    // A modification whose first entry starts its missions lists them in a panel; the entry shows
    // once a mission is chosen.
    const MainMenuEntry* first = EntryOf(0);
    if (first && first->Line.find("startmodmission") != std::string::npos) {
        ShowButton(0, false);
        mMissionPanel = new ModMissionPanel(this);
    }
}

GSMP_Menu::~GSMP_Menu()
{
    delete mPopup;
    delete mClosedPopup;
    // A newer menu may already have put itself in the pointer; clearing it regardless would cut
    // the console commands off from that menu.
    if (MainMenuScreen == this)
        MainMenuScreen = nullptr;
}

void GSMP_Menu::DropPopup()
{
    if (!mPopup)
        return;
    // The member is emptied before Close, so a closing event raised by that call no longer matches
    // mPopup in OnNotify and cannot start a second drop.
    GuiPopup* popup = mPopup;
    mPopup = nullptr;
    if (popup->IsOpen())
        popup->Close(false);
    // The slot holds one pop-up: if a second is dropped before an update has emptied it, the
    // earlier one is deleted here rather than leaked.
    delete mClosedPopup;
    mClosedPopup = popup;
    ShowButtons(true);
    // ShowButtons has just brought back the first entry too, which must stay hidden while the
    // panel has no mission selected.
    if (mMissionPanel && !mMissionPanel->mSelected)
        ShowButton(0, false);
}

void GSMP_Menu::OnUpdate(float dt, bool beforeChildren)
{
    // Deleting comes before the check below, so a pop-up dropped by that check survives this pass
    // and goes in the next one.
    if (beforeChildren && mClosedPopup) {
        delete mClosedPopup;
        mClosedPopup = nullptr;
    }
    // A pop-up closed by its close button tells nobody: it is dropped as one that reported closing,
    // so the menu's items come back.
    if (beforeChildren && mPopup && !mPopup->IsOpen())
        DropPopup();
    GSMenuBase::OnUpdate(dt, beforeChildren);
}

bool GSMP_Menu::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    if (!mPopup || !mPopup->IsOpen())
        return GSMenuBase::OnPress(p, key, modifiers);
    // The low byte is the key code: 0x10D gives 0x0D, which is 13, Enter. The pop-up still
    // receives the whole value.
    const uint32_t code = key & 0xFF;
    if (code != 13 && code != 27 && code != 38 && code != 40)
        return false;
    if (auto* start = GuiCast<StartCampaignPopup>(mPopup))
        return start->HandleKey(key);
    if (auto* resume = GuiCast<ContinueCampaignPopup>(mPopup))
        return resume->HandleKey(key);
    return false;
}

bool GSMP_Menu::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == PopupClosedEvent() && mPopup && sender == static_cast<GuiObject*>(mPopup)) {
        DropPopup();
        return true;
    }
    if (id == CampaignItemClickedEvent() || id == CampaignItemDoubleClickedEvent()) {
        auto* resume = mPopup ? GuiCast<ContinueCampaignPopup>(mPopup) : nullptr;
        auto* item = reinterpret_cast<GuiListItem*>(data);
        if (resume && item && item->mList == resume->mList) {
            resume->SelectItem(static_cast<CampaignListItem*>(item));
            // The row is selected first, then the pop-up is told that its bar reported OK, so a
            // double click takes the same path as the button.
            if (id == CampaignItemDoubleClickedEvent())
                resume->OnNotify(resume->mBar, PopupOkEvent(), reinterpret_cast<intptr_t>(resume->mBar));
        }
        return true;
    }
    if (id == MissionItemClickedEvent() || id == MissionItemDoubleClickedEvent()) {
        auto* item = reinterpret_cast<GuiListItem*>(data);
        if (!mMissionPanel || !item || item->mList != mMissionPanel->mList)
            return false;
        mMissionPanel->SelectMission(static_cast<ModMissionItem*>(item));
        if (id == MissionItemDoubleClickedEvent())
            mMissionPanel->StartSelected();
        return true;
    }
    return GSMenuBase::OnNotify(sender, id, data);
}

void GSMP_Menu::OnButton(int index)
{
    if (index == 0) {
        if (TheGameState)
            TheGameState->SetMode(ModeOptions, true);
    } else if (index == 2) {
        if (TheGame)
            TheGame->Quit();
    }
}

const MainMenuEntry* GSMP_Menu::EntryOf(int index)
{
    // The empty test must precede the clamp, since size() - 1 would wrap round on an empty list.
    // With 3 entries, index 5 becomes min(5, 2) = 2.
    if (!TheUniverse || TheUniverse->MainMenu.empty() || index < 0)
        return nullptr;
    const auto& list = TheUniverse->MainMenu;
    return &list[std::min(size_t(index), list.size() - 1)];
}

void GSMP_Menu::OnMenuItem(int index)
{
    if (const MainMenuEntry* entry = EntryOf(index)) {
        LogPrint("Main menu: \"%s\" runs \"%s\"", entry->Text.c_str(), entry->Line.c_str());
        DebugConsole::Execute(entry->Line.c_str());
    }
}

void GSMP_Menu::OpenStartCampaign()
{
    if (!MainMenuScreen || RefuseWithoutCampaign())
        return;
    MainMenuScreen->DropPopup();
    // The pointer is stored before Open, so an event raised while opening already finds the pop-up
    // in mPopup.
    MainMenuScreen->mPopup = new StartCampaignPopup(MainMenuScreen);
    MainMenuScreen->mPopup->Open(false);
}

void GSMP_Menu::OpenContinueCampaign()
{
    if (!MainMenuScreen || RefuseWithoutCampaign())
        return;
    MainMenuScreen->DropPopup();
    MainMenuScreen->mPopup = new ContinueCampaignPopup(MainMenuScreen);
    MainMenuScreen->mPopup->Open(false);
}

void GSMP_Menu::StartModMission()
{
    if (MainMenuScreen && MainMenuScreen->mMissionPanel)
        MainMenuScreen->mMissionPanel->StartSelected();
}

void RegisterMenuConsoleCommands()
{
    // The console words "startcampaign", "continuecampaign" and "startmodmission" call these.
    ConsoleGameHooks.StartCampaign = GSMP_Menu::OpenStartCampaign;
    ConsoleGameHooks.ContinueCampaign = GSMP_Menu::OpenContinueCampaign;
    ConsoleGameHooks.StartModMission = GSMP_Menu::StartModMission;
}
