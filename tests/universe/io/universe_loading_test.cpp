// The universe's start-up load of the data set: the galaxy's star systems, bodies, places, fleets,
// ships and the gate network stand where their files put them, with the values their files leave
// out derived (worked out by hand from the files).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/celestial.h"
#include "universe/entities/device.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

namespace {

class DataSetUniverse : public ::testing::Test {
protected:
    void SetUp() override
    {
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        Previous = PackChain;
        PackChain = &Pack;
        Constants::Clear();
        cDialogManager::ClearDefinitions();  // the definition files define them afresh
        TextTable.Clear();
        LoadTextFolders(0);
        StartUpScripts();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        ASSERT_TRUE(U->Load());
        U->UpdateTree();
    }
    void TearDown() override
    {
        U.reset();
        TextTable.Clear();
        Constants::Clear();
        PackChain = Previous;
    }
    // The entity of that name; a missing one fails the test at once.
    UEntity& Named(const char* name)
    {
        UEntity* e = U->FindObjectByName(name);
        if (!e)
            throw std::runtime_error(std::string("no entity named ") + name);
        return *e;
    }
    template <class T> T& As(const char* name, int32_t kind)
    {
        UEntity& e = Named(name);
        EXPECT_EQ(e.Kind, kind) << name;
        return static_cast<T&>(e);
    }

    PackFile Pack;
    PackFile* Previous = nullptr;
    files_test::CatchInputErrors Catcher;
    std::unique_ptr<Universe> U;
};

}  // namespace

