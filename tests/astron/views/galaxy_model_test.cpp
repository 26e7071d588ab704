// The galaxy file: the data set's galaxy, a written one read back, and files that are damaged in
// their title, their scrambling or their stream; the galaxy model node built from it.
#include "astron/views/galaxy_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "astron/astron_scene_fixture.h"
#include "astron/sky/mist.h"
#include "astron/sky/mist_file.h"
#include "basic/core/byte_writer.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/scene/scene.h"

namespace {

// Checks the galaxy file format from both ends and the scene node that is built from it.
// SmallGalaxy makes a mist with known contents, which is either written by WriteGalaxyFile and
// read back, or turned into a plain stream that the test damages and scrambles itself. Files go to
// a scratch folder, and ReadMistFile finds them there by bare name only after UseLooseFiles has
// been called on it. Tests that need the data set's own galaxy therefore load it before that call.
class GalaxyModelTest : public AstronSceneTest {
protected:
    // A mist of two clouds whose vertices can be told apart.
    static void SmallGalaxy(AMist& mist)
    {
        // The clouds differ in centre, column count (3 and 4) and temperature (0.5 and 0.75), so
        // swapped or merged clouds would show up.
        for (int k = 0; k < 2; ++k) {
            MistPatchShape s;
            s.Center = Vec3{1000.0f * float(k), 0.0f, 40000.0f};
            s.Reference = s.Center - Vec3{0.0f, 0.0f, 1000.0f};
            s.Sphere = false;
            s.Width = 3000.0f;
            s.Height = 2000.0f;
            s.Columns = 3 + k;
            s.Rows = 3;
            s.StepU = s.StepV = 0.25f;
            AMistCloud* c = mist.AddPatch(s, false);
            // The arrays hold one value per vertex, so they can be sized only once AddPatch has
            // made the vertices.
            c->Temperatures.assign(c->Vertices.size(), 0.5f + 0.25f * float(k));
            c->Brightness.assign(c->Vertices.size(), 0.4f);
        }
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(mist.Rebuild());
    }

