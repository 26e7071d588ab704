// What a ship leaves behind and hands on: the crew level and factors from the NPCs aboard, the lost
// ships and craft in the mission's statistics, a surviving captain's experience, a boat's load at its
// rescue ship, and a successor taking over identity, letters, sensor state and motion.
#include <vector>

#include "../tactical_fixture.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/ship_class.h"

namespace {

class TacSuccession : public TacticalTest {
protected:
    TacSuccession()
    {
        U->SetPlayersRace(0);
        Scene->CampaignStatistics = &Stats;
        U->Crew.SkillBonus = 0.1f;
    }
    ~TacSuccession() override { Scene->CampaignStatistics = nullptr; }

    UNpc* Crew(UEntity* ship, int32_t s1, int32_t s2, int32_t s3, int32_t level = 1)
    {
        auto* n = new UNpc();
        n->InitKind();
        n->Skill[1] = s1;
        n->Skill[2] = s2;
        n->Skill[3] = s3;
        n->CrewLevel = level;
        n->SetParent(ship, 0);
        return n;
    }
    // A destroyed craft of the race, class and craft kind (no physical body).
    TShip* LostCraft(int32_t race, int32_t shipClass, int32_t kind)
    {
        TShip* t = ModelessShip(NewUShip(shipClass, race));
        t->IsPhysical = 0;
        t->CraftKind = kind;
        t->UShipPtr->Destroyed = 1;
        return t;
    }

