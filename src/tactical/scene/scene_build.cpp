// Building a battle from the universe: the scene is bound to the engine and the star-system view, its
// lists and overlays are made, its tactical objects are made for the universe objects of the places
// where the battle is (effect areas, obstacles, ships), the per-race tables and race AIs are prepared,
// and the camera takes its start position.
#include <algorithm>
#include <string>

#include "astron/bodies/planet.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/formats/tex_file.h"
#include "basic/mesh/mesh.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/render_target.h"
#include "engine/scene/shadow_map.h"
#include "tactical/ai/tai_race.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"
#include "tactical/services/mission_timer.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/race.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// The universe's view of the running battle: the scene registers this while it exists.
class TSceneLink : public UBattleLink {
public:
    explicit TSceneLink(TScene& scene) : Scene(scene) { }
    UEntity* BattleLocation() override
    {
        return Scene.Locations.Count ? static_cast<UEntity*>(Scene.Locations.ItemAt(0)) : nullptr;
    }
    bool AddShip(UShip& ship, uint8_t flag) override
    {
        TShip* s = Scene.CreateShip(&ship, false);
        if (!s)
            return false;
        s->FlagValue = flag;
        return true;
    }
    bool HasShip(const UShip& ship) override { return Scene.FindShipByUShip(&ship, true) != nullptr; }
    void DropReferences(UEntity& entity) override { Scene.ReleaseReferences(&entity); }
    void BeforeShipWritten(UShip& ship) override
    {
        if (TShip* s = Scene.FindShipByUShip(&ship, true))
            s->StoreHullDamage();
    }

    TScene& Scene;
};

namespace {

// The side of the square environment map.
constexpr int32_t EnvironmentMapSize = 256;

// A universe ship's place in the two passes of the build. The place's own rocks (behaviour 4) stay out
// when the mission brings rocks of its own, so that the two fields do not overlap.
bool TakenInPass(const UShip& ship, bool firstPass, bool missionRocks)
{
    if (ship.Destroyed)
        return false;
    if (missionRocks && ship.Behaviour == BehaviourAsteroid && !ship.FromMission)
        return false;
    return (ship.Behaviour == 3) == firstPass;
}

// The rocks of an asteroid field with a surface look take the two bump-mapped granite textures on the
// first two materials of their model, both with the lava-rock grain as detail. The model's mesh is
// shared by every rock of the class; each rock gives it the same textures again.
void GiveAsteroidSurface(DMesh* mesh)
{
    if (!mesh)
        return;
    mesh->LoadBumpedTexture(0, "As_granit_A", "lavako");
    mesh->LoadBumpedTexture(1, "As_granit_B", "lavako");
}

}  // namespace

