#pragma once
// MeshView: a model that turns in a screen rectangle, for the 2-D layers (the briefing's boxes). The
// view owns a small scene of its own with one mesh object in it; every mesh view draws with the one
// light that they share, made by the first view and freed with the last. While a view draws, the
// device's other lights are switched off, so the model looks the same over any 3-D view.
//
// Render advances the turn and places the model, the camera and the projection; Draw draws the
// model into the view's rectangle, clipped to it, with a cleared depth range of its own.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "platform/gfx/gfx_types.h"

class DLight;
class DMesh;
class DSpace;
class SMeshObject;
class SScene;

class MeshView {
public:
    // Turning speed of the model, in degrees a second.
    static constexpr float TurnRate = 20.0f;

    MeshView() = default;
    ~MeshView() { Free(); }
    MeshView(const MeshView&) = delete;
    MeshView& operator=(const MeshView&) = delete;

    // Binds the view to the device and makes its scene; the shared light is made on first use.
    // False without a device or when no light slot is free.
    bool Init(DSpace* ds);
    // Replaces the model with the mesh (which the view takes a reference of); none removes it.
    // False when the mesh cannot be shown.
    bool SetMesh(DMesh* mesh);
    // Turns the model by TurnRate x dt, updates it and sets the camera, at CameraDistance from the
    // model's centre looking down by Tilt, and the perspective projection of the rectangle.
    void Render(float dt);
    // Draws the model into Viewport (screen pixels), clipped to it. Nothing without a model.
    void Draw();
    // Deletes the mesh object and the scene, and lets go of the shared light.
    void Free();

    // The three view values: the turn (degrees), the tilt of the camera looking down on the model
    // (radians) and the brightness of the light.
    float Angle = 0.0f;
    float Tilt = 0.3f;
    float Brightness = 1.0f;

    float CameraDistance = 10.0f;
    // The light the view draws with (the briefing's unless its owner sets another): the diffuse
    // colour and the specular colour (each times Brightness; without OwnSpecular the specular colour
    // is the diffuse one), the ambient light (ARGB) and the direction the light shines in.
    ColorF LightColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool OwnSpecular = false;
    ColorF SpecularColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t Ambient = 0xFF404040;
    Vec3 LightDirection{0.5f, -0.6f, 0.6f};
    // The model is drawn as lines: no lighting, no culling and no textures.
    bool Wireframe = false;
    gfx::Viewport Viewport{0, 0, 1, 1, 0.0f, 1.0f};

    DSpace* DS = nullptr;
    SScene* Scene = nullptr;
    SMeshObject* Object = nullptr;

private:
    bool HoldsLight = false;
};
