// Playing a mission: its entity sections, start and end, and its state in saved games (see
// mission.h).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/core/log.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// A root of mission entities: a plain entity named after the slot, kept by the mission.
std::unique_ptr<UEntity> MakeRoot(const char* prefix, int32_t slot)
{
    auto root = std::make_unique<UEntity>();
    root->InitKind();
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, slot);
    root->SetName(name);
    return root;
}

// A script ID of a saved game: 0 for none, else a live universe object.
UEntity* ReadObjectId(InFile& file, bool noneAllowed)
{
    // The ID is looked up among the objects that exist now, so an object must have been created
    // before a line that refers to it is read.
    const int32_t id = file.ReadInt();
    if (id == 0) {
        if (!noneAllowed)
            file.InputError("No object");
        return nullptr;
    }
    cScriptObject* object = cScriptObject::FromId(uint32_t(id));
    if (!object)
        file.InputError("Object not found");
    UEntity* entity = object->UniverseObject();
    if (!entity)
        file.InputError("Not a universe object");
    return entity;
}

// Takes no 0 as "none": the kind test uses the entity at once, so it depends on InputError not
// returning after a bad ID.
UEntity* ReadLocationId(InFile& file)
{
    UEntity* entity = ReadObjectId(file, false);
    if (!entity->IsKind(KindLocation))
        file.InputError("Location not found");
    return entity;
}

}  // namespace

// Reads the entity sections that begin at BodyEnd, so that position must be known first; Start
// calls Load just before this. A file that cannot be opened gives false, while errors in its text
// go through InputError.
bool UMission::LoadEntities()
{
    InFile* opened = PackChain ? PackChain->OpenFile(FileName.c_str(), nullptr, {.ReadWhole = true}) : nullptr;
    if (!opened)
        return false;
    std::unique_ptr<InFile> file(opened);
    // (Its lines counted from the file's start, so that an error names the line of the file.)
    file->SeekCountingLines(BodyEnd);
    char keyword[KeywordSize];
    for (;;) {
        file->ReadIdent(keyword, sizeof keyword, nullptr, true);
        // An empty keyword ends the sections just as END does.
        if (keyword[0] == 0 || KeyIs(keyword, "END"))
            break;
        std::unique_ptr<UEntity>* root = nullptr;
        if (KeyIs(keyword, "entities"))
            root = &EntitiesRoot;
        else if (KeyIs(keyword, "dynamic"))
            root = &DynamicRoot;
        else
            file->InputError("Invalid keyword");
        // A root is made on first use only, so a second section with the same keyword adds to the
        // same tree. For Id 7 the roots are named "Root7" and "HRoot7".
        if (!*root)
            *root = MakeRoot(root == &EntitiesRoot ? "Root" : "HRoot", Id);
        Universe::ReadTree(root->get(), *file);
    }
    file->Close();
    for (UEntity* root : {EntitiesRoot.get(), DynamicRoot.get()}) {
        if (!root)
            continue;
        for (UEntity* child = root->FirstChild(); child; child = child->NextSibling()) {
            // Only the direct children of a root are marked. The mark stays with an entity when
            // Start moves it below the location, and End finds by it what to delete there.
            child->FromMission = 1;
            if (child->IsKind(KindShip) && static_cast<UShip*>(child)->Behaviour == BehaviourAsteroid)
                HasAsteroidShip = 1;
        }
        // Runs after both trees have been read to the end and the file is closed.
        root->PrepareTree();
    }
    return true;
}

// Adds the ships of the dynamic tree to the running battle. Ships the battle already has are
// skipped, so a repeated call adds only the missing ones. The first ship that cannot be added ends
// the loop with false, and those added before it stay in the battle. Without a dynamic tree or a
// battle there is nothing to do, which counts as success.
bool UMission::CreateTacticalShips()
{
    if (!DynamicRoot || !RunningBattle)
        return true;
    EntityList ships;
    DynamicRoot->CollectDescendantsOfKind(KindShip, ships);
    for (UEntity* e : ships) {
        auto& ship = *static_cast<UShip*>(e);
        if (!RunningBattle->HasShip(ship) && !RunningBattle->AddShip(ship, 0))
            return false;
    }
    return true;
}

