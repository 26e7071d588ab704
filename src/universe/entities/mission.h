#pragma once
// UMission: a scripted scenario played in one location, read from a ".mission" file. At start-up only
// its header is read: the mission takes one of the universe's 300 slots and remembers where its body
// begins; the body (title, briefings, fleet entries, locations, objectives, positions, variables and
// rules) is read again when the mission starts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/core/script.h"
#include "script/text/text_table.h"

class InFile;
class OutFile;
class ScriptArgs;
class UEntity;
class Universe;

inline constexpr int MissionBriefingCount = 5;
inline constexpr int FleetEntryCount = 6;  // entries 1..5
inline constexpr int FleetShipCount = 21;

enum BriefingType : int32_t {
    BriefingFree = 0,
    BriefingDefaultNpc = 1,
    BriefingSelectMax = 2,
    BriefingIfExists = 3,
};

struct MissionBriefing {
    std::string Name;  // up to 63 characters
    ExprTree Condition;  // the joined "selectmax" / "ifexists" texts, compiled
    int32_t Type = BriefingFree;
    int32_t DefaultNpc = -1;
    int32_t Further = -1;
};

struct MissionObjective {
    int32_t Id = 0;
    uint8_t Primary = 0;
    int32_t State = 0;  // -1..2
};

struct FleetShipEntry {
    uint8_t Defined = 0;
    std::string Name;  // up to 63 characters
    uint8_t Leader = 0;
    int32_t ShipType = 0;  // 1..399 or 0
    int32_t ShipClass = 0;  // 1..249 or 0
    float Position[3] = {};
    float Orientation[3] = {};  // radians
};

struct FleetEntry {
    uint8_t Defined = 0;
    int32_t Direction = 0;
    uint8_t GateGiven = 0;
    std::string NamedGate;  // up to 66 characters
    float Gate[2][3] = {};
    int32_t ShipCount = 0;
    FleetShipEntry Ships[FleetShipCount];
};

struct MissionPosition {
    int32_t Kind = 0;  // 302 a ship, 205 a gate
    std::string Name;  // up to 63 characters
    float Position[3] = {};
    float Orientation[3] = {};  // ships only
};

class UMission {
public:
    explicit UMission(Universe& universe);
    ~UMission();
    UMission(const UMission&) = delete;
    UMission& operator=(const UMission&) = delete;

    // Briefings without default NPC, empty lists, and the mission's variables (scope "M") attached
    // to its rules.
    void Reset();
    // Entered after the slot is taken: remembers the file and the position after the header, reads
    // the body up to the default location, then forgets the state a start reads again.
    void ReadHeader(InFile& file);
    // The mission of a network game: the rest of the game's file from the position after its
    // MULTIPLAYER block, read whole once (so that a broken body is found before a battle starts) and
    // made ready to start as scene NetSceneNumber. It needs a default location. None, with the input
    // error's text or the reason in error, when the file cannot be opened or read.
    static std::unique_ptr<UMission> LoadNetGame(Universe& universe, const std::string& file, uint32_t position,
                                                 std::string* error);
    // Reads the body again from the mission file: keywords until the end of the file, "END",
    // "entities" or "dynamic"; with stopAtDefLocation only until the default location is known.
    // False when the file cannot be opened.
    bool Load(bool stopAtDefLocation);
    // Forgets what a start reads again; keeps the title, story mission, description, default
    // location and objectives.
    void ClearState();
    MissionObjective* FindObjective(int32_t id);

    // ---- playing the mission (mission_run.cpp) --------------------------------------------------------
    // Reads the mission's entity sections ("entities" below the entities root, "dynamic" below the
    // dynamic root), marks their direct children FromMission and prepares both roots. False when the
    // file cannot be opened again.
    bool LoadEntities();
    // Starts the mission in the location: unless a saved game is being read, refused while any
    // mission is active, and a story mission starts its story pair first. Reads the body and the
    // entity sections, moves the entities (all with moveAll, else the background images) into the
    // location, hands the added locations to the next scene, applies the positions and becomes the
    // active mission; then its rules run and its variables are the "M" scope.
    bool Start(UEntity* location, bool moveAll);
    // Brings every ship below the dynamic root that the running battle does not hold yet into it; false
    // when one cannot be made (true without a battle).
    bool CreateTacticalShips();
    // Ends the active mission: its entities below the location go, its scope is popped, its state
    // cleared, and no mission is active.
    void End();
    // The "MISSION" state block of a saved game at the indentation.
    void WriteState(OutFile& out, int32_t indent) const;
    // Entered after "MISSION <slot>": objectives, locations, the dynamic entities, variables and rules.
    void ReadState(InFile& file);
    // Lets the game forget an entity that is being deleted: no list or reference of the mission keeps it.
    void ForgetEntity(const UEntity* entity);

    Universe& Owner;
    int32_t Id = 0;  // the slot
    std::string Name;  // the identifier of the header; empty for a numbered mission
    cTextLine Title;
    MissionBriefing Briefings[MissionBriefingCount];
    std::vector<MissionObjective> Objectives;
    std::string FileName;
    uint32_t HeaderEnd = 0;  // the file position after the header
    uint32_t BodyEnd = 0;  // the file position before the keyword that ended the body
    int32_t Description = 0;
    int32_t StoryMission[2] = {};  // episode and mission
    UEntity* DefLocation = nullptr;
    uint8_t CreatedLocation = 0;
    std::vector<UEntity*> AddLocation;
    std::vector<UEntity*> HideLocation;
    FleetEntry Fleets[FleetEntryCount];
    std::vector<MissionPosition> Positions;
    std::unique_ptr<ScriptArgs> Vars;
    std::unique_ptr<cScript> Rules;
    std::string DefaultName;  // "mission%03u"
    UEntity* Location = nullptr;
    std::unique_ptr<UEntity> EntitiesRoot;  // "Root" and the slot number, none until read
    std::unique_ptr<UEntity> DynamicRoot;  // "HRoot" and the slot number
    uint8_t HasAsteroidShip = 0;

private:
    // Makes the mission the active one: its rules are the current mission rules and its variables
    // the "M" scope.
    void Activate();
    void ReadBody(InFile& file, const char* keyword);
    void ReadFleetEntry(InFile& file);
    void ReadBriefing(InFile& file);
    void ReadObjectives(InFile& file);
    void ReadPositions(InFile& file);
    UEntity* ReadObjectName(InFile& file);
    // "createlocation", "createasteroidfield", "createstation": a parent location's name and the new
    // object's block; the object becomes the default location below that parent unless one is set.
    void CreateLocation(InFile& file, const char* keyword);
};
