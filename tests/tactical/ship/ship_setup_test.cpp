// Ships set up from the data set's classes and meshes: devices on their mounts, the default dock guide,
// station modules on their blocks, starting values; the scene's parking and reuse of ships, spawned
// ships and the ships' refusals of bad input.
#include <string>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "engine/fx/object_set.h"
#include "fleet_fixture.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/location_kinds.h"

namespace {

using TacShipSetup = FleetTest;

// Runs classes 1 to 6, each as a ship of race 0, and walks the real device list, so a device added
// to a class in the data set is checked without a change here.
TEST_F(TacShipSetup, EveryDataSetClassIsSetUpWithItsDevicesInPlace)
{
    for (int32_t c = 1; c <= 6; ++c) {
        TShip* ship = Ship(c, 0);
        ASSERT_NE(ship, nullptr) << "class " << c;
        const UShipClass* cls = ship->Class();
        EXPECT_GT(ship->Devices.Count, 0) << cls->Key;
        for (TDevice* d = ship->Devices.First; d; d = d->Next) {
            if (d->UDev->Index == 0)
                continue;  // carried weapons take no slot
            ASSERT_NE(d->Mount, nullptr) << cls->Key << " device " << d->Type()->Key << " in slot " << d->UDev->Index;
            EXPECT_GT(d->Mount->MatrixCount, 0) << cls->Key << " device " << d->Type()->Key;
            // A mesh object is demanded only of devices that are not weapons and whose type names
            // a mesh; an empty name has 0 as its first character and is passed over.
            if (d->Category != DeviceWeapon && d->Type()->Mesh[0]) {
                EXPECT_NE(d->MeshObject, nullptr) << cls->Key << " device " << d->Type()->Key;
            }
        }
        EXPECT_EQ(ship->Security, cls->Security);
        EXPECT_EQ(ship->FlakTargets, 7);
        EXPECT_EQ(ship->ShieldCollapsed, 1);
        EXPECT_EQ(ship->TransportRace, -1);
        EXPECT_EQ(ship->Energy.FullCap, 1.0f);
        EXPECT_EQ(ship->Forbid[0], 1);
        EXPECT_EQ(ship->Forbid[1], 0);
        // With flags of 0 or 1, the sum is 3 only when all three are set.
        EXPECT_EQ(ship->IsPhysical + ship->UsesEnergy + ship->CountsAsUnit, 3);
        EXPECT_NE(ship->LowerCentre, ship->UpperCentre) << cls->Key;
    }
}

// Class 4 stands for models without dock dummies and class 2 for models with them. The count is
// asserted first because the lines after it index into Guides.
TEST_F(TacShipSetup, DockGuidesComeFromTheModelOrTheDefault)
{
    TShip* skiff = Ship(4, 0);
    ASSERT_NE(skiff, nullptr);
    ASSERT_EQ(skiff->GuideCount, 1) << "a model without dock dummies has the default guide";
    EXPECT_EQ(skiff->Guides[0].Inner, (Vec3{0, 0, 0}));
    EXPECT_EQ(skiff->Guides[0].Outer, (Vec3{100, 0, 0}));

    TShip* warden = Ship(2, 0);
    ASSERT_NE(warden, nullptr);
    EXPECT_EQ(warden->CountAttachPoints(GuideDock, false, -1), 3);
    EXPECT_EQ(warden->CountAttachPoints(GuideBreach, false, -1), 2);
    EXPECT_STREQ(warden->Guides[0].Name, "dock1");
    // The second guide points back at the first by address, inside the ship's own array, so dock2
    // comes only at index 2. Moving or copying the array without mending Link would break this.
    EXPECT_EQ(warden->Guides[1].Link, &warden->Guides[0]);
    EXPECT_STREQ(warden->Guides[2].Name, "dock2");
}

// The main ship is created before its modules, since each module must find it through the station
// they share. Three modules then ask for block number 1, which only two of the three blocks bear,
// so the last one is left over.
TEST_F(TacShipSetup, StationModulesTakeTheFirstFreeBlockOfTheirNumber)
{
    U->ShipClasses[4].Module = 2;
    auto* station = new UStation();
    station->InitKind();
    station->SetName("Yard");
    station->SetParent(Port, 0);
    UShip* main = NewUShip(6, 0);
    main->StationMain = 1;
    main->SetParent(station, 0);
    TShip* mainShip = Scene->CreateShip(main, false);
    ASSERT_NE(mainShip, nullptr);
    ASSERT_EQ(mainShip->ModuleBlockCount, 3);
    std::vector<TShip*> modules;
    for (int i = 0; i < 3; ++i) {
        UShip* m = NewUShip(4, 0);
        // Number and parent are set before CreateShip, because the module is tied to its main ship
        // and block by the time that call returns.
        m->StationBlock = 1;
        m->SetParent(station, 0);
        modules.push_back(Scene->CreateShip(m, false));
        ASSERT_NE(modules.back(), nullptr);
        // This holds for the third module too: it belongs to the main ship even though it gets no
        // block.
        EXPECT_EQ(modules.back()->MainShip, mainShip);
    }
    EXPECT_EQ(modules[0]->Block, &mainShip->ModuleBlocks[1]);
    EXPECT_EQ(modules[1]->Block, &mainShip->ModuleBlocks[2]);
    // Running out of blocks is no failure to create: the ship exists and its Block is null.
    EXPECT_EQ(modules[2]->Block, nullptr);
    // Block 0 was free all along, yet the leftover module did not take it, so a module is not put
    // on a block of another number.
    EXPECT_FALSE(mainShip->ModuleBlocks[0].Occupied);
}

// NewShip makes a ship that waits in the parked list; CreateShip for the same universe ship must
// then hand back that very object, with its script id, instead of building a second one.
TEST_F(TacShipSetup, ParkedShipsAreReusedAtTheEndOfTheActiveList)
{
    UShip* u = NewUShip(1, 0, true);
    TShip* parked = Scene->NewShip(u);
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->Preloaded, 1);
    EXPECT_EQ(Scene->ParkedShips.First, parked);
    EXPECT_EQ(Scene->ActiveShips.Count, 0);
    const uint32_t id = parked->ScriptId();

