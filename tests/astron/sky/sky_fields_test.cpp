// The glow disc's geometry, space dust around the eye, lit nebula patches, and the galaxy band and
// star cloud of the zoom between galaxy and system.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "astron/bodies/glow_disc.h"
#include "astron/sky/cosmic_fields.h"
#include "astron/sky/space_dust.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/light_node.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

const float kFieldColours[8] = {0.4f, 0.6f, 0.8f, 1.0f, 0.5f, 0.7f, 0.9f, 1.0f};

// A scene with a flare set on the offscreen device, the generated textures and the black-body table.
class SkyFieldsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        const std::string data = (ulvax::test::BinaryDir() / "generated-data").string() + "/";
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s", data.c_str());
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        Scene = std::make_unique<SScene>();
        Scene->Create(nullptr, Device, true);
        ASSERT_TRUE(Scene->FlareSet->LoadTextures(false, false, false, false, true));
    }
    void TearDown() override
    {
        Scene.reset();
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
    }

    std::unique_ptr<SScene> Scene;
    uint32_t SavedFlags = 0;
};

}  // namespace

TEST(GlowDiscTest, RingsRiseFromTheCentreToTheDarkRimAndEveryBandIsClosed)
{
    GlowDisc disc;
    disc.Build();
    const int32_t n = GlowDisc::RingVertices;
    ASSERT_EQ(disc.Vertices.size(), size_t(GlowDisc::RingCount * n));
    // One band of 300 indices between every two rings.
    EXPECT_EQ(disc.Indices.size(), size_t(300 * (GlowDisc::RingCount - 1)));
    for (uint16_t i : disc.Indices)
        ASSERT_LT(i, disc.Vertices.size());
    for (int32_t ring = 0; ring < GlowDisc::RingCount; ++ring) {
        const GlowVertex& v = disc.Vertices[size_t(ring * n + 7)];
        float r = std::hypot(v.Position.x, v.Position.y);
        EXPECT_NEAR(r, GlowDisc::RingRadius(ring), 1e-5f) << ring;
        EXPECT_NEAR(Vec3Length(v.Normal), 1.0f, 1e-4f) << ring;
        if (ring == GlowDisc::RimRing) {
            EXPECT_NEAR(r, 1.07f, 1e-6f);
            EXPECT_EQ(v.Diffuse, 0u);
        } else {
            EXPECT_EQ(v.Diffuse, 0x00ffffffu) << ring;  // white, alpha 0
        }
        if (ring > 0 && ring != GlowDisc::RimRing) {
            EXPECT_GT(r, GlowDisc::RingRadius(ring - 1));
        }
    }
    // The centre's normal is the disc's axis; the last two rings' lie in its plane.
    EXPECT_NEAR(disc.Vertices[0].Normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(disc.Vertices[size_t((GlowDisc::RingCount - 2) * n + 3)].Normal.z, 0.0f, 1e-6f);
    // The last vertex of a ring joins the first one: no sliver is left open.
    std::set<std::pair<int, int>> edges;
    for (size_t t = 0; t < disc.Indices.size(); t += 3)
        edges.insert({disc.Indices[t + 1], disc.Indices[t + 2]});
    EXPECT_TRUE(edges.count({n - 1, n}));  // (k = 49, k' + 50 = 50)
}

TEST_F(SkyFieldsTest, DustKeepsFiftyToAHundredSpecksNearTheEyeAndFadesThemInAndOut)
{
    Settings.Display_Flags |= DisplayDust;
    SeedRandom(5);
    auto* dust = new ASpaceDust;
    ASSERT_TRUE(dust->Init(Scene.get()));
    dust->Color = Vec4{1.0f, 0.5f, 0.25f, 0.75f};
    dust->Alpha = 1.0f;
    Scene->CameraPos = {0, 0, 0};
    dust->Update(0.1f);
    dust->Render();
    EXPECT_EQ(dust->FlareCount, 50);
    for (int32_t i = 0; i < dust->FlareCount; ++i) {
        ASSERT_NE(dust->Flares[i], nullptr);
        float d = Vec3Length(dust->Flares[i]->Position);
        EXPECT_GE(d, 600.0f);
        EXPECT_LE(d, 2000.0f);
        EXPECT_EQ(dust->Flares[i]->Colour.a, 0.75f);
        EXPECT_GT(dust->Life[i], 0.0f);
    }
    // Flying at full speed doubles the specks; ones left behind wrap into the cube around the eye.
    Scene->CameraPos = {0, 0, 5000};
    dust->Update(0.1f);
    EXPECT_FLOAT_EQ(dust->Speed, 1.0f);
    dust->Render();
    EXPECT_EQ(dust->FlareCount, 100);
    for (int32_t i = 0; i < dust->FlareCount; ++i) {
        Vec3 d = dust->Flares[i]->Position - Scene->CameraPos;
        EXPECT_LE(std::fabs(d.x), 2000.0f);
        EXPECT_LE(std::fabs(d.z), 2000.0f);
    }
    // At rest again the extra specks go back to the flare set.
    dust->Update(0.1f);
    EXPECT_EQ(dust->Speed, 0.0f);
    dust->Render();
    EXPECT_EQ(dust->FlareCount, 50);
    EXPECT_EQ(dust->Flares[50], nullptr);
    // Without the display option nothing moves.
    Settings.Display_Flags &= ~DisplayDust;
    float age = dust->Age[0];
    dust->Update(1.0f);
    EXPECT_EQ(dust->Age[0], age);
    delete dust;
}

TEST(SpaceDustTest, BrightnessRampsWithAgeAndDistance)
{
    struct Case {
        float u, a, expected;
    } cases[] = {
        {0.0f, 800.0f, 0.0f}, {0.1f, 800.0f, 0.5f},  {0.5f, 800.0f, 1.0f},  {0.9f, 800.0f, 0.5f},  {1.0f, 800.0f, 0.0f},
        {0.5f, 400.0f, 0.5f}, {0.5f, 1400.0f, 0.5f}, {0.5f, 2000.0f, 0.0f}, {0.5f, 3000.0f, 0.0f}, {1.5f, 800.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ASpaceDust::Brightness(c.u, c.a), c.expected, 1e-4f) << c.u << " " << c.a;
}

TEST_F(SkyFieldsTest, NebulaPatchTakesItsSizeFromTheTextureAndItsLightFromTheDirection)
{
    AMist mist;
    ASSERT_TRUE(mist.Init(Device));
    auto* cloud = new AMistCloud(&mist);
    const Vec3 light{0, 0, -1};  // light comes toward the viewer: the patch straight ahead is dark
    ASSERT_TRUE(cloud->Init(&mist, Vec3{0, 0, 0.3f}, 100.0f, 1.0f, 0.5f, "starfields\\nebula", 3,
                            ColorF{1, 0.5f, 0.25f, 0.8f}, &light, nullptr, nullptr, 4.0f, true));
    ASSERT_EQ(mist.Clouds.size(), 1u);
    EXPECT_EQ(mist.Clouds[0].get(), cloud);
    DTexture* tex = Device->GetTexture("starfields\\nebula");
    ASSERT_TRUE(tex);
    float w = float(tex->Width) * 0.0015339808f, h = float(tex->Height) * 0.5f * 0.0015339808f;
    tex->Release();
    EXPECT_FLOAT_EQ(cloud->Width, w);
    EXPECT_EQ(cloud->Columns, std::max(2, int(std::lround(w * 4.0f * 0.5092958f))));
    EXPECT_EQ(cloud->Rows, std::max(2, int(std::lround(h * 4.0f * 0.5092958f))));
    EXPECT_EQ(cloud->BlendMode, 3);
    EXPECT_LT(cloud->FadeOffset, 0.0f);
    EXPECT_NEAR(Vec3Length(cloud->Center), 100.0f, 1e-3f);
    // Straight ahead along +z, against a light along -z: n.L + 1 is about 0.
    for (const ColorF& c : cloud->Colors) {
        EXPECT_LT(c.r, 0.1f);
        EXPECT_EQ(c.a, 0.8f);
    }
    // A second colour lit from behind the viewer fills in and makes the patch opaque.
    auto* second = new AMistCloud(&mist);
    const Vec3 back{0, 0, 1};
    const ColorF blue{0, 0, 1, 0.2f};
    ASSERT_TRUE(second->Init(&mist, Vec3{}, 50.0f, 0.5f, 0.5f, "starfields\\nebula", 2, ColorF{1, 0, 0, 0.3f}, &light,
                             &blue, &back, 4.0f, false));
    for (const ColorF& c : second->Colors) {
        EXPECT_GT(c.b, 0.9f);
        EXPECT_EQ(c.a, 1.0f);
    }
    // The nearer patch goes after the farther one; releasing it leaves the first.
    EXPECT_EQ(mist.Clouds[1].get(), second);
    second->Release();
    ASSERT_EQ(mist.Clouds.size(), 1u);
    EXPECT_TRUE(mist.NeedsRebuild);
    // Without its texture the patch is not made and the mist is unchanged.
    AMistCloud missing(&mist);
    EXPECT_FALSE(missing.Init(&mist, Vec3{}, 10.0f, 1, 1, "starfields\\no_such", 2, ColorF{1, 1, 1, 1}, nullptr,
                              nullptr, nullptr, 1.0f, true));
    EXPECT_EQ(mist.Clouds.size(), 1u);
}

TEST_F(SkyFieldsTest, StarCloudHasFiveStarsPerSystemStarAndAFlarePerThreeHundred)
{
    struct Case {
        int32_t numStars;
        size_t stars, flares;
    } cases[] = {{60, 300, 1}, {59, 295, 0}, {0, 0, 0}, {-40, 0, 0}};
    for (const Case& c : cases) {
        auto* cloud = new AStarCloud;
        ASSERT_TRUE(cloud->Build(Scene.get(), kFieldColours, 5 * c.numStars)) << c.numStars;
        EXPECT_EQ(cloud->Kind, NodeKind::StarCloud);
        EXPECT_EQ(cloud->StarVertices.size(), c.stars) << c.numStars;
        EXPECT_EQ(cloud->FlareItems.size(), c.flares) << c.numStars;
        EXPECT_EQ(cloud->Mist->Clouds.size(), 6u);  // the mist sky, no star-field patches
        for (const ScenePointVertex& s : cloud->StarVertices) {
            ASSERT_LE(std::fabs(s.Position.x), 80000.0f);
            ASSERT_GE(s.Position.z, 0.0f);
            ASSERT_LE(s.Position.z, 200000.0f);
        }
        delete cloud;
    }
}

TEST_F(SkyFieldsTest, GalaxyBandHasOneHiddenBandAndThreeHundredFadingClouds)
{
    SeedRandom(9);
    auto* band = new AGalaxyBand;
    ASSERT_TRUE(band->Build(Scene.get(), kFieldColours));
    EXPECT_EQ(band->Kind, NodeKind::GalaxyBand);
    EXPECT_EQ(band->FlareItems.size(), 70u);
    ASSERT_EQ(band->Mist->Clouds.size(), 301u);
    EXPECT_TRUE(band->Mist->Lit);
    EXPECT_FALSE(band->Mist->Dynamic);
    int hidden = 0;
    for (const auto& c : band->Mist->Clouds) {
        EXPECT_FLOAT_EQ(c->TintLevel, 0.25f);
        if (c->Hidden) {
            ++hidden;
            EXPECT_EQ(c->Columns, 20);
            EXPECT_EQ(c->Rows, 10);
            for (float t : c->Temperatures) {
                EXPECT_GE(t, 0.75f);
                EXPECT_LE(t, 1.0f);
            }
        } else {
            EXPECT_EQ(c->FadeOffset, 5000.0f);
            EXPECT_EQ(c->FadeBack, 7000.0f);
            EXPECT_GE(c->Columns, 3);
            EXPECT_LE(c->Columns, 5);
        }
    }
    EXPECT_EQ(hidden, 1);
    // Far to near: the clouds' distances never grow along the list.
    for (size_t i = 1; i < band->Mist->Clouds.size(); ++i)
        EXPECT_GE(band->Mist->Clouds[i - 1]->Distance, band->Mist->Clouds[i]->Distance);
    for (DFlareItem* item : band->FlareItems) {
        EXPECT_GE(item->Position.z, 1000.0f);
        EXPECT_LE(item->Position.z, 100000.0f);
        EXPECT_GE(item->Size, 15000.0f);
    }
    delete band;
}

TEST_F(SkyFieldsTest, StarCloudAndBandDrawTheFlightPathAhead)
{
    Settings.Display_Flags |= DisplayStars | DisplayMist;
    SeedRandom(21);
    const float colours[8] = {0.3f, 0.5f, 0.8f, 1.2f, 1.0f, 0.7f, 0.8f, 0.6f};
    auto* cloud = new AStarCloud;
    ASSERT_TRUE(cloud->Build(Scene.get(), colours, 6000));
    auto* band = new AGalaxyBand;
    ASSERT_TRUE(band->Build(Scene.get(), colours));
    Scene->CameraPos = {0, 0, 20000};
    Device->SetView(MatrixLookAtLH(Scene->CameraPos, {0, 0, 200000}, {0, 1, 0}));
    Device->SetProjection(MatrixPerspectiveFovLH(1.3962634f, float(ScreenWidth) / ScreenHeight, 0.1f, 400000.0f));
    BeginFrame(0xff000000u);
    cloud->Render();
    band->Render();
    EndFrame();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadPixels(nullptr, &width, &height);
    int lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xffffffu) != 0;
    EXPECT_GT(lit, width * height / 4);
    ulvax::test::ArgbImage image{width, height, pixels};
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/astron/reference/zoom_fields.png",
                                                image, 24, 200),
              "");
    delete band;
    delete cloud;
}