    MissionStatistics Stats;
};

TEST_F(TacSuccession, TheCrewFactorsComeFromTheBestSkillsAboard)
{
    TShip* ship = ModelessShip(NewUShip(1, 0));
    UNpc* captain = Crew(ship->UShipPtr, 3, 0, 5, 3);
    Crew(ship->UShipPtr, 1, 4, 2);
    ASSERT_EQ(ship->UShipPtr->Captain, captain);
    ship->UpdateCrewBonus();
    EXPECT_EQ(ship->CrewLevel, 3);
    EXPECT_FLOAT_EQ(ship->CrewFactor[0], 1.3f);
    EXPECT_FLOAT_EQ(ship->CrewFactor[1], 1.4f);
    EXPECT_FLOAT_EQ(ship->CrewFactor[2], 1.5f);
    EXPECT_FLOAT_EQ(ship->CrewRepairBonus, 1.4f);
    EXPECT_FLOAT_EQ(ship->SensorRangeFactor, 1.5f);
    // A wreck has level 1 and plain factors, whatever its crew.
    ship->SetBehaviour(2);
    EXPECT_EQ(ship->CrewLevel, 1);
    for (float f : ship->CrewFactor)
        EXPECT_FLOAT_EQ(f, 1.0f);
    // So has a ship without a captain.
    TShip* empty = ModelessShip(NewUShip(1, 0));
    empty->UpdateCrewBonus();
    EXPECT_EQ(empty->CrewLevel, 1);
    EXPECT_FLOAT_EQ(empty->CrewRepairBonus, 1.0f);
}

TEST_F(TacSuccession, LostCraftAreCountedByClassAndSide)
{
    LostCraft(0, 1, 4)->ProcessStatistics();
    LostCraft(0, 1, 4)->ProcessStatistics();
    LostCraft(0, 2, 4)->ProcessStatistics();
    LostCraft(2, 1, 4)->ProcessStatistics();
    // Transports, and craft of kinds 1 and 3, are not counted.
    for (int32_t kind : {1, 3, 6})
        LostCraft(0, 1, kind)->ProcessStatistics();
    ASSERT_EQ(Stats.Count(StatLostBoats), 3u);
    struct Row {
        uint8_t Friendly;
        int32_t Class;
        int32_t Count;
    };
    const Row rows[] = {{1, 1, 2}, {1, 2, 1}, {0, 1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const uint8_t* r = Stats.Record(StatLostBoats, i);
        EXPECT_EQ(r[0], rows[i].Friendly) << i;
        EXPECT_EQ(GetLe32(r + 4), rows[i].Class) << i;
        EXPECT_EQ(GetLe32(r + 8), rows[i].Count) << i;
    }
    EXPECT_EQ(Stats.Count(StatLostShips), 0u);
}

TEST_F(TacSuccession, ALostShipIsRecordedOnceAndACollapsingOneNever)
{
    TShip* ship = ModelessShip(NewUShip(1, 0));
    ship->UShipPtr->Destroyed = 1;
    ship->ProcessStatistics();
    ship->ProcessStatistics();
    ASSERT_EQ(Stats.Count(StatLostShips), 1u);
    EXPECT_EQ(ship->LostShip, 0);
    EXPECT_EQ(Stats.Record(StatLostShips, 0)[0], 1) << "the player's own";

    TShip* collapsing = ModelessShip(NewUShip(2, 2));
    collapsing->UShipPtr->Destroyed = 1;
    collapsing->Class()->CollapseTo = 1;
    collapsing->ProcessStatistics();
    EXPECT_EQ(Stats.Count(StatLostShips), 1u);
    collapsing->Class()->CollapseTo = 0;

    // A parked ship is not counted either.
    TShip* parked = ModelessShip(NewUShip(1, 2));
    parked->UShipPtr->Destroyed = 1;
    Scene->DestroyShip(parked);
    parked->ProcessStatistics();
    EXPECT_EQ(Stats.Count(StatLostShips), 1u);
}

TEST_F(TacSuccession, ASurvivingCaptainEarnsTheCrewsExperience)
{
    // Thresholds 10..50 in columns 1..5 of each skill's row, where the mission's setXPCategories
    // puts them and the build copies the crew rules'.
    for (int skill = 1; skill <= 3; ++skill)
        for (int n = 0; n < 5; ++n)
            Scene->XPCategories[skill * 6 + 1 + n] = 10 * (n + 1);
    TShip* ship = ModelessShip(NewUShip(1, 0));
    UNpc* captain = Crew(ship->UShipPtr, 1, 1, 1);
    captain->XP = 0;
    ship->CrewPoints[1] = 25.0f;  // level 2
    ship->CrewPoints[2] = 9.0f;  // level 0
    ship->CrewPoints[3] = 60.0f;  // level 5
    EXPECT_EQ(ship->CrewLevelSum(), 7);
    ship->CrewPoints[1] = 45.0f;  // level 4, not 5
    EXPECT_EQ(ship->CrewLevelSum(), 9);
    ship->CrewPoints[1] = 25.0f;
    // Repair work is the repair skill's experience: 100 hit points repaired are one point, so 200
    // more bring skill 2 from 9 to 11 points, level 1.
    U->DeviceTypes[30].RepairHP = 5.0f;
    UDevice* reactor = ship->UShipPtr->AddDevice(30, 0);
    ASSERT_NE(reactor, nullptr);
    TDevice* d = ship->CreateDevice(reactor, false);
    ASSERT_NE(d, nullptr);
    d->SetDamage(d->Type()->HPmax - 1.0f);
    d->Repair(200.0f);
    EXPECT_NEAR(ship->CrewPoints[2], 11.0f, 1e-4f);
    EXPECT_EQ(ship->CrewLevelSum(), 8);
    ship->ProcessStatistics();
    EXPECT_EQ(captain->XP, 8u);

    // A destroyed ship in a battle with statistics earns its captain nothing.
    TShip* lost = ModelessShip(NewUShip(1, 0));
    UNpc* other = Crew(lost->UShipPtr, 1, 1, 1);
    other->XP = 0;
    lost->CrewPoints[1] = 60.0f;
    lost->UShipPtr->Destroyed = 1;
    lost->ProcessStatistics();
    EXPECT_EQ(other->XP, 0u);
}

TEST_F(TacSuccession, ABoatBringsItsCaptainsShareItsCrewAndItsCount)
{
    TShip* wreck = ModelessShip(NewUShip(1, 0));
    wreck->UShipPtr->Destroyed = 1;
    wreck->ProcessStatistics();
    ASSERT_EQ(wreck->LostShip, 0);
    TShip* rescue = ModelessShip(NewUShip(1, 0));
    TShip* boat = ModelessShip(NewUShip(2, 0));
    UNpc* captain = Crew(boat->UShipPtr, 0, 6, 0, 2);
    captain->XP = 5;
    boat->TransportedCaptain = captain;
    boat->TransportedXP = 12;
    boat->TransportedLostShip = wreck->LostShip;
    boat->CraftKind = 6;  // a transport: its cargo counts for repair
    boat->UShipPtr->HullDamage = 40.0f;
    rescue->ReceiveBoat(boat);
    EXPECT_EQ(captain->XP, 17u);
    EXPECT_EQ(GetLe32(Stats.Record(StatLostShips, 0) + 128), 1);
    EXPECT_EQ(captain->Parent(), rescue->UShipPtr);
    EXPECT_EQ(rescue->UShipPtr->Captain, captain) << "a ship without captain takes the arriving one";
    EXPECT_FLOAT_EQ(rescue->CrewFactor[1], 1.6f);
    EXPECT_FLOAT_EQ(rescue->CrewPoints[2], 40.0f);
    // A lost-ship position outside the list counts nothing.
    boat->TransportedLostShip = 9;
    rescue->ReceiveBoat(boat);
    EXPECT_EQ(GetLe32(Stats.Record(StatLostShips, 0) + 128), 1);
    // The captain's share was handed over with the first docking only.
    EXPECT_EQ(captain->XP, 17u);
    EXPECT_EQ(boat->TransportedCaptain, nullptr);
}

TEST_F(TacSuccession, ASuccessorTakesOverIdentityLettersSensorsAndMotion)
{
    TShip* old = ModelessShip(NewUShip(1, 2));
    old->UShipPtr->SetKey("Ash Talon");
    old->UShipPtr->FromMission = 1;
    old->SetPosition({100, 0, 50}, {0, 0.5f, 0});
    old->Index = 7;
    old->Undamageable = 1;
    old->AssignLetter(0);
    const int32_t letter = old->Letters[0];
    ASSERT_NE(letter, 0);
    old->Detected[0] = old->LastDetected[0] = 1;
    old->Identified[0] = 1;
    old->DetectedTime[0] = 12;
    old->Scanned[0] = 1;
    old->MvPos.MoveTo(5.0f, {400, 0, 50});

    TShip* next = ModelessShip(NewUShip(1, 2));
    ASSERT_TRUE(next->TakeOverState(old, {0, 30, 0}));
    EXPECT_STREQ(next->UShipPtr->Name(), "Ash Talon");
    EXPECT_EQ(next->UShipPtr->FromMission, 1);
    EXPECT_EQ(next->Index, 7);
    EXPECT_EQ(next->Undamageable, 1);
    EXPECT_EQ(next->Letters[0], letter);
    for (int32_t l : old->Letters)
        EXPECT_EQ(l, 0);
    EXPECT_EQ(next->Detected[0], 1);
    EXPECT_EQ(next->Identified[0], 1);
    EXPECT_EQ(next->DetectedTime[0], 12);
    EXPECT_EQ(next->Scanned[0], 0) << "scanning is not handed on";
    EXPECT_NEAR(next->UShipPtr->Position.y, 30.0f, 1e-4f);
    EXPECT_NEAR(next->UShipPtr->Orientation[1], 0.5f, 1e-5f);
    EXPECT_TRUE(next->MvPos.Moving);
    EXPECT_NEAR(next->MvPos.TargetPos.x, 400.0f, 1e-3f);
    EXPECT_NEAR(next->MvPos.TargetPos.y, 30.0f, 1e-3f);
    EXPECT_FALSE(next->TakeOverState(next, {}));
    EXPECT_FALSE(next->TakeOverState(nullptr, {}));
}

}  // namespace
