// Tactical devices: the damage condition with its hysteresis, damage limits, engines switching each
// other off, repair priorities, maneuver devices, the lost-device warnings, script properties and
// the state block.
#include <string>
#include <vector>

#include "../tactical_fixture.h"
#include "basic/files/out_file.h"
#include "tactical/warnings/warning_queue.h"

namespace {

// Exercises tactical devices by building small ships from device type numbers, setting fields on a
// device or its UDev by hand, calling the method under test and comparing the state that results.
// ShipWith adds the types to a universe ship before the tactical ship is made from it, and the
// tests rely on finding them in ship->Devices in the order given. Warnings travel through the
// ShipWarnings hook to Record, which appends them to Raised; the tests share that list, so the
// fixture empties it. Tests that call Update set Scene->EnergyTick first. A derived fixture swaps
// in a weapon factory that makes launchers recognisable.
std::vector<int32_t> Raised;
void Record(TShip*, int32_t number) { Raised.push_back(number); }

class TacDevices : public TacticalTest {
protected:
    TacDevices()
    {
        Raised.clear();
        ShipWarnings = Record;
        // A test hull with room for three engines, two weapons and five systems.
        auto file =
            Chain.OpenText("universe\\testhull.ini", "SHIPCLASS 9 Name \"class_testhull\" Mesh \"ships\\lancer\" "
                                                     "HPmax 1000 Slots 50 50 50 30/31 30/31 40 60 70 70 70 ; "
                                                     "SHIPCLASS\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
    }
    // Pairs with the constructor: without it Record would stay hooked up after the fixture is gone
    // and go on filling Raised.
    ~TacDevices() override { ShipWarnings = nullptr; }

    // A ship of the test hull with the devices of the given types.
    TShip* ShipWith(const std::vector<int32_t>& types, int32_t race = 0)
    {
        // A null from AddDevice is reported with its type number but does not stop the building,
        // so later checks may fail as a consequence.
        UShip* u = NewUShip(9, race);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        return ModelessShip(u);
    }
    // Index 0 is the first device. A list shorter than n + 1 gives null, because the walk stops as
    // soon as d runs out.
    static TDevice* Nth(TShip* ship, int n)
    {
        TDevice* d = ship->Devices.First;
        while (n-- > 0 && d)
            d = d->Next;
        return d;
    }
};

TEST_F(TacDevices, ConditionFollowsDamageWithHysteresis)
{
    // Both limits are fractions of HPmax. Between 0.3 and 0.5 the condition depends on where the
    // device came from, which is why the steps below form one sequence.
    U->EnergySystem.DevDisableLimit = 0.5f;
    U->EnergySystem.DevReactivateLimit = 0.3f;
    TShip* ship = ShipWith({20});
    TDevice* d = ship->Devices.First;
    const float hp = d->Type()->HPmax;
    struct Step {
        float Damage;  // fraction of HPmax
        int32_t Condition;
    };
    // Each row starts from the condition the row before left. After 0.6 gives 1, damage of 0.4 and
    // 0.31 keeps 1 until 0.29 falls below the lower limit. From 2, damage of 0.6 still keeps 2,
    // and 0.2 leads straight back to 0 without passing through 1.
    const Step steps[] = {{0.45f, 0}, {0.6f, 1}, {0.4f, 1}, {0.31f, 1}, {0.29f, 0}, {0.9999f, 1},
                          {1.0f, 2},  {0.6f, 2}, {0.2f, 0}, {0.55f, 1}, {1.0f, 2}};
    for (const Step& s : steps) {
        d->UDev->Damage = s.Damage * hp;
        d->UpdateCondition();
        EXPECT_EQ(d->Condition, s.Condition) << "damage " << s.Damage;
    }
    // Reaching full damage clears every race's target mark; working again clears the scored flag.
    d->UDev->Damage = 0.0f;
    // The last step left the condition at 2, so the device has to work again before the marks are
    // set; otherwise full damage would bring no change of condition.
    d->UpdateCondition();
    d->Targeted[4] = 1;
    d->DisabCounted = 1;
    d->UDev->Damage = hp;
    d->UpdateCondition();
    EXPECT_EQ(d->Targeted[4], 0);
    d->UDev->Damage = 0.0f;
    d->UpdateCondition();
    EXPECT_EQ(d->DisabCounted, 0);
}

// SetDamage clamps to 0 and HPmax: twice HPmax is stored as HPmax and -5 as 0. On a regenerating
// hull the upper bound is 0.99 of HPmax, which UpdateCondition does not take for destroyed.
TEST_F(TacDevices, DamageStaysBelowFullOnRegeneratingHulls)
{
    TShip* plain = ShipWith({30});
    TDevice* d = plain->Devices.First;
    const float hp = d->Type()->HPmax;
    d->SetDamage(hp * 2);
    EXPECT_EQ(d->UDev->Damage, hp);
    d->SetDamage(-5);
    EXPECT_EQ(d->UDev->Damage, 0.0f);
    // The calls above changed the damage, so the flag is cleared to see the effect of the next
    // call alone. The damage is already 0 there.
    d->DamageDirty = 0;
    d->SetDamage(0.0f);
    EXPECT_EQ(d->DamageDirty, 0) << "an unchanged value is not marked";

    // Built by hand because ShipWith uses the test hull, class 9.
    UShip* u = NewUShip(6, 0);  // the spindle regenerates its hull
    u->AddDevice(30, 0);
    TDevice* r = ModelessShip(u)->Devices.First;
    r->SetDamage(hp);
    EXPECT_FLOAT_EQ(r->UDev->Damage, 0.99f * hp);
    r->UpdateCondition();
    EXPECT_NE(r->Condition, DeviceDestroyed);
}

// Switching on the second engine turns the first off, makes the second the EngineDevice and
// remembers the first in LatestEngine. The jump engine answers false and stays off; what it leaves
// behind is MicroJumpRequested, and the running engine keeps its place.
TEST_F(TacDevices, ASecondEngineSwitchesTheFirstOffAndJumpEnginesNeverStayOn)
{
    TShip* ship = ShipWith({20, 21, 22});
    auto* first = static_cast<TEngine*>(Nth(ship, 0));
    auto* second = static_cast<TEngine*>(Nth(ship, 1));
    auto* jump = static_cast<TEngine*>(Nth(ship, 2));
    EXPECT_TRUE(first->SetActive(true, false));
    EXPECT_EQ(ship->EngineDevice, first);
    EXPECT_TRUE(second->SetActive(true, false));
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(ship->EngineDevice, second);
    EXPECT_EQ(ship->LatestEngine, first);

    ship->MicroJumpOuter = 100.0f;
    ship->Energy.ReserveTotal = 100.0f;
    EXPECT_FALSE(jump->SetActive(true, false));
    EXPECT_FALSE(jump->IsActive());
    EXPECT_EQ(ship->MicroJumpRequested, 1);
    EXPECT_EQ(ship->EngineDevice, second);

    // A damaged or disabled engine does not switch on.
    second->SetActive(false, false);
    first->Condition = DeviceDisabled;
    EXPECT_FALSE(first->SetActive(true, false));
    // Restored so that the refusal after SetEnabled has that call as its one cause.
    first->Condition = DeviceWorking;
    first->SetEnabled(false, false);
    EXPECT_FALSE(first->SetActive(true, false));
}

TEST_F(TacDevices, RepairPrioritiesAreOneTwoOrThree)
{
    TDevice* d = ShipWith({30})->Devices.First;
    // Values below 1 are stored as 1 and values above 3 as 3, so 0 and -4 give 1 and 7 gives 3.
    for (const auto& [given, stored] :
         std::vector<std::pair<int, int>>{{0, 1}, {-4, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}}) {
        d->SetRepairPriority(given, false);
        EXPECT_EQ(d->UDev->RepairPriority, stored) << given;
    }
}

TEST_F(TacDevices, RepairNeedsARepairableDamagedDevice)
{
    TShip* ship = ShipWith({30});
    TDevice* d = ship->Devices.First;
    // Written to the device type, not to the device, before the first check, so that the refusal
    // there comes from the missing damage.
    d->Type()->RepairHP = 5.0f;
    EXPECT_FALSE(d->CanRepair()) << "undamaged";
    d->SetDamage(100.0f);
    EXPECT_TRUE(d->CanRepair());
    d->RepairDisabTime = 1.0f;
    EXPECT_FALSE(d->CanRepair());
    d->RepairDisabTime = 0.0f;
    Scene->RepairFactor[0] = 2.0f;
    // The 10 given is multiplied by the factor 2: 20 points come off the 100, leaving 80.
    d->Repair(10.0f);
    EXPECT_EQ(d->UDev->Damage, 80.0f);
    EXPECT_EQ(d->Repairing, 2);
    EXPECT_FLOAT_EQ(ship->RepairCounter, 0.2f);
    EXPECT_FLOAT_EQ(ship->CrewPoints[2], 0.2f) << "the repair skill's points grow with the work";
    // UpdateCondition is not called here; full damage must be enough for CanRepair to refuse.
    d->SetDamage(d->Type()->HPmax);
    EXPECT_FALSE(d->CanRepair()) << "destroyed";
}

TEST_F(TacDevices, ManeuverDevicesSwitchOffOutsideTheirManeuver)
{
    TShip* ship = ShipWith({30});
    TDevice* d = ship->Devices.First;
    d->Type()->Maneuver = 3;
    ship->SObject::Enabled = true;
    ship->State.Maneuver = 3;
    ASSERT_TRUE(d->IsActive());
    // Both updates run with the tick set, so the change of State.Maneuver from 3 to 0 is what
    // switches the device off.
    Scene->EnergyTick = 1;
    d->Update(0.5f);
    EXPECT_TRUE(d->IsActive());
    ship->State.Maneuver = 0;
    d->Update(0.5f);
    EXPECT_FALSE(d->IsActive());
}

// The expected lists are compared in order, so an active lone weapon must raise 17 before 16. An
// engine lost with another left raises 20, the last engine 21.
TEST_F(TacDevices, LosingTheLastWorkingWeaponRaisesOnlyThatWarning)
{
    struct Case {
        std::vector<int32_t> Types;  // the first is lost
        bool Active;
        std::vector<int32_t> Warnings;
    };
    // Type 1 serves purposes 1 and 2, type 2 and 3 cover others (see the data set).
    const Case cases[] = {
        {{1}, false, {17}}, {{1}, true, {17, 16}},  {{10}, true, {19}},
        {{20}, true, {21}}, {{20, 21}, true, {20}}, {{33}, true, {}},
    };
    for (const Case& c : cases) {
        // The fixture empties the list once per test, not per case.
        Raised.clear();
        TShip* ship = ShipWith(c.Types);
        // Called while the device still works, so that the loss comes after it.
        ship->SyncWarningQueue();
        TDevice* lost = ship->Devices.First;
        // Written directly, since SetActive has effects of its own, such as switching another
        // engine off.
        lost->UDev->Active = c.Active;
        lost->Condition = DeviceDestroyed;
        lost->WarnDeviceLost();
        EXPECT_EQ(Raised, c.Warnings) << "device type " << c.Types[0];
    }
}

// Property names ignore case: "SHIELD" is found, and a value set as "Damage" is read as "damage".
// GetProperty answers false for a property that does not fit the device, as "shield" on the
// reactor.
TEST_F(TacDevices, ScriptPropertiesReadAndSetTheDevice)
{
    TShip* ship = ShipWith({10, 30});
    TDevice* shield = ship->Devices.First;
    TDevice* reactor = shield->Next;
    float v = -1;
    EXPECT_TRUE(shield->GetProperty("SHIELD", v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(reactor->GetProperty("shield", v));
    EXPECT_TRUE(reactor->GetProperty("support", v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_TRUE(reactor->GetProperty("devtype", v));
    EXPECT_EQ(v, 30.0f);
    EXPECT_TRUE(reactor->GetProperty("owner", v));
    // Properties are floats, so an object comes back encoded in one and FromValue turns it into a
    // pointer again.
    EXPECT_EQ(cScriptObject::FromValue(v), static_cast<cScriptObject*>(ship));
    reactor->SetProperty("Damage", 50.0f);
    reactor->UpdateCondition();
    EXPECT_TRUE(reactor->GetProperty("damage", v));
    EXPECT_FLOAT_EQ(v, 50.0f);
    reactor->SetProperty("active", 0.0f);
    EXPECT_TRUE(reactor->GetProperty("active", v));
    EXPECT_EQ(v, 0.0f);
    // The fraction is dropped, not rounded: 2.7 is stored as 2.
    reactor->SetProperty("repairpriority", 2.7f);
    EXPECT_EQ(reactor->UDev->RepairPriority, 2);
    EXPECT_STREQ(shield->TypeName(), "shield");
    EXPECT_EQ(shield->AsShield(), shield);
    EXPECT_EQ(reactor->AsShield(), nullptr);
}

TEST_F(TacDevices, StateBlocksReadBackAndRefuseUnknownKeywords)
{
    TShip* ship = ShipWith({10});
    auto* shield = static_cast<TShield*>(ship->Devices.First);
    // 64 is the highest index the block accepts; 65 is refused at the end of this test.
    shield->Targeted[3] = shield->Targeted[64] = 1;
    shield->Scanned[0] = 1;
    shield->Condition = DeviceDisabled;
    shield->Repairing = 2;
    shield->Integrity = 321.5f;
    shield->DisabCounted = 1;
    shield->EnergyOff = 1;
    shield->OnWhenParked = 1;
    const auto path = Chain.Dir / "device.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        // WriteState does not close the block, so the END that finishes it for Read is added by
        // the caller.
        shield->WriteState(out, "\t");
        out.Printf("END\n");
        out.Close();
    }
    // A fresh ship, so the values compared below must have come from the file.
    TShip* other = ShipWith({10});
    auto* copy = static_cast<TShield*>(other->Devices.First);
    auto in = Chain.Open("device.txt");
    ASSERT_TRUE(in);
    copy->Read(*in);
    EXPECT_EQ(copy->Targeted[3], 1);
    EXPECT_EQ(copy->Targeted[64], 1);
    EXPECT_EQ(copy->Targeted[4], 0);
    EXPECT_EQ(copy->Scanned[0], 1);
    EXPECT_EQ(copy->Condition, DeviceDisabled);
    EXPECT_EQ(copy->Repairing, 2);
    EXPECT_EQ(copy->DisabCounted, 1);
    EXPECT_EQ(copy->EnergyOff, 1);
    EXPECT_EQ(copy->OnWhenParked, 1);
    EXPECT_FLOAT_EQ(copy->Integrity, 321.5f);

    const std::string report = files_test::InputErrorOf(Chain, "universe\\bad.txt", "Enabled 1\nWobble 3\nEND\n",
                                                        [&](InFile& f) { copy->Read(f); });
    EXPECT_NE(report.find("Invalid keyword"), std::string::npos) << report;
    // The first number of the list is valid, so the error must come from 65.
    const std::string range = files_test::InputErrorOf(Chain, "universe\\bad2.txt", "Targeted 3 65 ;\nEND\n",
                                                       [&](InFile& f) { copy->Read(f); });
    EXPECT_NE(range.find("Id out of range"), std::string::npos) << range;
}

}  // namespace

namespace {

// A weapon that launches craft when its type carries some.
class LauncherWeapon : public TDevice {
public:
    // The null test comes first because a device may have no type.
    bool IsLauncher() const override { return Type() && Type()->Weapon.Carried > 0.0f; }
};
TDevice* MakeLauncher() { return new LauncherWeapon(); }

class TacDeviceQueries : public TacDevices {
protected:
    // The hook is static and is used when a ship is built, so it has to be set before ShipWith
    // runs; the destructor clears it for later tests.
    TacDeviceQueries() { TShip::MakeWeapon = MakeLauncher; }
    ~TacDeviceQueries() override { TShip::MakeWeapon = nullptr; }
};

TEST_F(TacDeviceQueries, DevicesComeOnlyFromTheShipsOwnUniverseDevices)
{
    TShip* ship = ShipWith({1, 3, 30});
    TShip* other = ShipWith({10});
    // The shard launcher carries craft: its hit points do not count.
    EXPECT_EQ(ship->DevPointsRemain, U->DeviceTypes[1].HPmax + U->DeviceTypes[30].HPmax);
    EXPECT_EQ(other->ShieldPointsRemain, U->DeviceTypes[10].Shield.MaxIntegrity);
    const int32_t count = ship->Devices.Count;
    // The device belongs to the other ship: creation is refused, this ship's list keeps its length
    // and the owner stays the same.
    EXPECT_EQ(ship->CreateDevice(other->Devices.First->UDev, false), nullptr);
    EXPECT_EQ(ship->Devices.Count, count);
    EXPECT_EQ(other->Devices.First->Ship, other);
    EXPECT_EQ(ship->FindDevice(other->Devices.First->UDev), nullptr);
    EXPECT_EQ(other->FindDevice(other->Devices.First->UDev), other->Devices.First);

    // A removed device gives its hit points back.
    const float before = ship->DevPointsRemain;
    // Deleting the device is what takes it off the ship, so the total is read beforehand.
    delete ship->FindDeviceByType(30, false);
    EXPECT_EQ(ship->DevPointsRemain, before - U->DeviceTypes[30].HPmax);
}

// The last argument of the queries asks for working devices alone. With false the damaged first
// engine is still found; with true the search goes on to the next one.
TEST_F(TacDeviceQueries, QueriesSkipDevicesThatDoNotWorkWhenAsked)
{
    TShip* ship = ShipWith({20, 21, 22, 30});
    TDevice* drift = ship->Devices.First;
    TDevice* surge = drift->Next;
    TDevice* fold = surge->Next;
    for (int32_t condition : {DeviceDisabled, DeviceDestroyed}) {
        drift->Condition = condition;
        EXPECT_EQ(ship->FindDeviceByCategory(DeviceEngine, false), drift);
        EXPECT_EQ(ship->FindDeviceByCategory(DeviceEngine, true), surge) << condition;
    }
    EXPECT_EQ(ship->FindDeviceByType(22, false), fold);
    EXPECT_EQ(ship->FindDeviceOfSet(25, false), fold);
    EXPECT_EQ(ship->FindDeviceOfSet(60, true), ship->Devices.Last);
    EXPECT_EQ(ship->FindDeviceOfSet(999, false), nullptr);
    EXPECT_EQ(ship->FindDeviceByManeuver(1, false), fold);
    // The loop left the first engine destroyed, so disabling these two leaves no working engine.
    surge->Condition = DeviceDisabled;
    fold->Condition = DeviceDisabled;
    EXPECT_EQ(ship->FindDeviceByCategory(DeviceEngine, true), nullptr);
    EXPECT_FALSE(ship->CanManeuver());
    fold->Condition = DeviceWorking;
    EXPECT_TRUE(ship->CanManeuver());
    // A working engine is not enough while the ship drifts.
    ship->State.Drifting = 1;
    EXPECT_FALSE(ship->CanManeuver());
}

// An engine alone keeps a ship going, and so does a beam together with a system of set 70. A
// launcher does not count with the argument false, but with true it is enough even alone.
TEST_F(TacDeviceQueries, AShipIsDisabledWithoutEngineOrWeaponsAndSystems)
{
    struct Case {
        std::vector<int32_t> Types;
        bool Disabled, DisabledCountingLaunchers;
    };
    // 20 engine, 1 beam, 3 launcher, 31 bank (set 70), 30 reactor (not in set 70).
    const Case cases[] = {
        {{20}, false, false}, {{1, 31}, false, false}, {{1, 30}, true, true},
        {{3}, true, false},   {{3, 31}, true, false},  {{}, true, true},
    };
    for (const Case& c : cases) {
        TShip* ship = ShipWith(c.Types);
        EXPECT_EQ(ship->IsDisabled(false), c.Disabled) << ::testing::PrintToString(c.Types);
        EXPECT_EQ(ship->IsDisabled(true), c.DisabledCountingLaunchers) << ::testing::PrintToString(c.Types);
    }
    // A fully damaged engine no longer keeps the ship going.
    TShip* ship = ShipWith({20});
    // Damage is written without a call to UpdateCondition, and the engine must stop counting all
    // the same.
    ship->Devices.First->UDev->Damage = ship->Devices.First->Type()->HPmax;
    EXPECT_TRUE(ship->IsDisabled(true));
}

TEST_F(TacDeviceQueries, BoatsNeedARaceWithBoatClassesAndALauncher)
{
    TShip* raceless = ShipWith({20}, -1);
    EXPECT_EQ(raceless->LaunchBoat(nullptr, 0, 0), nullptr);
    TShip* noBoats = ShipWith({20}, 0);
    EXPECT_EQ(noBoats->LaunchBoat(nullptr, 0, 0), nullptr) << "race 0 lists no boat classes";
    // Static, because a lambda that captures nothing can still use it and so converts to the plain
    // function pointer of the hook.
    static int32_t chosen = -1;
    TShip::BoatLauncher = [](TShip*, TShip*, int32_t boatClass, uint32_t) -> TShip* {
        chosen = boatClass;
        return nullptr;
    };
    // Class 0 leaves the choice to the race, here 5 or 2, while a class given, such as 4, is
    // passed on unchanged.
    TShip* withBoats = ShipWith({20}, 2);
    withBoats->LaunchBoat(nullptr, 0, 0);
    EXPECT_TRUE(chosen == 5 || chosen == 2) << chosen;
    withBoats->LaunchBoat(nullptr, 4, 0);
    EXPECT_EQ(chosen, 4);
    TShip::BoatLauncher = nullptr;
}

}  // namespace

namespace {

TEST_F(TacDevices, ActiveIonizersReachTheOtherRacesUnitsByRange)
{
    // The index is the range category: 5 reaches units in category 2 and 2 those in category 3.
    U->DeviceTypes[33].Ionizer[2] = 5.0f;
    U->DeviceTypes[33].Ionizer[3] = 2.0f;
    TShip* source = ShipWith({33}, 0);
    TShip* nearEnemy = ShipWith({}, 1);
    TShip* farEnemy = ShipWith({}, 1);
    TShip* friendly = ShipWith({}, 0);
    TShip* noUnit = ShipWith({}, 1);
    // The units get 1 to 4 in this order, matching the DistanceCategory entries below. The fifth
    // ship gets no index and must stay untouched.
    int32_t index = 1;
    for (TShip* s : {source, nearEnemy, farEnemy, friendly})
        s->AIUnitIndex = index++;
    Scene->DistanceCategory[1][2] = 2;
    Scene->DistanceCategory[1][3] = 3;
    // The friendly ship is as near as the first enemy, so its 0 comes from its race, not its
    // distance.
    Scene->DistanceCategory[1][4] = 2;
    TDevice* jammer = source->Devices.First;
    ASSERT_EQ(jammer->IsIonizer, 1);
    jammer->SetActive(true, false);
    source->SObject::Enabled = true;
    Scene->EnergyTick = 1;
    jammer->Update(0.5f);
    EXPECT_EQ(nearEnemy->Ionization, 5.0f);
    EXPECT_EQ(farEnemy->Ionization, 2.0f);
    EXPECT_EQ(friendly->Ionization, 0.0f);
    EXPECT_EQ(noUnit->Ionization, 0.0f);
    jammer->SetActive(false, false);
    jammer->Update(0.5f);
    EXPECT_EQ(nearEnemy->Ionization, 5.0f) << "an inactive ionizer adds nothing";
}

}  // namespace

namespace {

TEST_F(TacDevices, DevicesMoveOnlyToShipsWithRoomForThem)
{
    TShip* from = ShipWith({10, 30});
    TShip* roomy = ShipWith({});
    UShip* tight = NewUShip(4, 0);  // the skiff: a weapon mount and an engine mount
    TShip* skiff = ModelessShip(tight);
    TDevice* reactor = from->Devices.Last;
    // A refused move must leave the ship, the universe parent and the list unchanged; an accepted
    // one changes them together.
    reactor->AttachTo(skiff);
    EXPECT_EQ(reactor->Ship, from) << "no room on the skiff";
    EXPECT_EQ(reactor->UDev->Parent(), from->UShipPtr);
    EXPECT_EQ(from->Devices.Count, 2);

    reactor->AttachTo(roomy);
    EXPECT_EQ(reactor->Ship, roomy);
    EXPECT_EQ(reactor->UDev->Parent(), roomy->UShipPtr);
    EXPECT_EQ(from->Devices.Count, 1);
    EXPECT_EQ(roomy->Devices.First, reactor);
    // A null destination is ignored and the device stays where it is.
    reactor->AttachTo(nullptr);
    EXPECT_EQ(reactor->Ship, roomy);
}

}  // namespace
