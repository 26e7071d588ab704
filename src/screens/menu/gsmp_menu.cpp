#include "screens/menu/gsmp_menu.h"

#include "basic/core/log.h"
#include "game/flow/console_commands.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/windows/message_box.h"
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
}

GSMP_Menu::~GSMP_Menu()
{
    if (MainMenuScreen == this)
        MainMenuScreen = nullptr;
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

namespace {

// The campaign pop-ups are not built yet: the menu stays as it was and says so in its message box.
void PopupMissing(const char* what)
{
    if (!MainMenuScreen)
        return;
    LogPrint("The %s is not built yet: the main menu stays as it was", what);
    if (MainMenuScreen->mMessageBox)
        MainMenuScreen->mMessageBox->Show(TextTable.Find("msg_campaign_notavailable"), MessageBoxWnd::SetOK);
}

}  // namespace

void GSMP_Menu::OpenStartCampaign() { PopupMissing("start-campaign pop-up"); }

void GSMP_Menu::OpenContinueCampaign() { PopupMissing("continue-campaign pop-up"); }

void GSMP_Menu::StartModMission() { PopupMissing("mission panel"); }

void RegisterMenuConsoleCommands()
{
    // The console words "startcampaign", "continuecampaign" and "startmodmission" call these.
    ConsoleGameHooks.StartCampaign = GSMP_Menu::OpenStartCampaign;
    ConsoleGameHooks.ContinueCampaign = GSMP_Menu::OpenContinueCampaign;
    ConsoleGameHooks.StartModMission = GSMP_Menu::StartModMission;
}
