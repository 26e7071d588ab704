#pragma once
// A scene suite's device: the offscreen drawing device with the data set's generated textures (sky,
// mist and flare textures), its black-body table, the mist and star display options on, and the
// pack chain's loose files looked up in the generated data folder (where the galaxy file lies).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/files/pack_file.h"
#include "basic/math/color.h"
#include "basic/texture/device_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

class AstronSceneTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= 0x20 | 0x40 | 0x100;
        const std::filesystem::path data = ulvax::test::BinaryDir() / "generated-data";
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/", data.string().c_str());
        std::ifstream table(data / "universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        UseLooseFiles(data);
    }
    void TearDown() override
    {
        CloseDataPacks();
        OpenDataPacks("", "");
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
    }

    // Content files are looked up as loose files in the folder.
    void UseLooseFiles(const std::filesystem::path& folder)
    {
        CloseDataPacks();
        OpenDataPacks((folder.string() + "/").c_str(), "");
    }

    // The back buffer compared with a reference image of tests/astron/reference; at least a fraction
    // of the picture must be lit, so that an empty frame never passes.
    void ExpectScreen(const char* name, int minLitPercent)
    {
        ulvax::test::ArgbImage image;
        image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
        int lit = 0;
        for (uint32_t p : image.Pixels)
            lit += (p & 0xFFFFFFu) != 0;
        EXPECT_GE(lit * 100, minLitPercent * image.Width * image.Height) << name;
        EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/astron/reference" /
                                                        (std::string(name) + ".png"),
                                                    image, 24, 150),
                  "");
    }

    uint32_t SavedFlags = 0;
};
