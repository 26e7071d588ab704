/*
 * Loads the AI scripts from their folders and keeps them until shutdown. LoadAIScripts fills the
 * two libraries, one script per file, then builds the two subroutine scripts, each from a whole
 * folder. The libraries hold raw pointers that they own, so scripts found through them must not be
 * used after FreeAIScripts.
 */
#include "script/units/ai_scripts.h"

#include <memory>
#include <string>

#include "basic/core/failure.h"
#include "basic/core/text.h"
#include "basic/files/folder_walk.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"

namespace {

cScript* Strategy = nullptr;
cScript* Tactics = nullptr;

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searched after the folders are cut off, so a dot in a folder name does no harm;
    // "a\b.c\rush.v2.tactic" gives "rush.v2".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

void LoadLibrary(std::vector<cScript*>& library, const char* folder, const char* extension)
{
    for (const std::string& path : FolderFiles(folder, extension)) {
        // Owned until it joins the library: a reader that stops at an input error leaves nothing behind.
        auto script = std::make_unique<cScript>();
        if (!script->LoadFile(path.c_str()))
            continue;
        // Named before the duplicate check, so that unnamed scripts are compared as well.
        if (script->Name.empty())
            script->Name = BaseName(path);
        if (FindLibraryScript(library, script->Name.c_str()))
            FatalErrorF("Duplicated script name %s in file %s", script->Name.c_str(), path.c_str());
        library.push_back(script.release());
    }
}

cScript* LoadSubroutines(const char* name, const char* folder)
{
    auto script = std::make_unique<cScript>();
    script->Name = name;
    // Attached before loading, as rule texts are compiled against this script while its files are
    // read.
    script->Attach(new ScriptArgs());
    script->OwnsOwner = true;
    for (const std::string& path : FolderFiles(folder, ".ini"))
        if (!script->LoadFile(path.c_str()))
            return nullptr;
    return script.release();
}

}  // namespace

std::vector<cScript*>& TacticsLibrary()
{
    // Built at the first call, so use does not depend on the initialization order of globals.
    static std::vector<cScript*> library;
    return library;
}

std::vector<cScript*>& CommandLibrary()
{
    static std::vector<cScript*> library;
    return library;
}

cScript* FindLibraryScript(const std::vector<cScript*>& library, const char* name)
{
    for (cScript* s : library)
        if (StrICmp(s->Name.c_str(), name) == 0)
            return s;
    return nullptr;
}

cScript* StrategySubroutines() { return Strategy; }
cScript* TacticsSubroutines() { return Tactics; }

bool LoadAIScripts()
{
    LoadLibrary(TacticsLibrary(), kTacticsFolder, ".tactic");
    // The folders share one library, so a name used in two of them is fatal.
    for (const char* folder : kCommandFolders)
        LoadLibrary(CommandLibrary(), folder, ".command");
    Strategy = LoadSubroutines("usubroutines", kStrategySubroutineFolder);
    if (!Strategy)
        return false;
    Tactics = LoadSubroutines("subroutines", kTacticsSubroutineFolder);
    return Tactics != nullptr;
}

void FreeAIScripts()
{
    // Deleting null does nothing, so this also suits a load that stopped halfway.
    delete Strategy;
    Strategy = nullptr;
    delete Tactics;
    Tactics = nullptr;
    DeleteScripts(TacticsLibrary());
    DeleteScripts(CommandLibrary());
}
