// The chat history (ten lines kept, backslashes doubled, the menu screen told of a new line and of a
// clear) and the server info box's text without a network session (the screen's prefix and body, laid
// out again only when the text changes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newgui/screen/gs_menu_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/server_info_box.h"

namespace {

class ChatScreen : public GSMenuBase {
public:
    ChatScreen() : GSMenuBase(nullptr, "chat")
    {
        mWidth = 800;
        mHeight = 600;
    }
    void OnChatMessage() override { ++Told; }
    int Told = 0;
};

GuiFont& TestFont()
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

TEST(ChatHistory, KeepsTheLastTenLinesWithBackslashesDoubledAndTellsTheMenuScreen)
{
    ChatHistory.Clear();
    ChatHistory.Add(0, "nobody hears this");
    auto* screen = new ChatScreen;
    screen->Show();
    ASSERT_EQ(CurrentMenuScreen, screen);
    for (int i = 1; i <= 10; ++i)
        ChatHistory.Add(0, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(screen->Told, 10);
    ASSERT_EQ(ChatHistory.mCount, 10);
    EXPECT_EQ(ChatHistory.mLines[0].Text, "line 1") << "the eleventh line dropped the oldest";
    EXPECT_EQ(ChatHistory.mLines[9].Text, "line 10");
    ChatHistory.Add(0, "a\\b");
    EXPECT_EQ(ChatHistory.mLines[9].Text, "a\\\\b");
    EXPECT_EQ(ChatHistory.mLines[9].Name, "") << "a system line has no sender";
    EXPECT_EQ(ChatHistory.mLines[8].Text, "line 10");
    // A cleared history (a battle ended under the lobby) is shown empty by the screen.
    ChatHistory.Clear();
    EXPECT_EQ(ChatHistory.mCount, 0);
    EXPECT_EQ(screen->Told, 12);
    delete screen;
    EXPECT_STREQ(EscapeBackslashes("plain"), "plain");
    EXPECT_EQ(EscapeBackslashes(nullptr), nullptr);
}

TEST(ServerInfoBox, WithoutANetworkGameShowsPrefixAndEscapedBodyAndRebuildsOnlyOnChange)
{
    FontSmall = FontHalf = FontThreeQuarter = &TestFont();
    auto* screen = new ChatScreen;
    screen->Show();
    auto* box = new ServerInfoBox(screen, {10, 10, 310, 210});
    box->mPrefix.AssignCStr("\\c2Lobby: ");
    box->mBody.AssignCStr("Ann\\Bo");
    EXPECT_EQ(box->Compose(), "\\C2LOBBY: ANN\\\\BO");
    screen->Update(0.016f);
    EXPECT_EQ(box->mRebuilds, 1);
    screen->Update(0.016f);
    box->mBody.AssignCStr("ANN\\BO");
    screen->Update(0.016f);
    EXPECT_EQ(box->mRebuilds, 1) << "a change of letter case alone lays nothing out again";
    box->mBody.AssignCStr("Cleo");
    screen->Update(0.016f);
    EXPECT_EQ(box->mRebuilds, 2);
    delete screen;
    FontSmall = FontHalf = FontThreeQuarter = nullptr;
}

}  // namespace
