/*
 * Checks that LoadPlanckTable finds its file through the opened data packs and replaces the active
 * table only when the whole file is good. Each test starts from a table with seed 1 and writes
 * files with another seed, so the green channel of PlanckColor tells which table is in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "basic/files/pack_file.h"
#include "basic/math/color.h"
#include "basic/math/planck_table.h"
#include "support/test_paths.h"

namespace {

// A table whose entry i is (i, seed, 0), little-endian.
std::vector<char> TableBytes(float seed, size_t size = kPlanckTableBytes)
{
    std::vector<char> bytes;
    for (int i = 0; i < kPlanckEntries; ++i) {
        for (float v : {float(i), seed, 0.0f}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<char>(bits >> (8 * k)));
        }
    }
    // Cuts the end off for the short file test; the default size changes nothing.
    bytes.resize(size);
    return bytes;
}

void WriteTable(const std::filesystem::path& folder, const std::vector<char>& bytes)
{
    std::filesystem::create_directories(folder / "universe" / "engine");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // load opens it.
    std::ofstream(folder / "universe" / "engine" / "planck.col", std::ios::binary).write(bytes.data(), bytes.size());
}

class PlanckLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ulvax::test::ScratchDir("planck_load");
        ASSERT_NE(OpenDataPacks((dir_.string() + "/").c_str(), ""), nullptr);
        // The active table outlives a test, so each one must install this starting table again.
        std::vector<char> start = TableBytes(1.0f);
        ASSERT_TRUE(SetPlanckTable(start.data(), start.size()));
    }
    void TearDown() override { CloseDataPacks(); }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(PlanckLoad, NoPathLoadsNothing)
{
    WriteTable(dir_, TableBytes(2.0f));
    EXPECT_TRUE(LoadPlanckTable(nullptr));
    EXPECT_EQ(PlanckColor(0.5f).g, 1.0f);  // still the table from before
}

TEST_F(PlanckLoad, LoadsTheFileThroughThePackChain)
{
    EXPECT_FALSE(LoadPlanckTable(""));  // missing
    EXPECT_EQ(PlanckColor(0.5f).g, 1.0f);
    WriteTable(dir_, TableBytes(2.0f));
    // The same call failed above; a failed load does not block a later one.
    ASSERT_TRUE(LoadPlanckTable(""));
    ColorF c = PlanckColor(0.5f);
    EXPECT_EQ(c.r, 500.0f);
    EXPECT_EQ(c.g, 2.0f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST_F(PlanckLoad, ShortFileIsRefusedWhole)
{
    // Only the last float is missing, yet no entry may change.
    WriteTable(dir_, TableBytes(3.0f, kPlanckTableBytes - 4));
    EXPECT_FALSE(LoadPlanckTable(""));
    EXPECT_EQ(PlanckColor(1.499f).g, 1.0f);
    WriteTable(dir_, {});
    EXPECT_FALSE(LoadPlanckTable(""));
    EXPECT_EQ(PlanckColor(0.0f).g, 1.0f);
}
