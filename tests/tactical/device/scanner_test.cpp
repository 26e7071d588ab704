// Scanners: the beam fades in before the charge grows, the slow-down against shields and fighting,
// the scan steps on a secret with their events, and no steps in a network game.
#include <memory>

#include "../fake_session.h"
#include "../tactical_fixture.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "script/core/script.h"
#include "script/script_fixture.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/theory.h"

namespace {

constexpr int32_t SeekerArray = 5;  // the data set's scanner
constexpr int32_t AegisScreen = 10;  // a shield

class Scanners : public TacticalTest {
protected:
    Scanners()
    {
        RaiseNoEvents();
        UShip* own = NewUShip(1, 0);
        EXPECT_NE(own->AddDevice(SeekerArray, 0), nullptr);
        Own = ModelessShip(own);
        UShip* other = NewUShip(1, 2);
        EXPECT_NE(other->AddDevice(AegisScreen, 0), nullptr);
        Target = ModelessShip(other);
        for (TDevice* d = Own->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsScanner())
                Scanner = w;
        EXPECT_NE(Scanner, nullptr);
        EXPECT_EQ(Own->ScannerDevice, Scanner);
        if (!Scanner)
            return;
        Scanner->SetActive(true, false);
        Scanner->Target = Scanner->EngagedTarget = Target;
        U->Scanning.TechScanShielded = 1.0f;
        U->Scanning.TechScanAttacking = U->Scanning.TechScanAttacked = 2.0f;
        U->Scanning.TechScanTargetAttacked = U->Scanning.TechScanECM = 2.0f;
    }
    void RaiseNoEvents() { Scene->ScriptEvents = 0; }

    // Energy ticks of dt seconds.
    void Ticks(int n, float dt)
    {
        Scene->EnergyTick = 1;
        for (int i = 0; i < n; ++i)
            Scanner->UpdateScanner(dt);
    }