    // Another ship of race 0 enters first, so that the returning ship's place at the end of the
    // list and its index of 2 can be told from a first place and an index of 1.
    TShip* other = Ship(2, 0);
    TShip* back = Scene->CreateShip(u, false);
    EXPECT_EQ(back, parked);
    EXPECT_EQ(back->ScriptId(), id);
    EXPECT_EQ(back->Preloaded, 0);
    EXPECT_EQ(Scene->ParkedShips.Count, 0);
    EXPECT_EQ(Scene->ActiveShips.First, other);
    EXPECT_EQ(Scene->ActiveShips.Last, back);
    EXPECT_EQ(back->Index, 2) << "the ship takes the next index of its race";

    // Parking keeps the object; parking a parked ship changes nothing.
    Scene->DestroyShip(back);
    EXPECT_EQ(Scene->ParkedShips.Last, back);
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
    Scene->DestroyShip(back);
    EXPECT_EQ(Scene->ParkedShips.Count, 1);
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
    // The id still leads to the object after parking, so whoever holds the id can go on using it.
    EXPECT_EQ(cScriptObject::FromId(id), static_cast<cScriptObject*>(back));
}

TEST_F(TacShipSetup, AShipBroughtBackIntoTheBattleHasItsDevicesOnAsTheyWere)
{
    // A lancer with its default devices (lance, reactor, engine, dynamo): some on, the lance off.
    UShip* u = NewUShip(1, 0, true);
    TShip* ship = Scene->CreateShip(u, false);
    ASSERT_NE(ship, nullptr);
    std::vector<std::pair<TDevice*, bool>> before;
    int32_t on = 0;
    for (TDevice* d = ship->Devices.First; d; d = d->Next) {
        // A device is switched on only if both its own category and that of its type say it is no
        // weapon.
        if (d->Category == DeviceWeapon)
            d->SetActive(false, false);
        else if (d->Type() && d->Type()->Category != DeviceWeapon)
            d->SetActive(true, false);
        // What is recorded is the state after the request, not the request itself, so a device
        // that would not switch on counts as off.
        before.emplace_back(d, d->IsActive());
        on += d->IsActive();
    }
    // Without some devices on, a ship that came back with everything off would pass the comparison
    // below.
    ASSERT_GE(on, 2);
    // A script takes it out of the battle (all off while parked) and brings it back.
    Scene->DestroyShip(ship);
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        EXPECT_FALSE(d->IsActive());
    // The same object must come back, as the pointers kept in the list of earlier states are read
    // again right after.
    ASSERT_EQ(Scene->CreateShip(u, true), ship);
    for (const auto& [device, wasOn] : before)
        EXPECT_EQ(device->IsActive(), wasOn) << device->Type()->Key;
    // Parked again with everything off, it comes back with everything off.
    ship->SwitchAllDevicesOff();
    // This second parking has to replace the states remembered by the first; otherwise the devices
    // that were on back then would come on again.
    Scene->DestroyShip(ship);
    ASSERT_EQ(Scene->CreateShip(u, true), ship);
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        EXPECT_FALSE(d->IsActive()) << d->Type()->Key;
}

