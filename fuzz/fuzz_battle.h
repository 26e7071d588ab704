#pragma once
// Shared by the harnesses of the battle's network messages: a universe with the data set's race, device
// and ship definitions (read from the source tree's data/, found as fuzz_source.h finds it, so that a
// fuzz program runs from any folder), a drawing device on the null back end and the data set's ship
// meshes made by the mesh builder into a private folder, and a fresh battle scene for each input with
// ships set up from their models as in the game. Input errors throw FuzzInputError (fuzz_memory.h), so a
// harness can catch them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/formats/mesh_file.h"
#include "basic/formats/tex_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "fuzz_source.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "models.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace fuzz_battle {

// A blank texture of the size as "NAME.tex" in the folder (the build makes the real ones from the
// data set); a game path's backslashes name sub-folders.
inline void WriteBlankTexture(const std::filesystem::path& folder, std::string name, int width, int height)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    TexFileContent c;
    c.Width = width;
    c.Height = height;
    TexLevelData level;
    level.Rows = uint16_t(height);
    level.RowBytes = uint16_t(width * 4);
    level.Bytes.assign(size_t(level.Rows) * level.RowBytes, 0x80);
    c.Formats[TexFormatByName("A8R8G8B8")].push_back(level);
    const std::vector<uint8_t> bytes = WriteTexFile(c);
    const std::filesystem::path path = folder / (name + ".tex");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The data set's ship meshes under "meshes/" of the folder, with a blank texture for every texture
// they name; false when one cannot be written.
inline bool WriteModelMeshes(const std::filesystem::path& folder)
{
    for (const mshbuild::Model& m : mshbuild::Models()) {
        const msh::File file = m.Build();
        for (const msh::Object& o : file.Objects)
            for (const msh::Part& p : o.Parts)
                for (const msh::Stage& st : p.Stages)
                    if (!st.Texture.empty() && st.Texture != "__inscription__")
                        WriteBlankTexture(folder, st.Texture, 64, 64);
        std::string rel = std::string("meshes/") + m.Path + ".msh";
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        std::vector<uint8_t> bytes;
        if (!msh::Write(file, bytes, nullptr))
            return false;
        std::filesystem::create_directories((folder / rel).parent_path());
        std::ofstream(folder / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return true;
}

// The world's own folder (Temp) holds the meshes and textures and is the pack chain (Pack) once the
// definitions are read.
class World : public FuzzLooseFolder {
public:
    explicit World(const char* harness) : FuzzLooseFolder(harness)
    {
        SetInputErrorHandler(ThrowFuzzInputError);
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        U = new Universe();
        TheUniverse = U;
        U->DefineConstants = true;
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = fuzz_source::DataFolder();
        PackChain = &data;
        for (const char* path :
             {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
              "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            U->LoadDefinitionFile(path);
        if (!WriteModelMeshes(Temp.Dir)) {
            std::fprintf(stderr, "the ship meshes cannot be written\n");
            std::abort();
        }
        // The name plates are written into a 256 x 64 texture.
        WriteBlankTexture(Temp.Dir, "__inscription__", 256, 64);
        PackChain = &Pack;
        U->FinishLoading();
        if (!U->ShipClass(1)) {
            std::fprintf(stderr, "no ship definitions under %s: set ULVAX_SOURCE_DIR to the source tree\n",
                         data.Folder.c_str());
            std::abort();
        }
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        Device->Create(nullptr, 0, 640, 480, DM_WINDOW, true);
        DS = Device;
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/", Temp.Dir.string().c_str());
        Device->FourTextureShaders = false;
    }

    // A new battle scene in a new place; the previous one, its ships and their universe ships are gone.
    TScene* NewScene()
    {
        EndScene();
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(U, 0);
        Scene = new TScene();
        Scene->Locations.Add(Port);
        Scene->Create(nullptr, Device, false);
        return Scene;
    }

    // A ship of the class and race with its default devices, set up from its model in the scene.
    TShip* Ship(int32_t shipClass, int32_t race, const char* name)
    {
        auto* s = new UShip();
        s->InitKind();
        s->SetKey(name);
        if (!s->SetShipClass(shipClass)) {
            delete s;
            return nullptr;
        }
        s->SetRace(race);
        s->SetParent(Port, 0);
        s->InstallDefaultDevices();
        return Scene->CreateShip(s, false);
    }

    // Two sides, races 0 and 2: a flagship, a lancer and a skiff each.
    void TwoSides()
    {
        Ship(3, 0, "Keel");
        Ship(1, 0, "Spur");
        Ship(4, 0, "Wisp");
        Ship(3, 2, "Maw");
        Ship(1, 2, "Fang");
        Ship(4, 2, "Cinder");
    }

    // The scene goes, then its place with the universe ships in it; numbering starts over, so that the
    // same input names the same ships every time.
    void EndScene()
    {
        delete Scene;
        Scene = nullptr;
        delete Port;
        Port = nullptr;
        cScriptObject::ResetIds();
    }

    Universe* U = nullptr;
    DSpace* Device = nullptr;
    ULocation* Port = nullptr;
    TScene* Scene = nullptr;
};

// A client of the world's battle: the session's hooks start empty but for the battle scene, which is
// the world's; the client's favourites go to the world's folder.
inline GClient* NewBattleClient(World& world)
{
    NetFlow = NetFlowHooks{};
    NetFlow.BattleScene = [&world]() -> TScene* { return world.Scene; };
    auto* client = new GClient();
    client->Identifier = "FUZZ-CLIENT";
    client->FavouritesPath = world.Temp.Path("favourites.dat");
    client->Init();
    return client;
}

// A target's set-up (its battle's world and what it feeds), made once: the target's
// LLVMFuzzerInitialize asks for it before the fuzzer times the first input, since making the world
// takes seconds, more than one input's time-out on a busy machine; the replay makes it on its first input.
template <class T> T& TheSetup()
{
    static T setup;
    return setup;
}

}  // namespace fuzz_battle
