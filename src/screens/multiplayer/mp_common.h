#pragma once
// What the multiplayer screens share: the main buttons of the browser, the start-server and the game
// options screens, leaving the network game for the main menu, and showing a message to the player.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "basic/core/visible_text.h"

class GSBase;
class GuiFont;
class GuiQuads;
class GuiWidget;

// The multiplayer screens' fonts: the small and the half-height GUI font (the default font on a
// machine without them).
const GuiFont* MpSmallFont();
const GuiFont* MpHalfFont();
// The text in capitals.
std::string MpUpper(std::string text);
// A fixed text field of the session block or a host entry as a string, cut at the field's end.
template <size_t N> std::string MpFieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }
// The same as one line: a peer's control characters and line breaks shown as blanks.
template <size_t N> std::string MpLineText(const char (&field)[N])
{
    std::string text = MpFieldText(field);
    MakePlainLine(text.data(), text.size());
    return text;
}

// The shared main-button handler: 0 opens the options screen (returning here), 2 ends the network
// game; other indexes do nothing.
void MultiplayerMainButton(int index);
// Ends the network game (the session goes) and shows the main menu.
void EndNetworkGame();
// Shows the text in the message box with OK and waits for it (the log without a game).
void MultiplayerTell(const char* text);
// Shows a widget (drawn and taking events) or hides it (neither).
void ShowWidget(GuiWidget* widget, bool shown);
bool WidgetShown(const GuiWidget* widget);
// Set when the game options screen must read the server's game list again at its next showing
// (every showing of the start-server screen sets it).
extern bool GameOptionsListStale;
// The chat lines as the chat boxes of the lobby and the game options show them: one line each,
// "name>    text" with the name in the third colour, the texts alternating between the first two.
std::string ChatHistoryMarkup();
// The line height of the font (12 without one, as on a machine without the GUI's fonts).
float FontHeight(const GuiFont* font);
// Escape on the browser, the start-server and the game options screens: Back, unless a text field
// holds the keyboard (it keeps the key). True when the key was Escape and taken.
bool MultiplayerEscape(GSBase* screen, uint32_t key);
