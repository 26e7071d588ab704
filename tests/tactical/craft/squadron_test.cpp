// Squadrons on a small scene with the data set's carriers: crafts launched through the carrier's
// docks, flying at their target, sent home and docked back into the bay; the codes each launcher
// kind takes; a transfer to another carrier; crafts whose carrier is gone; bad order messages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../fake_session.h"
#include "../ship/fleet_fixture.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/object_set.h"
#include "script/core/script.h"
#include "script/script_fixture.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

namespace {

constexpr int32_t HornetBay = 7;  // fighters (weapon kind 5) of class 20
constexpr int32_t WaspBay = 4;  // boarding craft (weapon kind 4)

class Squadrons : public FleetTest {
protected:
    Squadrons()
    {
        SeedRandom(5);
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
    }

    // A bastion of the race with a bay of the type holding `crafts`, at the point.
    TShip* Carrier(int32_t race, int32_t bayType, int32_t crafts, const Vec3& at, TWeapon** bay)
    {
        UShip* u = NewUShip(3, race, true);
        EXPECT_NE(u->AddDevice(bayType, 0), nullptr);
        TShip* s = Scene->CreateShip(u, false);
        EXPECT_NE(s, nullptr);
        if (!s)
            return nullptr;
        s->SetPosition(at, {});
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                *bay = w;
        EXPECT_NE(*bay, nullptr);
        if (*bay)
            (*bay)->SetAmmo(crafts);
        return s;
    }

    TShip* Enemy(const Vec3& at)
    {
        TShip* s = Ship(1, 2);
        EXPECT_NE(s, nullptr);
        s->SetPosition(at, {});
        return s;
    }

    // Runs frames of 1/30 s until the condition holds or the time is up; true when it held.
    bool RunUntil(float seconds, const std::function<bool()>& done)
    {
        for (int f = 0; f < int(seconds * 30.0f); ++f) {
            Scene->Update(1.0f / 30.0f);
            if (done())
                return true;
        }
        return false;
    }

    // Runs frames until a craft of the scene is being launched: that craft, or none after 10 s.
    TShip* LaunchingCraft()
    {
        TShip* craft = nullptr;
        RunUntil(10.0f, [&] {
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
                if (s->CarrierShot && s->State.Launching)
                    craft = s;
            return craft != nullptr;
        });
        return craft;
    }

    int32_t CraftsInScene() const
    {
        int32_t n = 0;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->CarrierShot)
                ++n;
        return n;
    }
};

TEST_F(Squadrons, FightersLaunchThroughTheDocksAttackAndComeHomeIntoTheBay)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 3, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 900});
    ASSERT_TRUE(carrier && enemy && bay);
    EXPECT_EQ(bay->WeaponKind(), ShotKind::EndFighter);
    bay->SetMode(SquadCode::Attack, enemy, false);
    EXPECT_EQ(bay->Mode, SquadCode::Attack);
    EXPECT_EQ(bay->EngagedTarget, enemy);

    // Every craft leaves the bay through a dock guide (stage 5) and then flies free.
    bool sawLaunchStage = false;
    ASSERT_TRUE(RunUntil(90.0f, [&] {
        for (TShot* s = bay->Shots.First; s; s = s->Next)
            sawLaunchStage = sawLaunchStage || (s->Body && s->Body->State.Docking == 5);
        return bay->Ammo() == 0 && bay->CraftsInFlight() == 3 && bay->AllCraftsOut() && bay->AnyCraftInSpace();
    }));
    EXPECT_TRUE(sawLaunchStage);
    EXPECT_EQ(CraftsInScene(), 3);
    for (TShot* s = bay->Shots.First; s; s = s->Next) {
        ASSERT_NE(s->Body, nullptr);
        EXPECT_EQ(s->Body->CarrierShot, s);
        EXPECT_EQ(s->Body->CraftKind, ShotKind::EndFighter);
        EXPECT_EQ(s->Body->RaceIndex(), 0);
        EXPECT_EQ(s->Count, 1u);
        EXPECT_NE(s->PrimWeapon, nullptr);
    }
    // A free craft closes on the target of the order and flies away from its carrier.
    ASSERT_TRUE(RunUntil(60.0f, [&] {
        for (TShot* s = bay->Shots.First; s; s = s->Next)
            if (!s->Body || s->Body->State.Docking != 0 || s->Body->State.ClosingCount != 1 ||
                s->Body->State.Closings[0].Ship != enemy ||
                Vec3Distance(s->Body->WorldPos, carrier->WorldPos) < 2.0f * carrier->Radius())
                return false;
        return true;
    }));

    // Home: every craft docks back and its count returns to the bay; the crafts leave the battle.
    bay->SetMode(SquadCode::Home, nullptr, false);
    EXPECT_EQ(bay->EngagedTarget, nullptr);
    ASSERT_TRUE(RunUntil(180.0f, [&] { return bay->Ammo() == 3 && bay->Shots.Count == 0; }))
        << "ammo " << bay->Ammo() << ", shots " << bay->Shots.Count;
    Scene->Update(1.0f / 30.0f);
    EXPECT_EQ(CraftsInScene(), 0);
    EXPECT_TRUE(Scene->ActiveShips.Contains(carrier));
}

