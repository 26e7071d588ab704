/*
 * Runs one race's computer player in a tactical scene and lets script events reach it. Init enters
 * the object in the scene's RaceAI table, creates the script variables and makes units for the
 * active ships, so it has to come before SetTactics and Read, which use those variables.
 * TacticsTurn then raises the one-time start event, while ConditionTurn walks the units and after
 * them the decision maker list. Ships lead to their units through AIUnitIndex, a slot in Units,
 * where 0 means no unit. One adapter, pointed at one scene at a time, answers the scripts'
 * questions about the races.
 */
#include "tactical/ai/tai_race.h"

#include <cstring>
#include <string>
#include <utility>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/universe.h"

namespace {

// What the ship-event chain of the scripts sees of the scene's race AIs.
class SceneScriptRaces final : public ShipEventRaces {
public:
    TScene* Scene = nullptr;
    TAIRace* Race(int32_t race) const { return Scene && race >= 0 && race < RaceCount ? Scene->RaceAI[race] : nullptr; }
    bool RaceExists(int32_t race) override { return Race(race) != nullptr; }
    cScript* TacticsScript(int32_t race) override
    {
        TAIRace* ai = Race(race);
        return ai ? ai->Tactics : nullptr;
    }
    cScriptObject* UnitShip(int32_t race, int32_t slot) override
    {
        TAIRace* ai = Race(race);
        if (!ai || slot < 0 || slot >= UnitSlots || !ai->Units[slot])
            return nullptr;
        TShip* ship = ai->Units[slot]->Ship;
        // A race AI also holds units for ships of other races, so the ship must belong to the race
        // asked for. A ship without an Order script counts as absent too.
        return ship && ship->RaceIndex() == race && ship->Order ? ship : nullptr;
    }
    cScript* CommandScript(cScriptObject* ship) override
    {
        TShip* s = ship ? ship->AsShip() : nullptr;
        return s ? s->Order : nullptr;
    }
    int32_t ShipRace(cScriptObject* ship) override
    {
        TShip* s = ship ? ship->AsShip() : nullptr;
        return s ? s->RaceIndex() : -1;
    }
    void CancelCommand(cScriptObject* ship) override
    {
        if (TShip* s = ship ? ship->AsShip() : nullptr)
            s->CancelCommand(false);
    }
};

SceneScriptRaces& Races()
{
    // One instance serves the whole program, so comparing ScriptRaces with its address tells
    // whether the scripts still use this adapter or something else was installed.
    static SceneScriptRaces races;
    return races;
}

}  // namespace

TAIRace::~TAIRace()
{
    // Each slot is emptied before its unit is released, so a look into Units during the release
    // finds null instead of a dying unit.
    for (TAIUnit*& unit : Units) {
        TAIUnit* doomed = unit;
        unit = nullptr;
        if (doomed) {
            doomed->Release();
            delete doomed;
        }
    }
    // With the units gone, the unit loop in ClearTactics finds nothing, so no ship's command is
    // cancelled here. Vars still exists, because members are destroyed after the destructor body.
    ClearTactics();
    if (Scene && RaceIndex >= 0 && RaceIndex < RaceCount && Scene->RaceAI[RaceIndex] == this)
        Scene->RaceAI[RaceIndex] = nullptr;
    if (Scene && Races().Scene == Scene) {
        bool any = false;
        // The scene stays bound while another race AI is in its table. The last one to go unbinds
        // it, and ScriptRaces is cleared only if it still points to this adapter.
        for (TAIRace* ai : Scene->RaceAI)
            any = any || (ai && ai != this);
        if (!any) {
            Races().Scene = nullptr;
            if (ScriptRaces == &Races())
                ScriptRaces = nullptr;
        }
    }
}

void TAIRace::BindScriptRaces(TScene* scene)
{
    if (!scene)
        return;
    Races().Scene = scene;
    ScriptRaces = &Races();
}

void TAIRace::UnbindScriptRaces(TScene* scene)
{
    // The end of an older scene must not cut off a newer one bound in the meantime, so a scene
    // that is not the bound one changes nothing.
    if (!scene || Races().Scene != scene)
        return;
    Races().Scene = nullptr;
    if (ScriptRaces == &Races())
        ScriptRaces = nullptr;
}

bool TAIRace::Init(TScene* scene, URace* race)
{
    if (!scene || !race)
        return false;
    Scene = scene;
    RaceRecord = race;
    RaceIndex = race->Id;
    if (RaceIndex >= 0 && RaceIndex < RaceCount)
        scene->RaceAI[RaceIndex] = this;
    Vars = std::make_unique<ScriptArgs>('T');
    Vars->SetVar("race", float(RaceIndex));
    Races().Scene = scene;
    ScriptRaces = &Races();
    // In a network game race 5 gets 0 for itself and 2 for the rest; otherwise the values come
    // from the universe, or are 3 when there is none.
    for (int32_t i = 0; i < RaceCount; ++i) {
        if (i == RaceIndex)
            Relations[i] = RelationOwn;
        else if (TacticalNet)
            Relations[i] = RelationHostile;
        else
            Relations[i] = TheUniverse ? TheUniverse->GetRelation(RaceIndex, i) : RelationNeutral;
    }
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        AddUnit(s);
    AutoEnemy = 1;
    FirstTPTurn = 1;
    return true;
}

