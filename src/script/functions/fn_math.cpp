// Math and logic functions. Intermediate results are computed in double precision and returned as
// 32-bit floats.
#include <cmath>

#include "basic/math/random.h"
#include "script/core/expr_node.h"
#include "script/core/script_value.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/functions/script_functions.h"

namespace {
// Slightly below 180/pi (57.295779...), differing from the eighth digit on; a more exact constant
// can change the last bits of the returned float.
constexpr double kDegreesPerRadian = 57.2957763671875;
constexpr double kRadiansPerDegree = 0.01745329238474369;

// Truncation towards 0 through a 32-bit signed integer; values outside its range (and NaN) give
// -2147483648, as the processor's conversion does.
float TruncateInt32(double v)
{
    // The test is negated so that NaN, for which both comparisons are false, also enters the
    // branch.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return -2147483648.0f;
    // A float holds 24 significant bits, so large results are rounded again: 16777217 comes back
    // as 16777216.
    return float(int32_t(v));
}
}  // namespace

// Declares a one-argument function and defines its Call. EXPRESSION is written in terms of x, the
// argument evaluated once as a double, and a comma outside parentheses would split it into further
// macro arguments.
#define SCRIPT_MATH1(CLASS, NAME, EXPRESSION)                                                                          \
    SCRIPT_FUNCTION(CLASS, NAME, 1, ArgNumeric);                                                                       \
    float CLASS::Call(const cExprNode* call, cScriptObject* context)                                                   \
    {                                                                                                                  \
        const double x = NumberArg(call, 0, context);                                                                  \
        return float(EXPRESSION);                                                                                      \
    }

// Only zero, of either sign, gives 1; NaN compares unequal and gives 0.
SCRIPT_MATH1(FnNot, "not", x == 0.0 ? 1.0 : 0.0)
SCRIPT_MATH1(FnCeil, "ceil", std::ceil(x))
SCRIPT_MATH1(FnFloor, "floor", std::floor(x))
SCRIPT_MATH1(FnSin, "sin", std::sin(x))
SCRIPT_MATH1(FnCos, "cos", std::cos(x))
SCRIPT_MATH1(FnExp, "exp", std::exp(x))
SCRIPT_MATH1(FnLog, "log", std::log(x))
SCRIPT_MATH1(FnSqrt, "sqrt", std::sqrt(x))
SCRIPT_MATH1(FnRad2Deg, "rad2deg", x* kDegreesPerRadian)
SCRIPT_MATH1(FnDeg2Rad, "deg2rad", x* kRadiansPerDegree)

SCRIPT_FUNCTION(FnRound, "round", 1, ArgNumeric);
float FnRound::Call(const cExprNode* call, cScriptObject* context)
{
    const double x = NumberArg(call, 0, context);
    // Halves go away from zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    // Adding in double matters just below a half: 0.49999997 + 0.5 would round up to 1 in float,
    // but here truncates to 0.
    return TruncateInt32(x > 0.0 ? x + 0.5 : x - 0.5);
}

SCRIPT_FUNCTION(FnMax, "max", 2, ArgNumeric, ArgNumeric);
float FnMax::Call(const cExprNode* call, cScriptObject* context)
{
    const float a = NumberArg(call, 0, context);
    const float b = NumberArg(call, 1, context);
    // If either value is NaN the comparison is false and b is returned, so the argument order
    // matters then; FnMin behaves alike.
    return b < a ? a : b;
}

SCRIPT_FUNCTION(FnMin, "min", 2, ArgNumeric, ArgNumeric);
float FnMin::Call(const cExprNode* call, cScriptObject* context)
{
    const float a = NumberArg(call, 0, context);
    const float b = NumberArg(call, 1, context);
    return b > a ? a : b;
}

SCRIPT_FUNCTION(FnPow, "pow", 2, ArgNumeric, ArgNumeric);
float FnPow::Call(const cExprNode* call, cScriptObject* context)
{
    const double a = NumberArg(call, 0, context);
    const double b = NumberArg(call, 1, context);
    return float(std::pow(a, b));
}

SCRIPT_FUNCTION(FnRnd0, "rnd", 0);
// A Rand() of 32767 gives exactly 1.
float FnRnd0::Call(const cExprNode*, cScriptObject*) { return float(Rand()) * (1.0f / 32767.0f); }

SCRIPT_FUNCTION(FnRnd2, "rnd", 2, ArgNumeric, ArgNumeric);
float FnRnd2::Call(const cExprNode* call, cScriptObject* context)
{
    // The second argument is evaluated first; with nested rnd calls as arguments, this decides
    // which one draws first.
    const float b = NumberArg(call, 1, context);
    const float a = NumberArg(call, 0, context);
    const float step = b - a;
    // The factor is 1/32768, so rnd(0, 10) with a Rand() of 32767 gives about 9.9997, not 10. If b
    // is below a, step is negative and the range runs downwards from a.
    return a + step * float(Rand()) * 3.0517578125e-05f;
}

void RegisterMathFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnNot);
    REGISTER_SCRIPT_FUNCTION(FnMax);
    REGISTER_SCRIPT_FUNCTION(FnMin);
    REGISTER_SCRIPT_FUNCTION(FnCeil);
    REGISTER_SCRIPT_FUNCTION(FnFloor);
    REGISTER_SCRIPT_FUNCTION(FnRound);
    REGISTER_SCRIPT_FUNCTION(FnSin);
    REGISTER_SCRIPT_FUNCTION(FnCos);
    REGISTER_SCRIPT_FUNCTION(FnExp);
    REGISTER_SCRIPT_FUNCTION(FnLog);
    REGISTER_SCRIPT_FUNCTION(FnSqrt);
    REGISTER_SCRIPT_FUNCTION(FnPow);
    REGISTER_SCRIPT_FUNCTION(FnRad2Deg);
    REGISTER_SCRIPT_FUNCTION(FnDeg2Rad);
    REGISTER_SCRIPT_FUNCTION(FnRnd0);
    REGISTER_SCRIPT_FUNCTION(FnRnd2);
}
