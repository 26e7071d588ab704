// The ship's energy tick: automatic consumption types, recovery of the energy level, support devices
// switched off for lack of energy and back on, weapon charging (also on absorbing hulls), the shield's
// collapse and recovery, the speed the engine energy allows, the reserve and the fort shield's share.
#include <vector>

#include "../tactical_fixture.h"
#include "engine/ship/shield_grid.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/ship_class.h"

namespace {

// A weapon that takes what it is offered and remembers the offers.
class ChargingWeapon : public TDevice {
public:
    float StoredEnergy() const override { return Stored; }
    float ChargeStep(float amount) override
    {
        Offers.push_back(amount);
        Stored += amount;
        return amount;
    }
    float Stored = 0.0f;
    std::vector<float> Offers;
};
TDevice* MakeChargingWeapon() { return new ChargingWeapon(); }

std::vector<int32_t> EnergyWarned;
void RecordEnergyWarning(TShip*, int32_t number) { EnergyWarned.push_back(number); }

class TacEnergy : public TacticalTest {
protected:
    TacEnergy()
    {
        TShip::MakeWeapon = MakeChargingWeapon;
        ShipWarnings = RecordEnergyWarning;
        EnergyWarned.clear();
        EnergySystemDef& r = U->EnergySystem;
        r.Period = 0.5f;
        r.CrisisDecay = 0.05f;
        r.MaxSpeedFactor = 1.4f;
        r.ShieldCollapse = 0.05f;
        r.ShieldBuild = 0.12f;
        r.RadiationSuppReq = 0.04f;
        r.SupportLowReactivateLimit = 1.0f;
        auto file = Chain.OpenText("universe\\testhull.ini",
                                   "SHIPCLASS 9 Name \"class_testhull\" Mesh \"ships\\lancer\" HPmax 1000 Velocity 1 "
                                   "SupportOutput 10 Slots 50 50 50 30/31 30/31 40 60 70 70 70 ; SHIPCLASS\n"
                                   "DEVICETYPE 40 Name \"dev_test_dynamo\" Category 4 Sets 70 ; Automatic "
                                   "EnergyOutput 3 20 HPmax 100 DEVICETYPE\n"
                                   "DEVICETYPE 41 Name \"dev_test_pump\" Category 4 Sets 70 ; EnergyIn 3 HPmax 100 "
                                   "DEVICETYPE\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
    }
    ~TacEnergy() override
    {
        TShip::MakeWeapon = nullptr;
        ShipWarnings = nullptr;
    }

    TShip* ShipWith(const std::vector<int32_t>& types)
    {
        UShip* u = NewUShip(9, 0);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* ship = ModelessShip(u);
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            d->SetActive(false, false);
        return ship;
    }
};

TEST_F(TacEnergy, AutomaticTypesFollowDemandAgainstOutput)
{
    struct Case {
        float Demand, Output;
        int32_t Type;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{10, 10, 0}, Case{14.9f, 10, 1}, Case{15, 10, 1}, Case{15.01f, 10, 2}, Case{1, 0, 2}})
        EXPECT_EQ(AutoConsumptionType(c.Demand, c.Output), c.Type) << c.Demand << " of " << c.Output;
    EXPECT_EQ(ReserveAllowance(10, 0), 0.0f);
    EXPECT_EQ(ReserveAllowance(10, 1), 5.0f);
    EXPECT_EQ(ReserveAllowance(10, 2), 10.0f);
}

TEST_F(TacEnergy, TheEnergyLevelRecoversInTwelveTicksAndStays)
{
    TShip* ship = ShipWith({});
    ship->Energy.FullCap = 0.4f;
    for (int i = 0; i < 11; ++i)
        ship->UpdateEnergy();
    EXPECT_LT(ship->Energy.FullCap, 1.0f);
    ship->UpdateEnergy();
    EXPECT_FLOAT_EQ(ship->Energy.FullCap, 1.0f);
    ship->UpdateEnergy();
    EXPECT_EQ(ship->Energy.FullCap, 1.0f);
    // A crisis lowers it by a fraction, only on ships that use energy.
    ship->ReduceEnergyLevel(0.3f);
    EXPECT_FLOAT_EQ(ship->Energy.FullCap, 0.7f);
    ship->UsesEnergy = 0;
    ship->ReduceEnergyLevel(0.3f);
    EXPECT_FLOAT_EQ(ship->Energy.FullCap, 0.7f);
}

TEST_F(TacEnergy, ASupportDeviceWithoutEnergyGoesOffAndComesBackWhenItFits)
{
    // Support output 10; the jammer needs 4, the pump 3.
    TShip* ship = ShipWith({33, 41, 31});
    TDevice* jammer = ship->Devices.First;
    TDevice* drones = jammer->Next;
    TDevice* bank = drones->Next;
    jammer->SetActive(true, false);
    drones->SetActive(true, false);
    bank->UDev->Reserve = 0.0f;
    ship->Energy.HullSupportDemand = 5.0f;
    ship->UpdateEnergy();  // 5 + 4 fits into 10; 5 + 4 + 3 does not; the surplus 1 goes to the bank
    EXPECT_TRUE(jammer->IsActive());
    EXPECT_FALSE(drones->IsActive());
    EXPECT_EQ(drones->EnergyOff, 1);
    EXPECT_EQ(EnergyWarned, (std::vector<int32_t>{12}));
    EXPECT_FLOAT_EQ(ship->Energy.GroupConsumption[4], 9.0f);
    EXPECT_FLOAT_EQ(ship->Energy.FreeSupport, 5.0f);

    // Room again, but the reserve (1) does not cover the reactivation limit (3 x 1 s / 0.5 s = 6): it
    // stays off while the surplus of 5 fills the bank to 6; then it comes back.
    ship->Energy.HullSupportDemand = 1.0f;
    ship->UpdateEnergy();
    EXPECT_FALSE(drones->IsActive());
    EXPECT_FLOAT_EQ(bank->UDev->Reserve, 6.0f);
    ship->UpdateEnergy();
    EXPECT_TRUE(drones->IsActive());
    EXPECT_EQ(drones->EnergyOff, 0);
}

TEST_F(TacEnergy, WeaponsChargeFromOutputAndReserveOrOnlyFromTheReserveOnAbsorbingHulls)
{
    // Weapons of type 1 charge 30 each and are full at 6; the reactor gives weapons 40.
    U->DeviceTypes[1].Weapon.Charge = 30.0f;
    TShip* ship = ShipWith({1, 1, 30});
    auto* a = static_cast<ChargingWeapon*>(ship->Devices.First);
    auto* b = static_cast<ChargingWeapon*>(a->Next);
    TDevice* reactor = b->Next;
    a->SetActive(true, false);
    b->SetActive(true, false);
    reactor->SetActive(true, false);
    reactor->UDev->Reserve = 20.0f;
    ship->UpdateEnergy();  // demand 60 against 40: ratio 2/3
    ASSERT_EQ(a->Offers.size(), 1u);
    EXPECT_FLOAT_EQ(a->Offers[0], 20.0f);
    EXPECT_FLOAT_EQ(ship->Energy.GroupConsumption[1], 40.0f);

    // With half the reserve allowed: (40 + min(20, 20)) / 60 = 1.
    ship->SetConsumptionType(1, ConsumeHalfReserve, false);
    a->Stored = b->Stored = 0.0f;
    ship->UpdateEnergy();
    EXPECT_FLOAT_EQ(a->Offers[1], 30.0f);
    EXPECT_FLOAT_EQ(ship->Energy.GroupConsumption[1], 60.0f);
    EXPECT_FLOAT_EQ(reactor->UDev->Reserve, 10.0f) << "20 drawn for the weapons, then 10 of support surplus";

    // An absorbing hull charges only from the reserve above 1 and never refills it from the support
    // surplus.
    U->ShipClasses[9].Absorb = 0.2f;
    a->Stored = b->Stored = 0.0f;
    reactor->UDev->Reserve = 16.0f;
    ship->UpdateEnergy();  // (16 - 1) / 60
    EXPECT_FLOAT_EQ(a->Offers[2], 7.5f);
    EXPECT_GE(reactor->UDev->Reserve, 0.0f);
    reactor->UDev->Reserve = 0.0f;
    a->Stored = b->Stored = 100.0f;  // full: no demand
    ship->UpdateEnergy();
    EXPECT_EQ(reactor->UDev->Reserve, 0.0f);
    U->ShipClasses[9].Absorb = 0.0f;
    ship->UpdateEnergy();
    EXPECT_GT(reactor->UDev->Reserve, 0.0f) << "the support surplus refills the reserve";
}

TEST_F(TacEnergy, TheShieldCollapsesBelowItsLimitAndIsUpAgainAtTheBuildLevel)
{
    TShip* ship = ShipWith({10, 31});
    auto* shield = static_cast<TShield*>(ship->Devices.First);
    TDevice* bank = shield->Next;
    shield->SetActive(true, false);
    bank->SetActive(true, false);
    bank->UDev->Reserve = 0.0f;
    const float most = shield->Type()->Shield.MaxIntegrity;
    ASSERT_EQ(bank->Type()->EnergyOutputKind, 2) << "the bank powers the shields";
    const float output = bank->Type()->EnergyOutput;  // given to the shields each tick
    ASSERT_LT(output, 0.05f * most) << "the steps below need ticks that charge less than 5 %";
    struct Step {
        float Integrity;  // before the tick
        int Collapsed;  // after it
    };
    ship->ShieldCollapsed = 0;
    const Step steps[] = {{0.2f * most, 0},           {0.03f * most, 1}, {0.08f * most, 1},
                          {0.12f * most - output, 0}, {0.06f * most, 0}, {0.03f * most, 1}};
    for (const Step& s : steps) {
        shield->Integrity = s.Integrity;
        ship->UpdateEnergy();
        EXPECT_FLOAT_EQ(shield->Integrity, s.Integrity + output);
        EXPECT_EQ(ship->ShieldCollapsed, s.Collapsed) << s.Integrity / most;
    }
    shield->SetActive(false, false);
    EXPECT_EQ(shield->Integrity, 0.0f);
    ship->UpdateEnergy();
    EXPECT_EQ(ship->ShieldCollapsed, 1);
    EXPECT_EQ(ship->Energy.GroupConsumption[2], 0.0f);
}

TEST_F(TacEnergy, TheSpeedFactorFollowsTheEngineEnergy)
{
    // The drive needs 5 x factor^2 against the dynamo's 20 for engines.
    TShip* ship = ShipWith({20, 40});
    auto* drive = static_cast<TEngine*>(ship->Devices.First);
    drive->SetActive(true, false);
    ship->SetSpeedFactor(0.5f, false);
    struct Step {
        bool Auto;
        float Output;  // of the dynamo
        float Factor;  // after the tick
    };
    const Step steps[] = {
        {true, 20.0f, 0.5f},  // automatic: the player's lower factor stays
        {false, 20.0f, 1.4f},  // manual: up to what the energy allows, at most the highest factor
        {false, 0.2f, 0.2f},  // sqrt(0.2 / 5)
        {true, 20.0f, 0.2f},  // automatic never raises it
        {true, 0.01f, 0.1f},  // never below 0.1
    };
    for (const Step& s : steps) {
        U->DeviceTypes[40].EnergyOutput = s.Output;
        ship->SetAutoConsType(3, s.Auto, false);
        ship->UpdateEnergy();
        EXPECT_NEAR(ship->SpeedFactor, s.Factor, 1e-5f) << s.Auto << " " << s.Output;
        EXPECT_NEAR(ship->Energy.GroupConsumption[3], 5.0f * s.Factor * s.Factor, 1e-4f);
    }
    ship->SetSpeedFactor(0.0f, false);
    EXPECT_FLOAT_EQ(ship->SpeedFactor, 0.1f);
    ship->SetSpeedFactor(9.0f, false);
    EXPECT_FLOAT_EQ(ship->SpeedFactor, 1.4f);
}

TEST_F(TacEnergy, TheReserveIsDrawnAndFilledInDeviceOrder)
{
    TShip* ship = ShipWith({31, 31, 30});
    TDevice* first = ship->Devices.First;
    TDevice* second = first->Next;
    TDevice* reactor = second->Next;
    for (TDevice* d : {first, second, reactor})
        d->SetActive(true, false);
    first->UDev->Reserve = 10.0f;
    second->UDev->Reserve = 30.0f;
    reactor->UDev->Reserve = 0.0f;
    ship->Energy.ReserveTotal = 40.0f;
    ship->DrawReserve(25.0f);
    EXPECT_EQ(first->UDev->Reserve, 0.0f);
    EXPECT_EQ(second->UDev->Reserve, 15.0f);
    EXPECT_EQ(ship->Energy.ReserveTotal, 15.0f);
    ship->AddReserve(70.0f);  // the banks hold 60 each, the reactor 20
    EXPECT_EQ(first->UDev->Reserve, 60.0f);
    EXPECT_EQ(second->UDev->Reserve, 25.0f);
    EXPECT_EQ(reactor->UDev->Reserve, 0.0f);
    EXPECT_EQ(ship->Energy.ReserveTotal, 85.0f);
    ship->AddReserve(100.0f);
    EXPECT_EQ(second->UDev->Reserve, 60.0f);
    EXPECT_EQ(reactor->UDev->Reserve, 20.0f);
    EXPECT_EQ(ship->Energy.ReserveTotal, 140.0f) << "only what fitted was given";
    ship->SetReserveTotal(-3.0f);
    EXPECT_EQ(ship->Energy.ReserveTotal, 0.0f);
    ship->DrawReserve(-1.0f);
    ship->AddReserve(0.0f);
    EXPECT_EQ(ship->Energy.ReserveTotal, 0.0f);
}

TEST_F(TacEnergy, AFortShieldSharesOnlyWithEnclosedShips)
{
    TShip* fort = ShipWith({11, 31});
    TShip* inside = ShipWith({31});
    TShip* outside = ShipWith({31});
    auto* shield = static_cast<TShield*>(fort->Devices.First);
    shield->SetActive(true, false);
    shield->Integrity = shield->Type()->Shield.MaxIntegrity;
    fort->Devices.First->Next->SetActive(true, false);
    for (TShip* s : {inside, outside}) {
        s->Devices.First->SetActive(true, false);
        s->Devices.First->UDev->Reserve = 0.0f;
    }
    auto* grid = new SShieldGrid();
    fort->ShieldGrid = grid;
    grid->Up = true;
    grid->ShieldRadius = 500.0f;
    fort->ShieldCollapsed = 0;
    fort->UpdateEnergy();
    EXPECT_EQ(inside->Devices.First->UDev->Reserve, 0.0f) << "nobody enclosed: nothing given";
    inside->EnclosingShieldShip = fort;
    fort->UpdateEnergy();
    EXPECT_FLOAT_EQ(inside->Devices.First->UDev->Reserve, shield->Type()->Shield.Fort[1]);
    EXPECT_EQ(outside->Devices.First->UDev->Reserve, 0.0f);
    fort->ShieldGrid = nullptr;
    delete grid;
}

}  // namespace

