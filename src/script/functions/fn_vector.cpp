// Vector, rotation and transform functions. Transforms are 4 x 4 matrices in the row-vector
// convention (a point is (x, y, z, 1) multiplied on the left; the translation is the fourth row).
#include <algorithm>
#include <cmath>

#include "basic/math/random_vector.h"
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/functions/script_functions.h"

namespace {
// The squares are formed in float: components beyond about 1.8e19 overflow to infinity, and those
// far below 1e-22 underflow to 0, so FnVnorm and FnV2rot treat such a tiny vector as having no
// direction.
float Len(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// The tolerance is absolute. From 1024 upwards neighbouring floats lie further apart than 0.0001,
// so there only identical values pass. NaN is near nothing.
bool Near(float a, float b) { return std::fabs(a - b) < 0.0001f; }

// Fills the upper left 3 x 3 part row by row. The fourth row and column stay those of the
// identity, so the result has no translation and keeps w at 1.
Matrix Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    Matrix m = MatrixIdentity();
    m._11 = a, m._12 = b, m._13 = c;
    m._21 = d, m._22 = e, m._23 = f;
    m._31 = g, m._32 = h, m._33 = i;
    return m;
}
}  // namespace

// Vectors, rotations and transforms travel as a single float script value, so parameters that take
// them are declared numeric like plain numbers. The short name is undefined again after the last
// declaration that uses it.
#define N ArgNumeric

SCRIPT_FUNCTION(FnVec, "vec", 3, N, N, N);
// VectorAt gathers three number arguments starting at the given index, whereas PlainVector, used
// by the functions below, reads a whole vector from one argument.
float FnVec::Call(const cExprNode* call, cScriptObject* context) { return NewVector(VectorAt(call, 0, context)); }

SCRIPT_FUNCTION(FnVnull, "vnull", 0);
float FnVnull::Call(const cExprNode*, cScriptObject*) { return NewVector(Vec3{0.0f, 0.0f, 0.0f}); }

SCRIPT_FUNCTION(FnVrandomdir, "vrandomdir", 0);
float FnVrandomdir::Call(const cExprNode*, cScriptObject*)
{
    Vec3 v;
    RandomUnitVector(v);
    return NewVector(v);
}

SCRIPT_FUNCTION(FnVrandomorth, "vrandomorth", 1, N);
float FnVrandomorth::Call(const cExprNode* call, cScriptObject* context)
{
    Vec3 v;
    RandomPerpendicular(v, PlainVector(call, 0, context));
    return NewVector(v);
}

SCRIPT_FUNCTION(FnVlen, "vlen", 1, N);
float FnVlen::Call(const cExprNode* call, cScriptObject* context) { return Len(PlainVector(call, 0, context)); }

SCRIPT_FUNCTION(FnVsqlen, "vsqlen", 1, N);
float FnVsqlen::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 v = PlainVector(call, 0, context);
    // Without the square root, compare the result with a squared distance: (3, 4, 0) gives 25,
    // where vlen gives 5.
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

SCRIPT_FUNCTION(FnVnorm, "vnorm", 1, N);
float FnVnorm::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 v = PlainVector(call, 0, context);
    // A NaN length fails the len > 0 test below as well, so it also ends in the zero vector. (0,
    // 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    const float len = Len(v);
    // The zero vector has no direction: it stays the zero vector.
    return NewVector(len > 0.0f ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0.0f, 0.0f, 0.0f});
}

SCRIPT_FUNCTION(FnVneg, "vneg", 1, N);
float FnVneg::Call(const cExprNode* call, cScriptObject* context) { return NewVector(-PlainVector(call, 0, context)); }

SCRIPT_FUNCTION(FnVadd, "vadd", 2, N, N);
float FnVadd::Call(const cExprNode* call, cScriptObject* context)
{
    // Reading the first argument into a local fixes the evaluation order; C++ leaves the order of
    // the two operands of + open, and script arguments can have effects such as drawing random
    // numbers.
    const Vec3 u = PlainVector(call, 0, context);
    return NewVector(u + PlainVector(call, 1, context));
}

