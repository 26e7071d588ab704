#pragma once
// A small universe of our own for the fleet screen: seven device types (a beam and a cannon of the
// normal weapons, the cannon one of a kind per ship; a shield; a squadron bay; a type of the hidden
// set, one that no category holds and a relay listed under two categories), a ship class with two weapon mounts, a shield mount and a
// carrier capacity of 12, and the player's fleet with two ships. The screen is 1024 x 768 and has no
// drawing device (no 3-D view).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "game/state/fleet_screen_link.h"
#include "newgui/input/gui_event.h"
#include "screens/fleet/fleet_captain_page.h"
#include "screens/fleet/fleet_refit.h"
#include "screens/fleet/fleet_rules.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_ship_list.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/fleet/gs_fleet.h"
#include "script/script_fixture.h"
#include "script/text/text_table.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

class FleetQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

inline const char* const FleetDefinitions = R"(
DEVICETYPE 1
    Name "dev_beam"
    Category 1
    Sets 1 31 ;
    MaxCount 2
    End 1 0 0 0
    InstallRP 3
    Available
DEVICETYPE
DEVICETYPE 2
    Name "dev_cannon"
    Category 1
    Sets 2 16 31 ;
    End 1 0 0 0
    InstallRP 4
    Available
DEVICETYPE
DEVICETYPE 3
    Name "dev_shield"
    Category 2
    Sets 10 41 ;
    InstallRP 5
    Available
DEVICETYPE
DEVICETYPE 4
    Name "dev_bay"
    Category 1
    Sets 4 32 ;
    MaxCount 12
    CountDec 4
    Carried 6
    End 4 0 0 0
    InstallRP 2
    Available
DEVICETYPE
DEVICETYPE 5
    Name "dev_secret"
    Category 1
    Sets 31 38 ;
    End 1 0 0 0
    InstallRP 1
    Available
DEVICETYPE
DEVICETYPE 6
    Name "dev_odd"
    Category 4
    Sets 99 ;
    InstallRP 1
    Available
DEVICETYPE
DEVICETYPE 7
    Name "dev_relay"
    Category 4
    Sets 31 70 ;
    InstallRP 2
    Available
DEVICETYPE
SHIPCLASS 1
    Name "class_frigate"
    HPmax 1000
    Slots 31 31 41 ;
    Carrier 12
    MaxCarried 12
SHIPCLASS
)";

// The universe of the definitions above with the player's fleet of two ships, Beta and Alpha.
struct FleetUniverse {
    void Make()
    {
        Constants::Clear();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::LooseChain chain("fleet_definitions");
        script_test::ReadFromText(chain, FleetDefinitions, [&](InFile& f) { U->LoadDefinitions(f); });
        ASSERT_NE(U->DeviceType(1), nullptr);
        Fleet = new UFleet();
        Fleet->InitKind();
        Fleet->SetName("Home");
        Fleet->SetParent(U.get(), 0);
        U->Story->PlayersFleet = Fleet;
        Beta = NewShip("Beta");
        Alpha = NewShip("alpha");
    }
    void Free()
    {
        U.reset();
        TheUniverse = nullptr;
        Constants::Clear();
        FleetScreenReadOnly = 0;
        TextTable.Clear();
    }
    UShip* NewShip(const char* name, UEntity* parent = nullptr)
    {
        auto* s = new UShip();
        s->InitKind();
        s->SetKey(name);
        EXPECT_TRUE(s->SetShipClass(1));
        s->SetParent(parent ? parent : Fleet, 0);
        return s;
    }

    std::unique_ptr<Universe> U;
    UFleet* Fleet = nullptr;
    UShip *Alpha = nullptr, *Beta = nullptr;
};

class FleetTest : public ::testing::Test, public FleetUniverse {
protected:
    void SetUp() override { Make(); }
    void TearDown() override
    {
        Screen.reset();
        Free();
    }
    UDeviceType* Type(int id) { return U->DeviceType(id); }
    int32_t& Stock(int id) { return U->Story->DevTypeStock[id]; }
    GSFleet& Open()
    {
        Screen = std::make_unique<GSFleet>(&Queue);
        Screen->Activate(false);
        Screen->ShowCursor();
        Frame();
        return *Screen;
    }
    void Frame(float dt = 0.1f)
    {
        Screen->Update(dt);
        Screen->PrepareFrame();
    }
    FleetSlotWindow& Slots() { return *Screen->mSlots; }
    FleetStockPanel& StockPanel() { return *Screen->mSlots->mStock; }
    FleetSlotPanel& SlotPanel() { return *Screen->mSlots->mSlotPanel; }
    // The stock device row of the type, none when it is not listed.
    StockDeviceRow* Row(int id)
    {
        GuiList* list = StockPanel().mDevices;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* row = static_cast<StockDeviceRow*>(list->Item(i)); row->mType && row->mType->Id == id)
                return row;
        return nullptr;
    }

    FleetQueue Queue;
    std::unique_ptr<GSFleet> Screen;
};