// A craft class whose model cannot be loaded launches nothing: the craft's universe ship is deleted
// once (the tactical ship made for it owned it already), and the bay and its carrier go on.
TEST_F(Squadrons, ACraftWhoseModelCannotBeLoadedIsNotLaunched)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 900});
    ASSERT_TRUE(carrier && enemy && bay);
    UShipClass* craftClass = TheUniverse->ShipClass(20);
    ASSERT_NE(craftClass, nullptr);
    char mesh[sizeof craftClass->Mesh];
    std::memcpy(mesh, craftClass->Mesh, sizeof mesh);
    std::snprintf(craftClass->Mesh, sizeof craftClass->Mesh, "%s", "meshes\\no such craft.msh");
    bay->SetMode(SquadCode::Attack, enemy, false);
    for (int f = 0; f < 10 * 30; ++f)
        Scene->Update(1.0f / 30.0f);
    std::memcpy(craftClass->Mesh, mesh, sizeof mesh);
    EXPECT_EQ(CraftsInScene(), 0);
    EXPECT_TRUE(Scene->ActiveShips.Contains(carrier));
}

// A server tells the clients of each launch the craft it made (message 1270) and then the craft's
// devices in list order (message 1090 each).
TEST_F(Squadrons, AServerAnnouncesALaunchedCraftAndItsDevices)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    ASSERT_TRUE(carrier && bay);
    FakeSession server(true);
    ASSERT_TRUE(bay->LaunchCraft());
    const auto launches = server.OfType(1270);
    ASSERT_EQ(launches.size(), 1u);
    const std::vector<uint8_t>& m = launches[0].Bytes;
    ASSERT_EQ(m.size(), 29u);
    const TShot* shot = bay->Shots.Last;
    ASSERT_TRUE(shot && shot->Body);
    EXPECT_EQ(uint16_t(m[19] | (m[20] << 8)), NetNumber(shot->Body)) << "the craft's network number";
    const auto devices = server.OfType(1090);
    int32_t index = 0;
    for (const TDevice* d = shot->Body->Devices.First; d; d = d->Next, ++index) {
        ASSERT_LT(size_t(index), devices.size());
        const std::vector<uint8_t>& b = devices[size_t(index)].Bytes;
        ASSERT_EQ(b.size(), 7u);
        EXPECT_EQ(uint16_t(b[2] | (b[3] << 8)), NetNumber(shot->Body));
        EXPECT_EQ(b[4], uint8_t(index));
        EXPECT_EQ(uint16_t(b[5] | (b[6] << 8)), NetNumber(d));
    }
    EXPECT_GT(index, 0) << "a fighter has devices";
    EXPECT_EQ(devices.size(), size_t(index));
}

