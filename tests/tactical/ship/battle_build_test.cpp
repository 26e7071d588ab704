// A battle built from a place of the universe and run frame by frame: the ships of the place in their
// two passes, the place's effect areas, obstacles and script objects, the camera's start on the
// player's first ship, and ships that fly to their orders through the scene graph's update.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "astron/bodies/star_node.h"
#include "astron/views/system_scene.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "fleet_fixture.h"
#include "script/core/script.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"

namespace {

using TacBattleBuild = FleetTest;

}  // namespace

TEST_F(TacBattleBuild, ABattleIsBuiltFromItsPlaceAndRuns)
{
    SeedRandom(9);
    // The place: a carrack (behaviour 3) listed after the others, a destroyed ship, an effect area, an
    // obstacle and a place marker.
    UShip* lancer = NewUShip(1, 0, true);
    lancer->SetKey("Lance");
    lancer->Position = {-300, 0, 0};
    UShip* enemy = NewUShip(2, 2, true);
    enemy->SetKey("Warden");
    enemy->Position = {300, 0, 0};
    UShip* wreck = NewUShip(1, 2, true);
    wreck->Destroyed = 1;
    UShip* hauler = NewUShip(5, 0, true);
    hauler->Behaviour = 3;
    auto* haze = new UEffect();
    haze->InitKind();
    haze->Category = 2;
    haze->SetParent(Port, 0);
    auto* cloud = new UObstacle();
    cloud->InitKind();
    cloud->SetParent(Port, 0);
    auto* marker = new UPlace();
    marker->InitKind();
    marker->SetParent(Port, 0);

    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));

    // The behaviour-3 ship comes first; the destroyed one gets no tactical ship.
    ASSERT_EQ(Scene->ActiveShips.Count, 3);
    EXPECT_EQ(Scene->ActiveShips.First->UShipPtr, hauler);
    EXPECT_EQ(Scene->FindShipByUShip(wreck, true), nullptr);
    TShip* own = Scene->FindShipByUShip(lancer, false);
    TShip* other = Scene->FindShipByUShip(enemy, false);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(Scene->EffectAreas.Contains(haze));
    EXPECT_TRUE(Scene->Obstacles.Contains(cloud));
    for (UEntity* e : {static_cast<UEntity*>(haze), static_cast<UEntity*>(cloud), static_cast<UEntity*>(marker)})
        EXPECT_TRUE(Scene->ScriptObjects.Contains(static_cast<cScriptObject*>(e)));
    // The crew rules' thresholds of skill 1 ("XPCategories 1 0 100 300 700 1500") fill columns 1..5 of
    // its row, the layout the mission's setXPCategories writes and the crew levels read.
    const int32_t skill1[6] = {0, 0, 100, 300, 700, 1500};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Scene->XPCategories[6 + i], skill1[i]) << i;
    EXPECT_DOUBLE_EQ(Scene->Time, 100.0);
    EXPECT_EQ(Scene->CamGoRound, 2u);
    EXPECT_EQ(Scene->ScriptEvents, 1);
    for (int32_t i = 0; i < SceneAreaCount; ++i)
        ASSERT_NE(Scene->Area(i), nullptr);
    // The player's first selectable ship is looked at and selected (the carrack, of behaviour 3, is not
    // selectable).
    EXPECT_EQ(Scene->LookedShip, own);
    EXPECT_EQ(Scene->Selection.First, own);
    // Each ship has ten shield points on its bounding sphere, 1.2 times its radius from its centre.
    int32_t shieldPoints = 0;
    for (int32_t i = 0; i < own->GuideCount; ++i)
        if (own->Guides[i].Type == GuideShield) {
            ++shieldPoints;
            EXPECT_NEAR(Vec3Length(own->Guides[i].Inner), 1.2f * own->Radius(), 1e-2f);
        }
    EXPECT_EQ(shieldPoints, std::min(10, MaxShipGuides - (own->GuideCount - shieldPoints)));
    // Ships stand where their universe ships are.
    EXPECT_LT(Vec3Distance(own->Position(), {-300, 0, 0}), 1.0f);

    // The battle runs: ordered ships fly through the scene graph's update, the universe follows.
    ASSERT_TRUE(own->MoveTo({-300, 0, 800}, false));
    ASSERT_TRUE(other->MoveTo({300, 0, -800}, false));
    const Vec3 otherStart = other->Position();
    for (int frame = 0; frame < 3000; ++frame)
        Scene->Update(0.1f);
    EXPECT_NEAR(Scene->Time, 400.0, 0.05);
    EXPECT_GT(own->Position().z, 600.0f);
    EXPECT_LT(Vec3Distance(own->UShipPtr->Position, own->Position()), 1.0f);
    EXPECT_GT(Vec3Distance(other->Position(), otherStart), 500.0f);
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
        const Vec3 p = s->Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // The camera follows the looked ship.
    EXPECT_LT(Vec3Distance(Scene->Camera.FocusMover.Pos, own->LookPoint()), 50.0f);
    Scene->EffectAreas.RemoveAll();
    Scene->Obstacles.RemoveAll();
}

