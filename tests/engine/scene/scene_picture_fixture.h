#pragma once
// Pictures of a scene graph on the drawing device: a mesh folder with textures written as the build
// writes them, a scene whose camera looks at the origin under one white key light, mesh objects of
// boxes, and the frame compared with a reference image of the suite's own folder. The full render
// path's pictures (tests/engine) and the reduced path's (tests/d3d8) are drawn through it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/mesh/mesh_device_fixture.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/texture.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/shadow_map.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace scenepicture {

// A gradient with a checker over it: a face shows its orientation, its lighting and its mapping.
inline std::array<uint8_t, 4> Checker(int x, int y)
{
    const bool check = ((x / 8) + (y / 8)) % 2;
    return std::array<uint8_t, 4>{uint8_t(60 + x * 6), uint8_t(check ? 200 : 90), uint8_t(40 + y * 6), 255};
}

// A bump map of ridges across u: normals tilting left and right.
inline std::array<uint8_t, 4> Ridges(int x, int)
{
    const float t = std::sin(float(x) * 0.8f) * 0.6f;
    return std::array<uint8_t, 4>{uint8_t(128 + 127 * t), 128, uint8_t(128 + 127 * std::sqrt(1 - t * t)), 255};
}

// The lighting lookup of the bump-mapped modes, as the data set's: brighter with u (the light's
// angle), warmer with v.
inline std::array<uint8_t, 4> IllumLookup(int x, int y)
{
    const float u = float(x) / 63.0f, v = float(y) / 63.0f, l = 255.0f * std::pow(u, 1.5f);
    return std::array<uint8_t, 4>{uint8_t(l), uint8_t(l * (0.85f + 0.15f * v)), uint8_t(l * (0.7f + 0.3f * v)), 255};
}

// A textured box of the given half sizes (one object, one frame).
inline msh::File BoxFile(const Vec3& half, const std::string& texture, float r = 1, float g = 1, float b = 1,
                         float reflectivity = 0.0f)
{
    mshbuild::MeshBuilder m;
    m.BeginObject(1);
    m.BeginPart(0.0f);
    m.BeginStage(mshbuild::MakeMaterial(r, g, b, 1.0f, 0.3f), texture, 0, 0, reflectivity);
    m.AddBox({0, 0, 0}, half);
    m.AddFrame(1, 0, "body", 1);
    return m.Finish();
}

class ScenePictureTest : public meshtest::MeshFolderTest {
protected:
    // The reference pictures lie in tests/<referenceFolder>.
    explicit ScenePictureTest(std::string referenceFolder) : ReferenceFolder(std::move(referenceFolder)) { }

    void SetUp() override
    {
        MeshFolderTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        WriteTexture("hullskin", 32, Checker);
    }
    void TearDown() override
    {
        delete Scene;
        Scene = nullptr;
        delete Light;
        Light = nullptr;
        EnvCubeMap::Free();
        SShadowMap::Free();
        Settings.Display_Flags = SavedFlags;
        MeshFolderTest::TearDown();
    }

    void WriteTexture(const std::string& name, int size, std::function<std::array<uint8_t, 4>(int, int)> pixel,
                      const char* format = "A8R8G8B8")
    {
        RgbaImage image;
        image.Width = image.Height = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::array<uint8_t, 4> c = pixel(x, y);
                image.Pixels.insert(image.Pixels.end(), c.begin(), c.end());
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName(format), 0);
        WriteBytes(name + ".tex", WriteTexFile(content));
    }

    // The scene with a camera at `eye` looking at the origin and one white key light.
    void MakeScene(const Vec3& eye, const Vec3& lightDirection)
    {
        Scene = new SScene;
        Scene->Create(nullptr, Device, false);
        Scene->CameraPos = eye;
        Scene->View = MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0});
        Scene->Projection = MatrixPerspectiveFovLH(0.9f, float(ScreenWidth) / ScreenHeight, 1.0f, 500.0f);
        Light = DLight::Create(Device);
        Light->Light.Type = gfx::LightType::Directional;
        Light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        Light->Light.Specular = gfx::ColorValue{1, 1, 1, 1};
        const Vec3 d = Vec3Normalize(lightDirection);
        Light->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
        Light->Apply();
        Light->Enable(true);
    }

    SMeshObject* AddObject(const std::string& meshName, const msh::File& file, const Matrix& local)
    {
        WriteMesh(meshName, file);
        auto* object = new SMeshObject;
        EXPECT_TRUE(object->InitByName(Scene, meshName.c_str(), nullptr, 50));
        object->Local = local;
        object->Prepare();
        return object;
    }

    void DrawFrame(uint32_t clear = 0xFF101828)
    {
        Scene->Update(0.0f);
        BeginFrame(clear);
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Stencil, 0, 1.0f, 0);
        Device->SetRenderState(gfx::RenderState::Ambient, 0xFF303030);
        Scene->Render();
        EndFrame();
    }

    void ExpectImage(const ulvax::test::ArgbImage& image, const char* name)
    {
        const std::filesystem::path reference =
            ulvax::test::SourceDir() / "tests" / ReferenceFolder / "reference" / (std::string(name) + ".png");
        EXPECT_EQ(ulvax::test::CompareWithReference(reference, image, 24, 80), "");
    }
    void ExpectScreen(const char* name)
    {
        ulvax::test::ArgbImage image;
        image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
        ExpectImage(image, name);
    }

    std::string ReferenceFolder;
    SScene* Scene = nullptr;
    DLight* Light = nullptr;
    uint32_t SavedFlags = 0;
};

}  // namespace scenepicture
