#include "tactical/ai/tai_race.h"

#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "universe/universe.h"

TAIRace::~TAIRace()
{
    if (Scene && RaceIndex >= 0 && RaceIndex < RaceCount && Scene->RaceAI[RaceIndex] == this)
        Scene->RaceAI[RaceIndex] = nullptr;
}

bool TAIRace::Init(TScene* scene, URace* race)
{
    if (!scene || !race)
        return false;
    Scene = scene;
    RaceRecord = race;
    RaceIndex = race->Id;
    FirstTPTurn = 1;
    AutoEnemy = 1;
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
    return true;
}

bool TAIRace::AddUnit(TShip*) { return true; }

void TAIRace::RemoveShip(TShip*, bool) { }

void TAIRace::DeleteShip(TShip* ship)
{
    RemoveShip(ship, true);
    ForgetObject(ship);
}

void TAIRace::ForgetObject(cScriptObject*) { }

bool TAIRace::SetRelation(int32_t race, int32_t relation)
{
    if (race < 0 || race >= RaceCount || relation < RelationOwn || relation > RelationNeutral)
        return false;
    Relations[race] = relation;
    return true;
}
