// The movie's ships and wormholes: their motion, engine level, combustion emitter and size by their
// rates, their angles from rotation values, and actors whose model cannot be loaded.
#include <cmath>
#include <string>
#include <utility>

#include "engine/fx/semitter.h"
#include "engine/movie/movie_scene.h"
#include "engine/movie/movie_ship.h"
#include "engine/movie/movie_wormhole.h"
#include "engine/movie_fixture.h"

namespace {

class MovieActorTest : public MovieTest {
protected:
    // A movie of one layer with flares holding the actors the text makes.
    void StartWith(BMovie& movie, const std::string& actors)
    {
        ASSERT_TRUE(Start(movie, "Rule Event MovieInit :Action view := bbAddView(); view:setCurrent(); "
                                 "layer := view:addLayer(1); " +
                                     actors + " return(1) :end END\n"));
    }
};

}  // namespace

TEST_F(MovieActorTest, ShipsMoveTurnAndKeepTheirEngineLevelWithinItsRange)
{
    BMovie movie;
    StartWith(movie, "ship := layer:addMesh('ships\\corvette'); ship:position(10, 0, 0, rot(30, 20, 10), 0, 0); "
                     "ship:velocity(0, 0, 5, 0, 0, 0); ship:engine(0.5); ship:engineChg(2); "
                     "lost := layer:addMesh('ships\\no_such_ship');");
    auto* ship = Obj<MovieShip>(movie, "ship");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->Mesh, nullptr) << "the data set's corvette";
    EXPECT_EQ(ship->Kind, MovieShip::ShipKind);
    EXPECT_EQ(ship->FlameDef, &ship->FlameDefinition);
    EXPECT_EQ(ship->FlameDefinition.Flare.Type, 0);
    EXPECT_EQ(ship->FlameDefinition.Snake.Texture, 0);
    EXPECT_FLOAT_EQ(ship->FlameDefinition.Strip.Length, 2.0f * Fx->Defs[200].Strip.Length);
    // A rotation value stores (pitch, -heading, -bank); the ship takes the first two negated.
    EXPECT_NEAR(ship->ShipAngles.x, -20.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(ship->ShipAngles.y, 30.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(ship->ShipAngles.z, -10.0f * 0.017453292f, 1e-5f);
    // A ship whose model is missing still has its script ID and stays in its layer.
    auto* lost = Obj<MovieShip>(movie, "lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->Mesh, nullptr);
    EXPECT_EQ(lost->Layer, ship->Layer);

    Run(movie, 1.0f);
    EXPECT_NEAR(ship->ShipPos.z, 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ship->Engine, 1.0f) << "0.5 + 2 a second, held at 1";
    EXPECT_NEAR(ship->World._43, 5.0f, 1e-3f) << "the node follows";
    // Full engine: the boosters see an acceleration of one along the ship's forward axis.
    EXPECT_NEAR(Vec3Length(ship->Acceleration), 1.0f, 1e-4f);

    struct Case {
        float Rate;
        float Level;
    };
    for (const Case& c : {Case{-5.0f, 0.0f}, Case{0.25f, 0.25f}}) {
        ship->EngineVel = c.Rate;
        Run(movie, 1.0f);
        EXPECT_NEAR(ship->Engine, c.Level, 1e-4f) << c.Rate;
    }
}

TEST_F(MovieActorTest, TheCombustionEmitterFollowsItsSizeAndTheShipsActivity)
{
    BMovie movie;
    StartWith(movie, "ship := layer:addMesh('ships\\fighter'); ship:position(0, 0, 100, 0, 0, 0); "
                     "ship:combust(0, 0, -3, 20);");
    auto* ship = Obj<MovieShip>(movie, "ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Emitter, nullptr) << "made at the first update";
    movie.Update(0.1f);
    ASSERT_NE(ship->Emitter, nullptr);
    EXPECT_FLOAT_EQ(ship->Emitter->PuffSize, 20.0f);
    EXPECT_FLOAT_EQ(ship->Emitter->Rate, 4.0f);
    EXPECT_NEAR(ship->Emitter->WorldPos.z, 97.0f, 1e-3f) << "the point in the ship's frame";

    EvalIn(movie, "ship:active(0)");
    EXPECT_EQ(ship->Emitter, nullptr) << "a hidden ship has no emitter";
    EXPECT_FALSE(ship->Enabled);
    EvalIn(movie, "ship:active(1)");
    movie.Update(0.1f);
    EXPECT_NE(ship->Emitter, nullptr) << "a new one while the size is above 0";
    EvalIn(movie, "ship:combust(0, 0, 0, 0)");
    movie.Update(0.1f);
    EXPECT_EQ(ship->Emitter, nullptr) << "a size of 0 deletes it at the next update";
    EvalIn(movie, "ship:combust(0, 0, 0, 5)");
    movie.Update(0.1f);
    ASSERT_NE(ship->Emitter, nullptr);
    movie.Done();  // the emitter goes with its ship, before the scene
}

TEST_F(MovieActorTest, WormholesGrowAndShrinkByTheirRateButNotBelowTheirLeast)
{
    BMovie movie;
    StartWith(movie, "hole := layer:addWormhole(vec(0, 50, 400)); hole:sizeChg(-60);");
    auto* hole = Obj<MovieWormhole>(movie, "hole");
    ASSERT_NE(hole, nullptr);
    EXPECT_FLOAT_EQ(hole->WormSize, 100.0f);
    EXPECT_EQ(hole->StreakColorNear, (ColorF{0.7f, 0.4f, 0.0f, 1.0f}));
    EXPECT_EQ(hole->StreakColorFar, (ColorF{0.7f, 0.4f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(hole->StreakRate, 0.1f);
    EXPECT_NE(hole->MouthFlare, nullptr);

    Run(movie, 1.0f);
    EXPECT_NEAR(hole->WormSize, 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hole->Size, hole->WormSize);
    EXPECT_NEAR(hole->WorldPos.y, 50.0f, 1e-4f) << "the position stays through the updates";
    Run(movie, 1.0f);
    EXPECT_FLOAT_EQ(hole->WormSize, MovieWormhole::MinSize);
    EvalIn(movie, "hole:size(250); hole:sizeChg(0)");
    Run(movie, 0.5f);
    EXPECT_FLOAT_EQ(hole->Size, 250.0f);
    EXPECT_EQ(EvalIn(movie, "layer:size(3)"), 0.0f) << "a layer is no wormhole";
    EvalIn(movie, "hole:active(0)");
    EXPECT_FALSE(hole->Enabled);
}

// "playAnim" hands its switch to the part's state as the direction: on plays the part's sequence
// backwards towards its start, off forwards towards its end.
TEST_F(MovieActorTest, PlayAnimTurnsThePartsSequenceByItsSwitch)
{
    BMovie movie;
    StartWith(movie, "ship := layer:addMesh('ships\\corvette');");
    auto* ship = Obj<MovieShip>(movie, "ship");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->Mesh, nullptr);
    ASSERT_EQ(ship->Mesh->SequenceCount, 1) << "the corvette's turret_turn";
    const SequenceState& turret = ship->Sequences[0];
    for (const auto& [call, reverse] :
         {std::pair{"ship:playAnim('TURRET_turn', 1)", true}, std::pair{"ship:playAnim('turret_turn', 0)", false}}) {
        EvalIn(movie, call);
        EXPECT_TRUE(turret.Running) << call;
        EXPECT_EQ(turret.Reverse, reverse) << call;
        EXPECT_FALSE(turret.Loop) << call;
        EXPECT_EQ(turret.Stop, reverse ? 0.0f : ship->Mesh->Sequences[0].Length) << call;
    }
}
