// The input script of end-to-end runs (ULVAX_INPUT_SCRIPT): its typed-text lines give their characters
// as Char messages in the order of the script, among the script's other input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
