// The common screen base: the active common screen, the status message's life and place, and the
// message box it owns.
#include <gtest/gtest.h>

#include <vector>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "game/flow/views.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/gui_fixture.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "script/text/text_table.h"

namespace {

class CommonScreen : public GSCommon {
public:
    CommonScreen() : GSCommon(nullptr, "common")
    {
        mWidth = 800;
        mHeight = 600;
    }
};

class GSCommonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FontThreeQuarter = &Font();
        FontSmall = &Font();
        Screen = new CommonScreen;
        Screen->Show();
    }
    void TearDown() override
    {
        delete Screen;
        FontThreeQuarter = nullptr;
        FontSmall = nullptr;
        EXPECT_EQ(CurrentScreen, nullptr);
        EXPECT_EQ(ActiveCommonScreen, nullptr);
    }
    // A font without texture: lines 20 high, every glyph 10 wide.
    static GuiFont& Font()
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
    uint32_t BoxColour() const { return Screen->mStatusBox->mVertices[0].Colour; }
    uint32_t OutlineColour() const { return Screen->mStatusOutline->mVertices[0].Colour; }

    CommonScreen* Screen = nullptr;
};

TEST_F(GSCommonTest, AStatusMessageStaysThreeSecondsAndFadesOutInHalfASecond)
{
    ShowStatusMessage("Hull breach");
    EXPECT_STREQ(Screen->mStatusText.Text(), "HULL BREACH");
    struct Step {
        float dt;
        float alpha;
        bool shown;
    };
    const Step steps[] = {{1.0f, 1.0f, true}, {2.0f, 1.0f, true}, {0.25f, 0.5f, true}, {0.25f, 0.0f, false}};
    float time = 0;
    for (const Step& s : steps) {
        time += s.dt;
        SCOPED_TRACE(time);
        Screen->Update(s.dt);
        EXPECT_NEAR(Screen->mStatusAlpha, s.alpha, 1e-4);
        EXPECT_EQ(!Screen->mStatusText.Empty(), s.shown);
        if (s.shown) {  // the box and its outline fade with the text
            EXPECT_EQ(BoxColour() >> 24, uint32_t(0xA0 * s.alpha));
            EXPECT_EQ(OutlineColour() >> 24, uint32_t(0xFF * s.alpha));
        }
    }
    // A new message replaces the old one and starts the timer again.
    ShowStatusMessage("first");
    Screen->Update(2.9f);
    ShowStatusMessage("second");
    Screen->Update(2.9f);
    EXPECT_STREQ(Screen->mStatusText.Text(), "SECOND");
    EXPECT_EQ(Screen->mStatusAlpha, 1.0f);
}

TEST_F(GSCommonTest, TheStatusBoxIsCentredInItsAreaAndKeptFourPixelsFromTheRightEdge)
{
    ShowStatusMessage("abcd");  // 40 x 20 text: a 72 x 52 box centred on (525, 425)
    EXPECT_EQ(Screen->mStatusBox->mVertices[0].X, 525 - 36);
    EXPECT_EQ(Screen->mStatusBox->mVertices[0].Y, 425 - 26);
    ShowStatusMessage(std::string(70, 'w').c_str());  // 700 wide: would end beyond 796
    float right = 0;
    for (int i = 0; i < 4; ++i)
        right = std::max(right, Screen->mStatusBox->mVertices[i].X);
    EXPECT_EQ(right, 800 - 4);
}

TEST_F(GSCommonTest, AnyPressRemovesTheStatusMessage)
{
    for (uint32_t code : {1u, 2u, 65u}) {
        ShowStatusMessage("Out of range");
        GuiEvent e;
        e.InitPress(code, 0);
        Screen->HandleEvent(e);
        EXPECT_TRUE(Screen->mStatusText.Empty()) << code;
        EXPECT_EQ(Screen->mStatusAlpha, 0.0f);
    }
    // Without a current common screen nothing happens.
    Screen->Hide();
    ShowStatusMessage("nobody sees this");
    EXPECT_TRUE(Screen->mStatusText.Empty());
}

TEST_F(GSCommonTest, TheActiveCommonScreenIsTheLastActivatedAndForgottenOnlyWhenItIsDeleted)
{
    auto* other = new CommonScreen;
    other->Show();
    EXPECT_EQ(ActiveCommonScreen, other);
    other->Hide();
    EXPECT_EQ(ActiveCommonScreen, other);  // not cleared by deactivation
    Screen->Show();
    EXPECT_EQ(ActiveCommonScreen, Screen);
    delete other;
    EXPECT_EQ(ActiveCommonScreen, Screen);

    // The game reaches the message box through the active common screen.
    GuiScreenFactory factory;
    ASSERT_EQ(factory.ActiveCommonScreen(), Screen->GameView());
    EXPECT_TRUE(factory.ActiveCommonScreen()->ShowMessageBox("Quit?", 2));
    EXPECT_EQ(Screen->mMessageBox->mOpenState, GuiOpen);
    EXPECT_EQ(FindMessageBox(Screen), Screen->mMessageBox);
}

TEST_F(GSCommonTest, AScreenShownAgainTakesThePointerWhereTheMouseIsNow)
{
    // The mouse moved while another screen was shown: the pointer and its hover start from the
    // application's last mouse position, not from where this screen last saw the mouse.
    Screen->SetMousePos({100, 100});
    Screen->Hide();
    DApplication app;
    app.MouseX = 612;
    app.MouseY = 455;
    Screen->Show();
    EXPECT_EQ(Screen->mMouse.X, 612.0f);
    EXPECT_EQ(Screen->mMouse.Y, 455.0f);
    // A point outside the screen is kept inside it, as every pointer move is.
    Screen->Hide();
    app.MouseX = -40;
    app.MouseY = 900;
    Screen->Show();
    EXPECT_EQ(Screen->mMouse.X, 0.0f);
    EXPECT_EQ(Screen->mMouse.Y, 599.0f);
}

