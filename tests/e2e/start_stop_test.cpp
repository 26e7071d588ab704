// A start that a player ends: the program, started on a data folder of many loose container files
// (within every budget of the start, but seconds of loading), gets SIGTERM while it loads. It ends at
// once, by the signal, before the start is done, and leaves no file half written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/program_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace ulvax::e2e;

// The loose containers: a thousand files of thirty components, each including a shared file of 15 KB
// four times (60 MB of includes, 31,000 components: near the start's wholes).
void WriteLongStart(const ProgramCopy& r)
{
    WriteFile(r.folder / "gui" / "shared.inc", "// " + std::string(15000, 'x') + "\n");
    std::string container = "0 0 1 1\n";
    for (int i = 0; i < 30; ++i)
        container += "RECT \"r" + std::to_string(i) + "\" 0 0 5 5 END\n";
    for (int i = 0; i < 4; ++i)
        container += "#include \"gui\\\\shared.inc\"\n";
    for (int i = 0; i < 1000; ++i)
        WriteFile(r.folder / "gui" / "containers" / ("h" + std::to_string(1000 + i) + ".cont"), container);
}

}  // namespace

TEST(ProgramStart, SigtermWhileTheStartLoadsEndsTheProgramAtOnceLeavingNoHalfWrittenFile)
{
    ProgramCopy r = PrepareRun("e2e_start_stop", "ulvax_dx9");
    WriteLongStart(r);
    // Left alone, the start ends in its first frame's close (the fault this guards: the signal waited
    // for the whole start).
    const pid_t pid = SpawnProgram(r, {}, Headless(r, 1));
    ASSERT_GT(pid, 0);
    // The game's start-up makes the save folder first, then loads the data and writes the initial save
    // at its end.
    const fs::path save = r.folder / "data-home" / "ulvax" / "save";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::is_directory(save) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::is_directory(save)) << "the start never began";
    kill(pid, SIGTERM);
    const auto stopped = std::chrono::steady_clock::now();
    const int code = WaitProgram(pid, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_LT(seconds, 5.0) << "the start took its time after the signal";
    EXPECT_FALSE(fs::exists(save / "____initial.sav")) << "the start went on to its end";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(r.folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
