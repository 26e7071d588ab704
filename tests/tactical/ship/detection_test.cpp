// What races know of each other's ships: the sensor factors, the detection pass's gains and losses by
// range, sensors, freezing, disabling and blinding, identification and scanning, line of sight past a
// ship with shadow areas, the cloak, and the warnings and messages of the changes.
#include <algorithm>
#include <vector>

#include "../fake_session.h"
#include "basic/math/random.h"
#include "engine/scene/pick_volume.h"
#include "fleet_fixture.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/warnings/warning_queue.h"

namespace {

std::vector<std::pair<TShip*, int32_t>> RaisedWarnings;
void RecordDetectionWarning(TShip* ship, int32_t number) { RaisedWarnings.push_back({ship, number}); }

class TacDetection : public TacticalTest {
protected:
    TacDetection()
    {
        SeedRandom(5);
        ScanningDef& s = U->Scanning;
        s = ScanningDef{};
        s.Period = 1.0f;
        s.DetectBase = 0.5f;
        s.DetectRange = 1000.0f;
        s.UndetectLimit = 0.3f;
        s.UndetectDelta = 0.5f;
        s.IdentBase = 0.0f;
        s.IdentTime = 10.0f;
        s.ScanBase = 0.0f;
        s.ScanRange = 500.0f;
        s.ScanUnknown = s.ScanIdentified = s.ScanActive = s.ScanAgain = s.ScanTechScanning = 1.0f;
        s.DetectBlind = s.IdentBlind = s.ScanBlind = 10.0f;
        s.BlindDecay = 1.0f;
        s.SurpriseTime = 4.0f;
        Scene->ScanEnabled = 1;
        Scene->PlayerRaceIndex = 0;
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        Sensor = Make(0, {0, 0, 0});
        Target = Make(2, {0, 0, 100});
        RaisedWarnings.clear();
        ShipWarnings = RecordDetectionWarning;
    }
    ~TacDetection() override { ShipWarnings = nullptr; }

    TShip* Make(int32_t race, const Vec3& at, bool devices = false)
    {
        TShip* s = ModelessShip(NewUShip(1, race, devices));
        s->CanDetect = s->CanBeDetected = s->CanBeScanned = 1;
        s->UShipPtr->DetectBase = 1.0f;
        s->WorldPos = at;
        return s;
    }

