// The universe root: construction, relations, lookups and time (see universe.h).
#include "universe/universe.h"

#include <cfloat>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/text/dialog_manager.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/location_kinds.h"

Universe* TheUniverse = nullptr;
StrategyScreenLink* TheStrategyScreen = nullptr;

Universe::Universe()
{
    Kind = KindUniverse;
    Story = std::make_unique<UStory>(*this);
    for (UShipClass& shipClass : ShipClasses)
        shipClass.Owner = this;
    ResetRelations();
}

Universe::~Universe()
{
    for (UMission*& mission : Missions) {
        delete mission;
        mission = nullptr;
    }
    NetMission.reset();
    Story.reset();
    // The entities go while the definition tables they refer to still stand.
    while (UEntity* child = FirstChild())
        delete child;
    // The dialog definitions came with the universe's files: a new universe reads them again.
    cDialogManager::ClearDefinitions();
    if (TheUniverse == this)
        TheUniverse = nullptr;
}

void Universe::ForEachObject(UEntity* root, int32_t kind, EntityList& list)
{
    if (root)
        root->CollectDescendantsOfKind(kind, list);
}

// ---- relations ---------------------------------------------------------------------------------------

void Universe::ResetRelations()
{
    for (int32_t a = 0; a < RaceCount; ++a)
        for (int32_t b = 0; b < RaceCount; ++b)
            Relations[a][b] = a == b ? 0 : DefaultRelation;
}

int32_t Universe::GetRelation(int32_t a, int32_t b) const
{
    if (a < 0 || a >= RaceCount || b < 0 || b >= RaceCount)
        return -1;
    return Relations[a][b];
}

void Universe::ReadRelations(InFile& file)
{
    ResetRelations();
    const InBlock block(file);
    char keyword[KeywordSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword);
        if (KeyIs(keyword, "END"))
            return;
        if (!KeyIs(keyword, "Rel"))
            file.InputError("Invalid keyword");
        const int32_t a = ReadRanged(file, 0, RaceCount - 1, "Invalid race ID");
        const int32_t b = ReadRanged(file, 0, RaceCount - 1, "Invalid race ID");
        const int32_t value = file.ReadInt();
        if (a != b)
            Relations[a][b] = Relations[b][a] = value;
    }
}

void Universe::WriteRelations(OutFile& out) const
{
    out.Printf("\nRELATIONS\n");
    for (int32_t a = 0; a < RaceCount; ++a) {
        if (!Races[a].IsDefined)
            continue;
        for (int32_t b = a + 1; b < RaceCount; ++b)
            if (Races[b].IsDefined)
                out.Printf("\tRel %d %d %d\n", a, b, Relations[a][b]);
    }
    out.Printf("END\n");
}

// ---- player and time ---------------------------------------------------------------------------------

void Universe::SetPlayersRace(int32_t race)
{
    PlayersRace = race;
    if (GlobalVariables)
        GlobalVariables->SetVar("PlayersRace", float(race));
}

void Universe::AdvanceTime(float dt)
{
    Calendar.DisplayedTime += double(dt) * double(Calendar.SpeedRate);
    UpdatePass();
}

void Universe::SetTime(double t)
{
    Calendar.SetTime(t);
    UpdatePass();
}

void Universe::SetTimeValue(double t)
{
    Calendar.DisplayedTime = t == double(FLT_MAX) ? Calendar.GameTime : t;
    UpdatePass();
}

void Universe::UpdatePass()
{
    Update();
    for (UEntity* child = FirstChild(); child;) {
        // An update may move the child elsewhere in the tree: its old next sibling is the next visit.
        UEntity* next = child->NextSibling();
        child->UpdateTree();
        child = next;
    }
}

