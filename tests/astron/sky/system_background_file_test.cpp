// The star systems' background files: the generator's output reads back as nebula patches, the same
// bytes on every run; a missing file is no failure and a damaged one is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "astron/sky/mist.h"
#include "astron/sky/mist_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "support/test_paths.h"

namespace {

std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the generator for the systems into the folder; the exit code. The generator takes only the
// system files' names but refuses a name that is no file: they are made empty in a folder of their own,
// from which it runs.
int Generate(const std::filesystem::path& folder, const std::string& systems)
{
    const std::filesystem::path sources = ulvax::test::ScratchDir("bggen-systems");
    std::istringstream names(systems);
    for (std::string name; names >> name;) {
        std::filesystem::create_directories((sources / name).parent_path());
        std::ofstream(sources / name).flush();
    }
    const std::string command = "cd '" + sources.string() + "' && " +
                                (ulvax::test::BinaryDir() / "bin/ulvax-bggen").string() + " " + folder.string() + " " +
                                systems;
    return std::system(command.c_str());
}

// The files are opened through the pack chain, as the game opens them: loose files only here.
class SystemBackgroundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PackChain)
            OpenDataPacks("", "");
    }
};

}  // namespace

TEST_F(SystemBackgroundFileTest, GeneratedNebulaeReadBackTheSameOnEveryRun)
{
    const auto first = ulvax::test::ScratchDir("bggen-first");
    const auto second = ulvax::test::ScratchDir("bggen-second");
    ASSERT_EQ(Generate(first, "universe/systems/alpha.system universe/systems/beta.system"), 0);
    ASSERT_EQ(Generate(second, "universe/systems/alpha.system"), 0);
    const auto alpha = first / "universe/systems/alpha.system.bg";
    const auto beta = first / "universe/systems/beta.system.bg";
    EXPECT_EQ(FileBytes(alpha), FileBytes(second / "universe/systems/alpha.system.bg"));
    EXPECT_NE(FileBytes(alpha), FileBytes(beta));

    AMist mist;
    ASSERT_EQ(ReadMistFile(alpha.string().c_str(), "SYSTEMBG", mist), MistFileResult::Read);
    ASSERT_GE(mist.Clouds.size(), 2u);
    ASSERT_LE(mist.Clouds.size(), 4u);
    for (const auto& c : mist.Clouds) {
        // Nebula patches: kept by the system sky over its generated mist, never faded, dark at the rim.
        EXPECT_EQ(c->Texture, "starfields\\nebula");
        EXPECT_FALSE(AMistCloud::IsStarSkyName(c->Texture));
        EXPECT_LT(c->FadeOffset, 0.0f);
        EXPECT_NEAR(c->Distance, 1.0f, 1e-4f);
        ASSERT_EQ(c->Colors.size(), c->Vertices.size());
        EXPECT_EQ(c->Colors[0].a, 0.0f);
        EXPECT_GT(c->Colors[size_t(c->Rows / 2 * c->Columns + c->Columns / 2)].a, 0.4f);
    }
    // Another title does not open the file.
    AMist other;
    EXPECT_EQ(ReadMistFile(alpha.string().c_str(), "GALAXY", other), MistFileResult::Missing);
}

TEST_F(SystemBackgroundFileTest, MissingFileIsNoFailureAndACutStreamIs)
{
    const auto folder = ulvax::test::ScratchDir("bggen-cut");
    AMist mist;
    EXPECT_EQ(ReadMistFile((folder / "none.system.bg").string().c_str(), "SYSTEMBG", mist), MistFileResult::Missing);
    EXPECT_EQ(ReadMistFile(nullptr, "SYSTEMBG", mist), MistFileResult::Missing);

    ASSERT_EQ(Generate(folder, "universe/systems/gamma.system"), 0);
    const auto path = folder / "universe/systems/gamma.system.bg";
    std::vector<char> bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 100u);
    // Only the title and part of the first cloud are left.
    std::filesystem::resize_file(path, 60);
    EXPECT_EQ(ReadMistFile(path.string().c_str(), "SYSTEMBG", mist), MistFileResult::Bad);
    EXPECT_TRUE(mist.Clouds.empty());
}
