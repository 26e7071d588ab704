// The battle screen's chat: it takes the chat history's new lines while the battle is shown, and in a
// network game updates, lays out and draws them and opens the chat input on Enter.
#include "hud/screen/gs_tactical.h"
#include "newgui/windows/chat_history.h"

namespace {

void ShowBattleChat()
{
    if (TacticalScreen)
        TacticalScreen->ShowLastChatMessage();
}

void ClearBattleChat()
{
    if (TacticalScreen) {
        TacticalScreen->mChat.Clear();
        TacticalScreen->mNeedsLayout = 1;
    }
}

}  // namespace

void GSTactical::CreateChat()
{
    mChat.Create(this, float(mHeight));
    BattleChatShown = ShowBattleChat;
    BattleChatCleared = ClearBattleChat;
}

void GSTactical::AddChatLine(const char* text, const char* name)
{
    if (mChat.AddLine(text, name))
        mNeedsLayout = 1;
}

void GSTactical::ShowLastChatMessage()
{
    if (ChatHistory.mCount <= 0)
        return;
    const ChatLineEntry& line = ChatHistory.mLines[ChatHistory.mCount - 1];
    AddChatLine(line.Text.c_str(), line.Name.c_str());
}

void GSTactical::EndChat()
{
    ChatHistory.Clear();
    mChat.Clear();
    mNeedsLayout = 1;
}

void GSTactical::ChatKey(bool team) { mChat.Key(team); }

void GSTactical::UpdateChatLines(float dt)
{
    if (mChat.Update(dt))
        mNeedsLayout = 1;
}

void GSTactical::LayoutChatLines() { mChat.Layout(float(mHeight)); }

void GSTactical::DrawChatLines() { mChat.Draw(); }

void GSTactical::FreeChatLines()
{
    mChat.Free();
    if (BattleChatShown == ShowBattleChat)
        BattleChatShown = nullptr;
    if (BattleChatCleared == ClearBattleChat)
        BattleChatCleared = nullptr;
}
