// The refit of one ship as the fleet screen carries it out: the fit rules, what each operation costs and
// gives back in resource points and stock, and Undo back to the snapshot; also the device categories
// and the refit predicates.
#include "screens/fleet/fleet_fixture.h"

namespace {

class FleetRefitTest : public FleetTest {
protected:
    void SetUp() override
    {
        FleetTest::SetUp();
        Alpha->AvailResourcePoints = 10;
        Stock(1) = 2;
        Stock(2) = 1;
        Stock(4) = 3;
        Refit.Open(Alpha);
    }
    FleetRefit Refit;
};

}  // namespace

TEST_F(FleetRefitTest, InstallsFitPayAndAreRefusedWithNothingChanged)
{
    struct Case {
        const char* what;
        int type;
        uint32_t slot;
        uint32_t points;
        bool installs;
    };
    const Case cases[] = {
        {"a beam into a weapon mount", 1, 1, 10, true},
        {"a beam into the shield mount", 1, 3, 10, false},
        {"a shield into the shield mount", 3, 3, 10, true},
        {"a slot beyond the class", 1, 4, 10, false},
        {"slot 0", 1, 0, 10, false},
        {"exactly the install cost", 1, 1, 3, true},
        {"one point short", 1, 1, 2, false},
        {"a squadron type into a slot", 4, 1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UShip* ship = NewShip("Probe");
        ship->AvailResourcePoints = c.points;
        FleetRefit refit;
        refit.Open(ship);
        UDevice* d = refit.InstallDevice(Type(c.type), c.slot);
        EXPECT_EQ(d != nullptr, c.installs);
        if (c.installs) {
            EXPECT_EQ(ship->SlotDevice(c.slot), d);
            EXPECT_EQ(ship->AvailResourcePoints, c.points - uint32_t(Type(c.type)->InstallRP));
            EXPECT_EQ(refit.PaidFor(d), Type(c.type)->InstallRP);
            EXPECT_TRUE(refit.Changed());
        } else {
            EXPECT_EQ(ship->AvailResourcePoints, c.points) << "the points never wrap";
            EXPECT_EQ(ship->FirstChild(), nullptr);
            EXPECT_FALSE(refit.Changed());
        }
    }
}

TEST_F(FleetRefitTest, AnOccupiedSlotAndASecondDeviceOfAOneOfAKindSetAreRefused)
{
    ASSERT_NE(Refit.InstallDevice(Type(2), 1), nullptr);
    EXPECT_EQ(Refit.InstallDevice(Type(1), 1), nullptr) << "occupied";
    EXPECT_EQ(Refit.InstallDevice(Type(2), 2), nullptr) << "set 16 holds one device per ship";
    EXPECT_TRUE(Alpha->CanInstallInSlot(2, 1)) << "but the cannon could be replaced where it is";
    EXPECT_EQ(Alpha->AvailResourcePoints, 6u);
}

TEST_F(FleetRefitTest, RemovalsRefundOnlyWhatThisRefitPaidAndOnlyUndamagedDevicesReturnToStock)
{
    UDevice* beam = Refit.InstallDevice(Type(1), 1);
    ASSERT_NE(beam, nullptr);
    Refit.TakeFromStock(Type(1), false);
    EXPECT_EQ(Stock(1), 1);
    const UDeviceType* type = nullptr;
    bool damaged = true;
    ASSERT_TRUE(Refit.RemoveDevice(1, &type, &damaged));
    EXPECT_EQ(type, Type(1));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u) << "refunded";
    Refit.ReturnToStock(type, damaged, false);
    EXPECT_EQ(Stock(1), 2);

    // After Accept nothing is refunded; a damaged device is lost to the stock.
    ASSERT_NE(Refit.InstallDevice(Type(1), 1), nullptr);
    Refit.Accept();
    Alpha->SlotDevice(1)->Damage = 5.0f;
    ASSERT_TRUE(Refit.RemoveDevice(1, &type, &damaged));
    EXPECT_TRUE(damaged);
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    Refit.ReturnToStock(type, damaged, false);
    EXPECT_EQ(Stock(1), 2);

    // A device that came with the ship type stays.
    UDevice* fixed = Alpha->AddDevice(1, 2);
    fixed->FromShipType = 1;
    EXPECT_FALSE(Refit.RemoveDevice(2, nullptr, nullptr));
    EXPECT_EQ(Alpha->SlotDevice(2), fixed);
}