bool TAIRace::AddUnit(TShip* ship)
{
    // Returning true here means that nothing had to be made, not that a unit exists; the same
    // holds for a ship without a usable index below.
    if (!ship || !ship->CountsAsUnit || !Scene)
        return true;
    // The index is taken from the scene and kept on the ship, so a race AI added later finds it
    // set and uses the same slot number for that ship.
    if (ship->AIUnitIndex == 0) {
        ship->AIUnitIndex = Scene->TakeAIUnitIndex();
        // A 30th AI-capable ship finds no index; it stays without a unit instead of sharing slot 0.
        if (ship->AIUnitIndex == 0)
            return true;
    }
    const int32_t index = ship->AIUnitIndex;
    if (index < 1 || index >= UnitSlots)
        return true;
    if (TAIUnit* old = Units[index]) {
        Units[index] = nullptr;
        old->Release();
        delete old;
    }
    auto* unit = new TAIUnit();
    return unit->Init(this, ship);
}

void TAIRace::RemoveShip(TShip* ship, bool deleting)
{
    if (!ship)
        return;
    for (int32_t i = 1; i < UnitSlots; ++i) {
        TAIUnit* unit = Units[i];
        if (!unit || i == ship->AIUnitIndex || !unit->DecisionMaker)
            continue;
        unit->DecisionMaker->ForgetShip(ship, deleting);
    }
}

void TAIRace::SwapUnitSlots(int32_t a, int32_t b)
{
    if (a < 1 || a >= UnitSlots || b < 1 || b >= UnitSlots || a == b)
        return;
    // A unit's Index must equal its slot: with a = 3 and b = 7 the unit from slot 3 ends in slot 7
    // with Index 7. The ships' AIUnitIndex is not changed here, though AddUnit, DropUnit and Read
    // find units by it, so the caller has to keep it in step.
    std::swap(Units[a], Units[b]);
    if (Units[a])
        Units[a]->Index = a;
    if (Units[b])
        Units[b]->Index = b;
}

void TAIRace::DropUnit(TShip* ship)
{
    if (ship && ship->AIUnitIndex >= 1 && ship->AIUnitIndex < UnitSlots) {
        if (TAIUnit* unit = Units[ship->AIUnitIndex]; unit && unit->Ship == ship) {
            Units[ship->AIUnitIndex] = nullptr;
            unit->Release();
            delete unit;
        }
    }
}

void TAIRace::DeleteShip(TShip* ship)
{
    // The other units forget the ship while its own unit still exists; then that unit goes, and
    // last the territory centres are cleared. The ship must stay alive through these calls, since
    // they read it.
    RemoveShip(ship, true);
    DropUnit(ship);
    ForgetObject(ship);
}

void TAIRace::ForgetObject(cScriptObject* object)
{
    for (TAIDecisionMaker* dm = FirstDM; dm; dm = dm->Next)
        if (dm->Territory.Center == object)
            dm->Territory.Center = nullptr;
    // The units' device lists: a script may read them (recalling squadrons, a ship's top speed)
    // before the next condition turn lists the devices again.
    if (const TDevice* device = object ? object->AsDevice() : nullptr)
        for (TAIUnit* unit : Units)
            if (unit)
                unit->ForgetDevice(device);
}

void TAIRace::ForgetEverything()
{
    for (TAIDecisionMaker* dm = FirstDM; dm; dm = dm->Next)
        dm->Territory.Center = nullptr;
}

bool TAIRace::SetRelation(int32_t race, int32_t relation)
{
    if (race < 0 || race >= RaceCount || race == RaceIndex || relation < RelationOwn || relation > RelationNeutral)
        return false;
    if (Relations[race] == relation)
        return true;
    const int32_t previous = Relations[race];
    Relations[race] = relation;
    // The new value is already stored when the event is raised, so a handler that asks for the
    // relation gets it. Going from neutral to hostile sends prevrelation 3 and relation 2. The
    // other race's own table is not touched.
    if (ActiveMissionScript && Scene && Scene->ScriptEvents) {
        ScriptArgs args;
        args.SetVar("airace", float(RaceIndex));
        args.SetVar("race", float(race));
        args.SetVar("prevrelation", float(previous));
        args.SetVar("relation", float(relation));
        RaiseShipEvent(nullptr, &args, "RelationChanged", RaceIndex, nullptr);
    }
    return true;
}

