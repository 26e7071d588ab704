// The universe's section of saved games: writing it, and reading it back into the universe with the
// universe put back as it was when the file is bad (see universe.h).
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/log.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/core/script_io.h"
#include "script/core/vobject.h"
#include "script/units/ai_scripts.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/universe.h"

namespace {

// Thrown by the input-error handler that LoadGame installs while it reads.
struct SavedGameError {
    std::string Text;
};

[[noreturn]] void ThrowSavedGameError(const InFile&, const std::string& text) { throw SavedGameError{text}; }

// A definition record's block in a saved game holds its availability only: anything else would
// change a definition that the universe's own files gave.
void ReadAvailability(InFile& file, UDefinition& record)
{
    ReadKeywords(file, record.TypeName(), [&](const char* k) {
        if (!KeyIs(k, "Available"))
            return false;
        record.Available = 1;
        return true;
    });
}

// The name in the header: the slot's mission name (its default name for a numbered mission).
std::string MissionNameOf(const Universe& u, int32_t slot)
{
    if (slot < 1 || slot >= MissionSlotCount || !u.Missions[slot])
        return "";
    const UMission& m = *u.Missions[slot];
    return m.Name.empty() ? m.DefaultName : m.Name;
}

// The title in the header: a mission's name (the load screen shows that mission's title) or a text's
// identifier.
std::string HeaderMissionName(const Universe& u)
{
    const UStory& story = *u.Story;
    // An automatic save after a won mission is named for the mission it leads to; the one at the
    // episode's end leads to none and is named by a text of its own, so that it is not taken for the
    // save that begins the last mission.
    if (story.Host && story.Host->AutoSaving()) {
        const int32_t next = UStory::SlotOf(story.NextMission[0], story.NextMission[1]);
        return next ? MissionNameOf(u, next) : "lscap_EpisodeEndSave";
    }
    if (u.ActiveMission)
        return MissionNameOf(u, u.ActiveMission->Id);
    return MissionNameOf(u, UStory::SlotOf(story.ActMission[0], story.ActMission[1]));
}

// The universe as it stands, written as a saved game into memory: what a failed load puts back.
// Empty when it cannot be written whole.
std::string Snapshot(Universe& u)
{
    std::string bytes;
    OutFile out;
    if (!out.OpenMemory(&bytes))
        return bytes;
    if (!u.WriteSave(out, nullptr, nullptr))
        out.Discard();
    else if (!out.Close())
        bytes.clear();
    return bytes;
}

}  // namespace

bool Universe::WriteSave(OutFile& out, const uint8_t* thumbnail, GameStateSection* gameState)
{
    char date[32];
    Calendar.FormatDateShort(date, sizeof date, Calendar.GameTime);
    out.Printf("Header %u \"%s\" ", unsigned(Story->DifficultyLevel), date);
    WriteQuoted(out, HeaderMissionName(*this).c_str());
    out.Printf("\n");
    if (thumbnail) {
        out.Printf("MiniShot");
        out.PrintHex(thumbnail, MiniShotSize);
        out.NewLine();
    }
    // The header and the thumbnail stand alone in the first compressed block: the load screen reads
    // only that block.
    if (out.Compressed && !out.WriteCompressed())
        return false;
    for (const URace& race : Races)
        if (race.IsDefined)
            race.WriteAvailability(out);
    ShipClasses[0].WriteAvailability(out);
    for (int32_t id = 1; id < ShipClassCount; ++id)
        if (ShipClasses[id].Defined())
            ShipClasses[id].WriteAvailability(out);
    for (int32_t id = 1; id < DeviceTypeCount; ++id)
        if (DeviceTypes[id].Defined())
            DeviceTypes[id].WriteAvailability(out);
    for (int32_t id = 1; id < TheoryCount; ++id)
        if (Theories[id].Defined() && Theories[id].Point > 0)
            out.Printf("Theory %u %u\n", unsigned(id), unsigned(Theories[id].Scanned));
    WriteRelations(out);
    VObject::WriteAll(out, "");
    if (cScript* script = StrategySubroutines()) {
        if (script->Owner)
            script->Owner->WriteBlock(out, "", "USUBROUTINES_VARS");
        script->Write(out, "", "USUBROUTINES_RULES");
    }
    if (cScript* script = TacticsSubroutines()) {
        if (script->Owner)
            script->Owner->WriteBlock(out, "", "SUBROUTINES_VARS");
        script->Write(out, "", "SUBROUTINES_RULES");
    }
    if (!WriteTree(out, 0, false, true))
        return false;
    for (int32_t slot = 1; slot < MissionSlotCount; ++slot)
        if (Missions[slot])
            Missions[slot]->WriteState(out, 0);
    Story->Write(out, 0);
    if (gameState && !gameState->Write(out))
        return false;
    return true;
}