// A slot of -1 makes the ship known to all races, while a slot of 3 makes it known to race 3 and
// leaves race 2 unaware of it.
TEST_F(TacShipSetup, SpawnedShipsAreKnownToTheirSlot)
{
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    TShip* everyone = Scene->SpawnShip("Beacon", {10, 0, 0}, colour, -1, 0, 1, false);
    ASSERT_NE(everyone, nullptr);
    for (int r = 0; r < RaceCount; ++r) {
        EXPECT_EQ(everyone->Detected[r], 1) << r;
        EXPECT_EQ(everyone->Identified[r], 1) << r;
        EXPECT_EQ(everyone->Scanned[r], 1) << r;
    }
    // The ship was spawned with letter 0, which asks for no particular one, and received the
    // first, 1.
    EXPECT_EQ(everyone->Letters[0], 1);
    EXPECT_EQ(everyone->DelUShip, 1);
    EXPECT_EQ(everyone->PlayerDeletable, 1);
    float seen[4];
    everyone->GetColorFor(3, seen);
    EXPECT_FLOAT_EQ(seen[1], 0.5f);

    TShip* mine = Scene->SpawnShip("Marker", {0, 0, 10}, colour, 3, 7, 0, false);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Detected[3], 1);
    EXPECT_EQ(mine->Detected[2], 0);
    EXPECT_EQ(mine->Letters[3], 7);
    // A second ship asked to bear the same letter takes a free one; letting it go frees only its own.
    TShip* again = Scene->SpawnShip("Marker2", {0, 0, 20}, colour, 3, 7, 0, false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->Letters[3], 7);
    EXPECT_NE(again->Letters[3], 0);
    Scene->DeleteShip(again);
    // Letters count from 1 and the table from 0, so letter 7 is entry 6. Had the deleted ship
    // freed the letter it asked for instead of the one it got, this entry would be 0.
    EXPECT_EQ(Scene->ShipLetters[3][7 - 1], 1) << "the first ship still holds its letter";
    EXPECT_EQ(Scene->SpawnShip("Nowhere", {}, colour, 65, 0, 0, false), nullptr);
}

TEST_F(TacShipSetup, BadInputIsRefusedWithoutAShip)
{
    // The capture has to stand before the calls that are refused, since their messages are what
    // the test reads.
    LogCapture log("TacShipSetup_BadInput");
    // A zero first character makes the mesh name empty, which CreateShip must refuse with null and
    // a log message, leaving nothing in the active list.
    U->ShipClasses[4].Mesh[0] = 0;
    EXPECT_EQ(Scene->CreateShip(NewUShip(4, 0), false), nullptr);
    EXPECT_NE(log.Text().find("names no mesh"), std::string::npos) << log.Text();
    EXPECT_EQ(Scene->ActiveShips.Count, 0);

    // A device that fits no slot of the ship is refused, not installed.
    TShip* lancer = Ship(1, 0);
    ASSERT_NE(lancer, nullptr);
    const int32_t before = lancer->Devices.Count;
    EXPECT_EQ(lancer->InstallDevice(11, 1), nullptr);  // a shield in a weapon mount
    EXPECT_EQ(lancer->InstallDevice(600, 0), nullptr);
    EXPECT_EQ(lancer->Devices.Count, before);
    EXPECT_NE(log.Text().find("InstallDevice"), std::string::npos) << log.Text();
}

}  // namespace

