// The engine intro: its timeline (video, logo, shot, events, the end on the fade), the noise strength,
// the ring arcs' blinking, the texts it queues, and pictures of its logo phase, of its wormhole in the
// star field and of its ring phase compared with reference images that were looked at by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "astron/intro/intro.h"
#include "astron/sky/cosmic_background.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/core/wave_format.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "basic/sound/wave_io.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/grid_mesh.h"
#include "basic/texture/texture.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "engine/wormhole/wormhole.h"
#include "gui/text_printer.h"
#include "platform/audio/wave_capture.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "video/bink_player.h"

namespace {

class IntroTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The built data pack holds the intro's texts, logo, lace and font.
        const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        // The black-body table the game reads with the engine files (heat colours of the flares): set
        // here so that the pictures do not depend on whether another test of the suite set it before.
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        SeedRandom(7);
    }

    // Runs the intro in steps of dt up to the time t (or its end).
    static void RunTo(SIntro& intro, float t, float dt = 0.1f)
    {
        while (!intro.Done && intro.Time + dt * 0.5f < t)
            intro.Update(dt);
    }

    void Check(const char* name)
    {
        const std::string result = CompareScreen(std::string("tests/astron/reference/") + name, 12);
        EXPECT_TRUE(result.empty()) << result;
    }
};

}  // namespace

TEST_F(IntroTest, TimelineRunsFromTheVideoToTheFadeAndEndsOnWhite)
{
    SIntro intro;
    ASSERT_TRUE(intro.Run(nullptr, Device));
    EXPECT_EQ(intro.LogoCount, 1);
    EXPECT_FLOAT_EQ(intro.SceneStart, 24.0f);
    ASSERT_NE(intro.FadeSprite, nullptr);
    ASSERT_NE(intro.Logos[0], nullptr) << "the data set's logo";
    EXPECT_EQ(intro.Rings.size(), 19u) << "18 arcs of the groups and the solid ring";
    ASSERT_NE(intro.Background, nullptr);
    EXPECT_EQ(intro.Background->StarCount, 0) << "a sky of star-field patches, no point stars";
    EXPECT_FALSE(intro.Background->Mist->Clouds.empty());
    ASSERT_NE(intro.Wormhole, nullptr);
    EXPECT_EQ(intro.Wormhole->Flags, WormholeFlag::MouthFlare | WormholeFlag::Plates);
    EXPECT_EQ(intro.Wormhole->Size, 100000.0f);

    RunTo(intro, 11.0f);
    EXPECT_EQ(intro.Video, nullptr) << "the video is closed after ten seconds";
    EXPECT_FALSE(intro.MusicStarted);
    RunTo(intro, 12.5f);
    EXPECT_TRUE(intro.MusicStarted);

    // The shot fades in from white over its first second.
    RunTo(intro, 24.5f);
    EXPECT_NEAR(intro.FadeSprite->Fade.Intensity, 0.5f, 0.11f);
    RunTo(intro, 26.0f);
    EXPECT_FLOAT_EQ(intro.FadeSprite->Fade.Intensity, 0.0f);

    struct Event {
        float Before, After;
        bool SIntro::*Flag;
    };
    const Event events[] = {{33.9f, 34.2f, &SIntro::FadeAStarted},
                            {36.9f, 37.2f, &SIntro::FadeBStarted},
                            {39.9f, 40.2f, &SIntro::RingsStarted},
                            {51.9f, 52.2f, &SIntro::EndStarted}};
    for (const Event& e : events) {
        RunTo(intro, e.Before);
        EXPECT_FALSE(intro.*e.Flag) << "at " << intro.Time;
        if (e.Flag == &SIntro::RingsStarted) {
            // Two of the three seconds of both cross-fades have passed: the wormhole's streaks have
            // dimmed with the flares, its glow with the square of the flashes.
            ASSERT_NE(intro.Wormhole, nullptr);
            EXPECT_NEAR(intro.Wormhole->StreakColorFar.r, 0.7f * (1.0f - intro.FadeA), 1e-5f);
            EXPECT_NEAR(intro.Wormhole->StreakColorNear.b, 0.2f * (1.0f - intro.FadeA), 1e-5f);
            EXPECT_NEAR(intro.Wormhole->Color.g, 1.0f - intro.FadeB * intro.FadeB, 1e-5f);
            EXPECT_EQ(intro.Wormhole->Color.a, 1.0f);
        }
        RunTo(intro, e.After);
        EXPECT_TRUE(intro.*e.Flag) << "at " << intro.Time;
    }
    EXPECT_EQ(intro.Wormhole, nullptr) << "the wormhole goes when the rings begin";
    // The cross-fades ran their three seconds; the sphere slid all the way in.
    EXPECT_FLOAT_EQ(intro.FadeA, 1.0f);
    EXPECT_FLOAT_EQ(intro.FadeB, 1.0f);
    EXPECT_FLOAT_EQ(intro.SphereOffset, 0.0f);
    EXPECT_FLOAT_EQ(intro.FlashColour.b, 0.5f);
    EXPECT_FLOAT_EQ(intro.GlowFlashColour.r, 0.8f);

    RunTo(intro, 100.0f);
    EXPECT_TRUE(intro.Done);
    EXPECT_FLOAT_EQ(intro.FadeSprite->Fade.Intensity, 1.0f);
    EXPECT_NEAR(intro.Time, 54.0f, 0.15f) << "two seconds of fade after 52 s";
    const float end = intro.Time;
    intro.Update(1.0f);
    EXPECT_EQ(intro.Time, end) << "nothing moves once it is done";
}