// A battle that starts without ships (a network game's, before the players bring theirs) runs the
// scripts' timers all the same: the mission's "StartTimer" needs the battle's races, which stand from
// the build on and go with the battle.
TEST_F(TacBattleBuild, ABattleWithoutShipsStillHasItsRacesForTheScripts)
{
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    EXPECT_EQ(Scene->ActiveShips.Count, 0);
    EXPECT_NE(ScriptRaces, nullptr);
    Scene.reset();
    EXPECT_EQ(ScriptRaces, nullptr);
    Scene = std::make_unique<TScene>();
}

TEST_F(TacBattleBuild, DockingRunsThroughItsStagesAndLeavingFreesTheGuide)
{
    UShip* carrier = NewUShip(3, 0, true);
    carrier->Position = {0, 0, 0};
    UShip* boat = NewUShip(1, 0, true);
    boat->Position = {-400, 0, 0};
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    TShip* base = Scene->FindShipByUShip(carrier, false);
    TShip* ship = Scene->FindShipByUShip(boat, false);
    ASSERT_TRUE(base && ship);
    int32_t dock = -1;
    for (int32_t i = 0; i < base->GuideCount && dock < 0; ++i)
        if (base->Guides[i].Type == GuideDock)
            dock = i;
    ASSERT_GE(dock, 0) << "the carrier's model has a dock guide";

    // Stage 1: the guide is taken and the ship flies to its outer point.
    ship->UpdateEnergyAndEngine();
    ship->AttachToPoint(base, -1);
    EXPECT_EQ(ship->State.Docking, 1);
    EXPECT_EQ(ship->State.DockTarget, base);
    EXPECT_EQ(base->Guides[ship->State.DockGuide].Ship, ship);
    // A second approach while docking changes nothing.
    ship->AttachToPoint(base, -1);
    EXPECT_EQ(ship->State.Docking, 1);
    int frames = 0;
    while (ship->State.Docking == 1 && frames < 6000) {
        Scene->Update(0.1f);
        ++frames;
    }
    // Stage 2: within 70 of the outer point the ship hangs below the carrier's model.
    ASSERT_EQ(ship->State.Docking, 2);
    EXPECT_EQ(ship->SObject::Parent, static_cast<SObject*>(base));
    EXPECT_EQ(ship->State.ClosingCount, 0);

    // Leaving returns it to the world at the place where it was, and frees the guide.
    const int32_t guide = ship->State.DockGuide;
    Scene->Update(0.1f);
    const Vec3 at{ship->World.m[3][0], ship->World.m[3][1], ship->World.m[3][2]};
    ship->MoveTo({-600, 0, 0}, false);
    EXPECT_EQ(ship->State.Docking, 0);
    EXPECT_EQ(ship->State.DockTarget, nullptr);
    EXPECT_EQ(base->Guides[guide].Ship, nullptr);
    EXPECT_EQ(ship->SObject::Parent, nullptr);
    EXPECT_LT(Vec3Distance(ship->UShipPtr->Position, at), 1.0f);
    Scene->Update(0.1f);
    EXPECT_LT(Vec3Distance(ship->Position(), at), 5.0f);
}

