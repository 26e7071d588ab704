// The leave matrix inside the battle: each holder of the scene that can point at a ship, a device or
// a gate (weapons' targets, closing rules, guides, docks, ghosts, camera points, the target view) is
// made to point at one, the object leaves in each way it can, and the holder must let go. The battle's end cuts all of these at once instead of once
// per object: it must leave the universe exactly as removing the ships one by one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"

namespace {

class LeaveMatrix : public TacticalTest {
protected:
    // A ship of the data set's class 1 with its default devices, in the port, in the battle.
    TShip* Ship(int32_t race) { return ModelessShip(NewUShip(1, race, true)); }
    static TWeapon* FirstWeapon(TShip* ship)
    {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && !w->IsLauncher())
                return w;
        return nullptr;
    }

    // Points every holder of `by` (a ship of the scene) at `object`, and tells whether any still does.
    enum Holder { WeaponTarget, EngagedTarget, Closing, Guide, Dock, Ghost, Camera, TargetView };
    static constexpr Holder Holders[] = {WeaponTarget, EngagedTarget, Closing, Guide, Dock, Ghost, Camera, TargetView};
    static const char* Name(Holder h)
    {
        static const char* const names[] = {"weapon target", "engaged target", "closing rule", "guide",
                                            "dock",          "ghost",          "camera point", "target view"};
        return names[h];
    }
    // Whether the holder can point at an object of the kind (a ship, or a device or gate).
    static bool Takes(Holder h, bool ship) { return ship || (h != Guide && h != Dock && h != Ghost); }

    void Point(Holder h, TShip* by, cScriptObject* object)
    {
        switch (h) {
        case WeaponTarget: FirstWeapon(by)->Target = object; break;
        case EngagedTarget: FirstWeapon(by)->EngagedTarget = object; break;
        case Closing:
            by->State.ClosingCount = 1;
            by->State.Closings[0] = ClosingRule{};
            by->State.Closings[0].Mode = 1;
            by->State.Closings[0].TerrCenter = object;
            break;
        case Guide:
            by->GuideCount = 1;
            by->Guides[0].Ship = object->AsShip();
            break;
        case Dock:
            by->State.DockTarget = object->AsShip();
            by->State.Docking = 1;
            break;
        case Ghost: by->Ghosts[2] = object->AsShip(); break;
        case Camera: Scene->CamRelPos.Object = object; break;
        case TargetView: Scene->TargetViewObj = object; break;
        }
    }
    bool Holds(Holder h, TShip* by, const cScriptObject* object) const
    {
        switch (h) {
        case WeaponTarget: return FirstWeapon(by)->Target == object;
        case EngagedTarget: return FirstWeapon(by)->EngagedTarget == object;
        case Closing: return by->State.Closings[0].TerrCenter == object;
        case Guide: return by->Guides[0].Ship == object;
        case Dock: return by->State.DockTarget == object;
        case Ghost: return by->Ghosts[2] == object;
        case Camera: return Scene->CamRelPos.Object == object;
        case TargetView: return Scene->TargetViewObj == object;
        }
        return false;
    }

    // What the battle leaves in the universe: the port's ships and their devices, as text.
    static std::string UniverseState(ULocation* port)
    {
        std::string out;
        for (UEntity* e = port->FirstChild(); e; e = e->NextSibling()) {
            if (e->Kind != KindShip)
                continue;
            auto* u = static_cast<UShip*>(e);
            out += "ship " + std::to_string(u->HullDamage) + " " + std::to_string(int(u->Destroyed)) + "\n";
            for (UEntity* c = u->FirstChild(); c; c = c->NextSibling())
                if (c->Kind == KindDevice) {
                    auto* d = static_cast<UDevice*>(c);
                    out += " device " + std::to_string(int(d->Active)) + " " + std::to_string(d->RepairPriority) + " " +
                           std::to_string(int(d->Analysed[0])) + " " + std::to_string(d->Damage) + " " +
                           std::to_string(d->Count) + "\n";
                }
        }
        return out;
    }
};

TEST_F(LeaveMatrix, EveryHolderInTheBattleForgetsAnObjectThatLeaves)
{
    TShip* by = Ship(0);
    ASSERT_NE(FirstWeapon(by), nullptr);
    enum Way { Deleted, Parked, DeviceRemoved, GateClosed };
    for (Way way : {Deleted, Parked, DeviceRemoved, GateClosed})
        for (Holder h : Holders) {
            const bool ship = way == Deleted || way == Parked;
            if (!Takes(h, ship))
                continue;
            SCOPED_TRACE(testing::Message() << Name(h) << ", way " << int(way));
            TShip* other = Ship(2);
            cScriptObject* object = other;
            TGate* gate = nullptr;
            if (way == DeviceRemoved) {
                object = other->Devices.First;
            } else if (way == GateClosed) {
                gate = new TGate();
                gate->Scene = Scene.get();
                Scene->Gates.Add(gate);
                object = gate;
            }
            Point(h, by, object);
            ASSERT_TRUE(Holds(h, by, object));
            switch (way) {
            case Deleted: Scene->DeleteShip(other); break;
            case Parked: Scene->DestroyShip(other); break;
            case DeviceRemoved: static_cast<TDevice*>(object)->Remove(); break;
            case GateClosed: delete gate; break;
            }
            EXPECT_FALSE(Holds(h, by, object));
            if (way != Deleted)
                Scene->DeleteShip(other);
        }
}

TEST_F(LeaveMatrix, TheBattlesEndLeavesTheUniverseAsRemovingEachShipDoes)
{
    // Two like battles whose ships point at each other every way they can: the first ends by removing
    // its ships one by one (each leave walks the battle), the second by its scene going at once.
    std::string states[2];
    for (int run = 0; run < 2; ++run) {
        // Each battle in a port of its own.
        Port = new ULocation();
        Port->InitKind();
        Port->SetParent(U.get(), 0);
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        std::vector<TShip*> ships;
        for (int i = 0; i < 6; ++i)
            ships.push_back(Ship(i % 2 ? 2 : 0));
        for (size_t i = 0; i < ships.size(); ++i) {
            TShip* s = ships[i];
            TShip* next = ships[(i + 1) % ships.size()];
            for (TDevice* d = s->Devices.First; d; d = d->Next) {
                d->SetActive(true, false);
                d->Scanned[0] = 1;
                if (d->UDev)
                    d->UDev->Analysed[0] = 1;
                if (TWeapon* w = d->AsWeapon()) {
                    w->Target = next;
                    w->EngagedTarget = next->Devices.First;
                }
            }
            s->State.ClosingCount = 1;
            s->State.Closings[0].Mode = 2;
            s->State.Closings[0].Ship = next;
            s->GuideCount = 1;
            s->Guides[0].Ship = next;
            s->RBehShip = next;
            s->TargetedBy = next;
            s->CmdAttackedDev = next->Devices.First;
            s->Ghosts[2] = next;
            if (i % 3 == 0) {
                s->State.DockTarget = next;
                s->State.Docking = 1;
            }
        }
        Scene->CamRelPos.Object = ships[1];
        Scene->TargetViewObj = ships[2]->Devices.First;
        if (run == 0)
            while (Scene->ActiveShips.First)
                Scene->DeleteShip(Scene->ActiveShips.First);
        Scene.reset();
        states[run] = UniverseState(Port);
    }
    EXPECT_FALSE(states[0].empty());
    EXPECT_EQ(states[0], states[1]);
}

}  // namespace
