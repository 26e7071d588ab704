#pragma once
// The tactical screen over a battle whose own ships carry chosen devices of the data set's types, on
// a test hull with room for eleven weapons and every other kind of device.
#include "basic/files/files_fixture.h"
#include "hud/hud_fixture.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

// Device types of the data set: guns with a firing arc, an area weapon, launchers, a scanner,
// shields, engines and supports (31 and 32 are automatic).
namespace dev {
inline constexpr int32_t PulseLance = 1, ArcCannon = 2, ShardLauncher = 3, WaspBay = 4, HornetBay = 7, SeekerArray = 5,
                         AegisScreen = 10, LatticeWard = 11, DriftDrive = 20, SurgeDrive = 21, CoreReactor = 30,
                         CapacitorBank = 31, VeilJammer = 33;
}

class OwnPanelsTest : public HudTest {
protected:
    OwnPanelsTest()
    {
        auto file = Chain.OpenText("universe\\testhull.ini",
                                   "SHIPCLASS 9 Name \"class_testhull\" Mesh \"ships\\lancer\" HPmax 1000 Slots "
                                   "30/31/32 30/31/32 30/31/32 30/31/32 30/31/32 30/31/32 30/31/32 30/31/32 "
                                   "30/31/32 30/31/32 30/31/32 30/31/32 40 40 50 50 60 60 70 70 70 70 ; SHIPCLASS\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
        // Every panel may be shown.
        for (uint8_t& on : Scene->GUIEnable)
            on = 1;
    }

    // An own (race 0) or foreign ship of the test hull with the devices of the types, in that order.
    TShip* ShipWith(const std::vector<int32_t>& types, int32_t race = 0)
    {
        UShip* u = NewUShip(9, race);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* s = ModelessShip(u);
        s->CanBePicked = s->CanBeSelected = s->CountsAsUnit = s->CanBePlaced = 1;
        s->Detected[0] = 1;
        s->Index = ++Numbered;
        return s;
    }
    static TDevice* Nth(TShip* ship, int n)
    {
        TDevice* d = ship->Devices.First;
        while (n-- > 0 && d)
            d = d->Next;
        return d;
    }
    // One frame of the widgets (looks, flags, per-frame updates).
    void Frame(float dt = 0.05f) { Screen->Update(dt); }
};
