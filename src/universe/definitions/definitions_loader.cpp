// The definitions loader: reads the universe's definition files section by section into the
// universe's tables (see universe.h).
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/app_host.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "universe/definitions/definition_reading.h"
#include "universe/localized_text.h"
#include "universe/universe.h"

namespace {

// Reads the identifier after a section keyword: an integer in low..high, else the message.
int32_t ReadSectionId(InFile& file, int32_t low, int32_t high, const char* message)
{
    return ReadRanged(file, low, high, message);
}

}  // namespace

// Runs until the file gives an empty keyword at its end or a MISSION header has been read. After a
// header the rest of the file is left unread, as it is the mission's body. Errors do not come back
// through the result, which is true on each return.
bool Universe::LoadDefinitions(InFile& file)
{
    char keyword[KeywordSize];
    bool missionRead = false;
    while (!missionRead) {
        file.ReadIdent(keyword, sizeof keyword, nullptr, true);
        if (keyword[0] == 0)
            break;
        ReadSection(file, keyword, missionRead);
    }
    return true;
}

// Reads one section, whose keyword has already been taken. Numbered records are picked by index
// and get their Id from their place in the table before they are read, because a record may define
// a constant from its Id while reading its name. Some kinds refuse a second definition; others,
// such as civilizations, races and maneuvers, are read again into the same record.
void Universe::ReadSection(InFile& file, const char* k, bool& missionRead)
{
    if (KeyIs(k, "DIALOG")) {
        cDialogManager::ReadDefinition(file);
    } else if (KeyIs(k, "CIVILIZATION")) {
        UCivilization& civ = Civilizations[ReadSectionId(file, 0, CivilizationCount - 1, "Invalid civilization ID")];
        civ.Id = int32_t(&civ - Civilizations);
        civ.Read(file, DefineConstants);
    } else if (KeyIs(k, "RACE")) {
        URace& race = Races[ReadSectionId(file, 0, RaceCount - 1, "Invalid race ID")];
        race.Id = int32_t(&race - Races);
        race.ReadRace(file, *this);
    } else if (KeyIs(k, "RACETACTICS")) {
        URace& race = Races[ReadSectionId(file, 0, RaceCount - 1, "Invalid race ID")];
        // Tactics and AI only add to a race, so its RACE section must have been read earlier, in
        // this file or one loaded before it.
        if (!race.IsDefined)
            file.InputError("Invalid race ID");
        race.Tactics.Read(file);
    } else if (KeyIs(k, "RACEAI")) {
        URace& race = Races[ReadSectionId(file, 0, RaceCount - 1, "Invalid race ID")];
        if (!race.IsDefined)
            file.InputError("Invalid race ID");
        // Attaching would overwrite the race's pointer and lose the earlier definition.
        if (race.AI)
            file.InputError("Race AI already defined");
        auto* ai = new RaceAIDef();
        // Attached before its section is read, so the race holds the definition from the start.
        ai->AttachToRace(&race);
        ai->Read(file);
    } else if (KeyIs(k, "CATEGORIES")) {
        ReadCategories(file);
    } else if (KeyIs(k, "ENERGYSYSTEM")) {
        EnergySystem.Read(file);
    } else if (KeyIs(k, "DEVICESLOTS")) {
        DeviceSlots.Read(file);
    } else if (KeyIs(k, "SCANNING")) {
        Scanning.Read(file);
    } else if (KeyIs(k, "CREW")) {
        Crew.Read(file);
    } else if (KeyIs(k, "SHIPCLASS")) {
        UShipClass& shipClass = ShipClasses[ReadSectionId(file, 0, ShipClassCount - 1, "Invalid ship class")];
        if (shipClass.Defined())
            file.InputError("Ship class already defined");
        shipClass.Id = int32_t(&shipClass - ShipClasses);
        // This section may close with "END" as well as with the type name.
        shipClass.ReadSection(file, "END");
    } else if (KeyIs(k, "DEVICETYPE")) {
        UDeviceType& type = DeviceTypes[ReadSectionId(file, 1, DeviceTypeCount - 1, "Invalid device type")];
        if (type.Defined())
            file.InputError("Device type already defined");
        type.Id = int32_t(&type - DeviceTypes);
        // The empty end keyword leaves the type name as the only word that closes the section.
        type.ReadSection(file, "");
    } else if (KeyIs(k, "SHIPTYPE")) {
        UShipType& type = ShipTypes[ReadSectionId(file, 1, ShipTypeCount - 1, "Invalid ship type")];
        if (type.Defined())
            file.InputError("Ship type already defined");
        type.Id = int32_t(&type - ShipTypes);
        type.Read(file, *this, DefineConstants);
    } else if (KeyIs(k, "BASEHITCHANCE")) {
        HitChances[ReadSectionId(file, 1, HitChanceCategoryCount - 1, "Invalid hit chance category")].Read(file);
    } else if (KeyIs(k, "MANEUVER")) {
        ManeuverDef& maneuver = Maneuvers[ReadSectionId(file, 1, ManeuverCount - 1, "Invalid maneuver ID")];
        maneuver.Id = int32_t(&maneuver - Maneuvers);
        maneuver.Read(file);
    } else if (KeyIs(k, "AISYSTEM")) {
        AI.Read(file);
    } else if (KeyIs(k, "FORMATION")) {
        Formations[ReadSectionId(file, 1, FormationShapeCount - 1, "Invalid formation ID")].Read(file);
    } else if (KeyIs(k, "WARNING")) {
        WarningDef& warning = Warnings[ReadSectionId(file, 0, WarningCount - 1, "Invalid warning ID")];
        if (warning.Defined())
            file.InputError("Duplicate warning ID");
        warning.Id = int32_t(&warning - Warnings);
        warning.IsSet = 1;
        warning.Read(file, DefineConstants);
    } else if (KeyIs(k, "THEORY")) {
        UTheory& theory = Theories[ReadSectionId(file, 1, TheoryCount - 1, "Invalid theory ID")];
        if (theory.Defined())
            file.InputError("Theory already defined");
        theory.Id = int32_t(&theory - Theories);
        theory.ReadSection(file, "THEORY");
    } else if (KeyIs(k, "TECHCAT")) {
        TechCategory& category = TechCategories[ReadSectionId(file, 1, TechCategoryCount - 1, "Invalid tech category")];
        category.Id = int32_t(&category - TechCategories);
        category.Read(file, *this);
    } else if (KeyIs(k, "RELATIONS")) {
        ReadRelations(file);
    } else if (KeyIs(k, "Title")) {
        char id[TokenBufferSize];
        file.ReadString(id, sizeof id);
        Title = LocalizedText(id);
        HasTitle = true;
    } else if (KeyIs(k, "MAINMENU")) {
        ReadMainMenu(file);
    } else if (KeyIs(k, "MISSION")) {
        // Ends the loop in LoadDefinitions, so that it does not take the mission's body for
        // further sections.
        missionRead = true;
        ReadMissionHeader(file);
    } else {
        file.InputError("Invalid keyword");
    }
}

