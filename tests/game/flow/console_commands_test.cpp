// The console's game-flow commands: their words, their errors and the commands they leave unrun.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/console_commands.h"
#include "script/text/debug_console.h"
#include "universe/campaign/story.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

// The hook lambdas below capture nothing, so they report what they were asked through these
// variables.
std::string Loaded;
std::string Saved;
int NewGames = 0;

class ConsoleCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterConsoleCommands();
        U = std::make_unique<Universe>();
        // The commands are given only text, so the global has to point at the Universe whose story
        // the tests inspect through U.
        TheUniverse = U.get();
        U->Story = std::make_unique<UStory>(*U);
        Loaded.clear();
        NewGames = 0;
    }
    void TearDown() override
    {
        // Default hooks go back in, so that no test's lambdas answer another's commands; the table
        // of lines below counts on "Saved games unavailable" with no hook set.
        ConsoleGameHooks = ConsoleHooks{};
        // Cleared before the Universe is destroyed, so that the global is not left pointing at a
        // deleted object.
        TheUniverse = nullptr;
        U.reset();
    }
    std::unique_ptr<Universe> U;
};

TEST_F(ConsoleCommandsTest, DifficultyLevelsAndBadWords)
{
    // Words run from left to right and the first failure ends the line: "difflevel 2 continuegame"
    // has already set level 2 when the load fails, while "savegame difflevel 2" fails first and
    // leaves level 1.
    struct Case {
        const char* line;
        bool ok;
        int level;  // the difficulty afterwards
        const char* last;  // the console's last line
    } cases[] = {
        {"difflevel 2", true, 2, "OK"},
        {"DiffLevel 3", true, 3, "OK"},
        {"difflevel 4", false, 1, "Invalid difficulty level"},
        {"difflevel 0", false, 1, "Invalid difficulty level"},
        {"difflevel hard", false, 1, "Invalid difficulty level"},
        {"difflevel", false, 1, "Invalid difficulty level"},
        {"difflevel 2 nonsense", false, 2, "Bad command nonsense"},
        {"difflevel 2 continuegame", false, 2, "Saved games unavailable"},
        {"savegame difflevel 2", false, 1, "Saved games unavailable"},
        {"mission 0", false, 1, "Invalid mission ID"},
        {"mission 300", false, 1, "Invalid mission ID"},
        {"mission -5", false, 1, "Invalid mission ID"},
        {"mission 12abc", false, 1, "Invalid mission ID"},
        {"mission NoSuchMission", false, 1, "Invalid mission ID"},
        {"mission", false, 1, "Invalid mission ID"},
        {">> hello there", false, 1, "Multiplay client inactive"},
        {"mpconsoleon", false, 1, "Multiplay client inactive"},
        {"mpconsoleoff", false, 1, "Multiplay client inactive"},
        {"   ", true, 1, "   "},  // the echo only
    };
    for (const Case& c : cases) {
        // The cases share one story. Without this reset the 3 set by "DiffLevel 3" would still
        // stand after the refused "difflevel 4", which expects 1.
        U->Story->SetDifficultyLevel(1);
        EXPECT_EQ(DebugConsole::Execute(c.line), c.ok) << c.line;
        EXPECT_EQ(U->Story->DifficultyLevel, c.level) << c.line;
        EXPECT_EQ(Console.LastLine, c.last) << c.line;
    }
}

TEST_F(ConsoleCommandsTest, SavedGamesAndMenusThroughTheirHooks)
{
    ConsoleGameHooks.LoadGame = [](const char* name) {
        Loaded = name;
        return true;
    };
    ConsoleGameHooks.NewGame = [] {
        ++NewGames;
        return true;
    };
    EXPECT_TRUE(DebugConsole::Execute("difflevel 2 continuegame"));
    EXPECT_EQ(U->Story->DifficultyLevel, 2);
    EXPECT_EQ(Loaded, "____current");
    EXPECT_EQ(Console.LastLine, "OK");
    EXPECT_TRUE(DebugConsole::Execute("resumegame"));
    // A count of exactly 1 also shows that the earlier "continuegame" went to the load hook alone.
    EXPECT_EQ(NewGames, 1);
    // The quick save writes what "continuegame" loads; a save or load that fails ends the line.
    ConsoleGameHooks.SaveGame = [](const char* name) {
        Saved = name;
        return true;
    };
    EXPECT_TRUE(DebugConsole::Execute("savegame"));
    EXPECT_EQ(Saved, "____current");
    ConsoleGameHooks.SaveGame = [](const char*) { return false; };
    EXPECT_FALSE(DebugConsole::Execute("savegame difflevel 3"));
    EXPECT_EQ(Console.LastLine, "The game cannot be saved");
    // Still the 2 set by the first line of this test: the failed save kept "difflevel 3" from
    // running.
    EXPECT_EQ(U->Story->DifficultyLevel, 2);
    // A hook that returns false gives a different message from a hook that is not set.
    ConsoleGameHooks.LoadGame = [](const char*) { return false; };
    EXPECT_FALSE(DebugConsole::Execute("continuegame"));
    EXPECT_EQ(Console.LastLine, "The game cannot be loaded");
    // Menu commands without their screen do nothing and the line goes on.
    EXPECT_TRUE(DebugConsole::Execute("startcampaign continuecampaign startmodmission mpoptions difflevel 3"));
    // The level was 2, so the 3 proves that the last word was reached past the four menu commands.
    EXPECT_EQ(U->Story->DifficultyLevel, 3);
}

TEST_F(ConsoleCommandsTest, ShowAllRevealsEveryStarSystem)
{
    auto* a = new USystem();
    a->InitKind();
    a->SetParent(U.get(), 0);
    auto* b = new USystem();
    b->InitKind();
    // The second system hangs below the first, not directly under the universe, so revealing only
    // the universe's direct children would fail the last check.
    b->SetParent(a, 0);
    EXPECT_TRUE(DebugConsole::Execute("showall"));
    EXPECT_EQ(a->VisibleOnStarmap, 1);
    EXPECT_EQ(b->VisibleOnStarmap, 1);
}

}  // namespace