TEST_F(Squadrons, EachLauncherKindTakesItsCodes)
{
    TWeapon* fighters = nullptr;
    TWeapon* boarders = nullptr;
    Carrier(0, HornetBay, 2, {0, 0, 0}, &fighters);
    Carrier(0, WaspBay, 8, {0, 0, 2000}, &boarders);
    ASSERT_TRUE(fighters && boarders);
    ASSERT_EQ(boarders->WeaponKind(), ShotKind::EndBoarding);
    const char* expectFighters = "11111101";  // codes 0..7; AttackB only when allowed
    const char* expectBoarders = "10100101";
    for (int32_t code = -1; code <= SquadCode::Count; ++code) {
        const bool inRange = code >= 0 && code < SquadCode::Count;
        EXPECT_EQ(fighters->AcceptsSquadCode(code), inRange && expectFighters[code] == '1') << code;
        EXPECT_EQ(boarders->AcceptsSquadCode(code), inRange && expectBoarders[code] == '1') << code;
    }
    fighters->AttackBAllowed = 1;
    EXPECT_TRUE(fighters->AcceptsSquadCode(SquadCode::AttackB));

    // A code out of range changes nothing; Home and Patrol take no target.
    LogCapture log("squad_codes");
    fighters->SetMode(9, nullptr, false);
    fighters->SetMode(-1, nullptr, false);
    EXPECT_EQ(fighters->Mode, SquadCode::Home);
    EXPECT_NE(log.Text().find("squad code 9 is refused"), std::string::npos);
    TShip* enemy = Enemy({0, 0, 900});
    fighters->SetMode(SquadCode::Patrol, enemy, false);
    EXPECT_EQ(fighters->Mode, SquadCode::Patrol);
    EXPECT_EQ(fighters->Target, nullptr);
}

TEST_F(Squadrons, AnAttackWithoutTargetGoesHomeAndAnEmptyLauncherRemovesItself)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 1, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 900});
    ASSERT_TRUE(carrier && bay && enemy);
    bay->SetMode(SquadCode::Attack, enemy, false);
    bay->EngagedTarget = nullptr;  // the target is lost
    Scene->Update(1.0f / 30.0f);
    EXPECT_EQ(bay->Mode, SquadCode::Home);

    // The bay's last craft is lost in flight: with nothing in the bay and no shot left the launcher
    // goes (it was its crafts).
    bay->SetMode(SquadCode::Attack, enemy, false);
    ASSERT_TRUE(RunUntil(60.0f, [&] { return bay->Ammo() == 0 && bay->AnyCraftInSpace(); }));
    TShip* craft = bay->Shots.First->Body;
    ASSERT_NE(craft, nullptr);
    craft->DamageToMax();
    ASSERT_TRUE(RunUntil(30.0f, [&] {
        for (TDevice* d = carrier->Devices.First; d; d = d->Next)
            if (d->AsWeapon() && d->AsWeapon()->IsLauncher())
                return false;
        return true;
    }));
}

TEST_F(Squadrons, AHomeSquadronTransfersByClosingOnTheNewCarrierAndResumesHome)
{
    TWeapon* bay = nullptr;
    TWeapon* otherBay = nullptr;
    TShip* from = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* to = Carrier(0, HornetBay, 0, {600, 0, 0}, &otherBay);
    ASSERT_TRUE(from && to && bay);
    // The destination's own empty bay goes by itself; its slot is then free for the one that comes.
    Scene->Update(1.0f / 30.0f);
    bay->SetTransferTarget(to, false);
    EXPECT_EQ(bay->TransferringTo, to);
    EXPECT_EQ(bay->Mode, SquadCode::Close);
    EXPECT_EQ(bay->Target, to);
    // Orders given meanwhile wait for the end of the move.
    bay->SetMode(SquadCode::Patrol, nullptr, false);
    EXPECT_EQ(bay->Mode, SquadCode::Close);
    EXPECT_EQ(bay->tfMode, SquadCode::Patrol);
    bay->SetMode(SquadCode::Home, nullptr, false);
    ASSERT_TRUE(RunUntil(90.0f, [&] { return bay->TransferringTo == nullptr; }));
    EXPECT_EQ(bay->Ship, to);
    EXPECT_EQ(bay->Mode, SquadCode::Home);
    for (TShot* s = bay->Shots.First; s; s = s->Next)
        EXPECT_EQ(s->Ship, to);
    // Home now means the new carrier.
    ASSERT_TRUE(RunUntil(180.0f, [&] { return bay->Shots.Count == 0; }));
    EXPECT_EQ(bay->Ammo(), 2);
}