    TShip* Sensor = nullptr;
    TShip* Target = nullptr;
};

TEST_F(TacDetection, DetectionByRangeSensorsAndRulesFollowTheChance)
{
    // The chance is DetectBase + detector - detected - distance / range, kept in 0..1; the chances
    // below are 0 or 1, so the outcome does not depend on the draws.
    struct Case {
        const char* what;
        float distance, detectBase, detectorDevice, detectedDevice;
        bool detected;
    } cases[] = {
        {"close, strong sensors", 10, 1.5f, 1, 1, true},
        {"beyond the range", 2000, 0.5f, 1, 1, false},
        {"just within reach", 400, 1.5f, 1, 1, true},
        {"a cloak doubles the detected factor", 10, 1.5f, 1, 2.6f, false},
        {"a strong detector makes up for it", 10, 1.5f, 2.2f, 2.6f, true},
    };
    for (const Case& c : cases) {
        U->Scanning.DetectBase = c.detectBase;
        Target->Detected[0] = Target->LastDetected[0] = 0;
        Target->WorldPos = {0, 0, c.distance};
        Sensor->UpdateSensorFactors();
        Target->UpdateSensorFactors();
        Sensor->DetectorFactor *= c.detectorDevice;
        Target->DetectedFactor *= c.detectedDevice;
        uint8_t chances[RaceCount] = {};
        Sensor->TrySense(Target, chances);
        EXPECT_EQ(Target->Detected[0] != 0, c.detected) << c.what;
        EXPECT_EQ(Target->InSensorRange[0], 1) << c.what;
        EXPECT_EQ(Target->DetectingShip[0], c.detected ? Sensor : nullptr) << c.what;
    }
    // At distance 0 with every factor 1 the chance is exactly DetectBase.
    U->Scanning.DetectBase = 0.5f;
    Target->WorldPos = {};
    Target->UpdateSensorFactors();
    Sensor->UpdateSensorFactors();
    uint8_t chances[RaceCount] = {};
    Sensor->TrySense(Target, chances);
    EXPECT_FLOAT_EQ(Target->Undetected[0], 0.5f);
    // Entrenchment 1 makes the detected factor 1.5 times as large.
    Target->Entrenchment = 1.0f;
    Target->UpdateSensorFactors();
    EXPECT_FLOAT_EQ(Target->DetectedFactor, 1.5f);
}

// A raised shield masks its ship by (Mask - 1) x the ship's shield level + 1, and only while the shield
// device's fourth component is switched on, whatever components its type lists.
TEST_F(TacDetection, TheShieldMaskFollowsTheShieldLevelAndTheDevicesFourthComponent)
{
    UDeviceType& type = U->DeviceTypes[10];
    type.Shield.Mask = 3.0f;
    type.Shield.Components[4] = 1;
    UShip* u = NewUShip(1, 0);
    ASSERT_NE(u->AddDevice(10, 0), nullptr);
    TShip* s = ModelessShip(u);
    ASSERT_NE(s->ShieldDevice, nullptr);
    s->ShieldDevice->SetActive(false, false);
    UDevice* shield = s->ShieldDevice->UDev;
    s->UpdateSensorFactors();
    const float plain = s->MaskFactor;
    struct Case {
        bool raised, component4;
        float level, factor;
    } cases[] = {
        {true, true, 0.5f, 2.0f},  // (3 - 1) x 0.5 + 1
        {true, true, 1.0f, 3.0f},  {true, true, 0.0f, 1.0f},
        {true, false, 1.0f, 1.0f},  // only component 1 on: no mask from the shield
        {false, true, 1.0f, 1.0f},  // lowered
    };
    for (const Case& c : cases) {
        s->ShieldUp = c.raised;
        s->ShieldCollapsed = 0;
        s->ShieldLevel = c.level;
        for (uint8_t& on : shield->ShieldComponents)
            on = 0;
        shield->ShieldComponents[1] = 1;
        shield->ShieldComponents[4] = c.component4;
        s->UpdateSensorFactors();
        EXPECT_FLOAT_EQ(s->MaskFactor, plain * c.factor) << c.raised << c.component4 << " " << c.level;
    }
}

TEST_F(TacDetection, ThePassGainsKeepsAndLosesDetectionWithGhostWarningsAndMessages)
{
    FakeSession net(true);
    Target->SyncWarningQueue();
    U->Scanning.DetectBase = 1.5f;
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 1) << "gained";
    EXPECT_EQ(Target->DetectedTime[0], 1);
    EXPECT_NE(Target->Letters[0], 0);
    EXPECT_EQ(Sensor->Detected[2], 1) << "the other way round too";
    EXPECT_EQ(Sensor->CrewPoints[3], 1.0f) << "the detecting ship earns a sensor point";
    ASSERT_EQ(RaisedWarnings.size(), 1u);
    EXPECT_EQ(RaisedWarnings[0].second, 57) << "detected, not identified";
    const auto found = [&](uint16_t type, uint8_t race, uint8_t value) {
        return std::count_if(net.Sent.begin(), net.Sent.end(), [&](const SentMessage& m) {
            return m.Type() == type && m.Bytes.size() >= 6 && m.Bytes[4] == race && m.Bytes[5] == value;
        });
    };
    EXPECT_EQ(found(1230, 0, 1), 1);

    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 1) << "kept while the strength stays above the limit";
    EXPECT_EQ(Target->DetectedTime[0], 2);

    // Out of every sensor's range: the strength falls below the undetect limit and it is lost.
    Target->WorldPos = {0, 0, 5000};
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 0) << "lost";
    EXPECT_EQ(Target->LastDetected[0], 0);
    EXPECT_EQ(found(1230, 0, 0), 1);
    ASSERT_EQ(RaisedWarnings.size(), 2u);
    EXPECT_EQ(RaisedWarnings[1].second, 63) << "lost; a crewed enemy";
    EXPECT_EQ(Target->DetectedTime[0], 2) << "only grows while detected";

    // A new wreck keeps what the races know for one pass.
    Target->Detected[0] = Target->LastDetected[0] = 1;
    Target->WreckKeepMark = 1;
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 1);
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 0);
}

