/*
 * Builds the client-options pop-up and moves values between its widgets and the global settings.
 * Load fills the widgets on every opening, the player edits them without touching the settings,
 * and OK in OnNotify calls Store, which writes and saves everything or, with an invalid name,
 * nothing. A fixed port is two widgets but one setting: a combo that shows or hides a number
 * field, stored as 0 while the combo is off. Open and Close also hide and restore the owner
 * screen's buttons, so they must stay paired.
 */
#include "screens/multiplayer/client_options_popup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "game/flow/console_commands.h"
#include "game/network/net_base.h"
#include "game/network/voice.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_menu_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/popups/npc_chooser.h"
#include "script/text/text_table.h"

namespace {

// Centres the fixed-size pop-up: on a 1024 by 768 screen its top-left is (210, 157). Without an
// owner the pop-up's own size stands in for the screen's, which puts it at (0, 0).
GuiRect CentredOn(const GSMenuBase* owner)
{
    const float W = owner ? float(owner->mWidth) : ClientOptionsPopup::Width;
    const float H = owner ? float(owner->mHeight) : ClientOptionsPopup::Height;
    const float left = W / 2 - ClientOptionsPopup::Width / 2, top = H / 2 - ClientOptionsPopup::Height / 2;
    return {left, top, left + ClientOptionsPopup::Width, top + ClientOptionsPopup::Height};
}

// The content rectangle's top-left inside the pop-up.
constexpr float CX = 28, CY = 63;

// Shifts a rectangle given relative to the content area into pop-up coordinates; At(231, 42, ...)
// starts at (259, 105).
GuiRect At(float x1, float y1, float x2, float y2) { return {CX + x1, CY + y1, CX + x2, CY + y2}; }

std::string Text(const char* id) { return TextTable.Get(id); }

// The order of the two items is a contract: index 0 is off and 1 is on, and Load, Store and
// OnNotify all test for 1. The parent is the listener, so a change of selection arrives in its
// OnNotify.
GuiCombo* OnOff(GSMenuBase* owner, GuiWidget* parent, const GuiRect& r, const char* caption, const char* tooltip)
{
    auto* combo = new GuiCombo(owner, r, 60, Text(caption).c_str(), false, parent);
    combo->SetListener(parent);
    combo->AddItem(Text("mpcap_co_OFF").c_str());
    combo->AddItem(Text("mpcap_co_ON").c_str());
    combo->mTooltip.AssignCStr(TextTable.Find(tooltip));
    return combo;
}

// The range starts at 1 because the settings use 0 for "no fixed port"; that state belongs to the
// combo above the field and cannot be typed here.
GuiValueEditor* PortEditor(GSMenuBase* owner, GuiWidget* parent, const GuiRect& r, const char* caption,
                           const char* tooltip)
{
    GuiValueEditor* e = GuiValueEditor::Numeric(owner, r, Text(caption).c_str(), false, parent, 60, 1, 65535, false);
    e->mTooltip.AssignCStr(TextTable.Find(tooltip));
    return e;
}

}  // namespace

