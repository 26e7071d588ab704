#pragma once
// What the battle benchmarks share: the data set's definitions read from its source folder into a new
// universe, the fleet's meshes written by the build's mesh tool into a scratch folder, and the null
// drawing device, so that a battle runs headless with nothing drawn.
#include <unistd.h>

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
#include "basic/math/random.h"
#include "models.h"
#include "script/text/dialog_manager.h"
#include "support/bench_paths.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace benchbattle {

// Where the fleets start: spread out on their two sides (the battle itself), every ship stacked at one
// point, or spread out as far as 1e7 units from the centre.
enum class Layout { Spread, Stacked, Far };

// The layout a benchmark's argument names ("stacked", "far"; anything else is the spread battle).
inline Layout LayoutNamed(const char* name)
{
    const std::string n = name ? name : "";
    return n == "stacked" ? Layout::Stacked : n == "far" ? Layout::Far : Layout::Spread;
}

// Words for a layout in a benchmark's heading.
inline const char* LayoutWords(Layout layout)
{
    return layout == Layout::Stacked ? " stacked at one point"
           : layout == Layout::Far   ? " spread out to 1e7 units"
                                     : "";
}

// A ship's place in the spread battle moved as the layout asks: to one point, or outward by the factor
// that takes the spread fleets (about 1,500 units from the centre) out to 1e7 units.
inline Vec3 LaidOut(const Vec3& spread, Layout layout)
{
    if (layout == Layout::Stacked)
        return {100.0f, -50.0f, 25.0f};
    if (layout == Layout::Far)
        return spread * (1e7f / 1500.0f);
    return spread;
}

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
    pack.Folder = std::string(ulvax::bench::SourceDir()) + "/data/";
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
    // The folder is the process's own: a benchmark that ends removes its folder, which another one
    // running at the same time would still be reading its meshes from.
    const std::filesystem::path meshes =
        std::filesystem::temp_directory_path() / (std::string(scratch) + "-" + std::to_string(::getpid()));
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
    std::snprintf(device->TexturePath, sizeof device->TexturePath, "%s/textures/", ulvax::bench::GeneratedDataDir());
    device->FourTextureShaders = false;
    return device;
}

// The generated place of the closing battle: two fleets of the data set's classes, with their default
// devices, facing each other across 3000 units.
inline ULocation* PlaceFleets(Universe& universe, int ships, Layout layout = Layout::Spread)
{
    auto* place = new ULocation();
    place->InitKind();
    place->SetName("Bench Reach");
    place->SetParent(&universe, 0);
    const int32_t classes[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < ships; ++i) {
        auto* u = new UShip();
        u->InitKind();
        u->SetKey(("Bench " + std::to_string(i)).c_str());
        u->SetShipClass(classes[i % 5]);
        u->SetRace(i % 2 ? 2 : 0);
        u->SetParent(place, 0);
        u->InstallDefaultDevices();
        const float side = i % 2 ? 1500.0f : -1500.0f;
        const Vec3 spread = {side + float(Rand() % 600) - 300.0f, float(Rand() % 600) - 300.0f,
                             float(Rand() % 3000) - 1500.0f};
        u->Position = LaidOut(spread, layout);
    }
    return place;
}

// Devices on, engines running, every ship closing on an enemy of the other fleet.
inline void OrderFleetsToClose(TScene& scene)
{
    std::vector<TShip*> fleet[2];
    for (TShip* s = scene.ActiveShips.First; s; s = s->ListNext)
        fleet[s->RaceIndex() == 0 ? 0 : 1].push_back(s);
    for (int f = 0; f < 2; ++f) {
        for (size_t i = 0; i < fleet[f].size(); ++i) {
            TShip* s = fleet[f][i];
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                d->SetActive(true, false);
            s->UpdateEnergyAndEngine();
            s->GoRound = 1;
            const std::vector<TShip*>& enemies = fleet[1 - f];
            if (!enemies.empty())
                s->CloseShip(enemies[i % enemies.size()], 3, 2, false);
        }
    }
}

}  // namespace benchbattle
