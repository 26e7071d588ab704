// Waves of light on the hull: the strength a heavy hit gives them and how it falls frame by frame,
// the ships and settings that show none, how a wave follows its ship, and the wave's end with it.
#include <cmath>

#include "basic/core/settings.h"
#include "basic/math/scalar.h"
#include "engine/fx/engine_fx.h"
#include "engine/ship/hit_wave.h"
#include "fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"

namespace {

constexpr uint32_t HullDamageShown = 0x2000;

class HitWaveTest : public FleetTest {
protected:
    HitWaveTest()
    {
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= HullDamageShown;
        Scene->Owner = &Fx;
    }
    ~HitWaveTest() override
    {
        Settings.Display_Flags = SavedFlags;
        Scene->Owner = nullptr;
    }

    // A ship of the class and race at the origin, facing along z.
    TShip* Placed(int32_t shipClass, int32_t race)
    {
        TShip* s = Ship(shipClass, race);
        EXPECT_NE(s, nullptr);
        if (!s)
            return nullptr;
        s->SetPosition({0, 0, 0}, {0, 0, 0});
        s->AllReady();
        s->UpdateTree(0.01f);
        return s;
    }

    EngineFx Fx;
    uint32_t SavedFlags = 0;
};

TEST(HitWaveStrength, FallsAboutHalfAPercentAFrameWhateverTheFramesLength)
{
    // 1 / (1 + 0.005 e^t), worked by hand.
    const struct {
        float Dt, Factor;
    } cases[] = {{0.001f, 0.995020f}, {1.0f / 60.0f, 0.994942f}, {0.1f, 0.994505f}, {1.0f, 0.986591f}};
    for (const auto& c : cases)
        EXPECT_NEAR(TShip::HitWaveFactor(c.Dt), c.Factor, 2e-6f) << c.Dt;
}

TEST_F(HitWaveTest, AHeavyHitStartsAWaveThatFadesOutAfterAbout455Frames)
{
    TShip* s = Placed(1, 0);  // a lancer
    ASSERT_NE(s, nullptr);
    // A light hit shows no wave; a heavy one (impact size above 0.4) starts one where it struck.
    const Vec3 point{0.0f, 2.0f, 0.5f * s->Radius()};
    s->ApplyHitDamage(1.0f, nullptr, 0.0f, &point, nullptr, 1.0f);
    EXPECT_EQ(s->HitWaves.Count, 0);
    s->ApplyHitDamage(100.0f, nullptr, 0.0f, &point, nullptr, 1.0f);
    ASSERT_EQ(s->HitWaves.Count, 1);
    SHitWave* wave = s->HitWaves.First;
    const float size = TShip::ImpactSize(TShip::ImpactStrength(100.0f, 0.0f, true, s->Class()->HPmax),
                                         s->Class()->ImpactEfx.Param, 1.0f);
    EXPECT_NEAR(wave->Strength, size * std::min(s->Radius() / 350.0f, 1.0f) * 1100.0f * TShip::HitWaveFactor(0.001f),
                0.01f);
    EXPECT_EQ(wave->Decay, 0.9f);
    EXPECT_EQ(wave->Width, 0.1f);  // the hull's marks have not spread
    EXPECT_EQ(wave->Model, s);
    for (int i = 0; i < 2; ++i) {
        const float* c = s->CivColors[i];
        EXPECT_EQ(wave->Colors[i], (ColorF{c[0], c[1], c[2], c[3]})) << i;
    }
    EXPECT_LT(Vec3Length(wave->Centre - point), 1e-3f);

    // At 60 frames a second a wave of 1000 falls below 100, and goes, in its 455th frame.
    wave->Strength = 1000.0f;
    int frames = 0;
    while (s->HitWaves.Count > 0 && frames < 1000) {
        s->UpdateHitWaves(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 455, 1);
}

TEST_F(HitWaveTest, AWaveFollowsItsShipAndWaitsWhileTimeStandsStill)
{
    TShip* s = Placed(1, 0);
    ASSERT_NE(s, nullptr);
    const Vec3 point{0.0f, 0.0f, 10.0f};
    // The largest impact: on a ship of radius r the wave starts at 2 x r / 350 x 1100.
    s->HitImpact({0, 0, -1}, 2.0f, &point);
    ASSERT_EQ(s->HitWaves.Count, 1) << s->Radius();
    SHitWave* wave = s->HitWaves.First;
    const float strength = wave->Strength;
    // A frame without time changes nothing.
    s->UpdateHitWaves(0.0f);
    EXPECT_EQ(wave->Strength, strength);
    // The ship moves 100 to the side and turns half round: the hit point and the direction go along.
    s->SetPosition({100, 0, 0}, {kPi, 0, 0});
    s->UpdateTree(0.01f);
    s->UpdateHitWaves(0.01f);
    EXPECT_LT(Vec3Length(wave->Centre - Vec3{100, 0, -10}), 1e-3f);
    EXPECT_LT(Vec3Length(wave->Direction - Vec3{0, 0, 1}), 1e-3f);
    EXPECT_LT(wave->Strength, strength);
    // The ship goes with its waves.
    Scene->DeleteShip(s);
}

TEST_F(HitWaveTest, NoWaveOnAnOrganicHullWithoutHullDamageShownOutsideThePhysicalWorldOrWithoutARace)
{
    // A ship without a race never fades its waves, so it gets none.
    const struct {
        const char* Case;
        int32_t Class, Race;
        bool Shown, Physical;
    } cases[] = {
        {"a lancer", 1, 0, true, true},
        {"an organic spindle", 6, 0, true, true},
        {"hull damage not shown", 1, 0, false, true},
        {"not physical", 1, 0, true, false},
        {"no race", 1, -1, true, true},
    };
    for (const auto& c : cases) {
        Settings.Display_Flags = c.Shown ? (SavedFlags | HullDamageShown) : (SavedFlags & ~HullDamageShown);
        TShip* s = Placed(c.Class, c.Race);
        ASSERT_NE(s, nullptr);
        s->IsPhysical = c.Physical;
        const Vec3 point{0.0f, 0.0f, 10.0f};
        s->HitImpact({0, 0, -1}, 2.0f, &point);
        EXPECT_EQ(s->HitWaves.Count, c.Case == cases[0].Case ? 1 : 0) << c.Case;
        Scene->DeleteShip(s);
    }
}

}  // namespace
