// The leave matrix inside the battle: each holder of the scene that can point at a ship, a device or
// a gate (weapons' targets, closing rules, guides, docks, ghosts, camera points, the target view; the
// AI's territories and device lists, shots, warnings, the cameras' ships, formations and the scripts'
// selections) is made to point at one, the object leaves in each way it can, and the holder must let
// go; frames then run with the AI's turns. The battle's end cuts all of these at once instead of once
// per object: it must leave the universe exactly as removing the ships one by one does. The same leaves
// again with ships out of the battle (parked, on a long-range flight, hidden and then sent for from long
// range, parked while docked), holding or held, and a launcher aimed at its own carrier or craft while
// that leaves; and ships hidden, brought back and sent for from long range in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/math/random.h"
#include "basic/math/vector.h"
#include "script/core/script_object.h"
#include "script/core/script_value.h"
#include "script/script_fixture.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/fleet_functions.h"
#include "tactical/fleet/long_range_fleet.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "tactical/script/script_scene.h"
#include "tactical/script/ship_functions.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"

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

// The holders beyond the ships' own fields. The holding ship is an own ship of race 0 with an AI unit
// and decision maker; the object is another ship, a gun or a launcher of the holding ship, or a gate.
enum class Held { Ship, Gun, Launcher, Gate, Formation };
// Swept: marked for deletion (a script's "deleteShip", a destroyed hull) and taken by the scene's sweep.
enum class Way { Deleted, Swept, Parked, Removed, MovedThenLeft, Closed, Ended };
enum class Other { Territory, UnitDevices, ShotTarget, ShotWeapon, Warning, Camera, ShipCamera, Formation, Selection };

struct OtherCase {
    Held Object;
    Other By;
    Way How;
};

const char* OtherName(Other h)
{
    static const char* const names[] = {"AI territory",    "AI unit's device lists", "shot's target", "shot's weapon",
                                        "warning",         "camera point",           "camera ship",   "formation",
                                        "script selection"};
    return names[int(h)];
}

class LeaveMatrixOthers : public LeaveMatrix {
protected:
    // An own ship with its default devices, a launcher, and an AI unit with a decision maker.
    TShip* Holder()
    {
        UShip* u = NewUShip(1, 0, true);
        EXPECT_NE(u->AddDevice(LauncherType, 0), nullptr);
        TShip* ship = ModelessShip(u);
        ship->SetBehaviour(0);
        ship->AIUnitIndex = Scene->TakeAIUnitIndex();
        if (!Scene->RaceAI[0])
            RaceAI(0, RelationHostile);
        auto* unit = new TAIUnit();
        unit->Init(Scene->RaceAI[0], ship);
        EXPECT_NE(unit->DecisionMaker, nullptr);
        EXPECT_NE(ship->Warnings, nullptr) << "an AI ship has its warning queue";
        return ship;
    }
    static TDevice* Launcher(TShip* ship)
    {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (d->IsLauncher())
                return d;
        return nullptr;
    }
    static bool Lists(const TAIUnit& u, const void* device)
    {
        const auto in = [device](TDevice* const* list, int32_t count) {
            return std::find(list, list + count, device) != list + count;
        };
        return in(u.Weapons, u.WeaponCount) || in(u.Engines, u.EngineCount) || in(u.Others, u.OtherCount) ||
               u.Shield == device || u.FastestEngine == device || u.CMEngine == device || u.StealthEngine == device;
    }

