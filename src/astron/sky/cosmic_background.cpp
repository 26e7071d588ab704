// The cosmic background node: its sky, point stars, spin and transform.
#include "astron/sky/cosmic_background.h"

#include <algorithm>
#include <cmath>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"

namespace {

// Builds and draws a sky centred on the eye. Init binds the node and takes its mist and flare
// items; BuildSky then fills the mist and the point stars, which share the colours but take
// opposite signs of the star count. Drawing starts from SkyTransform, which places a unit sphere
// around the camera. The system background puts its two accumulated spin matrices in front of that
// transform, one for the mist and one for the stars, so both turn about the eye.
constexpr float kRadiansPerDegree = 0.017453292f;
// The star latitudes reach 95 degrees; the few beyond the pole come down on its far side.
constexpr float kStarLatitude = 1.6580628f;

}  // namespace

std::vector<ScenePointVertex> MakePointStars(int32_t count)
{
    std::vector<ScenePointVertex> stars;
    if (count <= 0)
        return stars;
    stars.resize(size_t(count));
    for (ScenePointVertex& s : stars) {
        float u = VisualRandUnit();
        // The power 1.5 crowds the stars toward y = 0: u = 0.5 gives 0.354 x 95, about 33.6
        // degrees.
        float lat = std::pow(u, 1.5f) * kStarLatitude;
        if (VisualRand() & 1)
            lat = -lat;
        float lon = float(VisualRand()) * (kTwoPi / 32768.0f);
        s.Position = Vec3{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
        float b = 0.4f + 0.6f * VisualRandUnit();
        b *= b;
        // The seventh power keeps nearly all temperatures close to 0.9: u = 0.5 gives 0.896, and
        // only u near 1 falls to about 0.42.
        ColorF c = PlanckColor(0.9f - std::pow(0.9f * VisualRandUnit(), 7.0f));
        s.Colour = ColorToArgb(ColorF{c.r * b, c.g * b, c.b * b, 1.0f});
    }
    return stars;
}

ACosmicBackground::~ACosmicBackground()
{
    Mist.reset();
    delete StarBuffer;
    StarBuffer = nullptr;
    // The flare set owns the items, so they are handed back and not deleted here.
    if (Scene && Scene->FlareSet)
        for (DFlareItem* item : FlareItems)
            if (item)
                Scene->FlareSet->FreeItem(item);
    FlareItems.clear();
}

bool ACosmicBackground::Init(SScene* scene, bool withMist, int32_t flareCount, int32_t kind)
{
    if (!SObject::Init(scene, nullptr, kind))
        return false;
    if (withMist) {
        Mist = std::make_unique<AMist>();
        if (!Mist->Init(scene->DS))
            return false;
    }
    for (int32_t i = 0; i < flareCount; ++i) {
        DFlareItem* item = scene->FlareSet ? scene->FlareSet->AddItem() : nullptr;
        if (!item)
            return false;
        // An item is recorded as soon as it is taken, so the destructor returns it even when a
        // later one fails.
        item->Flags = 0x1;  // no occlusion test: the sky lies behind everything
        FlareItems.push_back(item);
    }
    return true;
}

bool ACosmicBackground::BuildSky(const float colours[8], int32_t starCount)
{
    // DrawStars sizes the buffer once, from the stars present at its first draw; a new sky may
    // have another count, so the old buffer must go.
    delete StarBuffer;
    StarBuffer = nullptr;
    StarVertices.clear();
    StarCount = 0;
    std::copy(colours, colours + 8, Colors);
    if (Mist) {
        // The mist's own nebula patches survive the new sky: they go back at its end, in their order.
        std::vector<std::unique_ptr<AMistCloud>> kept;
        for (auto& c : Mist->Clouds)
            if (!c->Texture.empty() && !AMistCloud::IsStarSkyName(c->Texture))
                kept.push_back(std::move(c));
        Mist->Clouds.clear();
        if (!Mist->GenerateSky(colours, 1.0f, std::max(starCount, 0), false))
            return false;
        for (auto& c : kept)
            Mist->Clouds.push_back(std::move(c));
        // GenerateSky built the shared lists before the kept patches returned, so they are built
        // again to include them.
        if (!Mist->Rebuild())
            return false;
    }
    // The sign picks the kind of stars: 500 gives star-field patches in the mist and leaves
    // StarCount at 0, -500 gives 500 points.
    if (starCount < 0) {
        StarVertices = MakePointStars(-starCount);
        StarCount = -starCount;
    }
    return true;
}

bool ACosmicBackground::ReadMist(ByteReader& in) { return Mist && Mist->Read(in); }

Matrix ACosmicBackground::SkyTransform(const Vec3& eye) const
{
    Matrix sky = MatrixScaling(SkyRadius, SkyRadius, SkyRadius);
    if (StretchLevel > 0.0f) {
        Matrix toward;
        MatrixOrientation(toward, LightDirection);
        // Row vectors meet the leftmost matrix first. At level 1 the x radius is 40000 and the
        // shift 30000, so the sphere runs from -10000 to 70000; the shift stays below the radius
        // at every positive level, which keeps the eye inside.
        sky = MatrixInverse(toward) * MatrixScaling(SkyRadius + 39000.0f * StretchLevel, SkyRadius, SkyRadius) *
              MatrixTranslation(30000.0f * StretchLevel, 0.0f, 0.0f);
    }
    return sky * MatrixTranslation(eye);
}

void ACosmicBackground::DrawStars()
{
    // The caller must have set the world matrix already.
    if (!DS || !(Settings.Display_Flags & DisplayStars) || StarVertices.empty() || HideStars || Scene->EnvMapPass)
        return;
    if (!StarBuffer)
        StarBuffer = new DDynVertexBuffer(DS, int32_t(StarVertices.size()), gfx::FVF::XYZ | gfx::FVF::Diffuse,
                                          int32_t(sizeof(ScenePointVertex)), true, false, false, true);
    auto* out = static_cast<ScenePointVertex*>(StarBuffer->Lock(0, int32_t(StarVertices.size())));
    if (!out)
        return;
    std::copy(StarVertices.begin(), StarVertices.end(), out);
    StarBuffer->Unlock();
    DS->DisableStage(0);
    DS->SetBlendMode(3);
    DS->SetFVF(gfx::FVF::XYZ | gfx::FVF::Diffuse);
    DS->SetStream(0, StarBuffer->Buffer, sizeof(ScenePointVertex));
    DS->DrawPrimitive(gfx::PrimitiveType::PointList, 0, uint32_t(StarVertices.size()));
    DS->SetBlendMode(0);
}

bool ASystemBackground::InitSystemBackground(SScene* scene, const float colours[8], int32_t starCount)
{
    if (!Init(scene, true, 0, NodeKind::SystemBackground))
        return false;
    InEnvMap = true;
    LightDirection = Vec3{0.0f, 0.0f, 1.0f};
    SkyMatrix = StarMatrix = MatrixIdentity();
    return BuildSky(colours, starCount);
}

void ASystemBackground::Update(float dt)
{
    // The matrices accumulate, so one non-finite step would spoil them for good. A zero, negative
    // or NaN speed also leaves them alone.
    if (!(SpinSpeed > 0.0f) || !std::isfinite(dt))
        return;
    float turn = dt * SpinSpeed * kRadiansPerDegree;
    SkyMatrix *= MatrixRotY(-turn) * MatrixRotX(-2.0f * turn);
    StarMatrix *= MatrixRotZ(-0.3f * turn);
}

void ASystemBackground::Render()
{
    if (!DS)
        return;
    Matrix sky = SkyTransform(Scene->CameraPos);
    if (Mist && !HideMist) {
        // The sky is seen from its centre: the mist fades for the origin of its own space.
        DS->SetWorld(SkyMatrix * sky);
        Mist->Render(Vec3{}, 0, 1000000);
    }
    DS->SetWorld(StarMatrix * sky);
    DrawStars();
}
