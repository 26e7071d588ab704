// The cosmic background node: building the sky with and without star-field patches, point stars,
// keeping nebula patches across a rebuild, the spin and the stretched sky transform.
#include "astron/sky/cosmic_background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/settings.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "basic/texture/device_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

const float kColours[8] = {0.4f, 0.6f, 0.8f, 1.0f, 0.5f, 0.7f, 0.9f, 1.0f};

// A scene on the offscreen device with the data set's sky textures, the camera at the origin
// looking along +z.
class CosmicBackgroundTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= DisplayStars | DisplayMist;
        UseTextures((ulvax::test::BinaryDir() / "generated-data").string() + "/");
        // The star and mist colours come from the data set's black-body table.
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        Device->SetView(MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
        Device->SetProjection(MatrixPerspectiveFovLH(1.2f, float(ScreenWidth) / ScreenHeight, 1.0f, 100000.0f));
        Scene = std::make_unique<SScene>();
        Scene->Create(nullptr, Device, false);
    }
    void TearDown() override
    {
        Scene.reset();
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
    }
    void UseTextures(const std::string& folder)
    {
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s", folder.c_str());
    }

    std::unique_ptr<SScene> Scene;
    uint32_t SavedFlags = 0;
};

}  // namespace

TEST_F(CosmicBackgroundTest, SystemSkyHasStarPatchesOrPointStarsByTheSignOfTheCount)
{
    SeedRandom(3);
    auto* sky = new ASystemBackground;
    ASSERT_TRUE(sky->InitSystemBackground(Scene.get(), kColours, 999));
    EXPECT_EQ(sky->Kind, NodeKind::SystemBackground);
    EXPECT_TRUE(sky->InEnvMap);
    ASSERT_TRUE(sky->Mist);
    EXPECT_EQ(sky->Mist->Clouds.size(), 12u);
    EXPECT_EQ(sky->StarCount, 0);
    int low = 0;
    for (const auto& c : sky->Mist->Clouds)
        low += c->Texture == StarSkyLowTexture;
    EXPECT_EQ(low, 6);

    // A negative count: point stars and no star-field patches.
    ASSERT_TRUE(sky->BuildSky(kColours, -500));
    EXPECT_EQ(sky->StarCount, 500);
    ASSERT_EQ(sky->StarVertices.size(), 500u);
    for (const auto& c : sky->Mist->Clouds)
        EXPECT_FALSE(c->IsStarSky);
    EXPECT_EQ(sky->Mist->Clouds.size(), 6u);
    bool north = false, south = false;
    for (const ScenePointVertex& s : sky->StarVertices) {
        EXPECT_NEAR(Vec3Length(s.Position), 1.0f, 1e-4f);
        north |= s.Position.y > 0.2f;
        south |= s.Position.y < -0.2f;
    }
    EXPECT_TRUE(north && south);
    delete sky;
}

TEST_F(CosmicBackgroundTest, RebuildingTheSkyKeepsNebulaPatchesAtTheEnd)
{
    auto* sky = new ASystemBackground;
    ASSERT_TRUE(sky->InitSystemBackground(Scene.get(), kColours, 2000));
    MistPatchShape s;
    s.Center = {0, 0, 1};
    s.Width = s.Height = 0.2f;
    AMistCloud* nebula = sky->Mist->AddPatch(s, false);
    nebula->Texture = "starfields\\nebula_blue";
    sky->Mist->AddPatch(s, false);  // an untextured patch is part of the generated mist: it goes

    ASSERT_TRUE(sky->BuildSky(kColours, 20000));
    ASSERT_EQ(sky->Mist->Clouds.size(), 13u);
    EXPECT_EQ(sky->Mist->Clouds.back().get(), nebula);
    EXPECT_TRUE(sky->Mist->Clouds[0]->Texture.empty());
    EXPECT_FALSE(sky->Mist->NeedsRebuild);
    EXPECT_EQ(sky->Mist->SharedVertices.size(), 12u * 100u + size_t(nebula->VertexCount));
    delete sky;
}