namespace {

// Each setting is written into the class before the ship is made, because the ship takes it up
// during its creation.
TEST_F(TacShipSetup, ClassExtrasGiveObjectSetsPreloadsAndDeviceBoxes)
{
    // Ufo is the number put into the class; the rest is what the ship's object set must then show.
    // Of the three numbers only the negative one swaps the colours.
    struct Case {
        int32_t Ufo;
        float Width, Height;
        bool Swap;
    };
    for (const Case c :
         {Case{-120, 36.0f, 36.0f, true}, Case{60, 60.0f, 60.0f, false}, Case{1500, 1500.0f, 300.0f, false}}) {
        U->ShipClasses[4].Ufo = c.Ufo;
        TShip* ship = Ship(4, 0);
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(ship->Ufo, nullptr) << c.Ufo;
        EXPECT_EQ(ship->Ufo->Width, c.Width) << c.Ufo;
        EXPECT_EQ(ship->Ufo->Height, c.Height) << c.Ufo;
        EXPECT_EQ(ship->Ufo->SwapColours, c.Swap) << c.Ufo;
        EXPECT_FALSE(ship->IsCrewedShip()) << "a ship with an object set has no crew";
    }
    U->ShipClasses[4].Ufo = 0;

    // A class that collapses into another has that class's meshes kept by the scene.
    U->ShipClasses[2].CollapseTo = 3;
    // The growth is measured, not the total, so meshes the scene already keeps do not matter.
    const int32_t kept = Scene->PreloadedMeshes.Count;
    ASSERT_NE(Ship(2, 0), nullptr);
    EXPECT_EQ(Scene->PreloadedMeshes.Count, kept + 2) << "the bastion and its turret";

    // The warden's shield emitter stands above its hull: the ship's box grows to hold it.
    TShip* warden = Ship(2, 0);
    ASSERT_NE(warden, nullptr);
    ASSERT_NE(warden->ShieldDevice, nullptr);
    ASSERT_NE(warden->ShieldDevice->MeshObject, nullptr);
    EXPECT_GT(warden->BoxMax.y, 6.9f);
}

}  // namespace

namespace {

TEST_F(TacShipSetup, ShipsAreMadeSplitAndUnitedThroughTheScene)
{
    TShip* made = Scene->CreateUShipAt(2, 0, 1, "Vigil", 3, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->UShipPtr->Behaviour, 3);
    EXPECT_EQ(made->RaceIndex(), 1);
    EXPECT_EQ(made->UShipPtr->Parent(), Port);
    // With 0 as the class number, the second argument decides: 2 leads to class 2. An undefined
    // race does not stop the creation, it only leaves the ship without one.
    TShip* typed = Scene->CreateUShipAt(0, 2, 7, "Escort", 0, true);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Class(), &U->ShipClasses[2]);
    EXPECT_EQ(typed->RaceIndex(), -1) << "race 7 is not defined";
    EXPECT_GT(typed->Devices.Count, 0);
    EXPECT_EQ(Scene->CreateUShipAt(300, 0, 1, "None", 0, false), nullptr);

    made->SetPosition({1000, 0, 0}, {0, 0, 0});
    made->UpdateTree(0.0f);
    PtrList parts;
    Scene->SplitShip(made, 3, 4, parts);
    ASSERT_EQ(parts.Count, 3);
    for (PtrNode* n = parts.First; n; n = n->Next) {
        // The list holds cScriptObject pointers, so the cast goes through that type first. A
        // direct cast from an untyped pointer to TShip would miss the adjustment between the base
        // and the whole object.
        auto* part = static_cast<TShip*>(static_cast<cScriptObject*>(n->Item));
        EXPECT_EQ(part->Class(), &U->ShipClasses[4]);
        EXPECT_EQ(part->RaceIndex(), 1);
        EXPECT_NEAR(part->UShipPtr->Position.y, 0.0f, 1e-3f) << "on the split ship's horizontal plane";
        EXPECT_GT(Vec3Distance(part->UShipPtr->Position, {1000, 0, 0}), 1.0f);
    }
    // Splitting does not delete the ship at once: it is marked, with 2 as its event, and can still
    // be read here. Ships that are united get 3 instead.
    EXPECT_EQ(made->MarkedForDeletion, 1);
    EXPECT_EQ(made->DelEvent, 2);
    EXPECT_EQ(made->DelUShip, 1);

