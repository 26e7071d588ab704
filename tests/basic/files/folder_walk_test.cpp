// Walks down folder trees through the pack chain: each folder once however links lead back into the
// tree, never out of the data's folder, names once and in one order across loose files and a pack, and
// every folder listed charged to the start's whole.
#include "basic/files/folder_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basic/core/app_host.h"
#include "basic/files/input_whole.h"
#include "files_fixture.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

// Every file below folder, as a walk down it finds them (files before the folders of each folder).
std::vector<std::string> WalkFiles(const std::string& folder)
{
    FolderWalk walk;
    std::vector<std::string> files;
    std::function<void(const std::vector<WalkEntry>&)> down = [&](const std::vector<WalkEntry>& entries) {
        std::vector<const WalkEntry*> folders;
        for (const WalkEntry& e : entries) {
            if (e.IsFolder)
                folders.push_back(&e);
            else
                files.push_back(e.Path);
        }
        for (const WalkEntry* f : folders)
            down(walk.List(*f));
    };
    down(walk.List(folder));
    return files;
}

// Two and three links to "." and one to "..": without the walk's memory of its folders the links
// made 2^16 and 3^16 listings of the container folder (hours). Each folder is listed once.
TEST(FolderWalk, LinksBackIntoTheTreeAddNoListing)
{
    for (int links : {2, 3}) {
        SCOPED_TRACE(std::to_string(links) + " links to \".\"");
        LooseChain chain("folder_walk_links");
        chain.Write("gui\\containers\\a.cont", "a");
        chain.Write("gui\\containers\\sub\\b.cont", "b");
        chain.Write("gui\\x.inc", "x");
        chain.Write("outside.cont", "outside the walked tree, inside the data");
        const fs::path containers = chain.Dir / "gui" / "containers";
        for (int i = 1; i <= links; ++i)
            fs::create_directory_symlink(".", containers / ("l" + std::to_string(i)));
        fs::create_directory_symlink("..", containers / "up");
        fs::create_directory_symlink("..", containers / "sub" / "back");
        fs::create_directory_symlink("/", containers / "root");
        fs::create_directory_symlink(chain.Dir.parent_path(), containers / "scratch");
        InputWhole start;
        EXPECT_EQ(WalkFiles("gui\\containers\\"),
                  (std::vector<std::string>{"gui\\containers\\a.cont", "gui\\containers\\sub\\b.cont",
                                            "gui\\containers\\up\\x.inc"}));
        // gui\containers, its sub-folder and gui (through "up"); the links out of the data are not
        // listed at all.
        EXPECT_EQ(start.Folders.Used, 3);
        EXPECT_EQ(start.FolderNames.Used, int64_t(links) + 5 + 2 + 2);
        EXPECT_EQ(chain.Pack.FindCount, 0u);
    }
}

// A loose copy of a packed file is listed once, where the packed one was: the order of a folder's
// names does not depend on which of them are loose, and a new loose name comes after the packed ones
// (so a new loose mission takes no slot of the data set's). Pack entries that are not one part of a
// path are left out (a hostile pack's "." would list its folder in itself).
TEST(FolderWalk, NamesComeOnceInTheirOrderLooseOrPacked)
{
    LooseChain chain("folder_walk_order");
    WriteBytes(chain.Dir / "data.dat",
               BuildPack(Folder("", {Folder("missions", {File("b.mission", "b"), File("C.mission", "c"),
                                                         File("d.mission", "d"), Folder(".", {File("e.mission", "")}),
                                                         Folder("..", {}), File("x\\y.mission", "")})})));
    PackFile pack;
    ASSERT_TRUE(pack.Open((chain.Dir / "data.dat").string().c_str(), "ulvax"));
    pack.Folder = chain.Dir.string();
    PackChain = &pack;
    EXPECT_EQ(WalkFiles("missions\\"),
              (std::vector<std::string>{"missions\\b.mission", "missions\\C.mission", "missions\\d.mission"}));
    chain.Write("missions\\c.mission", "loose c");
    chain.Write("missions\\a.mission", "loose a");
    EXPECT_EQ(WalkFiles("missions\\"), (std::vector<std::string>{"missions\\b.mission", "missions\\c.mission",
                                                                 "missions\\d.mission", "missions\\a.mission"}));
    PackChain = &chain.Pack;
}

// Two spellings of one folder name in one folder ("Sub" and "sub", which a case-sensitive disk holds
// apart): the listing gives the name once, as the first spelling, and lists that folder's entries only.
// The entries of both were listed under the first spelling, where a look-up did not find the second's:
// the start's mission walk ended with "Cannot open the definition file".
TEST(FolderWalk, TwoSpellingsOfOneFolderAreListedAsTheOneALookUpReaches)
{
    LooseChain chain("folder_walk_spellings");
    chain.Write("universe\\missions\\Sub\\a.mission", "a");
    chain.Write("universe\\missions\\sub\\b.mission", "b");
    chain.Write("universe\\missions\\sub\\deeper\\c.mission", "c");
    const std::vector<std::string> files = WalkFiles("universe\\missions\\");
    EXPECT_EQ(files, std::vector<std::string>{"universe\\missions\\Sub\\a.mission"});
    for (const std::string& file : files)
        EXPECT_NE(chain.Open(file), nullptr) << file;
}

// Counts the start's looks for the player's wish to end it.
struct LookingHost : AppHost {
    int Looks = 0;
    AppHost* Previous = TheAppHost;
    LookingHost() { TheAppHost = this; }
    ~LookingHost() { TheAppHost = Previous; }
    void DrawScreen() override { }
    bool IsDedicated() const override { return false; }
    RenderPassTarget* GlowPass() override { return nullptr; }
    void LookForEnd() override { ++Looks; }
};

