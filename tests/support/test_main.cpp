// The main of every test suite: makes the run headless and tells the suites where the trees are,
// unless the caller's environment says otherwise, then runs GoogleTest.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("ULVAX_HEADLESS", "1", 0);  // message boxes go to stderr, never block
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // windows and drawing without a display
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The software rasteriser draws on the calling thread: with one worker per core in each of the
    // parallel test processes the machine is oversubscribed, and workers still running at exit race
    // the leak checker.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("ULVAX_SOURCE_DIR", ULVAX_DEFAULT_SOURCE_DIR, 0);
    setenv("ULVAX_BINARY_DIR", ULVAX_DEFAULT_BINARY_DIR, 0);
    // Saved games and profiles go to a folder of the build, never into the user's own data folder.
    setenv("XDG_DATA_HOME", ULVAX_DEFAULT_BINARY_DIR "/test-tmp/data-home", 0);
    // So do the settings a case writes without naming a file (the player's key drawn on first use).
    setenv("XDG_CONFIG_HOME", ULVAX_DEFAULT_BINARY_DIR "/test-tmp/config-home", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
