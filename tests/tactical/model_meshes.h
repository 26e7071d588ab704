#pragma once
// The data set's ship meshes, made by the mesh tool's builder exactly as the build makes them, written
// into a test's loose folder under "meshes/" so that a device with the mesh path "meshes\" loads them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/formats/mesh_file.h"
#include "models.h"

namespace tactical_test {

// False when a model cannot be written as a mesh file.
inline bool WriteModelMeshes(const std::filesystem::path& folder)
{
    for (const mshbuild::Model& m : mshbuild::Models()) {
        std::string rel = std::string("meshes/") + m.Path + ".msh";
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        std::vector<uint8_t> bytes;
        if (!msh::Write(m.Build(), bytes, nullptr))
            return false;
        std::filesystem::create_directories((folder / rel).parent_path());
        std::ofstream(folder / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return true;
}

}  // namespace tactical_test
