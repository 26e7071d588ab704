// Persistent ships and their devices: slots (free, moved, carried, one-of-a-set), counts and shield
// components from files, the script properties, repair and rebuilding, fleets and stations that
// hear of their ships, and ships with devices written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/core/settings.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/places_fixture.h"

namespace {

class Ships : public PlacesTest {
protected:
    Ships()
    {
        // Device types the data set lacks: a shield with all five components and no hit points, two
        // support devices of the one-per-ship set 17, and the long-range drive.
        auto file = Chain.OpenText("universe\\extra.ini",
                                   "DEVICETYPE 400 Name \"dev_test_wideshield\" Category 2 Sets 40 ; "
                                   "Components 1 2 3 4 5 ; DEVICETYPE\n"
                                   "DEVICETYPE 401 Name \"dev_test_veil_a\" Category 4 Sets 17 70 ; HPmax 100 "
                                   "DEVICETYPE\n"
                                   "DEVICETYPE 402 Name \"dev_test_veil_b\" Category 4 Sets 17 70 ; DEVICETYPE\n"
                                   "DEVICETYPE 330 Name \"dev_test_longdrive\" Category 3 Sets 50 ; DEVICETYPE\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(U.get(), 0);
    }

    // A new ship of the class in the port.
    UShip* NewShip(int32_t shipClass, const char* name = "Test")
    {
        auto* s = new UShip();
        s->InitKind();
        s->SetKey(name);
        EXPECT_TRUE(s->SetShipClass(shipClass));
        s->SetParent(Port, 0);
        return s;
    }

    static int32_t TypeIn(const UShip& s, uint32_t slot)
    {
        const UDevice* d = s.SlotDevice(slot);
        return d && d->Type ? d->Type->Id : 0;
    }

    ULocation* Port = nullptr;
};

}  // namespace

TEST_F(Ships, DevicesFindSlotsAndMoveOthersToMakeRoom)
{
    // Class 2: slots 30/31, 30/31, 30, 40, 50, 60, 70. Type 1 is of set 30, type 2 of set 31.
    UShip* s = NewShip(2);
    EXPECT_TRUE(s->FitsSlot(1, 3));
    EXPECT_FALSE(s->FitsSlot(2, 3));
    EXPECT_FALSE(s->FitsSlot(1, 8)) << "beyond the class's slots";
    EXPECT_FALSE(s->FitsSlot(500, 1));
    ASSERT_NE(s->AddDevice(1, 0), nullptr);
    ASSERT_NE(s->AddDevice(1, 0), nullptr);
    EXPECT_EQ(TypeIn(*s, 1), 1);
    EXPECT_EQ(TypeIn(*s, 2), 1);
    // Type 2 fits only slots 1 and 2, both taken: the device of slot 1 moves on to slot 3.
    UDevice* arc = s->AddDevice(2, 0);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Index, 1u);
    EXPECT_EQ(TypeIn(*s, 3), 1);
    EXPECT_EQ(s->SlotDevice(3)->Index, 3u);
    EXPECT_EQ(s->FindFreeSlot(1, true), 0u);
    EXPECT_EQ(s->FindFreeSlot(1, false), 1u);
    // A carried weapon takes no slot; a type out of range makes no device.
    UDevice* shards = s->AddDevice(3, 0);
    ASSERT_NE(shards, nullptr);
    EXPECT_EQ(shards->Index, 0u);
    EXPECT_EQ(s->AddDevice(0, 0), nullptr);
    EXPECT_EQ(s->AddDevice(500, 0), nullptr);
    // Deleting a device frees its slot.
    delete s->SlotDevice(3);
    EXPECT_EQ(s->SlotDevice(3), nullptr);
    EXPECT_EQ(s->FindFreeSlot(1, true), 3u);
}

