#pragma once
// A tactical scene on the drawing device (offscreen OpenGL), with the data set's ship meshes written
// by the mesh tool's builder into the test's loose folder, a key light, and a star-system view behind
// the battle whose fog the test sets as the view's update would leave it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../model_meshes.h"
#include "../tactical_fixture.h"
#include "astron/sky/space_dust.h"
#include "astron/views/system_scene.h"
#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"

class SceneDeviceTest : public TacticalTest {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 240;

    void SetUp() override
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxSceneDeviceTest", DefaultWindowProcedure);
        Window = SystemWindow::Create("UlvaxSceneDeviceTest", "scene test", WindowStyle::Overlapped, 0, 0, Width,
                                      Height, false);
        ASSERT_NE(Window, nullptr);
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, Width, Height, DM_WINDOW, true);
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 64 << 20;
        Device->FourTextureShaders = false;
        Device->MeshDetail = 0;
        const std::string data = (ulvax::test::BinaryDir() / "generated-data").string() + "/";
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s;%stextures/", data.c_str(), data.c_str());
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        ASSERT_TRUE(tactical_test::WriteModelMeshes(Chain.Dir));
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
        Light = DLight::Create(Device);
        Light->Light.Type = gfx::LightType::Directional;
        Light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        const Vec3 d = Vec3Normalize({-0.6f, -0.5f, 0.4f});
        Light->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
        Light->Apply();
        Light->Enable(true);
    }
    void TearDown() override
    {
        Scene.reset();
        delete View;
        View = nullptr;
        delete Light;
        Light = nullptr;
        Settings.Display_Flags = SavedFlags;
        if (Device) {
            for (uint32_t stage = 0; stage < 8; ++stage)
                Device->SetTexture(stage, nullptr);
            Device->Device->SetStreamSource(0, nullptr, 0, 0);
            Device->Device->SetIndices(nullptr);
            Device->Destroy();
            delete Device;
        }
        ::DS = nullptr;
        Device = nullptr;
        delete Window;
        Window = nullptr;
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

    // A dark gradient (red to the right, blue downwards) behind the battle.
    void Background()
    {
        const float w = Width, h = Height;
        const ScreenVertex v[4] = {{0, 0, 0.99f, 1, 0xFF000010, 0, 0},
                                   {w, 0, 0.99f, 1, 0xFF500010, 0, 0},
                                   {0, h, 0.99f, 1, 0xFF000060, 0, 0},
                                   {w, h, 0.99f, 1, 0xFF500060, 0, 0}};
        Device->SetZBuffer(false, false);
        Device->SetBlendMode(0);
        Device->DisableStage(0);
        Device->SetFVF(ScreenVertexFVF);
        Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex));
    }

    uint32_t State(uint32_t state) const
    {
        uint32_t v = 0;
        Device->GetRenderState(state, &v);
        return v;
    }

    SystemWindow* Window = nullptr;
    DSpace* Device = nullptr;
    DLight* Light = nullptr;
    ASystemScene* View = nullptr;
    EngineFx Fx;
    uint32_t SavedFlags = 0;
};