TEST_F(DataSetUniverse, EveryObjectStandsUnderItsParent)
{
    struct Row {
        const char* name;
        int32_t kind;
        const char* parent;
    };
    // The First Watch's Swift Reed stands in the player's fleet: the story's GameStart takes it there.
    const Row rows[] = {
        {"sys_velmora", KindSystem, "Universe"},     {"Velmora", KindCelestial, "sys_velmora"},
        {"Tessaly", KindCelestial, "Velmora"},       {"Quill", KindCelestial, "Tessaly"},
        {"Tessaly Dock", KindStation, "Tessaly"},    {"First Watch", KindFleet, "Tessaly"},
        {"Quiet Harbour", KindShip, "First Watch"},  {"Velmora Drift", KindAsteroidField, "Velmora"},
        {"Orrin Beacon", KindNavPoint, "Orrin"},     {"Kess Prime", KindCelestial, "Kessarine"},
        {"Bastion Kest", KindStation, "Kess Prime"}, {"Ember Claw", KindFleet, "Kessarine"},
        {"Wandering Sliver", KindCelestial, "Ayl"},  {"Ayl Rook", KindCelestial, "Ayl Tarn"},
        {"Silent Tern", KindSpyProbe, "Ayl"},        {"Spindle Root", KindStation, "Dromund Belt"},
        {"Rime Beta", KindCelestial, "Rime"},        {"Harrow Waypoint", KindNavPoint, "Harrow"},
        {"hub_weave", KindUlvax, "Universe"},        {"Velmora Gate", KindGate, "Tessaly"},
        {"Harrow Gate", KindGate, "Harrow Deep"},    {"Swift Reed", KindShip, "fleet_Player"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UEntity& e = Named(row.name);
        EXPECT_EQ(e.Kind, row.kind);
        ASSERT_NE(e.Parent(), nullptr);
        EXPECT_EQ(e.Parent()->EntityName.Key, row.parent);
        EXPECT_TRUE(e.FromSystem) << "read from the systems' and hubs' files";
    }
    EntityList systems;
    Universe::ForEachObject(U.get(), KindSystem, systems);
    EXPECT_EQ(systems.size(), 6u);
    for (UEntity* s : systems) {
        auto* system = static_cast<USystem*>(s);
        EXPECT_EQ(system->Parent(), U.get());
        EXPECT_TRUE(system->HasCelestials());
        // The file's path as the folder search found it.
        EXPECT_EQ(system->FileName.rfind("universe\\systems\\", 0), 0u) << system->FileName;
    }
    EXPECT_EQ(As<USystem>("sys_velmora", KindSystem).FileName, "universe\\systems\\velmora.system");
}

TEST_F(DataSetUniverse, BodiesDeriveMassGravityAndPeriods)
{
    struct Row {
        const char* name;
        float mass, gravity, period;  // Earth masses, Earth gravities, days
    };
    // Mass 0.5 r^3 and gravity mass / r^2 with r the radius in Earth radii (km x 0.00015678896);
    // periods sqrt(a^3 / (parent mass x 3.003003e-6)) years.
    const Row rows[] = {
        {"Tessaly", 0.5f, 0.5f, 365.25f},  // radius 6378 km, 1 AU around a sun of 333000
        {"Quill", 0.0094681f, 0.13327f, 38.835f},  // 1700 km, 0.00257 AU around Tessaly
        {"Kess Prime", 0.5f * std::pow(5100 * 0.00015678896f, 3.0f), 0.5f * 5100 * 0.00015678896f, 591.549f},
        {"Wandering Sliver", 0.5f * std::pow(8 * 0.00015678896f, 3.0f), 0.5f * 8 * 0.00015678896f,
         9104.48f},  // pericenter 0.4 AU, e 0.93: a = 5.714 AU around a sun of 100000
        {"Gorrow", 95.0f, 1.14878f, 0.0f},  // mass given; period below
        {"Orrin", 689.750f, 5.56601f, 4331.07f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& c = As<UCelestial>(row.name, KindCelestial);
        EXPECT_NEAR(c.Mass, row.mass, row.mass * 1e-3f);
        EXPECT_NEAR(c.Gravity, row.gravity, row.gravity * 1e-3f);
        if (row.period > 0.0f) {
            EXPECT_NEAR(c.Orbit.Period, row.period, row.period * 1e-4f);
        }
    }
    // Suns keep their given mass (or the sun's default) and size, or derive the size from the radius.
    EXPECT_FLOAT_EQ(As<UCelestial>("Velmora", KindCelestial).Mass, 333000.0f);
    EXPECT_NEAR(As<UCelestial>("Kessarine", KindCelestial).Size, 1.0344828f, 1e-5f);
    EXPECT_FLOAT_EQ(As<UCelestial>("Pellucid", KindCelestial).Size, 1.8f);
    // "RotationPeriod 24" (hours) is one day.
    EXPECT_FLOAT_EQ(As<UCelestial>("Tessaly", KindCelestial).Spin.Period, 1.0f);
    // Every body stands where its orbit puts it at the displayed time: Quill circles Tessaly.
    auto& quill = As<UCelestial>("Quill", KindCelestial);
    auto& tessaly = As<UCelestial>("Tessaly", KindCelestial);
    const Vec3 d = {quill.AbsPosition.x - tessaly.AbsPosition.x, quill.AbsPosition.y - tessaly.AbsPosition.y,
                    quill.AbsPosition.z - tessaly.AbsPosition.z};
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.00257f, 1e-6f);
}

TEST_F(DataSetUniverse, PlacesShowLabelsAndNamesByDetectionLevel)
{
    struct Row {
        const char* name;
        const char* shown;
    };
    const Row rows[] = {
        {"Tessaly", "Tessaly"},  // level 4: its name
        {"Velmora Drift", "Natural object"},  // level 2, not owned
        {"Ember Claw", "Alien activity"},  // level 2, owned
        {"Silent Tern", "Anomaly"},  // level 1
        {"Velmora Gate", "The Weave"},  // a gate shows its hub's name
        {"Orrin", "Orrin"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(static_cast<ULocation&>(Named(row.name)).MapName(), row.shown) << row.name;
    // Level 3 with a race: the race's name before the label.
    // A gate's script name is its hub's name at any level; its displayed name is its own key.
    EXPECT_STREQ(Named("Velmora Gate").Name(), "The Weave");
    EXPECT_STREQ(Named("Velmora Gate").DisplayName(), "Velmora Gate");
    EXPECT_EQ(std::string(static_cast<ULocation&>(Named("Bastion Kest")).MapName()),
              std::string(U->Races[2].Text) + " Station");
    EXPECT_EQ(As<UCelestial>("Orrin", KindCelestial).Category(), 6);  // ringed
    EXPECT_STREQ(LocationLabel(As<UCelestial>("Orrin", KindCelestial).Category()), "Ringed planet");
}

TEST_F(DataSetUniverse, FleetsStationsAndShipsCarryTheirDevices)
{
    auto& fleet = As<UFleet>("First Watch", KindFleet);
    EXPECT_EQ(fleet.RaceId(), 1);
    EXPECT_TRUE(fleet.ShortRange) << "no long-range drive aboard";
    auto& harbour = As<UShip>("Quiet Harbour", KindShip);
    EXPECT_EQ(harbour.RaceId(), 1) << "a ship takes its fleet's race";
    ASSERT_NE(harbour.ShipType, nullptr);
    EXPECT_EQ(harbour.ShipType->Id, 2);
    EXPECT_FLOAT_EQ(harbour.HullDamage, 120.0f);
    // The type's devices fill slots 1, 2 and 4..7; the file's own device takes the free slot 3.
    ASSERT_NE(harbour.SlotDevice(3), nullptr);
    EXPECT_EQ(harbour.SlotDevice(3)->Type->Id, 1);
    EXPECT_EQ(harbour.SlotDevice(3)->RepairPriority, 2);
    EXPECT_EQ(harbour.SlotDevice(3)->Count, 1);
    for (uint32_t slot = 1; slot <= 7; ++slot)
        EXPECT_NE(harbour.SlotDevice(slot), nullptr) << slot;

    auto& dock = As<UStation>("Tessaly Dock", KindStation);
    ASSERT_NE(dock.MainShip, nullptr);
    EXPECT_EQ(dock.MainShip->Parent(), &dock);
    EXPECT_EQ(dock.MainShip->Behaviour, 3);
    EXPECT_EQ(dock.MainShip->RaceId(), -1) << "only a plain ship (behaviour 0) takes its station's race";
    auto& root = As<UStation>("Spindle Root", KindStation);
    ASSERT_NE(root.MainShip, nullptr);
    EXPECT_EQ(root.MainShip->RaceId(), 3) << "the station's race";
    // "Devices D": the class's default devices.
    EntityList devices;
    dock.MainShip->CollectChildrenByKindCode(KindDevice, devices);
    EXPECT_EQ(devices.size(), size_t(U->ShipClasses[5].DefDeviceCount));

    // A carried weapon takes no slot.
    auto& tally = As<UShip>("Red Tally", KindShip);
    UEntity* shards = tally.FirstChild();
    ASSERT_NE(shards, nullptr);
    EXPECT_EQ(static_cast<UDevice*>(shards)->Type->Id, 3);
    EXPECT_EQ(shards->Index, 0u);
    EXPECT_EQ(static_cast<UDevice*>(shards)->Count, 12);
}

TEST_F(DataSetUniverse, TheGateNetworkJoinsTheSystems)
{
    auto& hub = As<UUlvax>("hub_weave", KindUlvax);
    EXPECT_FLOAT_EQ(hub.Gravity, 0.6f);
    EXPECT_FLOAT_EQ(hub.Damaging, 0.05f);
    ASSERT_EQ(hub.Gates.size(), 6u);
    const char* places[] = {"Tessaly", "Kess Prime", "Ayl Tarn", "Dromund Belt", "Rime", "Harrow Deep"};
    const char* systems[] = {"sys_velmora", "sys_kessarine", "sys_ayl", "sys_dromund", "sys_pellucid", "sys_harrow"};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(places[i]);
        UGate* gate = hub.Gates[i];
        EXPECT_EQ(gate->Hub, &hub);
        ASSERT_NE(gate->Parent(), nullptr);
        EXPECT_EQ(gate->Parent()->EntityName.Key, places[i]);
        ASSERT_NE(gate->System, nullptr);
        EXPECT_EQ(gate->System->EntityName.Key, systems[i]);
    }
    UGate* harrow = hub.Gates[5];
    EXPECT_TRUE(harrow->Locked);
    EXPECT_EQ(harrow->LockableBy[0], 1);
    EXPECT_EQ(harrow->UnlockableBy[1], 2);
    EXPECT_EQ(harrow->LockTick, 40u);
    EXPECT_TRUE(hub.Gates[0]->LeadsToUlvax);
}

// The start-up load's own files in a small campaign: the crew list, star systems and gate networks,
// which a modification does not read (except the star systems; the story's depot stands in both); a
// missing crew list fails the load
// and a broken star system is an input error of its file.
TEST(UniverseLoad, ModificationsReadTheirSystemsButNotTheCrewListOrHubs)
{
    files_test::LooseChain chain("universe_load_modification");
    for (const char* path :
         {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
          "universe\\tactics\\tacticstypes.ini", "universe\\tactics\\warnings.ini",
          "universe\\strategy\\strategytypes.ini", "universe\\main.ini"})
        chain.Write(path, "");
    chain.Write("universe\\strategy\\npcs.ini", "LOCATION Name \"FromCrewList\" END");
    chain.Write("universe\\systems\\one.system", "Name \"SysOne\" CELESTIAL Name \"Star\" Type 1 END");
    chain.Write("universe\\ulvaxii\\knot.ulvax", "Name \"Knot\" GATE Parent \"Star\" END");
    files_test::CatchInputErrors catcher;
    struct Case {
        bool modification;
        const char* names;
    };
    for (const Case c : {Case{false, "FromCrewList SysOne Knot StoryDepot"}, Case{true, "SysOne StoryDepot"}}) {
        SCOPED_TRACE(c.modification ? "with a modification" : "without");
        Constants::Clear();
        if (c.modification) {
            chain.Pack.Mod = new PackFile;
            chain.Pack.Mod->Open(nullptr, "ulvax");
            chain.Pack.Mod->Folder = ulvax::test::ScratchDir("universe_load_mod_pack").string();
        }
        auto u = std::make_unique<Universe>();
        TheUniverse = u.get();
        ASSERT_TRUE(u->Load());
        std::string names;
        for (UEntity* e = u->FirstChild(); e; e = e->NextSibling())
            names += (names.empty() ? "" : " ") + e->EntityName.Key;
        EXPECT_EQ(names, c.names);
    }
    delete chain.Pack.Mod;
    chain.Pack.Mod = nullptr;

    chain.Write("universe\\systems\\two.system", "Name \"SysTwo\" CELESTIAL Name \"Bad\" Type 1 Frobnicate END");
    Constants::Clear();
    auto u = std::make_unique<Universe>();
    TheUniverse = u.get();
    try {
        u->Load();
        ADD_FAILURE() << "no input error";
    } catch (const files_test::InputErrorThrown& e) {
        const std::string report = e.what();
        EXPECT_NE(report.find("two.system"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: 1"), std::string::npos) << report;
        EXPECT_NE(report.find("Invalid keyword"), std::string::npos) << report;
    }
    EXPECT_EQ(u->FindObjectByName("SysTwo"), nullptr) << "the broken system is not left half-read";

    std::filesystem::remove(chain.Dir / "universe" / "systems" / "two.system");
    std::filesystem::remove(chain.Dir / "universe" / "strategy" / "npcs.ini");
    Constants::Clear();
    u = std::make_unique<Universe>();
    TheUniverse = u.get();
    EXPECT_FALSE(u->Load()) << "the crew list is required";
    u.reset();
    Constants::Clear();
}
