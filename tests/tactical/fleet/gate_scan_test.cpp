// Scanners on gates: the race that can lock a gate locks it after its number of steps and gains
// nothing from a locked one, the race that can unlock it unlocks it, and any other race scans it.
#include <gtest/gtest.h>

#include "../ship/fleet_fixture.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "universe/definitions/theory.h"
#include "universe/entities/gate.h"

namespace {

constexpr int32_t SeekerArray = 5;  // the data set's scanner

class GateScan : public FleetTest {
protected:
    GateScan()
    {
        Scene->Create(nullptr, Device, true);
        Universe = new UGate;
        Universe->InitKind();
        Universe->SetName("Scanned Gate");
        Universe->SetParent(Port, 0);
        Universe->LockableBy[0] = 0;
        Universe->LockableBy[1] = 2;
        Universe->UnlockableBy[0] = 2;
        Universe->UnlockableBy[1] = 1;
        Record.Point = 2;
        Universe->Secret = &Record;
        const Vec3 at{0.0f, 0.0f, 0.0f};
        Gate = new TGate;
        EXPECT_TRUE(Gate->Init(Scene.get(), GateKind::Universe, Universe, nullptr, nullptr, &at));
    }
    ~GateScan() override { Universe->Secret = nullptr; }

    // A scanner of a ship of the race, aimed at the gate.
    TWeapon* ScannerOf(int32_t race)
    {
        UShip* u = NewUShip(1, race);
        EXPECT_NE(u->AddDevice(SeekerArray, 0), nullptr);
        TShip* ship = ModelessShip(u);
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsScanner()) {
                w->EngagedTarget = w->Target = Gate;
                return w;
            }
        ADD_FAILURE() << "no scanner";
        return nullptr;
    }

    UGate* Universe = nullptr;
    UTheory Record;
    TGate* Gate = nullptr;
};

TEST_F(GateScan, LockingUnlockingAndScanningGoByRace)
{
    TWeapon* locker = ScannerOf(0);
    TWeapon* unlocker = ScannerOf(2);
    TWeapon* other = ScannerOf(1);
    ASSERT_TRUE(locker && unlocker && other);

    locker->ScanStep();
    EXPECT_FALSE(Gate->IsLocked());
    EXPECT_EQ(Universe->LockTick, 1u);
    locker->ScanStep();
    EXPECT_TRUE(Gate->IsLocked()) << "locked after its two steps";
    EXPECT_EQ(Universe->LockTick, 0u);
    locker->ScanStep();
    EXPECT_EQ(Universe->LockTick, 0u) << "a locked gate gives its locker nothing";
    EXPECT_EQ(Record.Scanned, 0);

    unlocker->ScanStep();
    EXPECT_FALSE(Gate->IsLocked()) << "unlocked after one step";
    unlocker->ScanStep();
    EXPECT_EQ(Universe->LockTick, 0u) << "an unlocked gate gives its unlocker nothing";

    other->ScanStep();
    EXPECT_EQ(Record.Scanned, 1);
    other->ScanStep();
    other->ScanStep();
    EXPECT_EQ(Record.Scanned, 2) << "a finished scan gives nothing more";
    EXPECT_FALSE(Gate->IsLocked());
}

}  // namespace