TEST_F(Squadrons, CraftsWhoseCarrierIsGoneEndWithoutHarm)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 900});
    ASSERT_TRUE(carrier && bay && enemy);
    bay->SetMode(SquadCode::Attack, enemy, false);
    ASSERT_TRUE(RunUntil(60.0f, [&] { return bay->Ammo() == 0 && bay->AnyCraftInSpace(); }));
    ASSERT_GT(CraftsInScene(), 0);
    Scene->DeleteShip(carrier);
    // The crafts in flight lose their carrier: their shots end and the crafts are destroyed.
    ASSERT_TRUE(RunUntil(30.0f, [&] {
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->CarrierShot)
                return false;
        return true;
    }));
    EXPECT_TRUE(RunUntil(20.0f, [&] { return CraftsInScene() == 0 && Scene->ActiveShips.Contains(enemy); }));
}

TEST_F(Squadrons, OrderMessagesAreCheckedBeforeTheyAct)
{
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, WaspBay, 8, {0, 0, 0}, &bay);
    ASSERT_TRUE(carrier && bay);
    const uint16_t weapon = NetNumber(bay);
    const uint16_t ship = NetNumber(carrier);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fromClient;
        bool accepted;
    } cases[] = {
        {"short", {0x1C, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 2}, false, false},
        {"code out of range", {0x1C, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 8, 0, 0}, false, false},
        {"unknown launcher", {0x1C, 0x0C, 0xFF, 0xFF, 2, 0, 0}, false, false},
        {"unknown target", {0x1C, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 2, 0xFE, 0xFF}, false, false},
        {"a ship is no launcher", {0x1C, 0x0C, uint8_t(ship), uint8_t(ship >> 8), 0, 0, 0}, false, false},
        {"guard refused for boarders", {0x1C, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 3, 0, 0}, true, false},
        {"home", {0x1C, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 0, 0, 0}, true, true},
    };
    LogCapture log("squad_messages");
    for (const Case& c : cases)
        EXPECT_EQ(TWeapon::ReceiveSetMode(Scene.get(), c.bytes.data(), c.bytes.size(), c.fromClient), c.accepted)
            << c.what;
    EXPECT_EQ(bay->Mode, SquadCode::Home);
    const uint8_t transfer[] = {0x20, 0x0C, uint8_t(weapon), uint8_t(weapon >> 8), 0x77};
    EXPECT_FALSE(TWeapon::ReceiveTransfer(Scene.get(), transfer, sizeof transfer, true));
    const uint8_t craft[] = {0xF8, 0x04, uint8_t(ship), uint8_t(ship >> 8), 0, 0, 1};
    EXPECT_FALSE(TShot::ReceiveCraftMessage(Scene.get(), 1272, craft, sizeof craft));  // no craft
    EXPECT_FALSE(TShot::ReceiveCraftMessage(Scene.get(), 1272, craft, 3));
}

}  // namespace

