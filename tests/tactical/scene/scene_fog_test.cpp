// A battle in a nebula on the drawing device: the fog object kept while the star-system view has a
// nebula fog; the device's fog and ambient light switched on around the scene graph only (never for
// the system view, nor after the battle's pass) with the fog's density and colour, and the flares'
// fog factor; the environment map drawn when the device asks for it; and a picture of the data set's
// wardens at growing distances fading into the fog.
#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/formats/tex_file.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/render_target.h"
#include "scene_device_fixture.h"
#include "universe/entities/celestial.h"

namespace {

// A node that notes the device's fog and ambient states whenever it is drawn.
struct FogProbe : SObject {
    struct Seen {
        uint32_t Enable = 0, Density = 0, Colour = 0, Ambient = 0;
    };
    void Render() override
    {
        Seen s;
        DS->GetRenderState(gfx::RenderState::FogEnable, &s.Enable);
        DS->GetRenderState(gfx::RenderState::FogDensity, &s.Density);
        DS->GetRenderState(gfx::RenderState::FogColor, &s.Colour);
        DS->GetRenderState(gfx::RenderState::Ambient, &s.Ambient);
        Frames.push_back(s);
        if (Scene->EnvMapPass)
            ++EnvMapDraws;
    }
    std::vector<Seen> Frames;
    int EnvMapDraws = 0;
};

using SceneFog = SceneDeviceTest;

}  // namespace

TEST_F(SceneFog, FogIsOnForTheSceneGraphOnlyAndTheFogObjectLivesWithTheNebula)
{
    auto* probe = new FogProbe;
    ASSERT_TRUE(probe->Init(Scene.get(), nullptr, 1));
    auto* skyProbe = new FogProbe;
    ASSERT_TRUE(skyProbe->Init(View, nullptr, 1));
    Look({0, 0, -500}, {0, 0, 0});

    struct Case {
        const char* what;
        float density;
        ColorF colour;
        bool mist;
    };
    const Case cases[] = {
        {"neither fog nor mist", 0.0f, {}, false},
        {"nebula fog", 0.5f, {0.2f, 0.4f, 0.8f, 1.0f}, false},
        {"mist only", 0.0f, {}, true},
        {"nebula fog over the mist, colour beyond 1 clamped", 0.25f, {1.5f, 0.6f, 0.0f, 1.0f}, true},
    };
    SObject* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mist && !Scene->Mist) {
            ASSERT_TRUE(Scene->CreateMist("starfields\\ember_veil"));
        }
        Nebula(c.density, c.colour);
        ASSERT_TRUE(Scene->UpdateFogObject());
        const bool nebula = c.density > 0.0f;
        ASSERT_EQ(Scene->FogObject != nullptr, nebula);
        if (nebula) {
            EXPECT_EQ(Scene->FogObject->Kind, NodeKind::SpaceDust);
            EXPECT_NE(Scene->FogObject, previous) << "made anew after a frame without fog";
            previous = Scene->FogObject;
            ASSERT_TRUE(Scene->UpdateFogObject());
            EXPECT_EQ(Scene->FogObject, previous) << "kept while the fog lasts";
        }
        // Two frames: the second shows that nothing of the first frame's fog reaches the sky.
        probe->Frames.clear();
        skyProbe->Frames.clear();
        Frame();
        Frame();
        ASSERT_EQ(probe->Frames.size(), 2u);
        ASSERT_EQ(skyProbe->Frames.size(), 2u);
        for (const FogProbe::Seen& sky : skyProbe->Frames)
            EXPECT_EQ(sky.Enable, 0u) << "the system view draws without fog";
        const FogProbe::Seen& seen = probe->Frames.back();
        EXPECT_EQ(seen.Enable, nebula ? 1u : 0u);
        if (nebula) {
            EXPECT_FLOAT_EQ(std::bit_cast<float>(seen.Density), c.density * 0.0012f);
            auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            const uint32_t colour = 0xFF000000u | byte(c.colour.r) << 16 | byte(c.colour.g) << 8 | byte(c.colour.b);
            EXPECT_EQ(seen.Colour, colour);
            EXPECT_EQ(seen.Ambient, (colour >> 1) & 0x7F7F7F7Fu) << "ambient light half the fog's colour";
            EXPECT_FLOAT_EQ(Scene->FogObject->Alpha, c.density);
            EXPECT_FLOAT_EQ(Scene->FogObject->Color.x, std::clamp(c.colour.r, 0.0f, 1.0f) * 0.1f);
            EXPECT_FLOAT_EQ(Scene->FogObject->Color.y, c.colour.g * 0.1f);
        }
        // After the battle's pass the overlay, the HUD and the GUI draw without fog or ambient light;
        // the flares carry the fog themselves.
        EXPECT_EQ(State(gfx::RenderState::FogEnable), 0u);
        EXPECT_EQ(State(gfx::RenderState::Ambient), 0u);
        EXPECT_FLOAT_EQ(Scene->FlareSet->FogDensity, c.density * 0.0012f);
    }
}

