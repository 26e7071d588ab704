// Saves that cannot be loaded, as the player is told of them: Continue campaign over twenty of them at
// 800 x 600 names the first few and counts the rest in a message box that stays on the screen, and
// each refusal is a sentence naming the file and what is wrong with it, without the damaged file's
// bytes. A text taller than the screen scrolls inside its box, whose button stays reachable.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "campaign_fixture.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/windows/message_box.h"

using campaign_test::CampaignRun;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Inside(const GuiRect& inner, const GuiRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The left button pressed over the widget, as the screen routes it.
void PressButton(GuiWidget* button)
{
    const GuiPoint p{(button->mAbsRect.Left + button->mAbsRect.Right) / 2.0f,
                     (button->mAbsRect.Top + button->mAbsRect.Bottom) / 2.0f};
    GuiEvent move;
    move.InitMouseMove(p, 0);
    CurrentScreen->HandleEvent(move);
    GuiEvent press;
    press.InitPress(GuiButtonLeft, GuiModLeft);
    CurrentScreen->HandleEvent(press);
    GuiEvent release;
    release.InitRelease(GuiButtonLeft, 0);
    CurrentScreen->HandleEvent(release);
}

TEST_F(CampaignRun, ContinueOverTwentyRefusedSavesNamesAFewInABoxOnTheScreen)
{
    SeedRandom(20261221);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    const fs::path folder = Campaign();
    Stop();
    const fs::path automatic = folder / "__auto_12.sav";
    const std::string good = ReadBytes(automatic);
    ASSERT_GT(good.size(), 300u);
    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = char(random() & 0xFF);
        return bytes;
    };
    // The three newest are damaged frames: the save cut after a third and filled with zeros, its
    // first 40 bytes followed by random bytes, and a header line followed by random bytes.
    const std::pair<std::string, std::string> damaged[] = {
        {"Zeroed", good.substr(0, good.size() / 3) + std::string(good.size() - good.size() / 3, '\0')},
        {"Scrambled", good.substr(0, 40) + noise(good.size() - 40)},
        {"Headed", "Header 1 \"2112.01.01.\" \"\"\n" + noise(400)},
    };
    const auto now = fs::last_write_time(automatic);
    int age = 30;
    for (const auto& [name, bytes] : damaged) {
        std::ofstream(folder / (name + ".sav"), std::ios::binary) << bytes;
        fs::last_write_time(folder / (name + ".sav"), now + std::chrono::seconds(age--));
    }
    for (int i = 0; i < 17; ++i) {
        const fs::path file = folder / ("Empty " + std::to_string(i) + ".sav");
        std::ofstream(file, std::ios::binary) << (i % 2 ? "" : "   \n");
        fs::last_write_time(file, now + std::chrono::seconds(1 + i % 5));
    }

    Start();
    ASSERT_EQ(CurrentScreen->mWidth, 800);
    ASSERT_EQ(CurrentScreen->mHeight, 600);
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    // The message waits on the star map; the second mission is briefed once it is dismissed.
    ASSERT_TRUE(RunUntil([&] { return !campaign_test::MessageShown().empty(); }, 300));
    EXPECT_EQ(Story()->ActMission[1], 2);
    EXPECT_NE(State->State, StateBriefing);
    MessageBoxWnd* box = FindMessageBox(CurrentScreen);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    const std::string shown = box->mText.Text();

    // The first three by name, as sentences, the rest counted.
    EXPECT_NE(shown.find("goes on from the saved game \"Automatic save - Beacon Patrol\""), std::string::npos) << shown;
    EXPECT_EQ(Occurrences(shown, "The saved game \""), 3u) << shown;
    EXPECT_NE(shown.find("And 17 more saved games that cannot be loaded."), std::string::npos) << shown;
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const std::string sentence = "The saved game \"" + name + "\" cannot be loaded: Vesk Line/" + name + ".sav ";
        EXPECT_NE(shown.find(sentence), std::string::npos) << shown;
    }
    // No byte of the damaged files: printable characters and line ends only, and none of the input
    // error's report form.
    for (const char c : shown)
        EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n')
            << "byte " << int(static_cast<unsigned char>(c)) << " in " << shown;
    for (const char* form : {"File:", "Line:", ">>>", "<<<", "Description:"})
        EXPECT_EQ(shown.find(form), std::string::npos) << form << " in " << shown;

    // The box and its OK button lie within the screen.
    CurrentScreen->PrepareFrame();
    const GuiRect screen{0, 0, 800, 600};
    EXPECT_TRUE(Inside(box->mBox.mRect, screen));
    ASSERT_TRUE(box->mButtons[0]->IsVisible());
    EXPECT_TRUE(Inside(box->mButtons[0]->mAbsRect, screen));
    EXPECT_TRUE(Inside(box->mTextRect, box->mBox.mRect));
    PressButton(box->mButtons[0]);
    EXPECT_NE(box->mOpenState, GuiOpen) << "the OK button, pressed, closes the box";
    EXPECT_EQ(box->mLastAnswer, MsgBoxOK);
    EXPECT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 100)) << "the second mission is briefed";
}

// A message taller than an 800 x 600 screen: the box keeps within the screen with its button, the text
// scrolls by the keys and the wheel, its last line comes into view, and the button answers.
TEST_F(CampaignRun, AMessageTallerThanTheScreenScrollsInsideItsBox)
{
    Start();
    std::string text;
    for (int i = 1; i <= 80; ++i)
        text += "Line " + std::to_string(i) + " of a long message.\n";
    game->Report(text);
    MessageBoxWnd* box = FindMessageBox(CurrentScreen);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    CurrentScreen->PrepareFrame();
    const GuiRect screen{0, 0, 800, 600};
    EXPECT_TRUE(Inside(box->mBox.mRect, screen));
    EXPECT_TRUE(Inside(box->mButtons[0]->mAbsRect, screen));
    EXPECT_TRUE(Inside(box->mTextRect, box->mBox.mRect));
    EXPECT_LE(box->mTextRect.Bottom, box->mButtons[0]->mAbsRect.Top) << "the text stands above the button";
    ASSERT_GT(box->mScrollRange, 0.0f) << "the text is taller than its place";
    ASSERT_NE(box->mScrollBar, nullptr);
    EXPECT_TRUE(box->mScrollBar->IsVisible());
    EXPECT_TRUE(Inside(box->mScrollBar->mAbsRect, box->mBox.mRect));

    // The text's glyphs: the last line lies below the shown place until the End key scrolls to it.
    auto lowest = [&] {
        float bottom = 0;
        for (int i = 0; i < box->mTextBatches->Count(); ++i)
            bottom = std::max(bottom, box->mTextBatches->At(i)->mBounds.Bottom);
        return bottom;
    };
    EXPECT_GT(lowest(), box->mTextRect.Bottom);
    EXPECT_TRUE(box->OnPress({}, 35, 0));
    EXPECT_EQ(box->mScroll, box->mScrollRange);
    EXPECT_LE(lowest(), box->mTextRect.Bottom + 1.0f) << "the last line is in view";
    EXPECT_TRUE(box->OnPress({}, 36, 0));
    EXPECT_EQ(box->mScroll, 0.0f);
    box->OnWheel(0, {0, -120}, 0);
    EXPECT_GT(box->mScroll, 0.0f) << "the wheel scrolls down";
    EXPECT_TRUE(box->IsVisible());
    PressButton(box->mButtons[0]);
    EXPECT_NE(box->mOpenState, GuiOpen);
    EXPECT_EQ(box->mLastAnswer, MsgBoxOK);
}

}  // namespace