ClientOptionsPopup::ClientOptionsPopup(GSMenuBase* owner)
    : GuiPopup("ClientOptions", owner, CentredOn(owner), TextTable.Find("mpcap_ClientOptions")), mMenu(owner)
{
    GuiEditParams params = GuiDefaultEditParams;
    params.mFont = MpSmallFont();
    params.mMaxLength = MaxName;
    params.mMinLength = 1;
    params.mUpperCase = 0;
    mName = new GuiEditBox(params, "edPlayerName", this, At(231, 42, 496, 56), this);
    mName->mRequireText = 1;
    mName->mNoLeadingSpace = 1;
    mName->mNoTrailingSpace = 1;
    mName->mTooltip.AssignCStr(TextTable.Find("mpcctt_name"));
    // The labels are placed by their top edge, so the line height is subtracted to make them end
    // just above their field. 12 serves when there is no font.
    const float nameLine = MpSmallFont() ? float(MpSmallFont()->LineHeight()) : 12.0f;
    mNameLabel = new GuiLabel(this, Text("mpcap_co_PlayerName").c_str(), MpSmallFont(), {CX + 231, CY + 40 - nameLine},
                              0xFFD19F00, false);
    mFace = new NpcChooserPopup(this, At(56, 85, 437, 151));
    mVoice = OnOff(owner, this, At(14, 190, 244, 208), "mpcap_co_Voice", "mpcctt_VoiceOn");
    mChat = OnOff(owner, this, At(14, 278, 244, 296), "mpcap_co_Chat", "mpcctt_ChatOn");
    mCustomPort = OnOff(owner, this, At(313, 190, 543, 208), "mpcap_co_DefPort", "mpcctt_CustPort");
    mPort = PortEditor(owner, this, At(313, 220, 543, 238), "mpcap_co_PortNum", "mpcctt_CustPort");
    mCustomMasterPort = OnOff(owner, this, At(313, 260, 543, 278), "mpcap_co_MSDefPort", "mpcctt_CusSrvPort");
    mMasterPort = PortEditor(owner, this, At(313, 290, 543, 308), "mpcap_co_MSPortNum", "mpcctt_CusSrvPort");
    mVolume = new GuiScrollBar(4, "VolSlider", this, At(16, 229, 242, 240), this);
    mVolume->SetMax(100);
    mVolume->mTooltip.AssignCStr(TextTable.Find("mpcctt_VoiceVol"));
    mVolumeLabel = new GuiLabel(this, Text("mpcap_co_Volume").c_str(), MpSmallFont(), {CX + 14, CY + 225 - nameLine},
                                0xFFD19F00, false);
    mTestVoice = new PopupSimpleButton("btnTestVoice", this, Text("mpcap_co_VoiceTest").c_str(), {0, CY + 247}, this);
    // The width is known only once the button exists, so it is made at x = 0 and then moved until
    // its right edge meets the slider's, at 242. The OK/Cancel bar below is placed in the same two
    // steps.
    mTestVoice->SetPosition({CX + 242 - mTestVoice->mRect.Width(), CY + 247});
    mTestVoice->mTooltip.AssignCStr(TextTable.Find("mpcctt_VoiceTest"));
    mBar = new OkCancelBar(owner, this, {0, 0});
    mBar->SetPosition(BarPosition({mBar->mRect.Width(), mBar->mRect.Height()}));
    mSeparator = new GuiQuads(false, 2, GuiLineList);
    mVolumeFrame = new GuiQuadList(false);
    // Comes last because it fills mSeparator and mVolumeFrame, which have to exist by then.
    Refresh();
}

// Only the two quad batches are deleted here; the widgets were handed to this pop-up as their
// parent.
ClientOptionsPopup::~ClientOptionsPopup()
{
    delete mSeparator;
    delete mVolumeFrame;
}

void ClientOptionsPopup::Load()
{
    mName->SetText(Settings.Multiplay_PlayerName);
    mVoice->SetSelected(Settings.Multiplay_VoiceEnabled ? 1 : 0);
    // A port of 0 or less reads as "off": the combo shows off and the field is hidden. The field
    // is still given a value clamped into its range, so 0 becomes 1 and switching the combo on
    // reveals a valid number.
    mCustomPort->SetSelected(Settings.Multiplay_Port > 0 ? 1 : 0);
    mPort->SetVisible(Settings.Multiplay_Port > 0);
    mPort->SetValue(std::clamp<int32_t>(Settings.Multiplay_Port, 1, 65535));
    mCustomMasterPort->SetSelected(Settings.Multiplay_MasterClientPort > 0 ? 1 : 0);
    mMasterPort->SetVisible(Settings.Multiplay_MasterClientPort > 0);
    mMasterPort->SetValue(std::clamp<int32_t>(Settings.Multiplay_MasterClientPort, 1, 65535));
    mChat->SetSelected(Settings.Multiplay_ChatEnabled ? 1 : 0);
    mFace->Select(Settings.Multiplay_PlayerFace);
    // A NaN would pass through round and clamp unchanged, so a level that is not finite becomes 0
    // first. A level of 0.5 puts the slider at 50, and Store turns 50 back into 0.5.
    const float volume = std::isfinite(Settings.Sound_Levels[4]) ? Settings.Sound_Levels[4] : 0.0f;
    mVolume->SetValueClamped(std::clamp(std::round(volume * 100.0f), 0.0f, 100.0f), false);
    MarkDirty();
}

