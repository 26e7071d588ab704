// String functions: lengths and positions count bytes of the program's code page. Every function that
// yields a text makes a new string value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basic/core/text.h"
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/functions/script_functions.h"
#include "script/text/text_table.h"

namespace {
// Bounds of the printing functions' precision and width, so that every result fits its buffer.
constexpr int kMaxDecimals = 20;
constexpr int kMaxWidth = 40;

// Truncates towards zero within [lo, hi]; the negated first test sends NaN to lo.
int ClampedInt(float v, int lo, int hi)
{
    if (!(v > float(lo)))
        return lo;
    // float(INT32_MAX) rounds up to 2147483648, so the strict comparison lets through at most
    // 2147483520, the next lower float, and the cast cannot overflow.
    if (!(v < float(hi)))
        return hi;
    return int(v);
}
}  // namespace

SCRIPT_FUNCTION(FnSlen, "slen", 1, ArgText);
float FnSlen::Call(const cExprNode* call, cScriptObject* context)
{
    return float(TextArg(call->Arg(0), context).size());
}

SCRIPT_FUNCTION(FnScat, "scat", 2, ArgText, ArgText);
float FnScat::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string a = TextArg(call->Arg(0), context);
    const std::string b = TextArg(call->Arg(1), context);
    // A script value is a float, so the joined text is returned as the id of the new VString.
    return cScriptObject::IdValue(new VString(a.c_str(), b.c_str()));
}

SCRIPT_FUNCTION(FnSsub, "ssub", 3, ArgText, ArgNumeric, ArgNumeric);
float FnSsub::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string s = TextArg(call->Arg(0), context);
    // The full int range only keeps the conversion defined. Negative or overlong positions and
    // counts go on to VString as they are, and NaN arrives as INT32_MIN.
    const int32_t start = ClampedInt(EvalArg(call->Arg(1), context), INT32_MIN, INT32_MAX);
    const int32_t count = ClampedInt(EvalArg(call->Arg(2), context), INT32_MIN, INT32_MAX);
    return cScriptObject::IdValue(new VString(s.c_str(), start, count));
}

SCRIPT_FUNCTION(FnSnum, "snum", 2, ArgNumeric, ArgNumeric);
float FnSnum::Call(const cExprNode* call, cScriptObject* context)
{
    const float x = EvalArg(call->Arg(0), context);
    const int decimals = ClampedInt(EvalArg(call->Arg(1), context), 0, kMaxDecimals);
    char buffer[128];
    // The longest result fits: the largest float has 39 integer digits, and with sign, point and
    // 20 decimals that makes 61 characters.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(x));
    return NewString(buffer);
}

SCRIPT_FUNCTION(FnSnumpad, "snumpad", 2, ArgNumeric, ArgNumeric);
float FnSnumpad::Call(const cExprNode* call, cScriptObject* context)
{
    const float x = EvalArg(call->Arg(0), context);
    const int width = ClampedInt(EvalArg(call->Arg(1), context), 0, kMaxWidth);
    // The truncation to an integer follows the processor's rule for values out of range.
    const double t = std::trunc(double(x));
    const int value = (t > -2147483649.0 && t < 2147483648.0) ? int(t) : INT32_MIN;
    char buffer[128];
    // The width is a minimum and counts the sign: 7 at width 3 gives "007", -7 gives "-07", and
    // 12345 is printed whole.
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return NewString(buffer);
}

SCRIPT_FUNCTION(FnScmp, "scmp", 2, ArgText, ArgText);
float FnScmp::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string a = TextArg(call->Arg(0), context);
    const std::string b = TextArg(call->Arg(1), context);
    // Bytes compare as unsigned, so codes above 127 sort after ASCII, and case counts. Only the
    // common length is compared; an empty text leaves nothing to compare and gives 0.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1.0f : 1.0f;
    // With equal common parts the shorter text sorts first: "ab" against "abc" gives -1.
    if (a.size() == b.size())
        return 0.0f;
    return a.size() < b.size() ? -1.0f : 1.0f;
}

SCRIPT_FUNCTION(FnSicmp, "sicmp", 2, ArgText, ArgText);
float FnSicmp::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string a = TextArg(call->Arg(0), context);
    const std::string b = TextArg(call->Arg(1), context);
    // Passes on the value of StrICmp without reducing it to -1, 0 or 1 as FnScmp does.
    return float(StrICmp(a.c_str(), b.c_str()));
}

SCRIPT_FUNCTION(FnGetText, "getText", 1, ArgText);
float FnGetText::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string id = TextArg(call->Arg(0), context);
    // The argument is the key into the text table, not the text to show; each call makes a new
    // string value of the entry found.
    return NewString(TextTable.Find(id.c_str()));
}

void RegisterStringFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnSlen);
    REGISTER_SCRIPT_FUNCTION(FnScat);
    REGISTER_SCRIPT_FUNCTION(FnSsub);
    REGISTER_SCRIPT_FUNCTION(FnSnum);
    REGISTER_SCRIPT_FUNCTION(FnSnumpad);
    REGISTER_SCRIPT_FUNCTION(FnScmp);
    REGISTER_SCRIPT_FUNCTION(FnSicmp);
    REGISTER_SCRIPT_FUNCTION(FnGetText);
}
