// The battle's nebulae: the mist of an asteroid field around the whole battle, lit by the system's
// star and its companion, and the background images of the places, drawn as clouds in the sky of the
// star-system view behind the battle.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "astron/bodies/star_node.h"
#include "astron/sky/cosmic_background.h"
#include "astron/sky/mist.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "basic/math/scalar.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/battle_space.h"

namespace {

// The sky distance of a background image's cloud: just inside the generated sky's faces (at 1), so
// that the image lies over the star fields and the system's mist.
constexpr float BgImageDistance = 0.95f;

// The battle's mist is a sphere this many units per mist unit around the battle's origin, drawn for
// eyes up to a million units away.
constexpr float MistScale = 100000.0f;
constexpr float MistFarPlane = 1000000.0f;

// The direction from the battle's place in the system view toward a star; false when the two coincide.
bool LightFrom(const AStarNode* star, const Vec3& place, Vec3& direction)
{
    const Vec3 d = star->WorldPos - place;
    if (!(Vec3LengthSq(d) > 0.0f) || !std::isfinite(Vec3LengthSq(d)))
        return false;
    direction = Vec3Normalize(d);
    return true;
}

// The mist of the system view's sky, where background images go; none without a sky.
AMist* SkyMist(ASystemScene* view)
{
    return view && view->Background && view->Background->Mist ? view->Background->Mist.get() : nullptr;
}

}  // namespace

bool TScene::CreateMist(const char* background)
{
    if (!background || !*background || !DS)
        return false;
    auto mist = std::make_unique<AMist>();
    if (!mist->Init(DS)) {
        LogPrint("Asteroid-field mist \"%s\": no mist texture\n", background);
        return false;
    }
    // The first star of the view and its companion light the clouds from where they stand; without a
    // star they glow a dim grey of their own.
    ColorF colour{0.45f, 0.45f, 0.45f, 1.0f};
    ColorF secondColour{};
    Vec3 light{}, secondLight{};
    bool lit = false, second = false;
    if (const AStarNode* star = SystemView ? SystemView->Stars : nullptr) {
        colour = star->StarColor;
        lit = LightFrom(star, SystemOffset, light);
        if (const AStarNode* companion = star->NextStar) {
            secondColour = companion->StarColor;
            second = true;
            if (!LightFrom(companion, SystemOffset, secondLight))
                secondLight = light;
        }
    }
    static const char* const Suffixes[3] = {"_3", "_2", "_1"};
    static const float Sizes[3] = {4.0f, 2.5f, 1.0f};
    int32_t made = 0;
    for (int32_t layer = 0; layer < 3; ++layer) {
        const std::string name = std::string(background) + Suffixes[layer];
        for (int32_t half = 0; half < 2; ++half) {
            // The second cloud of a pair stands on the other side of the battle.
            auto* cloud = new AMistCloud(mist.get());
            const Vec3 angles{0.0f, half ? kPi : 0.0f, 0.0f};
            if (cloud->Init(mist.get(), angles, Sizes[layer], 2.0f, 2.0f, name.c_str(), 2, colour,
                            lit ? &light : nullptr, second ? &secondColour : nullptr,
                            second && lit ? &secondLight : nullptr, 10.0f, true))
                ++made;
            else
                delete cloud;
        }
    }
    if (made == 0 || !mist->Rebuild()) {
        LogPrint("Asteroid-field mist \"%s\": no cloud could be made\n", background);
        return false;
    }
    delete Mist;
    Mist = mist.release();
    SceneRadius = 30000.0f;
    return true;
}

void TScene::RenderMist()
{
    if (!Mist || !DS)
        return;
    // The clouds are far beyond the battle's far plane: a projection of their own holds them.
    const float fov = CurrentFov > 0.0f ? CurrentFov : 1.2f;
    const float aspect = DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    DS->SetProjection(FieldOfViewProjection(fov, aspect, MistFarPlane));
    DS->SetView(View);
    DS->SetWorld(MatrixScaling(MistScale, MistScale, MistScale));
    DS->SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
    DS->SetRenderState(gfx::RenderState::AlphaRef, 0);
    DS->SetRenderState(gfx::RenderState::AlphaFunc, gfx::Cmp::Greater);
    Mist->Render(CameraPos / MistScale, 0, 1000000);
    DS->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
    DS->SetWorld(MatrixIdentity());
    DS->SetProjection(Projection);
}

void TScene::AddBgImage(UBgImage* image)
{
    if (!image || BgImages.Contains(image))
        return;
    AMist* sky = SkyMist(SystemView);
    AMistCloud* cloud = nullptr;
    if (sky && !image->Texture.empty()) {
        cloud = new AMistCloud(sky);
        const Vec3 angles{image->Orientation[0], image->Orientation[1], image->Orientation[2]};
        const ColorF colour{image->Color[0], image->Color[1], image->Color[2], image->Color[3]};
        if (!cloud->Init(sky, angles, BgImageDistance, image->Scale[0], image->Scale[1], image->Texture.c_str(),
                         image->Blend, colour, nullptr, nullptr, nullptr, 10.0f, true)) {
            LogPrint("Background image \"%s\": texture \"%s\" not drawn\n", image->Name(), image->Texture.c_str());
            delete cloud;
            cloud = nullptr;
        }
    }
    // The lists stay parallel: an image without a cloud keeps an empty place.
    BgImages.Add(image);
    MistClouds.Add(cloud);
}

void TScene::RemoveBgImage(UBgImage* image)
{
    PtrNode* imageNode = BgImages.First;
    PtrNode* cloudNode = MistClouds.First;
    while (imageNode && imageNode->Item != image) {
        imageNode = imageNode->Next;
        cloudNode = cloudNode ? cloudNode->Next : nullptr;
    }
    if (!imageNode)
        return;
    auto* cloud = cloudNode ? static_cast<AMistCloud*>(cloudNode->Item) : nullptr;
    // The cloud is the sky's while the sky holds it; a sky made anew has let it go already.
    AMist* sky = SkyMist(SystemView);
    if (cloud && sky && cloud->Mist == sky &&
        std::any_of(sky->Clouds.begin(), sky->Clouds.end(), [cloud](const auto& c) { return c.get() == cloud; }))
        cloud->Release();
    // The cloud's place goes by position: several images may have an empty place.
    BgImages.Remove(image);
    if (cloudNode) {
        (cloudNode->Prev ? cloudNode->Prev->Next : MistClouds.First) = cloudNode->Next;
        (cloudNode->Next ? cloudNode->Next->Prev : MistClouds.Last) = cloudNode->Prev;
        --MistClouds.Count;
        PtrList::FreeNode(cloudNode);
    }
}