namespace {

TEST_F(Squadrons, AnEvacuatedCarrierSendsBoatsAndItsSquadronToAShipOfItsSide)
{
    U->Races[0].Tactics.TransportCount = 1;
    U->Races[0].Tactics.TransportClasses[0] = 21;
    TWeapon* bay = nullptr;
    TWeapon* otherBay = nullptr;
    TShip* wreck = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* rescue = Carrier(0, HornetBay, 0, {900, 0, 0}, &otherBay);
    ASSERT_TRUE(wreck && rescue && bay);
    Scene->Update(1.0f / 30.0f);  // the empty bay of the rescue ship goes
    const int32_t boats = std::min(15, int32_t(wreck->Radius() * 0.025f));
    ASSERT_GT(boats, 0);
    // The wreck's captain, with experience that does not divide evenly among the boats.
    auto* captain = new UNpc();
    captain->InitKind();
    captain->SetParent(wreck->UShipPtr, 0);
    wreck->UShipPtr->Captain = captain;
    const uint32_t xp = 100u * uint32_t(boats) + 1u;
    captain->XP = xp;
    wreck->Evacuate(nullptr);
    EXPECT_EQ(wreck->UShipPtr->Behaviour, 2);
    EXPECT_EQ(bay->TransferringTo, rescue);
    EXPECT_EQ(CraftsInScene(), boats);
    // Each boat carries the captain and an equal share of the experience the captain had then (the
    // ship's own battle experience added); the last one takes what the division leaves over.
    std::vector<int32_t> shares;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        if (s->CarrierShot) {
            EXPECT_EQ(s->TransportedCaptain, captain);
            shares.push_back(s->TransportedXP);
        }
    ASSERT_EQ(shares.size(), size_t(boats));
    int32_t total = 0;
    for (int32_t x : shares)
        total += x;
    EXPECT_GE(total, int32_t(xp));
    std::vector<int32_t> expected(size_t(boats), total / boats);
    expected.back() += total % boats;
    std::sort(shares.begin(), shares.end());
    EXPECT_EQ(shares, expected);
    EXPECT_EQ(captain->XP, 0u);
    // The boats leave the wreck, dock at the rescue ship and are gone; the squadron moves over and the
    // captain has all the experience back.
    ASSERT_TRUE(RunUntil(240.0f, [&] { return CraftsInScene() == 0 && bay->TransferringTo == nullptr; }))
        << CraftsInScene() << " crafts left";
    EXPECT_EQ(bay->Ship, rescue);
    EXPECT_EQ(captain->XP, uint32_t(total));
}

// A craft launched from the muzzle flies out along its launch direction, carried with the carrier's
// own motion, while it is within 1.5 carrier radii; beyond that it flies on its own.
TEST_F(Squadrons, ACraftLeavesAlongItsLaunchDirectionUntilClearOfItsCarrier)
{
    U->DeviceTypes[HornetBay].Weapon.Start.A = 0;  // the craft starts at the muzzle, not in a dock
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 1, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 3000});
    ASSERT_TRUE(carrier && bay && enemy);
    bay->SetMode(SquadCode::Attack, enemy, false);
    TShip* craft = LaunchingCraft();
    ASSERT_NE(craft, nullptr);
    ASSERT_FALSE(Vec3IsZero(craft->LaunchDirection));
    const float clear = 1.5f * carrier->Radius();
    int launchingTicks = 0;
    for (int f = 0; f < 30 * 60 && craft->State.Launching; ++f) {
        Scene->Update(1.0f / 30.0f);
        if (!craft->State.Launching || !Scene->EnergyTick)
            continue;
        ++launchingTicks;
        EXPECT_LE(Vec3Distance(craft->Position(), carrier->Position()), clear + 25.0f);
        const Vec3 expected = Vec3Normalize(craft->LaunchDirection) + carrier->Velocity;
        EXPECT_LT(Vec3Distance(craft->AttPos.BaseVelocity, expected), 1e-4f);
    }
    EXPECT_GT(launchingTicks, 0) << "the craft keeps its launch course for a while";
    EXPECT_EQ(craft->State.Launching, 0);
    EXPECT_GT(Vec3Distance(craft->Position(), carrier->Position()), clear - 25.0f);
}

// A craft that sets off from the launcher's muzzle (not from a dock or the mecha emitter) faces along
// its shot's direction, here up and to the side of its carrier, at a roll within -pi..pi.
TEST_F(Squadrons, ACraftLaunchedFromTheMuzzleFacesAlongItsShot)
{
    U->DeviceTypes[HornetBay].Weapon.Start.A = 0;
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 1, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({2600, 900, 400});
    ASSERT_TRUE(carrier && bay && enemy);
    bay->SetMode(SquadCode::Attack, enemy, false);
    TShip* craft = LaunchingCraft();
    ASSERT_NE(craft, nullptr);
    const Vec3 along = Vec3Normalize(craft->LaunchDirection);
    ASSERT_GT(along.x, 0.5f);
    ASSERT_GT(along.y, 0.2f);
    const Vec3 forward = Vec3Normalize(Vec3TransformNormal({0, 0, 1}, craft->World));
    EXPECT_GT(Vec3Dot(forward, along), 0.97f) << forward.x << " " << forward.y << " " << forward.z;
    EXPECT_LE(std::fabs(craft->RotOrgZ), 3.1416f);
}