SCRIPT_FUNCTION(FnVsub, "vsub", 2, N, N);
float FnVsub::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 u = PlainVector(call, 0, context);
    return NewVector(u - PlainVector(call, 1, context));
}

SCRIPT_FUNCTION(FnVmul, "vmul", 2, N, N);
float FnVmul::Call(const cExprNode* call, cScriptObject* context)
{
    // The factor is the first argument and the vector the second; swapping them in a script would
    // still satisfy the numeric declaration.
    const float k = EvalArg(call->Arg(0), context);
    const Vec3 v = PlainVector(call, 1, context);
    return NewVector(Vec3{k * v.x, k * v.y, k * v.z});
}

SCRIPT_FUNCTION(FnVdot, "vdot", 2, N, N);
float FnVdot::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 u = PlainVector(call, 0, context);
    const Vec3 w = PlainVector(call, 1, context);
    return u.x * w.x + u.y * w.y + u.z * w.z;
}

SCRIPT_FUNCTION(FnVcross, "vcross", 2, N, N);
float FnVcross::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 u = PlainVector(call, 0, context);
    const Vec3 w = PlainVector(call, 1, context);
    // (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). Swapping the arguments negates the result, and
    // parallel vectors give the zero vector.
    return NewVector(Vec3{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
}

SCRIPT_FUNCTION(FnVlerp, "vlerp", 3, N, N, N);
float FnVlerp::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 u = PlainVector(call, 0, context);
    const Vec3 w = PlainVector(call, 1, context);
    const float t = EvalArg(call->Arg(2), context);
    // t is not limited to 0..1: between x values 0 and 10, t = 0.5 gives 5 and t = 1.5 gives 15.
    return NewVector(Vec3{u.x + t * (w.x - u.x), u.y + t * (w.y - u.y), u.z + t * (w.z - u.z)});
}

SCRIPT_FUNCTION(FnVequ, "vequ", 2, N, N);
float FnVequ::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 u = PlainVector(call, 0, context);
    const Vec3 w = PlainVector(call, 1, context);
    // Each component is compared by itself, not the distance: vectors that differ by 0.00009 on
    // all three axes are equal although they lie about 0.00016 apart.
    return BoolValue(Near(u.x, w.x) && Near(u.y, w.y) && Near(u.z, w.z));
}

SCRIPT_FUNCTION(FnVxform, "vxform", 2, N, N);
float FnVxform::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 v = PlainVector(call, 0, context);
    // The vector is taken as a point with w = 1, so the translation row applies to it; a direction
    // passed here is shifted too.
    const Vec4 p = Vec3Transform(v, PlainXform(call, 1, context));
    // A point with w = 0 has no finite position, and the division would give infinities or NaN.
    // Transforms whose fourth column is (0, 0, 0, 1) leave w at 1.
    if (p.w == 0.0f)
        return NewVector(Vec3{0.0f, 0.0f, 0.0f});
    return NewVector(Vec3{p.x / p.w, p.y / p.w, p.z / p.w});
}

SCRIPT_FUNCTION(FnRot, "rot", 3, N, N, N);
float FnRot::Call(const cExprNode* call, cScriptObject* context) { return NewRotation(RotationAt(call, 0, context)); }

SCRIPT_FUNCTION(FnRnull, "rnull", 0);
float FnRnull::Call(const cExprNode*, cScriptObject*) { return NewRotation(Vec3{0.0f, 0.0f, 0.0f}); }

SCRIPT_FUNCTION(FnV2rot, "v2rot", 1, N);
float FnV2rot::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 v = PlainVector(call, 0, context);
    const float len = Len(v);
    // Written as a negation so that a NaN length returns here too.
    if (!(len > 0.0f))
        return NewRotation(Vec3{0.0f, 0.0f, 0.0f});  // no direction: the zero rotation
    const Vec3 n{v.x / len, v.y / len, v.z / len};
    // Rounding in the division can leave a component just outside -1..1, where asin gives NaN.
    const float y = std::clamp(n.y, -1.0f, 1.0f);
    // x is the elevation towards +y and y the heading from +z towards +x, both in radians; z stays
    // 0. (0, 0, 1) gives (0, 0, 0), (1, 0, 0) gives (0, pi/2, 0), and straight up gives (pi/2, 0,
    // 0), as atan2(0, 0) is 0.
    return NewRotation(Vec3{std::asin(y), std::atan2(n.x, n.z), 0.0f});
}