TEST_F(SceneFog, TheEnvironmentMapIsDrawnWhenTheDeviceAsksForIt)
{
    auto* probe = new FogProbe;
    ASSERT_TRUE(probe->Init(View, nullptr, 1));
    probe->InEnvMap = true;
    Scene->SharedEnvMap = new EnvMapTarget;
    ASSERT_TRUE(Scene->SharedEnvMap->Create(Device, 64, 64, TexDisplayFormat, true));
    Look({0, 0, -500}, {0, 0, 0});

    struct Case {
        const char* what;
        bool ask, everyFrame, reset;
        int draws;
        uint8_t rendered;
        bool stillAsked;
    };
    const Case cases[] = {
        {"not asked", false, false, false, 0, 0, false},
        {"a device that redraws it every frame", false, true, false, 1, 0, false},
        {"every frame, the next frame", false, true, false, 1, 0, false},
        {"asked", true, false, false, 1, 1, false},
        {"asked again once drawn: the request waits", true, false, false, 0, 1, true},
        {"after a reset", false, false, true, 1, 1, false},
    };
    Device->EnvMapRefresh = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ask)
            Device->EnvMapRefresh = true;
        if (c.reset)
            Device->Reset(Width, Height);
        Device->EnvMapEveryFrame = c.everyFrame;
        if (c.everyFrame)
            Device->Present();
        probe->EnvMapDraws = 0;
        Frame();
        EXPECT_EQ(probe->EnvMapDraws, c.draws);
        EXPECT_EQ(Scene->EnvMapRendered, c.rendered);
        EXPECT_EQ(Device->EnvMapRefresh, c.stillAsked);
    }
}

TEST_F(SceneFog, WardensFadeIntoTheNebulaWithTheirDistance)
{
    // Four wardens, each farther off than the last; the fog's sky half covers the gradient.
    const Vec3 places[] = {{-70, -10, -120}, {40, 0, 150}, {150, 10, 550}, {280, 20, 1100}};
    for (const Vec3& at : places) {
        TShip* ship = Scene->CreateShip(NewUShip(2, 0, true), false);
        ASSERT_NE(ship, nullptr);
        ship->SetPosition(at, {0.2f, 2.0f, 0});
        ship->AllReady();
    }
    Nebula(1.0f, {0.8f, 0.45f, 0.25f, 1.0f}, 0.5f);
    ASSERT_TRUE(Scene->UpdateFogObject());
    for (int i = 0; i < 3; ++i)
        Scene->SScene::Update(0.05f);
    Look({-20, 90, -300}, {70, 0, 400});
    Frame();
    EXPECT_EQ(State(gfx::RenderState::FogEnable), 0u);

    const std::string result = CompareScreen("tests/tactical/reference/nebula_fog.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}

TEST_F(SceneFog, TheBuildAsksForTheEnvironmentMapAndSeesFartherWithALargeRange)
{
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        Device->LargeRange = large;
        Device->EnvMapRefresh = false;
        PtrList places;
        places.Add(Port);
        ASSERT_TRUE(Scene->Build(View, 0, places));
        EXPECT_EQ(Scene->EnvironmentDistance, large ? 500000.0f : 100000.0f);
        EXPECT_TRUE(Device->EnvMapRefresh);
        EXPECT_EQ(Scene->EnvMapRendered, 0);
        Scene = std::make_unique<TScene>();
        Scene->Create(nullptr, Device, true);
        Scene->SystemView = View;
    }
    Device->LargeRange = false;
}

TEST_F(SceneFog, InANebulaTheEnergyTicksReadTheStarsDimmedLightAgain)
{
    auto* star = new UCelestial;
    star->InitKind();
    star->SetName("Kessel");
    star->SetType(1);
    star->Radius = 500000.0f;
    star->Size = 1.0f;
    star->SunColor = 0.8f;
    std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
    // The table is the program's one: the other tests of the suite see it black again, as unloaded.
    struct Unload {
        ~Unload()
        {
            const std::vector<char> black(kPlanckTableBytes, 0);
            SetPlanckTable(black.data(), black.size());
        }
    } unload;
    star->SetParent(U.get(), 0);
    Port->SetParent(star, 0);
    Port->AbsPosition = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(View->AddObject(star, false));
    View->SScene::Update(0.0f);
    ASSERT_NE(View->Stars, nullptr);
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(View, 0, places));
    const float clear = Scene->EffectBaseStrength;
    ASSERT_GT(clear, 0.0f) << "the light of the star everywhere in the battle";

    // A mission thickens the haze: the view's fog dims the star's light to (1 - 0.4 x 0.5)^3 of it,
    // and the next energy tick takes that as the battle's light; the fog object comes with the fog.
    View->LocalFogDensity = 0.5f;
    View->LocalFogColor = {0.4f, 0.8f, 0.5f, 1.0f};
    Scene->EnergyTimer = 0.01f;
    Scene->Update(0.05f);
    EXPECT_GT(View->FogDensity, 0.0f);
    EXPECT_NE(Scene->FogObject, nullptr);
    EXPECT_NEAR(Scene->EffectBaseStrength, clear * 0.512f, clear * 1e-3f);

    // The haze lifts: the fog object goes; without a nebula the ticks leave the light as it is.
    View->LocalFogDensity = 0.0f;
    Scene->EnergyTimer = 0.01f;
    Scene->Update(0.05f);
    EXPECT_EQ(Scene->FogObject, nullptr);
    EXPECT_NEAR(Scene->EffectBaseStrength, clear * 0.512f, clear * 1e-3f);
}