void Universe::Clear()
{
    // The game state lets go of what it shows of the old universe before that universe goes.
    if (LoadingGameState)
        LoadingGameState->Clear();
    Story->State = StoryIdle;
    Story->Depot = nullptr;
    // A fleet in the tree goes with the tree (the saved game names it again); one that stands nowhere
    // is not in saved games and stays the story's.
    if (Story->PlayersFleet && Story->PlayersFleet->Parent())
        Story->PlayersFleet = nullptr;
    // The missions let go of the entities they refer to; the saved game gives them back.
    if (ActiveMission) {
        if (ActiveMission->Vars)
            ::PopScope(ActiveMission->Vars.get(), 'M');
        if (ActiveMissionScript == ActiveMission->Rules.get())
            ActiveMissionScript = nullptr;
        ActiveMission = nullptr;
    }
    for (UMission* mission : Missions) {
        if (!mission)
            continue;
        mission->Location = nullptr;
        mission->DefLocation = nullptr;
        mission->AddLocation.clear();
        mission->HideLocation.clear();
        mission->DynamicRoot.reset();
    }
    // A network game's mission belongs to the game that launched it: it goes with the universe's state.
    NetMission.reset();
    while (UEntity* child = FirstChild())
        delete child;  // its destructor unlinks it
    cScriptObject::ClearRegistry();
}

UMission* Universe::MissionOf(int32_t n) const
{
    if (n == NetSceneNumber)
        return NetMission.get();
    return n > 0 && n < MissionSlotCount ? Missions[n] : nullptr;
}

int32_t Universe::FindMissionByName(const char* name) const
{
    if (!name)
        return 0;
    for (int32_t slot = 1; slot < MissionSlotCount; ++slot)
        if (Missions[slot] && !Missions[slot]->Name.empty() && StrICmp(Missions[slot]->Name.c_str(), name) == 0)
            return slot;
    return 0;
}

// ---- lookups -----------------------------------------------------------------------------------------

namespace {

template <class Record, size_t N> Record* DefinedAt(Record (&table)[N], int32_t id, bool (*defined)(const Record&))
{
    if (id < 0 || size_t(id) >= N || !defined(table[id]))
        return nullptr;
    return &table[id];
}

template <class Record, size_t N>
Record* FirstNamed(Record (&table)[N], const char* name, bool (*defined)(const Record&))
{
    if (!name || !name[0])
        return nullptr;
    for (Record& record : table)
        if (defined(record) && StrICmp(record.Key, name) == 0)
            return &record;
    return nullptr;
}

bool RaceDefined(const URace& race) { return race.IsDefined != 0; }
template <class Record> bool IdDefined(const Record& record) { return record.Defined(); }

}  // namespace

URace* Universe::Race(int32_t id) { return DefinedAt(Races, id, RaceDefined); }
UDeviceType* Universe::DeviceType(int32_t id) { return DefinedAt(DeviceTypes, id, IdDefined<UDeviceType>); }
UShipClass* Universe::ShipClass(int32_t id)
{
    // Ship class 0 stands in its table like any other, though its identifier does not mark it.
    if (id == 0)
        return &ShipClasses[0];
    return DefinedAt(ShipClasses, id, IdDefined<UShipClass>);
}
UShipType* Universe::ShipType(int32_t id) { return DefinedAt(ShipTypes, id, IdDefined<UShipType>); }
UTheory* Universe::Theory(int32_t id) { return DefinedAt(Theories, id, IdDefined<UTheory>); }

URace* Universe::FindRace(const char* name) { return FirstNamed(Races, name, RaceDefined); }
UDeviceType* Universe::FindDeviceType(const char* name)
{
    return FirstNamed(DeviceTypes, name, IdDefined<UDeviceType>);
}
UShipClass* Universe::FindShipClass(const char* name)
{
    if (name && name[0] && StrICmp(ShipClasses[0].Key, name) == 0)
        return &ShipClasses[0];
    return FirstNamed(ShipClasses, name, IdDefined<UShipClass>);
}
UShipType* Universe::FindShipType(const char* name) { return FirstNamed(ShipTypes, name, IdDefined<UShipType>); }
UTheory* Universe::FindTheory(const char* name) { return FirstNamed(Theories, name, IdDefined<UTheory>); }
