// Texts another server supplies (its name, its description, its game's name) are shown as the text
// they are: laid out, the mark-up they hold (colours, line breaks, headings, pictures) shows as its
// characters in the box's plain colour and changes nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "game/network/net_fixture.h"
#include "newgui/controls/richtext/rich_text_layout.h"
#include "newgui/windows/server_info_box.h"
#include "platform/system/settings_store.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/mp_common.h"

namespace {

// Every character one unit wide and one line a unit high.
class UnitWidthFont : public RichTextFont {
public:
    bool IsLeadByte(uint8_t) const override { return false; }
    float Advance(uint8_t, uint8_t) const override { return 1.0f; }
    float QuadWidth(uint8_t, uint8_t) const override { return 1.0f; }
    float LineStep() const override { return 1.0f; }
    int LineHeight() const override { return 1; }
};

constexpr uint32_t MarkupColours[10] = {0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                                        0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008, 0xFF000009};

// A text with every kind of mark-up the boxes read.
constexpr const char* MarkedText = "\\c1Ash\\nHall\\h{Big}\\p{pic}\\t\\";

// The composed box text laid out: its characters in order with their glyphs, and whether it was laid
// out in the body's font only, without a picture.
struct Shown {
    std::string Text;
    std::vector<RichTextGlyph> Glyphs;
    bool BodyOnly = true;

    // Where the text shows `part` (from `after` on), in colour 0 on one line; npos when it does not.
    size_t FindPlain(const std::string& part, size_t after = 0) const
    {
        const size_t at = Text.find(part, after);
        if (at == std::string::npos)
            return at;
        for (size_t i = at; i < at + part.size(); ++i)
            if (Glyphs[i].Colour != MarkupColours[0] || Glyphs[i].Y != Glyphs[at].Y)
                return std::string::npos;
        return at;
    }
};
Shown LayOut(const std::string& composed)
{
    UnitWidthFont font, heading;
    RichTextStyle style;
    style.Mode = 0;
    style.Body = &font;
    style.Heading = &heading;
    style.Colours = MarkupColours;
    style.FindPicture = [](const char*, RichTextPicture* out) {
        *out = RichTextPicture{reinterpret_cast<void*>(1), 8.0f, 8.0f};
        return true;
    };
    std::vector<RichTextBlock> blocks;
    LayOutRichText(composed.c_str(), 0.0f, 0.0f, 10000.0f, style, blocks);
    Shown out;
    for (const RichTextBlock& b : blocks) {
        if (b.Font != &font)
            out.BodyOnly = false;  // a heading or a picture
        for (const RichTextGlyph& g : b.Glyphs) {
            out.Text += char(g.Char);
            out.Glyphs.push_back(g);
        }
    }
    return out;
}

class ForeignTexts : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        SetSettingsPath((Dir + "settings.ini").c_str());
        Settings.Multiplay_HostEnumMode = 0;
        GSMP_ServerBrowser::LastBrowsedView = -1;
    }
    void TearDown() override
    {
        NetGame = nullptr;
        SetSettingsPath(nullptr);
        NetFixture::TearDown();
    }
};

TEST_F(ForeignTexts, TheBrowsersDescriptionOfAHostIsShownAsItsText)
{
    auto client = NewClient("CLIENT-ID");
    client->FavouritesPath = Dir + "favourites.dat";
    HostEntry host;
    SetField(host.Info.Identifier, "KEY-A");
    SetField(host.Info.HostName, MarkedText);
    SetField(host.Info.HostDescr, MarkedText);
    SetField(host.Info.GameName, MarkedText);
    SetField(host.Info.GameType, "Melee");
    host.Info.CurrentPlayers = 1;
    host.Info.MaxPlayers = 8;
    host.Reachable = 1;
    host.Info.Version = GameVersion;
    host.HostText = "10.0.0.7";
    host.Port = 2302;
    GSMP_ServerBrowser browser(nullptr);
    {
        // As the client's network thread lists the host it found.
        std::lock_guard<std::mutex> hold(client->HostLock);
        client->HostList = {host};
        client->HostListChanged = true;
    }
    browser.OnUpdate(0.02f, true);
    ASSERT_EQ(browser.mList->Count(), 1);
    browser.SelectHost("KEY-A");
    const std::string composed = browser.mInfo->Compose();
    const Shown shown = LayOut(composed);
    EXPECT_NE(shown.FindPlain(MpUpper(MarkedText)), std::string::npos) << composed << " / " << shown.Text;
    EXPECT_TRUE(shown.BodyOnly) << shown.Text;
}

TEST_F(ForeignTexts, TheConnectedServersNameAndGameAreShownAsTheirText)
{
    auto server = StartServer(true);
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    auto client = NewClient("CLIENT-ID");
    ASSERT_TRUE(Join(*client, *server, "Alpha"));
    ServerInfo game;
    game.Name = "marked";
    std::strcpy(game.Desc.GameName, MarkedText);
    game.Desc.Teams[1].Number = 1;
    ASSERT_TRUE(server->LaunchGame(game));
    ASSERT_TRUE(Pump({server.get(), client.get()}, [&] { return client->Block.Game.GameState == GameRunning; }));
    // The host the client joined, under the name the browser listed.
    {
        std::lock_guard<std::mutex> hold(client->HostLock);
        HostEntry listed;
        SetField(listed.Info.HostName, MarkedText);
        client->HostList = {listed};
        client->SelectedHost = 0;
    }
    NetGame = client.get();
    GSMP_Lobby lobby(nullptr);
    // The lobby's box as the client's program composes it, where no server of its own runs: the
    // server's name, then the running game's, each as its text.
    GServer* hosting = NetServer;
    NetServer = nullptr;
    const Shown shown = LayOut(lobby.mInfo->Compose());
    NetServer = hosting;
    const size_t name = shown.FindPlain(MpUpper(MarkedText));
    ASSERT_NE(name, std::string::npos) << shown.Text;
    EXPECT_NE(shown.FindPlain(MpUpper(MarkedText), name + 1), std::string::npos) << shown.Text;
    EXPECT_TRUE(shown.BodyOnly) << shown.Text;
}

}  // namespace