// A ship that leaves the battle, by the script's deletion at the end of a step, by a direct deletion
// or by parking, is let go by every weapon and squadron aimed at it: a gun stops firing, point defence
// keeps watching with no target, a squadron attacking it goes home and a transfer to it is cancelled.
// Frames run afterwards must not touch the ship again (the sanitizers catch any access).
TEST_F(Squadrons, ShipsThatLeaveAreLetGoByEveryWeaponAndSquadronAimedAtThem)
{
    U->DeviceType(3)->Weapon.Purpose[5] = 1;  // the bastion's shard launcher defends against crafts
    TWeapon* movingBay = nullptr;
    TWeapon* attackBay = nullptr;
    TWeapon* spare = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &movingBay);
    TShip* attacker = Carrier(0, HornetBay, 2, {0, 400, 0}, &attackBay);
    ASSERT_TRUE(carrier && attacker && movingBay && attackBay);
    TWeapon* gun = nullptr;
    TWeapon* defence = nullptr;
    for (TDevice* d = carrier->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && !w->IsLauncher())
            (w->Type()->Weapon.Purpose[5] ? defence : gun) = w;
    ASSERT_TRUE(gun && defence);

    enum class Leaves { ByScriptDeletion, ByDeletion, ByParking };
    for (Leaves how : {Leaves::ByScriptDeletion, Leaves::ByDeletion, Leaves::ByParking}) {
        SCOPED_TRACE(int(how));
        TShip* victim = Enemy({0, 0, 700});
        TShip* destination = Carrier(0, HornetBay, 1, {900, 0, 0}, &spare);
        ASSERT_TRUE(victim && destination);
        gun->SetActive(true, false);
        gun->SetTarget(victim, false);
        defence->SetActive(true, false);
        defence->Target = defence->EngagedTarget = victim;
        movingBay->SetTransferTarget(destination, false);
        attackBay->SetMode(SquadCode::Attack, victim, false);
        ASSERT_EQ(movingBay->TransferringTo, destination);
        ASSERT_EQ(attackBay->Target, victim);
        Scene->Update(1.0f / 30.0f);

        switch (how) {
        case Leaves::ByScriptDeletion:
            for (TShip* s : {victim, destination}) {
                s->DelUShip = 1;
                s->MarkedForDeletion = 1;
            }
            Scene->Update(1.0f / 30.0f);
            break;
        case Leaves::ByDeletion:
            Scene->DeleteShip(victim);
            Scene->DeleteShip(destination);
            break;
        case Leaves::ByParking:
            Scene->DestroyShip(victim);
            Scene->DestroyShip(destination);
            break;
        }
        const cScriptObject* gone[] = {victim, destination};
        for (const TWeapon* w : {gun, defence, movingBay, attackBay})
            for (const cScriptObject* o : gone) {
                EXPECT_NE(w->Target, o);
                EXPECT_NE(w->EngagedTarget, o);
                EXPECT_NE(w->tfTarget, o);
            }
        EXPECT_FALSE(gun->IsActive());
        EXPECT_TRUE(defence->IsActive());
        EXPECT_EQ(movingBay->TransferringTo, nullptr);
        EXPECT_EQ(movingBay->Ship, carrier);
        EXPECT_EQ(attackBay->Mode, SquadCode::Home);
        RunUntil(2.0f, [] { return false; });
        // The crafts come home before the next round.
        ASSERT_TRUE(RunUntil(120.0f, [&] { return CraftsInScene() == 0; }));
    }
}
}  // namespace