TEST_F(CosmicBackgroundTest, ReadMistNeedsAMistAndAGoodStream)
{
    auto* bare = new ACosmicBackground;
    ASSERT_TRUE(bare->Init(Scene.get(), false, 0, NodeKind::GalaxyModel));
    const uint8_t empty[6] = {0, 1, 0, 0, 0, 0};
    ByteReader in(empty, sizeof empty);
    EXPECT_FALSE(bare->ReadMist(in));

    auto* sky = new ACosmicBackground;
    ASSERT_TRUE(sky->Init(Scene.get(), true, 0, NodeKind::GalaxyModel));
    ByteReader good(empty, sizeof empty);
    EXPECT_TRUE(sky->ReadMist(good));
    EXPECT_TRUE(sky->Mist->Lit);
    ByteReader cut(empty, 4);
    EXPECT_FALSE(sky->ReadMist(cut));
    // Flare stars need the scene's flare set.
    auto* flared = new ACosmicBackground;
    EXPECT_FALSE(flared->Init(Scene.get(), false, 2, NodeKind::StarCloud));
    delete flared;
    delete sky;
    delete bare;
}

TEST_F(CosmicBackgroundTest, SpinTurnsSkyAndStarsAndTheStretchReachesTowardTheLight)
{
    auto* sky = new ASystemBackground;
    ASSERT_TRUE(sky->InitSystemBackground(Scene.get(), kColours, 0));
    sky->Update(1.0f);
    EXPECT_EQ(std::memcmp(&sky->SkyMatrix, &sky->StarMatrix, sizeof(Matrix)), 0);  // no spin: both identity
    sky->SpinSpeed = 10.0f;
    sky->Update(1.0f);
    // The stars turn 3 degrees about z.
    Vec3 x = Vec3TransformNormal(Vec3{1, 0, 0}, sky->StarMatrix);
    EXPECT_NEAR(std::atan2(std::fabs(x.y), x.x), 3.0f * 0.017453292f, 1e-5f);
    // The sky turns 10 degrees about y and 20 about x: its z axis leaves the y = 0 plane.
    Vec3 z = Vec3TransformNormal(Vec3{0, 0, 1}, sky->SkyMatrix);
    EXPECT_GT(std::fabs(z.y), 0.1f);
    EXPECT_NEAR(Vec3Length(z), 1.0f, 1e-5f);

    // Without a stretch the sky is a sphere of radius 1000 around the eye.
    Vec3 eye{5, 6, 7};
    Vec3 p = Vec3TransformCoord(Vec3{0, 1, 0}, sky->SkyTransform(eye));
    EXPECT_NEAR(Vec3Distance(p, eye), SkyRadius, 1e-2f);
    // A stretch makes the sky longer than the sphere somewhere, and leaves no NaN.
    sky->StretchLevel = 0.5f;
    sky->LightDirection = {1, 0, 0};
    Matrix stretched = sky->SkyTransform(eye);
    float longest = 0.0f;
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
        Vec3 q = Vec3TransformCoord(d, stretched);
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
        longest = std::max(longest, Vec3Distance(q, eye));
    }
    EXPECT_GT(longest, 20000.0f);
    delete sky;
}

TEST_F(CosmicBackgroundTest, AMistWithoutItsTextureCannotBeMade)
{
    UseTextures((ulvax::test::ScratchDir("no-sky-textures")).string() + "/");
    // An empty pack chain: a pack that another test of the suite opened would hold the textures.
    PackFile empty;
    empty.Open(nullptr, "ulvax");
    PackFile* previous = PackChain;
    PackChain = &empty;
    auto* sky = new ASystemBackground;
    EXPECT_FALSE(sky->InitSystemBackground(Scene.get(), kColours, 100));
    delete sky;
    AMist mist;
    EXPECT_FALSE(mist.Init(Device));
    EXPECT_FALSE(mist.Init(nullptr));
    PackChain = previous;
}

TEST_F(CosmicBackgroundTest, SystemSkyDrawsMistAndStarFieldsAroundTheEye)
{
    SeedRandom(11);
    auto* sky = new ASystemBackground;
    const float colours[8] = {0.35f, 0.55f, 0.9f, 1.3f, 0.9f, 0.6f, 0.8f, 0.5f};
    ASSERT_TRUE(sky->InitSystemBackground(Scene.get(), colours, 4000));
    // A second sky of point stars only, drawn over the first.
    auto* stars = new ASystemBackground;
    ASSERT_TRUE(stars->InitSystemBackground(Scene.get(), colours, -3000));
    stars->HideMist = true;
    Scene->CameraPos = Vec3{0, 0, 0};
    BeginFrame(0xff000000u);
    sky->Render();
    stars->Render();
    EndFrame();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadPixels(nullptr, &width, &height);
    // Something of the sky shows, and it is not one flat colour.
    int lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xffffffu) != 0;
    EXPECT_GT(lit, width * height / 4);
    ulvax::test::ArgbImage image{width, height, pixels};
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/astron/reference/system_sky.png",
                                                image, 24, 200),
              "");
    delete stars;
    delete sky;
}
