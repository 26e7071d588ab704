#pragma once
// SVolume: the box node. A scene node with an axis-aligned box in its own frame, which gives it its
// visibility test (the frustum test of the box and its projected screen rectangle), its apparent size
// (size on screen relative to distance), the switch to drawing it as a single point when it covers
// less than 2 pixels, and cached matrices between world space and the box. Mesh objects, ship models
// and wormholes derive from it.
#include <cstdint>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class SVolume : public SObject {
public:
    // Builds BoxMatrix (the cube [-1, 1]^3 onto the box), its inverse and Radius. Always true.
    bool Prepare() override;
    // The transform update; a changed World makes the three world caches out of date.
    void Update(float dt) override;
    // Distance, apparent size, visibility and point mode (or those of the parent when Attached).
    void PreRender() override;

    // Widens the box to hold the point.
    void Enclose(const Vec3& point);
    // Widens the box to hold the eight corners of the cube [-1, 1]^3 through the matrix (a frustum
    // from an inverse view-projection). The box is not reset first.
    void FitFrustum(const Matrix& matrix);
    // InvWorld, BoxWorld (which also sets BoxCentre) and WorldToBox, computed once per change of World.
    const Matrix& GetInvLocalMatrix();
    const Matrix& GetWorldMatrix();
    const Matrix& GetInvWorldMatrix();
    const Vec3& GetWorldPos();

    Vec3 BoxMin{};
    Vec3 BoxMax{};
    Matrix BoxMatrix{};
    Matrix InvBoxMatrix{};
    float Radius = 0.0f;
    Vec3 ScreenMin{};
    Vec3 ScreenMax{};
    float ScreenSize = 0.0f;
    bool InvWorldValid = false;
    bool BoxWorldValid = false;
    bool WorldToBoxValid = false;
    Matrix InvWorld{};
    Matrix BoxWorld{};
    Matrix WorldToBox{};
    Vec3 BoxCentre{};
};
