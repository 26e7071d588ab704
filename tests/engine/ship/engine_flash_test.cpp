// Full-screen flashes: the four flash sprites with their blend modes, colours held to a luminance of 0.5
// when they are drawn, and the clearing after the last display head.
#include <gtest/gtest.h>

#include "basic/texture/device_fixture.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"

TEST_F(DeviceTest, FlashesAreHeldToHalfLuminanceAndClearedAfterTheLastHead)
{
    EngineFx fx;
    fx.LoadConfig(nullptr, Device, nullptr);
    const int32_t blends[4] = {3, 7, 6, 8};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(fx.FlashSprites[i], nullptr);
        EXPECT_EQ(fx.FlashSprites[i]->BlendMode, blends[i]);
    }
    const float bright[3] = {2.0f, 2.0f, 2.0f};  // luminance 2.0
    const float dim[3] = {0.4f, 0.4f, 0.4f};  // luminance 0.4
    fx.AddFlash(0, 1, bright);
    fx.AddFlash(0, 3, dim);
    EXPECT_EQ(fx.FlashSprites[0]->Fade.Intensity, 1.0f);
    EXPECT_EQ(fx.FlashSprites[1]->Fade.Intensity, 0.0f);
    Device->BeginScene(true);
    fx.DrawFlashes();
    Device->EndScene();
    const ColorF drawn = fx.FlashSprites[0]->Colour;
    EXPECT_NEAR(drawn.r, 0.5f, 1e-5f);  // 2.0 x 0.5 / 2.0
    EXPECT_EQ(drawn.a, 1.0f);
    EXPECT_EQ(fx.FlashSprites[2]->Colour, (ColorF{0.4f, 0.4f, 0.4f, 1.0f}));
    // Head 0 is the whole back buffer: its flashes are cleared after drawing.
    EXPECT_EQ(fx.FlashColors[0][1], (ColorF{0, 0, 0, 1}));
    EXPECT_EQ(fx.FlashSprites[0]->Fade.Intensity, 0.0f);

    // With three heads, heads 1 and 2 keep their colours until head 3 has drawn.
    fx.AddFlash(1, 2, dim);
    fx.AddFlash(3, 2, dim);
    Device->Head = 1;
    fx.DrawFlashes();
    EXPECT_EQ(fx.FlashColors[1][2], (ColorF{0.4f, 0.4f, 0.4f, 1.0f}));
    Device->Head = 3;
    fx.DrawFlashes();
    EXPECT_EQ(fx.FlashColors[1][2], (ColorF{0, 0, 0, 1}));
    Device->Head = 0;
    fx.Done();
    EXPECT_EQ(fx.FlashSprites[0], nullptr);
}