void TAIRace::SetTactics(const char* name, ScriptArgs* args)
{
    cScript* library = FindLibraryScript(TacticsLibrary(), name);
    ClearTactics();
    if (!library)
        return;
    Tactics = new cScript();
    Tactics->Instantiate(library);
    Tactics->Attach(Vars.get());
    Vars->SetVar("race", float(RaceIndex));
    // Tactics is in place before the event, because the event chain gets the script through
    // TacticsScript. Read passes null, so loading a battle does not raise the event again.
    if (args)
        RaiseShipEvent(nullptr, args, "TacticInit", RaceIndex, nullptr);
}

void TAIRace::ClearTactics()
{
    // Without a script nothing happens and Vars keeps its contents; Read depends on this, since
    // the saved VARS come before the Tactics line.
    if (!Tactics)
        return;
    for (TAIUnit* unit : Units)
        if (unit && unit->Ship) {
            unit->Ship->CancelCommand(false);
            unit->Ship->ClearMovement();
        }
    cScript* doomed = Tactics;
    Tactics = nullptr;
    doomed->Detach();
    if (!doomed->Deleted)
        doomed->ScheduleDeletion();
    if (Vars) {
        Vars->ClearVars();
        Vars->SetVar("race", float(RaceIndex));
    }
}

void TAIRace::TacticsTurn()
{
    if (Scene && Scene->BattleType != 0 && FirstTPTurn) {
        // The flag falls before the event is raised, and also when there is no mission script, so
        // AIInit is not raised on a later turn. It is saved, so a loaded battle does not repeat
        // the event.
        FirstTPTurn = 0;
        if (ActiveMissionScript) {
            ScriptArgs args;
            args.SetVar("race", float(RaceIndex));
            args.SetVar("civilization",
                        RaceRecord && RaceRecord->Civilization ? float(RaceRecord->Civilization->Id) : 0.0f);
            ActiveMissionScript->RaiseEvent(&args, "AIInit", true);
        }
    }
    ++TPCounter;
}

void TAIRace::ConditionTurn()
{
    if (!Scene)
        return;
    if (AutoEnemy) {
        for (int32_t i = 1; i < UnitSlots; ++i) {
            TAIUnit* unit = Units[i];
            if (!unit || !unit->DecisionMaker || !unit->Ship)
                continue;
            // A hit counts for two time units: at time 100 a shot at 98.5 makes the shooter's race
            // hostile, one at 98 does not. Later turns may find the same hit, but SetRelation
            // raises no event when the relation is already hostile.
            for (int32_t j = 0; j < RaceCount; ++j)
                if (j != RaceIndex && Scene->Time - 2.0 < unit->Ship->ShotByRaces[j])
                    SetRelation(j, RelationHostile);
        }
    }
    // Each step for every unit before the next step starts: a unit's tables read the other units'
    // modes and device lists of this turn.
    for (int32_t step = 0; step < 5; ++step) {
        for (int32_t i = 1; i < UnitSlots; ++i) {
            TAIUnit* unit = Units[i];
            if (!unit)
                continue;
            switch (step) {
            case 0: unit->UpdateMode(); break;
            case 1: unit->RecalcDamage(); break;
            case 2: unit->Recalc(); break;
            case 3: unit->BuildTables(); break;
            default: unit->Decide(); break;
            }
        }
    }
    for (TAIDecisionMaker* dm = FirstDM; dm;) {
        // Next is fetched beforehand, because UnlinkDecisionMaker clears it if the decision maker
        // leaves the list during its own turn.
        TAIDecisionMaker* next = dm->Next;
        dm->Turn();
        dm = next;
    }
    for (TAIUnit* unit : Units)
        if (unit)
            unit->Events.Tick();
    ++COCounter;
}

void TAIRace::LinkDecisionMaker(TAIDecisionMaker* dm)
{
    dm->Prev = LastDM;
    dm->Next = nullptr;
    if (LastDM)
        LastDM->Next = dm;
    else
        FirstDM = dm;
    LastDM = dm;
    ++DMCount;
}

void TAIRace::UnlinkDecisionMaker(TAIDecisionMaker* dm)
{
    // The head has no Prev, so it is recognised by FirstDM. One that is neither the head nor has a
    // Prev is not linked, and leaving early keeps DMCount right when this is called twice.
    bool linked = FirstDM == dm || dm->Prev;
    if (!linked)
        return;
    if (dm->Prev)
        dm->Prev->Next = dm->Next;
    else
        FirstDM = dm->Next;
    if (dm->Next)
        dm->Next->Prev = dm->Prev;
    else
        LastDM = dm->Prev;
    dm->Prev = dm->Next = nullptr;
    --DMCount;
}

// ---- saved games -------------------------------------------------------------------------------------------