TEST_F(TacDetection, FrozenDisabledBlindedAndSilentRacesKeepWhatTheyKnow)
{
    U->Scanning.DetectBase = 1.5f;
    struct Case {
        const char* what;
        void (*setUp)(TShip* sensor, TShip* target);
        bool detected, inRange;
    } cases[] = {
        {"frozen", [](TShip*, TShip* t) { t->ScanFrozen[0] = 1; }, false, false},
        {"detection disabled", [](TShip*, TShip* t) { t->DetectDisabled[0] = 1; }, false, true},
        {"blinding of strength 0", [](TShip* s, TShip*) { s->Blind(0.0f); }, true, true},
        {"sensor without power", [](TShip* s, TShip*) { s->AreaValues[1] = 1.0f; }, false, false},
    };
    for (const Case& c : cases) {
        for (TShip* s : {Sensor, Target}) {
            std::fill(std::begin(s->ScanFrozen), std::end(s->ScanFrozen), 0);
            std::fill(std::begin(s->DetectDisabled), std::end(s->DetectDisabled), 0);
            std::fill(std::begin(s->Detected), std::end(s->Detected), 0);
            s->DetectBlindTime = s->IdentBlindTime = s->ScanBlindTime = 0.0f;
            s->AreaValues[1] = 0.0f;
        }
        c.setUp(Sensor, Target);
        Scene->UpdateDetection();
        EXPECT_EQ(Target->Detected[0] != 0, c.detected) << c.what;
        EXPECT_EQ(Target->InSensorRange[0] != 0, c.inRange) << c.what;
    }
    // A detection the race already has is not lost through the strength test while disabled.
    std::fill(std::begin(Target->DetectDisabled), std::end(Target->DetectDisabled), 0);
    Target->Detected[0] = Target->LastDetected[0] = 1;
    Target->DetectDisabled[0] = 1;
    Target->WorldPos = {0, 0, 9000};
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[0], 1);

    // A race without a race AI is not updated at all.
    Target->Detected[5] = 1;
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Detected[5], 1);

    // Blind times decay by one period per pass and weaken the sensors while they last.
    Sensor->AreaValues[1] = 0.0f;
    Sensor->Blind(1.0f);
    EXPECT_EQ(Sensor->DetectBlindTime, 10.0f);
    Sensor->Blind(0.5f);
    EXPECT_EQ(Sensor->DetectBlindTime, 10.0f) << "the larger one stays";
    Sensor->UpdateSensorFactors();
    EXPECT_EQ(Sensor->DetectBlindTime, 9.0f);
    EXPECT_NEAR(Sensor->DetectorFactor, 0.1f, 1e-6f);
    EXPECT_NEAR(Sensor->IdentFactor, 0.1f, 1e-6f);
}