bool UMission::Start(UEntity* location, bool moveAll)
{
    // A saved game has brought the running mission back whole (its rules, variables, timers, places
    // and fleets) before its battle is built again: reading the mission's file once more would give
    // it every rule twice, and every event would run twice.
    if (Owner.LoadingGame && Owner.ActiveMission == this) {
        // A location already set, such as one read from the saved game, takes precedence over the
        // argument.
        if (!Location)
            Location = location;
        return true;
    }
    // The check for another active mission and the start of the story missions belong to a fresh
    // start only; while a game is loading both are skipped.
    if (!Owner.LoadingGame) {
        if (Owner.ActiveMission)
            return false;
        if (StoryMission[0] || StoryMission[1]) {
            Owner.Story->StartMission(StoryMission[0], StoryMission[1], false, false);
            Owner.Story->State = StoryInMission;
        }
    }
    Location = location;
    // Load comes first because LoadEntities continues where the mission's body ends.
    if (!Load(false) || !LoadEntities())
        return false;
    if (EntitiesRoot && location) {
        for (UEntity* child = EntitiesRoot->FirstChild(); child;) {
            // The next sibling is fetched before the move, since SetParent takes the child out of
            // this list and its sibling link would no longer lead through it.
            UEntity* next = child->NextSibling();
            // Without moveAll only background images go to the location, and the other entities
            // stay below EntitiesRoot.
            if (moveAll || child->Kind == KindBgImage)
                child->SetParent(location, child->Index);
            child = next;
        }
    }
    StoryHost* host = Owner.Story->Host;
    if (host)
        for (UEntity* entity : AddLocation)
            host->AddNextSceneObject(entity);
    // Places entities by name once they are loaded and moved. A name that finds nothing, or an
    // entity of another kind, is skipped without an error.
    for (const MissionPosition& position : Positions) {
        UEntity* object = Owner.FindObjectByName(position.Name.c_str());
        if (!object || !object->IsKind(position.Kind))
            continue;
        const Vec3 at{position.Position[0], position.Position[1], position.Position[2]};
        // A gate takes only a scene position. Every other kind is cast to UShip, so Positions may
        // hold gates and ships only.
        if (position.Kind == KindGate) {
            static_cast<UGate*>(object)->PosInScene = at;
        } else {
            auto* ship = static_cast<UShip*>(object);
            ship->Position = at;
            for (int i = 0; i < 3; ++i)
                ship->Orientation[i] = position.Orientation[i];
        }
    }
    // Set only after loading has succeeded: a failed Load or LoadEntities returns before this
    // line.
    Owner.ActiveMission = this;
    Activate();
    return true;
}

// The part of a start that Start and ReadState share: it hides scene objects, makes the mission's
// rules the active script and opens its variable scope. End takes the last two back, so each call
// needs a matching End. Without a story host nothing is hidden.
void UMission::Activate()
{
    if (StoryHost* host = Owner.Story->Host)
        for (UEntity* entity : HideLocation)
            host->HideSceneObject(entity);
    ActiveMissionScript = Rules.get();
    if (Vars)
        PushScope(Vars.get(), 'M');
}

void UMission::End()
{
    // Ending a mission that is not the active one does nothing, so its scope is not popped without
    // having been pushed.
    if (Owner.ActiveMission != this)
        return;
    if (Location) {
        EntityList created;
        Location->CollectDescendants(created);
        // Deleting an entity deletes its subtree: only the outermost marked ones are deleted, and only
        // once all are known (an entity of a deleted subtree is not looked at again).
        EntityList outermost;
        for (UEntity* entity : created) {
            if (!entity->FromMission)
                continue;
            bool inside = false;
            // Looks for a marked ancestor below the location. If marked ship A carries marked
            // entity B, the walk from B meets A, so only A is listed and B goes with it. The
            // location's own mark does not count.
            for (UEntity* up = entity->Parent(); up && up != Location; up = up->Parent())
                inside = inside || up->FromMission;
            if (!inside)
                outermost.push_back(entity);
        }
        for (UEntity* entity : outermost)
            entity->Delete();
    }
    // Takes back the PushScope of Activate with the same tag, before ClearState touches the
    // mission's data.
    if (Vars)
        PopScope(Vars.get(), 'M');
    ClearState();
    if (ActiveMissionScript == Rules.get())
        ActiveMissionScript = nullptr;
    Owner.ActiveMission = nullptr;
}

// Drops the mission's plain pointers to an entity, which would otherwise dangle once it is
// deleted. Only addresses are compared; the entity itself is not read. CreatedLocation describes
// DefLocation and is cleared along with it.
void UMission::ForgetEntity(const UEntity* entity)
{
    if (!entity)
        return;
    std::erase(AddLocation, entity);
    std::erase(HideLocation, entity);
    if (DefLocation == entity) {
        DefLocation = nullptr;
        CreatedLocation = 0;
    }
    if (Location == entity)
        Location = nullptr;
}

