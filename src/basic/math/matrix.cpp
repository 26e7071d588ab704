// Matrix, quaternion and plane operations (row vectors, left-handed views).
#include "basic/math/matrix.h"

#include <cstring>

namespace {

Matrix Zero()
{
    Matrix r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Takes the elements row by row. Vectors are rows multiplied from the left, so the last four
// arguments hold the translation.
Matrix Rows(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24, float a31,
            float a32, float a33, float a34, float a41, float a42, float a43, float a44)
{
    Matrix r;
    r._11 = a11;
    r._12 = a12;
    r._13 = a13;
    r._14 = a14;
    r._21 = a21;
    r._22 = a22;
    r._23 = a23;
    r._24 = a24;
    r._31 = a31;
    r._32 = a32;
    r._33 = a33;
    r._34 = a34;
    r._41 = a41;
    r._42 = a42;
    r._43 = a43;
    r._44 = a44;
    return r;
}

}  // namespace

// Compares the elements as floats, not as bytes: 0 and -0 count as equal, and a matrix holding a
// NaN is unequal even to itself.
bool operator==(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

// ---- basic matrices ------------------------------------------------------------------------------

Matrix MatrixIdentity() { return Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// The test is exact, so a product that is the identity only up to rounding does not pass.
bool MatrixIsIdentity(const Matrix& m) { return m == MatrixIdentity(); }

// With row vectors the left factor acts first: v x (a x b) applies a, then b. The product is built
// in a local, so a caller may assign it to one of the operands.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactor expansion in double precision; fills the adjugate when adj is given.
double Determinant(const Matrix& src, double adj[4][4])
{
    // Widened to double because each term multiplies several elements, and the differences between
    // such products lose too many digits in float.
    double a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = src.Data()[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    // These four are the cofactors of the first row, all the determinant needs. That is why a call
    // without adj can stop here and skip the other twelve.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (!adj)
        return det;
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    for (int i = 0; i < 16; ++i)
        adj[i / 4][i % 4] = inv[i];
    return det;
}

}  // namespace

float MatrixDeterminant(const Matrix& m) { return static_cast<float>(Determinant(m, nullptr)); }

// Divides the adjugate by the determinant. A matrix that cannot be inverted yields the identity,
// so a caller that has to tell this from a real result must pass invertible.
Matrix MatrixInverse(const Matrix& m, bool* invertible)
{
    if (m == Zero()) {
        if (invertible)
            *invertible = false;
        return MatrixIdentity();
    }
    double adj[4][4];
    double det = Determinant(m, adj);
    // Only an exact zero or a non-finite determinant is refused; there is no tolerance. Scaling by
    // 1e-16 has a determinant of about 1e-48, too small for a float but not for a double, and so
    // still inverts.
    if (det == 0.0 || !std::isfinite(det)) {
        if (invertible)
            *invertible = false;
        return MatrixIdentity();
    }
    Matrix r;
    double invDet = 1.0 / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(adj[i][j] * invDet);
    if (invertible)
        *invertible = true;
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) { return Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1); }
Matrix MatrixTranslation(const Vec3& offset) { return MatrixTranslation(offset.x, offset.y, offset.z); }
Matrix MatrixScaling(float s) { return MatrixScaling(s, s, s); }
Matrix MatrixScaling(float x, float y, float z) { return Rows(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1); }
Matrix MatrixScaling(const Vec3& s) { return MatrixScaling(s.x, s.y, s.z); }

// A positive angle, in radians, turns +y towards +z: a quarter turn makes the second row (0, 0,
// 1).
Matrix MatrixRotX(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    return Rows(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
// A positive angle turns +z towards +x, which is why the minus sign sits in the first row here and
// not in the third.
Matrix MatrixRotY(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    return Rows(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
// A positive angle turns +x towards +y.
Matrix MatrixRotZ(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    return Rows(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
// This and MatrixRotationY turn the opposite way to MatrixRotX and MatrixRotY, so the similar
// names are not interchangeable: a quarter turn here takes +y to -z.
Matrix MatrixRotationX(float angle) { return MatrixRotX(-angle); }
Matrix MatrixRotationY(float angle) { return MatrixRotY(-angle); }

Matrix MatrixRotationAxis(const Vec3& axis, float angle)
{
    // The formula below is a rotation only for a unit axis, hence the normalisation. With the axis
    // (0, 0, 1) it reduces to MatrixRotZ(angle), so the sense of rotation is the same.
    Vec3 v = Vec3Normalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return Rows(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0, t * v.x * v.y - s * v.z,
                t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0, t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x,
                t * v.z * v.z + c, 0, 0, 0, 0, 1);
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // Roll acts first and yaw last, so pitch and yaw turn about the fixed x and y axes.
    // QuatRotationYawPitchRoll keeps the same order.
    return MatrixRotZ(roll) * MatrixRotX(pitch) * MatrixRotY(yaw);
}

// Expects a unit quaternion; another length brings in scale and shear. The all-zero quaternion
// that QuatNormalize can return gives the identity.
Matrix MatrixRotationQuat(const Quat& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return Rows(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
}

// ---- views and projections -----------------------------------------------------------------------

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    // The view axes are built from forward to right to up and stored as columns, which makes the 3
    // x 3 part the inverse of the camera's rotation. The up vector must not be parallel to the
    // viewing direction, or the cross product for x vanishes. y needs no normalising, being the
    // product of two perpendicular unit vectors.
    Vec3 z = Vec3Normalize(target - eye);
    Vec3 x = Vec3Normalize(Vec3Cross(up, z));
    Vec3 y = Vec3Cross(z, x);
    // The last row moves the eye to the origin, measured along the view axes.
    return Rows(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Vec3Dot(x, eye), -Vec3Dot(y, eye),
                -Vec3Dot(z, eye), 1);
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    float ys = 1.0f / std::tan(fovY * 0.5f);
    float xs = ys / aspect;
    // Maps depth to 0 at zNear and 1 at zFar after the division by w, which the 1 in the third row
    // sets to the view-space z. For planes 1 and 101, q is 1.01, and z = 101 gives (101 x 1.01 -
    // 1.01) / 101 = 1. The two distances must differ.
    float q = zFar / (zFar - zNear);
    return Rows(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
}

Matrix MatrixPerspectiveLH(float width, float height, float zNear, float zFar)
{
    float q = zFar / (zFar - zNear);
    // Width and height are those of the view volume at the near plane, so changing zNear alone
    // also changes the field of view.
    return Rows(2 * zNear / width, 0, 0, 0, 0, 2 * zNear / height, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
}

Matrix MatrixPerspectiveOffCenterLH(float l, float r, float b, float t, float zNear, float zFar)
{
    float q = zFar / (zFar - zNear);
    // The third row shifts the centre in proportion to z, so the shift survives the division by w.
    // With l = -r and b = -t both terms are 0 and the result equals MatrixPerspectiveLH.
    return Rows(2 * zNear / (r - l), 0, 0, 0, 0, 2 * zNear / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t), q, 1,
                0, 0, -zNear * q, 0);
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar)
{
    // w stays 1, so depth is linear: for planes 1 and 5, z = 3 gives 3 / 4 - 1 / 4 = 0.5.
    return Rows(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (zFar - zNear), 0, 0, 0, zNear / (zNear - zFar), 1);
}

Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zNear, float zFar)
{
    // Here the shift belongs in the last row because nothing is divided by w. With l = 0 and r =
    // 10, x = 0 lands on -1 and x = 10 on 2 - 1 = 1.
    return Rows(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zFar - zNear), 0, (l + r) / (l - r),
                (t + b) / (b - t), zNear / (zNear - zFar), 1);
}

// ---- transforming vectors ------------------------------------------------------------------------

Vec4 Vec4Transform(const Vec4& v, const Matrix& m)
{
    return {
        v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
        v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43, v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44};
}

Vec4 Vec3Transform(const Vec3& v, const Matrix& m) { return Vec4Transform({v.x, v.y, v.z, 1.0f}, m); }

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m)
{
    Vec4 r = Vec3Transform(v, m);
    // A point with w = 0 comes back undivided; VecDirection returns the zero vector in the same
    // case.
    if (r.w == 0.0f)
        return {r.x, r.y, r.z};
    float inv = 1.0f / r.w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m)
{
    // The fourth row and column are left out, so translation has no effect and nothing is divided
    // by w. The length of the result follows the matrix's scale.
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

Vec2 Vec2TransformCoord(Vec2 v, const Matrix& m)
{
    Vec3 r = Vec3TransformCoord({v.x, v.y, 0.0f}, m);
    return {r.x, r.y};
}

Vec3 Vec3Project(const Vec3& v, const ViewportRect& vp, const Matrix& proj, const Matrix& view, const Matrix& world)
{
    Vec3 c = Vec3TransformCoord(v, world * view * proj);
    // Clip y grows upwards and viewport y downwards, hence 1 - c.y. In a viewport at x = 0 and 800
    // wide, c.x = 0.5 lands on 1.5 x 800 x 0.5 = 600.
    return {vp.x + (1.0f + c.x) * vp.width * 0.5f, vp.y + (1.0f - c.y) * vp.height * 0.5f,
            vp.minZ + c.z * (vp.maxZ - vp.minZ)};
}

Vec3 Vec3Unproject(const Vec3& v, const ViewportRect& vp, const Matrix& proj, const Matrix& view, const Matrix& world)
{
    // Reverses the viewport mapping of Vec3Project. An axis on which the viewport has no extent
    // gives 0 instead of a division by zero.
    Vec3 c{vp.width != 0.0f ? 2.0f * (v.x - vp.x) / vp.width - 1.0f : 0.0f,
           vp.height != 0.0f ? 1.0f - 2.0f * (v.y - vp.y) / vp.height : 0.0f,
           vp.maxZ != vp.minZ ? (v.z - vp.minZ) / (vp.maxZ - vp.minZ) : 0.0f};
    // If the product cannot be inverted, MatrixInverse supplies the identity and the clip-space
    // point itself is returned.
    return Vec3TransformCoord(c, MatrixInverse(world * view * proj));
}

// ---- the engine's own matrix conventions ---------------------------------------------------------

void VecDirection(Vec3& out, const Vec3& point, const Matrix& m, float* invW)
{
    Vec4 r = Vec3Transform(point, m);
    // A zero w gives the zero vector, and invW is then 0, which lets a caller recognise the case.
    float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    out = {r.x * inv, r.y * inv, r.z * inv};
    if (invW)
        *invW = inv;
}

void TransformPoint(Vec3& out, const Vec3& v, const Matrix& m)
{
    // The point's image minus the image of the origin: the upper 3 x 3 alone, which also keeps the
    // precision that subtracting a large translation would lose.
    out = Vec3TransformNormal(v, m);
}

void MatrixLookAt(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up, float roll)
{
    Vec3 to = target;
    Vec3 d = target - eye;
    // With eye and target together there is no direction to normalise, so the view looks along +z
    // instead.
    if (Vec3IsZero(d))
        to = eye + Vec3{d.x, d.y, 1.0f};
    out = MatrixLookAtLH(eye, to, up);
    // Multiplied on the right, the roll acts after the view transform and so turns about the
    // viewing axis, not the world's z axis.
    if (roll != 0.0f)
        out = out * MatrixRotZ(roll);
}

void MatrixLookDirection(Matrix& out, const Vec3& direction)
{
    Vec3 d = Vec3Normalize(direction);
    Vec3 up = Vec3Near(d, {0.0f, 1.0f, 0.0f}) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    MatrixLookAt(out, {0.0f, 0.0f, 0.0f}, d, up, 0.0f);
}

void MatrixOrientation(Matrix& out, const Vec3& direction)
{
    Matrix look;
    MatrixLookDirection(look, direction);
    // The view has its eye at the origin and is therefore a pure rotation, whose transpose is its
    // inverse. The result turns +z to the given direction.
    out = MatrixTranspose(look);
}

void MatrixFromPosAngles(Matrix& out, const Vec3& position, const Vec3& angles)
{
    // The angles are pitch, yaw and roll in x, y and z, in radians. The third row is the forward
    // axis, so a positive pitch raises it: at a quarter turn it becomes (0, 1, 0). MatrixToAngles
    // reads the angles back from this layout.
    float sx = std::sin(angles.x), cx = std::cos(angles.x);
    float sy = std::sin(angles.y), cy = std::cos(angles.y);
    float sz = std::sin(angles.z), cz = std::cos(angles.z);
    out = Rows(sx * sy * sz + cz * cy, -cx * sz, sx * sz * cy - sy * cz, 0, sz * cy - sx * sy * cz, cx * cz,
               -sy * sz - sx * cz * cy, 0, cx * sy, sx, cx * cy, 0, position.x, position.y, position.z, 1);
}

void MatrixToAngles(Vec3& angles, const Matrix& m)
{
    // The forward axis gives pitch and yaw; undoing those two leaves the roll about z.
    // MatrixFromPosAngles builds RotZ(-roll) x RotX(-pitch) x RotY(yaw), so the rotations that undo
    // the pitch and the yaw are RotY(-yaw) and then RotX(pitch).
    Vec3 forward = Vec3TransformNormal({0.0f, 0.0f, 1.0f}, m);
    float pitch = 0.0f, yaw = 0.0f;
    VecToAngles(forward, pitch, yaw);
    Matrix a = m * MatrixRotY(-yaw) * MatrixRotX(pitch);
    Vec3 r = Vec3TransformNormal({1.0f, 0.0f, 0.0f}, a);
    // What remains is RotZ(-roll), which takes +x to (cos roll, -sin roll). A roll of 30 degrees
    // leaves (0.866, -0.5), whose angle is -30 degrees, hence the negation.
    angles = {pitch, yaw, -std::atan2(r.y, r.x)};
}

void MatrixFromBox(Matrix& out, const Vec3& min, const Vec3& max)
{
    // Maps the cube [-1, 1]^3 that Frustum::CullBox tests onto the box. For min 2 and max 6 on an
    // axis, -1 goes to 0, 0 and then 2, while 1 goes to 2, 4 and then 6.
    out = MatrixTranslation(1.0f, 1.0f, 1.0f) * MatrixScaling((max - min) * 0.5f) * MatrixTranslation(min);
}

// ---- quaternions ---------------------------------------------------------------------------------

Quat QuatIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

float QuatDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat QuatNormalize(const Quat& q)
{
    float len = std::sqrt(QuatDot(q, q));
    // A zero quaternion stays zero and does not become the identity.
    if (len <= 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    float inv = 1.0f / len;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Quat QuatMultiply(const Quat& a, const Quat& b)
{
    // The Hamilton product b a: with row vectors, a is applied first.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// This is the inverse rotation only for a unit quaternion.
Quat QuatConjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quat QuatRotationAxis(const Vec3& axis, float angle)
{
    Vec3 v = Vec3Normalize(axis);
    // A quaternion acts on a vector twice, once from each side, so it carries half the angle. A
    // quarter turn about z is (0, 0, 0.7071, 0.7071).
    float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quat QuatRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    Quat qRoll = QuatRotationAxis({0, 0, 1}, roll);
    Quat qPitch = QuatRotationAxis({1, 0, 0}, pitch);
    Quat qYaw = QuatRotationAxis({0, 1, 0}, yaw);
    return QuatMultiply(QuatMultiply(qRoll, qPitch), qYaw);
}

Quat QuatRotationMatrix(const Matrix& m)
{
    // Expects a pure rotation matrix. Each branch takes s as four times one component and divides
    // by it, so the branch is chosen to keep that component away from zero. The identity has trace
    // 3, giving s = 4 and w = 1; a half turn about z has trace -1 and goes to the last branch,
    // giving z = 1 and w = 0.
    float trace = m._11 + m._22 + m._33;
    Quat q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s};
    } else if (m._11 > m._22 && m._11 > m._33) {
        float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        q = {0.25f * s, (m._12 + m._21) / s, (m._31 + m._13) / s, (m._23 - m._32) / s};
    } else if (m._22 > m._33) {
        float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        q = {(m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s};
    } else {
        float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        q = {(m._31 + m._13) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s};
    }
    return QuatNormalize(q);
}

Quat QuatSlerp(const Quat& a, const Quat& b, float t)
{
    Quat end = b;
    float cosTheta = QuatDot(a, b);
    // q and -q are the same rotation. Negating one end when the dot product is negative makes the
    // blend take the shorter way round.
    if (cosTheta < 0.0f) {
        cosTheta = -cosTheta;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa, wb;
    if (cosTheta > 0.9995f) {
        // Nearly the same rotation: a straight blend avoids dividing by a vanishing sine.
        wa = 1.0f - t;
        wb = t;
    } else {
        // The branch above has already taken a cosine that rounding pushed past 1, so acos stays
        // within its domain.
        float theta = std::acos(cosTheta);
        float invSin = 1.0f / std::sin(theta);
        wa = std::sin((1.0f - t) * theta) * invSin;
        wb = std::sin(t * theta) * invSin;
    }
    Quat r{a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb};
    // The straight blend cuts across the arc and comes out slightly short, so it is renormalised.
    // The sine weights preserve unit length for unit inputs.
    return cosTheta > 0.9995f ? QuatNormalize(r) : r;
}

// ---- planes --------------------------------------------------------------------------------------

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal)
{
    // d is chosen so that the plane equation is 0 at the point. The normal (0, 1, 0) through
    // height 5 gives d = -5, and a point at height 7 then evaluates to 2.
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c)
{
    // The order of the points decides which side the normal faces; swapping b and c reverses it.
    return PlaneFromPointNormal(a, Vec3Normalize(Vec3Cross(b - a, c - a)));
}

Plane PlaneNormalize(const Plane& p)
{
    // The length comes from the normal alone, but d is scaled with it, so the plane stays where it
    // is: (0, 2, 0, -10) becomes (0, 1, 0, -5).
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len <= 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    float inv = 1.0f / len;
    return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& a, const Vec3& b)
{
    Vec3 d = b - a;
    float denom = PlaneDotNormal(p, d);
    // The line runs parallel to the plane, possibly within it; out is left untouched.
    if (denom == 0.0f)
        return false;
    // t is not limited to 0..1, so the line is endless in both directions. For the plane y = 5,
    // with a at height 1 and b at height 3, t is 4 / 2 = 2, a point beyond b.
    float t = -PlaneDotCoord(p, a) / denom;
    out = a + d * t;
    return true;
}