// A race that forgets a ship lets go of it everywhere: its groups, its crafts' targets (except those of
// the second attack), transfers to it, and the weapons aimed at it unless the race knows what it is.
TEST_F(TacDetection, AForgottenShipIsLetGoByGroupsCraftsTransfersAndWeapons)
{
    // Groups: the forgetting race is the player's.
    TGroup* group = Scene->CreateGroup(2, 1);
    group->AddShip(Target);
    Target->PlayerCommandGroup = group;
    // Crafts of the race whose shots are after the ship.
    TShot attacking, secondAttack;
    attacking.Target = secondAttack.Target = Target;
    attacking.LastMode = SquadCode::Attack;
    secondAttack.LastMode = SquadCode::AttackB;
    TShip* craftA = Make(0, {0, 0, 50});
    TShip* craftB = Make(0, {0, 0, 60});
    craftA->CarrierShot = &attacking;
    craftB->CarrierShot = &secondAttack;
    // A launcher whose squadron moves to the ship.
    UShip* u = NewUShip(1, 0);
    ASSERT_NE(u->AddDevice(7, 0), nullptr);
    TShip* carrier = ModelessShip(u);
    TWeapon* bay = carrier->Devices.First->AsWeapon();
    ASSERT_TRUE(bay && bay->IsLauncher());
    bay->TransferringTo = Target;
    bay->tfMode = SquadCode::Guard;

    Target->ForgetShip(0);
    EXPECT_EQ(group->Ships.Count, 0);
    EXPECT_EQ(Target->PlayerCommandGroup, nullptr);
    EXPECT_EQ(attacking.Target, nullptr);
    EXPECT_EQ(secondAttack.Target, Target) << "the second attack keeps its target";
    EXPECT_EQ(bay->TransferringTo, nullptr);
    EXPECT_EQ(bay->Mode, SquadCode::Guard) << "the order kept for after the transfer is taken up";
    craftA->CarrierShot = craftB->CarrierShot = nullptr;

    // Weapons aimed at it: kept only while the race has identified the ship; a misidentified ship is
    // not known.
    struct Case {
        int8_t identified;
        bool keeps;
    } cases[] = {{1, true}, {0, false}, {-1, false}};
    for (const Case& c : cases) {
        UShip* gun = NewUShip(1, 0);
        ASSERT_NE(gun->AddDevice(1, 0), nullptr);
        TShip* shooter = ModelessShip(gun);
        TWeapon* w = shooter->Devices.First->AsWeapon();
        w->SetActive(true, false);
        w->SetTarget(Target, false);
        ASSERT_EQ(w->Target, static_cast<cScriptObject*>(Target));
        Target->Identified[0] = c.identified;
        Target->ForgetShip(0);
        EXPECT_EQ(w->IsActive(), c.keeps) << int(c.identified);
        EXPECT_EQ(w->Target == Target, c.keeps) << int(c.identified);
    }
}

TEST_F(TacDetection, ARaceIdentifiesOneShipAPassAndMisidentifiesAMaskedOne)
{
    U->Scanning.DetectBase = 1.5f;
    U->Scanning.IdentBase = 1.0f;
    TShip* second = Make(2, {0, 0, 200});
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Identified[0] + second->Identified[0], 1) << "one identification per race and pass";
    EXPECT_EQ(Target->UShipPtr->Identified[0] + second->UShipPtr->Identified[0], 1);
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Identified[0], 1);
    EXPECT_EQ(second->Identified[0], 1);

    TShip* masked = Make(2, {0, 0, 300});
    masked->Misidentify = 1;
    for (int pass = 0; pass < 3; ++pass)
        Scene->UpdateDetection();
    EXPECT_EQ(masked->Identified[0], -1) << "never 1 while it misidentifies";
}

TEST_F(TacDetection, ScanningInRangeMarksDevicesAndTheShip)
{
    U->Scanning.DetectBase = 2.5f;
    U->Scanning.ScanBase = 5.0f;
    TShip* armed = Make(2, {0, 0, 100}, true);
    ASSERT_NE(armed->Devices.First, nullptr);
    TShip* far = Make(2, {0, 0, 900}, true);
    Scene->UpdateDetection();
    EXPECT_EQ(Target->Scanned[0], 1) << "a ship without devices is scanned by the first test in range";
    EXPECT_EQ(armed->Scanned[0], 1);
    for (TDevice* d = armed->Devices.First; d; d = d->Next)
        EXPECT_EQ(d->Scanned[0], 1);
    EXPECT_EQ(far->Scanned[0], 0) << "beyond the scanning range";
    EXPECT_EQ(far->Detected[0], 1);

    armed->ScanDisabled[0] = 1;
    armed->Scanned[0] = armed->LastScanned[0] = 0;
    Scene->UpdateDetection();
    EXPECT_EQ(armed->Scanned[0], 0) << "scanning disabled for the race";
}

