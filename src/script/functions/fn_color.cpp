// Colour functions: colour values are four floats (red, green, blue, alpha), not clamped here.
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/functions/script_functions.h"

// Shortens the signatures below; it is undefined again before the registration.
#define N ArgNumeric

// Three classes share the name "col" and differ in their number of arguments: 3, 4 or 1.
SCRIPT_FUNCTION(FnCol3, "col", 3, N, N, N);
float FnCol3::Call(const cExprNode* call, cScriptObject* context) { return NewColor(ColorAt(call, 0, context)); }

SCRIPT_FUNCTION(FnCol4, "col", 4, N, N, N, N);
float FnCol4::Call(const cExprNode* call, cScriptObject* context) { return NewColor(Color4At(call, 0, context)); }

SCRIPT_FUNCTION(FnCol1, "col", 1, N);
float FnCol1::Call(const cExprNode* call, cScriptObject* context)
{
    // Evaluated once and used three times, so side effects in the argument happen only once.
    // col(0.5) gives (0.5, 0.5, 0.5) with alpha 1.
    const float grey = EvalArg(call->Arg(0), context);
    return NewColor(ColorF{grey, grey, grey, 1.0f});
}

SCRIPT_FUNCTION(FnCheat, "cheat", 1, N);
float FnCheat::Call(const cExprNode* call, cScriptObject* context)
{
    return NewColor(HeatColor(EvalArg(call->Arg(0), context)));
}

SCRIPT_FUNCTION(FnCplanck, "cplanck", 1, N);
float FnCplanck::Call(const cExprNode* call, cScriptObject* context)
{
    return NewColor(PlanckColor(EvalArg(call->Arg(0), context)));
}

SCRIPT_FUNCTION(FnCinv, "cinv", 1, N);
float FnCinv::Call(const cExprNode* call, cScriptObject* context)
{
    // Alpha is kept: (0.25, 0.5, 1, 0.3) becomes (0.75, 0.5, 0, 0.3). A channel above 1 turns
    // negative, 1.5 into -0.5.
    const ColorF c = PlainColor(call, 0, context);
    return NewColor(ColorF{1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a});
}

SCRIPT_FUNCTION(FnCadd, "cadd", 2, N, N);
float FnCadd::Call(const cExprNode* call, cScriptObject* context)
{
    const ColorF a = PlainColor(call, 0, context);
    const ColorF b = PlainColor(call, 1, context);
    // Ignores both alphas and gives 1. Channels may pass 1: 0.75 plus 0.5 stays 1.25.
    return NewColor(ColorF{a.r + b.r, a.g + b.g, a.b + b.b, 1.0f});
}

SCRIPT_FUNCTION(FnCadda, "cadda", 2, N, N);
float FnCadda::Call(const cExprNode* call, cScriptObject* context)
{
    const ColorF a = PlainColor(call, 0, context);
    const ColorF b = PlainColor(call, 1, context);
    // Unlike cadd this adds alpha as well, so two opaque colours give alpha 2.
    return NewColor(ColorF{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a});
}

SCRIPT_FUNCTION(FnCmul, "cmul", 2, N, N);
float FnCmul::Call(const cExprNode* call, cScriptObject* context)
{
    // The first argument may be a colour or a plain factor, so its raw value is kept. It is looked
    // up as a colour only after the second argument has been evaluated, so no pointer is held
    // while script code runs.
    const float first = EvalArg(call->Arg(0), context);
    const ColorF b = PlainColor(call, 1, context);
    if (VColor* a = ValueAs<VColor>(first, VTypeColor))
        return NewColor(ColorModulate(a->C, b));
    // Scales red, green and blue but keeps the alpha: factor 2 with (0.25, 0.5, 1, 0.5) gives
    // (0.5, 1, 2, 0.5).
    return NewColor(ColorF{first * b.r, first * b.g, first * b.b, b.a});
}

SCRIPT_FUNCTION(FnClerp, "clerp", 3, N, N, N);
float FnClerp::Call(const cExprNode* call, cScriptObject* context)
{
    const ColorF a = PlainColor(call, 0, context);
    const ColorF b = PlainColor(call, 1, context);
    // t is not limited to 0 to 1. From red 0.2 to red 0.6, t = 0.25 gives 0.3, and t = 2 goes past
    // the second colour to 1.0.
    const float t = EvalArg(call->Arg(2), context);
    return NewColor(ColorF{a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a)});
}

SCRIPT_FUNCTION(FnCbrig, "cbrig", 1, N);
// A weighted sum that ignores alpha and returns a plain number: pure green gives about 0.7154.
float FnCbrig::Call(const cExprNode* call, cScriptObject* context)
{
    const ColorF c = PlainColor(call, 0, context);
    // Summed in double and rounded once, so that white gives exactly 1.
    return float(0.2125 * double(c.r) + 0.7154 * double(c.g) + 0.0721 * double(c.b));
}

SCRIPT_FUNCTION(FnCequ, "cequ", 2, N, N);
float FnCequ::Call(const cExprNode* call, cScriptObject* context)
{
    VColor* a = ValueAs<VColor>(EvalArg(call->Arg(0), context), VTypeColor);
    VColor* b = ValueAs<VColor>(EvalArg(call->Arg(1), context), VTypeColor);
    return BoolValue(a == b);
}

#undef N

void RegisterColorFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnCol3);
    REGISTER_SCRIPT_FUNCTION(FnCol4);
    REGISTER_SCRIPT_FUNCTION(FnCol1);
    REGISTER_SCRIPT_FUNCTION(FnCheat);
    REGISTER_SCRIPT_FUNCTION(FnCplanck);
    REGISTER_SCRIPT_FUNCTION(FnCinv);
    REGISTER_SCRIPT_FUNCTION(FnCadd);
    REGISTER_SCRIPT_FUNCTION(FnCadda);
    REGISTER_SCRIPT_FUNCTION(FnCmul);
    REGISTER_SCRIPT_FUNCTION(FnClerp);
    REGISTER_SCRIPT_FUNCTION(FnCbrig);
    REGISTER_SCRIPT_FUNCTION(FnCequ);
}
