// The battle's chat lines and input: the newest line first, five kept, texts and names cut, 15 seconds
// at full strength and exactly 2 of fading, the chat history's newest line reaching the battle screen,
// the input opened, sent from, closed and emptied by Enter and Escape, and all of it ending with the
// battle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hud/hud_fixture.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "tactical/scene/tscene.h"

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

// A game ends while its chat shows lines and the input is in any state (open and typed into, open
// with its focus lost, closed over a half-typed line): its battle's scene closes, and with it the
// chat. The history empties, the screen's lines go and its input is closed and empty, so that the
// next game's battle opens with none of it however long the screen was not shown; that game's own
// lines and input work as before.
TEST_F(TacticalChat, TheEndOfTheBattleTakesItsChatLinesAndItsInputWithIt)
{
    HudChat& chat = Screen->mChat;
    ASSERT_NE(chat.mInput, nullptr);
    const std::pair<const char*, void (*)(HudChat&)> inputs[] = {
        {"typing when the game ended",
         [](HudChat& c) {
             c.Key(false);
             c.mInput->SetText("LATE");
         }},
        {"open without the focus",
         [](HudChat& c) {
             c.Key(false);
             c.mInput->SetText("LATE");
             c.mInput->LoseFocus();
         }},
        {"closed over a half-typed line",
         [](HudChat& c) {
             c.Key(false);
             c.mInput->SetText("LATE");
             c.mInput->LoseFocus();
             c.Update(0.0f);
         }},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        ChatHistory.Add(0, ">>>>> Vesk");
        ASSERT_NE(BattleChatShown, nullptr);
        BattleChatShown();
        Screen->AddChatLine("GG", "Orrin");
        input(chat);
        ASSERT_EQ(Texts(chat), "GG|>>>>> Vesk|||");
        ASSERT_EQ(chat.mInput->Text().Text(), std::string("LATE"));
        {
            // The battle's scene is destroyed as its game ends (the server's end, the client leaving
            // the battle, a new game's battle replacing it).
            auto ending = std::make_unique<TScene>();
        }
        EXPECT_EQ(ChatHistory.mCount, 0) << "the history empties with the battle";
        EXPECT_EQ(Texts(chat), "") << "the screen's lines go";
        EXPECT_FALSE(chat.InputOpen());
        EXPECT_FALSE(chat.InputFocused());
        EXPECT_TRUE(chat.mInput->Text().Empty()) << "the half-typed line is dropped";
        Screen->UpdateChatLines(1.0f);
        EXPECT_EQ(Texts(chat), "") << "nothing comes back in the next battle";
        // The next game's chat: a line shows, and Enter opens an empty input.
        Screen->AddChatLine("GL", "Vesk");
        EXPECT_EQ(Texts(chat), "GL||||");
        Screen->ChatKey(false);
        EXPECT_TRUE(chat.InputFocused());
        EXPECT_TRUE(chat.mInput->Text().Empty());
        EXPECT_TRUE(chat.Escape());
        chat.ClearLines();
    }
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

namespace {

// A font of 20-pixel lines and 10-pixel letters, so that the chat's layout places its lines.
GuiFont& ChatFont()
{
    static GuiFont font = [] {
        std::vector<uint8_t> table(GuiFont::TableSize, 0);
        table[0] = 20;
        for (int c = 0; c < 256; ++c)
            table[3 + c * 17] = 10;
        return GuiFont(nullptr, table.data(), int(table.size()), 1.0f);
    }();
    return font;
}

class TacticalChatLayout : public HudTest {
protected:
    TacticalChatLayout() { FontSmall = &ChatFont(); }
    ~TacticalChatLayout() override
    {
        ChatHistory.Clear();
        FontSmall = nullptr;
    }

    // The history tells the battle screen of its newest line (as it does while the battle is shown).
    static void Arrive(const char* text)
    {
        ChatHistory.Add(0, text);
        ASSERT_NE(BattleChatShown, nullptr);
        BattleChatShown();
    }

    // A line arrives (a notice through the history, a player's line with his name, as the history
    // hands it on) and is laid out for the next frame: a named line's name batch holds the name,
    // shown, and its text batches the text.
    void ExpectNextLineLaidOut(const char* text, const char* name = "")
    {
        if (*name)
            Screen->AddChatLine(text, name);
        else
            Arrive(text);
        ASSERT_EQ(Screen->mChat.mLines[0].Text, text);
        Screen->LayoutChatLines();
        HudChatLine& line = Screen->mChat.mLines[0];
        ASSERT_NE(line.NameQuads.At(0), nullptr) << "the line keeps a name batch to lay out";
        if (*name) {
            EXPECT_TRUE(line.NameQuads.At(0)->mVisible);
            EXPECT_GT(line.NameQuads.At(0)->mVertexCount, 0) << "the name is laid out";
        }
        EXPECT_GT(line.TextQuads.Count(), 0) << "the text is laid out";
        Screen->DrawChatLines();
    }
};

// Whatever clears the chat history while the battle screen lives (the browser, the start of a server,
// a connect, a mission dialog closing) leaves its lines able to show the next chat line, lobby line
// and notice: a cleared line kept no batch for its name, and the next layout wrote through none.
TEST_F(TacticalChatLayout, TheNextLineIsLaidOutAfterEveryClearOfTheHistory)
{
    ASSERT_NE(BattleChatCleared, nullptr);
    ExpectNextLineLaidOut("before any clear");
    const std::pair<const char*, void (*)()> clears[] = {
        {"the history cleared", [] { ChatHistory.Clear(); }},
        {"a mission dialog closed", [] { CloseDialog(); }},
        {"the battle's lines cleared twice",
         [] {
             ChatHistory.Clear();
             ChatHistory.Clear();
         }},
    };
    for (const auto& [name, clear] : clears) {
        SCOPED_TRACE(name);
        clear();
        EXPECT_EQ(Texts(Screen->mChat), "") << "the earlier lines are gone";
        for (const HudChatLine& line : Screen->mChat.mLines) {
            if (line.NameQuads.At(0)) {
                EXPECT_FALSE(line.NameQuads.At(0)->mVisible) << "a cleared line draws no name";
            }
        }
        ExpectNextLineLaidOut(">>>>> Kestrel");
        ExpectNextLineLaidOut("gg", "Osprey");
    }
    // Five lines at once after a clear: every line is laid out, the oldest highest.
    ChatHistory.Clear();
    for (const char* text : {"1", "2", "3", "4", "5"})
        Arrive(text);
    Screen->LayoutChatLines();
    for (HudChatLine& line : Screen->mChat.mLines) {
        ASSERT_NE(line.NameQuads.At(0), nullptr);
        EXPECT_GT(line.TextQuads.Count(), 0) << line.Text;
    }
}

// A line that faded out is gone, and the line that takes its place later is laid out and drawn.
TEST_F(TacticalChatLayout, ALineThatFadedOutLeavesItsPlaceForTheNext)
{
    ExpectNextLineLaidOut("first", "Osprey");
    Screen->UpdateChatLines(15.0f);
    Screen->UpdateChatLines(2.0f);
    ASSERT_TRUE(Screen->mChat.mLines[0].Text.empty());
    ExpectNextLineLaidOut("second", "Harrier");
}

}  // namespace
