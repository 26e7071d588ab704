// Frustum construction from the inverse view-projection and the box test.
#include "basic/math/frustum.h"

void ComputeFrustum(Frustum& out, const Vec3& cameraPos, const Matrix& inverseViewProj)
{
    const Vec3 a = cameraPos;
    out.Apex = a;
    // The near corners: top left, top right, bottom right, bottom left.
    static const Vec3 kClip[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    Vec3 p[4];
    for (int i = 0; i < 4; ++i)
        VecDirection(p[i], kClip[i], inverseViewProj);
    // Each side plane holds the apex and two neighbouring near corners; the order of the cross products
    // makes every normal point out of the view volume (for views that do not mirror), as the near one does.
    out.Normals[kFrustumNear] = Vec3Cross(p[1] - p[0], p[2] - p[1]);
    out.Normals[kFrustumTop] = Vec3Cross(a - p[1], p[0] - a);
    out.Normals[kFrustumRight] = Vec3Cross(a - p[2], p[1] - a);
    out.Normals[kFrustumBottom] = Vec3Cross(a - p[3], p[2] - a);
    out.Normals[kFrustumLeft] = Vec3Cross(a - p[0], p[3] - a);
}

bool Frustum::CullBox(const Matrix& box) const
{
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        Vec3 c{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        VecDirection(corners[i], c, box);
    }
    for (const Vec3& n : Normals) {
        bool allOutside = true;
        for (const Vec3& c : corners) {
            if (!(Vec3Dot(c - Apex, n) > 0.0f)) {
                allOutside = false;
                break;
            }
        }
        if (allOutside)
            return true;
    }
    return false;
}