TEST_F(Ships, NoRoomForADeviceEndsTheProgramWithItsMessage)
{
    UShip* s = NewShip(4);  // slots 30 and 50
    EXPECT_EXIT(s->AddDevice(20, 1), ::testing::ExitedWithCode(3), "slot 1 is not suitable");
    ASSERT_NE(s->AddDevice(1, 0), nullptr);
    EXPECT_EXIT(s->AddDevice(1, 0), ::testing::ExitedWithCode(3), "Ship \"Test\": no suitable slot for device");
    EXPECT_EXIT(s->AddDevice(1, 1), ::testing::ExitedWithCode(3), "slot 1 is already used");
}

TEST_F(Ships, OneDeviceOfASetMayOnlyReplaceItsFellow)
{
    UShip* s = NewShip(2);
    EXPECT_TRUE(s->CanInstallDeviceType(401, 7));
    ASSERT_NE(s->AddDevice(401, 7), nullptr);
    EXPECT_FALSE(s->CanInstallDeviceType(402, 7)) << "a second device of set 17";
    EXPECT_TRUE(s->CanInstallInSlot(402, 7)) << "but it may take the first one's slot";
    EXPECT_FALSE(s->CanInstallInSlot(402, 6)) << "not another slot";
    EXPECT_FALSE(s->CanInstallInSlot(1, 1)) << "not a device of another set";
}

TEST_F(Ships, CountsAndShieldComponentsFromFiles)
{
    struct Case {
        const char* device;
        int32_t count;
        uint8_t components[6];
    };
    const Case cases[] = {
        {"Type 400 Count 135", 0, {0, 1, 0, 1, 0, 1}},
        {"Type 400 Count 105", 0, {0, 0, 0, 0, 0, 1}},  // a 0 digit ends the components
        {"Type 10 Count 32", 0, {0, 0, 1, 0, 0, 0}},  // only components of its type
        {"Type 400", 0, {0, 1, 1, 1, 1, 1}},  // no count: the type's components
        {"Type 1 Count 0", 0, {}},  // a count of 0 stays 0
        {"Type 1", -1, {}},  // no count: the full count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(ReadList(std::string("LoadInto \"Port\" SHIP Name \"S\" Class 2 DEVICE ") + c.device + " END END"),
                  "");
        auto* s = static_cast<UShip*>(U->FindObjectByName("S"));
        ASSERT_NE(s, nullptr);
        auto* d = static_cast<UDevice*>(s->FirstChild());
        ASSERT_TRUE(s->PrepareTree());
        EXPECT_EQ(d->Count, c.count < 0 ? d->FullCount : c.count);
        if (d->Type->Category == DeviceShield) {
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(d->ShieldComponents[i], c.components[i]) << "component " << i;
        }
        delete s;
    }
}

TEST_F(Ships, ScriptPropertiesClampAndNeverDivideByZero)
{
    UShip* s = NewShip(2);
    const float hp = s->HPmax();
    ASSERT_GT(hp, 0.0f);
    struct Case {
        const char* name;
        float set;
        float damage;
    };
    const Case cases[] = {{"damage", 150, hp}, {"damage", 50, hp / 2}, {"HP", -5, hp}, {"HP", hp + 1, 0}};
    for (const Case& c : cases) {
        s->SetVar(c.name, c.set);
        EXPECT_FLOAT_EQ(s->HullDamage, c.damage) << c.name << " " << c.set;
    }
    float v = -1;
    s->SetVar("behaviour", 0);
    s->GetVar("uship", v);
    EXPECT_EQ(v, 1.0f);
    s->SetVar("behaviour", 2);
    s->GetVar("uwreck", v);
    EXPECT_EQ(v, 1.0f);
    // Class 0 and device type 400 have no hit points: their damage reads 0.
    ASSERT_TRUE(s->SetShipClass(0));
    s->GetVar("damage", v);
    EXPECT_EQ(v, 0.0f);
    UShip* t = NewShip(2);
    UDevice* shield = t->AddDevice(400, 0);
    ASSERT_NE(shield, nullptr);
    shield->GetVar("damage", v);
    EXPECT_EQ(v, 0.0f);
    shield->GetVar("ushield", v);
    EXPECT_EQ(v, 1.0f);
    shield->GetVar("slot", v);
    EXPECT_EQ(v, float(shield->Index));
}