    void Point(Other h, TShip* by, cScriptObject* object)
    {
        TAIUnit* unit = Scene->RaceAI[0]->Units[by->AIUnitIndex];
        switch (h) {
        case Other::Territory: unit->DecisionMaker->Territory.Center = object; break;
        case Other::UnitDevices: unit->RecalcDamage(); break;  // lists the ship's devices
        case Other::ShotTarget:
        case Other::ShotWeapon: {
            Shot = ShotPoolOf(Scene.get())->Get();
            ShotPoolOf(Scene.get())->Live.push_back(Shot);
            Shot->SceneOf = Scene.get();
            if (h == Other::ShotWeapon) {
                Shot->Weapon = object->AsDevice()->AsWeapon();
                Shot->Weapon->Shots.Append(Shot);
            } else if (TShip* s = object->AsShip()) {
                Shot->Target = s;
            } else {
                Shot->TargetDev = object->AsDevice();
            }
            break;
        }
        case Other::Warning: {
            // A warning of our own: on show for a minute, without icon or voice.
            WarningDef& def = U->Warnings[5];
            def.Id = 5;
            def.IsSet = 1;
            def.Group = 1;
            def.Duration = 60.0f;
            def.Interval = 1.0f;
            by->Warnings->Raise(5, object);
            break;
        }
        case Other::Camera:
            Scene->CamRelAt.Object = Scene->PrevCamRelPos.Object = Scene->PrevCamRelAt.Object = object;
            break;
        case Other::ShipCamera: {
            TShip* s = object->AsShip();
            for (TShip** p : {&Scene->LookedShip, &Scene->PrevLookedShip, &Scene->FollowedShip, &Scene->FocusedShip,
                              &Scene->PickedShip, &Scene->TargetShip, &Scene->ShipCursor})
                *p = s;
            Scene->Selection.Append(s);
            s->Selected = 1;
            break;
        }
        case Other::Formation:
            Form = new TFormation();
            ASSERT_TRUE(Form->Attach(Scene.get()));
            if (TShip* s = object->AsShip())
                Form->ForLeader = s;
            else if (TGate* g = object->AsGate())
                Form->ForGate = Form->Gate = Form->OutGate = g;
            else
                Form->ForDevice = Form->Device = object->AsDevice();
            break;
        case Other::Selection: {
            cSelection* sel = by->GetSelection(7);
            ASSERT_NE(sel, nullptr);
            sel->count = 0;
            sel->Add(ValueBits(cScriptObject::IdValue(object)), 1.0f);
            SelectedId = sel->items[0].id;
            break;
        }
        }
    }
    // Whether the holder still points at the object (compared as pointers only: the object may be
    // freed).
    bool Holds(Other h, TShip* by, const cScriptObject* object, const void* device) const
    {
        const TAIUnit* unit = Scene->RaceAI[0]->Units[by->AIUnitIndex];
        switch (h) {
        case Other::Territory: return unit->DecisionMaker->Territory.Center == object;
        case Other::UnitDevices: return Lists(*unit, device);
        case Other::ShotTarget: return Shot->Target == object || (device && Shot->TargetDev == device);
        case Other::ShotWeapon: return Shot->Weapon == device;
        case Other::Warning:
            return std::any_of(by->Warnings->Entries.begin(), by->Warnings->Entries.end(),
                               [object](const auto& e) { return e->Object == object; });
        case Other::Camera:
            return Scene->CamRelAt.Object == object || Scene->PrevCamRelPos.Object == object ||
                   Scene->PrevCamRelAt.Object == object;
        case Other::ShipCamera:
            for (const TShip* p : {Scene->LookedShip, Scene->PrevLookedShip, Scene->FollowedShip, Scene->FocusedShip,
                                   Scene->PickedShip, Scene->TargetShip, Scene->ShipCursor})
                if (p == object)
                    return true;
            for (const TShip* s = Scene->Selection.First; s; s = s->SelNext)
                if (s == object)
                    return true;
            return false;
        case Other::Formation:
            return Form->ForLeader == object || Form->ForGate == object || Form->Gate == object ||
                   Form->OutGate == object || (device && (Form->ForDevice == device || Form->Device == device));
        case Other::Selection: return cScriptObject::FromId(SelectedId) != nullptr;
        }
        return false;
    }
    // The holder used: the holding ship's squadrons recalled as a script does between the AI's
    // turns (through the unit's device lists), then frames with every AI turn; the shot goes back
    // into its pool.
    void Use(TShip* by)
    {
        if (TAIUnit* unit = Scene->RaceAI[0]->Units[by->AIUnitIndex]; unit && unit->DecisionMaker)
            unit->DecisionMaker->RecallSquadrons();
        U->AI.SPPeriod = U->AI.TPPeriod = U->AI.COPeriod = 0.1f;
        Scene->SPTimer = Scene->TPTimer = Scene->COTimer = 0.0f;
        for (int i = 0; i < 4; ++i)
            Scene->Update(0.1f);
        if (Shot) {
            if (Shot->Weapon)
                Shot->Weapon->Shots.Remove(Shot);
            ShotPoolOf(Scene.get())->Put(Shot);
            Shot = nullptr;
        }
        // A formation without members dissolves itself in its update.
        if (Form && Scene->Formations.Contains(Form))
            delete Form;
        Form = nullptr;
    }

