// The entity files of the universe's start-up load: the crew list, the star systems and the gate
// networks (see the loading part of universe.h).
#include <memory>
#include <string>

#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

bool Universe::LoadObjectFiles()
{
    // The crew list: required, its sections go where its "LoadInto" lines say.
    if (!ModificationActive()) {
        InFile* crew =
            PackChain ? PackChain->OpenFile("universe\\strategy\\npcs.ini", nullptr, {.ReadWhole = true}) : nullptr;
        if (!crew) {
            LogPrint("Cannot open \"universe\\strategy\\npcs.ini\"");
            return false;
        }
        std::unique_ptr<InFile> owned(crew);
        ReadEntityList(*owned, this, nullptr, false);
        owned->Close();
        HostDrawScreen();
    }

    // Star systems, then the gate networks whose gates stand in them. Everything read here is marked
    // as coming from these files.
    ReadingSystems = true;
    bool ok = true;
    for (const std::string& path : FolderFiles("universe\\systems\\", ".system")) {
        UEntity* system = LoadObjectFile(path.c_str());
        if (!system) {
            LogPrint("Cannot read the star system \"%s\"", path.c_str());
            ok = false;
            break;
        }
        // The system's file as the folder search found it.
        static_cast<USystem*>(system)->FileName = path.substr(0, SystemFileNameSize);
        HostDrawScreen();
    }
    if (ok && !ModificationActive()) {
        for (const std::string& path : FolderFiles("universe\\ulvaxii\\", ".ulvax")) {
            if (!LoadObjectFile(path.c_str())) {
                LogPrint("Cannot read the gate network \"%s\"", path.c_str());
                ok = false;
                break;
            }
            HostDrawScreen();
        }
    }
    ReadingSystems = false;
    return ok;
}
