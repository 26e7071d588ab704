// The squadron estimate functions on a fighter carrier and an enemy under their race AIs: the
// estimates the carrier's AI unit makes of its squadron (speed, hull, ammunition, flight time), each
// table position read by its function with its scale, and the failure value of every bad argument.
#include <gtest/gtest.h>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/squadron_estimate_functions.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"
#include "universe/definitions/ship_class.h"

namespace {

using script_test::Eval;

constexpr int32_t HornetBay = 7;  // fighters of class 20

class SquadronEstimates : public TacticalTest {
protected:
    SquadronEstimates()
    {
        RegisterSquadronEstimateFunctions();
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        UShip* carrier = NewUShip(3, 0, true);
        EXPECT_NE(carrier->AddDevice(HornetBay, 0), nullptr);
        Carrier = ModelessShip(carrier);
        for (TDevice* d = Carrier->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                Bay = w;
        EXPECT_NE(Bay, nullptr);
        if (Bay)
            Bay->SetAmmo(3);
        Enemy = ModelessShip(NewUShip(1, 2, true));
        Enemy->SetPosition({0, 0, 900}, {});
        Loner = ModelessShip(NewUShip(1, 2, true));  // never enters an AI
        for (TShip* s : {Carrier, Enemy}) {
            s->CountsAsUnit = 1;
            s->MakeFullyKnown();
            EXPECT_TRUE(s->EnterRaceAI());
        }
        Context.SetVar("bay", cScriptObject::IdValue(Bay));
        Context.SetVar("carrier", cScriptObject::IdValue(Carrier));
        Context.SetVar("enemy", cScriptObject::IdValue(Enemy));
        Context.SetVar("loner", cScriptObject::IdValue(Loner));
    }
    float Run(const char* text) { return Eval(text, &Context); }

    TShip* Carrier = nullptr;
    TShip* Enemy = nullptr;
    TShip* Loner = nullptr;
    TWeapon* Bay = nullptr;
    ScriptArgs Context;
};

TEST_F(SquadronEstimates, TheCarriersUnitEstimatesItsSquadronAndTheFlightToTheEnemy)
{
    ASSERT_NE(Bay, nullptr);
    ASSERT_NE(Carrier->AIUnit, nullptr);
    TAIUnit& unit = *Carrier->AIUnit;
    // The carrier race's condition turn, up to its tables.
    Scene->UpdateDistances();
    TAIRace& race = *Scene->RaceAI[0];
    for (TAIUnit* u : race.Units)
        if (u)
            u->UpdateMode();
    for (TAIUnit* u : race.Units)
        if (u)
            u->RecalcDamage(), u->Recalc();
    unit.BuildTables();
    ASSERT_GE(unit.WeaponIndex(Bay), 0) << "the bay is in the unit's list";
    // Class 20 of the data set: its speed with its engine's factor; the hull of a full bay of them,
    // all of it left; no ammunition (the fighter's lance uses none).
    const UShipClass* fighter = U->ShipClass(20);
    ASSERT_NE(fighter, nullptr);
    const float speed = Run("swVelocity(bay)");
    EXPECT_GT(speed, 0.0f);
    EXPECT_EQ(Run("swHPmax(bay)"), float(Bay->UDev->FullCount) * fighter->HPmax);
    EXPECT_FLOAT_EQ(Run("swHPrecent(bay)"), 3.0f / float(Bay->UDev->FullCount) * 100.0f);
    EXPECT_EQ(Run("swAmmo(bay)"), 0.0f);
    EXPECT_FLOAT_EQ(Run("swTravelTime(bay, enemy)"), 900.0f / speed);
    EXPECT_GE(Run("swTravelLoss(bay, enemy)"), 0.0f);
}

TEST_F(SquadronEstimates, EachFunctionReadsItsPositionWithItsScale)
{
    ASSERT_NE(Bay, nullptr);
    ASSERT_NE(Carrier->AIUnit, nullptr);
    TAIUnit& unit = *Carrier->AIUnit;
    unit.Weapons[0] = Bay;
    unit.WeaponCount = 1;
    unit.Launchers[0] = TAILauncher{40.0f, 12.0f, 5};
    TAILauncherEval& e = unit.Evals[0][Enemy->AIUnitIndex];
    e = TAILauncherEval{};
    e.Attackable = 1;
    e.TravelTime = 22.5f;
    e.TravelLoss = 0.25f;
    e.Gain[0] = 1.0f, e.Gain[1] = 2.0f, e.Gain[2] = 3.0f;
    e.MGain[0] = 4.0f, e.MGain[1] = 5.0f, e.MGain[2] = 6.0f;
    e.Loss[0] = 7.0f, e.Loss[1] = 8.0f, e.Loss[2] = 9.0f;
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"swVelocity(bay)", 40},
        {"swHPmax(bay)", 12},
        {"swAmmo(bay)", 5},
        {"swHPrecent(bay) + swIdealStayDur(bay) + swEffStayDur(bay)", 0},  // none in this record
        {"swTravelTime(bay, enemy)", 22.5f},
        {"swTravelLoss(bay, enemy)", 25},
        {"swReturnLoss(bay, enemy) + swStayingLoss(bay, enemy) + swMaxStayDur(bay, enemy)", 0},  // none here
        {"swGain(bay, enemy, 1)", 1},
        {"swGain(bay, enemy, 2)", 2},
        {"swGain(bay, enemy, 3.9)", 3},
        {"swMGain(bay, enemy, 1)", 4},
        {"swMGain(bay, enemy, 3)", 6},
        {"swLoss(bay, enemy, 1)", 7},
        {"swLoss(bay, enemy, 2)", 8},
        {"swAttackable(bay, enemy)", 1},
        // Bad arguments: no squadron, no target with an AI unit, a category outside 1..3.
        {"swVelocity(carrier)", 0},
        {"swVelocity(0)", 0},
        {"swAmmo(12345)", 0},
        {"swTravelTime(bay, 0)", 0},
        {"swAttackable(bay, loner)", 0},
        {"swTravelTime(carrier, enemy)", 0},
        {"swGain(bay, enemy, 0)", 0},
        {"swLoss(bay, enemy, 4)", 0},
        {"swMGain(bay, enemy, -1)", 0},
    };
    LogCapture log("squadron_estimates");
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Run(c.text), c.result) << c.text;
    const std::string text = log.Text();
    EXPECT_NE(text.find("swGain: the category 0 lies outside 1..3"), std::string::npos) << text;
    EXPECT_NE(text.find("swAttackable: the target is no ship with an AI unit"), std::string::npos) << text;

    // A launcher its unit does not list has no estimates.
    unit.WeaponCount = 0;
    EXPECT_EQ(Run("swVelocity(bay)"), 0.0f);
    EXPECT_NE(log.Text().find("swVelocity: the squadron's ship keeps no estimates of it"), std::string::npos);
}

}  // namespace
