// Game paths on disk: backslashes and any case map onto the existing files and folders.
#include "platform/system/path_resolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TEST(PathResolver, MatchesPartsWithoutRegardToCase)
{
    const fs::path dir = ulvax::test::ScratchDir("path_resolver");
    Touch(dir / "Universe" / "Engine" / "efx.INI");
    Touch(dir / "exact" / "Same.txt");
    Touch(dir / "exact" / "same.txt");
    const std::string base = dir.string();
    struct Case {
        const char* game;
        fs::path expected;  // empty: not found
    } cases[] = {
        {"universe\\engine\\EFX.ini", dir / "Universe" / "Engine" / "efx.INI"},
        {"UNIVERSE/ENGINE/efx.ini", dir / "Universe" / "Engine" / "efx.INI"},
        {"universe\\\\engine\\.\\efx.ini", dir / "Universe" / "Engine" / "efx.INI"},
        {"universe\\engine\\..\\engine\\efx.ini", dir / "Universe" / "Engine" / "efx.INI"},
        {"universe\\engine\\", dir / "Universe" / "Engine"},
        {"exact\\same.txt", dir / "exact" / "same.txt"},
        {"exact\\Same.txt", dir / "exact" / "Same.txt"},
        {"exact\\SAME.txt", dir / "exact" / "Same.txt"},
        {"universe\\missing.ini", {}},
        {"efx.ini\\universe", {}},
    };
    for (const Case& c : cases) {
        const std::string got = platform::ResolveGamePath(c.game, base);
        if (c.expected.empty())
            EXPECT_EQ(got, "") << c.game;
        else
            EXPECT_TRUE(!got.empty() && fs::equivalent(got, c.expected)) << c.game << " -> " << got;
    }
    // Without a base, a path that exists exactly as written maps to itself, and any other form of it
    // (another case, backslashes, doubled separators, "." and "..") to the same file.
    const std::string exact = (dir / "Universe" / "Engine" / "efx.INI").string();
    const std::string folder = dir.string();
    for (const std::string& game :
         {exact, folder + "/universe/engine/EFX.ini", folder + "\\Universe\\Engine\\efx.INI",
          folder + "//Universe/Engine//efx.INI", folder + "/./Universe/Engine/../Engine/efx.INI"}) {
        EXPECT_EQ(platform::MapGamePath(game), exact) << game;
        EXPECT_EQ(platform::ResolveGamePath(game), exact) << game;
    }
    EXPECT_EQ(platform::MapGamePath(folder + "/Universe/Engine/"), (dir / "Universe" / "Engine").string());
    EXPECT_EQ(platform::MapGamePath(folder + "/universe/new.sav"), (dir / "Universe" / "new.sav").string());
    EXPECT_EQ(platform::ResolveGamePath(folder + "/Universe/new.sav"), "");
    // An absolute path stands alone; a new file lands in the existing folders.
    EXPECT_FALSE(platform::ResolveGamePath((dir / "EXACT" / "same.txt").string()).empty());
    EXPECT_EQ(platform::MapGamePath("UNIVERSE\\Engine\\new\\file.sav", base),
              (dir / "Universe" / "Engine" / "new" / "file.sav").string());
}

TEST(PathResolver, ListsFoldersInAStableOrder)
{
    const fs::path dir = ulvax::test::ScratchDir("path_resolver_list");
    for (const char* name : {"b.ini", "A.ini", "c.INI", ".hidden", "a.txt"})
        Touch(dir / "Missions" / name);
    fs::create_directories(dir / "missions_x" / "Sub");
    platform::DiskListing listing;
    ASSERT_TRUE(platform::ListGameFolder("MISSIONS\\", dir.string(), listing));
    std::vector<std::string> names;
    for (auto& e : listing.Entries)
        names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ini", "a.txt", "b.ini", "c.INI"}));
    EXPECT_EQ(listing.NamesRead, 5u);
    ASSERT_TRUE(platform::ListGameFolder("missions_x", dir.string(), listing));
    ASSERT_EQ(listing.Entries.size(), 1u);
    EXPECT_TRUE(listing.Entries[0].IsFolder);
    EXPECT_FALSE(platform::ListGameFolder("none", dir.string(), listing));
}

