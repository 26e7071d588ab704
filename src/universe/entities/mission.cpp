// Missions: the header read at start-up and the body read from the mission file (see mission.h).
#include "universe/entities/mission.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/core/script_parser.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe.h"

namespace {

inline constexpr size_t MissionNameSize = 64;  // names of up to 63 characters
inline constexpr size_t GateNameSize = 67;  // a named gate of up to 66 characters

// A string cut to its field.
std::string ReadText(InFile& file, size_t field)
{
    // The whole string is read into a full token buffer and cut afterwards, so the tail of a long
    // name is consumed and not taken for the next keyword. With a field of 64, a name of 70
    // characters silently becomes its first 63. The field must be at least 1.
    char text[TokenBufferSize];
    file.ReadString(text, sizeof text);
    std::string s = text;
    if (s.size() > field - 1)
        s.resize(field - 1);
    return s;
}

}  // namespace

// The mission keeps a reference, so the universe must outlive it. Reset has to run before any
// reading, because it makes the Vars and Rules that ReadBody uses without a test.
UMission::UMission(Universe& universe) : Owner(universe) { }

UMission::~UMission()
{
    // Rules is attached to Vars, so the link is cut before the members are destroyed, in whatever
    // order that happens.
    if (Rules)
        Rules->Detach();
}

// Goes further than ClearState: it also drops the objectives and replaces Vars and Rules with new
// objects.
void UMission::Reset()
{
    for (MissionBriefing& briefing : Briefings)
        briefing = MissionBriefing{};
    Objectives.clear();
    AddLocation.clear();
    HideLocation.clear();
    Positions.clear();
    for (FleetEntry& fleet : Fleets)
        fleet = FleetEntry{};
    // The old script lets go of the old Vars before the next line destroys them.
    if (Rules)
        Rules->Detach();
    Vars = std::make_unique<ScriptArgs>('M');
    Rules = std::make_unique<cScript>();
    Rules->Attach(Vars.get());
}

// Expects Id to be set and the file to stand just behind the header. An Id of 7 gives
// "mission007"; one above 999 simply takes more digits.
void UMission::ReadHeader(InFile& file)
{
    char name[32];
    std::snprintf(name, sizeof name, "mission%03u", unsigned(Id));
    DefaultName = name;
    FileName = file.Name;
    // Load opens the file by name again and continues from this position, so both must be stored
    // before the call.
    HeaderEnd = file.Tell();
    if (!Load(true))
        file.InputError("Cannot read the mission again");
    // What the body gave up to the default location is dropped again, except for such things as
    // DefLocation, the objectives and the title. A later full Load starts once more from
    // HeaderEnd.
    ClearState();
}

namespace {

// Input errors while a network game's mission is read end the reading, not the program.
struct NetMissionError {
    std::string Text;
};

// Has to leave by throwing: the reading code goes on after InputError as if the checked condition
// held, for example using a briefing slot it has just found missing.
[[noreturn]] void ThrowNetMissionError(const InFile&, const std::string& text) { throw NetMissionError{text}; }

}  // namespace

// Gives null on failure, with the reason in error when the caller passed one; error is not touched
// on success. The position is where the body starts, as HeaderEnd is for a campaign mission.
std::unique_ptr<UMission> UMission::LoadNetGame(Universe& universe, const std::string& file, uint32_t position,
                                                std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    auto mission = std::make_unique<UMission>(universe);
    mission->Reset();
    mission->Id = NetSceneNumber;
    char name[32];
    std::snprintf(name, sizeof name, "mission%03u", unsigned(NetSceneNumber));
    mission->DefaultName = name;
    mission->FileName = file;
    mission->HeaderEnd = position;
    // The handler is shared by all input files, so the previous one is put back both in the catch
    // block and after a normal return.
    const InputErrorHandler previous = SetInputErrorHandler(ThrowNetMissionError);
    bool opened = false;
    try {
        opened = mission->Load(false);
    } catch (const NetMissionError& e) {
        SetInputErrorHandler(previous);
        // A location the body made before the error goes with the mission.
        if (mission->CreatedLocation)
            delete mission->DefLocation;
        return fail(e.Text);
    }
    SetInputErrorHandler(previous);
    // Neither failure below has a created location to delete: a file that didn't open ran no body
    // line, and a mission without DefLocation made none.
    if (!opened)
        return fail("the file cannot be opened");
    if (!mission->DefLocation)
        return fail("the mission names no location");
    mission->ClearState();
    return mission;
}

