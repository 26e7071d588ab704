#pragma once
// Universe: the single object that holds the campaign's state. It is the root of the entity tree
// (kind code 2): every star system, hub, persistent ship and crew member lies below it. Beside the tree
// it keeps
// every definition table read from the universe files as fixed arrays indexed by identifier, the
// relations between races, the calendar and the player's race. The game's start-up creates it once
// and stores it in TheUniverse.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "universe/calendar.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/ai_definitions.h"
#include "universe/definitions/categories.h"
#include "universe/definitions/device_slot_table.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/hit_chance_table.h"
#include "universe/definitions/race.h"
#include "universe/definitions/rule_records.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/theory.h"
#include "universe/definitions/warning_def.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"

class FolderWalk;
struct FolderEntry;
class InFile;
class OutFile;
class UStory;

inline constexpr int MissionSlotCount = 300;  // slots 1..299
// The deepest a mission file may lie below its folder: as deep as the data pack's folders go.
inline constexpr int MaxMissionFolderDepth = 64;
// The scene number of a network battle: its mission is the universe's multiplayer mission, loaded from
// the launched game's file rather than from a slot.
inline constexpr int NetSceneNumber = 300;
inline constexpr int WarningCount = 200;

// An entry of the main menu: the localized text of its text ID and the raw rest of its line.
struct MainMenuEntry {
    std::string Text;
    std::string Line;
};

// The bytes of a saved game's thumbnail: a 320 x 240 picture in DXT1 blocks (half a byte a pixel).
inline constexpr uint32_t MiniShotSize = 38400;

// The game state's part of a saved game: its "GVSPACE" section, which comes last and carries the
// running battle. The game state lies above the universe and implements it.
class GameStateSection {
public:
    virtual ~GameStateSection() = default;
    // Writes the whole "GVSPACE" section; false when it could not be written.
    virtual bool Write(OutFile& out) = 0;
    // Entered after the keyword "GVSPACE": reads the section up to its "END". It may set the
    // universe's ContinueStory flag.
    virtual void Read(InFile& file) = 0;
    // The game state's own clearing (its scene, screens and lists), first of all when the universe is
    // emptied before a saved game is read.
    virtual void Clear() { }
};

// The strategy screen of the old GUI keeps references to the entities it shows. It lies above the
// universe and registers itself here; a location that is being destroyed is forgotten there first.
class StrategyScreenLink {
public:
    virtual ~StrategyScreenLink() = default;
    virtual void ForgetObject(UEntity* entity) = 0;
};
extern StrategyScreenLink* TheStrategyScreen;

// The relation of two different races until a "Rel" line says otherwise; a race to itself is 0.
inline constexpr int32_t DefaultRelation = 3;

class Universe : public UEntity {
public:
    Universe();
    ~Universe() override;

    // ---- the root entity ---------------------------------------------------------------------------
    bool IsKind(int32_t kind) const override { return kind == KindUniverse || UEntity::IsKind(kind); }
    // Keeps the root's kind and flags, so that reading a saved game into the root changes neither.
    bool InitKind() override { return true; }
    // Appends every entity below root, at any depth and in pre-order, whose kind test accepts kind
    // (100 gives every star system).
    static void ForEachObject(UEntity* root, int32_t kind, EntityList& list);

    // ---- loading -----------------------------------------------------------------------------------
    // The start-up load: the location labels, the definition files in their order, the crew list, star
    // systems and gate networks, the mission folders, then FinishLoading and the main file. A missing
    // definition file is a fatal error naming it; a missing crew list or an unreadable system or hub
    // file makes it false.
    bool Load();
    // Reads sections until the end of the file or until a MISSION header; errors are input errors.
    bool LoadDefinitions(InFile& file);
    // Opens the file through the pack chain and reads its definitions; a missing file is a fatal
    // error naming it.
    bool LoadDefinitionFile(const char* path);
    // Every ".mission" file of the folder, then every subfolder, depth first, in the order of the pack
    // chain's listing (each name once: a loose copy of a mission file takes the place, and so the slot,
    // of the packed one; the packed ones come before the names found loose only, so that a new loose
    // mission takes no slot of the data set's). The walk lists each folder once, across the calls that
    // share it. A sub-folder more than MaxMissionFolderDepth folders below the folder is an input error
    // naming it.
    bool LoadMissionFolder(const char* folder, FolderWalk& walk);
    // The crew list, the star systems and the gate networks (see object_files.cpp); false when a file
    // is missing or names no class.
    bool LoadObjectFiles();

