// The input script of end-to-end runs (ULVAX_INPUT_SCRIPT): its typed-text lines give their characters
// as Char messages in the order of the script, among the script's other input; its step lines set the
// frame step, and its hold lines stop the program until the input feed (ULVAX_INPUT_FEED) gives more.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app_fixture.h"
#include "platform/system/key_codes.h"
#include "support/test_paths.h"

using apptest::TestApp;

namespace {

// What the window received of keys and characters, as text: "<A>" for a key-down of A, the
// characters as themselves.
std::string Received(const TestApp& app)
{
    std::string seen;
    for (const auto& s : app.WindowMessages) {
        if (s.Message == msg::Char)
            seen += char(s.WParam);
        else if (s.Message == msg::KeyDown)
            seen += "<" + std::string(1, char(s.WParam & 0xFF)) + ">";
    }
    return seen;
}

}  // namespace

TEST(InputScript, TextLinesTypeTheirCharactersInTheScriptsOrder)
{
    struct Case {
        const char* what;
        const char* script;
        const char* typed;
    };
    const Case cases[] = {
        {"a name with a blank between keys", "1 keydown 65\n2 text Vesk Line\n3 keydown 66\n", "<A>Vesk Line<B>"},
        {"one blank after the word is the separator, the rest is typed", "1 text  two\n", " two"},
        {"a comment ends the text", "1 text ab# not typed\n", "ab"},
        {"the line's end is not typed (also a Windows one)", "1 text xy\r\n2 text z\n", "xyz"},
        {"characters of the code page's upper half", "1 text \xE9t\xE9\n", "\xE9t\xE9"},
        {"same frame: the script's order", "2 keydown 65\n2 text q\n2 keydown 66\n", "<A>q<B>"},
        {"no characters: the line is skipped", "1 text\n2 text \n3 text #\n4 keydown 65\n", "<A>"},
        {"a negative frame is skipped", "-1 text no\n1 text yes\n", "yes"},
    };
    const std::filesystem::path dir = ulvax::test::ScratchDir("input_script");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path script = dir / "input.txt";
        std::ofstream(script, std::ios::binary) << c.script;
        setenv("ULVAX_INPUT_SCRIPT", script.c_str(), 1);
        TestApp app;
        unsetenv("ULVAX_INPUT_SCRIPT");
        app.Start();
        for (int frame = 0; frame < 6; ++frame) {
            app.Frame();
            app.PumpMessages();
        }
        EXPECT_EQ(Received(app), c.typed);
    }
}

TEST(InputScript, StepLinesSetTheFrameStepFromTheirFrameOn)
{
    // Lines of a step out of range or without a number are skipped and leave the step as it was.
    const std::filesystem::path script = ulvax::test::ScratchDir("input_script_step") / "input.txt";
    std::ofstream(script, std::ios::binary) << "1 step 0.5\n3 step 0.25\n4 step 1.5\n4 step 0\n4 step\n5 step fast\n";
    setenv("ULVAX_INPUT_SCRIPT", script.c_str(), 1);
    TestApp app;
    unsetenv("ULVAX_INPUT_SCRIPT");
    app.Start();
    for (int frame = 0; frame < 7; ++frame) {
        app.Clock.AdvanceMs(10);
        app.Frame();
        app.PumpMessages();
    }
    ASSERT_EQ(app.Steps.size(), 7u);
    const float expected[] = {0.0f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(app.Steps[i], expected[i]) << "frame " << i;
}

TEST(InputScript, AHoldLineStopsTheProgramUntilTheFeedGivesMoreAndSaysWhereItHeld)
{
    // The script holds after frame 2; the test's second thread waits for the ".held" file, reads the
    // frame count there and only then gives a key through the feed, which the program takes on at once.
    const std::filesystem::path dir = ulvax::test::ScratchDir("input_script_hold");
    const std::filesystem::path script = dir / "input.txt", feed = dir / "feed.txt";
    const std::filesystem::path held = feed.string() + ".held";
    std::filesystem::remove(held);
    std::ofstream(script, std::ios::binary) << "1 keydown 65\n2 hold\n";
    std::ofstream(feed, std::ios::binary) << "";
    setenv("ULVAX_INPUT_SCRIPT", script.c_str(), 1);
    setenv("ULVAX_INPUT_FEED", feed.c_str(), 1);
    TestApp app;
    unsetenv("ULVAX_INPUT_SCRIPT");
    unsetenv("ULVAX_INPUT_FEED");
    app.Start();
    long long heldAt = -1;
    std::thread tester([&] {
        while (heldAt < 0) {
            std::ifstream(held) >> heldAt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::ofstream(feed, std::ios::binary | std::ios::app) << "0 keydown 66\n" << std::flush;
    });
    for (int frame = 0; frame < 4; ++frame) {
        app.Frame();
        app.PumpMessages();
    }
    tester.join();
    EXPECT_EQ(heldAt, 2);
    EXPECT_EQ(Received(app), "<A><B>");

    // Without a feed a hold cannot be released: it is skipped with a line in the log.
    std::ofstream(script, std::ios::binary) << "1 hold\n2 keydown 67\n";
    setenv("ULVAX_INPUT_SCRIPT", script.c_str(), 1);
    TestApp alone;
    unsetenv("ULVAX_INPUT_SCRIPT");
    alone.Start();
    for (int frame = 0; frame < 4; ++frame) {
        alone.Frame();
        alone.PumpMessages();
    }
    EXPECT_EQ(Received(alone), "<C>");
}