// False means only that the file could not be opened; bad content goes through InputError instead.
// With stopAtDefLocation the reading ends after the first item that leaves DefLocation set.
bool UMission::Load(bool stopAtDefLocation)
{
    InFile* opened = PackChain ? PackChain->OpenFile(FileName.c_str(), nullptr, {.ReadWhole = true}) : nullptr;
    if (!opened)
        return false;
    std::unique_ptr<InFile> file(opened);
    // (Its lines counted from the file's start: a rule's script error names the rule's own line.)
    file->SeekCountingLines(HeaderEnd);
    char keyword[KeywordSize];
    for (;;) {
        // Noted before each keyword, so after a closing keyword it points at that keyword itself
        // and not behind it. When the reading stops at the default location, it points at the
        // start of the item that gave it.
        BodyEnd = file->Tell();
        file->ReadIdent(keyword, sizeof keyword, nullptr, true);
        if (keyword[0] == 0 || KeyIs(keyword, "END") || KeyIs(keyword, "entities") || KeyIs(keyword, "dynamic"))
            break;
        ReadBody(*file, keyword);
        if (stopAtDefLocation && DefLocation)
            break;
    }
    file->Close();
    return true;
}

void UMission::ReadBody(InFile& file, const char* k)
{
    if (KeyIs(k, "fleetentry")) {
        ReadFleetEntry(file);
    } else if (KeyIs(k, "storymission")) {
        StoryMission[0] = file.ReadInt();
        StoryMission[1] = file.ReadInt();
    } else if (KeyIs(k, "deflocation")) {
        DefLocation = ReadObjectName(file);
    } else if (KeyIs(k, "addlocation")) {
        // A location joins the mission once, however often its definition is read again (a saved
        // game's list comes first when a running mission is loaded).
        UEntity* location = ReadObjectName(file);
        if (std::find(AddLocation.begin(), AddLocation.end(), location) == AddLocation.end())
            AddLocation.push_back(location);
    } else if (KeyIs(k, "hidelocation")) {
        char name[TokenBufferSize];
        file.ReadString(name, sizeof name);
        UEntity* location = Owner.FindObjectByName(name);
        // IsKind climbs the class chain, so a station or an asteroid field passes as a location,
        // which a plain comparison of Kind would refuse.
        if (!location || !location->IsKind(KindLocation))
            file.InputError("Location not found");
        HideLocation.push_back(location);
    } else if (KeyIs(k, "createlocation") || KeyIs(k, "createasteroidfield") || KeyIs(k, "createstation")) {
        CreateLocation(file, k);
    } else if (KeyIs(k, "rules")) {
        const InBlock block(file);
        Rules->Read(file);
    } else if (KeyIs(k, "vars")) {
        Vars->Read(file);
    } else if (KeyIs(k, "Name")) {
        char key[TokenBufferSize];
        file.ReadString(key, sizeof key);
        Title.SetKey(key);
    } else if (KeyIs(k, "Brief")) {
        ReadBriefing(file);
    } else if (KeyIs(k, "description")) {
        Description = file.ReadInt();
    } else if (KeyIs(k, "MISSION")) {
        // Reads past the number to reach the next keyword; Id is not taken from it.
        file.ReadInt();
    } else if (KeyIs(k, "OBJECTIVES")) {
        ReadObjectives(file);
    } else if (KeyIs(k, "POSITIONS")) {
        ReadPositions(file);
    } else {
        file.InputError("Invalid keyword");
    }
}

void UMission::CreateLocation(InFile& file, const char* keyword)
{
    char name[TokenBufferSize];
    // This name is that of the parent, not of the new location, which is described by the block
    // that follows.
    file.ReadString(name, sizeof name);
    UEntity* parent = Owner.FindObjectByName(name);
    if (!parent || !parent->IsKind(KindLocation))
        file.InputError("Location not found");
    // Held by a smart pointer until it joins the tree, so an input error that throws, or the early
    // return below, frees it.
    std::unique_ptr<UEntity> created;
    if (KeyIs(keyword, "createstation"))
        created = std::make_unique<UStation>();
    else if (KeyIs(keyword, "createasteroidfield"))
        created = std::make_unique<UAsteroidField>();
    else
        created = std::make_unique<ULocation>();
    // The defaults come first so that the lines of the block override them. The block is read even
    // when its result is dropped, because the file must stand behind it for the next keyword.
    created->InitKind();
    Universe::ReadTree(created.get(), file);
    // Only the first default location lasts: read again, the block makes nothing new. While a saved
    // game is read, the location the mission made stands in the saved tree already.
    if (DefLocation || Owner.LoadingGame)
        return;
    created->FromMission = 1;
    created->SetParent(parent, created->Index);
    // Ownership passes to the tree here, and DefLocation is a plain pointer to the entity from now
    // on.
    DefLocation = created.release();
    CreatedLocation = 1;
}