TEST_F(GSCommonTest, TheScreenSharesOneValueEditorRecordAndTakesTheTooltipSetting)
{
    EXPECT_EQ(GuiValueEditParams.mFont, &Font());
    EXPECT_EQ(GuiValueEditParams.mMultiLine, 0);
    for (float m : GuiValueEditParams.mInnerMargins)
        EXPECT_EQ(m, 2.0f);
    GuiRect margins;
    Screen->TutorialMargins(margins);
    EXPECT_EQ(margins.Left + margins.Top + margins.Right + margins.Bottom, 200);
    EXPECT_FALSE(Screen->AcceptsTutorial());
    EXPECT_TRUE(Screen->AcceptsDialog());

    // The tooltip level of the settings: 0 none, 1 the text, 2 text and tooltip joined.
    const int kept = Settings.Misc_TooltipLevel;
    for (int level : {0, 1, 2}) {
        Settings.Misc_TooltipLevel = level;
        CommonScreen screen;
        EXPECT_EQ(screen.mTooltipsOn, level ? 1 : 0) << level;
        EXPECT_EQ(screen.mTooltipMode, level == 2 ? 2 : 0) << level;
    }
    Settings.Misc_TooltipLevel = kept;
}

TEST_F(GSCommonTest, TooltipsWrapAt300AndStayTenPixelsInsideTheScreen)
{
    struct Case {
        const char* text;
        GuiPoint mouse;
        GuiRect box;
    };
    const Case cases[] = {
        // A short line: its own width (4 x 10) and one line (20), 8 right of and 4 below the pointer.
        {"tip", {100, 100}, {108, 104, 108 + 30 + 10, 104 + 20 + 10}},
        // A short text with an at sign is formatted 300 wide: two lines.
        {"a@b", {100, 100}, {108, 104, 108 + 310, 104 + 40 + 10}},
        // Wider than 300: wrapped at 300.
        {"wwww wwww wwww wwww wwww wwww wwww wwww", {100, 100}, {108, 104, 108 + 310, 104 + 40 + 10}},
        // Near the bottom right corner: pushed back to 10 pixels from both edges.
        {"corner", {795, 595}, {790 - 70, 590 - 30, 790, 590}},
        // Near the top left corner nothing moves it above or left of 10.
        {"tip", {0, 0}, {10, 10, 10 + 40, 10 + 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Screen->LayoutTooltip(nullptr, String(c.text), c.mouse);
        const GuiRect b = Screen->mTooltipBox;
        EXPECT_EQ(b.Left, c.box.Left);
        EXPECT_EQ(b.Top, c.box.Top);
        EXPECT_EQ(b.Right, c.box.Right);
        EXPECT_EQ(b.Bottom, c.box.Bottom);
    }
}

// A game state without views: only its modes are used.
struct NoViews final : GViewMaker {
    GGalaxyView* NewGalaxy() override { return nullptr; }
    GZoomView* NewZoom(UEntity*, int) override { return nullptr; }
    GSystemView* NewSystem(UEntity*) override { return nullptr; }
    GTravelView* NewTravel() override { return nullptr; }
    GBattleView* NewBattle(const BattleSetup&) override { return nullptr; }
    GPlayView* NewIntro() override { return nullptr; }
    GPlayView* NewVideo(const char*, const char*) override { return nullptr; }
    GPlayView* NewMovie(const char*) override { return nullptr; }
    GPlayView* NewBriefing(const char*) override { return nullptr; }
};

GSBase* MakeNothing() { return nullptr; }

TEST_F(GSCommonTest, TheInGameMenuOffersOnlyTheModesWhoseScreensExist)
{
    GuiScreenFactory factory;
    SetScreenFactory(&factory);
    {
        GVSpace space(std::make_unique<NoViews>());
        TheGameState = &space;
        struct Case {
            const char* command;
            int screen;  // the screen the command's mode needs, 0 for none
        };
        const Case cases[] = {{"options", 5},  {"LoadGame", 21}, {"savegame", 22},      {"resume", 0},
                              {"mainmenu", 0}, {"Resume", 0},    {"restartmission", 0}, {"other", 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            if (c.screen)
                RegisterScreenMaker(c.screen, nullptr);
            EXPECT_EQ(Screen->IsCommandAvailable(c.command), c.screen == 0) << "without its screen";
            if (c.screen) {
                RegisterScreenMaker(c.screen, MakeNothing);
                EXPECT_TRUE(Screen->IsCommandAvailable(c.command)) << "once its screen is registered";
                RegisterScreenMaker(c.screen, nullptr);
            }
        }
        // A command whose mode has no screen leaves the game where it is and says so.
        Screen->OnMenuCommand("savegame");
        EXPECT_EQ(space.Mode, ModeNone);
        EXPECT_TRUE(space.ModeStack.empty());
        EXPECT_EQ(Screen->mMessageBox->mOpenState, GuiOpen);
        EXPECT_STREQ(Screen->mMessageBox->mText.Text(), TextTable.Find("msg_notavailable"));
    }
    EXPECT_EQ(TheGameState, nullptr);
    SetScreenFactory(nullptr);
}

}  // namespace