// A mission header: a new mission takes the first free slot (named by an identifier) or the slot of
// its number, and reads its header. What follows in the file is the mission's body.
void Universe::ReadMissionHeader(InFile& file)
{
    char token[TokenBufferSize];
    // The kind of token decides the slot: an identifier becomes the mission's name and the slot is
    // searched for, a number is the slot itself.
    const int32_t kind = file.ScanToken(token, sizeof token);
    int32_t slot = 0;
    if (kind == TokenIdent) {
        // Slot 0 is not used. Held slots are passed over too: with missions in 1 and 2 and slot 3
        // held, a named mission gets 4.
        for (slot = 1; slot < MissionSlotCount && !MissionSlotFree(slot); ++slot) { }
        if (slot == MissionSlotCount)
            file.InputError("No more mission slots");
    } else if (kind == TokenInt) {
        // The number is put back so that ReadRanged can read it again with its range check. Unlike
        // a name, a number may claim a held slot, because only the table is tested below.
        file.PutBack();
        slot = ReadRanged(file, 1, MissionSlotCount - 1, "Invalid mission ID");
        if (Missions[slot])
            file.InputError("Mission already defined");
    } else {
        file.InputError("Index or identifier expected");
    }
    // Name and Id are set after Reset and before the header is read. The mission also enters the
    // table first, so its slot counts as taken while ReadHeader runs.
    auto mission = std::make_unique<UMission>(*this);
    mission->Reset();
    if (kind == TokenIdent)
        mission->Name = token;
    mission->Id = slot;
    Missions[slot] = mission.release();
    Missions[slot]->ReadHeader(file);
}

