// How a movie's layers attach to the movie's view and draw into the movie's targets: the part of a
// layer that works on the movie itself (its lights, its layer target, its cover and composite), kept
// apart from the layer's own camera and lights so that the layer does not depend on the movie.
#include <algorithm>

#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "engine/flare/flare_set.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_actor.h"
#include "engine/movie/movie_scene.h"
#include "engine/scene/render_target.h"
#include "platform/gfx/gfx_constants.h"

namespace {

constexpr float MovieFov = 0.69813174f;  // 40 degrees

void ApplyLight(DLight* light, const gfx::Light& record, bool on)
{
    if (!light)
        return;
    light->Light = record;
    light->Apply();
    light->Enable(on);
}

}  // namespace

MovieScene::~MovieScene()
{
    while (!Actors.empty()) {
        SceneScriptObject* actor = Actors.back();
        Actors.pop_back();
        actor->Layer = nullptr;
        delete actor;
    }
    if (OwnerView)
        std::erase(OwnerView->Layers, this);
}

bool MovieScene::Init(MovieItem* view, bool withFlares)
{
    BMovie* movie = view ? view->Movie : nullptr;
    if (!movie)
        return false;
    Create(movie->Fx, movie->Space, withFlares);
    if (withFlares && FlareSet) {
        if (!FlareSet->LoadTextures(true, true, false, true, true))
            return false;
        FlareSet->HideAll = true;
    }
    Movie = movie;
    OwnerView = view;
    view->Layers.push_back(this);

    ShakeEnabled = false;
    IsActive = true;
    for (gfx::Light* light : {&Light1, &Light2}) {
        light->Type = gfx::LightType::Directional;
        light->Direction = {0.0f, 0.0f, 1.0f};
    }
    Fov = MovieFov;
    LookAt = {0.0f, 0.0f, 1.0f};
    BlueLimit = 1.0f;
    return true;
}

void MovieScene::ApplyLights()
{
    if (!Movie)
        return;
    ApplyLight(Movie->SceneLights[0], Light1, Light1On);
    ApplyLight(Movie->SceneLights[1], Light2, Light2On);
}

void MovieScene::Render()
{
    if (!Movie || !Movie->SceneTarget || !DS)
        return;
    // Every layer loads its lights into the movie's two lights at its update; the layers are all
    // updated before any is drawn, so each loads them again for its own drawing.
    ApplyLights();
    Movie->SceneTarget->BeginRender(true, true);
    SScene::Render();
    if (DS->ShaderSupport)
        RenderFlares();
    Movie->DrawCover(*this, 0x00000000);
    Movie->SceneTarget->EndRender();
    Movie->Composite(*this);
}