    // ---- entity sections -----------------------------------------------------------------------------
    // The factory: a new entity of the section keyword's class (any case) with its block read, or none
    // for a word that names no class. The entity is attached only by its own InitKind or block.
    // wholeFile: the block is the file's whole content (see ReadTree).
    static UEntity* CreateEntity(InFile& file, const char* keyword, bool wholeFile = false);
    // Reads the entity's block up to its "END": its own keywords and its child sections, which are
    // attached under it (with their Index) unless their block placed them. A block that is the file's
    // whole content (wholeFile: an object file, a saved game's universe) may end at the end of the
    // file instead; any other block is cut short there, an input error naming the line it began on.
    static UEntity* ReadTree(UEntity* entity, InFile& file, bool wholeFile = false);
    // Reads a file of sections and attaches them under the target, which "LoadInto" lines change;
    // with a restriction only targets in its subtree are read, and with skipExisting a section whose
    // name already exists is dropped. Returns the last entity created.
    static UEntity* ReadEntityList(InFile& file, UEntity* parent, UEntity* restriction, bool skipExisting);
    // A file whose extension names the class of the one entity that its whole content is; none when
    // it cannot be opened or its extension names no class. ReadObjectFile closes and frees the file.
    static UEntity* LoadObjectFile(const char* path);
    static UEntity* ReadObjectFile(InFile* file);
    // The common end of a load: player's race 0, the root and every entity prepared (false at the
    // first that fails), every defined ship class's slots mapped (and class 0's), the calendar at
    // time 0, then the update pass.
    bool FinishLoading();

    // ---- saved games (universe_save.cpp) -------------------------------------------------------------
    // Writes the universe's section of a saved game: the header, the thumbnail when one is given
    // (MiniShotSize bytes), the availability of the definitions, theory points, relations, the script
    // system's typed values and subroutine scripts, the entity tree, every mission's state, the story
    // and last the game state's section when one is given. False when a part could not be written.
    bool WriteSave(OutFile& out, const uint8_t* thumbnail, GameStateSection* gameState);
    // Reads a saved game into this universe, replacing its tree, its missions' and story's state and
    // the changeable parts of its definitions. Bad input is reported as an input error of the file
    // (file, line, description) after the universe has been put back as it was before the load:
    // the report goes to the installed input-error handler when there is one, else to the log, and
    // the result is false.
    bool LoadGame(InFile& file, GameStateSection* gameState);
    // The root's keywords in a saved game: the save keywords, then the entity's own.
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    // Asks every part of the universe that refers to entities to let go of this one (it is being
    // deleted): the missions' lists and locations and the story's depot and fleet.
    void ForgetObject(const UEntity* entity);

    // ---- relations ---------------------------------------------------------------------------------
    // Relations[a][b]; -1 when either race lies outside 0..64.
    int32_t GetRelation(int32_t a, int32_t b) const;
    // The "RELATIONS" section: resets the table, then "Rel a b value" lines until "END".
    void ReadRelations(InFile& file);
    // "\nRELATIONS\n", "\tRel a b value" for every pair of defined races (smaller first), "END\n".
    void WriteRelations(OutFile& out) const;
    void ResetRelations();

    // ---- player, categories and time ----------------------------------------------------------------
    // Stores the race and sets the global script variable "PlayersRace" to it.
    void SetPlayersRace(int32_t race);
    int32_t GetRangeCategory(float distance) const { return Cats.RangeOf(distance); }
    // The displayed time moves by dt x the rate of the selected speed; the game time stays.
    void AdvanceTime(float dt);
    // Game time and displayed time become t.
    void SetTime(double t);
    // The displayed time becomes t; the largest float shows the game time again.
    void SetTimeValue(double t);
    // Runs after every time change: the root's Update, then every child's subtree in order, so that
    // the entities that follow the displayed time move with it.
    void UpdatePass();
    // Empties the universe before a saved game is read: the story's state becomes 0 and it lets go of
    // its depot and of a fleet in the tree, the missions let go of their entities, every entity below
    // the root is deleted and the script-object registry is cleared (the saved game gives the IDs back).
    void Clear();

