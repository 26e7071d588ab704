/*
 * Lets a player fill in the values of a server to host and starts it. BuildMenu fills the fields
 * from Settings once, and from then on the widgets hold the values until StartServer checks the
 * passwords, writes everything back and asks the game state to start. OnUpdate keeps the start
 * item in step with the fields' validity. While the client options pop-up is open the fields are
 * hidden: their visibility is saved before it opens and restored by the notification of its
 * closing.
 */
#include "screens/multiplayer/startserver/gsmp_start_server.h"

#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "game/network/server.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/text_ids.h"
#include "newgui/windows/chat_history.h"
#include "screens/multiplayer/client_options_popup.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/popups/gui_popup.h"
#include "script/text/text_table.h"

GSMP_StartServer* StartServerScreen = nullptr;

namespace {

constexpr uint32_t ServerFrameLine = 0xFF5C84AE;

// Both password fields get the same rules, so what is typed into the first can be repeated in the
// second.
void AllowPasswordCharacters(GuiValueEditor* field)
{
    field->mCharSet.Clear();
    field->mCharSet.Allow(" abcdefghijklmnopqrstuvwxyz1234567890_");
    field->mParams.mUpperCase = 0;
    field->mMaskChar = '#';
}

}  // namespace

GSMP_StartServer::GSMP_StartServer(GuiEventQueue* queue) : GSMenuBase(queue, "GSMP_StartServer")
{
    // Runs when the screen is made, so a later showing of the kept screen leaves the chat history
    // alone.
    ChatHistory.Clear();
    mItemCount = 2;
    mItemCaptions[0].AssignCStr(TextTable.Get("mpcap_StartServerMMI"));
    mItemTooltipIds[0].AssignCStr("mpsssc_startsr_buttons");
    mItemCaptions[1].AssignCStr(TextTable.Get("mpcap_MultiplayerOptions"));
    mItemTooltipIds[1].AssignCStr("mpsssc_mpop_buttons");
    mTitleText.AssignCStr(TextTable.Get("mpcap_StartServerTitle"));
    mLeftMode = 1;
    mLeftCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnOptions"));
    mLeftTooltipIds[0].AssignCStr("mpmsc_options_buttons");
    mRightMode = 1;
    mRightCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnBack"));
    mRightTooltipIds[0].AssignCStr("mpsssc_back_buttons");
    // Comes last, once the captions, tooltips and modes above are set.
    Refresh();
}

GSMP_StartServer::~GSMP_StartServer()
{
    // The global may already point to another screen, so it is cleared just when it names this
    // one.
    if (StartServerScreen == this)
        StartServerScreen = nullptr;
    delete mLines;
}

GSMP_StartServer* GSMP_StartServer::ShowScreen()
{
    GameOptionsListStale = true;
    // The pointer is set before registering, and a later call finds the screen and merely
    // activates it, with the typed values intact.
    if (!StartServerScreen) {
        StartServerScreen = new GSMP_StartServer(GuiGameQueue());
        RegisterScreen(StartServerScreen);
    }
    StartServerScreen->Activate(false);
    return StartServerScreen;
}

void GSMP_StartServer::BuildFrame()
{
    GSMenuBase::BuildFrame();
    // Made once and kept through rebuilds; BuildMenu sets points on it without a null test, so the
    // frame has to be built before the menu.
    if (!mLines)
        mLines = new GuiQuads(false, 6, GuiLineList);
}

void GSMP_StartServer::Layout()
{
    GSMenuBase::Layout();
    mBack.Set({mContent.Left + 4, mContent.Top + 4, mContent.Right - 4, mContent.Bottom - 4}, ServerFrameLine,
              0xBF000000);
}