TEST_F(Ships, RepairSpendsResourcePointsAndRebuildingNamesTheShipAnew)
{
    Settings.Misc_DifficultyLevel = 1;  // ResourcePointRepair 40 per point
    UShip* s = NewShip(2, "Vane");
    s->Behaviour = BehaviourShip;
    s->HullDamage = 100.0f;
    s->HullDamLevels = {1.0f, 0.5f};
    s->AvailResourcePoints = 2;
    s->UpdateRepair();
    EXPECT_FLOAT_EQ(s->HullDamage, 20.0f);
    EXPECT_EQ(s->AvailResourcePoints, 0u);
    ASSERT_EQ(s->HullDamLevels.size(), 2u);
    EXPECT_FLOAT_EQ(s->HullDamLevels[0], 0.2f);
    EXPECT_TRUE(s->RepairDone);
    // A class that regrows its hull needs no points.
    UShip* spindle = NewShip(6);
    spindle->HullDamage = 500.0f;
    spindle->HullDamLevels = {1.0f};
    spindle->UpdateRepair();
    EXPECT_EQ(spindle->HullDamage, 0.0f);
    EXPECT_TRUE(spindle->HullDamLevels.empty());

    // Rebuilt twice: " C" after the name; the type's devices come back.
    ASSERT_TRUE(s->SetShipTypeById(2, true));
    s->DeleteDevices();
    for (const char* expected : {"Vane B", "Vane C"}) {
        s->Destroyed = 1;
        s->HullDamage = 10.0f;
        s->Resurrect();
        EXPECT_EQ(s->EntityName.Text, expected);
        EXPECT_FALSE(s->Destroyed);
        EXPECT_EQ(s->HullDamage, 0.0f);
        EXPECT_NE(s->SlotDevice(1), nullptr);
    }
    // A rebuild ship type replaces the type.
    s->Destroyed = 1;
    s->RebuildShipType = 1;
    s->Resurrect();
    EXPECT_EQ(s->ShipType->Id, 1);
    EXPECT_EQ(s->RebuildShipType, 0);
}

TEST_F(Ships, RepairAllRefillsTheDevicesOfShipsThatCanBeRepaired)
{
    // A class that regrows its hull: the damage goes and every device is refilled.
    UShip* spindle = NewShip(6);
    spindle->HullDamage = 300.0f;
    UDevice* gun = spindle->AddDevice(2, 0);
    ASSERT_NE(gun, nullptr);
    gun->Count = 0;
    gun->Damage = 5.0f;
    spindle->RepairAll();
    EXPECT_EQ(spindle->HullDamage, 0.0f);
    EXPECT_EQ(gun->Count, gun->FullCount);
    EXPECT_EQ(gun->Damage, 0.0f);
    EXPECT_TRUE(spindle->RepairDone);
    // Without resource points nor a regrowing hull nothing is repaired.
    UShip* plain = NewShip(2);
    plain->Behaviour = BehaviourShip;
    plain->HullDamage = 50.0f;
    UDevice* lance = plain->AddDevice(1, 0);
    lance->Count = 0;
    plain->RepairAll();
    EXPECT_EQ(plain->HullDamage, 50.0f);
    EXPECT_EQ(lance->Count, 0);
    EXPECT_TRUE(plain->RepairDone);
    // Counts stay within 0..full.
    lance->AddCount(-5);
    EXPECT_EQ(lance->Count, 0);
    lance->AddCount(1000);
    EXPECT_EQ(lance->Count, lance->FullCount);
    lance->Count = 0;
    lance->AddCount(0);
    EXPECT_EQ(lance->Count, lance->FullCount) << "0 refills";
}

