// The leave matrix of the tactical screen: each of its holders that can point at a battle object (the
// target, the hovered object, the selection, a stored group, the current squadron, the manual panel's
// and the device sections' buttons) is made to point at a ship, a gate, a device or a launcher; the
// object then leaves the battle in each way it can (deleted, parked, closed, removed, moved to another
// ship which then leaves), and the screen is used: frames run with the own list sorted by range, an
// own ship is picked, every shown device button is clicked and the screen's state is saved. Run under
// the address sanitizer, a holder that keeps a freed object ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "hud/devices/repair_panel.h"
#include "hud/manual/manual_panel.h"
#include "hud/panels/own_panels_fixture.h"
#include "tactical/fleet/tgate.h"

namespace {

enum class Holder { Target, Hovered, Selection, Group, CurrentSquadron, ManualPanel, RepairPanel };
enum class Way { Deleted, Parked, Closed, Removed, MovedThenLeft };

const char* HolderName(Holder h)
{
    switch (h) {
    case Holder::Target: return "target";
    case Holder::Hovered: return "hovered object";
    case Holder::Selection: return "selection";
    case Holder::Group: return "stored group";
    case Holder::CurrentSquadron: return "current squadron";
    case Holder::ManualPanel: return "manual panel";
    case Holder::RepairPanel: return "device sections";
    }
    return "?";
}

const char* WayName(Way w)
{
    switch (w) {
    case Way::Deleted: return "deleted";
    case Way::Parked: return "parked";
    case Way::Closed: return "closed";
    case Way::Removed: return "removed";
    case Way::MovedThenLeft: return "moved to another ship, which then leaves";
    }
    return "?";
}

enum class Kind { OwnShip, ForeignShip, Gate, Gun, Launcher };

struct LeaveCase {
    Kind Object;
    Holder By;
    Way How;
};

class LeaveMatrix : public OwnPanelsTest {
protected:
    LeaveMatrix()
    {
        Anchor = ShipWith({dev::PulseLance});
        Second = ShipWith({dev::PulseLance});
    }

    // An own ship of the carrier class with a launcher (and whatever it carries by default).
    TShip* Carrier(int32_t race)
    {
        UShip* u = NewUShip(3, race);
        EXPECT_NE(u->AddDevice(dev::HornetBay, 0), nullptr);
        TShip* s = ModelessShip(u);
        s->CanBePicked = s->CanBeSelected = s->CountsAsUnit = s->CanBePlaced = 1;
        s->Detected[0] = 1;
        s->Index = ++Numbered;
        return s;
    }
    static TDevice* LauncherOf(TShip* ship)
    {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (d->IsLauncher())
                return d;
        return nullptr;
    }

    // The buttons of a block that show a device.
    template <class Section> static bool BlockShows(const Section* s, const TDevice* device)
    {
        for (int i = 0; i < s->mUsed; ++i)
            if (s->mButtons[i]->Device == device)
                return true;
        return false;
    }
    bool ManualShows(const TDevice* d) const
    {
        const ManualPanel* p = Screen->mManualPanel;
        return BlockShows(p->mShield, d) || BlockShows(p->mWeapons, d) || BlockShows(p->mSupports, d) ||
               BlockShows(p->mEngines, d);
    }
    bool RepairShows(const TDevice* d) const
    {
        for (const RepairSection* s : Screen->mRepairPanel->mSections)
            if (BlockShows(s, d))
                return true;
        return false;
    }
    void OpenPanel(TShip* ship, uint32_t key)
    {
        Screen->PickObject(ship, false);
        Press(key);
        Release(key);
        Frame();
    }

    // The holder points at the object (its ship for the panels).
    void Point(Holder by, cScriptObject* object, TShip* ship)
    {
        switch (by) {
        case Holder::Target: Screen->TargetObject(object); break;
        case Holder::Hovered:
            if (TShip* s = object->AsShip())
                Screen->HoverShip(s);
            else if (TGate* g = object->AsGate())
                Screen->HoverGate(g);
            else
                Screen->HoverSquadron(object);
            break;
        case Holder::Selection:
        case Holder::CurrentSquadron:
            if (TShip* s = object->AsShip())
                Screen->PickObject(s, false);
            else
                Screen->SelectSquadron(object, false);
            break;
        case Holder::Group:
            // A stored group holds two ships at least.
            Screen->PickObject(object->AsShip(), false);
            Screen->PickObject(Anchor, true);
            Screen->StoreGroup(0);
            break;
        case Holder::ManualPanel: OpenPanel(ship, 'M'); break;
        case Holder::RepairPanel: OpenPanel(ship, 'R'); break;
        }
    }

    // Whether the holder still points at the object.
    // (The device is passed as the pointer it was: a freed object is never cast.)
    bool Holds(Holder by, const cScriptObject* object, const TDevice* device) const
    {
        switch (by) {
        case Holder::Target: return HudState.Target == object;
        case Holder::Hovered: return HudState.Hovered == object;
        case Holder::Selection: return HudState.Selection.Contains(object);
        case Holder::Group: return HudState.Groups[0].Contains(object);
        case Holder::CurrentSquadron: return HudState.CurrentSquadron == object;
        case Holder::ManualPanel: return ManualShows(device);
        case Holder::RepairPanel: return RepairShows(device);
        }
        return false;
    }

