#pragma once
// The drawing device of the texture tests with a folder of loose content files behind the pack chain
// and the log in a scratch folder of the test's own: the base of the suites that load content files
// (printers, video, scenes). Each suite names its scratch folders with its own prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/core/log.h"
#include "basic/files/pack_file.h"
#include "device_fixture.h"
#include "support/test_paths.h"

class ContentDeviceTest : public DeviceTest {
protected:
    // The loose content folder lies in front of the pack file `pack` when one is named (none: loose
    // files only).
    explicit ContentDeviceTest(std::string prefix, int width = ScreenWidth, int height = ScreenHeight,
                               std::filesystem::path pack = {})
        : DeviceTest(width, height), Prefix(std::move(prefix)), Pack(std::move(pack))
    { }

    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        Dir = ulvax::test::ScratchDir(Prefix + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::create_directories(Dir / "content");
        CloseDataPacks();
        PackChain = new PackFile;
        if (Pack.empty())
            PackChain->Open(nullptr, "ulvax");
        else
            ASSERT_TRUE(PackChain->Open(Pack.string().c_str(), "ulvax")) << Pack;
        PackChain->Folder = (Dir / "content").string() + "/";
        LogSetPath((Dir / "test.log").c_str());
        LogEnabled = true;
        DeviceTest::SetUp();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        CloseDataPacks();
        LogEnabled = false;
        LogSetPath("");
    }

    // Where a content file (a game path with backslashes) lies on disk.
    std::filesystem::path PathOf(const std::string& gamePath) const
    {
        std::string rel = gamePath;
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        return Dir / "content" / rel;
    }
    void Put(const std::string& gamePath, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path p = PathOf(gamePath);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void PutText(const std::string& gamePath, const std::string& text) const
    {
        Put(gamePath, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::vector<uint8_t> Get(const std::string& gamePath) const
    {
        std::ifstream in(PathOf(gamePath), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Log() const
    {
        std::ifstream in(Dir / "test.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string Prefix;
    std::filesystem::path Pack;
    std::filesystem::path Dir;
};