    TShip* Own = nullptr;
    TShip* Target = nullptr;
    TWeapon* Scanner = nullptr;
};

TEST_F(Scanners, TheBeamFadesInForASecondBeforeTheChargeGrows)
{
    ASSERT_NE(Scanner, nullptr);
    const float full = Scanner->Type()->EnergyIn;
    Ticks(1, 0.5f);
    EXPECT_EQ(Scanner->ScanOn, 1);
    EXPECT_FLOAT_EQ(Scanner->ScanFade, 0.5f);
    EXPECT_EQ(Scanner->Charge(full), 0.0f) << "no progress while the beam fades in";
    Ticks(1, 0.5f);
    EXPECT_EQ(Scanner->ScanFade, 0.0f);
    EXPECT_GT(Scanner->Charge(full * 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Scanner->EnergyStored, full * 0.5f);
    // Switched off, the beam fades out five times as fast and the charge is held at 0.
    Scanner->SetActive(false, false);
    Ticks(1, 0.1f);
    EXPECT_EQ(Scanner->ScanOn, 0);
    EXPECT_FLOAT_EQ(Scanner->ScanFade, 0.5f);
    Ticks(1, 0.1f);
    EXPECT_EQ(Scanner->EnergyStored, 0.0f);
    EXPECT_EQ(Scanner->Charge(full), 0.0f);
    // Given a new target, the beam fades in again before any progress is made on it.
    Scanner->SetActive(true, false);
    Scanner->SetTarget(Target, false);
    Ticks(2, 0.5f);
    ASSERT_EQ(Scanner->ScanFade, 0.0f);
    TShip* next = ModelessShip(NewUShip(1, 2));
    Scanner->SetTarget(next, false);
    EXPECT_EQ(Scanner->ScanFade, 1.0f);
    EXPECT_EQ(Scanner->Charge(full), 0.0f);
}

// The beam's effect (its type's travel effect) lasts while the beam shows. Its definition has no end
// of its own, so hiding the beam, or losing the scanner, ends it: it is not left shining in the scene.
TEST_F(Scanners, AHiddenBeamEndsItsEffect)
{
    ASSERT_NE(Scanner, nullptr);
    EngineFx fx;  // default definitions: parts without an end of their own
    Scene->Owner = &fx;
    const auto shown = [&](const SEfx* effect) {
        for (SObject* n = Scene->Nodes.First; n; n = n->SceneNext)
            if (n == effect)
                return !static_cast<const SEfx*>(n)->Finished;
        return false;
    };
    for (bool destroyWeapon : {false, true}) {
        SCOPED_TRACE(destroyWeapon);
        Scanner->SetActive(true, false);
        Scanner->SetTarget(Target, false);  // switching off let the target go
        Ticks(3, 0.5f);
        SEfx* beam = Scanner->ScanEffect;
        ASSERT_NE(beam, nullptr);
        EXPECT_TRUE(shown(beam));
        if (destroyWeapon) {
            Scanner->ReleaseScanBeam();
        } else {
            Scanner->SetActive(false, false);
            Ticks(2, 0.5f);
        }
        EXPECT_EQ(Scanner->ScanEffect, nullptr);
        EXPECT_FALSE(shown(beam));
    }
    Scene->Owner = nullptr;
}

TEST_F(Scanners, ShieldsAndFightingSlowTheScan)
{
    ASSERT_NE(Scanner, nullptr);
    ASSERT_NE(Target->ShieldDevice, nullptr);
    U->DeviceType(AegisScreen)->Shield.Mask = 3.0f;
    struct Case {
        const char* what;
        bool shieldUp;
        bool component4;
        float level;
        float shieldedRule;
        bool attacked;
        float expected;
    } cases[] = {
        {"no shield", false, false, 1.0f, 1.0f, false, 1.0f},
        {"shield, component 4, mask 3, level 1", true, true, 1.0f, 1.0f, false, 1.0f / 3.0f},
        {"the rule above the mask's slow-down", true, true, 1.0f, 5.0f, false, 1.0f / 5.0f},
        {"component 4 off: the rule alone", true, false, 1.0f, 4.0f, false, 1.0f / 4.0f},
        {"component 4 off, rule below 1", true, false, 1.0f, 0.5f, false, 1.0f},
        {"attacked scanner, no shield", false, false, 1.0f, 1.0f, true, 0.5f},
    };
    Own->CrewFactor[2] = 1.0f;
    for (const Case& c : cases) {
        Target->ShieldUp = c.shieldUp;
        Target->ShieldCollapsed = 0;
        Target->ShieldLevel = c.level;
        Target->ShieldDevice->UDev->ShieldComponents[4] = c.component4;
        U->Scanning.TechScanShielded = c.shieldedRule;
        Own->TargetedBy = c.attacked ? Target : nullptr;
        EXPECT_FLOAT_EQ(Scanner->ComputeScanFactor(), c.expected) << c.what;
    }
    // The crew's sensor skill speeds every case: factor 1.5 on the attacked scanner gives 0.75, and
    // the charge offered grows by that much.
    Own->CrewFactor[2] = 1.5f;
    EXPECT_FLOAT_EQ(Scanner->ComputeScanFactor(), 0.75f);
    Own->TargetedBy = nullptr;
    Target->ShieldUp = 0;
    Scanner->ScanFade = 0.0f;
    Scanner->EnergyStored = 0.0f;
    EXPECT_FLOAT_EQ(Scanner->Charge(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Scanner->EnergyStored, 0.75f);
}

TEST_F(Scanners, StepsRevealASecretAndNoneInANetworkGame)
{
    ASSERT_NE(Scanner, nullptr);
    ScriptArgs vars{'U'};
    vars.PushScope();
    ScriptArgs owner;
    std::unique_ptr<cScript> mission = script_test::ReadScript(Chain, R"S(
Rule Event SecretRevealed Action "U.revealed := U.revealed + 1" END
Rule Event SecretScanFinished Action "U.finished := U.finished + 1" END
)S");
    mission->Attach(&owner);
    ActiveMissionScript = mission.get();
    Scene->ScriptEvents = 1;
    UTheory secret;
    secret.Point = 2;
    Target->UShipPtr->Secret = &secret;
    Target->UShipPtr->TechCat = nullptr;  // the secret alone

    Scanner->ScanStep();
    EXPECT_EQ(secret.Scanned, 1);
    EXPECT_EQ(vars.GetVal("revealed"), 1.0f);
    EXPECT_EQ(vars.GetVal("finished"), 0.0f);
    Scanner->ScanStep();
    EXPECT_EQ(secret.Scanned, 2);
    EXPECT_EQ(vars.GetVal("revealed"), 1.0f);
    EXPECT_EQ(vars.GetVal("finished"), 1.0f);
    EXPECT_EQ(Own->CrewPoints[3], 2.0f);
    Scanner->ScanStep();
    EXPECT_EQ(secret.Scanned, 2) << "a finished secret gives nothing more";

    // A secret of one point is revealed and finished by the same step.
    UTheory small;
    small.Point = 1;
    Target->UShipPtr->Secret = &small;
    Scanner->ScanStep();
    EXPECT_EQ(vars.GetVal("revealed"), 2.0f);
    EXPECT_EQ(vars.GetVal("finished"), 2.0f);

    // In a network game the charge fills but no step is made.
    UTheory other;
    other.Point = 3;
    Target->UShipPtr->Secret = &other;
    {
        FakeSession net(true);
        Scanner->ScanStep();
    }
    EXPECT_EQ(other.Scanned, 0);
    Target->UShipPtr->Secret = nullptr;
    ActiveMissionScript = nullptr;
    vars.PopScope();
}

}  // namespace