TEST_F(IntroTest, OwnerPlaysTheMusicDrawsTheFlashesAndGivesTheVideoItsSound)
{
    // The sound output on the wave-file writer, so no sound card is needed.
    wavecap::Enable();
    Settings.Sound_Enabled = 1;
    WaveIO wave;
    WaveFormat f{};
    MakeWaveFormat(f, 2, 44100, 16);
    ASSERT_TRUE(wave.Init(nullptr, nullptr, f, true));
    {
        EngineFx fx;
        for (EfxDef& d : fx.Defs)
            d.SetDefaults();
        fx.LoadConfig(nullptr, Device, &wave);
        StrCopy(fx.Music->Folder, "music\\");
        fx.Music->Start(1);  // some earlier piece: the intro silences it
        auto intro = std::make_unique<SIntro>();
        ASSERT_TRUE(intro->Run(&fx, Device));
        EXPECT_EQ(fx.Music->CurrentId, 0);
        ASSERT_NE(intro->Video, nullptr);
        EXPECT_EQ(intro->Video->Wave, &wave) << "the video plays its sound through the owner's output";

        RunTo(*intro, 11.9f);
        EXPECT_EQ(fx.Music->CurrentId, 0);
        RunTo(*intro, 12.2f);
        EXPECT_EQ(fx.Music->CurrentId, 6) << "the intro's piece starts with the logo phase";

        // Before the flash cross-fade only the red-brown flash is added; then the orange one joins.
        struct Case {
            float Time;
            ColorF Slot2, Slot3;
        };
        const Case cases[] = {{30.0f, {0.2f, 0.1f, 0.1f, 1}, {0, 0, 0, 1}},
                              {41.0f, {0.0f, 0.2f, 0.5f, 1}, {0.8f, 0.5f, 0.0f, 1}}};
        for (const Case& c : cases) {
            RunTo(*intro, c.Time);
            fx.ResetFlashes();
            intro->Update(0.1f);
            SCOPED_TRACE(intro->Time);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR((&fx.FlashColors[0][2].r)[i], (&c.Slot2.r)[i], 1e-4f);
                EXPECT_NEAR((&fx.FlashColors[0][3].r)[i], (&c.Slot3.r)[i], 1e-4f);
            }
        }
        // A drawn frame hands the colours to the flash sprites and clears them.
        Device->BeginScene(true);
        intro->Render();
        Device->EndScene();
        EXPECT_NEAR(fx.FlashSprites[1]->Colour.b, 0.5f, 1e-4f);
        EXPECT_EQ(fx.FlashColors[0][2], (ColorF{0, 0, 0, 1}));

        // Its end fades the music out towards silence.
        intro.reset();
        EXPECT_EQ(fx.Music->PendingId, 0);
        EXPECT_GT(fx.Music->FadeLeft, 0.0f);
        fx.Done();
    }
    wave.Shutdown();
}