namespace {

// Whether a mesh whose name contains the text is among the scene's preloaded meshes.
bool Preloaded(const TScene& scene, const char* text)
{
    for (PtrNode* n = scene.PreloadedMeshes.First; n; n = n->Next) {
        std::string name = static_cast<const DMesh*>(n->Item)->Name;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

// Meshes that would otherwise load in the middle of a battle are loaded before it: a ship type's class,
// its devices' meshes and the crafts its launchers fly.
TEST_F(TacBattleBuild, AShipTypesClassDeviceAndCraftMeshesArePreloaded)
{
    UShipType& type = U->ShipTypes[ShipTypeCount - 1];
    type.Id = ShipTypeCount - 1;
    type.Class = 2;  // the warden
    type.Devices[0] = {7, 1};  // a fighter bay: its crafts are hornets
    type.Devices[1] = {30, 1};  // the reactor core has a mesh of its own
    type.DevicesCount = 2;
    ASSERT_FALSE(Preloaded(*Scene, "hornet"));
    EXPECT_TRUE(Scene->PreloadMeshes(&type));
    EXPECT_TRUE(Preloaded(*Scene, "warden"));
    EXPECT_TRUE(Preloaded(*Scene, "reactor_core"));
    EXPECT_TRUE(Preloaded(*Scene, "hornet"));
}

// The build loads the classes each present race's definition names for its transport boats.
TEST_F(TacBattleBuild, ARacesTransportClassesAreLoadedWithTheBattle)
{
    U->Races[0].Tactics.TransportCount = 1;
    U->Races[0].Tactics.TransportClasses[0] = 21;  // grapnels
    NewUShip(1, 0, true);
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    ASSERT_EQ(Scene->ActiveShips.Count, 1);
    EXPECT_TRUE(Preloaded(*Scene, "grapnel"));
}

// A mission that brings rocks of its own keeps the place's rocks out of the battle; without mission
// rocks the place's rocks take part.
TEST_F(TacBattleBuild, APlacesRocksStayOutWhenTheMissionBringsItsOwn)
{
    UShip* placeRock = NewUShip(7, -1);
    placeRock->Behaviour = BehaviourAsteroid;
    UShip* missionRock = NewUShip(7, -1);
    missionRock->Behaviour = BehaviourAsteroid;
    missionRock->FromMission = 1;
    NewUShip(1, 0, true);
    UMission mission(*U);
    mission.HasAsteroidShip = 1;
    U->ActiveMission = &mission;
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    U->ActiveMission = nullptr;
    EXPECT_EQ(Scene->FindShipByUShip(placeRock, true), nullptr);
    EXPECT_NE(Scene->FindShipByUShip(missionRock, true), nullptr);
    EXPECT_EQ(Scene->ActiveShips.Count, 2);
}

TEST_F(TacBattleBuild, APlacesRocksTakePartWhenTheMissionBringsNone)
{
    UShip* placeRock = NewUShip(7, -1);
    placeRock->Behaviour = BehaviourAsteroid;
    UMission mission(*U);
    U->ActiveMission = &mission;
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    U->ActiveMission = nullptr;
    EXPECT_NE(Scene->FindShipByUShip(placeRock, true), nullptr);
}

// The rocks of an asteroid field with a surface look wear granite: the two granite textures on the two
// materials of their model, each with the lava-rock grain over it. Other ships, and the rocks of a
// field without that look, keep their models as they are.
TEST_F(TacBattleBuild, AFieldsSurfaceLookDressesItsRocksInGranite)
{
    auto detailed = [](const TShip* ship) {
        int n = 0;
        for (const DMeshObject* o = ship->Mesh->Objects.First; o; o = o->Next)
            for (const DMeshPart* p = o->Parts.First; p; p = p->Next)
                for (const DMeshStage* st = p->Stages.First; st; st = st->Next)
                    n += st->DetailTexture != nullptr;
        return n;
    };
    for (int32_t surface : {0, 2}) {
        SCOPED_TRACE(surface);
        auto* field = new UAsteroidField;
        field->InitKind();
        field->SetName("Reach");
        field->Surface = surface;
        field->SetParent(U.get(), 0);
        UShip* rock = NewUShip(7, -1);
        rock->Behaviour = BehaviourAsteroid;
        rock->SetParent(field, 0);
        UShip* lancer = NewUShip(1, 0, true);
        lancer->SetParent(field, 0);
        PtrList places;
        places.Add(field);
        ASSERT_TRUE(Scene->Build(nullptr, 0, places));
        const TShip* r = Scene->FindShipByUShip(rock, true);
        const TShip* l = Scene->FindShipByUShip(lancer, true);
        ASSERT_TRUE(r && l && r->Mesh && l->Mesh);
        EXPECT_EQ(detailed(l), 0);
        if (surface == 0) {
            EXPECT_EQ(detailed(r), 0);
        } else {
            const DMeshStage* body = r->Mesh->Objects.First->Parts.Last->Stages.First;
            ASSERT_TRUE(body && body->Next);
            const DMeshStage* patches = body->Next;
            ASSERT_TRUE(body->Texture && patches->Texture && body->DetailTexture && patches->DetailTexture);
            EXPECT_STREQ(body->Texture->Name, "As_granit_A");
            EXPECT_STREQ(patches->Texture->Name, "As_granit_B");
            EXPECT_STREQ(body->DetailTexture->Name, "lavako");
            EXPECT_STREQ(patches->DetailTexture->Name, "lavako");
        }
        Scene = std::make_unique<TScene>();
        Scene->Create(nullptr, Device, false);
    }
}

// A large ship of a shadow-casting class takes each star's light away around itself: one area per
// star of the system view, full within 0.8 of its radius and gone at its radius, moving with it and
// gone with it; each machine makes its own (the area is not sent to joining players).
TEST_F(TacBattleBuild, ALargeShadowCastingShipDarkensItsSurroundings)
{
    ASystemScene view;
    auto* star = new AStarNode();
    star->Brightness = 0.7f;
    view.Stars = star;
    Scene->SystemView = &view;
    U->Scanning.EntrenchMinRad = 1.0f;
    ASSERT_TRUE(U->ShipClasses[6].Shadow);
    TShip* spindle = Ship(6, 2);
    ASSERT_NE(spindle, nullptr);
    ASSERT_TRUE(spindle->AllReady());
    // Prepared again (as the scene's restore does), it makes no second set of areas or shield points.
    const int32_t guides = spindle->GuideCount;
    ASSERT_TRUE(spindle->AllReady());
    EXPECT_EQ(spindle->GuideCount, guides);
    ASSERT_EQ(spindle->ShadowAreaCount, 1);
    auto* area = static_cast<UEffect*>(spindle->ShadowAreas[0]);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(Scene->EffectAreas.Contains(area));
    EXPECT_EQ(area->Category, 1);
    EXPECT_FLOAT_EQ(area->Strength, -0.7f);
    EXPECT_FLOAT_EQ(area->Radius, 0.8f * spindle->Radius());
    EXPECT_FLOAT_EQ(area->DecayRad, spindle->Radius());
    EXPECT_EQ(area->Excluded, 1);
    // A lancer is no shadow-casting class.
    TShip* lancer = Ship(1, 0);
    ASSERT_TRUE(lancer && lancer->AllReady());
    EXPECT_EQ(lancer->ShadowAreaCount, 0);
    Scene->DeleteShip(spindle);
    EXPECT_EQ(Scene->EffectAreas.Count, 0);
    Scene->SystemView = nullptr;
    view.Stars = nullptr;
    delete star;
}