UEntity* UMission::ReadObjectName(InFile& file)
{
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    UEntity* entity = Owner.FindObjectByName(name);
    // The mission's places are locations: say so, and, in a modification, that the gates of the
    // campaign's gate network are none of them (a modification does not read it).
    if (!entity)
        file.InputError(ModificationActive() ? "Object not found: no location of that name (a modification reads no "
                                               "gate network, so a mission of one names none of its gates)"
                                             : "Object not found: no location of that name");
    // Not null, since InputError does not come back; the callers store it without a test.
    return entity;
}

void UMission::ReadFleetEntry(InFile& file)
{
    // The number in the file picks the entry, whatever the order of the blocks, and entry 0 can't
    // be named. A second block with the same number adds its ships behind the first one's, as
    // ShipCount is not reset here.
    FleetEntry& fleet = Fleets[ReadRanged(file, 1, FleetEntryCount - 1, "Invalid fleet entry ID")];
    fleet.Defined = 1;
    // The next ship entry, marked defined; at most 21.
    auto nextShip = [&]() -> FleetShipEntry& {
        if (fleet.ShipCount >= FleetShipCount)
            file.InputError("Too many ship entries");
        FleetShipEntry& ship = fleet.Ships[fleet.ShipCount++];
        ship.Defined = 1;
        return ship;
    };
    // All four ship keywords end in the same way, position first and then angles, after whatever
    // names the ship.
    auto placeShip = [&](FleetShipEntry& ship) {
        file.ReadVector(ship.Position, false, false);
        file.ReadAngles(ship.Orientation, false);
    };
    ReadKeywords(file, "end", [&](const char* k) {
        if (KeyIs(k, "Direction")) {
            fleet.Direction = file.ReadInt();
        } else if (KeyIs(k, "Gate")) {
            file.ReadVector(fleet.Gate[0], false, false);
            file.ReadVector(fleet.Gate[1], false, false);
            fleet.GateGiven = 1;
        } else if (KeyIs(k, "NamedGate")) {
            fleet.NamedGate = ReadText(file, GateNameSize);
            fleet.GateGiven = 1;
        } else if (KeyIs(k, "ShipName")) {
            std::string name = ReadText(file, MissionNameSize);
            FleetShipEntry& ship = nextShip();
            ship.Name = std::move(name);
            placeShip(ship);
        } else if (KeyIs(k, "Leader")) {
            FleetShipEntry& ship = nextShip();
            ship.Leader = 1;
            placeShip(ship);
        } else if (KeyIs(k, "ShipType")) {
            const int32_t type = ReadRanged(file, 1, ShipTypeCount - 1, "Invalid ship type");
            // The range test above only keeps the number within the table; this one refuses a
            // number for which no ship type is defined.
            if (!Owner.ShipType(type))
                file.InputError("Invalid ship type");
            FleetShipEntry& ship = nextShip();
            ship.ShipType = type;
            placeShip(ship);
        } else if (KeyIs(k, "ShipClass")) {
            const int32_t shipClass = ReadRanged(file, 1, ShipClassCount - 1, "Invalid ship class");
            if (!Owner.ShipClass(shipClass))
                file.InputError("Invalid ship class");
            FleetShipEntry& ship = nextShip();
            ship.ShipClass = shipClass;
            placeShip(ship);
        } else {
            return false;
        }
        return true;
    });
}