TEST_F(Ships, FleetsAndStationsHearOfTheirShips)
{
    ASSERT_EQ(ReadList("LoadInto \"Port\" FLEET Name \"Wing\" Race 2 "
                       "SHIP Name \"Skiff\" Class 4 END SHIP Name \"Hauler\" ShipType 5 END END "
                       "STATION Name \"Dock\" Race 3 SHIP Name \"Core\" StationMain Class 6 END END"),
              "");
    auto* wing = static_cast<UFleet*>(U->FindObjectByName("Wing"));
    auto* skiff = static_cast<UShip*>(U->FindObjectByName("Skiff"));
    EXPECT_EQ(skiff->RaceId(), 2) << "a ship takes its fleet's race";
    EXPECT_TRUE(wing->ShortRange);
    // A long-range drive aboard makes the fleet long-range, unless a short-range class is in it.
    auto* hauler = static_cast<UShip*>(U->FindObjectByName("Hauler"));
    UShip* runner = NewShip(2, "Runner");
    runner->SetParent(wing, 0);
    ASSERT_NE(runner->AddDevice(330, 0), nullptr);
    delete skiff;
    EXPECT_FALSE(wing->ShortRange) << "recomputed when a ship leaves";
    wing->SetRace(1);
    EXPECT_EQ(hauler->RaceId(), 1);
    float v = 0;
    wing->GetVar("ufleet", v);
    EXPECT_EQ(v, 1.0f);

    auto* dock = static_cast<UStation*>(U->FindObjectByName("Dock"));
    auto* core = static_cast<UShip*>(U->FindObjectByName("Core"));
    EXPECT_EQ(dock->MainShip, core);
    EXPECT_EQ(core->RaceId(), 3);
    dock->SetRace(1);
    EXPECT_EQ(core->RaceId(), 1);
    core->GetVar("station", v);
    EXPECT_NE(v, 0.0f);
    core->SetParent(Port, 0);
    EXPECT_EQ(dock->MainShip, nullptr);
    EXPECT_FALSE(core->StationMain);
    // Deleting a fleet or station deletes its ships.
    delete wing;
    EXPECT_EQ(U->FindObjectByName("Hauler"), nullptr);
}

TEST_F(Ships, ShipsWithDevicesAreWrittenAndReadBack)
{
    ASSERT_EQ(ReadList("LoadInto \"Port\" SHIP Name \"Keel\" Race 1 ShipType 2 Rebuild 1 HPrecent 90 "
                       "ReprDevTypes 2 3 ; AvailResourcePoints 7 HullDamLevels 3 0.25 0.5 0.75 Color 1 0.5 0 "
                       "DEVICE Type 3 Count 5 HPrecent 12 RepairPriority 3 Active END "
                       "DEVICE Type 1 Index 3 END END"),
              "");
    auto* keel = static_cast<UShip*>(U->FindObjectByName("Keel"));
    ASSERT_NE(keel, nullptr);
    const std::string once = Written(*keel);
    delete keel;
    ASSERT_EQ(ReadList("LoadInto \"Port\" " + once), "") << once;
    keel = static_cast<UShip*>(U->FindObjectByName("Keel"));
    ASSERT_NE(keel, nullptr);
    EXPECT_EQ(keel->EntityName.Text, "Keel B");
    EXPECT_EQ(keel->RaceId(), 1);
    EXPECT_EQ(keel->ShipType->Id, 2);
    EXPECT_EQ(keel->Class->Id, 2);
    EXPECT_FLOAT_EQ(keel->HullDamage, 90.0f);
    EXPECT_EQ(keel->AvailResourcePoints, 7u);
    ASSERT_EQ(keel->HullDamLevels.size(), 3u);
    EXPECT_FLOAT_EQ(keel->HullDamLevels[2], 0.75f);
    ASSERT_TRUE(keel->ReprDevTypes);
    EXPECT_TRUE(keel->ReprDevTypes[2] && keel->ReprDevTypes[3] && !keel->ReprDevTypes[1]);
    EXPECT_TRUE(keel->HasColor);
    // The type's devices in their slots, the file's own in slot 3, the carried weapon in none.
    const int32_t slots[] = {0, 1, 2, 1, 10, 20, 30, 31, 32};
    for (uint32_t slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(TypeIn(*keel, slot), slots[slot]) << "slot " << slot;
    UDevice* shards = nullptr;
    for (UEntity* e = keel->FirstChild(); e; e = e->NextSibling())
        if (static_cast<UDevice*>(e)->Type->Id == 3)
            shards = static_cast<UDevice*>(e);
    ASSERT_NE(shards, nullptr);
    EXPECT_EQ(shards->Index, 0u);
    EXPECT_EQ(shards->Count, 5);
    EXPECT_FLOAT_EQ(shards->Damage, 12.0f);
    EXPECT_EQ(shards->RepairPriority, 3);
    EXPECT_TRUE(shards->Active);
    EXPECT_TRUE(keel->SlotDevice(1)->FromShipType);
    EXPECT_TRUE(keel->SlotDevice(8)->FromShipTypeDef);
    EXPECT_EQ(Written(*keel), once);
}

// Counts and behaviours at the ends of their range, and negative ones, are written so that they read back.
TEST_F(Ships, ExtremeAndNegativeCountsAndBehavioursReadBack)
{
    struct Case {
        int32_t count;
        int32_t behaviour;
    };
    for (const Case c : {Case{2147483647, -1}, Case{-3, 7}, Case{-2147483647 - 1, 2147483647}}) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.behaviour));
        ASSERT_EQ(ReadList("LoadInto \"Port\" SHIP Name \"Far\" Class 2 Behaviour " + std::to_string(c.behaviour) +
                           " DEVICE Type 3 Count " + std::to_string(c.count) + " END END"),
                  "");
        auto* far = static_cast<UShip*>(U->FindObjectByName("Far"));
        ASSERT_NE(far, nullptr);
        auto* d = static_cast<UDevice*>(far->FirstChild());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Count, c.count);
        EXPECT_EQ(far->Behaviour, c.behaviour);
        const std::string once = Written(*far);
        delete far;
        ASSERT_EQ(ReadList("LoadInto \"Port\" " + once), "") << once;
        far = static_cast<UShip*>(U->FindObjectByName("Far"));
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(static_cast<UDevice*>(far->FirstChild())->Count, c.count) << once;
        EXPECT_EQ(far->Behaviour, c.behaviour) << once;
        delete far;
    }
}