    // The slot (1..299) of the mission whose name matches without regard to case; 0 when none.
    int32_t FindMissionByName(const char* name) const;
    // The mission of a scene number: a slot 1..299, or the multiplayer mission for NetSceneNumber;
    // none for any other number or an empty slot.
    UMission* MissionOf(int32_t n) const;

    // ---- lookups -----------------------------------------------------------------------------------
    // The defined record of that identifier, or none for an identifier out of range or undefined.
    URace* Race(int32_t id);
    UDeviceType* DeviceType(int32_t id);
    UShipClass* ShipClass(int32_t id);
    UShipType* ShipType(int32_t id);
    UTheory* Theory(int32_t id);
    // The first defined record whose name key equals the name without regard to case, or none.
    URace* FindRace(const char* name);
    UDeviceType* FindDeviceType(const char* name);
    UShipClass* FindShipClass(const char* name);
    UShipType* FindShipType(const char* name);
    UTheory* FindTheory(const char* name);

    int32_t PlayersRace = 0;
    Categories Cats;
    EnergySystemDef EnergySystem;
    DeviceSlotTable DeviceSlots;
    ScanningDef Scanning;
    CrewDef Crew;
    ManeuverDef Maneuvers[ManeuverCount];
    URace Races[RaceCount];
    UCivilization Civilizations[CivilizationCount];
    UShipClass ShipClasses[ShipClassCount];
    UDeviceType DeviceTypes[DeviceTypeCount];
    UShipType ShipTypes[ShipTypeCount];
    UTheory Theories[TheoryCount];
    TechCategory TechCategories[TechCategoryCount];
    HitChanceTable HitChances[HitChanceCategoryCount];
    AISystem AI;
    AIFormationShape Formations[FormationShapeCount];
    WarningDef Warnings[WarningCount];
    UMission* Missions[MissionSlotCount] = {};  // owned; slot 0 is never filled
    std::unique_ptr<UMission> NetMission;  // the launched network game's mission (scene NetSceneNumber)
    UMission* ActiveMission = nullptr;
    std::string Title;
    bool HasTitle = false;
    std::vector<MainMenuEntry> MainMenu;
    bool LoadingGame = false;
    bool ContinueStory = false;
    bool ReadingSystems = false;
    bool DefineConstants = false;
    UCalendar Calendar;
    int32_t Relations[RaceCount][RaceCount] = {};
    // The campaign's progress record; made with the universe, filled by Load.
    std::unique_ptr<UStory> Story;
    // The localized names of ranks and crew levels, looked up by Load.
    CrewTexts CrewNames;

private:
    void ReadSection(InFile& file, const char* keyword, bool& missionRead);
    void ReadCategories(InFile& file) { Cats.Read(file); }
    void ReadMainMenu(InFile& file);
    void ReadMissionHeader(InFile& file);
    // The mission files of a folder's listing, depth folders below the walk's top, then its
    // sub-folders' (LoadMissionFolder).
    void LoadMissionEntries(const std::vector<FolderEntry>& entries, FolderWalk& walk, int depth);
    // While the mission folders are read: slots that a pack's mission file would have taken, whose
    // loose copy defines no mission. No later mission takes them, so the missions after it keep their
    // slots and the objective texts keyed by them.
    std::vector<int32_t> HeldMissionSlots;
    bool MissionSlotFree(int32_t slot) const;
    void ReadSavedGame(InFile& file);
    void FinishSavedGame();
    GameStateSection* LoadingGameState = nullptr;
    bool GameStateRead = false;
    bool StoryRead = false;  // the saved game being read has given its STORY section
    // The mission slots the saved game being read gave a new record (a failed load removes them).
    std::vector<int32_t> SlotsMadeByLoad;
};

// The universe, once the start-up has created it.
extern Universe* TheUniverse;
