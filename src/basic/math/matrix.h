#pragma once
// 4 x 4 float matrices, quaternions and planes.
//
// Conventions: points are row vectors multiplied on the left (p' = p x M, then divided by w); the
// translation is the fourth row; a product A x B applies A first, then B. Views and projections are
// left-handed (the camera looks along +z), with a clip-space depth of 0..1. The memory layout is 16 plain
// floats, row by row (_11, _12, ... _44), so a matrix can be uploaded to the device as it is.
#include "basic/math/vector.h"

struct Matrix {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    const float* Data() const { return &m[0][0]; }
    float* Data() { return &m[0][0]; }
};

// A rotation as a unit quaternion (x, y, z vector part, w scalar part).
struct Quat {
    float x, y, z, w;
};

// The plane a x + b y + c z + d = 0; (a, b, c) is its normal.
struct Plane {
    float a, b, c, d;
};

static_assert(sizeof(Matrix) == 64 && sizeof(Quat) == 16 && sizeof(Plane) == 16, "plain floats");

bool operator==(const Matrix& a, const Matrix& b);
inline bool operator!=(const Matrix& a, const Matrix& b) { return !(a == b); }

// ---- basic matrices ------------------------------------------------------------------------------

Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
// The product a x b (a applied first). Safe when the result is stored over an argument.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }
inline Matrix& operator*=(Matrix& a, const Matrix& b)
{
    a = MatrixMultiply(a, b);
    return a;
}
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// The inverse. The all-zero matrix gives the identity at once. A singular matrix also gives the
// identity (never a matrix of infinities); `invertible`, when given, tells which case it was.
Matrix MatrixInverse(const Matrix& m, bool* invertible = nullptr);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixTranslation(const Vec3& offset);
// Uniform scaling by s.
Matrix MatrixScaling(float s);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixScaling(const Vec3& s);

// The standard left-handed rotations (a positive angle turns +y towards +z about x, +z towards +x
// about y, +x towards +y about z, seen as row-vector matrices):
// RotX has the rows (1, 0, 0, 0), (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1), and so on.
Matrix MatrixRotX(float angle);
Matrix MatrixRotY(float angle);
Matrix MatrixRotZ(float angle);
// The engine's own rotation about x and about y: the standard rotation for the negated angle.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
// The standard rotation by angle about an axis through the origin (the axis need not be unit length).
Matrix MatrixRotationAxis(const Vec3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y (standard rotations): RotZ x RotX x RotY.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuat(const Quat& q);

// ---- views and projections (left-handed) --------------------------------------------------------

// The standard left-handed view matrix: the camera at eye looking at target with the given up.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// Perspective with a vertical field of view (radians) and aspect = width / height.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Perspective with the view volume's width and height at the near plane.
Matrix MatrixPerspectiveLH(float width, float height, float zNear, float zFar);
Matrix MatrixPerspectiveOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);

// ---- transforming vectors ------------------------------------------------------------------------

// (v, 1) x m, the full homogeneous result.
Vec4 Vec3Transform(const Vec3& v, const Matrix& m);
Vec4 Vec4Transform(const Vec4& v, const Matrix& m);
// (v, 1) x m divided by w (a w of 0 leaves the result undivided).
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// (v, 0) x m: a direction, without the translation.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);
// (v, 0, 1) x m divided by w.
Vec2 Vec2TransformCoord(Vec2 v, const Matrix& m);

// The screen position of a point: world, view and projection, then the viewport
// (x, y, width, height in pixels, depth range minZ..maxZ).
struct ViewportRect {
    float x, y, width, height, minZ, maxZ;
};
Vec3 Vec3Project(const Vec3& v, const ViewportRect& vp, const Matrix& proj, const Matrix& view, const Matrix& world);
// The inverse of Vec3Project: a screen position with depth back to the world.
Vec3 Vec3Unproject(const Vec3& v, const ViewportRect& vp, const Matrix& proj, const Matrix& view, const Matrix& world);

// ---- the engine's own matrix conventions ---------------------------------------------------------

// Transforms the point by the matrix as a homogeneous point and divides by w; a w of 0 gives 0 for the
// result and for 1/w. Returns 1/w through invW when given.
void VecDirection(Vec3& out, const Vec3& point, const Matrix& m, float* invW = nullptr);
// The vector transformed as a point, minus the matrix's translation row (a direction relative to the
// object's origin).
void TransformPoint(Vec3& out, const Vec3& v, const Matrix& m);
// The left-handed look-at matrix. When target and eye differ by less than 0.0001 in every component the
// target is moved to eye + (dx, dy, 1). A roll other than 0 multiplies the result by RotZ(roll).
void MatrixLookAt(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up, float roll);
// The look-at matrix from the origin along the normalised direction, up (0, 1, 0), or (1, 0, 0) when the
// direction is parallel to the y axis.
void MatrixLookDirection(Matrix& out, const Vec3& direction);
// The transpose of MatrixLookDirection: the rotation of an object whose +z axis points along direction.
void MatrixOrientation(Matrix& out, const Vec3& direction);
// An object's matrix from its position and its angles (x = pitch, y = yaw, z = roll). The third row, the
// object's forward axis, equals VecFromAngles(pitch, yaw).
void MatrixFromPosAngles(Matrix& out, const Vec3& position, const Vec3& angles);
// The angles (x = pitch, y = yaw, z = roll) of an object's matrix: the inverse of MatrixFromPosAngles.
void MatrixToAngles(Vec3& angles, const Matrix& m);
// The matrix that maps the cube [-1, 1]^3 onto the box [min, max].
void MatrixFromBox(Matrix& out, const Vec3& min, const Vec3& max);

// ---- quaternions ---------------------------------------------------------------------------------

Quat QuatIdentity();
Quat QuatNormalize(const Quat& q);
float QuatDot(const Quat& a, const Quat& b);
// The rotation a followed by the rotation b (so that MatrixRotationQuat(QuatMultiply(a, b)) equals
// MatrixRotationQuat(a) x MatrixRotationQuat(b)).
Quat QuatMultiply(const Quat& a, const Quat& b);
Quat QuatConjugate(const Quat& q);
Quat QuatRotationAxis(const Vec3& axis, float angle);
Quat QuatRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation held in the upper 3 x 3 of a matrix without scaling.
Quat QuatRotationMatrix(const Matrix& m);
// Spherical interpolation along the shorter arc, t in 0..1.
Quat QuatSlerp(const Quat& a, const Quat& b, float t);

// ---- planes --------------------------------------------------------------------------------------

// The plane through three points; its normal is (b - a) x (c - a), normalised.
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);
// The plane through a point with the given normal (not normalised).
Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal);
// The plane scaled so that its normal has length 1 (a zero normal gives the zero plane).
Plane PlaneNormalize(const Plane& p);
// a x + b y + c z + d: the signed distance for a normalised plane.
inline float PlaneDotCoord(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
inline float PlaneDotNormal(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
// The point where the line through a and b meets the plane; false when the line is parallel to it.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& a, const Vec3& b);
