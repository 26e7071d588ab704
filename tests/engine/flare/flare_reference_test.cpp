// Pictures of the flare layer over a colour gradient, compared with reference images that were looked
// at by eye: lens flares of several styles (glows, rings, streak, halo, ghosts), trails (a beam and a
// bent flame ribbon), and explosion sprites at four stages of their animation.
#include <gtest/gtest.h>

#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"
#include "engine/flare_fixture.h"
#include "support/png_image.h"

namespace {

// Each test fills the flare set by hand, renders one frame and names a reference picture for
// Check. The time step is 0, so a picture depends on the positions, colours and times set in the
// test, not on elapsed time.
class FlareReferenceTest : public FlareTest { };

}  // namespace

TEST_F(FlareReferenceTest, LensFlaresOfSeveralStyles)
{
    SetQuality(true);
    struct Style {
        Vec3 Position;
        int Type;
        bool Alternate;
        ColorF A, B;
    };
    // The alternate styles, 9 and 7 here, bring a second colour; the others leave B
    // value-initialised.
    const Style styles[] = {
        {{-4.5f, 2.5f, 0}, 1, false, {1.0f, 0.8f, 0.5f, 1}, {}},
        {{0, 2.5f, 0}, 4, false, {0.6f, 0.8f, 1.0f, 1}, {}},
        {{4.5f, 2.5f, 0}, 9, true, {1.0f, 0.9f, 0.7f, 1}, {1.0f, 0.3f, 0.1f, 1}},
        {{-4.5f, -2.5f, 0}, 7, true, {1.0f, 1.0f, 1.0f, 1}, {0.3f, 0.5f, 1.0f, 1}},
        {{1.5f, -1.0f, 0}, 5, false, {1.0f, 0.7f, 0.4f, 1}, {}},
        {{4.5f, -2.5f, 0}, 11, false, {0.5f, 1.0f, 0.6f, 1}, {}},
    };
    for (const Style& s : styles) {
        DFlareItem* item = Set->AddItem();
        item->Position = s.Position;
        item->Size = 12;
        item->ColourA = s.A;
        item->ColourB = s.B;
        DFlares::SetBlendType(item, s.Type, s.Alternate);
    }
    // A hidden item behind a grey panel shows only its hidden set.
    DFlareItem* hidden = Set->AddItem();
    hidden->Position = {-1.5f, -2.5f, 0};
    hidden->Size = 12;
    DFlares::SetBlendType(hidden, 3, true);
    hidden->ColourA = {1, 1, 0.6f, 1};
    hidden->ColourB = {1, 0.4f, 0.2f, 1};
    Frame(0.0f, [&] {
        Background();
        // Seen from z = -10, the hidden item crosses z = -5 at (-0.75, -1.25), inside the panel.
        // Its left neighbour crosses at x = -2.25, just past the panel's edge at -2.2, and stays
        // in the open.
        DrawOccluder(-2.2f, -2.2f, -0.6f, -0.8f, -5);
    });
    Check("flares.png");
}

TEST_F(FlareReferenceTest, ABeamAndABentFlameRibbon)
{
    ASSERT_TRUE(Set->LoadTextures(false, false, false, true, false));
    // Without a ring the trail is a straight beam from Position to End, with the default slot 11
    // and blend 2.
    DFlareTrail* beam = Set->AddLongItem();
    beam->Position = {-6, 3, 0};
    beam->End = {6, 2, 0};
    beam->Width = 0.6f;
    beam->ColourA = {1, 1, 1, 1};
    beam->ColourB = {0.2f, 0.4f, 1.0f, 1};

    DFlareTrail* flame = Set->AddLongItem();
    flame->TextureSlot = 12;
    flame->Blend = 3;
    flame->Width = 0.8f;
    flame->ColourA = {1.0f, 0.9f, 0.5f, 1};
    flame->ColourB = {1.0f, 0.4f, 0.1f, 1};
    // The ring must hold all 11 points below, because AddPoint returns null once it is full.
    ASSERT_TRUE(flame->SetCapacity(16));
    for (int i = 0; i <= 10; ++i) {
        const float a = float(i) / 10.0f * 3.0f;
        // AddPoint records the emitter's current position, so it is moved first; x runs from -5 to
        // 4.9.
        flame->Position = {-5.0f + a * 3.3f, -2.5f + std::sin(a * 1.5f) * 1.5f, 0};
        ASSERT_NE(flame->AddPoint(), nullptr);
    }
    Frame(0.0f, [&] { Background(); });
    Check("trails.png");
}

TEST_F(FlareReferenceTest, ExplosionSpritesAtFourStages)
{
    // Kind 1 plays 32 frames in 1.28 s, so its sprites stand near frames 1, 7, 15 and 25.
    const float times[] = {0.05f, 0.3f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        DAniFlare* f = Set->AddFlare(1);
        ASSERT_NE(f, nullptr);
        f->Position = {-5.4f + 3.6f * i, 1.5f, 0};
        f->Size = 25;
        f->Time = times[i];
        DAniFlare* ion = Set->AddFlare(13);
        ASSERT_NE(ion, nullptr);
        ion->Position = {-5.4f + 3.6f * i, -2.5f, 0};
        ion->Size = 25;
        ion->Angle = 30.0f * i;
        ion->Time = times[i];
    }
    Frame(0.0f, [&] { Background(); });
    Check("explosion.png");
}