TEST_F(IntroTest, NoiseRisesToAQuarterAndIsFullJustBeforeTheShot)
{
    struct Case {
        float Time;
        uint32_t Alpha;
    };
    const Case cases[] = {{11.0f, 0}, {12.0f, 0}, {16.0f, 32}, {20.0f, 64}, {23.7f, 64}, {23.8f, 255}, {30.0f, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(IntroNoiseAlpha(c.Time, 24.0f), c.Alpha) << "at " << c.Time;
    EXPECT_EQ(IntroNoiseAlpha(31.0f, 32.0f), 64u) << "a second logo moves the full noise to 31.8 s";
}

TEST_F(IntroTest, ArcsInTheirHoldShowOnlyOnBlinkFramesAndFadedArcsStillDraw)
{
    SIntro intro;
    ASSERT_TRUE(intro.Create(nullptr, Device, false));
    auto* arc = new RingArc();
    ASSERT_TRUE(arc->Build(&intro, 0.0f, 2.0f, 4, 0.3f, 0.4f, 3, 0.0f, false));
    ASSERT_EQ(intro.Rings.size(), 1u);
    arc->Delay = 0.0f;
    arc->Hold = 0.5f;
    auto drawn = [&](bool blink, bool endPass) {
        intro.BlinkToggle = blink;
        Device->Counters.Clear();
        BeginFrame(0xFF000000);
        arc->Render(endPass);
        EndFrame();
        return Device->Counters.Values[FrameCounters::Triangles];
    };
    EXPECT_EQ(drawn(false, false), 0);
    EXPECT_EQ(drawn(true, false), arc->VertexCount / 3 - 2 + arc->GlowMainCount / 3);
    EXPECT_EQ(drawn(true, true), 2 + (arc->GlowCount - arc->GlowMainCount) / 3);
    arc->Hold = 0.0f;
    arc->Alpha = 0.0f;
    EXPECT_GT(drawn(false, false), 0) << "an arc faded out is still drawn (black)";
    arc->Delay = 1.0f;
    EXPECT_EQ(drawn(true, false), 0) << "not before its delay";
    intro.ClearRings();
    EXPECT_TRUE(intro.Rings.empty());
}

TEST_F(IntroTest, TextsAreQueuedFromTheDataSetAndAMissingFileQueuesNothing)
{
    SIntro intro;
    ASSERT_TRUE(intro.Run(nullptr, Device));
    auto queued = [&] { return intro.PrinterA->Pending() + intro.PrinterA->Visible().size(); };
    const size_t before = queued();
    EXPECT_GT(before, 100u) << "the five texts with their lines";
    intro.PrintTextFile(0.0f, 100, 100, "no_such_intro_text.txt");
    EXPECT_EQ(queued(), before);

    // The engine name comes at 20.5 s of the printer's clock, then goes again.
    EXPECT_TRUE(intro.PrinterB->Visible().empty());
    intro.PrinterB->Update(21.0f);
    EXPECT_FALSE(intro.PrinterB->Visible().empty());
}

TEST_F(IntroTest, PicturesOfTheLogoPhaseTheRingsAndTheEngineName)
{
    SIntro intro;
    ASSERT_TRUE(intro.Run(nullptr, Device));
    auto frame = [&](float t, const char* name) {
        RunTo(intro, t, 0.05f);
        SeedRandom(11);  // the same noise every run
        Device->SetView(MatrixIdentity());
        BeginFrame(0xFF000000);
        intro.Render();
        EndFrame();
        Check(name);
    };
    frame(18.0f, "intro_logo.png");
    frame(31.0f, "intro_wormhole.png");
    frame(42.6f, "intro_rings.png");
    frame(46.0f, "intro_name.png");
}