bool ClientOptionsPopup::Store()
{
    // A name other players cannot be shown (empty, blanks only, a blank at either end) is not sent.
    if (!mName->IsValid())
        return false;
    StrCopy(Settings.Multiplay_PlayerName, sizeof Settings.Multiplay_PlayerName, mName->Text().Text());
    Settings.Multiplay_PlayerFace = mFace->Selected();
    Settings.Multiplay_VoiceEnabled = mVoice->mSelected == 1 ? 1 : 0;
    Settings.Sound_Levels[4] = mVolume->Value() * 0.01f;
    Settings.Multiplay_ChatEnabled = mChat->mSelected == 1 ? 1 : 0;
    // The number counts only while its combo is on. Otherwise 0 is stored, which the next Load
    // reads back as off.
    Settings.Multiplay_Port = mCustomPort->mSelected == 1 ? mPort->Value() : 0;
    Settings.Multiplay_MasterClientPort = mCustomMasterPort->mSelected == 1 ? mMasterPort->Value() : 0;
    Settings.Save(false, true, false, true);
    // A running session takes the voice switch at once.
    if (NetGame)
        NetGame->ApplyVoiceSetting();
    return true;
}

// The screen's buttons are hidden here and come back only in Close. Load runs on every opening,
// which discards edits left in the widgets by a cancelled one.
void ClientOptionsPopup::Open(bool animate)
{
    GuiPopup::Open(animate);
    if (mMenu) {
        mMenu->ShowMainButtons(false);
        mMenu->ShowButtons(false);
    }
    Load();
}

void ClientOptionsPopup::Close(bool animate)
{
    GuiPopup::Close(animate);
    if (mMenu) {
        mMenu->ShowMainButtons(true);
        mMenu->ShowButtons(true);
    }
}

bool ClientOptionsPopup::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == PopupOkEvent() || id == PopupCancelEvent()) {
        // An invalid name keeps the pop-up open and puts the focus on the field to correct. Cancel
        // skips Store altogether.
        if (id == PopupOkEvent() && !Store()) {
            mName->SetFocus();
            return true;
        }
        // Closing first means the screen's buttons are already back when the owner hears of it.
        Close(false);
        Notify(PopupClosedEvent(), 0, mOwner);
        return true;
    }
    // The voice and chat combos land in the second branch too. That is harmless, as it merely sets
    // the master port field to the visibility its own combo already calls for.
    if (id == GuiEv_OptionChanged) {
        if (sender == static_cast<GuiObject*>(mCustomPort))
            mPort->SetVisible(mCustomPort->mSelected == 1);
        else
            mMasterPort->SetVisible(mCustomMasterPort->mSelected == 1);
        return true;
    }
    if (sender == static_cast<GuiObject*>(mTestVoice) && id == GuiEv_Click) {
        // The voice set-up test: without a microphone the player hears the others but cannot talk.
        ShowStatusMessage(TextTable.Find(VoiceMicrophoneAvailable() ? "mpc_voice_ready" : "mpc_voice_nomic"));
        return true;
    }
    return GuiPopup::OnNotify(sender, id, data);
}

// The separator and the slider's frame are built in absolute coordinates from the current content
// rectangle, so they have to be rebuilt when the pop-up moves.
void ClientOptionsPopup::Refresh()
{
    GuiPopup::Refresh();
    const GuiRect c = ContentAbs();
    const GuiPoint line[2] = {{c.Left - 5, c.Top + 180}, {c.Right + 5, c.Top + 180}};
    mSeparator->SetPoints(line, 2, 0xFF5C84AE, 66, GuiLineList);
    DrawFrameBuild(*mVolumeFrame, {c.Left + 14, c.Top + 230, c.Left + 244, c.Top + 240},
                   GuiTexture("GUI\\MP\\Popup\\ClientOptions\\VolumeL"),
                   GuiTexture("GUI\\MP\\Popup\\ClientOptions\\VolumeM"),
                   GuiTexture("GUI\\MP\\Popup\\ClientOptions\\VolumeR"), 0xFFFFFFFF, 65, 0);
    mDirty = 0;
}

// Both batches belong to layer 0, and they are drawn after the base so that they lie on its
// background.
void ClientOptionsPopup::DrawSelf(int layer)
{
    GuiPopup::DrawSelf(layer);
    if (layer != 0 || !IsOpen())
        return;
    mSeparator->Draw();
    mVolumeFrame->Draw();
}

// The screen keeps the pop-up in mClientOptions, so later calls reopen the same object.
void ShowClientOptions(GSMenuBase* screen)
{
    if (!screen)
        return;
    if (!screen->mClientOptions)
        screen->mClientOptions = new ClientOptionsPopup(screen);
    screen->mClientOptions->Open(false);
}

void RegisterClientOptionsCommand()
{
    // The current screen is looked up when the command runs, not at registration; with none,
    // ShowClientOptions does nothing.
    ConsoleGameHooks.ShowClientOptions = [] { ShowClientOptions(CurrentMenuScreen); };
}