void GSMP_StartServer::BuildMenu()
{
    GSMenuBase::BuildMenu();
    if (mServerType)
        return;  // built once: the fields keep what the player typed
    const GuiRect inset{mContent.Left + 20, mContent.Top + 20, mContent.Right - 20, mContent.Bottom - 20};
    // A block 400 wide, centred and rounded down to a whole coordinate: an inset from 20 to 1004
    // has its middle at 512, so the block runs from 312 to 712.
    const float left = std::floor((inset.Left + inset.Right) / 2 - 200), right = left + 400;
    float top = inset.Top;
    // Hands out the next row and moves top below it with a gap of 6, so the order of the calls is
    // the order on the screen. The eight rows, seven of 18 and one of 100, move top by 274 in
    // total.
    auto row = [&](float height) {
        const GuiRect r{left, top, right, top + height};
        top += height + 6;
        return r;
    };
    const float caption = 240;
    mServerType = new GuiCombo(this, row(18), int(400 - caption), TextTable.Get("mpcap_ss_ServerType"), false, nullptr);
    mServerType->AddItem(TextTable.Get("mpcap_SS_SrvLocal"));
    mServerType->AddItem(TextTable.Get("mpcap_SS_SrvInternet"));
    mServerType->SetSelected(Settings.Multiplay_HostInternet ? 1 : 0);
    SetCaptionAndTooltip(mServerType, "mpsssc_styp_box");

    mName = GuiValueEditor::TextField(this, row(18), TextTable.Get("mpcap_ss_ServerName"), false, nullptr,
                                      400 - caption, 1, 30);
    mName->mCharSet.Clear();
    mName->mCharSet.Allow(" abcdefghijklmnopqrstuvwxyz_");
    // The character set is a table by single-byte code, so the letters outside ASCII are admitted
    // by number: the range 0xE0 to 0xFF and 0xB8.
    for (int code = 0xE0; code <= 0xFF; ++code)
        mName->mCharSet.Set(uint8_t(code), true);
    mName->mCharSet.Set(0xB8, true);
    mName->mParams.mUpperCase = 0;
    mName->SetText(Settings.Multiplay_HostName);
    SetCaptionAndTooltip(mName, "mpsssc_srname_box");

    mDescription = GuiValueEditor::TextField(this, row(100), TextTable.Get("mpcap_ss_ServerDesc"), false, nullptr,
                                             400 - caption, 0, 200);
    mDescription->mParams.mUpperCase = 0;
    mDescription->mParams.mMultiLine = 1;
    mDescription->SetText(Settings.Multiplay_HostDescr);
    SetCaptionAndTooltip(mDescription, "mpsssc_srdesc_box");

    // There is no separate setting for the use of a password: a stored password that is not empty
    // means it is in use.
    const bool hasPassword = Settings.Multiplay_HostPassword[0] != 0;
    mUsePassword = new GuiCombo(this, row(18), int(400 - caption), TextTable.Get("mpcap_ss_UsePwd"), false, nullptr);
    mUsePassword->AddItem(TextTable.Get("mpcap_Disabled"));
    mUsePassword->AddItem(TextTable.Get("mpcap_Enabled"));
    mUsePassword->SetSelected(hasPassword ? 1 : 0);
    SetCaptionAndTooltip(mUsePassword, "mpsssc_passprot_box");

    mPassword =
        GuiValueEditor::TextField(this, row(18), TextTable.Get("mpcap_ss_Pwd"), false, nullptr, 400 - caption, 0, 30);
    AllowPasswordCharacters(mPassword);
    mPassword->SetText(Settings.Multiplay_HostPassword);
    mPassword->SetVisible(hasPassword);
    SetCaptionAndTooltip(mPassword, "mpsssc_pass_box");
    mConfirm =
        GuiValueEditor::TextField(this, row(18), TextTable.Get("mpcap_ss_Pwd2"), false, nullptr, 400 - caption, 0, 30);
    AllowPasswordCharacters(mConfirm);
    mConfirm->SetText(Settings.Multiplay_HostPassword);
    mConfirm->SetVisible(hasPassword);
    SetCaptionAndTooltip(mConfirm, "mpsssc_passcomf_box");

    // The two numbers take short boxes at the block's right (their captions as wide as the others').
    const GuiRect portRow = row(18);
    mPort =
        GuiValueEditor::Numeric(this, portRow, TextTable.Get("mpcap_ss_PortNum"), true, nullptr, 80, 1, 65535, false);
    // A stored port of 0 means that none was chosen: the box then shows 2302 with its check box
    // unticked, and StartServer stores 0 again unless the host ticks it.
    mPort->SetValue(Settings.Multiplay_Port > 0 ? Settings.Multiplay_Port : 2302);
    if (mPort->mCheckBox)
        mPort->mCheckBox->SetTicked(Settings.Multiplay_Port > 0);
    SetCaptionAndTooltip(mPort, "mpsssc_portno_box");
    const GuiRect playersRow = row(18);
    mMaxPlayers = GuiValueEditor::Numeric(this, playersRow, TextTable.Get("mpcap_ss_MaxPlayers"), false, nullptr, 80, 2,
                                          12, false);
    mMaxPlayers->SetValue(Settings.Multiplay_HostMaxPlayers);
    SetCaptionAndTooltip(mMaxPlayers, "mpsssc_maxpl_box");

    // SaveWidgetStates and RestoreWidgetStates go through this list without null tests, so a new
    // field must be added here and OptionCount raised with it.
    GuiWidget* options[OptionCount] = {mServerType, mName,    mDescription, mUsePassword,
                                       mPassword,   mConfirm, mPort,        mMaxPlayers};
    for (int i = 0; i < OptionCount; ++i)
        mOptions[i] = options[i];
    // Three separate lines, two points each: the left side, the right side and the bottom. The top
    // stays open. The bottom uses top as the rows left it, so this must follow the last row.
    const GuiPoint lines[6] = {{left - 8, inset.Top - 8}, {left - 8, top}, {right + 8, inset.Top - 8},
                               {right + 8, top},          {left - 8, top}, {right + 8, top}};
    mLines->SetPoints(lines, 6, ServerFrameLine, 0x40, GuiLineList);
}

