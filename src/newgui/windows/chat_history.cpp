#include "newgui/windows/chat_history.h"

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "game/state/gvspace.h"
#include "newgui/screen/gs_menu_base.h"

ChatHistoryList ChatHistory;
void (*BattleChatShown)() = nullptr;
void (*BattleChatCleared)() = nullptr;

const char* EscapeBackslashes(const char* text)
{
    static std::string buffer;
    buffer.clear();
    if (!text)
        return nullptr;
    bool escaped = false;
    for (const char* p = text; *p; ++p) {
        buffer += *p;
        if (*p == '\\') {
            buffer += '\\';
            escaped = true;
        }
    }
    return escaped ? buffer.c_str() : text;
}

void ChatHistoryList::Add(uint32_t playerId, const char* text)
{
    if (mCount == MaxLines) {
        for (int i = 1; i < MaxLines; ++i)
            mLines[i - 1] = std::move(mLines[i]);
        mCount = MaxLines - 1;
    }
    ChatLineEntry& line = mLines[mCount];
    line.PlayerId = playerId;
    const char* escaped = EscapeBackslashes(text ? text : "");
    line.Text = escaped ? escaped : "";
    line.Name.clear();
    // Lines are added as the session's messages are handled, in the server's order: the state read
    // here is the one of the game the line was sent in.
    line.InGame = NetGame && NetGame->Block.Game.GameState == GameRunning;
    if (NetGame && playerId != 0)
        if (const PlayerSlot* player = NetGame->FindPlayer(playerId))
            line.Name = player->Name;
    ++mCount;
    if (TheGameState && TheGameState->Mode == ModeTactical) {
        if (BattleChatShown)
            BattleChatShown();
    } else if (CurrentMenuScreen) {
        CurrentMenuScreen->OnChatMessage();
    }
}

void ChatHistoryList::Clear()
{
    for (ChatLineEntry& line : mLines)
        line = ChatLineEntry{};
    mCount = 0;
    if (BattleChatCleared)
        BattleChatCleared();
    // A menu screen that shows the history (the lobby over a game that just ended) shows it empty.
    if (CurrentMenuScreen)
        CurrentMenuScreen->OnChatMessage();
}

int ChatHistoryList::DropLinesBetweenGames()
{
    int kept = 0;
    for (int i = 0; i < mCount; ++i)
        if (mLines[i].InGame) {
            if (kept != i)
                mLines[kept] = std::move(mLines[i]);
            ++kept;
        }
    const int dropped = mCount - kept;
    for (int i = kept; i < mCount; ++i)
        mLines[i] = ChatLineEntry{};
    mCount = kept;
    return dropped;
}

void LinkChatHistory()
{
    NetFlow.ChatLine = [](uint32_t player, const char* line) { ChatHistory.Add(player, line); };
}