// What an install was charged stays with the device: taken out undamaged after the refit was
// accepted and the screen opened again, or after an Undo of later changes, it is refunded; a device
// no refit installed gives nothing back.
TEST_F(FleetRefitTest, AnInstallIsRefundedAfterAcceptAReopeningOrAnUndo)
{
    ASSERT_NE(Refit.InstallDevice(Type(1), 1), nullptr);  // 3 points
    Refit.Accept();
    FleetRefit again;
    again.Open(Alpha);
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    ASSERT_TRUE(again.RemoveDevice(1, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u) << "refunded after leaving and coming back";

    ASSERT_NE(again.InstallDevice(Type(1), 1), nullptr);
    again.Accept();
    ASSERT_NE(again.InstallDevice(Type(3), 3), nullptr);
    again.Undo();
    EXPECT_EQ(Alpha->SlotDevice(3), nullptr);
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    ASSERT_TRUE(again.RemoveDevice(1, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u) << "refunded after an Undo";

    // A device that was on the ship before any refit is taken out for nothing.
    Alpha->AddDevice(1, 2);
    again.Open(Alpha);
    ASSERT_TRUE(again.RemoveDevice(2, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u);
}

TEST_F(FleetRefitTest, SquadronsNeedCarrierRoomAreRefundedEvenDamagedAndReturnToStock)
{
    UDevice* bay = Refit.InstallSquadron(Type(4));
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->Index, 0u) << "carried without a slot";
    EXPECT_EQ(Alpha->AvailResourcePoints, 8u);
    EXPECT_EQ(Refit.InstallSquadron(Type(1)), nullptr) << "not a squadron type";
    bay->Damage = 3.0f;
    ASSERT_TRUE(Refit.RemoveSquadron(bay));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u);
    Refit.ReturnToStock(Type(4), false, true);
    EXPECT_EQ(Stock(4), 4);
}

TEST_F(FleetRefitTest, RepairCostsAndRepairsCheckThePoints)
{
    UDevice* beam = Alpha->AddDevice(1, 1);
    UDevice* shield = Alpha->AddDevice(3, 3);
    beam->Damage = 10.0f;
    shield->Damage = 1.0f;
    EXPECT_EQ(Refit.DeviceRepairCost(), 3 + 5) << "every slot, the last one included";
    U->EnergySystem.ResourcePointRepair[0] = U->EnergySystem.ResourcePointRepair[1] =
        U->EnergySystem.ResourcePointRepair[2] = 50.0f;
    EXPECT_EQ(Refit.HullRepairCost(), 1) << "no hull damage still costs one";
    Alpha->HullDamage = 120.0f;
    EXPECT_EQ(Refit.HullRepairCost(), 3);
    Alpha->RepairDone = 1;
    EXPECT_EQ(Refit.HullRepairCost(), 0);

    Alpha->AvailResourcePoints = 4;
    EXPECT_FALSE(Refit.RepairDevice(shield)) << "5 points asked, 4 held";
    EXPECT_EQ(Alpha->AvailResourcePoints, 4u);
    EXPECT_EQ(shield->Damage, 1.0f);
    EXPECT_TRUE(Refit.RepairDevice(beam));
    EXPECT_EQ(Alpha->AvailResourcePoints, 1u);
    EXPECT_EQ(beam->Damage, 0.0f);
}

TEST_F(FleetRefitTest, UndoTakesBackPointsDevicesDamageCountsSquadronsAndStock)
{
    UDevice* kept = Alpha->AddDevice(1, 2);
    kept->Damage = 7.0f;
    kept->Count = 1;
    UDevice* bay = Alpha->AddDevice(4, 0);
    bay->Count = 5;
    Refit.Open(Alpha);

    ASSERT_NE(Refit.InstallDevice(Type(3), 3), nullptr);
    Refit.TakeFromStock(Type(3), false);
    ASSERT_TRUE(Refit.RepairDevice(kept));
    EXPECT_EQ(kept->Count, kept->FullCount) << "a repair refills";
    ASSERT_TRUE(Refit.RemoveSquadron(bay));
    Refit.ReturnToStock(Type(4), false, true);
    ASSERT_NE(Refit.InstallSquadron(Type(4)), nullptr);
    Refit.TakeFromStock(Type(4), true);
    ASSERT_TRUE(Refit.RemoveDevice(2, nullptr, nullptr));

    Refit.Undo();
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u);
    EXPECT_EQ(Alpha->SlotDevice(2), kept);
    EXPECT_EQ(kept->Damage, 7.0f);
    EXPECT_EQ(kept->Count, 1) << "the refill is taken back with the repair";
    EXPECT_EQ(Alpha->SlotDevice(3), nullptr);
    int squadrons = 0;
    for (UEntity* c = Alpha->FirstChild(); c; c = c->NextSibling())
        if (c->Kind == KindDevice && static_cast<UDevice*>(c)->Index == 0) {
            ++squadrons;
            EXPECT_EQ(c, bay);
            EXPECT_EQ(bay->Count, 5);
        }
    EXPECT_EQ(squadrons, 1);
    EXPECT_EQ(Stock(3), 0);
    EXPECT_EQ(Stock(4), 3);
    EXPECT_FALSE(Refit.Changed());
}