namespace {

std::vector<int32_t> Warned;
void RecordWarning(TShip*, int32_t n) { Warned.push_back(n); }

TEST_F(Squadrons, ALostFighterWarnsItsCarrierByWhatTheSquadronHasLeft)
{
    U->PlayersRace = 0;
    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 900});
    ASSERT_TRUE(carrier && bay && enemy);
    bay->SetMode(SquadCode::Attack, enemy, false);
    ASSERT_TRUE(RunUntil(60.0f, [&] { return bay->Ammo() == 0 && bay->CraftsInFlight() == 2; }));
    Warned.clear();
    ShipWarnings = RecordWarning;
    bay->Shots.First->Body->StartExplosion(-1.0f);
    bay->Shots.Last->Body->StartExplosion(-1.0f);
    ShipWarnings = nullptr;
    EXPECT_EQ(Warned, (std::vector<int32_t>{26, 32})) << "one left, then none and no other squadron";
}

}  // namespace

namespace {

TEST_F(Squadrons, MechaCraftsLeaveAndComeBackThroughTheCarriersEmitter)
{
    // Object-set carriers and crafts, and a bay that launches from the emitter.
    U->ShipClasses[3].Ufo = 200;
    U->ShipClasses[20].Ufo = 60;
    U->DeviceType(HornetBay)->Weapon.Start.A = ShotKind::StartMecha;
    ScriptArgs vars{'U'};
    vars.PushScope();
    ScriptArgs owner;
    std::unique_ptr<cScript> mission = script_test::ReadScript(Chain, R"S(
Rule Event Launched Action "U.launched := U.launched + 1" END
Rule Event Docked Action "U.docked := U.docked + 1" END
)S");
    mission->Attach(&owner);
    ActiveMissionScript = mission.get();
    Scene->ScriptEvents = 1;

    TWeapon* bay = nullptr;
    TShip* carrier = Carrier(0, HornetBay, 2, {0, 0, 0}, &bay);
    TShip* enemy = Enemy({0, 0, 2000});
    ASSERT_TRUE(carrier && enemy && bay);
    ASSERT_NE(carrier->Ufo, nullptr);
    Scene->Update(1.0f / 30.0f);
    const Vec3 mouth = Vec3TransformCoord(Vec3{0.0f, 50.0f, 0.0f}, carrier->Ufo->World);
    bay->SetMode(SquadCode::Attack, enemy, false);
    // Each craft appears 50 units above the emitter's origin, and the mission hears of it. The emitter
    // lights up (its brightness fades by one a second) and picks new items as a craft leaves it.
    std::vector<TShip*> seen;
    bool launched = false;
    int32_t lit = 0;
    auto emitterLit = [&] {
        if (launched) {
            EXPECT_GT(carrier->Ufo->Intensity, 0.6f);
            EXPECT_GE(carrier->Ufo->RepickTimer, 4.9f);
            ++lit;
        }
        launched = false;
    };
    ASSERT_TRUE(RunUntil(30.0f, [&] {
        emitterLit();
        for (TShot* s = bay->Shots.First; s; s = s->Next)
            if (s->Body && std::find(seen.begin(), seen.end(), s->Body) == seen.end()) {
                seen.push_back(s->Body);
                launched = true;
                EXPECT_LT(Vec3Distance(s->Body->Position(), mouth), 10.0f);
            }
        return bay->CraftsInFlight() == 2;
    }));
    Scene->Update(1.0f / 30.0f);
    emitterLit();
    EXPECT_GT(lit, 0);
    EXPECT_EQ(vars.GetVal("launched"), 2.0f);
    // Called home, they come back into the emitter.
    bay->SetMode(SquadCode::Home, nullptr, false);
    EXPECT_TRUE(RunUntil(120.0f, [&] { return vars.GetVal("docked") == 2.0f; })) << vars.GetVal("docked");

    // A carrier without an emitter launches none.
    U->ShipClasses[3].Ufo = 0;
    TWeapon* plain = nullptr;
    TShip* other = Carrier(0, HornetBay, 2, {0, 3000, 0}, &plain);
    ASSERT_TRUE(other && plain);
    plain->SetMode(SquadCode::Attack, enemy, false);
    RunUntil(5.0f, [] { return false; });
    EXPECT_EQ(plain->CraftsInFlight(), 0);
    ActiveMissionScript = nullptr;
    vars.PopScope();
}

}  // namespace
