#pragma once
// What the battle benchmarks share: the data set's definitions read from its source folder into a new
// universe, the fleet's meshes written by the build's mesh tool into a scratch folder, and the null
// drawing device, so that a battle runs headless with nothing drawn.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/pack_file.h"
#include "basic/formats/mesh_file.h"
#include "models.h"
#include "script/text/dialog_manager.h"
#include "universe/universe.h"

namespace benchbattle {

// A new universe (also TheUniverse) with the data set's race, tactics and strategy definitions; the pack
// (made the pack chain) reads the data folder.
inline std::unique_ptr<Universe> LoadDefinitions(PackFile& pack)
{
    Constants::Clear();
    cDialogManager::ClearDefinitions();
    auto universe = std::make_unique<Universe>();
    TheUniverse = universe.get();
    universe->DefineConstants = true;
    pack.Open(nullptr, "ulvax");
    pack.Folder = std::string(ULVAX_SOURCE_DIR) + "/data/";
    PackChain = &pack;
    for (const char* path :
         {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
          "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
        universe->LoadDefinitionFile(path);
    universe->FinishLoading();
    return universe;
}

// Writes the fleet's meshes into the scratch folder of that name and points the pack at it; returns the
// folder, for the caller to remove.
inline std::filesystem::path WriteFleetMeshes(PackFile& pack, const char* scratch)
{
    const std::filesystem::path meshes = std::filesystem::temp_directory_path() / scratch;
    for (const mshbuild::Model& m : mshbuild::Models()) {
        std::string rel = std::string("meshes/") + m.Path + ".msh";
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        std::vector<uint8_t> bytes;
        if (!msh::Write(m.Build(), bytes, nullptr))
            continue;
        std::filesystem::create_directories((meshes / rel).parent_path());
        std::ofstream(meshes / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    pack.Folder = meshes.string();
    return meshes;
}

// The null drawing device, made the global DS; none (with a line printed) when it cannot be made. Its
// textures come from the build's generated data (the ships' name plates take the inscription texture).
inline DSpace* MakeNullDevice()
{
    DSpace::SetBackEnd(gfx::BackEnd::Null);
    auto* device = new DSpace();
    if (!device->Create(nullptr, 0, 640, 480, DM_WINDOW, true)) {
        std::printf("the null drawing device cannot be made\n");
        delete device;
        return nullptr;
    }
    DS = device;
    std::snprintf(device->MeshPath, sizeof device->MeshPath, "meshes\\");
    std::snprintf(device->TexturePath, sizeof device->TexturePath, "%s/textures/", ULVAX_GENERATED_DATA_DIR);
    device->FourTextureShaders = false;
    return device;
}

}  // namespace benchbattle