// A damage that is not a number changes nothing, on a ship or on a device.
TEST_F(Ships, ANotANumberDamageIsNotStored)
{
    UShip* s = NewShip(2);
    s->SetVar("damage", 50);
    const float before = s->HullDamage;
    s->SetVar("damage", NAN);
    EXPECT_EQ(s->HullDamage, before);
    s->SetVar("HP", NAN);
    EXPECT_EQ(s->HullDamage, before);
    UDevice* d = s->AddDevice(401, 0);
    ASSERT_NE(d, nullptr);
    d->SetVar("damage", 25);
    const float deviceBefore = d->Damage;
    d->SetVar("damage", NAN);
    EXPECT_EQ(d->Damage, deviceBefore);
}

// Repair takes the points it needs at once: a ship with every resource point there is (a file's -1)
// and a large damage is repaired without counting the points off one by one.
TEST_F(Ships, RepairWithEveryResourcePointIsImmediate)
{
    Settings.Misc_DifficultyLevel = 1;  // ResourcePointRepair 40 per point
    ASSERT_EQ(ReadList("LoadInto \"Port\" SHIP Name \"Rich\" Class 2 AvailResourcePoints -1 END"), "");
    auto* s = static_cast<UShip*>(U->FindObjectByName("Rich"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AvailResourcePoints, 4294967295u);
    s->Behaviour = BehaviourShip;
    s->HullDamage = 4.0e10f;
    s->UpdateRepair();
    EXPECT_EQ(s->HullDamage, 0.0f);
    EXPECT_EQ(s->AvailResourcePoints, 4294967295u - 1000000000u);
    // Points that run out first leave the rest of the damage.
    s->RepairDone = 0;
    s->HullDamage = 1000.0f;
    s->AvailResourcePoints = 3;
    s->UpdateRepair();
    EXPECT_FLOAT_EQ(s->HullDamage, 880.0f);
    EXPECT_EQ(s->AvailResourcePoints, 0u);
}
