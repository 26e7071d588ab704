// The debug console: lines split into words with quotes, commands of the table run one after another
// with "OK" between them and a failing one ends the line, and a line that starts with no command is a
// script expression evaluated with the global variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/debug_console.h"

namespace {

std::vector<std::string> Ran;

ConsoleResult Say(ConsoleLine& line)
{
    Ran.push_back("say " + line.NextWord());
    return ConsoleResult::Next;
}

ConsoleResult Fail(ConsoleLine&)
{
    Ran.push_back("fail");
    Console.Print(cConsole::ErrorColour, 0, "Invalid difficulty level");
    return ConsoleResult::EndFailed;
}

ConsoleResult Rest(ConsoleLine& line)
{
    Ran.push_back(std::string("rest ") + line.Rest());
    return ConsoleResult::EndOk;
}

class DebugConsoleTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        script_test::RegisterAll();
        DebugConsole::Register("say", Say);
        DebugConsole::Register("FAIL", Fail);
        DebugConsole::Register(">>", Rest);
        static ScriptArgs globals('U');
        globals.PushScope();
        Globals = &globals;
    }
    void SetUp() override { Ran.clear(); }
    static ScriptArgs* Globals;
};

ScriptArgs* DebugConsoleTest::Globals = nullptr;

}  // namespace

TEST_F(DebugConsoleTest, WordsAreSplitAtWhiteSpaceAndQuotesHoldSpaces)
{
    ConsoleLine line("  mission \"long name\" 'a b'c  x\t");
    EXPECT_EQ(line.NextWord(), "mission");
    EXPECT_EQ(line.NextWord(), "long name");
    EXPECT_EQ(line.NextWord(), "a bc");
    EXPECT_EQ(line.NextWord(), "x");
    EXPECT_EQ(line.NextWord(), "");
    EXPECT_EQ(line.NextWord(), "");
}

TEST_F(DebugConsoleTest, CommandsRunInTurnUntilOneFails)
{
    struct Case {
        const char* line;
        bool result;
        std::vector<std::string> ran;
        const char* last;  // the last line printed
    };
    const Case cases[] = {
        {"", true, {}, ""},
        {"   \t ", true, {}, "   \t "},
        {"say one SAY two", true, {"say one", "say two"}, "OK"},
        {"say one fail say two", false, {"say one", "fail"}, "Invalid difficulty level"},
        {"say one >> the rest of it", true, {"say one", "rest  the rest of it"}, "OK"},
        {"say one nosuch", false, {"say one"}, "Bad command nosuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Ran.clear();
        EXPECT_EQ(DebugConsole::Execute(c.line), c.result);
        EXPECT_EQ(Ran, c.ran);
        EXPECT_EQ(Console.LastLine, c.last);
    }
}

TEST_F(DebugConsoleTest, ALineWithoutACommandIsAnExpressionOfTheGlobalVariables)
{
    EXPECT_TRUE(DebugConsole::Execute("1 + 2"));
    EXPECT_EQ(Console.LastLine, "==>  3");
    EXPECT_TRUE(DebugConsole::Execute("x := 5"));
    EXPECT_EQ(Console.LastLine, "==>  5");
    EXPECT_EQ(Globals->GetVal("x"), 5.0f);
    EXPECT_FALSE(DebugConsole::Execute("nosuchfunction(1"));
    EXPECT_EQ(Console.LastLine, "Bad command nosuchfunction(1");
    // A line is never a format: its percent signs are echoed and handed on as they stand.
    Ran.clear();
    EXPECT_TRUE(DebugConsole::Execute("say %n%s%n"));
    EXPECT_EQ(Ran, std::vector<std::string>{"say %n%s%n"});
}