// Each entry is a quoted text key followed by the rest of its line, kept as it stands. An unquoted
// END closes the block; a quoted "END" would be one more entry. Entries are added to those of
// earlier MAINMENU sections.
void Universe::ReadMainMenu(InFile& file)
{
    const InBlock block(file);
    char token[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind != TokenString) {
            if (kind != TokenIdent || !KeyIs(token, "END"))
                file.InputError("Invalid token");
            return;
        }
        MainMenuEntry entry;
        entry.Text = LocalizedText(token);
        char line[TokenBufferSize];
        // Without a rest of the line, Line keeps its initial value and the entry is still added.
        if (file.ReadLine(line, sizeof line))
            entry.Line = line;
        MainMenu.push_back(std::move(entry));
    }
}

// A file that cannot be opened, or a missing pack chain, is fatal. So the false of a failed load
// is not seen by callers, and LoadMissionEntries does not test for it.
bool Universe::LoadDefinitionFile(const char* path)
{
    LogIndentScope indent;
    InFile* file = PackChain ? PackChain->OpenFile(path, nullptr, {.ReadWhole = true}) : nullptr;
    if (!file)
        FatalErrorF("Cannot open the definition file \"%s\"", path);
    std::unique_ptr<InFile> owned(file);
    LoadDefinitions(*file);
    owned->Close();
    return true;
}

// Free means that no mission stands in the slot and that it is not held for one taken away. The
// slot must lie inside the table; the callers' loops see to that.
bool Universe::MissionSlotFree(int32_t slot) const
{
    return !Missions[slot] &&
           std::find(HeldMissionSlots.begin(), HeldMissionSlots.end(), slot) == HeldMissionSlots.end();
}

bool Universe::LoadMissionFolder(const char* folder, FolderWalk& walk)
{
    // The separator is added only where it is missing: "a" and "a\" both become "a\". An empty
    // folder stays empty, so that its paths do not begin with a separator.
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    LoadMissionEntries(walk.List(base), walk, 0);
    return true;
}

// Loads the mission files of one folder in the order of the listing, then goes down into its
// sub-folders. This order decides which slot a mission named by an identifier gets, so changing it
// would renumber missions.
void Universe::LoadMissionEntries(const std::vector<WalkEntry>& entries, FolderWalk& walk, int depth)
{
    // These point into entries, which must stay unchanged until the last loop is done.
    std::vector<const WalkEntry*> folders;
    for (const WalkEntry& entry : entries) {
        const std::string& path = entry.Path;
        // The length test below guards the subtraction: ".mission" has 8 characters, so a path
        // needs at least one more before it.
        if (entry.IsFolder) {
            folders.push_back(&entry);
        } else if (path.size() > 8 && StrICmp(path.c_str() + path.size() - 8, ".mission") == 0) {
            const auto defined = [this] {
                // Counting the filled slots before and after the load shows whether the file
                // defined a mission, without knowing which slot it took.
                return std::count_if(std::begin(Missions), std::end(Missions),
                                     [](const UMission* m) { return m != nullptr; });
            };
            const auto before = defined();
            LoadDefinitionFile(path.c_str());
            // A loose copy of a pack's mission file that defines no mission (an empty one takes the
            // mission away) holds the slot the pack's mission would have taken.
            if (entry.OnDisk && entry.Packed && defined() == before) {
                // The same search as in ReadMissionHeader, so it finds the slot a named mission
                // would have been given. With 1 and 2 filled, an empty third file holds 3 and the
                // next named mission goes to 4, as if the third were still there. With no slot
                // free, nothing is held.
                int32_t slot = 1;
                while (slot < MissionSlotCount && !MissionSlotFree(slot))
                    ++slot;
                if (slot < MissionSlotCount)
                    HeldMissionSlots.push_back(slot);
            }
            // Redraws after each mission file, so the screen is kept up during a long load.
            HostDrawScreen();
        }
    }
    // Each sub-folder from where this listing found it, not from the top again: the walk costs what
    // its folders cost, however deep they lie.
    for (const WalkEntry* sub : folders) {
        if (depth >= MaxMissionFolderDepth) {
            // A folder deeper than any the data pack can hold: an input error naming it, rather than
            // a walk that stops without a word where its paths grow too long for the disk.
            InFile place;
            // This file is never opened; it is filled in by hand so that the error message can
            // name the folder.
            place.Name = sub->Path;
            place.OnDisk = sub->OnDisk;
            place.Line = 0;
            place.InputError("Mission folders nested more than %d deep", MaxMissionFolderDepth);
            return;
        }
        // The start folder has depth 0, so files at depth MaxMissionFolderDepth are still loaded
        // and only folders below them are refused.
        LoadMissionEntries(walk.List(*sub), walk, depth + 1);
    }
}
