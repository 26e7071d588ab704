// The game state's section of saved games, GVSPACE: the music, the State and what the State needs to
// come back (the star system shown, or the battle with its scene objects and its tactical scene), and the
// mission dialogs.
#include <cstdlib>
#include <string>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

uint32_t ScriptIdOf(const UEntity* object) { return object ? object->Id() : 0; }

// A universe object named by its script ID; 0 gives none, or the error "No object" unless allowNull.
UEntity* ReadUniverseArg(InFile& file, bool allowNull)
{
    char token[TokenBufferSize];
    if (file.ScanToken(token, sizeof token) != TokenInt)
        file.InputError("Not an integer");
    const uint32_t id = uint32_t(std::strtoul(token, nullptr, 0));
    if (id == 0) {
        if (!allowNull)
            file.InputError("No object");
        return nullptr;
    }
    cScriptObject* object = cScriptObject::FromId(id);
    if (!object)
        file.InputError("Object not found");
    UEntity* entity = object->UniverseObject();
    if (!entity)
        file.InputError("Not a universe object");
    return entity;
}

UEntity* ReadTypedArg(InFile& file, int32_t kind, bool allowNull)
{
    UEntity* entity = ReadUniverseArg(file, allowNull);
    if (entity && entity->Kind != kind)
        file.InputError("Not the expected object type");
    return entity;
}

}  // namespace

void GVSpace::Write(OutFile& file, const char* indent)
{
    std::string tabs = indent ? indent : "";
    file.Printf("\n%s%s\n", tabs.c_str(), "GVSPACE");
    tabs += '\t';
    const int32_t music = TheGame && TheGame->Fx && TheGame->Fx->Music ? TheGame->Fx->Music->CurrentId : 0;
    file.Printf("%sMusic %u\n", tabs.c_str(), unsigned(music));
    file.Printf("%sState %u\n", tabs.c_str(), unsigned(State));
    if (State == StateSystem || State == StateAutoSave) {
        file.Printf("%suSystem 0x%08X\n", tabs.c_str(), ScriptIdOf(CurrentSystem));
    } else if (State == StateBattle) {
        file.Printf("%sBattleType %u\n", tabs.c_str(), unsigned(BattleType));
        for (UEntity* object : SceneObjects)
            file.Printf("%sScene 0x%08X\n", tabs.c_str(), ScriptIdOf(object));
        if (Battle)
            Battle->Write(file, tabs.c_str());
    }
    MissionDialogs.Write(file, tabs.c_str());
    tabs.pop_back();
    file.Printf("%sEND\n", tabs.c_str());
}

void GVSpace::Read(InFile& file)
{
    delete Galaxy;
    Galaxy = Views->NewGalaxy();
    CreateScreens();
    // The scene objects come from the section's "Scene" lines: those of the game before the load name
    // entities that the load has deleted.
    SceneObjects.clear();
    char word[TokenBufferSize];
    int32_t state = 0;
    bool stateRead = false;
    bool placed = false;  // the State's view was made from the section
    for (;;) {
        file.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || KeyIs(word, "END"))
            break;
        if (KeyIs(word, "Music")) {
            const int32_t music = file.ReadInt();
            if (TheGame && TheGame->Fx && TheGame->Fx->Music)
                TheGame->Fx->Music->Play(music);
        } else if (KeyIs(word, "State")) {
            state = file.ReadInt();
            stateRead = true;
            if (state == StateAutoSave) {
                // An automatic save was written as a won mission was quit: once loaded, the story
                // goes on from there (its next mission starts).
                RestoredFromAutoSave = true;
                if (TheUniverse)
                    TheUniverse->ContinueStory = true;
                state = StateSystem;
            }
            State = state;
            if (state == StateGalaxy) {
                GoToStarmap();
                placed = true;
            }
        } else if (KeyIs(word, "DIALOGS")) {
            MissionDialogs.Read(file);
        } else if (!stateRead || state == StateGalaxy) {
            file.InputError("Invalid keyword");
        } else if (state == StateSystem) {
            if (!KeyIs(word, "uSystem"))
                file.InputError("Invalid keyword");
            UEntity* system = ReadTypedArg(file, KindSystem, true);
            if (system)
                PutCameraInto(system);
            else
                GoToStarmap();
            placed = true;
        } else if (state == StateBattle) {
            if (KeyIs(word, "BattleType")) {
                BattleType = file.ReadInt();
            } else if (KeyIs(word, "Scene")) {
                AddSceneObject(ReadUniverseArg(file, false));
            } else if (KeyIs(word, "TSCENE")) {
                if (SceneObjects.empty())
                    file.InputError("No object");
                SceneNumber = TheUniverse && TheUniverse->ActiveMission ? TheUniverse->ActiveMission->Id : NoMission;
                PutCameraInto(SceneObjects.front());
                // A saved battle was running: its mission script, the races' tactics and their
                // timers go on at once.
                if (Battle) {
                    Battle->Read(file);
                    Battle->SetStarted();
                }
                SetMode(EnterableBattleMode(), false);
                State = StateBattle;
                placed = true;
            } else {
                file.InputError("Invalid keyword");
            }
        } else {
            file.InputError("Invalid state");
        }
    }
    // A State whose view the section did not bring back (a State that only a running scene can be in,
    // or one whose lines are missing) starts again from the galaxy map.
    if (!placed) {
        if (stateRead && state != StateNone && state != StateMenus)
            LogPrint("The saved game's State %d cannot be restored: the game goes to the galaxy map", int(state));
        GoToStarmap();
    }
}
