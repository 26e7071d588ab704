// The battle of a network game: the server builds it from the launched game's mission, a client builds
// its own copy at the place the game description names and is then sent the battle's state.
#include <string>

#include "basic/core/log.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/server.h"
#include "game/state/gvspace.h"
#include "tactical/scene/tscene.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe.h"

namespace {

void PlayBattleMusic(int32_t id)
{
    if (TheGame && TheGame->Fx && TheGame->Fx->Music)
        TheGame->Fx->Music->Play(id);
}

// The ship types every enabled team may buy have their meshes loaded before the battle starts. A
// description from the network is checked here as well: counts and types out of range are refused.
bool PreloadTeamShips(TScene* scene, const GameDesc& game)
{
    if (!scene || !TheUniverse)
        return false;
    for (int t = 1; t < TeamCount; ++t) {
        const TeamDesc& team = game.Teams[t];
        if (!team.Number)
            continue;
        if (team.ShipTypeCount < 0 || team.ShipTypeCount > MaxShipTypesPerTeam)
            return false;
        for (int i = 0; i < team.ShipTypeCount; ++i) {
            const int32_t type = team.ShipTypes[i];
            if (type < 1 || type >= ShipTypeCount || !scene->PreloadMeshes(&TheUniverse->ShipTypes[type]))
                return false;
        }
    }
    return true;
}

// Frees the launched game's mission and the location it made.
void FreeNetMission()
{
    if (!TheUniverse || !TheUniverse->NetMission)
        return;
    std::unique_ptr<UMission> mission = std::move(TheUniverse->NetMission);
    if (mission->CreatedLocation)
        delete mission->DefLocation;
}

}  // namespace

bool GVSpace::LaunchNetBattle(GServer& server, const ServerInfo& entry)
{
    if (!TheUniverse)
        return false;
    EndScene();
    FreeNetMission();
    std::string error;
    std::unique_ptr<UMission> mission = UMission::LoadNetGame(*TheUniverse, entry.Path, entry.MissionPosition, &error);
    if (!mission) {
        LogPrint("Network: the mission of \"%s\" cannot be read: %s", entry.Name.c_str(), error.c_str());
        return false;
    }
    UEntity* place = mission->DefLocation;
    GameDesc& game = server.Block.Game;
    // The description names the object the place stands below (a client has that object, not the
    // place the mission made) and the place's position there.
    const UEntity* anchor = mission->CreatedLocation && place->Parent() ? place->Parent() : place;
    SetField(game.LocationName, anchor->Name());
    const auto* location = dynamic_cast<const ULocation*>(place);
    const Vec3 at = location && anchor != place ? location->RelPosition : Vec3{0, 0, 0};
    game.LocationPlacement[0] = at.x;
    game.LocationPlacement[1] = at.y;
    game.LocationPlacement[2] = at.z;
    SetField(game.LocationText, place->IsKind(KindAsteroidField) ? place->Name() : "");
    TheUniverse->NetMission = std::move(mission);

    StartNetScene(NetSceneNumber);
    TScene* scene = Battle ? Battle->TacticalScene() : nullptr;
    if (!scene || !PreloadTeamShips(scene, game)) {
        LogPrint("Network: the battle of \"%s\" cannot be built", entry.Name.c_str());
        EndScene();
        FreeNetMission();
        return false;
    }
    if (game.SceneRadius > 0.0f)
        scene->SceneRadius = game.SceneRadius;
    PlayBattleMusic(game.Music);
    LogPrint("Network: the battle of \"%s\" is built at \"%s\"", entry.Name.c_str(), place->Name());
    return true;
}

bool GVSpace::JoinNetBattle(GClient& client)
{
    if (Battle)
        return true;
    const GameDesc& game = client.Block.Game;
    UEntity* anchor = TheUniverse && game.LocationName[0] ? TheUniverse->FindObjectByName(game.LocationName) : nullptr;
    if (!anchor) {
        // The client tries again every frame while the game runs: the log says it once per place.
        static std::string reported;
        if (reported != game.LocationName) {
            reported = game.LocationName;
            LogPrint("Network: the battle's place \"%s\" is not known here", game.LocationName);
        }
        return false;
    }
    LeaveNetBattle();
    auto* location = new ULocation();
    location->InitKind();
    location->SetName(game.LocationText[0] ? game.LocationText : "Network battle");
    location->FromMission = 1;
    location->SetParent(anchor, location->Index);
    location->RelPosition = Vec3{game.LocationPlacement[0], game.LocationPlacement[1], game.LocationPlacement[2]};
    NetLocation = location;
    StartNetScene(NetSceneNumber, location);
    TScene* scene = Battle ? Battle->TacticalScene() : nullptr;
    if (!scene || !PreloadTeamShips(scene, game)) {
        LogPrint("Network: the battle cannot be built here");
        LeaveNetBattle();
        return false;
    }
    if (game.SceneRadius > 0.0f)
        scene->SceneRadius = game.SceneRadius;
    PlayBattleMusic(game.Music);
    LogPrint("Network: the battle scene is built at \"%s\": entered the battle", location->Name());
    return true;
}

void GVSpace::LeaveNetBattle()
{
    EndScene();
    FreeNetMission();
    delete NetLocation;
    NetLocation = nullptr;
}
