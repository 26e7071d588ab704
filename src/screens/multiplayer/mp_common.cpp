/*
 * Holds the helpers the multiplayer screens share: fonts with a fallback, showing and hiding
 * widgets, and the chat as markup. Leaving runs along one path: MultiplayerEscape acts as main
 * button 2, which calls EndNetworkGame and so TheGameState. Without a game state the buttons do
 * nothing.
 */
#include "screens/multiplayer/mp_common.h"

#include <cctype>
#include <cstdio>

#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/widget/gui_widget.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/message_box.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"

bool GameOptionsListStale = true;

const GuiFont* MpSmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* MpHalfFont() { return FontHalf ? FontHalf : GuiDefaultFont(); }

std::string MpUpper(std::string text)
{
    // toupper takes only unsigned char values or EOF, so letters beyond ASCII need the cast where
    // char is signed.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void MultiplayerMainButton(int index)
{
    if (!TheGameState)
        return;
    if (index == 0)
        TheGameState->SetMode(ModeOptions, true);
    else if (index == 2)
        EndNetworkGame();
}

void EndNetworkGame()
{
    if (TheGameState)
        TheGameState->EndNetworkGame();
}

void MultiplayerTell(const char* text) { AskPlayer(text ? text : "", MessageBoxWnd::SetOK); }

void ShowWidget(GuiWidget* widget, bool shown)
{
    if (!widget)
        return;
    widget->SetVisible(shown);
    if (shown)
        widget->Open(false);
    else
        widget->Close(false);
}

// Both parts set by ShowWidget must agree: a visible but closed widget doesn't count as shown.
bool WidgetShown(const GuiWidget* widget) { return widget && widget->IsVisible() && widget->mOpenState != GuiClosed; }

std::string ChatHistoryMarkup()
{
    std::string text;
    for (int i = 0; i < ChatHistory.mCount && i < ChatHistoryList::MaxLines; ++i) {
        const ChatLineEntry& line = ChatHistory.mLines[i];
        if (i)
            text += "\\n";
        char colour[8];
        std::snprintf(colour, sizeof colour, "\\c%u", unsigned(i % 2));
        if (!line.Name.empty())
            text += std::string("\\c2") + EscapeBackslashes(line.Name.c_str()) + ">    " + colour + line.Text;
        else
            text += colour + line.Text;
    }
    return text;
}

float FontHeight(const GuiFont* font) { return font ? float(font->LineHeight()) : 12.0f; }

bool MultiplayerEscape(GSBase* screen, uint32_t key)
{
    // Only the low 16 bits hold the key compared here; 27 is Escape.
    if ((key & 0xFFFF) != 27 || !screen)
        return false;
    if (screen->mFocus && GuiCast<GuiEditBox>(screen->mFocus))
        return false;
    MultiplayerMainButton(2);
    return true;
}