TEST_F(TacDetection, EachRacesSurpriseTimeCountsDownOnlyWhileItHasTheShipDetectedAndNotMisidentified)
{
    // Every race of the ship at once, one frame of 1.5 s (the rule's time is 4): each race's time is
    // its own, whatever its neighbours hold.
    struct Case {
        const char* what;
        int32_t race;
        uint8_t detected;
        int8_t identified;
        float before, after;
    } cases[] = {
        {"detected, not yet identified: counts down", 0, 1, 0, 4.0f, 2.5f},
        {"detected and identified: counts down", 3, 1, 1, 3.0f, 1.5f},
        {"the count stops at 0", 5, 1, 1, 1.0f, 0.0f},
        {"at 0 it stays", 6, 1, 0, 0.0f, 0.0f},
        {"misidentified: starts again", 7, 1, -1, 1.0f, 4.0f},
        {"not detected: starts again", 8, 0, 1, 1.0f, 4.0f},
        {"the last race, detected", RaceCount - 1, 1, 0, 2.0f, 0.5f},
        {"the race before it, not detected", RaceCount - 2, 0, 0, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        Target->Detected[c.race] = c.detected;
        Target->Identified[c.race] = c.identified;
        Target->SurpriseTime[c.race] = c.before;
    }
    Target->UpdateVisibility(1.5f);
    for (const Case& c : cases)
        EXPECT_EQ(Target->SurpriseTime[c.race], c.after) << c.what;
}

TEST_F(TacDetection, TheLocalPlayerSeesDetectedShipsFadeInAndCloakedOnesHalfThere)
{
    Target->UpdateVisibility(1.0f);
    EXPECT_NEAR(Target->DetectedFade, 0.3f, 1e-6f);
    EXPECT_NEAR(Target->Alpha, 0.7f, 1e-6f);
    EXPECT_EQ(Target->SurpriseTime[0], 4.0f);
    Target->Detected[0] = 1;
    Target->UpdateVisibility(2.0f);
    EXPECT_EQ(Target->DetectedFade, 0.0f);
    EXPECT_EQ(Target->SurpriseTime[0], 2.0f);
    Sensor->UpdateVisibility(1.0f);
    EXPECT_EQ(Sensor->Alpha, 1.0f) << "own ships always show";

    // A cloak: its opacity moves toward 0.55 and stops there.
    TShip* cloaked = Make(2, {}, true);
    ASSERT_NE(cloaked->Devices.First, nullptr);
    UDeviceType* type = const_cast<UDeviceType*>(cloaked->Devices.First->Type());
    type->Detected = 1.8f;
    cloaked->Devices.First->UDev->Active = 1;
    cloaked->Detected[0] = 1;
    Scene->EnergyTick = 1;
    for (int i = 0; i < 10; ++i)
        cloaked->UpdateVisibility(0.5f);
    EXPECT_NEAR(cloaked->Cloaking, 0.8f, 1e-6f);
    EXPECT_EQ(cloaked->CloakOpac, 0.55f);
    EXPECT_LT(cloaked->Visibility, 1.0f);

    // The cloak follows the device list: without its cloaking device the ship shows fully at once, and
    // with the device back it fades again.
    TDevice* cloak = cloaked->Devices.First;
    cloaked->Devices.Remove(cloak);
    cloaked->UpdateVisibility(0.5f);
    EXPECT_EQ(cloaked->CloakOpac, 1.0f);
    EXPECT_EQ(cloaked->Visibility, 1.0f);
    cloaked->Devices.Append(cloak);
    cloaked->UpdateVisibility(0.5f);
    EXPECT_LT(cloaked->CloakOpac, 1.0f);
}

// Small ships near large ones take cover: each large ship within its range adds its share, and the
// sum follows large ships joining and leaving the battle.
TEST_F(TacDetection, SmallShipsTakeCoverNearTheLargeShipsOfTheBattle)
{
    U->Scanning.EntrenchRange = 2.0f;
    Sensor->ModelRadius = 100.0f;
    auto large = [&](const Vec3& at) {
        TShip* l = Make(2, at);
        l->ModelRadius = 400.0f;
        l->IsLarge = 1;
        return l;
    };
    TShip* first = large({0, 0, 500});  // 100 beyond its radius: near 0.875
    Sensor->UpdateEntrenchment();
    EXPECT_FLOAT_EQ(Sensor->Entrenchment, 0.75f * 0.875f);
    large({0, 2000, 0});  // 1600 beyond: near 0 (out of range)
    TShip* third = large({-400, 0, 0});  // at its radius: near 1
    Sensor->UpdateEntrenchment();
    EXPECT_FLOAT_EQ(Sensor->Entrenchment, 0.75f * 0.875f + 0.75f);
    delete first;
    Sensor->UpdateEntrenchment();
    EXPECT_FLOAT_EQ(Sensor->Entrenchment, 0.75f);
    third->UpdateEntrenchment();
    EXPECT_EQ(third->Entrenchment, 0.0f) << "large ships take no cover";
}

using TacLineOfSight = FleetTest;

TEST_F(TacLineOfSight, AShipWithShadowAreasHidesWhatLiesBehindIt)
{
    U->Scanning.DetectBase = 1.5f;
    U->Scanning.DetectRange = 100000.0f;
    TShip* sensor = Ship(1, 0);
    TShip* blocker = Ship(2, 4);
    TShip* target = Ship(1, 2);
    ASSERT_TRUE(sensor && blocker && target);
    for (TShip* s : {sensor, blocker, target})
        s->AllReady();
    sensor->SetPosition({0, 0, 0}, {});
    blocker->SetPosition({0, 0, 3000}, {});
    target->SetPosition({0, 0, 6000}, {});
    for (TShip* s : {sensor, blocker, target}) {
        s->UpdateTree(0.0f);
    }
    ASSERT_NE(blocker->Volume, nullptr);
    sensor->UpdateSensorFactors();
    target->UpdateSensorFactors();
    uint8_t chances[RaceCount] = {};
    sensor->TrySense(target, chances);
    EXPECT_EQ(target->InSensorRange[0], 1) << "without shadow areas the blocker hides nothing";
    target->UpdateSensorFactors();
    blocker->ShadowAreaCount = 1;
    sensor->TrySense(target, chances);
    EXPECT_EQ(target->InSensorRange[0], 0);
    EXPECT_EQ(target->Undetected[0], 1.0f);
    target->SetPosition({0, 0, 2000}, {});
    target->UpdateTree(0.0f);
    sensor->TrySense(target, chances);
    EXPECT_EQ(target->InSensorRange[0], 1) << "in front of the blocker";
}

}  // namespace

namespace {

TEST_F(TacLineOfSight, ShipsThePlayerHasNotDetectedStartFullyFaded)
{
    Scene->PlayerRaceIndex = 0;
    TShip* own = Ship(1, 0);
    TShip* enemy = Ship(1, 2);
    ASSERT_TRUE(own && enemy);
    EXPECT_EQ(own->DetectedFade, 0.0f);
    EXPECT_EQ(enemy->DetectedFade, 1.0f);
    enemy->UpdateVisibility(0.5f);
    EXPECT_EQ(enemy->Alpha, 0.0f) << "not shown until detected";
    enemy->RevealToRace(0);
    enemy->UpdateVisibility(0.5f);
    EXPECT_EQ(enemy->Alpha, 1.0f);
}

}  // namespace
