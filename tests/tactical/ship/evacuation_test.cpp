// What a lost ship's record in the mission's statistics says of its crew, which the debriefing reads:
// how many evacuation boats the ship started, how many reached their rescue ship, and whether the ship
// was destroyed. Played on the data set's own ships (set up from their models), so that the boats leave
// through the wreck's docks and dock at the rescue ship as in a battle.
#include <cstdint>

#include "basic/math/random.h"
#include "fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/ship_class.h"

namespace {

class Evacuation : public FleetTest {
protected:
    Evacuation()
    {
        U->SetPlayersRace(0);
        Scene->CampaignStatistics = &Stats;
    }
    ~Evacuation() override { Scene->CampaignStatistics = nullptr; }

    // A ship of the class and race at the place, facing +z, prepared as a battle's ships are (its
    // radius from its model).
    TShip* ShipAt(int32_t shipClass, int32_t race, const Vec3& at)
    {
        TShip* s = Ship(shipClass, race);
        EXPECT_NE(s, nullptr);
        if (s) {
            s->Prepare();
            s->SetPosition(at, {});
        }
        return s;
    }
    // The hull of the ship set to the fraction of its class's hit points, and the hull step run.
    static void Damage(TShip* ship, float fraction)
    {
        ship->SetDamage(fraction * ship->Class()->HPmax);
        ship->UpdateHull();
    }
    // Steps the battle (1/30 s) until the condition holds, at most the seconds given; false when it
    // never did.
    template <class Done> bool RunUntil(float seconds, Done done)
    {
        for (int frame = 0; frame < int(seconds * 30.0f); ++frame) {
            if (done())
                return true;
            Scene->Update(1.0f / 30.0f);
        }
        return done();
    }
    // Whether the ship has left the battle (its object may be freed: only its address is compared).
    bool Gone(const TShip* ship) const
    {
        for (const TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return false;
        return true;
    }

    // The lost ship's record: boats started, boats that reached their rescue ship, destroyed flag.
    struct Crew {
        int32_t Boats, Rescued;
        uint8_t Destroyed;
    };
    Crew Record(size_t index) const
    {
        const uint8_t* r = Stats.Record(StatLostShips, index);
        return {GetLe32(r + LostShipBoatsStarted), GetLe32(r + LostShipBoatsHome), r[LostShipDestroyed]};
    }

    MissionStatistics Stats;
};

// A Korrath warden (radius 40: one boat) evacuated at 95 % damage beside a Korrath bastion: its record
// counts the boat it started; once the boat has docked at the bastion, the boat that got away; and
// when the wreck is blown up later, that it was destroyed. The debriefing then reads 100 % evacuated.
// The crew counts once sat at 0 boats started whatever the boats did, so every lost ship read 0 %.
TEST_F(Evacuation, ACrewThatGetsAwayCountsInTheLostShipsRecord)
{
    SeedRandom(3);
    TShip* warden = ShipAt(2, 2, {0.0f, 0.0f, 0.0f});
    TShip* bastion = ShipAt(3, 2, {0.0f, 0.0f, 500.0f});
    ASSERT_TRUE(warden && bastion);
    ASSERT_GE(warden->Radius(), 40.0f);
    Damage(warden, 0.95f);
    ASSERT_EQ(warden->UShipPtr->Behaviour, 2) << "evacuated";
    ASSERT_EQ(Stats.Count(StatLostShips), 1u);
    EXPECT_EQ(Record(0).Boats, 1) << "one boat for a radius of 40";
    EXPECT_EQ(Record(0).Rescued, 0);
    EXPECT_EQ(Record(0).Destroyed, 0) << "a wreck still in the battle";

    // The boat (of a carrack's class, as the Korrath's boats are) leaves through the wreck's dock,
    // crosses to the bastion and docks there: about two and a half minutes.
    ASSERT_TRUE(RunUntil(240.0f, [&] { return Record(0).Rescued > 0; })) << "the boat never reached the bastion";
    EXPECT_EQ(Record(0).Rescued, 1);

    warden->StartExplosion(0.5f);
    ASSERT_TRUE(RunUntil(5.0f, [&] { return Gone(warden); }));
    ASSERT_EQ(Stats.Count(StatLostShips), 1u) << "recorded once";
    EXPECT_EQ(Record(0).Boats, 1);
    EXPECT_EQ(Record(0).Rescued, 1);
    EXPECT_EQ(Record(0).Destroyed, 1);
}

// Ships whose crew cannot leave, each recorded as lost with no boat started (the debriefing reads 0 %):
// a warden destroyed at once (from whole to gone in one hit, no time to evacuate), a warden of the
// Freeholders (whose race has no boat classes), a lancer (radius 24, too small for a boat) and a
// warden without a ship of its race to take the crew in.
TEST_F(Evacuation, ACrewWithoutBoatsOrTimeStartsNone)
{
    struct Case {
        const char* What;
        int32_t Class, Race;
        bool Rescuer;
        float Damage;
        bool Evacuated;
    };
    const Case cases[] = {{"destroyed at once", 2, 2, true, 1.0f, false},
                          {"no boat classes", 2, 0, true, 0.95f, true},
                          {"too small", 1, 2, true, 0.95f, true},
                          {"no rescue ship", 2, 2, false, 0.95f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Stats = MissionStatistics();
        TShip* lost = ShipAt(c.Class, c.Race, {0.0f, 0.0f, 0.0f});
        TShip* other = c.Rescuer ? ShipAt(3, c.Race, {0.0f, 0.0f, 500.0f}) : nullptr;
        ASSERT_NE(lost, nullptr);
        Damage(lost, c.Damage);
        EXPECT_EQ(lost->UShipPtr->Behaviour == 2, c.Evacuated);
        if (!c.Evacuated) {
            EXPECT_EQ(lost->State.Condition, 2) << "it explodes";
            ASSERT_TRUE(RunUntil(30.0f, [&] { return Gone(lost); }));
        }
        ASSERT_EQ(Stats.Count(StatLostShips), 1u);
        EXPECT_EQ(Record(0).Boats, 0);
        EXPECT_EQ(Record(0).Rescued, 0);
        EXPECT_EQ(Record(0).Destroyed, c.Evacuated ? 0 : 1);
        // The next case's ships stand alone.
        for (TShip* s : {lost, other})
            if (s && !Gone(s))
                Scene->DeleteShip(s);
    }
}

}  // namespace