bool Universe::Read(InFile& file, const char* k)
{
    char text[TokenBufferSize];
    if (KeyIs(k, "Header")) {
        file.ReadInt();
        file.ReadString(text, sizeof text);
        file.ReadString(text, sizeof text);
    } else if (KeyIs(k, "StoryDate")) {
        file.ReadString(text, sizeof text);
        file.ReadString(text, sizeof text);
    } else if (KeyIs(k, "MiniShot")) {
        std::vector<uint8_t> skipped(MiniShotSize);
        file.ReadHex(skipped.data(), MiniShotSize);
    } else if (KeyIs(k, "RACE")) {
        ReadAvailability(file, Races[ReadRanged(file, 0, RaceCount - 1, "Invalid race ID")]);
    } else if (KeyIs(k, "SHIPCLASS")) {
        const int32_t id = file.ReadInt();
        if (id < 0 || id >= ShipClassCount || (id > 0 && !ShipClasses[id].Defined()))
            file.InputError("Invalid ship class");
        ReadAvailability(file, ShipClasses[id]);
    } else if (KeyIs(k, "DEVICETYPE")) {
        const int32_t id = file.ReadInt();
        if (id < 1 || id >= DeviceTypeCount || !DeviceTypes[id].Defined())
            file.InputError("Invalid device type");
        ReadAvailability(file, DeviceTypes[id]);
    } else if (KeyIs(k, "Theory")) {
        const int32_t id = file.ReadInt();
        UTheory* theory = Theory(id);
        if (!theory || theory->Point <= 0)
            file.InputError("Invalid theory ID");
        const int32_t points = file.ReadInt();
        if (points < 0 || points > theory->Point)
            file.InputError("Invalid theory points");
        theory->Scanned = points;
    } else if (KeyIs(k, "RELATIONS")) {
        ReadRelations(file);
    } else if (KeyIs(k, "VOBJECTS")) {
        VObject::ReadAll(file);
    } else if (KeyIs(k, "USUBROUTINES_VARS") || KeyIs(k, "SUBROUTINES_VARS")) {
        cScript* script = KeyIs(k, "USUBROUTINES_VARS") ? StrategySubroutines() : TacticsSubroutines();
        if (!script || !script->Owner)
            file.InputError("Invalid keyword");
        script->Owner->Read(file);
    } else if (KeyIs(k, "USUBROUTINES_RULES") || KeyIs(k, "SUBROUTINES_RULES")) {
        cScript* script = KeyIs(k, "USUBROUTINES_RULES") ? StrategySubroutines() : TacticsSubroutines();
        if (!script)
            file.InputError("Invalid keyword");
        script->ReadState(file);
    } else if (KeyIs(k, "MISSION")) {
        // A slot that no mission file fills now (a mission whose file has gone since the save) gets
        // a mission record of its own for the saved state; it has no body, so it cannot be played.
        const int32_t slot = file.ReadInt();
        if (slot < 1 || slot >= MissionSlotCount)
            file.InputError("Invalid mission ID");
        if (!Missions[slot]) {
            auto mission = std::make_unique<UMission>(*this);
            mission->Reset();
            mission->Id = slot;
            char name[32];
            std::snprintf(name, sizeof name, "mission%03u", unsigned(slot));
            mission->DefaultName = name;
            Missions[slot] = mission.release();
            SlotsMadeByLoad.push_back(slot);
        }
        Missions[slot]->ReadState(file);
    } else if (KeyIs(k, "STORY")) {
        Story->Read(file);
        StoryRead = true;
    } else if (KeyIs(k, "GVSPACE")) {
        // The game state's part comes after the story it plays.
        if (!LoadingGameState || GameStateRead || (LoadingGame && !StoryRead))
            file.InputError("Invalid keyword");
        FinishSavedGame();
        GameStateRead = true;
        LoadingGameState->Read(file);
    } else {
        return UEntity::Read(file, k);
    }
    return true;
}

