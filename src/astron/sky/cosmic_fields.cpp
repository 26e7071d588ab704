// The galaxy model, the galaxy band and the star cloud.
#include "astron/sky/cosmic_fields.h"

#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"

namespace {

// Builds and draws three surroundings from mist, flare stars and point stars. The Build methods
// first call Init, which supplies the mist and flare items that the later steps fill, and then
// scatter clouds or stars at random in boxes that extend along +z. What is drawn with an identity
// world stays put while the camera moves past it; only the star cloud's mist is carried along with
// the eye.
const ColorF kPaleBlue{0.8f, 0.8f, 1.0f, 1.0f};

float RandomBetween(float lo, float hi) { return lo + (hi - lo) * VisualRandUnit(); }

// Places the background's flare stars in the box x, y in -80000..80000 and z in zLo..zHi.
void PlaceFlareStars(ACosmicBackground& bg, float zLo, float zHi, float sizeLo, float sizeHi)
{
    for (DFlareItem* item : bg.FlareItems) {
        DFlares::SetBlendType(item, 2, false);
        // Braced initialisers run left to right, so the random draws go to x, y and z in that
        // order.
        item->Position =
            Vec3{RandomBetween(-80000.0f, 80000.0f), RandomBetween(-80000.0f, 80000.0f), RandomBetween(zLo, zHi)};
        item->Size = RandomBetween(sizeLo, sizeHi);
        item->ColourA = item->ColourB = FlareStarColor();
        item->Active = true;
    }
}

// Tints every cloud toward the pale blue and turns its temperatures into colours.
void TintClouds(AMist& mist, float level)
{
    for (auto& c : mist.Clouds) {
        c->Tint = kPaleBlue;
        c->TintLevel = level;
        // The tint only takes effect when colours are written, so it must be set first. With the
        // shared lists already built, this updates them as well.
        c->WriteColors(1.0f);
    }
}

}  // namespace

ColorF FlareStarColor()
{
    // The factor runs from about 0.63 to 1 and scales alpha along with the colour.
    float k = std::sqrt(0.4f + 0.6f * VisualRandUnit());
    float u = VisualRandUnit();
    ColorF c = PlanckColor(0.9f - std::pow(0.9f * u, 4.0f));
    c = ColorLerp(c, kPaleBlue, 0.3f);
    return ColorF{c.r * k, c.g * k, c.b * k, c.a * k};
}

void AGalaxyModel::Render()
{
    if (!DS)
        return;
    DS->SetWorld(MatrixIdentity());
    if (Mist && !HideMist)
        Mist->Render(Vec3{}, 0, 1000000);
}

