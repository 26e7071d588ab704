#pragma once
// Meshes on a drawing device: the device of the drawing tests with a private folder, named after the
// running test, in which the device looks for the mesh and texture files the test writes. Four-texture
// shaders are off and every level of detail is kept.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/texture/device_fixture.h"
#include "mesh_fixture.h"
#include "support/test_paths.h"

namespace meshtest {

class MeshFolderTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "%s/", Folder.c_str());
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/", Folder.c_str());
        Device->FourTextureShaders = false;
        Device->MeshDetail = 0;
    }

    // Writes the bytes as the file name (a path below the folder; its folders are made).
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((Folder / name).parent_path());
        std::ofstream out(Folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Writes the mesh as name.msh.
    void WriteMesh(const std::string& name, const msh::File& file) { WriteBytes(name + ".msh", Bytes(file)); }

    std::filesystem::path Folder;
};

}  // namespace meshtest
