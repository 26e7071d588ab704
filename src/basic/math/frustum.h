#pragma once
// The view frustum record and the box test the renderers use to skip what the camera cannot see.
#include "basic/math/matrix.h"

// Indices of the frustum's planes in Normals.
enum FrustumPlane { kFrustumNear = 0, kFrustumTop, kFrustumRight, kFrustumBottom, kFrustumLeft, kFrustumPlanes };

// Five planes through the camera position, each given by an unnormalised normal pointing out of the
// view volume. The near plane is also taken through the apex, so it separates what is in front of the
// camera from what is behind it.
struct Frustum {
    Vec3 Apex;
    Vec3 Normals[kFrustumPlanes];

    // True (outside) when the eight corners of the cube [-1, 1]^3 through the box matrix all lie on the
    // outer side of one plane. A box that crosses planes, or surrounds the camera, is not culled.
    bool CullBox(const Matrix& box) const;
};

// The frustum of a camera at cameraPos from the inverse of its view x projection matrix.
void ComputeFrustum(Frustum& out, const Vec3& cameraPos, const Matrix& inverseViewProj);
