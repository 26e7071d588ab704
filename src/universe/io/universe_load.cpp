// Loading the universe at start-up and finishing a load (see universe.h).
#include "universe/universe.h"

#include <string>

#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/files/folder_walk.h"
#include "basic/files/pack_file.h"
#include "universe/campaign/story.h"
#include "universe/entities/location.h"

namespace {

// The definition files in the order they are read; later files may refer to what earlier ones
// defined (races before their tactics, classes before types, theories before tech categories).
const char* const DefinitionFiles[] = {
    "universe\\tactics\\races.ini",     "universe\\tactics\\tacticsbase.ini",
    "universe\\tactics\\tacticsai.ini", "universe\\tactics\\tacticstypes.ini",
    "universe\\tactics\\warnings.ini",  "universe\\strategy\\strategytypes.ini",
};

}  // namespace

bool Universe::Load()
{
    LogIndentScope indent;
    DefineConstants = true;
    Kind = KindUniverse;
    SetName("Universe");
    LoadLocationLabels();
    for (const char* path : DefinitionFiles) {
        LoadDefinitionFile(path);
        HostDrawScreen();
    }
    // The dialogs of every file of the dialog folder (a campaign may have none).
    for (const std::string& path : FolderFiles("universe\\texts\\dialogs\\", ".ini")) {
        LoadDefinitionFile(path.c_str());
        HostDrawScreen();
    }
    // The names of ranks and crew levels, for the screens.
    CrewNames.Load();
    if (!LoadObjectFiles())
        return false;
    // The story's depot of objects, its rules, the diary and the player's fleet.
    if (!Story->Init())
        return false;
    HostDrawScreen();
    // A modification brings its own missions only. One walk over both folders: a folder linked into
    // both is read once.
    FolderWalk missionFolders;
    if (!ModificationActive())
        LoadMissionFolder("universe\\missions\\", missionFolders);
    LoadMissionFolder("universe\\mod_missions\\", missionFolders);
    HeldMissionSlots.clear();
    if (!FinishLoading())
        return false;
    // The campaign's title and main menu come last: they may name anything defined before.
    LoadDefinitionFile("universe\\main.ini");
    Story->Raise("GameStart");
    return true;
}

bool Universe::FinishLoading()
{
    SetPlayersRace(0);
    // Entities complete what they derive from their files; the first failure ends the load.
    if (!Prepare())
        return false;
    for (UEntity* child = FirstChild(); child; child = child->NextSibling())
        if (!child->PrepareTree())
            return false;
    ShipClasses[0].MapSlots();
    for (int32_t id = 1; id < ShipClassCount; ++id)
        if (ShipClasses[id].Defined())
            ShipClasses[id].Finish();
    Calendar.SetTime(0.0);
    UpdatePass();
    return true;
}