void GSMP_StartServer::Draw(int layer)
{
    GSMenuBase::Draw(layer);
    if (layer != 0)
        return;
    mBack.Draw();
    if (mLines)
        mLines->Draw();
}

void GSMP_StartServer::OnCheckBoxChanged(GuiWidget* widget)
{
    // The server type selector reports here too and needs no reaction.
    if (widget != mUsePassword)
        return;
    const bool on = mUsePassword->mSelected == 1;
    mPassword->SetVisible(on);
    mConfirm->SetVisible(on);
}

bool GSMP_StartServer::AllValuesValid()
{
    // The two selectors are not asked, as they offer fixed choices; the password fields are asked
    // even while hidden.
    for (GuiValueEditor* field : {mName, mDescription, mPassword, mConfirm, mPort, mMaxPlayers})
        if (!field->CanClose())
            return false;
    return true;
}

void GSMP_StartServer::OnUpdate(float dt, bool beforeChildren)
{
    GSMenuBase::OnUpdate(dt, beforeChildren);
    if (!beforeChildren)
        return;
    // With the pop-up open the start item is left as it is.
    if (mClientOptions && mClientOptions->mOpenState != GuiClosed)
        return;
    ShowButton(0, AllValuesValid());
}

bool GSMP_StartServer::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    // The test for a null sender matters: before the pop-up is first made, a null sender would
    // equal a null mClientOptions, and the restore would hide the fields, since the saved states
    // start at 0.
    if (id == PopupClosedEvent() && sender && sender == static_cast<GuiObject*>(mClientOptions))
        RestoreWidgetStates();
    return GSMenuBase::OnNotify(sender, id, data);
}

void GSMP_StartServer::OnButton(int index) { MultiplayerMainButton(index); }

bool GSMP_StartServer::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    // With the pop-up open Escape is not taken as Back here, and the key goes to the base class.
    if (!(mClientOptions && mClientOptions->mOpenState != GuiClosed) && MultiplayerEscape(this, key))
        return true;
    return GSMenuBase::OnPress(p, key, modifiers);
}