namespace {

TEST_F(TacEnergy, TheAutomaticEngineChoiceTakesTheFastestDriveButNeverTheJumpEngine)
{
    // The fold engine (a jump engine) has no dodge value; the two drives have.
    TShip* ship = ShipWith({22, 20, 21});
    TDevice* fold = ship->Devices.First;
    TDevice* drift = fold->Next;
    TDevice* surge = drift->Next;
    ship->MicroJumpOuter = 100.0f;
    ship->UpdateEnergyAndEngine();
    EXPECT_EQ(ship->EngineDevice, surge) << "the fastest drive";
    EXPECT_EQ(ship->MicroJumpRequested, 0) << "no micro jump is started by the choice";
    EXPECT_FALSE(fold->IsActive());

    surge->Condition = DeviceDisabled;
    surge->SetActive(false, false);
    ship->UpdateEnergyAndEngine();
    EXPECT_EQ(ship->EngineDevice, drift);
    drift->Condition = DeviceDestroyed;
    drift->SetActive(false, false);
    ship->UpdateEnergyAndEngine();
    EXPECT_EQ(ship->EngineDevice, nullptr) << "no working drive: nothing is switched on";

    // A formation member at full speed: the fastest drive without a dodge value only.
    U->DeviceTypes[21].Engine.Dodge = 0.0f;
    surge->Condition = DeviceWorking;
    ship->EngageFastestEngine();
    EXPECT_EQ(ship->EngineDevice, surge);
    EXPECT_FLOAT_EQ(ship->SpeedFactor, 1.4f);
    EXPECT_EQ(ship->MicroJumpRequested, 0);
}

TEST_F(TacEnergy, AnEngineAScriptDisabledIsNeverChosenAndLeavesTheRunningOneOn)
{
    TShip* ship = ShipWith({20, 21});
    TDevice* drift = ship->Devices.First;
    TDevice* surge = drift->Next;
    surge->SetActive(false, false);
    drift->SetActive(true, false);
    ASSERT_EQ(ship->EngineDevice, drift);
    surge->SetEnabled(false, false);
    ship->UpdateEnergyAndEngine();
    EXPECT_EQ(ship->EngineDevice, drift) << "the faster surge drive is disabled";
    EXPECT_TRUE(drift->IsActive());
    EXPECT_FALSE(surge->IsActive());
    // Switched on directly, the disabled drive is refused and changes nothing.
    EXPECT_FALSE(surge->SetActive(true, false));
    EXPECT_EQ(ship->EngineDevice, drift);
    EXPECT_EQ(ship->LatestEngine, nullptr);
    EXPECT_TRUE(drift->IsActive());
    // Enabled again, it is the choice.
    surge->SetEnabled(true, false);
    ship->UpdateEnergyAndEngine();
    EXPECT_EQ(ship->EngineDevice, surge);
    EXPECT_EQ(ship->LatestEngine, drift);
    EXPECT_FALSE(drift->IsActive());
}

}  // namespace