// The data's files lie inside its folder: whatever a link inside it points at, only regular files and
// folders whose real place is inside are found or listed; nothing outside, no FIFO (which would block
// the reader), nothing a link loop or a dangling link names.
TEST(PathResolver, TheDatasFilesAndListingsStayInsideItsFolder)
{
    const fs::path dir = ulvax::test::ScratchDir("path_resolver_inside");
    const fs::path data = dir / "data", gui = data / "gui", outside = dir / "outside";
    Touch(outside / "secret.txt");
    Touch(gui / "real.cont");
    Touch(gui / "d.cont" / "inner.cont");
    Touch(gui / ".hidden");
    fs::create_directory_symlink(".", gui / "dot");
    fs::create_directory_symlink("..", gui / "up");
    fs::create_directory_symlink("../..", gui / "upup");
    fs::create_directory_symlink("/", gui / "root");
    fs::create_directory_symlink(outside, gui / "outdir");
    fs::create_symlink("../../outside/secret.txt", gui / "secret.inc");
    fs::create_symlink(outside / "secret.txt", gui / "absolute.inc");
    fs::create_symlink("/dev/zero", gui / "zero.inc");
    fs::create_symlink("real.cont", gui / "l2");
    fs::create_symlink("l2", gui / "chain");
    fs::create_symlink("loop", gui / "loop");
    fs::create_symlink("missing", gui / "dangling");
    ASSERT_EQ(::mkfifo((gui / "fifo.cont").c_str(), 0600), 0);
    fs::create_symlink("fifo.cont", gui / "fifolink.cont");
    fs::create_directory_symlink(data, dir / "datalink");

    const std::string base = data.string();
    platform::DiskListing listing;
    ASSERT_TRUE(platform::ListGameFolder("gui\\", base, listing));
    std::vector<std::string> listed;
    for (const platform::DiskEntry& e : listing.Entries)
        listed.push_back(e.Name + (e.IsFolder ? "\\" : ""));
    EXPECT_EQ(listed, (std::vector<std::string>{"chain", "d.cont\\", "dot\\", "l2", "real.cont", "up\\"}));
    EXPECT_EQ(listing.NamesRead, 17u);
    // A folder listed under another name (a link) is known by its identity.
    platform::DiskListing again;
    ASSERT_TRUE(platform::ListGameFolder("gui\\dot\\dot\\", base, again));
    EXPECT_FALSE(listing.Id < again.Id || again.Id < listing.Id);
    ASSERT_TRUE(platform::ListGameFolder("GUI\\UP\\", base, again));
    EXPECT_TRUE(listing.Id < again.Id || again.Id < listing.Id);
    for (const char* out : {"gui\\outdir\\", "gui\\upup\\", "gui\\root\\", "gui\\real.cont", ".."}) {
        EXPECT_FALSE(platform::ListGameFolder(out, base, again)) << out;
        EXPECT_TRUE(again.Entries.empty()) << out;
    }

    const std::string real = fs::canonical(gui / "real.cont").string();
    const struct {
        std::string game;
        std::string expected;  // empty: not found
    } cases[] = {
        {"gui\\real.cont", real},
        {"GUI\\Chain", real},
        {"gui\\dot\\up\\gui\\l2", real},
        {"gui\\d.cont\\inner.cont", fs::canonical(gui / "d.cont" / "inner.cont").string()},
        {"gui\\d.cont", ""},
        {"gui\\secret.inc", ""},
        {"gui\\absolute.inc", ""},
        {"gui\\outdir\\secret.txt", ""},
        {"gui\\upup\\outside\\secret.txt", ""},
        {"gui\\root\\etc\\passwd", ""},
        {"gui\\zero.inc", ""},
        {"gui\\fifo.cont", ""},
        {"gui\\fifolink.cont", ""},
        {"gui\\loop", ""},
        {"gui\\dangling", ""},
        {"..\\outside\\secret.txt", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ResolveDataFile(c.game, base), c.expected) << c.game;
        // The same through a link to the data folder itself.
        EXPECT_EQ(platform::ResolveDataFile(c.game, (dir / "datalink").string()), c.expected) << c.game;
    }
    // An absolute path, or a path without a folder, is not bounded; the kind still counts.
    for (const std::string& folder : {base, std::string()}) {
        EXPECT_EQ(platform::ResolveDataFile((gui / "secret.inc").string(), folder),
                  fs::canonical(outside / "secret.txt").string());
        EXPECT_EQ(platform::ResolveDataFile((gui / "fifo.cont").string(), folder), "");
    }
    EXPECT_EQ(platform::ResolveDataFile("gui\\real.cont", (dir / "none").string()), "");

    // Matching names without regard to case reads folders' names: through a link or a ".." that leads
    // out of the data, none are read (the folders charged to the start's whole were "/" and whatever
    // else a link led to); through one that stays inside, the data's are.
    struct Told : platform::FolderMeter {
        std::vector<std::string> Folders;
        size_t NamesAllowed(const platform::DiskFolderId&) override { return SIZE_MAX; }
        void Used(const std::string& path, const platform::FolderNames&) override
        {
            Folders.push_back(fs::canonical(path).string());
        }
    } told;
    platform::ForgetFolderNames();
    platform::FolderMeter* previous = platform::SetFolderMeter(&told);
    for (const char* out : {"GUI\\OUTDIR\\SECRET.TXT", "gui\\root\\ETC\\PASSWD", "gui\\upup\\OUTSIDE\\secret.txt",
                            "..\\OUTSIDE\\secret.txt", "gui\\up\\..\\..\\OUTSIDE\\secret.txt"})
        EXPECT_EQ(platform::ResolveDataFile(out, base), "") << out;
    EXPECT_EQ(platform::ResolveDataFile("GUI\\UP\\GUI\\REAL.CONT", base), real);
    platform::SetFolderMeter(previous);
    const std::string inside = fs::canonical(data).string();
    for (const std::string& folder : told.Folders)
        EXPECT_EQ(folder.rfind(inside, 0), 0u) << folder;
    EXPECT_NE(std::find(told.Folders.begin(), told.Folders.end(), fs::canonical(gui).string()), told.Folders.end());
}

}  // namespace
