// Long-range jumps: ten seconds of charging, the turn to the departure direction, half a second of
// aligning, the move away and the ship's leave as an escaped ship; jumps that cannot start.
#include "../tactical_fixture.h"
#include "astron/views/system_scene.h"
#include "basic/math/random.h"
#include "tactical/fleet/long_range_fleet.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"

namespace {

class LongRange : public TacticalTest {
protected:
    LongRange()
    {
        auto file = Chain.OpenText("universe\\testjumper.ini",
                                   "SHIPCLASS 30 Name \"class_testjumper\" Mesh \"ships\\lancer\" HPmax 1000 "
                                   "Velocity 30 Slots 50 81 70 ; SHIPCLASS\n"
                                   "DEVICETYPE 60 Name \"dev_testfarjump\" Category 4 Sets 81 ; HPmax 100 "
                                   "DEVICETYPE\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
        UShip* u = NewUShip(30, 0);
        for (int32_t t : {20, 60, 34})
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        Ship = ModelessShip(u);
        for (TDevice* d = Ship->Devices.First; d; d = d->Next)
            if (d->Category == DeviceEngine)
                Drive = d;
        EXPECT_NE(Drive, nullptr);
        EXPECT_NE(Ship->LongRangeDevice, nullptr);
        if (Drive)
            Drive->SetActive(true, false);
        Ship->SetLongRangeDir({0.0f, 0.0f, 1.0f});
        Scene->SystemView = &View;  // the battle lies in a star system
    }
    ~LongRange() override { Scene->SystemView = nullptr; }

    void Frames(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Ship->MvPos.Advance(dt);
            Ship->UpdateLongRange(dt);
        }
    }

    ASystemScene View;
    TShip* Ship = nullptr;
    TDevice* Drive = nullptr;
};

TEST_F(LongRange, ChargesAlignsAndLeavesTheBattle)
{
    ASSERT_TRUE(Ship->LongRangeDevice && Drive);
    EXPECT_TRUE(Ship->LongRangeDevice->SetActive(true, false));
    Frames(5.0f);
    EXPECT_EQ(Ship->LongRangeStarted, 1);
    EXPECT_NEAR(Ship->LongRangeProgress, 0.5f, 0.02f);
    EXPECT_NEAR(Ship->LongRangeStrength, 0.5f, 0.02f) << "the drive's glow shows the charge";
    Frames(5.1f);
    EXPECT_FLOAT_EQ(Ship->LongRangeProgress, 1.0f);
    // Facing away from the direction it waits; turned toward it, it aligns in half a second.
    Ship->MvRotOrg.Set({90.0f, 0.0f, 0.0f});
    Frames(2.0f);
    EXPECT_FLOAT_EQ(Ship->LongRangeProgress, 1.0f);
    EXPECT_EQ(Ship->LongRangeSound, 0);
    Ship->MvRotOrg.Set({0.0f, 0.0f, 0.0f});
    Frames(0.5f);
    EXPECT_FLOAT_EQ(Ship->LongRangeProgress, 2.0f);
    EXPECT_GT(Ship->LongRangeStrength, 1.0f) << "in overdrive as the ship leaves";
    EXPECT_EQ(Ship->LongRangeSound, 1);
    EXPECT_FALSE(Drive->IsActive()) << "the engines stop for the jump";
    EXPECT_TRUE(Ship->MvPos.Moving);
    EXPECT_EQ(Ship->MarkedForDeletion, 0);
    // Under way it goes on without an engine; at the end of the move away it has left, and the trail of
    // its departure flies out along its direction: a long-range fleet without a ship.
    const int32_t fleets = Scene->LRFleets.Count;
    Frames(3.5f);
    EXPECT_EQ(Ship->MarkedForDeletion, 1);
    ASSERT_EQ(Scene->LRFleets.Count, fleets + 1);
    const auto* trail = static_cast<const TLRFleet*>(Scene->LRFleets.Last->Item);
    EXPECT_EQ(trail->InShip, nullptr);
    EXPECT_TRUE(trail->MvPos.Moving);
    EXPECT_GT(Vec3Dot(trail->MvPos.Vel, Ship->LongRangeDir), 0.0f) << "the trail flies away from the battle";
    EXPECT_EQ(Ship->DelEvent, 4);
    EXPECT_EQ(Ship->DelUShip, 0) << "the universe ship escapes";
    EXPECT_TRUE(Scene->EscapedShips.Contains(Ship->UShipPtr));
    EXPECT_FALSE(Ship->LongRangeDevice->IsActive());
}

TEST_F(LongRange, AJumpNeedsARaceAndASwitchedOnWorkingDevice)
{
    ASSERT_TRUE(Ship->LongRangeDevice && Drive);
    struct Case {
        const char* what;
        bool on;
        int32_t condition;
        bool race;
        bool view;
        bool charges;
    } cases[] = {
        {"switched on", true, DeviceWorking, true, true, true},
        {"switched off", false, DeviceWorking, true, true, false},
        {"damaged", true, DeviceDisabled, true, true, false},
        {"no race", true, DeviceWorking, false, true, false},
        {"a battle outside a star system", true, DeviceWorking, true, false, false},
    };
    for (const Case& c : cases) {
        Ship->LongRangeProgress = 0.0f;
        Scene->SystemView = c.view ? &View : nullptr;
        Ship->LongRangeDevice->Condition = DeviceWorking;
        Ship->LongRangeDevice->SetActive(c.on, false);
        Ship->LongRangeDevice->Condition = c.condition;
        Ship->UShipPtr->SetRace(c.race ? 0 : -1);
        Frames(2.0f);
        EXPECT_EQ(Ship->LongRangeProgress > 0.0f, c.charges) << c.what;
    }
}

}  // namespace