bool TScene::Build(ASystemScene* systemView, int32_t battleType, const PtrList& locations)
{
    LogIndentScope indent;
    EngineFx* owner = systemView ? systemView->Owner : Owner;
    DSpace* device = systemView && systemView->DS ? systemView->DS : DS ? DS : ::DS;
    // A scene that a view of its own has bound already (the ship views) keeps its binding.
    if (!PointBuffer)
        SScene::Create(owner, device, true);
    // The battle's own flare set: what shines in the star system's space rather than in the battle's
    // (a planet's surface battle) is drawn from the system view's eye.
    if (!SceneFlares && DS) {
        SceneFlares = new DFlareSet;
        if (SceneFlares->Init(DS))
            SceneFlares->LoadTextures(true, true, true, true, true);
    }
    SurfaceBattleScene = this;
    SurfaceBattleFlares = SceneFlares;

    SystemView = systemView;
    BattleType = battleType;
    IsBattle = 1;
    Locations.RemoveAll();
    for (void* l : PtrItems{locations})
        Locations.Add(l);
    auto* first = Locations.Count ? static_cast<UEntity*>(Locations.ItemAt(0)) : nullptr;
    Hub = first && first->Kind == KindUlvax ? static_cast<UUlvax*>(first) : nullptr;
    Time = 100.0;
    ShipSpeedFactor = 1.0f;
    for (int32_t i = 0; i < SceneAreaCount; ++i)
        if (!Areas[i])
            Areas[i] = new TArea(i);
    EnvironmentDistance = DS && DS->LargeRange ? 500000.0f : 100000.0f;
    // The environment map the ships reflect: black until the first frame draws the sky into it.
    if (DS && !SharedEnvMap) {
        SharedEnvMap = new EnvMapTarget;
        if (SharedEnvMap->Create(DS, EnvironmentMapSize, EnvironmentMapSize, TexDisplayFormat, true)) {
            SharedEnvMap->BeginRender(true, true);
            SharedEnvMap->EndRender();
        } else {
            SharedEnvMap->Unref();
            SharedEnvMap = nullptr;
        }
    }
    // The shadow map the ships with a race draw into and take their shadows from: the engine's shared
    // one, made when the adapter (and the player's settings) allow shadow maps. Without it the ships
    // draw unshadowed.
    if (DS && DS->ShadowMaps && !SharedShadowMap)
        SharedShadowMap = SShadowMap::Get(DS);

    if (DS) {
        FlightOverlay = Sprite::Create(DS);
        if (FlightOverlay) {
            FlightOverlay->BlendMode = 3;
            FlightOverlay->Colour = {1, 1, 1, 1};
        }
    }
    // The stars' light from the main star: the strength of light everywhere in the battle.
    TakeStarStrength({0.0f, 0.0f, 0.0f});

    // Effect areas and obstacles of the places.
    EntityList children;
    for (void* l : PtrItems{Locations}) {
        auto* place = static_cast<UEntity*>(l);
        for (UEntity* c = place->FirstChild(); c; c = c->NextSibling()) {
            if (c->Kind == KindEffect)
                EffectAreas.Add(c);
            else if (c->Kind == KindObstacle)
                Obstacles.Add(c);
        }
    }
    SceneRadius = 70000.0f;

    // The asteroid field's surface look.
    int32_t surface = 0;
    for (void* l : PtrItems{Locations}) {
        auto* place = static_cast<UEntity*>(l);
        if (place->Kind == KindAsteroidField) {
            surface = static_cast<UAsteroidField*>(place)->Surface;
            break;
        }
    }
    // The asteroid field's mist, from its background name.
    for (void* l : PtrItems{Locations}) {
        auto* place = static_cast<UEntity*>(l);
        if (place->Kind == KindAsteroidField) {
            const std::string& background = static_cast<UAsteroidField*>(place)->Background;
            if (!background.empty())
                CreateMist(background.c_str());
            break;
        }
    }
    // The gates, before the ships: a station's stargate anchor carries the scene's first gate.
    BuildGates();

    // The background images of the places.
    for (void* l : PtrItems{Locations})
        for (UEntity* c = static_cast<UEntity*>(l)->FirstChild(); c; c = c->NextSibling())
            if (c->Kind == KindBgImage)
                AddBgImage(static_cast<UBgImage*>(c));

    // The ships of the places, in two passes: the behaviour-3 ships first, then the others.
    const UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
    const bool missionRocks = mission && mission->HasAsteroidShip;
    for (bool firstPass : {true, false}) {
        for (void* l : PtrItems{Locations}) {
            auto* place = static_cast<UEntity*>(l);
            for (UEntity* c = place->FirstChild(); c; c = c->NextSibling()) {
                if (c->Kind != KindShip)
                    continue;
                auto* u = static_cast<UShip*>(c);
                if (!TakenInPass(*u, firstPass, missionRocks) || FindShipByUShip(u, true))
                    continue;
                LogIndentScope shipIndent;
                TShip* s = CreateShip(u, false);
                if (s && s->Index == 0)
                    s->AssignIndex();
                if (s && surface != 0 && u->Behaviour == BehaviourAsteroid)
                    GiveAsteroidSurface(s->Mesh);
            }
        }
    }

    // A small body of the place near the battle.
    BuildNearbyBody();

    BuildPipeGates();

    SetPlayerRace(TheUniverse ? TheUniverse->PlayersRace : 0);
    SScene::Restore();
    ShipsPrepared = 1;

    if (DS) {
        FadeOverlay = Sprite::Create(DS);
        if (FadeOverlay) {
            FadeOverlay->BlendMode = 6;
            FadeOverlay->Colour = {1, 1, 1, 1};
        }
    }

    // Races with ships: their class meshes and their AIs.
    CountShipsPerRace();
    for (int32_t race = 0; race < RaceCount; ++race) {
        RepairFactor[race] = 1.0f;
        bool present = false;
        for (TShip* s = ActiveShips.First; s && !present; s = s->ListNext)
            present = s->RaceIndex() == race;
        if (!present)
            continue;
        // The classes the race's definition names (its transport boats and stations) are loaded now,
        // not in the middle of the battle when the first of them appears.
        if (const URace* definition = TheUniverse ? TheUniverse->Race(race) : nullptr) {
            const RaceTactics& t = definition->Tactics;
            for (int32_t i = 0; i < t.TransportCount && i < 10; ++i)
                if (t.TransportClasses[i] > 0)
                    PreloadShipClassMeshes(TheUniverse->ShipClass(t.TransportClasses[i]));
            for (int32_t c : t.StationClasses)
                if (c > 0)
                    PreloadShipClassMeshes(TheUniverse->ShipClass(c));
        }
        CreateRaceAI(race);
    }
    TAIRace::BindScriptRaces(this);
    // Six columns per skill: column n holds the threshold of level n (1..5); column 0 stays 0.
    if (TheUniverse)
        for (int skill = 0; skill < 4; ++skill)
            for (int i = 0; i < 5; ++i)
                XPCategories[skill * 6 + 1 + i] = TheUniverse->Crew.XPCategories[skill][i];

    // The camera's start.
    Camera.MinDistance = 1.0f;
    Camera.MaxDistance = 30000.0f;
    Camera.LookAt({0.0f, 0.0f, -10000.0f}, {0.0f, 0.0f, 0.0f}, 0.0f);
    CamGoRound = 2;
    if (!(TheUniverse && TheUniverse->LoadingGame)) {
        for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
            if (s->IsPlayerRace() && s->CanBeSelected) {
                SetLookedShip(s, false, 0.5f);
                s->SetSelected(true);
                break;
            }
        }
    }

    ScanEnabled = TheUniverse && (TheUniverse->Scanning.NoScan || TheUniverse->Scanning.ScanOff) ? 0 : 1;
    DetectionTimer = TheUniverse ? TheUniverse->Scanning.Period : 0.0f;
    std::fill(std::begin(GUIEnable), std::end(GUIEnable), uint8_t(1));

    // The script objects of the places.
    for (void* l : PtrItems{Locations}) {
        EntityList below;
        static_cast<UEntity*>(l)->CollectDescendants(below);
        for (UEntity* e : below) {
            const bool area = e->Kind == KindEffect && !static_cast<UEffect*>(e)->Excluded;
            if (area || e->Kind == KindObstacle || e->Kind == KindPlace || e->Kind == KindNpc)
                ScriptObjects.Add(static_cast<cScriptObject*>(e));
        }
    }

    CursorTimer = 0.5f;
    TimeScale = 1.0f;
    GameSpeed = 1.0f;
    ScriptEvents = 1;
    if (SystemView)
        SystemView->DisableStarLights();
    if (Light)
        Light->Enable(false);
    EnvMapRendered = 0;
    if (DS)
        DS->EnvMapRefresh = true;
    // A countdown of an earlier battle does not run on into this one.
    TheMissionTimer.Clear();

    if (!BattleLink)
        BattleLink = new TSceneLink(*this);
    RunningBattle = BattleLink;
    SetScriptScene(this);
    return true;
}

