// The refit of one ship as the fleet screen carries it out: the fit rules, what each operation costs and
// gives back in resource points and stock, and Undo back to the snapshot; also the device categories
// and the refit predicates.
#include <fstream>
#include <sstream>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "screens/fleet/fleet_fixture.h"
#include "script/core/script.h"
#include "support/test_paths.h"
#include "universe/universe_fixture.h"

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

// What an install was charged stays with the device while its refit is pending: taken out undamaged
// after the screen was left and opened again, or after an Undo of later changes, it is refunded.
// Accept settles the refit: every device's charge is cleared, and a later removal gives nothing back.
TEST_F(FleetRefitTest, AnInstallIsRefundedUntilItsRefitIsAccepted)
{
    ASSERT_NE(Refit.InstallDevice(Type(1), 1), nullptr);  // 3 points
    FleetRefit again;
    again.Open(Alpha);  // the screen left without Accept and opened again
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    ASSERT_TRUE(again.RemoveDevice(1, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u) << "refunded after leaving and coming back";

    ASSERT_NE(again.InstallDevice(Type(1), 1), nullptr);
    again.Open(Alpha);
    ASSERT_NE(again.InstallDevice(Type(3), 3), nullptr);  // 5 points
    again.Undo();
    EXPECT_EQ(Alpha->SlotDevice(3), nullptr);
    EXPECT_EQ(Alpha->AvailResourcePoints, 7u);
    ASSERT_TRUE(again.RemoveDevice(1, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, 10u) << "refunded after an Undo of later changes";

    // Installed, and a squadron added, then accepted: neither removal refunds the install.
    ASSERT_NE(again.InstallDevice(Type(1), 1), nullptr);
    UDevice* wing = again.InstallSquadron(Type(4));
    ASSERT_NE(wing, nullptr);
    const uint32_t paid = Alpha->AvailResourcePoints;
    again.Accept();
    EXPECT_EQ(again.PaidFor(Alpha->SlotDevice(1)), 0);
    EXPECT_EQ(again.PaidFor(wing), 0);
    ASSERT_TRUE(again.RemoveDevice(1, nullptr, nullptr));
    ASSERT_TRUE(again.RemoveSquadron(wing));
    EXPECT_EQ(Alpha->AvailResourcePoints, paid) << "nothing is refunded after Accept";
    // Undo after Accept goes back to the accepted refit, still with nothing to refund.
    again.Undo();
    ASSERT_NE(Alpha->SlotDevice(1), nullptr);
    EXPECT_EQ(Alpha->AvailResourcePoints, paid);
    FleetRefit later;
    later.Open(Alpha);
    ASSERT_TRUE(later.RemoveDevice(1, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, paid) << "nor when the screen is opened again";

    // A device that was on the ship before any refit is taken out for nothing.
    Alpha->AddDevice(1, 2);
    later.Open(Alpha);
    ASSERT_TRUE(later.RemoveDevice(2, nullptr, nullptr));
    EXPECT_EQ(Alpha->AvailResourcePoints, paid);
}

// The data set's universe, whose ships and classes a saved game writes and reads back whole (the
// fixture's ship class has no model, so its slots fit no mount when a game is read).
class DataSetRefit : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartUpScripts();
        Constants::Clear();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::CatchInputErrors catcher;
        ASSERT_TRUE(U->Load());
    }
    void TearDown() override
    {
        U.reset();
        TheUniverse = nullptr;
        Constants::Clear();
    }
    // The game saved as text.
    std::string Save()
    {
        OutFile out;
        EXPECT_TRUE(out.OpenWrite((Scratch.Dir / "game.sav").string().c_str(), nullptr));
        EXPECT_TRUE(U->WriteSave(out, nullptr, nullptr));
        EXPECT_TRUE(out.Close());
        std::stringstream text;
        text << std::ifstream(Scratch.Dir / "game.sav", std::ios::binary).rdbuf();
        return text.str();
    }
    // Loads the text: the input error's report, "" when it loaded.
    std::string Load(const std::string& text)
    {
        files_test::CatchInputErrors catcher;
        std::unique_ptr<InFile> file = Scratch.OpenText("loaded.sav", text);
        if (!file)
            return "(cannot open)";
        try {
            EXPECT_TRUE(U->LoadGame(*file, nullptr));
        } catch (const files_test::InputErrorThrown& e) {
            return e.what();
        }
        return "";
    }
    UShip* Reed() const { return dynamic_cast<UShip*>(U->FindObjectByName("Swift Reed")); }

    files_test::LooseChain Scratch{"fleet_refit_save"};
    DataSetChain DataSet;
    std::unique_ptr<Universe> U;
};

// What a pending refit charged is saved with the game: installed (not yet accepted), saved, loaded and
// taken out, a device gives back what was paid. A save from before the charge was kept loads with
// nothing to give back, and a negative charge is an input error.
TEST_F(DataSetRefit, AnInstallsChargeIsKeptInASavedGame)
{
    UShip* reed = Reed();
    ASSERT_NE(reed, nullptr);
    reed->AvailResourcePoints = 100;
    // The first device type on offer that a free slot of the Reed takes, at a cost.
    uint32_t slot = 0;
    int32_t paid = 0;
    {
        FleetRefit refit;
        refit.Open(reed);
        for (UDeviceType& type : U->DeviceTypes) {
            if (!type.Defined() || type.InstallRP <= 0)
                continue;
            for (uint32_t s = 1; s <= LogicalSlotCount(reed) && !slot; ++s)
                if (refit.InstallDevice(&type, s)) {
                    slot = s;
                    paid = type.InstallRP;
                }
            if (slot)
                break;
        }
        ASSERT_NE(slot, 0u) << "a device the Reed can be fitted with";
    }
    ASSERT_EQ(reed->AvailResourcePoints, uint32_t(100 - paid));
    const std::string saved = Save();
    const std::string line = "RefitPaid " + std::to_string(paid);
    const size_t at = saved.find(line);
    ASSERT_NE(at, std::string::npos);

    ASSERT_EQ(Load(saved), "");
    reed = Reed();
    ASSERT_NE(reed, nullptr);
    ASSERT_NE(reed->SlotDevice(slot), nullptr);
    EXPECT_EQ(reed->AvailResourcePoints, uint32_t(100 - paid));
    {
        FleetRefit after;
        after.Open(reed);
        EXPECT_EQ(after.PaidFor(reed->SlotDevice(slot)), paid);
        ASSERT_TRUE(after.RemoveDevice(slot, nullptr, nullptr));
        EXPECT_EQ(reed->AvailResourcePoints, 100u) << "refunded after the load";
    }

    // The save as the game wrote it before the charge was kept.
    std::string older = saved;
    const size_t begin = older.rfind('\n', at) + 1;
    older.erase(begin, older.find('\n', at) + 1 - begin);
    ASSERT_EQ(older.find("RefitPaid"), std::string::npos);
    ASSERT_EQ(Load(older), "");
    reed = Reed();
    ASSERT_NE(reed, nullptr);
    {
        FleetRefit after;
        after.Open(reed);
        EXPECT_EQ(after.PaidFor(reed->SlotDevice(slot)), 0);
        ASSERT_TRUE(after.RemoveDevice(slot, nullptr, nullptr));
        EXPECT_EQ(reed->AvailResourcePoints, uint32_t(100 - paid)) << "an older save's device gives nothing back";
    }

    std::string negative = saved;
    negative.replace(at, line.size(), "RefitPaid -5");
    EXPECT_NE(Load(negative).find("Invalid refit charge"), std::string::npos);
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
    // The hull's cost is what the repair then charges: one point per started 50 of damage, no more
    // than the ship holds, nothing for an undamaged hull or one repaired already.
    struct HullCase {
        float Damage;
        uint32_t Points;
        uint8_t Done;
        int32_t Cost;
    };
    for (const HullCase& c :
         {HullCase{0.0f, 10, 0, 0}, HullCase{120.0f, 10, 0, 3}, HullCase{100.0f, 10, 0, 2}, HullCase{50.0f, 10, 0, 1},
          HullCase{0.5f, 10, 0, 1}, HullCase{400.0f, 5, 0, 5}, HullCase{120.0f, 10, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.Damage) + " damage, " + std::to_string(c.Points) + " points");
        Alpha->HullDamage = c.Damage;
        Alpha->AvailResourcePoints = c.Points;
        Alpha->RepairDone = c.Done;
        EXPECT_EQ(Refit.HullRepairCost(), c.Cost);
        ASSERT_TRUE(Refit.RepairHull());
        EXPECT_EQ(Alpha->AvailResourcePoints, c.Points - uint32_t(c.Cost)) << "charged what was shown";
    }
    Alpha->HullDamage = 0.0f;
    Alpha->RepairDone = 0;
    Alpha->AvailResourcePoints = 10;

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