    static constexpr int32_t LauncherType = 7;  // the data set's hornet bay
    TShot* Shot = nullptr;
    TFormation* Form = nullptr;
    uint32_t SelectedId = 0;
};

TEST_F(LeaveMatrixOthers, TheAIShotsWarningsCamerasFormationsAndSelectionsForgetAnObjectThatLeaves)
{
    std::vector<OtherCase> cases;
    for (Other h : {Other::Territory, Other::ShotTarget, Other::Warning, Other::Camera, Other::ShipCamera,
                    Other::Formation, Other::Selection})
        for (Way w : {Way::Deleted, Way::Swept, Way::Parked})
            // A parked ship may come back: the scripts' IDs still name it. (The test's formation has
            // no members: it dissolves itself in the sweep's frame.)
            if ((h != Other::Selection || w != Way::Parked) && (h != Other::Formation || w != Way::Swept))
                cases.push_back({Held::Ship, h, w});
    for (Other h : {Other::Territory, Other::UnitDevices, Other::ShotTarget, Other::ShotWeapon, Other::Warning,
                    Other::Camera, Other::Formation, Other::Selection})
        for (Way w : {Way::Removed, Way::MovedThenLeft})
            for (Held k : {Held::Gun, Held::Launcher})
                cases.push_back({k, h, w});
    for (Other h : {Other::Territory, Other::Warning, Other::Camera, Other::Formation, Other::Selection})
        cases.push_back({Held::Gate, h, Way::Closed});
    for (Other h : {Other::Territory, Other::Camera, Other::Selection})
        cases.push_back({Held::Formation, h, Way::Ended});

    for (const OtherCase& c : cases) {
        SCOPED_TRACE(testing::Message() << OtherName(c.By) << ", object kind " << int(c.Object) << ", way "
                                        << int(c.How));
        TShip* by = Holder();
        TShip* other = Ship(2);
        cScriptObject* object = nullptr;
        TDevice* device = nullptr;
        TFormation* formation = nullptr;
        switch (c.Object) {
        case Held::Ship: object = other; break;
        case Held::Gun: object = device = FirstWeapon(by); break;
        case Held::Launcher: object = device = Launcher(by); break;
        case Held::Formation:
            formation = new TFormation();
            ASSERT_TRUE(formation->Attach(Scene.get()));
            object = formation;
            break;
        case Held::Gate: {
            auto* gate = new TGate();
            gate->Scene = Scene.get();
            Scene->Gates.Add(gate);
            object = gate;
            break;
        }
        }
        ASSERT_NE(object, nullptr);
        Point(c.By, by, object);
        ASSERT_TRUE(Holds(c.By, by, object, device)) << "the holder does not point at the object";

        switch (c.How) {
        case Way::Deleted: Scene->DeleteShip(other); break;
        case Way::Parked: Scene->DestroyShip(other); break;
        case Way::Removed: device->Remove(); break;
        case Way::MovedThenLeft:
            device->AttachTo(other);
            ASSERT_EQ(device->Ship, other);
            Scene->DeleteShip(other);
            break;
        case Way::Closed: delete object->AsGate(); break;
        case Way::Swept:
            other->MarkedForDeletion = 1;
            Scene->Update(0.1f);
            break;
        case Way::Ended: delete formation; break;
        }
        EXPECT_FALSE(Holds(c.By, by, object, device)) << "the holder keeps an object that left";
        Use(by);
        if (c.How != Way::Deleted && c.How != Way::Swept && c.How != Way::MovedThenLeft)
            Scene->DeleteShip(other);
        // The holder goes as a ship removed in the battle does; its AI index is given back, as the
        // hull's destruction does, so that the cases do not use up the scene's 29 indices.
        Scene->FreeAIUnitIndex(by->AIUnitIndex);
        Scene->DeleteShip(by);
    }
}

