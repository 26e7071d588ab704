#pragma once
// A flare set on the real (offscreen OpenGL) device: the textures come from the data set's generated
// folder, the camera stands at (0, 0, -10) looking at the origin, and helpers draw occluding geometry,
// run a pass and read a batch's vertices back.
#include <gtest/gtest.h>

#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/matrix.h"
#include "basic/texture/device_fixture.h"
#include "engine/flare/flare_set.h"
#include "support/png_image.h"
#include "support/test_paths.h"

class FlareTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        const std::string data = (ulvax::test::BinaryDir() / "generated-data").string() + "/";
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s", data.c_str());
        Device->SetView(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
        Device->SetProjection(MatrixPerspectiveFovLH(1.0f, float(ScreenWidth) / ScreenHeight, 1.0f, 1000.0f));
        Set = new DFlareSet;
        ASSERT_TRUE(Set->Init(Device));
        Set->EyePos = {0, 0, -10};
    }
    void TearDown() override
    {
        delete Set;
        Set = nullptr;
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
    }

    void SetQuality(bool on) { Settings.Display_Flags = on ? (SavedFlags | 0x100u) : (SavedFlags & ~0x100u); }

    // An opaque world-space rectangle in the plane z (between the camera and the origin when z < 0),
    // drawn with depth writes, as a mesh of the scene would be.
    void DrawOccluder(float x0, float y0, float x1, float y1, float z, uint32_t colour = 0xFF303030)
    {
        struct V {
            float x, y, z;
            uint32_t c;
        };
        const V v[4] = {{x0, y0, z, colour}, {x0, y1, z, colour}, {x1, y0, z, colour}, {x1, y1, z, colour}};
        Device->SetWorld(MatrixIdentity());
        Device->SetZBuffer(true, true);
        Device->SetBlendMode(0);
        Device->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
        Device->DisableStage(0);
        Device->SetFVF(gfx::FVF::XYZ | gfx::FVF::Diffuse);
        Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(V));
        Device->SetZBuffer(false, false);
    }

    // One frame: clear, occluders, the flare pass with the given time.
    template <class Occluders> void Frame(float dt, Occluders occluders, uint32_t clear = 0xFF000000)
    {
        BeginFrame(clear);
        occluders();
        Set->PendingTime += dt;
        Set->Render();
        EndFrame();
    }
    void Frame(float dt = 0.0f)
    {
        Frame(dt, [] {});
    }

    // A dark gradient behind the flares (red grows to the right, blue downwards), so that blending
    // faults show.
    void Background()
    {
        const float w = ScreenWidth, h = ScreenHeight;
        const ScreenVertex v[4] = {{0, 0, 0.99f, 1, 0xFF000010, 0, 0},
                                   {w, 0, 0.99f, 1, 0xFF400010, 0, 0},
                                   {0, h, 0.99f, 1, 0xFF000050, 0, 0},
                                   {w, h, 0.99f, 1, 0xFF400050, 0, 0}};
        Device->SetZBuffer(false, false);
        Device->SetBlendMode(0);
        Device->DisableStage(0);
        Device->SetFVF(ScreenVertexFVF);
        Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex));
    }

    // The screen compared with the reference image tests/engine/reference/<name>.
    void Check(const char* name)
    {
        const std::string result = CompareScreen(std::string("tests/engine/reference/") + name, 10);
        EXPECT_TRUE(result.empty()) << result;
    }

    // The vertices a batch holds (read back from its device buffer).
    template <class T = ScreenVertex> std::vector<T> Vertices(DDynVertexBuffer* batch)
    {
        std::vector<T> out;
        if (!batch || batch->Used == 0 || !batch->Buffer)
            return out;
        batch->Unlock();
        void* p = nullptr;
        if (result::Failed(batch->Buffer->Buffer->Lock(0, 0, &p, gfx::Lock::ReadOnly)) || !p) {
            ADD_FAILURE() << "the batch cannot be read";
            return out;
        }
        const T* v = static_cast<const T*>(p);
        out.assign(v, v + batch->Used);
        batch->Buffer->Buffer->Unlock();
        return out;
    }

    DFlareSet* Set = nullptr;
    uint32_t SavedFlags = 0;
};
