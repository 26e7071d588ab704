#pragma once
// MovieScene: a layer of an in-engine movie's view. It is both a script object (the movie script
// names it and sets its camera, lights, cover and tint through the movie functions) and a scene with
// its own nodes, its own camera and, when asked, its own flare set. The camera moves by the
// velocities the script gives, shakes with its own speed, and the layer is drawn into the movie's
// scene target and composited by the movie.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "engine/scene/scene.h"
#include "engine/scene/smooth_mover.h"
#include "platform/gfx/gfx_types.h"
#include "script/core/script_object.h"

class BMovie;
class MovieItem;
class SceneScriptObject;

// The field of view stays within 0.001 and 179 degrees.
inline constexpr float MovieFovMin = 0.000017453294f;
inline constexpr float MovieFovMax = 3.1241395f;

class MovieScene : public cScriptObject, public SScene {
public:
    MovieScene() = default;
    // Deletes its actors, leaves its view's list, then the scene goes.
    ~MovieScene() override;

    // Makes the scene on the movie's engine (with a flare set when asked, whose textures are loaded
    // and whose items show only their hidden elements), joins the view's list and sets the defaults:
    // active, both lights directional and off, a 40 degree field of view looking along +z, full blue
    // limit. False, before joining the view, when the flare textures cannot be loaded.
    bool Init(MovieItem* view, bool withFlares);

    void SetActive(bool on) { IsActive = on; }
    // Index 1 sets the first light, any other the second: each colour of the light is the colour
    // scaled by its factor; the light is switched on.
    void SetLight(int32_t index, const ColorF& colour, float ambient, float diffuse, float specular,
                  const Vec3& direction);
    void LightOff(int32_t index);
    void SetFov(float radians) { Fov = radians; }
    void SetFovVel(float radiansPerSecond) { FovVel = radiansPerSecond; }
    // Places the camera and stops its shake at rest.
    void SetCamera(const Vec3& eye, const Vec3& target, float roll);
    void SetCameraVel(const Vec3& eyeVel, const Vec3& targetVel, float rollVel);
    void SetCover(float x, float y, float w, float h);
    void SetBlueLimit(float value) { BlueLimit = value; }
    void SetBlueLimitVel(float perSecond) { BlueLimitVel = perSecond; }
    bool HasCover() const { return Cover[2] > 0.0f && Cover[3] > 0.0f; }

    // The camera, field of view, shake, projection and view, the lights and the tint, then the nodes
    // (through the scene's update) and the flare clock.
    void Update(float dt) override;
    // Into the movie's scene target, then composited by the movie.
    void Render() override;

    BMovie* Movie = nullptr;
    MovieItem* OwnerView = nullptr;
    bool IsActive = false;
    std::vector<SceneScriptObject*> Actors;  // owned
    gfx::Light Light1{}, Light2{};
    bool Light1On = false, Light2On = false;
    float Fov = 0.0f, FovVel = 0.0f;
    Vec3 EyeVel{};
    Vec3 LookAt{}, LookAtVel{};
    float Roll = 0.0f, RollVel = 0.0f;
    SmoothMover Shake;
    float Cover[4] = {};  // x, y, w, h on the 1024 x 768 movie screen
    float BlueLimit = 0.0f, BlueLimitVel = 0.0f;

private:
    // The layer's two light records into the movie's lights.
    void ApplyLights();
};