// Writes the block whose lines ReadState takes back. The static tree below EntitiesRoot is not
// part of it; only the dynamic tree is saved.
void UMission::WriteState(OutFile& out, int32_t indent) const
{
    const std::string tabs = IndentTabs(indent);
    const std::string inner = IndentTabs(indent + 1);
    const char* in = inner.c_str();
    out.Printf("\n%sMISSION %u\n", tabs.c_str(), unsigned(Id));
    // Must stay the first line of the block: on reading it, ReadState clears the state and loads
    // the body again, which would wipe out any lines read earlier.
    if (Owner.ActiveMission == this)
        out.Printf("%sActMission\n", in);
    for (const MissionObjective& objective : Objectives)
        out.Printf("%sObjective %u %u %d\n", in, unsigned(objective.Id), unsigned(objective.Primary), objective.State);
    // Written even when there is none, as ID 0, which ReadState accepts for this keyword. Location
    // is left out instead when it is null.
    out.Printf("%sDefLocation 0x%08X\n", in, DefLocation ? DefLocation->Id() : 0u);
    out.Printf("%sCreatedLocation %u\n", in, unsigned(CreatedLocation));
    for (const UEntity* entity : AddLocation)
        out.Printf("%sAddLocation 0x%08X\n", in, entity->Id());
    for (const UEntity* entity : HideLocation)
        out.Printf("%sHideLocation 0x%08X\n", in, entity->Id());
    if (Location)
        out.Printf("%sLocation 0x%08X\n", in, Location->Id());
    if (DynamicRoot)
        DynamicRoot->WriteTree(out, indent + 1, true, false);
    if (Vars)
        Vars->WriteBlock(out, in, "VARS");
    if (Rules)
        Rules->Write(out, in, "RULESET");
    out.Printf("%sEND\n", tabs.c_str());
}

void UMission::ReadState(InFile& file)
{
    // Lists are emptied first because the lines below append to them. Vars and Rules are kept, as
    // their blocks are read into the existing objects.
    DynamicRoot.reset();
    Objectives.clear();
    AddLocation.clear();
    HideLocation.clear();
    ReadKeywords(file, "END", [&](const char* k) {
        if (KeyIs(k, "ActMission")) {
            // The body again, as a start reads it; the saved lines that follow give the state.
            ClearState();
            if (!Load(false))
                file.InputError("Cannot read the mission \"%s\"", FileName.c_str());
            // Drops the entries that came with the body, so that the saved lines alone fill both
            // lists. Activate therefore finds HideLocation empty here.
            AddLocation.clear();
            HideLocation.clear();
            Owner.ActiveMission = this;
            Activate();
        } else if (KeyIs(k, "Objective")) {
            const int32_t id = file.ReadInt();
            const int32_t primary = file.ReadInt();
            const int32_t state = ReadRanged(file, -1, 2, "Invalid objective state");
            // A known number is updated in place, so an objective from the mission's body does not
            // appear twice; an unknown number adds a new one.
            MissionObjective* objective = FindObjective(id);
            if (!objective) {
                Objectives.push_back(MissionObjective{});
                objective = &Objectives.back();
                objective->Id = id;
            }
            objective->Primary = primary ? 1 : 0;
            objective->State = state;
        } else if (KeyIs(k, "deflocation")) {
            DefLocation = ReadObjectId(file, true);
        } else if (KeyIs(k, "CreatedLocation")) {
            CreatedLocation = file.ReadInt() ? 1 : 0;
        } else if (KeyIs(k, "addlocation")) {
            {
                UEntity* location = ReadObjectId(file, false);
                // A location listed twice is kept once.
                if (std::find(AddLocation.begin(), AddLocation.end(), location) == AddLocation.end())
                    AddLocation.push_back(location);
            }
        } else if (KeyIs(k, "hidelocation")) {
            HideLocation.push_back(ReadLocationId(file));
        } else if (KeyIs(k, "Location")) {
            Location = ReadObjectId(file, true);
        } else if (KeyIs(k, "ENTITY")) {
            auto root = std::make_unique<UEntity>();
            // The tree is read in full before it replaces DynamicRoot.
            Universe::ReadTree(root.get(), file);
            DynamicRoot = std::move(root);
        } else if (KeyIs(k, "VARS")) {
            // The values need an existing scope to go into. Without one the keyword is refused
            // with false, as an unknown keyword is; RULESET below works the same way.
            if (!Vars)
                return false;
            Vars->Read(file);
        } else if (KeyIs(k, "RULESET")) {
            if (!Rules)
                return false;
            Rules->ReadState(file);
        } else {
            return false;
        }
        return true;
    });
}
