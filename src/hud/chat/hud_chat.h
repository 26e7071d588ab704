#pragma once
// The battle's chat in a network game: the five newest chat lines above the lower left of the screen,
// newest lowest, each shown at full strength for 15 seconds and faded out over 2 more, and the
// one-line chat input that Enter (Ctrl+Enter for the team) opens and sends from. Outside network games
// the lines and the input exist but are neither updated nor drawn.
#include <string>

#include "newgui/render/gui_quad_list.h"

class GuiEditBox;
class GSBase;

struct HudChatLine {
    static constexpr size_t MaxText = 128, MaxName = 64;
    std::string Text;  // empty: the line is not shown
    std::string Name;
    int New = 0;  // 1 while the line is fresh
    float TimeLeft = 0;
    GuiQuadList NameQuads{true};  // one text batch of 256 vertices and 384 indices
    GuiQuadList TextQuads{true};  // filled by the rich-text layout
};

class HudChat {
public:
    static constexpr int Lines = 5;
    static constexpr int MaxInput = 128;

    HudChat() = default;
    HudChat(const HudChat&) = delete;
    HudChat& operator=(const HudChat&) = delete;

    // The chat input (closed) as a child of the screen, 20 pixels high at (200, H - 160), and the
    // lines' name batches.
    void Create(GSBase* screen, float screenHeight);
    // The newest line first: the oldest one is lost, text and name are cut to 128 and 64 characters.
    // True: the lines need a new layout.
    bool AddLine(const char* text, const char* name);
    // Enter (team false) or Ctrl+Enter (team true): opens the input with the focus, sends its text
    // and empties it, or closes it when it is open without the focus or empty.
    void Key(bool team);
    // Escape while the input has the focus empties and closes it; true when it took the key.
    bool Escape();
    // The input closes once it lost the focus; lines count down (new lines get their 2 seconds of
    // fading, faded ones go). True: the lines need a new layout.
    bool Update(float dt);
    void Layout(float screenHeight);
    void Draw();
    // Every line goes (the input stays as it is); the lines keep their batches, so that the next line
    // is laid out and drawn as before.
    void ClearLines();
    // The chat of a game that ended, or of a session left: every line goes and the input closes,
    // emptied of a line half typed. Nothing of it shows in the next game.
    void Clear();
    // The lines and their batches go (the screen is freed); Layout makes a batch again if needed.
    void Free();

    bool InputOpen() const;
    bool InputFocused() const;

    GuiEditBox* mInput = nullptr;
    HudChatLine mLines[Lines];
};

// Sends a chat line to the game (team: to the own team only): only a network client, or a server that
// is not running a skirmish game, sends. The lobby uses it too.
void SendChatMessage(const char* text, bool team);
