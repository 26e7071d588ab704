#pragma once
// A tactical test on the drawing device (offscreen OpenGL): a window of the given size, the device on it
// with the generated data's textures and the data set's ship meshes (written by the mesh tool's
// builder into the test's loose folder), a white key light, and a dark gradient to draw behind the
// battle so that blending faults show. The tests' own fixtures open and close it around their scene.
#include <cstdio>
#include <string>

#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/shadow_map.h"
#include "model_meshes.h"
#include "platform/window/system_window.h"
#include "tactical_fixture.h"

class DrawingDeviceTest : public TacticalTest {
protected:
    DrawingDeviceTest(int width, int height, const char* windowClass)
        : DeviceWidth(width), DeviceHeight(height), WindowClass(windowClass)
    { }

    void OpenDevice()
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass(WindowClass, DefaultWindowProcedure);
        Window = SystemWindow::Create(WindowClass, "tactical test", WindowStyle::Overlapped, 0, 0, DeviceWidth,
                                      DeviceHeight, false);
        ASSERT_NE(Window, nullptr);
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, DeviceWidth, DeviceHeight, DM_WINDOW, true);
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 64 << 20;
        Device->FourTextureShaders = false;
        Device->MeshDetail = 0;
        const std::string data = (ulvax::test::BinaryDir() / "generated-data").string() + "/";
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s;%stextures/", data.c_str(), data.c_str());
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        ASSERT_TRUE(tactical_test::WriteModelMeshes(Chain.Dir));
    }

    // The white key light from the upper left front.
    void AddKeyLight()
    {
        Light = DLight::Create(Device);
        Light->Light.Type = gfx::LightType::Directional;
        Light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        const Vec3 d = Vec3Normalize({-0.6f, -0.5f, 0.4f});
        Light->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
        Light->Apply();
        Light->Enable(true);
    }

    // After the fixture's scene and views are gone.
    void CloseDevice()
    {
        delete Light;
        Light = nullptr;
        // The shadow map a battle's build took (the engine's shared one) goes with its device.
        SShadowMap::Free();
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

    // A dark gradient (red to the right, blue downwards) behind the battle.
    void Background()
    {
        const float w = float(DeviceWidth), h = float(DeviceHeight);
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

    const int DeviceWidth, DeviceHeight;
    const char* const WindowClass;
    SystemWindow* Window = nullptr;
    DSpace* Device = nullptr;
    DLight* Light = nullptr;
    EngineFx Fx;
};