    TShip* one = Scene->CreateUShipAt(1, 0, 0, "One", 0, false);
    TShip* two = Scene->CreateUShipAt(1, 0, 0, "Two", 0, false);
    one->SetPosition({0, 0, 0}, {0, 0, 0});
    two->SetPosition({100, 50, 0}, {0, 0, 0});
    PtrList pair;
    pair.Add(static_cast<cScriptObject*>(one));
    pair.Add(static_cast<cScriptObject*>(two));
    TShip* united = Scene->UniteShips(pair, 3);
    ASSERT_NE(united, nullptr);
    // The mean of (0, 0, 0) and (100, 50, 0).
    EXPECT_EQ(united->UShipPtr->Position, (Vec3{50, 25, 0}));
    EXPECT_EQ(united->RaceIndex(), 0);
    EXPECT_EQ(one->DelEvent, 3);
    EXPECT_EQ(two->MarkedForDeletion, 1);
    PtrList empty;
    EXPECT_EQ(Scene->UniteShips(empty, 3), nullptr);

    // A script object of the list that is not a ship (here a device, first in the list) is passed
    // over; the ships are united at their own mean.
    TShip* three = Scene->CreateShipOfClass(1, 0, nullptr, true, 0);
    TShip* four = Scene->CreateShipOfClass(1, 0, nullptr, true, 0);
    ASSERT_TRUE(three && four && three->Devices.First);
    three->SetPosition({0, 0, 0}, {0, 0, 0});
    four->SetPosition({0, 0, 200}, {0, 0, 0});
    PtrList mixed;
    // The device goes first so that code which takes the list's first item for a ship would be
    // caught.
    mixed.Add(static_cast<cScriptObject*>(three->Devices.First));
    mixed.Add(static_cast<cScriptObject*>(three));
    mixed.Add(static_cast<cScriptObject*>(four));
    TShip* merged = Scene->UniteShips(mixed, 3);
    ASSERT_NE(merged, nullptr);
    // Two ships at z 0 and 200 give 100; counting the device as a third member would give about
    // 67.
    EXPECT_EQ(merged->UShipPtr->Position, (Vec3{0, 0, 100}));
    EXPECT_EQ(three->DelEvent, 3);
    // Object sets go along: each part of a split ship carries a copy of the split ship's, and a
    // united ship merges those of the ships it is made of.
    U->ShipClasses[4].Ufo = 60;
    TShip* holder = Ship(4, 0);
    // The setting is needed only while the holder is made. The parts below are of class 1, which
    // was given no object set here, so theirs can only come from the holder.
    U->ShipClasses[4].Ufo = 0;
    ASSERT_TRUE(holder && holder->Ufo);
    PtrList halves;
    Scene->SplitShip(holder, 2, 1, halves);
    ASSERT_EQ(halves.Count, 2);
    std::vector<TShip*> carriers;
    for (PtrNode* n = halves.First; n; n = n->Next) {
        TShip* part = static_cast<cScriptObject*>(n->Item)->AsShip();
        ASSERT_NE(part, nullptr);
        ASSERT_NE(part->Ufo, nullptr);
        EXPECT_EQ(part->Ufo->Width, 60.0f);
        EXPECT_EQ(part->Ufo->Template, holder->Ufo->Template);
        carriers.push_back(part);
    }
    PtrList both;
    for (TShip* s : carriers)
        both.Add(static_cast<cScriptObject*>(s));
    TShip* whole = Scene->UniteShips(both, 1);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(whole->Ufo, nullptr);
    // Merging two sets of width 60 keeps 60; the widths are not added up.
    EXPECT_EQ(whole->Ufo->Width, 60.0f);
    PtrList devicesOnly;
    // This reads a ship that has just been united into another, so it relies on the union not
    // freeing its ships at once. A list without any ship is refused just like an empty one.
    devicesOnly.Add(static_cast<cScriptObject*>(four->Devices.First));
    EXPECT_EQ(Scene->UniteShips(devicesOnly, 3), nullptr);
}

