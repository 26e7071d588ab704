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
        const char* disk;    // the same folder on disk
        const char* name;    // AppName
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
        {"dedicated", true},         {"/c map dedicated", true}, {"undedicatedly", true},
        {"Dedicated", false},        {"DEDICATED", false},       {"", false},
        {"dedi cated", false},       {nullptr, false},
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
