/*
 * Turns the argument nodes of a script call into C++ values and wraps new typed values as the
 * floats that scripts pass around. A script value is a single float that can also refer to an
 * object, so the typed readers evaluate an argument through Number and then test that same result
 * with ValueAs or FromValue. The "At" readers fall back to taking it as the first of several
 * numbers, while the "Plain" readers fall back to a fixed value. No state is kept between calls.
 */
#include "script/functions/function_args.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"

namespace {
float Number(const cExprNode* call, int i, cScriptObject* context) { return EvalArg(call->Arg(i), context); }
}  // namespace

float NumberArg(const cExprNode* call, int i, cScriptObject* context) { return Number(call, i, context); }

float FiniteArg(const cExprNode* call, int i, cScriptObject* context)
{
    const float v = Number(call, i, context);
    // NaN and both infinities become 0 here, so they cannot spread through the caller's
    // arithmetic.
    return std::isfinite(v) ? v : 0.0f;
}

cScriptObject* ObjectArg(const cExprNode* call, int i, cScriptObject* context)
{
    return cScriptObject::FromValue(Number(call, i, context));
}

UEntity* EntityArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, i, context);
    return o ? o->UniverseObject() : nullptr;
}

float RefuseCall(const cExprNode* call, const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the reason to 255 characters and still ends it with a zero.
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    const char* name = call && call->Function ? call->Function->Name() : "?";
    LogPrint("Script function \"%s\" (line %d): %s", name, call ? int(call->Line) : 0, reason);
    return 0.0f;
}

int32_t IntArg(const cExprNode* call, int i, cScriptObject* context)
{
    const float v = Number(call, i, context);
    // The range test must come before the cast, since converting a float that int32_t cannot hold
    // is undefined. The cast cuts toward zero, so -3.7 gives -3, while exactly 2e9 already reads
    // as 0.
    return std::isfinite(v) && std::fabs(v) < 2.0e9f ? int32_t(v) : 0;
}

bool FlagArg(const cExprNode* call, int i, cScriptObject* context) { return Number(call, i, context) != 0.0f; }

Vec3 VectorAt(const cExprNode* call, int i, cScriptObject* context)
{
    // Evaluated once and used twice, first as a possible reference and then as x. A second
    // evaluation would run a nested script call again.
    const float first = Number(call, i, context);
    if (VVector* v = ValueAs<VVector>(first, VTypeVector))
        return v->V;
    // A braced list evaluates from left to right, so the arguments run in script order.
    return Vec3{first, Number(call, i + 1, context), Number(call, i + 2, context)};
}

Vec3 RotationAt(const cExprNode* call, int i, cScriptObject* context)
{
    const float heading = Number(call, i, context);
    if (VRotation* r = ValueAs<VRotation>(heading, VTypeRotation))
        return r->Angles;
    const float pitch = Number(call, i + 1, context);
    const float bank = Number(call, i + 2, context);
    // Scripts give heading, pitch, bank, but the stored order is pitch, -heading, -bank. Heading
    // 90, pitch 30, bank 0 becomes about (0.524, -1.571, 0).
    return Vec3{pitch * kRadPerDeg, -(heading * kRadPerDeg), -(bank * kRadPerDeg)};
}

ColorF ColorAt(const cExprNode* call, int i, cScriptObject* context)
{
    const float red = Number(call, i, context);
    if (VColor* c = ValueAs<VColor>(red, VTypeColor))
        return c->C;
    // Three numbers give an opaque colour with a fourth part of 1, whereas a colour value above
    // keeps its own fourth part.
    return ColorF{red, Number(call, i + 1, context), Number(call, i + 2, context), 1.0f};
}

ColorF Color4At(const cExprNode* call, int i, cScriptObject* context)
{
    const float red = Number(call, i, context);
    if (VColor* c = ValueAs<VColor>(red, VTypeColor))
        return c->C;
    const float green = Number(call, i + 1, context);
    const float blue = Number(call, i + 2, context);
    return ColorF{red, green, blue, Number(call, i + 3, context)};
}

Vec3 PlainVector(const cExprNode* call, int i, cScriptObject* context)
{
    // A plain number is not taken as x here: an argument of 5 gives the zero vector.
    if (VVector* v = ValueAs<VVector>(Number(call, i, context), VTypeVector))
        return v->V;
    return Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 PlainRotation(const cExprNode* call, int i, cScriptObject* context)
{
    if (VRotation* r = ValueAs<VRotation>(Number(call, i, context), VTypeRotation))
        return r->Angles;
    return Vec3{0.0f, 0.0f, 0.0f};
}

Matrix PlainXform(const cExprNode* call, int i, cScriptObject* context)
{
    if (VXform* x = ValueAs<VXform>(Number(call, i, context), VTypeXform))
        return x->M;
    return MatrixIdentity();
}

ColorF PlainColor(const cExprNode* call, int i, cScriptObject* context)
{
    if (VColor* c = ValueAs<VColor>(Number(call, i, context), VTypeColor))
        return c->C;
    return ColorF{0.0f, 0.0f, 0.0f, 0.0f};
}

float NewVector(const Vec3& v) { return cScriptObject::IdValue(new VVector(v)); }
// Expects the form that RotationAt and PlainRotation return; nothing is converted here, so script
// degrees must go through RotationAt first.
float NewRotation(const Vec3& stored) { return cScriptObject::IdValue(new VRotation(stored)); }
float NewXform(const Matrix& m) { return cScriptObject::IdValue(new VXform(m)); }
float NewColor(const ColorF& c) { return cScriptObject::IdValue(new VColor(c)); }
float NewString(const char* text) { return cScriptObject::IdValue(new VString(text)); }