// A chain of real folders below the mission folder: each folder's listing looked its game path up from
// the top again (every part of a path as long as the depth, each look-up as long again), so the walk
// cost the cube of the depth (1,900 levels: minutes). Each folder is listed from where its parent's
// listing found it: the file-system calls and the names read grow with the folders. Each folder listed
// also looks whether the player asked the start to end.
TEST(FolderWalk, AChainOfFoldersCostsWhatItsFoldersCost)
{
    LooseChain chain("folder_walk_chain");
    constexpr int Depth = 1000;
    fs::path deep = chain.Dir / "universe" / "missions";
    fs::create_directories(deep);
    std::string expected = "universe\\missions\\";
    for (int i = 0; i < Depth; ++i) {
        deep /= "a";
        expected += "a\\";
        fs::create_directory(deep);
    }
    WriteText(deep / "x.mission", "MISSION x");
    LookingHost host;
    InputWhole start;
    const platform::DiskWork before = platform::DiskWorkDone();
    EXPECT_EQ(WalkFiles("universe\\missions\\"), std::vector<std::string>{expected + "x.mission"});
    const platform::DiskWork after = platform::DiskWorkDone();
    EXPECT_LE(after.Calls - before.Calls, uint64_t(5 * Depth));
    EXPECT_LE(after.NamesRead - before.NamesRead, uint64_t(2 * Depth));
    EXPECT_EQ(start.Folders.Used, Depth + 1);
    EXPECT_GE(host.Looks, Depth + 1);
}

std::string ReportOfReadingAtStart(const std::function<void()>& read)
{
    CatchInputErrors catcher;
    try {
        InputWhole start;
        read();
    } catch (const InputErrorThrown& e) {
        return e.what();
    }
    return "(no input error)";
}

// Past the start's whole of folders, or of the names they give, the listing is an input error that
// names the folder.
TEST(FolderWalk, FoldersPastTheStartsWholeAreAnInputErrorNamingTheFolder)
{
    LooseChain chain("folder_walk_whole");
    char name[16];
    for (int i = 0; i < MaxWholeFolders; ++i) {
        std::snprintf(name, sizeof name, "d%04d", i);
        fs::create_directories(chain.Dir / "gui" / "containers" / name);
    }
    // The container folder and 4095 of its sub-folders are listed; the next is refused.
    EXPECT_EQ(
        ReportOfReadingAtStart([] { WalkFiles("gui\\containers\\"); }),
        "File: gui\\containers\\d4095\\\n\nDescription: More than 4096 folders listed in the files read at start: keep "
        "only the game's folders in the data's folders");
    EXPECT_EQ(chain.Pack.FindCount, 0u);
}

TEST(FolderWalk, AFolderOfMoreNamesThanTheStartsWholeIsAnInputErrorNamingIt)
{
    // One folder of a pack that gives more names than the whole: its listing is refused before its
    // first name is taken.
    LooseChain chain("folder_walk_names");
    std::vector<Node> many;
    for (int i = 0; i <= MaxWholeFolderNames; ++i)
        many.push_back(File("n" + std::to_string(i), ""));
    WriteBytes(chain.Dir / "data.dat", BuildPack(Folder("", {Folder("texts", many)})));
    PackFile pack;
    ASSERT_TRUE(pack.Open((chain.Dir / "data.dat").string().c_str(), "ulvax"));
    PackChain = &pack;
    EXPECT_EQ(ReportOfReadingAtStart([] { WalkFiles("texts\\"); }),
              "File: texts\\\n\nDescription: More than 65536 names in the folders listed in the files read at start, "
              "65537 of them in this folder: move what is not the game's out of it");
    EXPECT_EQ(pack.FindCount, 0u);
    PackChain = &chain.Pack;
}

// The program's own folder holds the program, its packs, its log and whatever else the player keeps
// there: its names are no part of the data's whole (a downloads folder of 100,000 files beside the
// program refused every start), only bounded on their own. A data folder that passes the whole, and a
// program folder past its own bound, are named with what to do.
TEST(FolderWalk, TheProgramsFolderIsNoPartOfTheDatasWhole)
{
    LooseChain chain("folder_walk_program");
    for (int i = 0; i < 100; ++i) {
        chain.Write("photo" + std::to_string(i) + ".jpg", "");
        chain.Write("textures\\junk" + std::to_string(i), "");
    }
    struct Case {
        const char* what;
        int64_t dataLeft, programLeft;  // what the start's whole and the program folder's bound have left
        const char* lookUp;
        std::string report;
    } cases[] = {
        {"the program's folder beside a nearly used whole", 50, MaxProgramFolderNames, "UNIVERSE\\main.ini",
         "(no input error)"},
        {"a data folder past the whole", 50, MaxProgramFolderNames, "TEXTURES\\hull.tex",
         "File: textures\\\n\nDescription: More than 65536 names in the folders listed in the files read at start, "
         "at least 51 of them in this folder: move what is not the game's out of it"},
        {"the program's folder past its own bound", MaxWholeFolderNames, 50, "UNIVERSE\\main.ini",
         "File: " + chain.Dir.string() +
             "/\n\nDescription: The program's folder holds more than 262144 names: put the game in a folder of its "
             "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ForgetFolderNames();
        std::string report = "(no input error)";
        {
            CatchInputErrors catcher;
            try {
                InputWhole start;
                start.FolderNames.Used = MaxWholeFolderNames - c.dataLeft;
                start.ProgramFolderNames.Used = MaxProgramFolderNames - c.programLeft;
                chain.Open(c.lookUp);
            } catch (const InputErrorThrown& e) {
                report = e.what();
            }
        }
        EXPECT_EQ(report, c.report);
    }
}

}  // namespace