    // Writes a file of raw bytes (a damaged galaxy file) into the scratch folder.
    void SetUp() override
    {
        AstronSceneTest::SetUp();
        // The folder is named after the running test, so tests do not see each other's files.
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    const std::filesystem::path& Scratch() const { return Folder; }
    std::filesystem::path Folder;
    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Binary mode keeps the bytes unchanged, and opening empties an existing file, so one name
        // can serve a whole row of cases.
        std::ofstream out(Scratch() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> ReadRaw(const std::string& name)
    {
        // A file that cannot be opened gives an empty vector, so callers check the size before
        // they look at bytes.
        std::ifstream in(Scratch() / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The plain stream of a mist, scrambled behind the title like a galaxy file (title given).
    static std::vector<uint8_t> Scrambled(const std::string& title, const std::vector<uint8_t>& stream)
    {
        std::vector<uint8_t> bytes(title.begin(), title.end());
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        // The key position counts from the first byte of the title, so after a title of six
        // letters the stream starts at key position 6. XOR is its own inverse, so the same step
        // also unscrambles.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] ^= ScrambleKeyAt(uint32_t(i));
        return bytes;
    }
};

TEST_F(GalaxyModelTest, TheDataSetsGalaxyReads)
{
    AMist mist;
    ASSERT_EQ(ReadMistFile(GalaxyFileName, GalaxyFileTitle, mist), MistFileResult::Read);
    EXPECT_GT(mist.Clouds.size(), 60u);
    size_t vertices = 0;
    for (const auto& c : mist.Clouds) {
        EXPECT_EQ(c->Temperatures.size(), c->Vertices.size());
        vertices += c->Vertices.size();
    }
    // The shared array holds the vertices of all clouds together, so its size must equal their
    // sum.
    EXPECT_EQ(mist.SharedVertices.size(), vertices);
}

TEST_F(GalaxyModelTest, AWrittenGalaxyReadsBackAlike)
{
    AMist written;
    SmallGalaxy(written);
    ASSERT_TRUE(WriteGalaxyFile(written, (Scratch() / "good.cos").string().c_str()));
    UseLooseFiles(Scratch());
    AMist read;
    ASSERT_EQ(ReadMistFile("good.cos", GalaxyFileTitle, read), MistFileResult::Read);
    ASSERT_EQ(read.Clouds.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const AMistCloud& a = *written.Clouds[k];
        const AMistCloud& b = *read.Clouds[k];
        // The sizes must match first, because the comparison below reads as many bytes from b as a
        // holds.
        ASSERT_EQ(a.Vertices.size(), b.Vertices.size());
        // A comparison byte for byte: the vertices must come back exactly, without rounding.
        EXPECT_EQ(0, std::memcmp(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof(MistVertex)));
        EXPECT_EQ(a.Temperatures, b.Temperatures);
    }
    // The file is scrambled: the title does not stand in it as plain text.
    const std::vector<uint8_t> raw = ReadRaw("good.cos");
    // Guards the six-byte range taken in the next check.
    ASSERT_GT(raw.size(), 6u);
    EXPECT_NE(std::string(raw.begin(), raw.begin() + 6), "GALAXY");
}

TEST_F(GalaxyModelTest, DamagedGalaxyFilesAreRefusedWithoutClouds)
{
    AMist source;
    SmallGalaxy(source);
    std::vector<uint8_t> stream;
    ByteWriter out(stream);
    // Write gives the plain stream alone; Scrambled adds title and scrambling, so damage can be
    // done to readable bytes first.
    source.Write(out);
    // The cloud count sits after the two flag bytes.
    auto withCount = [&](int32_t count) {
        // Works on a copy, so the cases stay independent. The true count is 2, which makes 3 the
        // smallest count that promises too much.
        std::vector<uint8_t> s = stream;
        std::memcpy(&s[2], &count, 4);
        return s;
    };
    auto cut = [&](size_t keep) { return std::vector<uint8_t>(stream.begin(), stream.begin() + long(keep)); };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        MistFileResult Result;
    };
    // Missing means that the title does not match after unscrambling, which includes an empty
    // file. Bad means that the title matched but the stream behind it failed. The 40-byte cut
    // leaves 34 bytes after the two flags and the four-byte count, too few for the first cloud.
    const std::vector<Case> cases = {
        {"another title", Scrambled("GALAXX", stream), MistFileResult::Missing},
        {"not scrambled",
         [&] {
             std::vector<uint8_t> b{'G', 'A', 'L', 'A', 'X', 'Y'};
             b.insert(b.end(), stream.begin(), stream.end());
             return b;
         }(),
         MistFileResult::Missing},
        {"empty", {}, MistFileResult::Missing},
        {"cut in the first cloud", Scrambled("GALAXY", cut(40)), MistFileResult::Bad},
        {"cut in the last cloud's colours", Scrambled("GALAXY", cut(stream.size() - 3)), MistFileResult::Bad},
        {"one cloud more than the bytes hold", Scrambled("GALAXY", withCount(3)), MistFileResult::Bad},
        {"a huge cloud count", Scrambled("GALAXY", withCount(0x7FFFFFFF)), MistFileResult::Bad},
        {"a negative cloud count", Scrambled("GALAXY", withCount(-1)), MistFileResult::Bad},
        {"only the title", Scrambled("GALAXY", {}), MistFileResult::Bad},
    };
    UseLooseFiles(Scratch());
    for (const Case& c : cases) {
        WriteRaw("bad.cos", c.Bytes);
        AMist mist;
        EXPECT_EQ(ReadMistFile("bad.cos", GalaxyFileTitle, mist), c.Result) << c.Name;
        EXPECT_TRUE(mist.Clouds.empty()) << c.Name;
        // A stream that does not read leaves no clouds, whatever the mist held before.
        if (c.Result == MistFileResult::Bad) {
            // The mist is filled first, because finding an empty one empty would not prove that a
            // failed read clears it. The Missing cases make no such promise here.
            SmallGalaxy(mist);
            EXPECT_EQ(ReadMistFile("bad.cos", GalaxyFileTitle, mist), c.Result) << c.Name;
            EXPECT_TRUE(mist.Clouds.empty()) << c.Name;
        }
    }
}

TEST_F(GalaxyModelTest, TheModelTintsItsCloudsAndSpreadsItsFlareStars)
{
    SScene scene;
    scene.Create(nullptr, Device, true);
    // The flare stars are placed at random, so the seed is set before the load to repeat the same
    // spread.
    SeedRandom(3);
    auto* model = new AGalaxyModel;
    ASSERT_TRUE(LoadGalaxyModel(*model, &scene));
    EXPECT_EQ(model->Kind, NodeKind::GalaxyModel);
    ASSERT_FALSE(model->Mist->Clouds.empty());
    for (const auto& c : model->Mist->Clouds) {
        EXPECT_EQ(c->TintLevel, 0.3f);
        EXPECT_EQ(c->Tint, (ColorF{0.8f, 0.8f, 1.0f, 1.0f}));
    }
    ASSERT_EQ(model->FlareItems.size(), size_t(GalaxyFlareCount));
    // Starting far outside the range on the wrong sides lets the first item replace both values.
    float minZ = 1e9f, maxZ = -1e9f;
    for (const DFlareItem* item : model->FlareItems) {
        EXPECT_LE(std::fabs(item->Position.x), 80000.0f);
        EXPECT_LE(std::fabs(item->Position.y), 80000.0f);
        minZ = std::min(minZ, item->Position.z);
        maxZ = std::max(maxZ, item->Position.z);
        EXPECT_GE(item->Size, 10000.0f);
        EXPECT_LE(item->Size, 15000.0f);
        EXPECT_GT(item->ColourA.r + item->ColourA.g + item->ColourA.b, 0.0f);
    }
    EXPECT_GE(minZ, 1000.0f);
    EXPECT_LE(maxZ, 80000.0f);
    // The limits alone would also hold if all the stars sat at one depth; this demands that they
    // fill a good part of the range from 1000 to 80000.
    EXPECT_GT(maxZ - minZ, 50000.0f);

    // Without the galaxy file the node stays, without clouds.
    UseLooseFiles(Scratch());
    auto* bare = new AGalaxyModel;
    // The scratch folder holds no galaxy file, so the load reports failure, yet the node must
    // still be tied to its scene and have an empty mist instead of none.
    EXPECT_FALSE(LoadGalaxyModel(*bare, &scene));
    EXPECT_TRUE(bare->Mist->Clouds.empty());
    EXPECT_EQ(bare->Scene, &scene);
}

}  // namespace