TEST_F(LeaveMatrixOthers, AShipThatLeavesGivesItsAIIndexBackForTheShipsThatComeAfterIt)
{
    // Three times as many ships as there are AI indices come into the battle one after another, each
    // leaving (deleted, or parked and then deleted) before the next comes: every one gets an AI unit.
    RaceAI(0, RelationHostile);
    for (int i = 0; i < 3 * (AIUnitCount - 1); ++i) {
        TShip* s = Ship(0);
        s->SetBehaviour(0);
        ASSERT_TRUE(s->EnterRaceAI()) << "ship " << i;
        ASSERT_GE(s->AIUnitIndex, 1) << "ship " << i << " found no AI index";
        ASSERT_NE(Scene->RaceAI[0]->Units[s->AIUnitIndex], nullptr) << "ship " << i;
        if (i % 2)
            Scene->DestroyShip(s);
        Scene->DeleteShip(s);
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

// ---- ships out of the battle ------------------------------------------------------------------------------
// The same leaves while ships are parked: hidden ("disappear"), on a long-range flight, or docked when
// they were parked. The ships are the data set's, set up from their meshes, so that a bastion's docks
// hand out guides; both sides have a race AI with every unit in it, whose turns run in the frames.

// Where the holding ship is while the object leaves, and how the object leaves.
// Out of the battle: parked (hidden by "disappear", or waiting to enter), on a long-range flight from
// the battle, or hidden first and then sent for from long range (the flight brings the hidden ship in).
enum class Out { Active, Parked, InFlight, HiddenInFlight };
enum class Leave { Deleted, Swept, Parked, InFlight, HiddenInFlight };
// What the holding ship holds of the object: its weapon's target, a closing rule, a guide, a ghost, the
// approach to the object's dock (stage 1) or a place in that dock (stage 2, hung below it).
enum class Hold { WeaponTarget, Closing, Guide, Ghost, Approach, Docked };

const char* OutName(Out o)
{
    static const char* const names[] = {"in the battle", "parked", "on a long-range flight",
                                        "hidden and then sent for from long range"};
    return names[int(o)];
}
const char* LeaveName(Leave l)
{
    static const char* const names[] = {"deleted", "swept", "parked", "sent to long range",
                                        "hidden and then sent for from long range"};
    return names[int(l)];
}
const char* HoldName(Hold h)
{
    static const char* const names[] = {"weapon target", "closing rule", "guide", "ghost", "dock approach", "dock"};
    return names[int(h)];
}

class ParkedLeaveMatrix : public FleetTest {
protected:
    ParkedLeaveMatrix()
    {
        SeedRandom(7);
        for (int32_t race : {0, 2})
            RaceAI(race, RelationHostile)->AutoEnemy = 1;
        U->AI.SPPeriod = U->AI.TPPeriod = U->AI.COPeriod = 0.1f;
    }

    // A ship of the class with its default devices, in the battle and in the race AIs.
    TShip* AIShip(int32_t shipClass, int32_t race)
    {
        TShip* s = Ship(shipClass, race);
        EXPECT_NE(s, nullptr);
        if (!s)
            return nullptr;
        s->SetBehaviour(0);
        EXPECT_TRUE(s->EnterRaceAI());
        return s;
    }
    static TWeapon* Gun(TShip* ship)
    {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && !w->IsLauncher())
                return w;
        return nullptr;
    }
    void Frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            Scene->Update(dt);
    }
    int TacticalShipsOf(const UShip* u) const
    {
        int n = 0;
        for (const ShipList* list : {&Scene->ActiveShips, &Scene->ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                n += s->UShipPtr == u;
        return n;
    }

    // Makes `by` hold `object` the way asked; false when the data set's ships do not allow it.
    static bool Point(Hold h, TShip* by, TShip* object)
    {
        switch (h) {
        case Hold::WeaponTarget:
            if (!Gun(by))
                return false;
            Gun(by)->Target = Gun(by)->EngagedTarget = object;
            return true;
        case Hold::Closing:
            by->State.ClosingCount = 1;
            by->State.Closings[0] = ClosingRule{};
            by->State.Closings[0].Mode = 2;
            by->State.Closings[0].Ship = object;
            return true;
        case Hold::Guide:
            if (by->GuideCount < 1)
                by->GuideCount = 1;
            by->Guides[0].Ship = object;
            return true;
        case Hold::Ghost: by->Ghosts[2] = object; return true;
        case Hold::Approach:
        case Hold::Docked:
            by->AttachToPoint(object, -1);
            if (by->State.Docking != 1)
                return false;
            if (h == Hold::Docked)
                by->AttachToDockTarget();
            return by->State.DockTarget == object;
        }
        return false;
    }
    static bool Holds(Hold h, const TShip* by, const TShip* object)
    {
        switch (h) {
        case Hold::WeaponTarget: return Gun(const_cast<TShip*>(by))->Target == object;
        case Hold::Closing: return by->State.Closings[0].Ship == object;
        case Hold::Guide: return by->Guides[0].Ship == object;
        case Hold::Ghost: return by->Ghosts[2] == object;
        case Hold::Approach:
        case Hold::Docked: return by->State.DockTarget == object || by->SObject::Parent == object;
        }
        return false;
    }

    // Brings a parked ship back: by the scene (as a formation's jump-in or "appear" does), or at the
    // end of its long-range flight.
    bool BringBack(TShip* ship, Out where)
    {
        if (where == Out::Parked)
            return Scene->CreateShip(ship->UShipPtr, true) == ship;
        for (int i = 0; i < 200 && !Scene->ActiveShips.Contains(ship); ++i)
            Frames(1, 0.25f);
        return Scene->ActiveShips.Contains(ship);
    }
};

TEST_F(ParkedLeaveMatrix, AShipOutOfTheBattleLetsGoOfWhatLeavesAndComesBackWhole)
{
    for (Out where : {Out::Active, Out::Parked, Out::InFlight, Out::HiddenInFlight})
        for (Leave way : {Leave::Deleted, Leave::Swept, Leave::Parked, Leave::InFlight, Leave::HiddenInFlight})
            for (Hold h : {Hold::WeaponTarget, Hold::Closing, Hold::Guide, Hold::Ghost, Hold::Approach, Hold::Docked}) {
                // A ship that leaves the battle takes its races' markers with it (race_knowledge_test):
                // out of the battle it holds none.
                if (h == Hold::Ghost && where != Out::Active)
                    continue;
                SCOPED_TRACE(testing::Message() << "a ship " << OutName(where) << " holds a " << HoldName(h)
                                                << " of a bastion that is " << LeaveName(way));
                // The bastion of the own side, whose docks take the holding ship, a ship of class 1.
                TShip* object = AIShip(3, 0);
                TShip* by = AIShip(1, 0);
                ASSERT_TRUE(object && by);
                ASSERT_TRUE(Point(h, by, object));
                UShip* const held = by->UShipPtr;
                if (where == Out::Parked) {
                    Scene->DestroyShip(by);
                } else if (where == Out::InFlight) {
                    ASSERT_TRUE(by->LongRangeArrive());
                } else if (where == Out::HiddenInFlight) {
                    Scene->DestroyShip(by);
                    ASSERT_TRUE(by->LongRangeArrive());
                }
                // A ship out of the battle is in no dock, hangs below no other and holds no guide.
                if (where != Out::Active) {
                    EXPECT_EQ(by->State.DockTarget, nullptr);
                    EXPECT_EQ(by->SObject::Parent, nullptr);
                    for (int32_t i = 0; i < object->GuideCount; ++i)
                        EXPECT_NE(object->Guides[i].Ship, by) << "guide " << i;
                }
                switch (way) {
                case Leave::Deleted: Scene->DeleteShip(object); break;
                case Leave::Swept:
                    object->DelUShip = object->MarkedForDeletion = 1;
                    Frames(1);
                    break;
                case Leave::Parked: Scene->DestroyShip(object); break;
                case Leave::InFlight: EXPECT_TRUE(object->LongRangeArrive()); break;
                case Leave::HiddenInFlight:
                    Scene->DestroyShip(object);
                    EXPECT_TRUE(object->LongRangeArrive());
                    break;
                }
                // The holding ship is still the battle's (not freed with the bastion's node), and lets go.
                ASSERT_EQ(TacticalShipsOf(held), 1);
                EXPECT_TRUE(Scene->ActiveShips.Contains(by) || Scene->ParkedShips.Contains(by));
                EXPECT_FALSE(Holds(h, by, object));
                if (where != Out::Active) {
                    ASSERT_TRUE(BringBack(by, where));
                }
                // The battle goes on with the AI's turns: the ship back in it reads nothing that left.
                Frames(10);
                EXPECT_EQ(TacticalShipsOf(held), 1);
                while (Scene->LRFleets.First)
                    delete static_cast<TLRFleet*>(Scene->LRFleets.First->Item);
                for (TShip* s : {by, object})
                    if (way == Leave::Parked || way == Leave::InFlight || way == Leave::HiddenInFlight || s == by)
                        Scene->DeleteShip(s);
            }
}

TEST_F(ParkedLeaveMatrix, AUniverseShipHasOneTacticalShipHoweverItComesBack)
{
    TShip* ship = AIShip(1, 0);
    ASSERT_NE(ship, nullptr);
    UShip* u = ship->UShipPtr;
    // Asked for again while in the battle, the scene gives the ship it has.
    EXPECT_EQ(Scene->CreateShip(u, true), ship);
    // A second long-range arrival while the first flies is refused.
    ASSERT_TRUE(ship->LongRangeArrive());
    EXPECT_FALSE(ship->LongRangeArrive());
    EXPECT_EQ(Scene->LRFleets.Count, 1);
    ASSERT_TRUE(BringBack(ship, Out::InFlight));
    Frames(40, 0.25f);
    EXPECT_EQ(TacticalShipsOf(u), 1);
    // A hidden ship is sent for from long range: its flight brings that same ship in, once.
    Scene->DestroyShip(ship);
    ASSERT_TRUE(ship->LongRangeArrive());
    EXPECT_FALSE(ship->LongRangeArrive());
    EXPECT_EQ(Scene->LRFleets.Count, 1);
    EXPECT_TRUE(Scene->ParkedShips.Contains(ship)) << "it waits for the end of its flight";
    ASSERT_TRUE(BringBack(ship, Out::InFlight));
    EXPECT_EQ(Scene->LRFleets.Count, 0);
    EXPECT_EQ(TacticalShipsOf(u), 1);
    EXPECT_TRUE(ship->SObject::Enabled);
    // A ship made parked, to enter the battle later, comes in from long range too.
    UShip* late = NewUShip(1, 0, true);
    TShip* waiting = Scene->NewShip(late);
    ASSERT_NE(waiting, nullptr);
    ASSERT_TRUE(Scene->ParkedShips.Contains(waiting));
    ASSERT_TRUE(waiting->LongRangeArrive());
    ASSERT_TRUE(BringBack(waiting, Out::InFlight));
    EXPECT_EQ(TacticalShipsOf(late), 1);
    Scene->DeleteShip(waiting);

    // Brought back another way during its flight: the flight lands empty and the ship stays where it is.
    ASSERT_EQ(Scene->CreateShip(u, true), ship);
    ASSERT_TRUE(ship->LongRangeArrive());
    ASSERT_EQ(Scene->CreateShip(u, true), ship);
    const Vec3 at = ship->Position();
    Frames(100, 0.25f);
    EXPECT_EQ(Scene->LRFleets.Count, 0);
    EXPECT_EQ(TacticalShipsOf(u), 1);
    EXPECT_LT(Vec3Distance(ship->Position(), at), 1000.0f) << "the flight's drop-in moved the ship";
    // Its deletion with its universe ship leaves nothing that names either.
    ship->DelUShip = ship->MarkedForDeletion = 1;
    Frames(10);
    EXPECT_EQ(Scene->ActiveShips.First, nullptr);
}

// Ships hidden ("disappear"), brought back ("appear"), sent for from long range and deleted in any order,
// a few frames between: whatever the order, a universe ship has at most one tactical ship, which is in
// one of the scene's lists; a long-range flight carries only a parked ship; a ship sent for while its
// flight is on is refused, and every other call brings the ship in at the end of the flight.
TEST_F(ParkedLeaveMatrix, ShipsHiddenBroughtBackAndSentForInAnyOrderStayOneShipEach)
{
    enum Act { Hide, Appear, SendFor, Delete, Wait };
    int hiddenSentFor = 0, refused = 0;  // the sequences reach both outcomes of a call for a parked ship
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "sequence " << seed);
        uint32_t state = seed * 2654435761u;
        const auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        // Three ships of one side: nothing but the script's calls takes them out of the battle.
        std::vector<UShip*> ships;
        for (int i = 0; i < 3; ++i) {
            TShip* t = AIShip(1, 0);
            ASSERT_NE(t, nullptr);
            ships.push_back(t->UShipPtr);
        }
        std::vector<bool> gone(ships.size(), false);
        for (int step = 0; step < 80; ++step) {
            const size_t i = next(uint32_t(ships.size()));
            if (gone[i])
                continue;
            UShip* u = ships[i];
            TShip* t = Scene->FindShipByUShip(u, true);
            ASSERT_NE(t, nullptr);
            bool flying = false;
            for (PtrNode* n = Scene->LRFleets.First; n; n = n->Next)
                flying = flying || static_cast<TLRFleet*>(n->Item)->InShip == t;
            const Act act = step % 23 == 22 ? Delete : next(4) == 0 ? Wait : Act(next(3));
            switch (act) {
            case Hide: Scene->DestroyShip(t); break;
            case Appear: EXPECT_EQ(Scene->CreateShip(u, true), t); break;
            case SendFor: {
                const bool hidden = t->Preloaded != 0;
                const bool sent = t->LongRangeArrive();
                EXPECT_EQ(sent, !flying) << "step " << step;
                hiddenSentFor += hidden && sent;
                refused += !sent;
                break;
            }
            case Delete:
                Scene->DeleteShip(t);
                gone[i] = true;
                break;
            case Wait: Frames(1 + int(next(40)), 0.25f); break;
            }
            Frames(1, 0.25f);
            for (size_t k = 0; k < ships.size(); ++k) {
                if (!gone[k]) {
                    ASSERT_EQ(TacticalShipsOf(ships[k]), 1) << "step " << step;
                }
            }
            for (PtrNode* n = Scene->LRFleets.First; n; n = n->Next)
                if (TShip* carried = static_cast<TLRFleet*>(n->Item)->InShip) {
                    EXPECT_TRUE(Scene->ParkedShips.Contains(carried)) << "a flight carries a ship in the battle";
                    EXPECT_FALSE(Scene->ActiveShips.Contains(carried));
                }
        }
        // Every flight lands, and each ship still here is in the battle or parked, once.
        Frames(120, 0.25f);
        EXPECT_EQ(Scene->LRFleets.Count, 0);
        for (size_t k = 0; k < ships.size(); ++k)
            if (!gone[k]) {
                EXPECT_EQ(TacticalShipsOf(ships[k]), 1);
                Scene->DeleteShip(Scene->FindShipByUShip(ships[k], true));
            }
        EXPECT_EQ(Scene->ActiveShips.First, nullptr);
        EXPECT_EQ(Scene->ParkedShips.First, nullptr);
    }
    EXPECT_GT(hiddenSentFor, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ParkedLeaveMatrix, ALauncherAimedAtItsOwnCarrierOrCraftDocksNothingWhileItLeaves)
{
    constexpr int32_t HornetBay = 7;
    for (bool atCarrier : {true, false}) {
        SCOPED_TRACE(atCarrier ? "aimed at its carrier" : "aimed at one of its crafts");
        // A bastion with a bay of three fighters sends them at an enemy. The carrier leaves while a
        // craft leaves the bay through a dock (stage 5); a craft leaves once it flies free (stage 0),
        // when calling it home would hand it a dock guide.
        UShip* u = NewUShip(3, 0, true);
        ASSERT_NE(u->AddDevice(HornetBay, 0), nullptr);
        TShip* carrier = Scene->CreateShip(u, false);
        ASSERT_NE(carrier, nullptr);
        TWeapon* bay = nullptr;
        for (TDevice* d = carrier->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                bay = w;
        ASSERT_NE(bay, nullptr);
        bay->SetAmmo(3);
        TShip* enemy = AIShip(1, 2);
        ASSERT_NE(enemy, nullptr);
        enemy->SetPosition({0, 0, 900}, {});
        bay->SetMode(SquadCode::Attack, enemy, false);
        TShip* craft = nullptr;
        for (int f = 0; f < 30 * 60 && !craft; ++f) {
            Scene->Update(1.0f / 30.0f);
            for (TShot* s = bay->Shots.First; s; s = s->Next)
                if (s->Body && (atCarrier ? s->Body->State.Docking == 5
                                          : s->Body->State.Docking == 0 && !s->Body->State.Launching))
                    craft = s->Body;
        }
        ASSERT_NE(craft, nullptr) << "no craft at the stage";

        // A script aims the launcher at what then leaves.
        TShip* leaving = atCarrier ? carrier : craft;
        bay->SetTarget(leaving, false);
        ASSERT_EQ(bay->Target, leaving);
        Scene->DeleteShip(leaving);
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
            EXPECT_NE(s->State.DockTarget, leaving) << "a craft docks at the ship that left";
            for (int32_t i = 0; i < s->GuideCount; ++i)
                EXPECT_NE(s->Guides[i].Ship, leaving) << "a guide names the craft that left";
        }
        Frames(30, 1.0f / 30.0f);
        while (Scene->ActiveShips.First)
            Scene->DeleteShip(Scene->ActiveShips.First);
    }
}

TEST_F(ParkedLeaveMatrix, AMissionScriptsLeavesInAnyOrderGetTheSoundResultOrARefusal)
{
    RegisterFleetFunctions();
    RegisterShipFunctions();
    SetScriptScene(Scene.get());
    TShip* bastion = AIShip(3, 0);
    TShip* boat = AIShip(1, 0);
    ASSERT_TRUE(bastion && boat);
    ASSERT_TRUE(Point(Hold::Docked, boat, bastion));
    ScriptArgs context;
    context.SetVar("bastion", cScriptObject::IdValue(bastion));
    context.SetVar("boat", cScriptObject::IdValue(boat));
    const auto run = [&](const char* text) { return script_test::Eval(text, &context); };
    // The docked boat goes to long range twice in one rule: the second call is refused.
    EXPECT_EQ(run("longRangeArrive(boat) + longRangeArrive(boat)"), 1.0f);
    // Its dock's ship goes while it flies; then the boat's flight lands in a battle without it.
    EXPECT_EQ(run("deleteShip(bastion) + deleteShip(bastion)"), 1.0f);
    Frames(1);
    ASSERT_TRUE(BringBack(boat, Out::InFlight));
    EXPECT_EQ(boat->State.DockTarget, nullptr);
    Frames(10);
    // Hidden and then sent for from long range twice in one rule: the second call is refused, and the
    // flight brings the hidden boat in. Hidden again and sent for, then deleted during its flight, and
    // once more: refused; the flight lands empty.
    Scene->DestroyShip(boat);
    EXPECT_EQ(run("longRangeArrive(boat) + longRangeArrive(boat)"), 1.0f);
    ASSERT_TRUE(BringBack(boat, Out::InFlight));
    EXPECT_EQ(Scene->LRFleets.Count, 0);
    Scene->DestroyShip(boat);
    EXPECT_EQ(run("longRangeArrive(boat)"), 1.0f);
    EXPECT_EQ(run("deleteShip(boat) + deleteShip(boat)"), 1.0f);
    Frames(100, 0.25f);
    EXPECT_EQ(Scene->LRFleets.Count, 0);
    Frames(2);
    EXPECT_EQ(Scene->ParkedShips.First, nullptr);
    EXPECT_EQ(Scene->ActiveShips.First, nullptr);
    SetScriptScene(nullptr);
}

}  // namespace