TEST_F(TacShipSetup, ParkingSwitchesDevicesOffAndReleasesReferences)
{
    TShip* ship = Ship(2, 0);
    ASSERT_NE(ship, nullptr);
    TDevice* reactor = ship->FindDeviceByType(30, false);
    ASSERT_NE(reactor, nullptr);
    // Were the reactor off already, finding it off after parking would prove nothing.
    ASSERT_TRUE(reactor->IsActive());
    // Three references to the ship are planted in the scene: the looked-at ship, the target and an
    // area's object. Parking keeps the object alive, so nothing but an explicit release clears
    // them.
    Scene->LookedShip = ship;
    Scene->TargetShip = ship;
    Scene->Area(3)->SetObject(ship, 5.0f);
    Scene->DestroyShip(ship);
    EXPECT_FALSE(reactor->IsActive());
    EXPECT_EQ(Scene->LookedShip, nullptr);
    EXPECT_EQ(Scene->TargetShip, nullptr);
    EXPECT_EQ(Scene->Area(3)->Set, 0);
    EXPECT_FALSE(ship->SObject::Enabled);
    // A parked ship leaves the list of script objects, though its id can still be resolved, and
    // joins the list again when it is brought back.
    EXPECT_FALSE(Scene->ScriptObjects.Contains(static_cast<cScriptObject*>(ship)));
    EXPECT_EQ(Scene->CreateShip(ship->UShipPtr, false), ship);
    EXPECT_TRUE(Scene->ScriptObjects.Contains(static_cast<cScriptObject*>(ship)));
}

}  // namespace

namespace {

// Knowledge is settled when a ship is created, so the order counts: the first ship is made while
// scanning is on and stays unknown to race 3, the last one after ScanOff is set.
TEST_F(TacShipSetup, ShipsEverybodySeesAreFullyKnownFromTheStart)
{
    TShip* hidden = Ship(1, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->Detected[3], 0);
    TShip* raceless = Ship(1, -1);
    ASSERT_NE(raceless, nullptr);
    EXPECT_EQ(raceless->Detected[3], 1) << "a numbered class without a race";
    EXPECT_EQ(raceless->Identified[64], 1);
    U->Scanning.ScanOff = 1;
    TShip* seen = Ship(2, 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Detected[3], 1);
    EXPECT_EQ(seen->Scanned[3], 1);
    EXPECT_NE(seen->Letters[3], 0);
}

}  // namespace

namespace {

TEST_F(TacShipSetup, ModelsShareTheScenesRenderResources)
{
    // Only the addresses of these buffers matter, to be compared with what the ships hold. They
    // are static so that the addresses outlast the test, whose ships keep pointing at them.
    alignas(16) static char env[16], shadow[16];
    Scene->SharedEnvMap = reinterpret_cast<EnvMapTarget*>(env);
    Scene->SharedShadowMap = reinterpret_cast<SShadowMap*>(shadow);
    TShip* raced = Ship(2, 0);
    TShip* raceless = Ship(2, -1);
    ASSERT_TRUE(raced && raceless);
    EXPECT_EQ(raced->EnvMap, Scene->SharedEnvMap);
    EXPECT_EQ(raced->ShadowMap, Scene->SharedShadowMap);
    EXPECT_EQ(raceless->EnvMap, Scene->SharedEnvMap);
    EXPECT_EQ(raceless->ShadowMap, nullptr) << "a ship without a race takes no shadow map";
    U->ShipClasses[1].Transparent = 1;
    TShip* clear = Ship(1, 0);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->ShadowMap, nullptr) << "nor does a transparent class";
    ASSERT_NE(raced->ShieldDevice->MeshObject, nullptr);
    EXPECT_EQ(raced->ShieldDevice->MeshObject->EnvMap, Scene->SharedEnvMap);
    // The scene must not go into its teardown holding pointers to plain bytes posing as render
    // objects.
    Scene->SharedEnvMap = nullptr;
    Scene->SharedShadowMap = nullptr;
}

}  // namespace