void GSMP_StartServer::OnMenuItem(int index)
{
    if (index == 0) {
        // Tested again at the click, because the item's state dates from the last update.
        if (AllValuesValid())
            StartServer();
    } else if (index == 1) {
        // The states have to be saved before the pop-up opens, as saving is also what hides the
        // fields.
        SaveWidgetStates();
        ShowClientOptions(this);
    }
}

void GSMP_StartServer::SaveWidgetStates()
{
    // Must be paired with RestoreWidgetStates: a second save in between would find the fields
    // hidden and record 0 for them. Saving the states, not just showing the fields again, keeps
    // the password fields hidden when no password is used.
    for (int i = 0; i < OptionCount; ++i) {
        mSavedStates[i] = mOptions[i]->IsVisible() ? 1 : 0;
        mOptions[i]->SetVisible(false);
    }
}

void GSMP_StartServer::RestoreWidgetStates()
{
    for (int i = 0; i < OptionCount; ++i)
        mOptions[i]->SetVisible(mSavedStates[i] != 0);
}

bool GSMP_StartServer::StartServer()
{
    const bool usePassword = mUsePassword->mSelected == 1;
    // Without a password in use the two fields are ignored, whatever they still hold.
    if (usePassword) {
        if (mPassword->Text().Length == 0) {
            MultiplayerTell(TextTable.Get("mpcap_ss_MsgEmptyPwd"));
            return false;
        }
        // The comparison is exact, so a difference in case or a trailing space is refused. Nothing
        // has been stored yet at this point.
        if (std::strcmp(mPassword->Text().Text(), mConfirm->Text().Text()) != 0) {
            MultiplayerTell(TextTable.Get("mpcap_ss_MsgInvalidPwd2"));
            return false;
        }
    }
    Settings.Multiplay_HostInternet = mServerType->mSelected == 1 ? 1 : 0;
    StrCopy(Settings.Multiplay_HostName, mName->Text().Text());
    StrCopy(Settings.Multiplay_HostDescr, mDescription->Text().Text());
    // Storing an empty password when it is switched off is what makes the selector start as
    // disabled when the menu is next built.
    StrCopy(Settings.Multiplay_HostPassword, usePassword ? mPassword->Text().Text() : "");
    Settings.Multiplay_Port = mPort->mCheckBox && mPort->mCheckBox->mTicked ? mPort->Value() : 0;
    Settings.Multiplay_HostMaxPlayers = mMaxPlayers->Value();
    // Saved before the start is tried, so the host's entries survive a failed start.
    Settings.Save(false, false, false, true);
    // Without a game state the start counts as failed too, and just the log tells of it.
    if (!TheGameState || !TheGameState->StartServer(0)) {
        LogPrint("Network: the server could not be started");
        // The host is told why; without a game there is nobody.
        if (TheGameState)
            MultiplayerTell(StartFailureText(LastServerStartFailure()).c_str());
        return false;
    }
    return true;
}

namespace {

// The text in upper case, as the screens' boxes show theirs, with what in its own case (a file's place
// must stay as it is on disk) where the text holds "%s".
std::string TextWith(const char* id, const std::string& what)
{
    // Get returns the text in upper case, which turns its "%s" into "%S"; the search looks for
    // that form. Inserting afterwards keeps the case of what. A text without the mark is returned
    // unchanged.
    std::string text = TextTable.Get(id);
    if (const size_t at = text.find("%S"); at != std::string::npos)
        text.replace(at, 2, what);
    return text;
}

}  // namespace

std::string GSMP_StartServer::StartFailureText(const ServerStartFailure& failure)
{
    switch (failure.What) {
    case ServerStartFailure::Cause::Port: return TextWith("mpss_portinuse", std::to_string(failure.Port));
    case ServerStartFailure::Cause::Key: return TextWith("mpss_keyrefused", failure.Text);
    // An unnamed cause falls through to the general failure text.
    case ServerStartFailure::Cause::None: break;
    }
    return TextTable.Get("mpss_startfailed");
}