bool AGalaxyBand::Build(SScene* scene, const float colours[8])
{
    if (!Init(scene, true, FlareCount, NodeKind::GalaxyBand))
        return false;
    std::copy(colours, colours + 8, Colors);
    AMist& mist = *Mist;
    mist.Clear();
    mist.Dynamic = false;
    mist.Lit = true;

    MistPatchShape band;
    band.Center = Vec3{0.0f, 0.0f, 1000.0f};
    band.Width = 5.2359877f;
    band.Height = 2.6179939f;
    band.Columns = 20;
    band.Rows = 10;
    // On a spherical patch the width and height are angles, here 300 by 150 degrees. The steps
    // divide by the gaps between vertices, so the texture repeats about 5.24 times both ways.
    band.StepU = 5.2359877f / float(band.Columns - 1);
    band.StepV = 5.2359877f / float(band.Rows - 1);
    AMistCloud* c = mist.AddPatch(band, false);
    if (!c)
        return false;
    c->Hidden = true;  // drawn around the eye in the lit pass
    // The temperature starts at 1 and falls toward 0.75, but the tenth power keeps nearly all
    // vertices close to 1.
    c->ColorAsBand(1.0f, 0.75f, 10.0f, 0.2f, 0.5f, 1.0f);

    for (int32_t i = 0; i < SmallClouds; ++i) {
        MistPatchShape s;
        s.Center =
            Vec3{RandomBetween(-5000.0f, 5000.0f), RandomBetween(-5000.0f, 5000.0f), RandomBetween(0.0f, 60000.0f)};
        s.Reference = Vec3{};
        s.Width = RandomBetween(2500.0f, 5000.0f);
        s.Height = s.Width * RandomBetween(0.8f, 1.2f);
        // Border vertices stay black, so a grid needs at least 3 x 3 vertices to show anything;
        // there, only the middle one is lit.
        s.Columns = 3 + VisualRand() % 3;
        s.Rows = 3 + VisualRand() % 3;
        s.Roll = RandomBetween(-3.14159265f, 3.14159265f);
        // One texture repeat covers 30000 units: neighbouring clouds show neighbouring mist.
        s.U0 = VisualRandUnit();
        s.V0 = VisualRandUnit();
        s.StepU = s.Width / 30000.0f / float(s.Columns - 1);
        s.StepV = s.Height / 30000.0f / float(s.Rows - 1);
        s.Sphere = false;
        AMistCloud* small = mist.AddPatch(s, false);
        if (!small)
            return false;
        // The cloud is fully visible 5000 units in front of the eye and is hidden nearer than 250
        // or beyond 11650, where visibility drops below 0.05.
        small->FadeOffset = 5000.0f;
        small->FadeFront = 5000.0f;
        small->FadeBack = 7000.0f;
        small->ColorAsMist(colours, 1.0f, false);
    }
    // This has to come before the tinting, which writes straight into the shared vertices.
    if (!mist.Rebuild())
        return false;
    TintClouds(mist, 0.25f);
    PlaceFlareStars(*this, 1000.0f, 100000.0f, 15000.0f, 25000.0f);
    return true;
}

void AGalaxyBand::Render()
{
    if (!DS)
        return;
    DS->SetWorld(MatrixIdentity());
    if (Mist && !HideMist)
        Mist->Render(Scene->CameraPos, 0, 1000000);
}

bool AStarCloud::Build(SScene* scene, const float colours[8], int32_t starCount)
{
    int32_t n = std::clamp(starCount, 0, MaxStars);
    // One flare star goes with every 300 points: 60000 points take 200, fewer than 300 take none.
    if (!Init(scene, true, n / 300, NodeKind::StarCloud))
        return false;
    std::copy(colours, colours + 8, Colors);
    // A star count of 0 leaves out the star-field patches, since this cloud brings its own points.
    if (!Mist->GenerateSky(colours, 1.5f, 0, false))
        return false;
    PlaceFlareStars(*this, 1000.0f, 280000.0f, 15000.0f, 25000.0f);
    StarVertices.resize(size_t(n));
    for (ScenePointVertex& s : StarVertices) {
        s.Position = Vec3{RandomBetween(-80000.0f, 80000.0f), RandomBetween(-80000.0f, 80000.0f),
                          RandomBetween(0.0f, 200000.0f)};
        float b = 0.4f + 0.6f * VisualRandUnit();
        b *= b;
        ColorF c = PlanckColor(0.9f - std::pow(0.9f * VisualRandUnit(), 7.0f));
        s.Colour = ColorToArgb(ColorF{c.r * b, c.g * b, c.b * b, 1.0f});
    }
    StarCount = n;
    return true;
}

void AStarCloud::Render()
{
    if (!DS)
        return;
    if (Mist && !HideMist) {
        // The sky moves with the camera, so flying never brings it nearer.
        DS->SetWorld(MatrixScaling(SkyRadius) * MatrixTranslation(Scene->CameraPos));
        Mist->Render(Vec3{}, 0, 1000000);
    }
    // The points have world positions, so the sky's matrix must be replaced before they are drawn.
    DS->SetWorld(MatrixIdentity());
    DrawStars();
}