void TAIRace::Write(OutFile& out, const char* indent) const
{
    const std::string inner = std::string(indent) + "\t";
    const char* in = inner.c_str();
    out.Printf("\n%sTAIRACE %u\n", indent, unsigned(RaceIndex));
    out.Printf("%sFirstTPTurn %u\n", in, unsigned(FirstTPTurn));
    out.Printf("%sTPCounter %u\n", in, TPCounter);
    out.Printf("%sCOCounter %u\n", in, COCounter);
    out.Printf("%sRelations", in);
    // The array goes out as raw bytes, four per race, in the machine's byte order; Read copies
    // them back the same way and expects the full length.
    out.PrintHex(Relations, sizeof Relations);
    out.Printf("\n");
    out.Printf("%sAutoEnemy %u\n", in, unsigned(AutoEnemy));
    if (Vars)
        Vars->WriteBlock(out, in, "VARS");
    if (Tactics) {
        out.Printf("%sTactics \"%s\"\n", in, Tactics->Name.c_str());
        Tactics->Write(out, in, "TACTICS_RULES");
    }
    for (int32_t i = 1; i < UnitSlots; ++i)
        if (Units[i])
            Units[i]->Write(out, in);
    out.Printf("%sEND\n", indent);
}

void TAIRace::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || StrICmp(word, "END") == 0)
            break;
        if (StrICmp(word, "FirstTPTurn") == 0) {
            FirstTPTurn = in.ReadInt() != 0;
        } else if (StrICmp(word, "TPCounter") == 0) {
            TPCounter = uint32_t(in.ReadInt());
        } else if (StrICmp(word, "COCounter") == 0) {
            COCounter = uint32_t(in.ReadInt());
        } else if (StrICmp(word, "Relations") == 0) {
            // The values are checked in local arrays, and Relations changes after the whole set
            // has passed. Up to 7 is accepted, more than SetRelation allows, because Init may have
            // copied such values from the universe.
            uint8_t bytes[sizeof Relations] = {};
            if (in.ReadHex(bytes, sizeof bytes) < sizeof bytes)
                in.InputError("Relations too short");
            int32_t values[RaceCount];
            std::memcpy(values, bytes, sizeof values);
            for (int32_t i = 0; i < RaceCount; ++i)
                if (values[i] < 0 || values[i] > MaxRelationValue)
                    in.InputError("Invalid relation");
            std::memcpy(Relations, values, sizeof values);
        } else if (StrICmp(word, "AutoEnemy") == 0) {
            AutoEnemy = in.ReadInt() != 0;
        } else if (StrICmp(word, "VARS") == 0) {
            Vars->Read(in);
        } else if (StrICmp(word, "Tactics") == 0) {
            char name[TokenBufferSize];
            in.ReadString(name, sizeof name);
            SetTactics(name, nullptr);
        } else if (StrICmp(word, "TACTICS_RULES") == 0) {
            if (!Tactics)
                in.InputError("No tactics");
            Tactics->ReadState(in);
        } else if (StrICmp(word, "TAIUNIT") == 0) {
            TShip* ship = ReadShipArg(in, false);
            if (ship->AIUnitIndex < 1 || ship->AIUnitIndex >= UnitSlots || !Units[ship->AIUnitIndex])
                in.InputError("Not an AI unit");
            Units[ship->AIUnitIndex]->Read(in);
        } else {
            in.InputError("Invalid keyword");
        }
    }
    RepairFormationLinks();
}

void TAIRace::RepairFormationLinks()
{
    // A unit's mode may differ from the save's (its records then went to a temporary decision maker):
    // leaders keep only followers that have a decision maker, closed up in list order, and a follower
    // whose leader has none stops following, so that no link is left to a unit that steers nothing.
    for (int32_t i = 1; i < UnitSlots; ++i) {
        TAIDecisionMaker* dm = Units[i] ? Units[i]->DecisionMaker.get() : nullptr;
        if (!dm)
            continue;
        int32_t kept = 0;
        // With followers A, B and C, where B has no decision maker, A keeps index 0, C moves to
        // index 1 and the count becomes 2. Since kept never passes f, the list can be closed up in
        // place.
        for (int32_t f = 0; f < dm->FollowerCount && f < FormationMaxFollowers; ++f) {
            TAIUnit* follower = dm->Followers[f];
            if (!follower || !follower->DecisionMaker)
                continue;
            follower->DecisionMaker->FormIndex = kept;
            dm->Followers[kept++] = follower;
        }
        for (int32_t f = kept; f < FormationMaxFollowers; ++f)
            dm->Followers[f] = nullptr;
        dm->FollowerCount = kept;
        if (dm->LeaderUnit && !dm->LeaderUnit->DecisionMaker)
            dm->LeaderUnit = nullptr;
    }
}
