// The data set's own definition files load as the game's start-up loads them, and hold what the
// game needs: races with civilizations, device types of every category, ship classes whose slots all
// find a physical slot, ship types, theories with their tech categories, every rule record, the AI
// definitions and the warnings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/asteroid_scene.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

TEST(DataSet, DefinitionFilesLoadCompletely)
{
    PackFile pack;
    pack.Open(nullptr, "ulvax");
    pack.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
    PackFile* previous = PackChain;
    PackChain = &pack;
    Constants::Clear();
    files_test::CatchInputErrors catcher;
    FixedRockSizes rockSizes;
    auto u = std::make_unique<Universe>();
    // The universe's files (star systems, gate networks) are read into the global universe.
    TheUniverse = u.get();
    ASSERT_TRUE(u->Load());

    int races = 0;
    for (const URace& race : u->Races) {
        if (!race.IsDefined)
            continue;
        ++races;
        EXPECT_NE(race.Civilization, nullptr) << race.Key;
        EXPECT_NE(race.Key[0], 0);
    }
    EXPECT_GE(races, 3);

    int perCategory[5] = {};
    int deviceTypes = 0;
    for (const UDeviceType& type : u->DeviceTypes) {
        if (!type.Defined())
            continue;
        ++deviceTypes;
        ASSERT_GE(type.Category, 1) << type.Key;
        ++perCategory[type.Category];
        // The fleet screen draws the device statistics as rows of six boxes: each value lies on 0..6.
        for (const float info : {type.Weapon.Info_Damage, type.Weapon.Info_RateOfFire, type.Weapon.Info_Precision,
                                 type.Shield.Info_Defense, type.Shield.Info_Integrity, type.Engine.Info_Speed,
                                 type.Info_Emission, type.Info_Efficiency})
            EXPECT_TRUE(info >= 0.0f && info <= 6.0f) << type.Key << ": " << info;
    }
    EXPECT_GE(deviceTypes, 12);
    for (int c = 1; c <= 4; ++c)
        EXPECT_GE(perCategory[c], 2) << "category " << c;

    int classes = 0;
    for (const UShipClass& shipClass : u->ShipClasses) {
        if (!shipClass.Defined())
            continue;
        ++classes;
        for (int k = 1; k <= shipClass.SlotCount; ++k)
            EXPECT_GE(shipClass.SlotMap[k], 1) << shipClass.Key << " slot " << k;
    }
    EXPECT_GE(classes, 6);
    ASSERT_NE(u->ShipClass(1), nullptr);  // every new ship starts with class 1

    int types = 0;
    for (const UShipType& type : u->ShipTypes) {
        if (!type.Defined())
            continue;
        ++types;
        EXPECT_NE(u->ShipClass(type.Class), nullptr) << type.Key;
    }
    EXPECT_GE(types, 6);

    for (const TechCategory& category : u->TechCategories) {
        if (category.Id) {
            EXPECT_NE(u->Theory(category.Theory), nullptr);
        }
    }
    EXPECT_NE(u->Theory(1), nullptr);
    EXPECT_GT(u->EnergySystem.Period, 0);
    EXPECT_GT(u->EnergySystem.EngineerResourcePoints[2], 0);
    EXPECT_GT(u->Scanning.Period, 0);
    EXPECT_GT(u->Crew.CrewLevelXPReq[4], 0);
    EXPECT_NE(u->Maneuvers[1].Id, 0);
    EXPECT_GT(u->HitChances[1].Chance[1][1], 0);
    EXPECT_GT(u->Cats.Ranges[5].Upper, u->Cats.Ranges[4].Upper);
    EXPECT_NE(u->GetRelation(1, 2), DefaultRelation);
    // The AI's constants, formations, race AIs and the warnings the simulation raises.
    EXPECT_GT(u->AI.TPPeriod, 0);
    EXPECT_GT(u->AI.MaxSimMotions, 0);
    EXPECT_GT(u->Formations[1].Count, 0);
    EXPECT_NE(u->Races[1].AI, nullptr);
    EXPECT_NE(u->Races[2].AI, nullptr);
    for (int number : {6, 12, 20, 21, 86})
        EXPECT_TRUE(u->Warnings[number].Defined()) << "warning " << number;
    // The missions' headers take their slots at start-up.
    const int32_t drill = u->FindMissionByName("gunnery_drill");
    ASSERT_GT(drill, 0);
    EXPECT_EQ(u->Missions[drill]->Title.Key, "m_gunnery_drill");
    EXPECT_EQ(u->Missions[drill]->Objectives.size(), 2u);
    // The battle of the data set: two sides of at least six ships in a place with rocks, an effect area,
    // an obstacle and the star gate beside it.
    const int32_t clash = u->FindMissionByName("ember_clash");
    ASSERT_GT(clash, 0);
    UEntity* reach = u->Missions[clash]->DefLocation;
    ASSERT_NE(reach, nullptr);
    EXPECT_EQ(reach->Kind, KindAsteroidField);
    int perRace[RaceCount] = {};
    int ships = 0, rings = 0;
    for (UEntity* c = reach->FirstChild(); c; c = c->NextSibling()) {
        if (c->Kind != KindShip)
            continue;
        const int32_t race = static_cast<URaceEntity*>(c)->RaceId();
        // The one ship without a race is the ring that holds the star gate.
        if (race < 0) {
            const UShip* ring = static_cast<UShip*>(c);
            ASSERT_NE(ring->Class, nullptr);
            EXPECT_EQ(ring->Class->Key, std::string("class_gatering"));
            ++rings;
            continue;
        }
        ++ships;
        ++perRace[race];
    }
    EXPECT_EQ(rings, 1);
    EXPECT_GE(ships, 12);
    EXPECT_GE(perRace[0], 6);
    EXPECT_GE(perRace[2], 6);
    EXPECT_NE(reach->FindChildByKind(KindEffect), nullptr);
    EXPECT_NE(reach->FindChildByKind(KindObstacle), nullptr);
    UEntity* rocks = reach->FindChildByKind(KindAsteroidScene);
    ASSERT_NE(rocks, nullptr);
    EXPECT_GE(rocks->ChildCount(), 8);
    // Every asteroid field has its rocks: a field without a rock scene of its own makes one of rocks
    // of its rock classes (the defaults when it names none), which must be defined.
    EntityList fields;
    u->CollectDescendantsByKindCode(KindAsteroidField, fields);
    EXPECT_GE(fields.size(), 4u);
    for (UEntity* field : fields) {
        const UEntity* scene = field->FindChildByKind(KindAsteroidScene);
        ASSERT_NE(scene, nullptr) << field->EntityName.Key;
        EXPECT_GT(scene->ChildCount(), 0) << field->EntityName.Key << " has no rocks";
    }
    // Every objective of every mission has the text its panel and debriefing show (by the slot the
    // mission took at the load and the objective's number).
    TextTable.Clear();
    LoadTextFolders(0);
    // So has what the debriefing says of it ("_succ", "_fail"); and every device type its name and the
    // fleet screen's description ("devinf-").
    int objectives = 0;
    for (const UMission* mission : u->Missions)
        if (mission)
            for (const MissionObjective& objective : mission->Objectives) {
                ++objectives;
                const std::string key = "Objective_" + std::to_string(mission->Id) + "_" + std::to_string(objective.Id);
                for (const std::string& text : {key, key + "_succ", key + "_fail"})
                    EXPECT_NE(TextTable.FindOrNull(text.c_str()), nullptr) << text << " (" << mission->Name << ")";
            }
    EXPECT_GE(objectives, 8);
    int devices = 0;
    for (const UDeviceType& type : u->DeviceTypes)
        if (type.Defined()) {
            ++devices;
            for (const std::string& text : {std::string(type.Key), "devinf-" + std::string(type.Key)})
                EXPECT_NE(TextTable.FindOrNull(text.c_str()), nullptr) << text;
        }
    EXPECT_GE(devices, 15);
    // Every star system the description that the old galaxy screen's window shows beside its icon
    // (">" and the system's name key).
    EntityList systems;
    u->CollectDescendantsByKindCode(KindSystem, systems);
    EXPECT_GE(systems.size(), 5u);
    for (const UEntity* system : systems) {
        const std::string key = std::string(">") + system->DisplayName();
        EXPECT_NE(TextTable.FindOrNull(key.c_str()), nullptr) << key;
    }
    TextTable.Clear();
    UEntity* gate = u->FindObjectByName("Kessarine Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->Kind, KindGate);
    EXPECT_TRUE(u->HasTitle);
    EXPECT_FALSE(u->MainMenu.empty());
    float raceId = -1;
    EXPECT_TRUE(Constants::Find("race_korrath", raceId));
    EXPECT_EQ(raceId, 2.0f);

    Constants::Clear();
    PackChain = previous;
}
