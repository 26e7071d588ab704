#pragma once
// AStarNode: a star of the star-system view. It draws the star's lens flare, sized and coloured by the
// star's brightness at the viewer and its temperature, and places a directional device light for any
// point of the system: toward that point, dimmed with distance, tinted by the view's fog, and dark when
// a planet of the view lies between the point and the star (an eclipse). The gate-network hub has one
// such star without a body, flare or eclipses.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class ASystemScene;
class ABody;
class UEntity;
class DFlareItem;
class DLight;

namespace NodeKind {
inline constexpr int32_t StarNode = 62;
}  // namespace NodeKind

// The colours of a star of brightness b and temperature t.
struct StarColors {
    float FlareSize = 0.0f;  // 6 b
    float FlashStrength = 0.0f;  // 0.5 b
    ColorF ColorA{};  // the Planck colour at 0.75
    ColorF ColorB{};  // the Planck colour at the temperature
    ColorF Light{};  // min(b, 1)^0.25 x (B + (A - B) x 0.4), alpha that of the mix

    static StarColors For(float brightness, float temperature);
};

class AStarNode : public SObject {
public:
    // Frees the flare items and the light and leaves the view's stars.
    ~AStarNode() override;

    // A star of the body node: kind 62 below it, taking its world transform, with a flare and a light.
    bool Init(ABody* body);
    // The hub's star: no body, flare or owner; its light has the given colour. False when the light
    // cannot be made.
    bool InitHub(ASystemScene* scene, const ColorF& colour);

    // The star's brightness at a point: 1 without a body; else the star's brightness / max(r, 1) x
    // Intensity x 1.2, r the square root of the distance in unscaled AU.
    float BrightnessAt(const Vec3& point) const;
    // Points the light at p, coloured for the star's brightness there; dark when a body of at least
    // minEclipseRadius (AU) near p hides the star.
    void PlaceLight(const Vec3& p, float minEclipseRadius);
    // Applies the light with its colours scaled by the factors.
    void ApplyLight(float ambient, float diffuse, float specular);

    void PreRender() override;
    void Render() override;

    ASystemScene* StarScene = nullptr;
    AStarNode* NextStar = nullptr;
    bool LightOn = false;
    float Intensity = 0.0f;
    UEntity* StarBody = nullptr;
    ABody* OwnerNode = nullptr;
    DFlareItem* StarFlare = nullptr;
    DFlareItem* SpareFlare = nullptr;
    DLight* Light = nullptr;
    ColorF StarColor{};
    ColorF AmbientCol{}, DiffuseCol{}, SpecularCol{};
    float Brightness = 0.0f;
    Vec3 LightDir{0, 0, 1};
    // The last placement was eclipsed.
    bool Eclipsed = false;
};
