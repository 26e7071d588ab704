#pragma once
// A tactical scene on the drawing device (offscreen OpenGL), with the data set's ship meshes, a key
// light, and a star-system view behind the battle whose fog the test sets as the view's update would
// leave it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../drawing_device_fixture.h"
#include "astron/sky/space_dust.h"
#include "astron/views/system_scene.h"
#include "basic/core/settings.h"
#include "engine/flare/sprite.h"
#include "support/png_image.h"

class SceneDeviceTest : public DrawingDeviceTest {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 240;

    SceneDeviceTest() : DrawingDeviceTest(Width, Height, "UlvaxSceneDeviceTest") { }

    void SetUp() override
    {
        OpenDevice();
        if (HasFatalFailure())
            return;
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= DisplayDust;
        Fx.FOV[0] = 0.9f;
        Scene->Create(nullptr, Device, true);
        Scene->Owner = &Fx;
        Scene->SetPlayerRace(0);
        View = new ASystemScene;
        ASSERT_TRUE(View->Create(nullptr, Device, true));
        View->FogSprite = Sprite::Create(Device);
        ASSERT_NE(View->FogSprite, nullptr);
        Scene->SystemView = View;
        AddKeyLight();
    }
    void TearDown() override
    {
        Scene.reset();
        delete View;
        View = nullptr;
        Settings.Display_Flags = SavedFlags;
        CloseDevice();
    }

    // The view's fog of this frame, as its update leaves it: the density and the sky's colour.
    void Nebula(float density, const ColorF& colour, float intensity = 1.0f)
    {
        View->FogDensity = density;
        View->FogSprite->Colour = colour;
        View->FogSprite->Fade.Intensity = density > 0.0f ? intensity : 0.0f;
    }

    void Look(const Vec3& eye, const Vec3& at)
    {
        Scene->ViewEyes[0] = eye;
        Scene->ViewMatrices[0] = MatrixLookAtLH(eye, at, {0, 1, 0});
    }

    void Frame()
    {
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
        Device->BeginScene(false);
        Background();
        Scene->Render();
        Device->EndScene();
    }

    // The back buffer compared with the reference picture (a path below the source tree): empty when
    // at most one pixel in a hundred differs by more than the tolerance, else what differs.
    std::string CompareScreen(const std::string& reference, int tolerance)
    {
        ulvax::test::ArgbImage image;
        image.Width = Width;
        image.Height = Height;
        image.Pixels = std::vector<uint32_t>(size_t(Width) * Height);
        gfx::LockedRect lr{};
        if (Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0)
            return "the back buffer cannot be read";
        for (int y = 0; y < Height; ++y)
            std::memcpy(&image.Pixels[size_t(y) * Width], static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                        size_t(Width) * 4);
        Device->BackBuffer->UnlockRect();
        return ulvax::test::CompareWithReference(ulvax::test::SourceDir() / reference, image, tolerance,
                                                 Width * Height / 100);
    }

    uint32_t State(uint32_t state) const
    {
        uint32_t v = 0;
        Device->GetRenderState(state, &v);
        return v;
    }

    ASystemScene* View = nullptr;
    uint32_t SavedFlags = 0;
};