SCRIPT_FUNCTION(FnR2vec, "r2vec", 1, N);
float FnR2vec::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 r = PlainRotation(call, 0, context);
    const float a = r.x, c = r.y;
    // Reverses FnV2rot up to the length: the result is a unit vector, and (0, pi/2, 0) leads back
    // to (1, 0, 0). The z angle turns about the direction itself and is not used.
    return NewVector(Vec3{std::cos(a) * std::sin(c), std::sin(a), std::cos(a) * std::cos(c)});
}

SCRIPT_FUNCTION(FnRequ, "requ", 2, N, N);
float FnRequ::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 r = PlainRotation(call, 0, context);
    const Vec3 q = PlainRotation(call, 1, context);
    // Angles are compared as stored, without wrapping: 0 and a full turn count as different
    // although they give the same direction.
    return BoolValue(Near(r.x, q.x) && Near(r.y, q.y) && Near(r.z, q.z));
}

SCRIPT_FUNCTION(FnXfident, "xfident", 0);
float FnXfident::Call(const cExprNode*, cScriptObject*) { return NewXform(MatrixIdentity()); }

SCRIPT_FUNCTION(FnXftran, "xftran", 3, N, N, N);
float FnXftran::Call(const cExprNode* call, cScriptObject* context)
{
    return NewXform(MatrixTranslation(VectorAt(call, 0, context)));
}

SCRIPT_FUNCTION(FnXfrotx, "xfrotx", 1, N);
float FnXfrotx::Call(const cExprNode* call, cScriptObject* context)
{
    // The script angle is in degrees. For 90, t is -pi/2, c is 0 and s is -1, so the rows take +y
    // to -z and +z to +y.
    const float t = -EvalArg(call->Arg(0), context) * kRadPerDeg;
    const float c = std::cos(t), s = std::sin(t);
    return NewXform(Rows(1, 0, 0, 0, c, s, 0, -s, c));
}

SCRIPT_FUNCTION(FnXfroty, "xfroty", 1, N);
float FnXfroty::Call(const cExprNode* call, cScriptObject* context)
{
    const float t = -EvalArg(call->Arg(0), context) * kRadPerDeg;
    const float c = std::cos(t), s = std::sin(t);
    // For 90 degrees c is 0 and s is -1: +x goes to +z and +z to -x. The signs of s sit opposite
    // to those in the x and z rotations.
    return NewXform(Rows(c, 0, -s, 0, 1, 0, s, 0, c));
}

SCRIPT_FUNCTION(FnXfrotz, "xfrotz", 1, N);
float FnXfrotz::Call(const cExprNode* call, cScriptObject* context)
{
    const float t = -EvalArg(call->Arg(0), context) * kRadPerDeg;
    const float c = std::cos(t), s = std::sin(t);
    // For 90 degrees +x goes to -y and +y to +x.
    return NewXform(Rows(c, s, 0, -s, c, 0, 0, 0, 1));
}

SCRIPT_FUNCTION(FnXfrot, "xfrot", 3, N, N, N);
float FnXfrot::Call(const cExprNode* call, cScriptObject* context)
{
    Matrix m;
    // The zero position leaves a pure rotation; the order in which the three angles combine is
    // decided in MatrixFromPosAngles.
    MatrixFromPosAngles(m, Vec3{0.0f, 0.0f, 0.0f}, RotationAt(call, 0, context));
    return NewXform(m);
}