TEST_F(SkyFieldsTest, AsteroidSpritesFillTheEllipsoidAndGoBackWithTheirNode)
{
    SeedRandom(13);
    auto* cloud = new SLightNode;
    ASSERT_TRUE(cloud->Init(Scene.get()));
    const Vec3 half{4, 1, 2};
    const ColorF grey{0.5f, 0.5f, 0.5f, 0.8f};
    ASSERT_TRUE(cloud->AddRandomSprites(Vec3{10, 0, 0}, half, 60, 20, 23, 2.0f, grey));
    EXPECT_EQ(cloud->SpriteCount, 60);
    std::set<int32_t> kinds;
    for (LightSprite* s = cloud->Sprites; s; s = s->Next) {
        ASSERT_TRUE(s->Flare);
        kinds.insert(s->Flare->Kind);
        const Vec3 p = s->LocalPosition - Vec3{10, 0, 0};
        const float r2 =
            (p.x / half.x) * (p.x / half.x) + (p.y / half.y) * (p.y / half.y) + (p.z / half.z) * (p.z / half.z);
        EXPECT_LE(r2, 1.0001f);
        EXPECT_GE(s->SizeFactor, 1.0f);
        EXPECT_LT(s->SizeFactor, 2.0f);
        // Toward or away from white by at most 0.15, fainter toward the rim.
        EXPECT_NEAR(s->Flare->Colour.r, 0.5f, 0.076f);
        EXPECT_NEAR(s->Flare->Colour.a, 0.8f * (1.0f - r2), 1e-3f);
    }
    EXPECT_EQ(*kinds.begin(), 20);
    EXPECT_EQ(*kinds.rbegin(), 23);
    EXPECT_LE(cloud->BoxMin.x, 6.0f);
    EXPECT_GE(cloud->BoxMax.z, 2.0f);
    // A kind without a texture makes no sprite.
    EXPECT_FALSE(cloud->AddRandomSprites(Vec3{}, half, 1, 70, 70, 1.0f, grey));
    // The sprites go back to the flare set with their node.
    EXPECT_EQ(Scene->FlareSet->AniFlares.Count, 60);
    delete cloud;
    EXPECT_EQ(Scene->FlareSet->AniFlares.Count, 0);
}
