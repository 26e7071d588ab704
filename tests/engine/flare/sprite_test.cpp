// Full-screen sprites and their fader: intensity steps that never pass the target, the cases that
// draw nothing, the colour a sprite leaves on the screen, and its vertical gradient.
#include <gtest/gtest.h>

#include "basic/texture/device_fixture.h"
#include "engine/flare/sprite.h"

TEST(FaderTest, StepsTowardsTheTargetWithoutOvershooting)
{
    struct Case {
        float Intensity, Target, Rate, Dt, Expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 2.0f, 0.25f, 0.5f}, {0.9f, 1.0f, 2.0f, 0.25f, 1.0f}, {1.0f, 0.0f, 2.0f, 0.25f, 0.5f},
        {0.1f, 0.0f, 2.0f, 0.25f, 0.0f}, {0.5f, 0.5f, 2.0f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        Fader f{c.Target, c.Rate, c.Intensity};
        f.Step(c.Dt);
        EXPECT_FLOAT_EQ(f.Intensity, c.Expected) << c.Intensity << " -> " << c.Target;
    }
}

class SpriteTest : public DeviceTest { };

TEST_F(SpriteTest, DrawsItsScaledColourOverTheScreenOrNothing)
{
    Sprite* s = Sprite::Create(Device);
    ASSERT_NE(s, nullptr);
    auto drawn = [&](int32_t blend, ColorF colour, float intensity) {
        s->BlendMode = blend;
        s->Colour = colour;
        s->Fade.Intensity = intensity;
        Device->Counters.Clear();
        BeginFrame(0xFF000000);
        s->Draw();
        EndFrame();
        return Device->Counters.Values[FrameCounters::Triangles];
    };
    EXPECT_EQ(drawn(1, {1, 1, 1, 0}, 1.0f), 0) << "blend 1 with alpha 0";
    EXPECT_EQ(drawn(3, {0, 0, 0, 1}, 1.0f), 0) << "blend 3 with no colour";
    EXPECT_EQ(drawn(3, {1, 1, 1, 1}, 0.0005f), 0) << "below the least intensity";
    EXPECT_EQ(drawn(2, {1, 0.5f, 0, 1}, 0.5f), 2);
    std::vector<uint32_t> px = ReadPixels();
    EXPECT_LE(ColourDistance(px[ScreenWidth * 10 + 10], 0xFF804000), 2);
    EXPECT_LE(ColourDistance(px[ScreenWidth * (ScreenHeight - 1) + ScreenWidth - 1], 0xFF804000), 2);

    // A black fade at half intensity halves what lies below; the gradient darkens only the bottom.
    s->Gradient = 1;
    s->Colour2 = {0, 0, 0, 1};
    s->Colour = {0, 0, 0, 0.01f};
    s->BlendMode = 1;
    s->Fade.Intensity = 1.0f;
    BeginFrame(0xFFFFFFFF);
    s->Draw();
    EndFrame();
    px = ReadPixels();
    EXPECT_GT(px[ScreenWidth * 1 + 5] & 0xFF, 240u) << "the top keeps the screen";
    EXPECT_LT(px[ScreenWidth * (ScreenHeight - 2) + 5] & 0xFF, 15u) << "the bottom is black";
    delete s;
}
