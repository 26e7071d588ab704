// The battle's chat lines and input: the newest line first, five kept, texts and names cut, 15 seconds
// at full strength and exactly 2 of fading, the chat history's newest line reaching the battle screen,
// and the input opened, sent from, closed and emptied by Enter and Escape.
#include <gtest/gtest.h>

#include <string>

#include "hud/hud_fixture.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/windows/chat_history.h"

namespace {

using TacticalChat = HudTest;

std::string Texts(const HudChat& chat)
{
    std::string out;
    for (const HudChatLine& line : chat.mLines)
        out += (out.empty() ? "" : "|") + line.Text;
    return out;
}

TEST_F(TacticalChat, TheSixthLinePushesTheOldestOutAndLongTextsAreCut)
{
    for (const char* text : {"a", "b", "c", "d", "e", "f"})
        Screen->AddChatLine(text, "Vesk");
    EXPECT_EQ(Texts(Screen->mChat), "f|e|d|c|b");
    Screen->AddChatLine(std::string(300, 'x').c_str(), std::string(100, 'n').c_str());
    EXPECT_EQ(Screen->mChat.mLines[0].Text.size(), 128u);
    EXPECT_EQ(Screen->mChat.mLines[0].Name.size(), 64u);
    EXPECT_EQ(Screen->mChat.mLines[0].New, 1);
    EXPECT_FLOAT_EQ(Screen->mChat.mLines[0].TimeLeft, 15.0f);
}

TEST_F(TacticalChat, ALineShowsFifteenSecondsThenFadesForExactlyTwo)
{
    Screen->AddChatLine("hold the line", "Orrin");
    HudChat& chat = Screen->mChat;
    Screen->mNeedsLayout = 0;
    Screen->UpdateChatLines(14.5f);
    EXPECT_EQ(chat.mLines[0].New, 1);
    EXPECT_EQ(Screen->mNeedsLayout, 0);
    Screen->UpdateChatLines(0.5f);
    EXPECT_EQ(chat.mLines[0].New, 0) << "fading now";
    EXPECT_EQ(Screen->mNeedsLayout, 1);
    EXPECT_FLOAT_EQ(chat.mLines[0].TimeLeft, 2.0f);
    Screen->UpdateChatLines(1.99f);
    EXPECT_EQ(chat.mLines[0].Text, "hold the line");
    Screen->UpdateChatLines(0.01f);
    EXPECT_TRUE(chat.mLines[0].Text.empty()) << "gone after its 2 seconds";
}

TEST_F(TacticalChat, TheHistorysNewestLineReachesTheBattleScreen)
{
    ChatHistory.Clear();
    ASSERT_NE(BattleChatShown, nullptr);
    BattleChatShown();
    EXPECT_TRUE(Screen->mChat.mLines[0].Text.empty()) << "an empty history shows nothing";
    ChatHistory.Add(0, "a\\b");
    BattleChatShown();
    EXPECT_EQ(Screen->mChat.mLines[0].Text, "a\\\\b") << "the history's escaped text";
    ChatHistory.Clear();
}

// The history is cleared when a session ends or another begins (the browser's join, the start of a
// server): the battle's lines go with it, so the next server's battle shows none of the last one's.
TEST_F(TacticalChat, ClearingTheHistoryClearsTheBattlesLines)
{
    ChatHistory.Add(0, "<<<<< Flood2");
    ASSERT_NE(BattleChatShown, nullptr);
    BattleChatShown();
    Screen->AddChatLine("hello", "Ada");
    ASSERT_EQ(Texts(Screen->mChat), "hello|<<<<< Flood2|||");
    ChatHistory.Clear();
    EXPECT_EQ(Texts(Screen->mChat), "");
    Screen->UpdateChatLines(1.0f);
    EXPECT_EQ(Texts(Screen->mChat), "") << "nothing comes back";
}

TEST_F(TacticalChat, EnterOpensTheInputAndAnEmptyEnterOrEscapeClosesIt)
{
    HudChat& chat = Screen->mChat;
    ASSERT_NE(chat.mInput, nullptr);
    EXPECT_FALSE(chat.InputOpen());
    Screen->ChatKey(false);
    EXPECT_TRUE(chat.InputOpen());
    EXPECT_TRUE(chat.InputFocused());
    // Empty: Enter closes without sending.
    Screen->ChatKey(false);
    EXPECT_FALSE(chat.InputOpen());
    // Escape with the focus empties and closes it; without the input open it is not the chat's key.
    Screen->ChatKey(true);
    chat.mInput->SetText("never sent");
    EXPECT_TRUE(chat.Escape());
    EXPECT_FALSE(chat.InputOpen());
    EXPECT_TRUE(chat.mInput->Text().Empty());
    EXPECT_FALSE(chat.Escape());
    // An input that lost the focus closes with the next update.
    Screen->ChatKey(false);
    chat.mInput->LoseFocus();
    Screen->UpdateChatLines(0.1f);
    EXPECT_FALSE(chat.InputOpen());
}

}  // namespace