void Universe::FinishSavedGame()
{
    const double time = Calendar.GameTime;
    CheckLoadedTree();
    FinishLoading();
    SetTime(time);
}

void Universe::ReadSavedGame(InFile& file)
{
    // A saved game begins with its header line. A file without one (empty, blanks only, or anything
    // else) is no saved game: it is refused before the universe is cleared.
    char keyword[KeywordSize];
    file.ReadIdent(keyword, sizeof keyword, nullptr, true);
    if (keyword[0] == 0)
        file.InputError("No saved game: the file is empty");
    if (!KeyIs(keyword, "Header") && !KeyIs(keyword, "StoryDate"))
        file.InputError("Invalid keyword: a saved game begins with its header");
    LoadingGame = true;
    ContinueStory = false;
    StoryRead = false;
    Clear();
    // What the file does not say available is not; the theories start again from its points.
    for (URace& race : Races)
        race.Available = 0;
    for (UShipClass& shipClass : ShipClasses)
        shipClass.Available = 0;
    for (UDeviceType& type : DeviceTypes)
        type.Available = 0;
    for (UTheory& theory : Theories)
        theory.Scanned = 0;
    GameStateRead = false;
    cScriptObject::SetLoading(true);
    Read(file, keyword);
    ReadTree(this, file, true);
    cScriptObject::SetLoading(false);
    // Every saved game holds the story it is a game of: a header alone (or a file cut before its
    // story) would leave an empty universe in place of the running game.
    if (!StoryRead)
        file.InputError("No saved game: the file holds no STORY section");
    // A section without the game state's part still ends as a loaded game does.
    if (!GameStateRead)
        FinishSavedGame();
    LoadingGame = false;
    cScriptObject::RenumberVarsIds();
}

bool Universe::LoadGame(InFile& file, GameStateSection* gameState)
{
    LogIndentScope indent;
    const std::string before = Snapshot(*this);
    if (before.empty()) {
        // Without a copy of the universe a bad file could not be undone: nothing is read, and the
        // universe stays as it is.
        const std::string report = "The universe cannot be kept for the load: the saved game is not read";
        LogPrint("%s", report.c_str());
        const InputErrorHandler current = SetInputErrorHandler(nullptr);
        SetInputErrorHandler(current);
        if (current)
            current(file, report);
        return false;
    }
    const InputErrorHandler previous = SetInputErrorHandler(ThrowSavedGameError);
    std::string report;
    SlotsMadeByLoad.clear();
    try {
        LoadingGameState = gameState;
        ReadSavedGame(file);
    } catch (const SavedGameError& e) {
        report = e.Text;
    }
    LoadingGameState = nullptr;
    if (report.empty()) {
        SetInputErrorHandler(previous);
        if (ContinueStory)
            Story->Continue();
        return true;
    }
    // Put the universe back as it was: read the snapshot of it (without the game state's part,
    // which the game keeps).
    cScriptObject::SetLoading(false);
    LoadingGame = false;
    // The universe before had no records in the slots the file filled.
    for (int32_t slot : SlotsMadeByLoad) {
        if (ActiveMission == Missions[slot])
            ActiveMission = nullptr;
        delete Missions[slot];
        Missions[slot] = nullptr;
    }
    SlotsMadeByLoad.clear();
    std::unique_ptr<InFile> restore = MemoryInFile("(the universe before the load)", before);
    try {
        ReadSavedGame(*restore);
    } catch (const SavedGameError& e) {
        LogPrint("The universe cannot be put back after a failed load:\n%s", e.Text.c_str());
    }
    cScriptObject::SetLoading(false);
    LoadingGame = false;
    SetInputErrorHandler(previous);
    LogPrint("\n***** INPUT ERROR\n%s", report.c_str());
    if (previous)
        previous(file, report);
    return false;
}

void Universe::ForgetObject(const UEntity* entity)
{
    for (UMission* mission : Missions)
        if (mission)
            mission->ForgetEntity(entity);
    if (!Story)
        return;
    if (Story->Depot == entity)
        Story->Depot = nullptr;
    if (Story->PlayersFleet == static_cast<const void*>(entity))
        Story->PlayersFleet = nullptr;
}
