#include "screens/multiplayer/client_options_popup.h"

#include <cctype>

#include "basic/core/settings.h"
#include "game/flow/console_commands.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_menu_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"

namespace {

GuiRect CentredOn(const GSMenuBase* owner)
{
    const float W = owner ? float(owner->mWidth) : 0.0f, H = owner ? float(owner->mHeight) : 0.0f;
    const float left = W / 2 - ClientOptionsPopup::Width / 2, top = H / 2 - ClientOptionsPopup::Height / 2;
    return {left, top, left + ClientOptionsPopup::Width, top + ClientOptionsPopup::Height};
}

const char* OnOff(int32_t value) { return TextTable.Find(value ? "mocap_ON" : "mocap_OFF"); }

}  // namespace

ClientOptionsPopup::ClientOptionsPopup(GSMenuBase* owner)
    : GuiWidget("ClientOptions", nullptr, CentredOn(owner), owner), mOwner(owner)
{
    mCaption.AssignCStr(TextTable.Find("mpcap_ClientOptions"));
    for (GuiQuads*& line : mLines)
        line = new GuiQuads(true, 4 * 96, 6 * 96, GuiTriList);
    mOpenState = GuiClosed;
    if (owner)
        owner->mChildren->Attach(this);
}

ClientOptionsPopup::~ClientOptionsPopup()
{
    for (GuiQuads* line : mLines)
        delete line;
}

void ClientOptionsPopup::Load()
{
    mPlayerName = Settings.Multiplay_PlayerName;
    mPlayerFace = Settings.Multiplay_PlayerFace;
    mChatEnabled = Settings.Multiplay_ChatEnabled;
    mVoiceEnabled = Settings.Multiplay_VoiceEnabled;
    MarkDirty();
}

void ClientOptionsPopup::Open(bool animate)
{
    Load();
    GuiWidget::Open(animate);
    if (mOwner) {
        mOwner->ShowMainButtons(false);
        mOwner->ShowButtons(false);
    }
}

void ClientOptionsPopup::Close(bool animate)
{
    const bool wasOpen = mOpenState == GuiOpen || mOpenState == GuiOpening;
    GuiWidget::Close(animate);
    if (!wasOpen)
        return;
    if (mOwner) {
        mOwner->ShowMainButtons(true);
        mOwner->ShowButtons(true);
    }
    Notify(ClosedNotification, 0);
}

void ClientOptionsPopup::Refresh()
{
    const GuiRect r = mAbsRect;
    mBox.Set(r, 0xFF5C84AE, 0xE0000000);
    const GuiFont* font = FontSmall ? FontSmall : GuiDefaultFont();
    const std::string lines[5] = {
        mCaption.Text(),
        std::string(TextTable.Find("mpcap_co_PlayerName")) + ": " + mPlayerName,
        std::string(TextTable.Find("mpcap_co_PlayerFace")) + ": " + std::to_string(mPlayerFace),
        std::string(TextTable.Find("mpcap_co_TextChat")) + ": " + OnOff(mChatEnabled),
        std::string(TextTable.Find("mpcap_co_VoiceChat")) + ": " + OnOff(mVoiceEnabled),
    };
    const float step = font ? float(font->LineHeight()) + 6.0f : 16.0f;
    for (int i = 0; i < 5; ++i) {
        std::string text = lines[i];
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        mLines[i]->SetText({r.Left + 12, r.Top + 10 + step * float(i == 0 ? 0 : i + 1)}, text.c_str(), 0xFFFFFFFF, font,
                           95);
    }
    mDirty = 0;
}

void ClientOptionsPopup::DrawSelf(int layer)
{
    if (layer != 0 || (mOpenState != GuiOpen && mOpenState != GuiOpening))
        return;
    if (mDirty)
        Refresh();
    mBox.Draw();
    for (GuiQuads* line : mLines)
        line->Draw();
}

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
    ConsoleGameHooks.ShowClientOptions = [] { ShowClientOptions(CurrentMenuScreen); };
}