    // The screen at work after the leave: frames with the own list sorted by range, a pick, a click on
    // every shown device button, the state saved.
    void Use()
    {
        HudState.OSLSort = 1;
        for (int i = 0; i < 3; ++i)
            Frame();
        Screen->PickObject(Anchor, false);
        Frame();
        for (ManualSection* s : {Screen->mManualPanel->mShield, Screen->mManualPanel->mWeapons,
                                 Screen->mManualPanel->mSupports, Screen->mManualPanel->mEngines})
            for (int i = 0; i < s->mUsed; ++i)
                s->mButtons[i]->Click();
        for (RepairSection* s : Screen->mRepairPanel->mSections)
            for (int i = 0; i < s->mUsed; ++i)
                s->mButtons[i]->Click();
        Frame();
        OutFile out;
        ASSERT_TRUE(out.OpenWrite((Chain.Dir / "leave.txt").string().c_str(), nullptr));
        Screen->SaveState(out, "\t");
    }

    TShip* Anchor = nullptr;  // an own ship that stays
    TShip* Second = nullptr;  // another one, the ship devices move to
};

TEST_F(LeaveMatrix, EveryHolderForgetsAnObjectThatLeavesInAnyWay)
{
    const LeaveCase cases[] = {
        // Ships: the screen's pointers to a ship.
        {Kind::OwnShip, Holder::Target, Way::Deleted},
        {Kind::OwnShip, Holder::Hovered, Way::Deleted},
        {Kind::OwnShip, Holder::Selection, Way::Deleted},
        {Kind::OwnShip, Holder::Group, Way::Deleted},
        {Kind::OwnShip, Holder::Selection, Way::Parked},
        {Kind::OwnShip, Holder::Group, Way::Parked},
        {Kind::ForeignShip, Holder::Target, Way::Deleted},
        {Kind::ForeignShip, Holder::Target, Way::Parked},
        {Kind::ForeignShip, Holder::Hovered, Way::Parked},
        // Gates: a temporary gate closes (it deletes itself).
        {Kind::Gate, Holder::Target, Way::Closed},
        {Kind::Gate, Holder::Hovered, Way::Closed},
        // Devices: removed ("deleteDevice"), moved ("transferDevice", message 3055) to a ship that
        // then leaves.
        {Kind::Gun, Holder::ManualPanel, Way::Removed},
        {Kind::Gun, Holder::RepairPanel, Way::Removed},
        {Kind::Gun, Holder::ManualPanel, Way::MovedThenLeft},
        {Kind::Gun, Holder::RepairPanel, Way::MovedThenLeft},
        {Kind::Gun, Holder::Target, Way::Removed},
        // Launchers (squadrons).
        {Kind::Launcher, Holder::Selection, Way::Removed},
        {Kind::Launcher, Holder::CurrentSquadron, Way::Removed},
        {Kind::Launcher, Holder::Hovered, Way::Removed},
        {Kind::Launcher, Holder::Selection, Way::MovedThenLeft},
        {Kind::Launcher, Holder::Hovered, Way::MovedThenLeft},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << HolderName(c.By) << " / " << WayName(c.How) << " / kind " << int(c.Object));
        // The object, and the ship a panel shows for it.
        cScriptObject* object = nullptr;
        TDevice* device = nullptr;
        TShip* ship = nullptr;
        TShip* receiver = nullptr;  // the ship a moved device goes to
        switch (c.Object) {
        case Kind::OwnShip:
        case Kind::ForeignShip: {
            ship = ShipWith({dev::PulseLance}, c.Object == Kind::OwnShip ? 0 : 2);
            object = ship;
            break;
        }
        case Kind::Gate: {
            auto* gate = new TGate();
            gate->Scene = Scene.get();
            Scene->Gates.Add(gate);
            object = gate;
            break;
        }
        case Kind::Gun:
            ship = ShipWith({dev::PulseLance, dev::ArcCannon});
            device = Nth(ship, 0);
            object = device;
            break;
        case Kind::Launcher:
            ship = Carrier(0);
            device = LauncherOf(ship);
            object = device;
            break;
        }
        if (c.How == Way::MovedThenLeft)
            receiver = c.Object == Kind::Launcher ? Carrier(2) : ShipWith({}, 2);
        if (!object) {
            ADD_FAILURE() << "no object to point at";
            continue;
        }
        Point(c.By, object, ship);
        if (!Holds(c.By, object, device)) {
            ADD_FAILURE() << "the holder does not point at the object";
            continue;
        }

        switch (c.How) {
        case Way::Deleted: Scene->DeleteShip(object->AsShip()); break;
        case Way::Parked: Scene->DestroyShip(object->AsShip()); break;
        case Way::Closed: delete object->AsGate(); break;
        case Way::Removed: device->Remove(); break;
        case Way::MovedThenLeft: {
            device->AttachTo(receiver);
            if (device->Ship != receiver) {
                ADD_FAILURE() << "the device did not move";
                continue;
            }
            Frame();
            EXPECT_FALSE(Holds(c.By, object, device)) << "the holder keeps a device that left the shown ship";
            Scene->DeleteShip(receiver);
            break;
        }
        }
        EXPECT_FALSE(Holds(c.By, object, device)) << "the holder keeps an object that left";
        Use();
        // The next case starts without this one's ships: a parked ship goes, as does the ship whose
        // device left.
        const bool shipLeft = c.Object == Kind::OwnShip || c.Object == Kind::ForeignShip;
        if (ship && (!shipLeft || c.How == Way::Parked))
            Scene->DeleteShip(ship);
    }
}

}  // namespace