TEST_F(FleetRefitTest, ATypeInTheShipsReprDevTypesTakesAndReturnsNoStock)
{
    Alpha->ReprDevTypes = std::make_unique<uint8_t[]>(500);
    Alpha->ReprDevTypes[1] = 1;
    Refit.Open(Alpha);
    Stock(1) = 0;
    Refit.TakeFromStock(Type(1), false);
    EXPECT_EQ(Stock(1), 0);
    Refit.ReturnToStock(Type(1), false, false);
    EXPECT_EQ(Stock(1), 0);
    Stock(2) = 0;
    Refit.TakeFromStock(Type(2), false);
    EXPECT_EQ(Stock(2), 0) << "never below zero";
}

TEST_F(FleetRefitTest, CategoriesAndPredicates)
{
    EXPECT_EQ(DeviceKindIndex(Type(1)), 0);
    EXPECT_EQ(DeviceKindIndex(Type(3)), 4);
    EXPECT_EQ(DeviceKindIndex(Type(4)), 1);
    EXPECT_EQ(DeviceKindIndex(Type(6)), 0) << "no category: the normal weapons' answer";
    EXPECT_TRUE(IsHiddenDeviceType(Type(5)));
    EXPECT_FALSE(IsHiddenDeviceType(Type(1)));
    EXPECT_TRUE(IsSquadronDeviceType(Type(4)));
    EXPECT_FALSE(IsSquadronDeviceType(Type(1)));
    int rows[3] = {};
    ASSERT_EQ(SlotDeviceKindMatch(Alpha, 1, rows), 1);
    EXPECT_EQ(rows[0], 0);
    ASSERT_EQ(SlotDeviceKindMatch(Alpha, 3, rows), 1);
    EXPECT_EQ(rows[0], 4);
    EXPECT_EQ(SlotDeviceKindMatch(Alpha, 9, rows), 0);
    EXPECT_TRUE(IsHumanCivilization(-1));
    EXPECT_TRUE(IsInDeviceIdTable(38));
    EXPECT_TRUE(IsInDeviceIdTable(67));
    EXPECT_FALSE(IsInDeviceIdTable(39));

    // Free slots count removable devices; a device of the ship type blocks its slot.
    EXPECT_TRUE(HasFreeSlotFor(Alpha, Type(3)));
    UDevice* shield = Alpha->AddDevice(3, 3);
    EXPECT_TRUE(HasFreeSlotFor(Alpha, Type(3))) << "a removable device could be replaced";
    shield->FromShipType = 1;
    EXPECT_FALSE(HasFreeSlotFor(Alpha, Type(3)));
    EXPECT_TRUE(ShipTypeAllows(Alpha, Type(3))) << "no ship type forbids nothing";
}