SCRIPT_FUNCTION(FnXfscale, "xfscale", 3, N, N, N);
float FnXfscale::Call(const cExprNode* call, cScriptObject* context)
{
    // A factor of 0 makes the matrix singular, and FnXfinv then returns the identity instead of an
    // inverse.
    return NewXform(MatrixScaling(VectorAt(call, 0, context)));
}

SCRIPT_FUNCTION(FnXftrp, "xftrp", 1, N);
float FnXftrp::Call(const cExprNode* call, cScriptObject* context)
{
    // Transposes all 16 elements, so a translation moves from the fourth row into the fourth
    // column, where FnVxform takes it into w. For a pure rotation the transpose is also the
    // inverse.
    return NewXform(MatrixTranspose(PlainXform(call, 0, context)));
}

SCRIPT_FUNCTION(FnXfinv, "xfinv", 1, N);
float FnXfinv::Call(const cExprNode* call, cScriptObject* context)
{
    // The all-zero matrix and every other singular matrix give the identity.
    return NewXform(MatrixInverse(PlainXform(call, 0, context)));
}

SCRIPT_FUNCTION(FnXfmul, "xfmul", ArgsAny);
// Takes any number of transforms; a single one comes back as a new value of the same matrix.
float FnXfmul::Call(const cExprNode* call, cScriptObject* context)
{
    const int count = call->ArgCount();
    // Without arguments the result is the plain number 0, not a new identity transform.
    if (count == 0)
        return 0.0f;
    Matrix m = PlainXform(call, 0, context);
    // Multiplying on the right makes the transforms act from left to right. Scaling by 2 and then
    // moving by (1, 0, 0) takes the point (1, 0, 0) to (3, 0, 0); the opposite order gives (4, 0,
    // 0).
    for (int i = 1; i < count; ++i)
        m = MatrixMultiply(m, PlainXform(call, i, context));
    return NewXform(m);
}

#undef N

// Names each function class defined above once; a new function needs its own line here.
void RegisterVectorFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnVec);
    REGISTER_SCRIPT_FUNCTION(FnVnull);
    REGISTER_SCRIPT_FUNCTION(FnVrandomdir);
    REGISTER_SCRIPT_FUNCTION(FnVrandomorth);
    REGISTER_SCRIPT_FUNCTION(FnVlen);
    REGISTER_SCRIPT_FUNCTION(FnVsqlen);
    REGISTER_SCRIPT_FUNCTION(FnVnorm);
    REGISTER_SCRIPT_FUNCTION(FnVneg);
    REGISTER_SCRIPT_FUNCTION(FnVadd);
    REGISTER_SCRIPT_FUNCTION(FnVsub);
    REGISTER_SCRIPT_FUNCTION(FnVmul);
    REGISTER_SCRIPT_FUNCTION(FnVdot);
    REGISTER_SCRIPT_FUNCTION(FnVcross);
    REGISTER_SCRIPT_FUNCTION(FnVlerp);
    REGISTER_SCRIPT_FUNCTION(FnVequ);
    REGISTER_SCRIPT_FUNCTION(FnVxform);
    REGISTER_SCRIPT_FUNCTION(FnRot);
    REGISTER_SCRIPT_FUNCTION(FnRnull);
    REGISTER_SCRIPT_FUNCTION(FnV2rot);
    REGISTER_SCRIPT_FUNCTION(FnR2vec);
    REGISTER_SCRIPT_FUNCTION(FnRequ);
    REGISTER_SCRIPT_FUNCTION(FnXfident);
    REGISTER_SCRIPT_FUNCTION(FnXftran);
    REGISTER_SCRIPT_FUNCTION(FnXfrotx);
    REGISTER_SCRIPT_FUNCTION(FnXfroty);
    REGISTER_SCRIPT_FUNCTION(FnXfrotz);
    REGISTER_SCRIPT_FUNCTION(FnXfrot);
    REGISTER_SCRIPT_FUNCTION(FnXfscale);
    REGISTER_SCRIPT_FUNCTION(FnXftrp);
    REGISTER_SCRIPT_FUNCTION(FnXfinv);
    REGISTER_SCRIPT_FUNCTION(FnXfmul);
}
