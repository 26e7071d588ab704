#pragma once
// The actors of an in-engine movie: things that move inside a layer (MovieScene). Each actor is one
// object with two faces: a script object that the movie script names and commands
// (SceneScriptObject), and a scene node of the layer's scene that the scene updates and draws. The
// script sets velocities and rates once; the actor integrates them in its node update, so motion
// stays smooth between script ticks.
//
// An actor lives until its layer deletes it, or, for a beam, until its life is over. Whichever way it
// goes, it leaves its layer's list of actors.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/smooth_mover.h"
#include "script/core/script_object.h"

class BMovie;
class DFlareTrail;
class DTexture;
class MovieItem;
class MovieScene;

// The script face of every actor.
class SceneScriptObject : public cScriptObject {
public:
    SceneScriptObject() = default;
    // Leaves its layer's list of actors.
    ~SceneScriptObject() override;

    // The first step of every actor's Init: the layer's movie and view, and the actor joins the
    // layer's list (the layer deletes it with itself).
    void Attach(MovieScene* layer);
    // "active": shows or hides the actor (nothing in the base).
    virtual void SetActive(bool) { }
    // The actor's part of the layer's glow image (nothing in the base).
    virtual void DrawGlow() { }

    BMovie* Movie = nullptr;
    MovieItem* OwnerView = nullptr;
    MovieScene* Layer = nullptr;
};

// A flat picture on the movie screen, drawn into the layer's image.
class MovieSprite : public SceneScriptObject, public SObject {
public:
    MovieSprite() = default;
    ~MovieSprite() override;

    // The node in the layer's scene and the named texture (none when it cannot be loaded: the
    // sprite then draws nothing). False when the node cannot be made.
    bool Init(MovieScene* layer, const char* textureName);
    void SetActive(bool on) override { Enabled = on; }
    // Hides the glow behind the sprite: its rectangle in opaque black.
    void DrawGlow() override;
    // Velocity, position and scale by their rates; a moving sprite shakes with its speed.
    void Update(float dt) override;
    void Render() override;
    // "position": the corner and the scales; the shake stops at rest.
    void SetPosition(float x, float y, float scaleX, float scaleY);

    // The drawn rectangle in target pixels (0.5 x, 2/3 y of the movie screen, shake included).
    void TargetRect(float& x0, float& y0, float& x1, float& y1) const;

    DTexture* SpriteTexture = nullptr;
    bool SpriteFlag = false;  // stored for the script; nothing reads it
    ColorF SpriteColor{};
    Vec2 SpritePos{};
    Vec2 SpriteScale{};
    Vec2 SpriteVel{};
    Vec2 SpriteScaleVel{};
    Vec2 SpriteAccel{};
    SmoothMover Shake;

private:
    void Draw(uint32_t colour);
};

// A beam of the layer's flare set between two points; it ends itself when its life is over.
class MovieFlare : public SceneScriptObject, public SObject {
public:
    MovieFlare() = default;
    // Gives the trail back to the flare set.
    ~MovieFlare() override;

    // The node and a trail of the layer's flare set; false (and no trail) without a flare set or a
    // free trail. The beam ages out either way.
    bool Init(MovieScene* layer);
    // Ages; at the end of its life the actor deletes itself.
    void Update(float dt) override;

    DFlareTrail* Trail = nullptr;
    float Life = 0.0f;
    float Age = 0.0f;
};
