#pragma once
// The last ten chat lines of a network game, oldest first, filled as chat messages arrive (the
// network session's chat hook, linked by the GUI at start-up) and read by the lobby, the game list
// and the battle's chat. A new line tells the screen that shows chat: the battle's HUD while the
// battle is shown, else the current menu screen. It is emptied when a battle ends (the battle screen
// hears of it) and by the screens that begin or leave a session. Each line remembers whether a game
// ran when it came: the lines of the time between games (after a game's end, before the next one)
// belong to no game, and the lobby drops them once the next game runs. EscapeBackslashes keeps names
// and chat texts from being read as rich-text mark-up.
#include <cstdint>
#include <string>

struct ChatLineEntry {
    uint32_t PlayerId = 0;  // the sender, 0 for a line of the system
    std::string Name;  // unescaped
    std::string Text;  // backslashes doubled, ready for the mark-up
    bool InGame = false;  // the network game's state was "running" when the line came
};

class ChatHistoryList {
public:
    static constexpr int MaxLines = 10;
    // Appends a line (the oldest goes when ten are kept); the sender's name comes from the network
    // session (empty for id 0 or a player no longer known).
    void Add(uint32_t playerId, const char* text);
    // Every line goes; the battle's chat (BattleChatCleared) and the current menu screen are told.
    void Clear();
    // The lines that came while no game ran go (the others keep their order); the count of those
    // that went. The lines of a game that runs now stay, also those that came in the frame it was
    // launched.
    int DropLinesBetweenGames();

    int mCount = 0;
    ChatLineEntry mLines[MaxLines];
};

extern ChatHistoryList ChatHistory;
// Told when a chat line arrives while the battle is shown (the HUD's chat sets it).
extern void (*BattleChatShown)();
// Told when the history is cleared (a battle ends, a session ends or another begins): the battle's
// chat lets its lines go too and closes its input, so that no line of a finished game shows in the
// next one's battle.
extern void (*BattleChatCleared)();

// The text with every backslash written twice; the result stays valid until the next call (null
// for null).
const char* EscapeBackslashes(const char* text);
// Makes the network session's chat lines go into the chat history.
void LinkChatHistory();