void TScene::PreloadShipClassMeshes(const UShipClass* cls)
{
    if (!cls || !DS)
        return;
    for (const char* name : {cls->Mesh, cls->CannonMesh}) {
        if (!name[0])
            continue;
        if (DMesh* mesh = DS->FindMesh(name))
            PreloadedMeshes.Add(mesh);
    }
}

bool TScene::PreloadMeshes(const UShipType* type)
{
    if (!type || !DS || !TheUniverse)
        return true;
    PreloadShipClassMeshes(TheUniverse->ShipClass(type->Class));
    // The devices' meshes, and the classes of the crafts that launchers fly out.
    for (int32_t i = 0; i < type->DevicesCount && i < MaxListedDevices; ++i) {
        const UDeviceType* device = TheUniverse->DeviceType(type->Devices[i].Type);
        if (!device)
            continue;
        if (device->Mesh[0])
            if (DMesh* mesh = DS->FindMesh(device->Mesh))
                PreloadedMeshes.Add(mesh);
        const int32_t travel = device->Weapon.Travel.A;
        if (device->Category == DeviceWeapon && (travel == 3 || travel == 4) && device->Weapon.Travel.C > 0)
            PreloadShipClassMeshes(TheUniverse->ShipClass(device->Weapon.Travel.C));
    }
    return true;
}
