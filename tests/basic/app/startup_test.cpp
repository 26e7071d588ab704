// Start-up's own rules: the program's folder and name, the dedicated-server switch and the
// back-buffer size of triple-head displays.
#include <gtest/gtest.h>

#include "basic/app/app_folders.h"
#include "basic/app/dapplication.h"

TEST(Startup, ProgramFolderIsLowerCasedAndCutBeforeDebugAndModTools)
{
    struct Case {
        const char* path;
        const char* folder;  // AppFolder
        const char* disk;  // the same folder on disk
        const char* name;  // AppName
    };
    const Case cases[] = {
        {"c:\\games\\x\\debug\\ulvax.exe", "c:\\games\\x\\", "c:/games/x/", "ulvax"},
        {"c:\\Games\\X\\Debug\\Bin\\Ulvax.EXE", "c:\\games\\x\\", "c:/Games/X/", "ulvax"},
        {"c:\\games\\x\\mod_tool\\ulvax.exe", "c:\\games\\x\\", "c:/games/x/", "ulvax"},
        {"c:\\games\\mod_tool\\debug\\ulvax.exe", "c:\\games\\", "c:/games/", "ulvax"},
        {"/home/Player/Game/bin/ulvax_dx9", "\\home\\player\\game\\bin\\", "/home/Player/Game/bin/", "ulvax_dx9"},
        {"/opt/ulvax/build/debug/bin/ulvax_dx8", "\\opt\\ulvax\\build\\", "/opt/ulvax/build/", "ulvax_dx8"},
        // Only a whole "debug\" folder name ending there is cut, not a name beginning with it.
        {"/srv/debugger/ulvax_dx9", "\\srv\\debugger\\", "/srv/debugger/", "ulvax_dx9"},
        {"ulvax_dx9", "", "", "ulvax_dx9"},
        {"/a/b.c/prog.x.y", "\\a\\b.c\\", "/a/b.c/", "prog.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramLocation loc = LocateProgram(c.path);
        EXPECT_EQ(loc.GameFolder, c.folder);
        EXPECT_EQ(loc.DiskFolder, c.disk);
        EXPECT_EQ(loc.Name, c.name);
    }
}

TEST(Startup, DedicatedIsTheLowerCaseWordAnywhere)
{
    struct Case {
        const char* line;
        bool dedicated;
    };
    const Case cases[] = {
        {"dedicated", true},   {"/c map dedicated", true}, {"undedicatedly", true},
        {"Dedicated", false},  {"DEDICATED", false},       {"", false},
        {"dedi cated", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(none)");
        EXPECT_EQ(IsDedicatedCommandLine(c.line), c.dedicated);
    }
}

TEST(Startup, BackBufferSizeOfTripleHeadDisplays)
{
    struct Case {
        const char* name;
        int w, h, triple, mode, screen;
        int expectW, expectH;
    };
    const Case cases[] = {
        {"one display", 1024, 768, 0, 2, 1600, 1024, 768},
        {"windowed triple head wider than the screen", 1024, 768, 1, 2, 1600, 1600, 400},
        {"windowed triple head that fits", 640, 480, 1, 2, 2560, 1920, 480},
        {"full-screen triple head keeps three widths", 1024, 768, 1, 1, 1600, 3072, 768},
        {"three separate views are tripled alike", 800, 600, 2, 2, 1920, 1920, 480},
        {"unknown screen width keeps three widths", 1024, 768, 1, 2, 0, 3072, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0, h = 0;
        ComputeBackBufferSize(c.w, c.h, c.triple, c.mode, c.screen, w, h);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
}

TEST(Startup, ADisplaySizeFarLargerThanTheScreenFallsBackTo1024By768)
{
    struct Case {
        const char* name;
        int screenW, screenH, w, h;
        bool changed;
        int expectW, expectH;
    };
    const Case cases[] = {
        {"smaller than the screen", 1280, 1024, 1024, 768, false, 1024, 768},
        {"larger, scaled down when shown", 1280, 1024, 1600, 1200, false, 1600, 1200},
        {"exactly twice the screen", 1024, 768, 2048, 1536, false, 2048, 1536},
        {"too wide", 1024, 768, 2049, 768, true, 1024, 768},
        {"too tall", 1280, 1024, 1280, 16384, true, 1024, 768},
        {"the largest the settings take", 1920, 1080, 16384, 16384, true, 1024, 768},
        {"unknown screen", 0, 0, 16384, 16384, false, 16384, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(LimitDisplaySize(c.screenW, c.screenH, w, h), c.changed);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
}

// ---- The whole start-up in this process ----------------------------------------------------------

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/folder_walk.h"
#include "basic/files/pack_file.h"
#include "platform/system/start_stop.h"
#include "platform/window/message_source.h"
#include "platform/window/system_window.h"
#include "support/test_paths.h"

namespace {

class StartupApp : public DApplication {
public:
    bool InitResult = true;
    int InitCalls = 0;
    int DoneCalls = 0;
    bool OnInit() override
    {
        ++InitCalls;
        // The loaders' redraw looks for a close between their steps, and so does every folder listed.
        if (CloseDuringStart)
            Messages()->Post(msg::Close);
        if (ListDuringStart)
            FolderWalk().List("");
        else if (LookUpDuringStart)
            delete PackChain->OpenFile("universe\\no_such_file.ini", nullptr, {});
        else
            EndStartIfClosed();
        // The game's start-up runs last: the window, the device and the packs exist already.
        SawDeviceAndPacks = DS != nullptr && ::DS == DS && PackChain != nullptr && Window != nullptr;
        return InitResult;
    }
    void Done() override { ++DoneCalls; }
    bool SawDeviceAndPacks = false;
    bool CloseDuringStart = false;
    bool ListDuringStart = false;
    bool LookUpDuringStart = false;
};

// Runs start-up for a program file placed in a scratch folder with the given settings file text,
// restoring the current folder and the settings path afterwards.
class StartupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        root = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "Bin");
        SetSettingsPath((root / "settings.ini").c_str());
        // The glow pass's targets, as the scene renderer would make them.
        SetRenderPassTargetMaker(apptest::MakeRecordingTarget);
    }
    void TearDown() override
    {
        SetRenderPassTargetMaker(nullptr);
        std::filesystem::current_path(previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
        LogIndent = 0;
    }
    void WriteSettings(const std::string& text) { std::ofstream(root / "settings.ini") << text; }
    std::string Program() const { return (root / "Bin" / "Ulvax_DX9").string(); }

    std::filesystem::path previous, root;
};

}  // namespace

TEST_F(StartupRun, DedicatedServerStartsHiddenWithoutSoundTargetsOrCursor)
{
    WriteSettings("Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:1\n");
    std::ofstream(root / "Bin" / "ulvax_dx9.log") << "stale\n";
    auto* app = new StartupApp();
    ASSERT_TRUE(app->Init(Program().c_str(), "-port 5 dedicated", "Ulvax", ""));
    EXPECT_TRUE(app->Running);
    EXPECT_TRUE(app->Dedicated);
    EXPECT_EQ(app->InitCalls, 1);
    EXPECT_TRUE(app->SawDeviceAndPacks);
    EXPECT_EQ(std::string(app->AppName), "ulvax_dx9");
    EXPECT_EQ(std::string(app->AppFolder), [&] {
        std::string f = (root / "bin").string() + "/";
        for (char& c : f)
            c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
        return f;
    }());
    EXPECT_EQ(std::filesystem::current_path(), root / "Bin");  // the program's folder as it is on disk
    EXPECT_FALSE(std::filesystem::exists(root / "Bin" / "ulvax_dx9.log"));  // reset at start
    // The display group is back to its defaults, windowed.
    EXPECT_EQ(Settings.Display_Mode, DM_WINDOW);
    EXPECT_EQ(Settings.Display_Width, SettingsDefaults.Display_Width);
    EXPECT_EQ(app->Width, SettingsDefaults.Display_Width);
    ASSERT_NE(app->Window, nullptr);
    EXPECT_FALSE(app->Window->Visible());
    EXPECT_EQ(app->Sound, nullptr);
    EXPECT_EQ(app->GlowTarget, nullptr);
    EXPECT_EQ(app->GlowBlur, nullptr);
    EXPECT_EQ(app->Cursor, nullptr);
    EXPECT_EQ(app->KeyCaptureLength, -1);
    EXPECT_EQ(LogIndent, 0);

    app->Shutdown();
    EXPECT_FALSE(app->Running);
    EXPECT_EQ(app->DoneCalls, 1);
    EXPECT_EQ(app->DS, nullptr);
    EXPECT_EQ(::DS, nullptr);
    EXPECT_EQ(PackChain, nullptr);
    app->Shutdown();  // a second shutdown finds nothing left to release
    EXPECT_EQ(app->DoneCalls, 2);
    delete app;
    EXPECT_EQ(TheApp, nullptr);
}

TEST_F(StartupRun, WindowedStartShowsTheWindowAtTheSettingsSize)
{
    WriteSettings("Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    auto* app = new StartupApp();
    ASSERT_TRUE(app->Init(Program().c_str(), "", "Ulvax", ""));
    EXPECT_FALSE(app->Dedicated);
    ASSERT_NE(app->Window, nullptr);
    EXPECT_TRUE(app->Window->Visible());
    int w = 0, h = 0;
    app->Window->GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(app->Width, 640);
    EXPECT_EQ(app->Height, 480);
    EXPECT_FALSE(SystemCursorShown);
    EXPECT_EQ(app->DS->Width, 640);
    // The glow targets exist exactly when the device offers render-target effects.
    EXPECT_EQ(app->GlowTarget != nullptr, app->DS->RenderTargetEffects);
    EXPECT_EQ(app->GlowBlur != nullptr, app->DS->RenderTargetEffects);
    app->Shutdown();
    EXPECT_EQ(app->GlowTarget, nullptr);
    EXPECT_EQ(app->GlowBlur, nullptr);
    EXPECT_EQ(apptest::RecordingTarget::Alive, 0) << "shutdown releases both targets";
    EXPECT_EQ(app->Sound, nullptr);
    delete app;
}

TEST_F(StartupRun, FailingGameStartUpLeavesTheApplicationStopped)
{
    WriteSettings("Display_Mode=dword:2\n");
    auto* app = new StartupApp();
    app->InitResult = false;
    EXPECT_FALSE(app->Init(Program().c_str(), "dedicated", "Ulvax", ""));
    EXPECT_FALSE(app->Running);
    app->Shutdown();
    EXPECT_EQ(app->DS, nullptr);
    delete app;
}

// The window closed while the game's start-up loads ends the program there, with exit code 0, at the
// next look: a loader's redraw, a folder listed (a long walk down folders looks at each) or a file
// looked up (a start of many look-ups, most of names with no loose file, looks at each: closing the
// window during one took up to 26 s to act); a close after the start is the running game's to handle,
// and a thread other than the start's does not look.
TEST_F(StartupRun, AWindowClosedDuringTheStartEndsTheProgram)
{
    WriteSettings("Display_Mode=dword:2\n");
    for (const int look : {0, 1, 2}) {
        SCOPED_TRACE(look == 1 ? "a folder listed" : look == 2 ? "a file looked up" : "the loading redraw");
        EXPECT_EXIT(
            {
                auto* app = new StartupApp();
                app->CloseDuringStart = true;
                app->ListDuringStart = look == 1;
                app->LookUpDuringStart = look == 2;
                app->Init(Program().c_str(), "dedicated", "Ulvax", "");
                ::_exit(7);
            },
            ::testing::ExitedWithCode(0), "");
    }
    auto* app = new StartupApp();
    ASSERT_TRUE(app->Init(Program().c_str(), "dedicated", "Ulvax", ""));
    EXPECT_EQ(app->InitCalls, 1);
    app->Messages()->Post(msg::Close);
    app->EndStartIfClosed();
    EXPECT_TRUE(app->Running);
    {
        // During a start, on another thread (past the rate of looks): no look.
        platform::StartStopGuard start;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::thread([app] { app->EndStartIfClosed(); }).join();
        EXPECT_TRUE(app->Running);
    }
    app->Shutdown();
    delete app;
}

TEST_F(StartupRun, ModificationPackIsChainedOnlyWhenAModificationIsSet)
{
    struct Case {
        const char* settings;
        bool modPack;
    };
    const Case cases[] = {
        {"Display_Mode=dword:2\n", false},
        {"Display_Mode=dword:2\nMisc_GameName=text:Nomad\n", true},  // its pack is missing: opened empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        WriteSettings(c.settings);
        auto* app = new StartupApp();
        ASSERT_TRUE(app->Init(Program().c_str(), "dedicated", "Ulvax", ""));
        ASSERT_NE(PackChain, nullptr);
        EXPECT_EQ(PackChain->Mod != nullptr, c.modPack);
        if (PackChain->Mod) {
            // The modification's folder beside the program, in whichever form the pack keeps it.
            std::string folder = PackChain->Mod->Folder;
            for (char& ch : folder)
                ch = ch == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(folder, std::string(app->AppFolder) + "mods\\nomad\\");
        }
        app->Shutdown();
        delete app;
    }
}

TEST(GameFolders, ATakenNameGetsTheFirstFreeNumberedNameInTheOrderTheySort)
{
    namespace fs = std::filesystem;
    const fs::path dir = ulvax::test::ScratchDir("free_names");
    const std::string base = dir.string() + "/";
    fs::create_directories(dir / "shots");

    // Twelve files of one name: the first keeps it, the next are numbered before the extension,
    // and every one is a new, empty file.
    std::vector<std::string> made;
    for (int i = 0; i < 12; ++i)
        made.push_back(CreateFreeFile(base + "shots\\x 1 2.bmp"));
    EXPECT_EQ(made[0], base + "shots\\x 1 2.bmp");
    EXPECT_EQ(made[1], base + "shots\\x 1 2_02.bmp");
    EXPECT_EQ(made[11], base + "shots\\x 1 2_12.bmp");
    std::vector<std::string> listed;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots")) {
        EXPECT_EQ(fs::file_size(e.path()), 0u);
        listed.push_back(e.path().filename().string());
    }
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ("shots\\" + listed[i], made[i].substr(base.size())) << "sorted place " << i;

    struct Case {
        const char* name;
        const char* existing;  // a file made on disk first ("" for none)
        const char* asked;
        const char* expected;  // "" when no file can be made
    };
    const Case cases[] = {
        {"the same name in another case is taken", "caps/CASE.BMP", "Caps\\case.bmp", "Caps\\case_02.bmp"},
        {"a dot in a folder is not an extension", "v1.2/plain", "v1.2\\plain", "v1.2\\plain_02"},
        {"a missing folder makes nothing", "", "none\\x.bmp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.existing) {
            fs::create_directories((dir / c.existing).parent_path());
            std::ofstream(dir / c.existing) << "kept";
        }
        const std::string got = CreateFreeFile(base + c.asked);
        EXPECT_EQ(got, *c.expected ? base + c.expected : std::string());
        if (*c.existing) {
            EXPECT_EQ(fs::file_size(dir / c.existing), 4u);  // the taken file is left as it was
        }
    }
    EXPECT_FALSE(fs::exists(dir / "none"));

    // With all 99 names taken, none is made.
    for (int i = 13; i <= 99; ++i)
        std::ofstream(dir / "shots" / ("x 1 2_" + std::to_string(i) + ".bmp")) << "";
    EXPECT_EQ(CreateFreeFile(base + "shots\\x 1 2.bmp"), "");

    // Folders: the missing parents are made, a dot in the name is no extension.
    EXPECT_EQ(CreateFreeFolder(base + "movies\\seq 1.5"), base + "movies\\seq 1.5");
    EXPECT_EQ(CreateFreeFolder(base + "movies\\seq 1.5"), base + "movies\\seq 1.5_02");
    EXPECT_TRUE(fs::is_directory(dir / "movies" / "seq 1.5"));
    EXPECT_TRUE(fs::is_directory(dir / "movies" / "seq 1.5_02"));
}
