// Game paths on disk: backslashes and any case map onto the existing files and folders.
#include "platform/system/path_resolver.h"

#include <gtest/gtest.h>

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
    std::vector<platform::DiskEntry> entries;
    ASSERT_TRUE(platform::ListGameFolder("MISSIONS\\", dir.string(), entries));
    std::vector<std::string> names;
    for (auto& e : entries)
        names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ini", "a.txt", "b.ini", "c.INI"}));
    ASSERT_TRUE(platform::ListGameFolder("missions_x", dir.string(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].IsFolder);
    EXPECT_FALSE(platform::ListGameFolder("none", dir.string(), entries));
}

}  // namespace
