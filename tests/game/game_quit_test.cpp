// The game object's start mode and quit path, without a device: the start mode reads the command
// line (capture prefixes start the frame capture, "guitest" fails); a quit closes the window on the
// next frame update.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/window/message_source.h"
#include "support/test_paths.h"

TEST(GameQuit, QuitClosesTheWindowOnTheNextUpdate)
{
    QueuedMessageSource source;
    Game game;
    game.SetMessageSource(&source);
    game.Running = true;
    game.SetActivity(2);

    game.Update(0.01f);
    EXPECT_EQ(source.PostedCount(), 0u);  // nothing asked for a quit yet

    game.Quit();
    EXPECT_TRUE(game.QuitRequested);
    EXPECT_EQ(game.Activity, 2);  // the quit itself only asks
    game.Update(0.01f);
    EXPECT_EQ(game.Activity, 0);
    WindowMessage m;
    ASSERT_TRUE(source.Peek(m));
    EXPECT_EQ(m.Message, msg::Close);
    game.SetMessageSource(nullptr);
}

TEST(GameStartMode, CommandLineChoosesTheStart)
{
    struct Case {
        const char* line;
        bool dedicated;
        bool ok;
        bool capturing;
    };
    const Case cases[] = {
        {"", false, true, false},
        {"guitest", false, false, false},
        {"/s intro", false, true, true},
        {"/c /s guitest", false, true, true},  // a console command, not the start word "guitest"
        {"/s guitest", false, false, true},
        {"dedicated", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto dir = ulvax::test::ScratchDir("start_mode");
        Game game;
        std::snprintf(game.AppFolder, sizeof game.AppFolder, "%s/", dir.c_str());
        game.CommandLine = c.line;
        game.Dedicated = c.dedicated;
        EXPECT_EQ(game.StartMode(), c.ok);
        EXPECT_EQ(game.Capturing, c.capturing);
        EXPECT_EQ(std::filesystem::is_directory(dir / "movies"), c.capturing);
    }
}
