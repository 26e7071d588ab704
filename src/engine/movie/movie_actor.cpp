/*
 * Gives movie actors their tie to a layer and implements the two simple kinds, sprites and beams.
 * Attach comes first in each Init, so the layer already owns an actor whose later steps fail. From
 * then on the scene's node calls drive it: Update integrates what the script has set, and drawing
 * reads the result.
 */
#include "engine/movie/movie_actor.h"

#include <algorithm>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_scene.h"
#include "platform/gfx/gfx_types.h"

namespace {

// Plain nodes of the movie actors that have no kind of their own.
constexpr int32_t ActorNodeKind = 0;

}  // namespace

// ---- the script face --------------------------------------------------------------------------------

SceneScriptObject::~SceneScriptObject()
{
    // Layer is null for an actor that was never attached.
    if (Layer)
        std::erase(Layer->Actors, this);
}

void SceneScriptObject::Attach(MovieScene* layer)
{
    Movie = layer->Movie;
    OwnerView = layer->OwnerView;
    Layer = layer;
    layer->Actors.push_back(this);
}

// ---- sprites ----------------------------------------------------------------------------------------

MovieSprite::~MovieSprite()
{
    if (SpriteTexture)
        SpriteTexture->Release();
    SpriteTexture = nullptr;
}

bool MovieSprite::Init(MovieScene* layer, const char* textureName)
{
    Attach(layer);
    if (!SObject::Init(layer, nullptr, ActorNodeKind) || !AllReady())
        return false;
    // An empty or null name gives no texture, and the sprite stays alive without drawing.
    SpriteTexture = DS && textureName && *textureName ? DS->GetTexture(textureName) : nullptr;
    return true;
}

// Velocity changes before position, so the new speed counts at once: from rest, an acceleration of
// 10 over 0.1 s gives speed 1 and a move of 0.1. The shake bounds grow with speed, to 7 either way
// at speed 100. At speed 0 the last shake offset stays until SetPosition clears it.
void MovieSprite::Update(float dt)
{
    SpriteVel.x += dt * SpriteAccel.x;
    SpriteVel.y += dt * SpriteAccel.y;
    SpritePos.x += dt * SpriteVel.x;
    SpritePos.y += dt * SpriteVel.y;
    SpriteScale.x += dt * SpriteScaleVel.x;
    SpriteScale.y += dt * SpriteScaleVel.y;
    const float speed = std::sqrt(SpriteVel.x * SpriteVel.x + SpriteVel.y * SpriteVel.y);
    if (speed > 0.0f)
        SmoothMover::Wander(dt, Shake, -0.07f * speed, 0.07f * speed, 0.5f, 1.5f);
}

void MovieSprite::SetPosition(float x, float y, float scaleX, float scaleY)
{
    SpritePos = {x, y};
    SpriteScale = {scaleX, scaleY};
    Shake.Set({0.0f, 0.0f, 0.0f});
}

// A 256 x 128 texture at (100, 150) with scale 1 and no shake covers x 50 to 178 and y 100 to
// about 185.3. Without a texture the rectangle has no size.
void MovieSprite::TargetRect(float& x0, float& y0, float& x1, float& y1) const
{
    const float w = SpriteTexture ? float(SpriteTexture->Width) : 0.0f;
    const float h = SpriteTexture ? float(SpriteTexture->Height) : 0.0f;
    x0 = MovieScaleX * (Shake.Pos.x + SpritePos.x);
    x1 = MovieScaleX * (SpritePos.x + Shake.Pos.x + w * SpriteScale.x);
    y0 = MovieScaleY * (Shake.Pos.y + SpritePos.y);
    y1 = MovieScaleY * (SpritePos.y + Shake.Pos.y + h * SpriteScale.y);
}

// Shared by the picture and its glow, so both cover the same rectangle. The clip keeps it inside
// the target.
void MovieSprite::Draw(uint32_t colour)
{
    if (!SpriteTexture || !DS)
        return;
    float x0, y0, x1, y1;
    TargetRect(x0, y0, x1, y1);
    const gfx::Rect clip{0, 0, MovieTargetSize, MovieTargetSize};
    DS->SetBlendMode(1);
    SpriteTexture->Draw(x0, y0, x1, y1, colour, &clip);
    SpriteTexture->DrawQuad();
    DS->SetBlendMode(0);
}

void MovieSprite::Render() { Draw(ColorToArgb(SpriteColor)); }

void MovieSprite::DrawGlow() { Draw(0xFF000000); }

// ---- beams ------------------------------------------------------------------------------------------

MovieFlare::~MovieFlare()
{
    if (Trail && Trail->Set)
        Trail->Set->FreeLongItem(Trail);
    Trail = nullptr;
}

bool MovieFlare::Init(MovieScene* layer)
{
    Attach(layer);
    if (!SObject::Init(layer, nullptr, ActorNodeKind) || !AllReady())
        return false;
    // On failure the actor still belongs to the layer and only lacks a trail.
    Trail = layer->FlareSet ? layer->FlareSet->AddLongItem() : nullptr;
    return Trail != nullptr;
}

void MovieFlare::Update(float dt)
{
    Age += dt;
    // Must stay the last statement: the object is gone afterwards. The virtual destructor behind
    // the cast also returns the trail.
    if (Age >= Life)
        delete static_cast<SceneScriptObject*>(this);
}