void UMission::ReadBriefing(InFile& file)
{
    MissionBriefing* briefing = nullptr;
    for (MissionBriefing& b : Briefings) {
        // An empty name marks a free slot, so the resets in Reset and ClearState make every slot
        // available for the next reading.
        if (b.Name.empty()) {
            briefing = &b;
            break;
        }
    }
    if (!briefing)
        file.InputError("Too many briefings");
    briefing->Name = ReadText(file, MissionNameSize);
    if (briefing->Name.empty())
        briefing->Name.assign(1, ' ');  // an unnamed briefing still takes its place
    std::string condition;
    // Taken before the block is read, so that errors in the condition are counted from where the
    // briefing starts, not from its END.
    const int32_t line = file.Line;
    char text[TokenBufferSize];
    ReadKeywords(file, "END", [&](const char* k) {
        if (KeyIs(k, "selectmax") || KeyIs(k, "ifexists")) {
            const int32_t type = KeyIs(k, "selectmax") ? BriefingSelectMax : BriefingIfExists;
            // A conditional type may replace a free or default-NPC briefing, but the two
            // conditional types exclude each other. "defaultnpc 3" followed by "selectmax" gives
            // BriefingSelectMax with DefaultNpc 3, and so does the opposite order.
            if (briefing->Type != BriefingFree && briefing->Type != BriefingDefaultNpc && briefing->Type != type)
                file.InputError("Mixed briefing types!");
            briefing->Type = type;
            // Several lines of the same type are joined without a separator before they are
            // compiled once: "a >" and "5" become "a >5". A space needed between two words must
            // stand inside one of the strings.
            condition += file.ReadString(text, sizeof text);
        } else if (KeyIs(k, "defaultnpc")) {
            if (briefing->Type == BriefingFree)
                briefing->Type = BriefingDefaultNpc;
            briefing->DefaultNpc = file.ReadInt();
        } else {
            return false;
        }
        return true;
    });
    if (condition.empty())
        return;
    cExprNode* tree = nullptr;
    const bool compiled = cScriptParser::Compile(condition.c_str(), tree, Rules.get(), FileName.c_str(), line);
    if (!compiled) {
        // A failed compilation may leave a partial tree, which has to go before InputError, as
        // that call does not return.
        DestroyTree(tree);
        file.InputError("Invalid briefing condition: %s", cScriptParser::LastError().c_str());
    }
    briefing->Condition = MakeExprTree(tree);
}

void UMission::ReadObjectives(InFile& file)
{
    const InBlock block(file);
    // The identifiers present, so that a list of many objectives is read in time linear in it.
    std::unordered_set<int32_t> present;
    // Starts with the objectives of an earlier reading, so those count as present too.
    for (const MissionObjective& objective : Objectives)
        present.insert(objective.Id);
    char token[TokenBufferSize];
    for (;;) {
        int32_t kind = file.ScanToken(token, sizeof token);
        if (kind != TokenInt) {
            if (kind != TokenIdent || !KeyIs(token, "END"))
                file.InputError();
            return;
        }
        // The token was only looked at to tell a number from END; it goes back so that ReadInt can
        // read it as a value.
        file.PutBack();
        const int32_t id = file.ReadInt();
        // The texts that follow the number are for the reader of the file only.
        while ((kind = file.ScanToken(token, sizeof token)) == TokenString) { }
        // The loop has read one token beyond the texts, which belongs to the next pass. At the end
        // of the file there is none to return, and the next pass reports the missing END.
        if (kind != TokenEnd)
            file.PutBack();
        // Objectives before the default location are read both at start-up and at the start: the
        // second reading keeps the first one's record and state.
        if (!present.insert(id).second)
            continue;
        MissionObjective objective;
        objective.Id = id;
        // Must be decided before the record is added: the first objective of the mission is the
        // primary one. The numbers 5, 2, 5 give two records, 5 primary and 2 not.
        objective.Primary = Objectives.empty() ? 1 : 0;
        Objectives.push_back(objective);
    }
}

void UMission::ReadPositions(InFile& file)
{
    ReadKeywords(file, "END", [&](const char* k) {
        MissionPosition position;
        if (KeyIs(k, "Ship")) {
            position.Kind = KindShip;
            position.Name = ReadText(file, MissionNameSize);
            file.ReadVector(position.Position, false, false);
            file.ReadAngles(position.Orientation, false);
        } else if (KeyIs(k, "UlvaxGate")) {
            // A gate has no angles in the file, so its Orientation keeps the initial value.
            position.Kind = KindGate;
            position.Name = ReadText(file, MissionNameSize);
            file.ReadVector(position.Position, false, false);
        } else {
            return false;
        }
        Positions.push_back(std::move(position));
        return true;
    });
}

// Empties what a full Load fills again and keeps what must last between readings, among it
// DefLocation, the objectives, the title and HeaderEnd.
void UMission::ClearState()
{
    Location = nullptr;
    for (MissionBriefing& briefing : Briefings)
        briefing = MissionBriefing{};
    for (FleetEntry& fleet : Fleets)
        fleet = FleetEntry{};
    Positions.clear();
    // Vars and Rules are emptied, not replaced, so the attachment made in Reset still holds. Both
    // are missing before the first Reset.
    if (Vars)
        Vars->ClearVars();
    if (Rules)
        Rules->Clear();
    // The lists hold plain pointers, so clearing them deletes no location.
    AddLocation.clear();
    HideLocation.clear();
    EntitiesRoot.reset();
    DynamicRoot.reset();
}

// Gives the record itself, so changes to it reach the mission, or null for an unknown number. The
// pointer must not be kept across Reset or a new reading of objectives.
MissionObjective* UMission::FindObjective(int32_t id)
{
    for (MissionObjective& objective : Objectives)
        if (objective.Id == id)
            return &objective;
    return nullptr;
}
