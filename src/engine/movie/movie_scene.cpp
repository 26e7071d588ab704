/*
 * Sets and advances one movie layer's camera, lights and tint. The setters store values and rates;
 * Update integrates the rates, builds the projection and view matrices from the result and loads
 * the lights into the movie. A camera value set between two updates therefore reaches the matrices
 * at the next Update.
 */
#include "engine/movie/movie_scene.h"

#include <algorithm>
#include <cmath>

#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "engine/flare/flare_set.h"
#include "platform/gfx/gfx_constants.h"

namespace {

gfx::ColorValue Scaled(const ColorF& colour, float factor)
{
    ColorF c{};
    ScaleColor(c, factor, colour);
    return {c.r, c.g, c.b, c.a};
}

}  // namespace

void MovieScene::SetLight(int32_t index, const ColorF& colour, float ambient, float diffuse, float specular,
                          const Vec3& direction)
{
    gfx::Light& light = index == 1 ? Light1 : Light2;
    light.Ambient = Scaled(colour, ambient);
    light.Diffuse = Scaled(colour, diffuse);
    light.Specular = Scaled(colour, specular);
    light.Direction = {direction.x, direction.y, direction.z};
    (index == 1 ? Light1On : Light2On) = true;
}

void MovieScene::LightOff(int32_t index) { (index == 1 ? Light1On : Light2On) = false; }

void MovieScene::SetCamera(const Vec3& eye, const Vec3& target, float roll)
{
    CameraPos = eye;
    LookAt = target;
    Roll = roll;
    Shake.Set({0.0f, 0.0f, 0.0f});
}

void MovieScene::SetCameraVel(const Vec3& eyeVel, const Vec3& targetVel, float rollVel)
{
    EyeVel = eyeVel;
    LookAtVel = targetVel;
    RollVel = rollVel;
}

void MovieScene::SetCover(float x, float y, float w, float h)
{
    Cover[0] = x;
    Cover[1] = y;
    Cover[2] = w;
    Cover[3] = h;
}

void MovieScene::Update(float dt)
{
    // The nodes are updated first, so during their update the camera members still hold the values
    // from before this step.
    SScene::Update(dt);
    Fov = std::clamp(Fov + dt * FovVel, MovieFovMin, MovieFovMax);
    CameraPos = CameraPos + EyeVel * dt;
    LookAt = LookAt + LookAtVel * dt;
    Roll += dt * RollVel;

    // The camera shakes with its own speed and with the speed of its zoom.
    const float speed = Vec3Length(EyeVel) + std::fabs(FovVel) * 2000.0f;
    // At rest the shake offset is left where it is. A zoom of 0.01 radians per second alone gives
    // a speed of 20, and so limits of -1.4 and 1.4.
    if (speed > 0.0f)
        SmoothMover::Wander(dt, Shake, -0.07f * speed, 0.07f * speed, 0.5f, 1.5f);

    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    const float c = std::cos(Fov * 0.5f) / std::sin(Fov * 0.5f);
    Projection = Matrix{};
    Projection._11 = c / aspect;
    Projection._22 = c;
    // Depth 0 falls at distance 1 from the camera, where 1.000002 z - 1.000002 is 0.
    Projection._33 = 1.000002f;
    Projection._34 = 1.0f;
    Projection._43 = -1.000002f;
    // Shifting eye and target by the same offset moves the view without turning it.
    MatrixLookAt(View, CameraPos + Shake.Pos, LookAt + Shake.Pos, {0.0f, 1.0f, 0.0f}, Roll);

    ApplyLights();
    BlueLimit = std::clamp(BlueLimit + dt * BlueLimitVel, 0.0f, 1.0f);
    AdvanceFlares(dt);
}
