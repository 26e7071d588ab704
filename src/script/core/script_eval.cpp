// Evaluation of compiled expression trees. All values are 32-bit floats; logic operators
// short-circuit, ":" evaluates its right side in the object its left side names, and ":=" stores
// through SetVar in the context, a scope's current object or the object of a ":" access.
#include <cstring>
#include <vector>

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"

namespace {

// The variable of a node in an object: through the node's slot cache for ScriptArgs objects.
bool ReadVariable(const cExprNode* n, cScriptObject* o, float& value)
{
    const uint64_t stamp = o->VarStamp();
    if (!stamp)
        return o->GetVar(n->Text.c_str(), value);
    if (n->CacheStamp != stamp) {
        float* slot = static_cast<ScriptArgs*>(o)->FindSlot(n->Text);
        if (!slot)
            return false;
        n->CacheStamp = stamp;
        n->CacheSlot = slot;
    }
    value = *n->CacheSlot;
    return true;
}

void WriteVariable(const cExprNode* n, cScriptObject* o, float value)
{
    const uint64_t stamp = o->VarStamp();
    if (!stamp) {
        o->SetVar(n->Text.c_str(), value);
        return;
    }
    if (n->CacheStamp != stamp) {
        n->CacheSlot = static_cast<ScriptArgs*>(o)->MakeSlot(n->Text);
        n->CacheStamp = stamp;
    }
    *n->CacheSlot = value;
}

int32_t EvalDepth = 0;
bool DepthReported = false;

struct DepthScope {
    bool Ok;
    DepthScope()
    {
        Ok = ++EvalDepth <= kMaxEvalDepth;
        if (!Ok && !DepthReported) {
            DepthReported = true;
            LogPrint("Script evaluation nests deeper than %d levels: the inner part yields 0", kMaxEvalDepth);
        }
    }
    ~DepthScope()
    {
        if (--EvalDepth == 0)
            DepthReported = false;
    }
};

// The object a ":" left side names: a one-letter scope name whose scope has a current object, else
// the object the left side's value refers to. fromScope tells which.
cScriptObject* MemberObject(const cExprNode* left, cScriptObject* context, bool& fromScope)
{
    fromScope = false;
    if (left && left->Kind == ExprVariable && left->Text.size() == 1) {
        const int32_t index = ScopeIndexOf(left->Text[0]);
        if (cScriptObject* o = ScopeObject(index)) {
            fromScope = true;
            return o;
        }
    }
    return cScriptObject::FromValue(cExprNode::Evaluate(left, context));
}

// Assigns v to target in object; returns the value of the assignment.
float AssignTo(const cExprNode* target, cScriptObject* object, float v)
{
    if (!target)
        return 0.0f;
    if (target->Kind == ExprVariable) {
        cScriptObject* o = target->Scope ? ScopeObject(target->Scope) : object;
        if (o)
            WriteVariable(target, o, v);
        return v;
    }
    if (target->Kind == ExprOperator && target->Operator == OpMember) {
        bool fromScope = false;
        cScriptObject* o = MemberObject(target->Left, object, fromScope);
        if (!o)
            return 0.0f;
        AssignTo(target->Right, o, v);
        return fromScope ? 0.0f : v;
    }
    return 0.0f;
}

float Divide(float a, float b)
{
    if (b != 0.0f)
        return a / b;
    if (a > 0.0f)
        return kLargestFloat;
    if (a == 0.0f)
        return 0.0f;
    return -kLargestFloat;
}

// ---- evaluation routines -------------------------------------------------------------------------
// Each node kind, and each operator with each shape of operands, has a routine of its own, chosen
// once per node (cExprNode::BindEval): evaluation then runs no dispatch on kinds or operators. The
// results are those of evaluating the node by its kind and operator: 32-bit float arithmetic,
// short-circuit logic, the division rule above, the nesting bound on operators and calls.

float EvalNothing(const cExprNode*, cScriptObject*) { return 0.0f; }

float EvalNumber(const cExprNode* n, cScriptObject*) { return n->Number; }

[[gnu::always_inline]] inline float ReadVariableNode(const cExprNode* n, cScriptObject* context)
{
    cScriptObject* o = n->Scope ? ScopeObject(n->Scope) : context;
    if (!o)
        return 0.0f;
    // Objects whose variables are properties (universe entities) give their value while answering
    // false: the value is kept either way (it stays 0.0 when nothing was found).
    float v = 0.0f;
    ReadVariable(n, o, v);
    return v;
}

float EvalVariable(const cExprNode* n, cScriptObject* context) { return ReadVariableNode(n, context); }

float EvalString(const cExprNode* n, cScriptObject*) { return cScriptObject::IdValue(new VString(n->Text.c_str())); }

float EvalThis(const cExprNode* n, cScriptObject* context)
{
    return cScriptObject::IdValue(n->Scope ? ScopeObject(n->Scope) : context);
}

float EvalCall(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok || !n->Function)
        return 0.0f;
    return n->Function->Call(n, context);
}

// How an operand is read: by its own routine, or directly when it is a number or a variable of the
// context's scope.
enum OperandShape { OperandAny, OperandNumber, OperandVariable };

template <int Shape> [[gnu::always_inline]] inline float Operand(const cExprNode* n, cScriptObject* context)
{
    if constexpr (Shape == OperandNumber)
        return n->Number;
    else if constexpr (Shape == OperandVariable)
        return ReadVariableNode(n, context);
    else
        return n->Eval(n, context);  // bound with the operator (BindOperands)
}

template <int Op> [[gnu::always_inline]] inline float Apply(float a, float b)
{
    if constexpr (Op == OpLessEqual)
        return BoolValue(a <= b);
    else if constexpr (Op == OpGreaterEqual)
        return BoolValue(a >= b);
    else if constexpr (Op == OpLess)
        return BoolValue(a < b);
    else if constexpr (Op == OpGreater)
        return BoolValue(a > b);
    else if constexpr (Op == OpNotEqual)
        return BoolValue(!(a == b));
    else if constexpr (Op == OpEqual)
        return BoolValue(a == b);
    else if constexpr (Op == OpAdd)
        return a + b;
    else if constexpr (Op == OpSubtract)
        return a - b;
    else if constexpr (Op == OpMultiply)
        return a * b;
    else
        return Divide(a, b);
}

template <int Op, int Left, int Right> float EvalBinary(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    const float a = Operand<Left>(n->Left, context);
    const float b = Operand<Right>(n->Right, context);
    return Apply<Op>(a, b);
}

template <int Left, int Right> float EvalAnd(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    if (!IsTrue(Operand<Left>(n->Left, context)))
        return 0.0f;
    return BoolValue(IsTrue(Operand<Right>(n->Right, context)));
}

template <int Left, int Right> float EvalOr(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    if (IsTrue(Operand<Left>(n->Left, context)))
        return 1.0f;
    return BoolValue(IsTrue(Operand<Right>(n->Right, context)));
}

float EvalSequence(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    // A statement list is a chain (((s1; s2); s3); s4) along Left: find its first statement in a
    // loop, then run the statements in order, so that a list of any length takes no stack.
    constexpr size_t kInline = 32;
    const cExprNode* inlineLinks[kInline];
    std::vector<const cExprNode*> moreLinks;
    size_t count = 0;
    const cExprNode* link = n;
    for (;;) {
        if (count < kInline)
            inlineLinks[count] = link;
        else
            moreLinks.push_back(link);
        ++count;
        const cExprNode* next = link->Left;
        if (next->Kind != ExprOperator || next->Operator != OpSequence || !next->Left || !next->Right)
            break;
        link = next;
    }
    cExprNode::Evaluate(link->Left, context);
    float value = 0.0f;
    for (size_t i = count; i-- > 0;) {
        const cExprNode* at = i < kInline ? inlineLinks[i] : moreLinks[i - kInline];
        value = cExprNode::Evaluate(at->Right, context);
    }
    return value;
}

// ":=" to a variable of the context's scope: the value, stored through the variable's slot cache.
template <int Right> float EvalAssignVariable(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    const float v = Operand<Right>(n->Right, context);
    if (context)
        WriteVariable(n->Left, context, v);
    return v;
}

float EvalAssign(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    const float v = cExprNode::Evaluate(n->Right, context);
    return AssignTo(n->Left, context, v);
}

float EvalMember(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    PushScope(context, 'C');
    bool fromScope = false;
    cScriptObject* o = MemberObject(n->Left, context, fromScope);
    const float v = o ? cExprNode::Evaluate(n->Right, o) : 0.0f;
    PopScope(context, 'C');
    return v;
}

float EvalNegate(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    return -cExprNode::Evaluate(n->Right, context);
}

float EvalNot(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    return BoolValue(cExprNode::Evaluate(n->Right, context) == 0.0f);
}

// An operator with one operand that has no one-sided form evaluates to 0; one with two operands and
// no two-sided form evaluates both first (only a kept tree of a failed compilation has these shapes).
float EvalBadOperator(const cExprNode*, cScriptObject*)
{
    DepthScope depth;
    return 0.0f;
}

float EvalBadTwoSided(const cExprNode* n, cScriptObject* context)
{
    DepthScope depth;
    if (!depth.Ok)
        return 0.0f;
    cExprNode::Evaluate(n->Left, context);
    cExprNode::Evaluate(n->Right, context);
    return 0.0f;
}

int ShapeOf(const cExprNode* n)
{
    if (n->Kind == ExprNumber)
        return OperandNumber;
    if (n->Kind == ExprVariable && n->Scope == 0)
        return OperandVariable;
    return OperandAny;
}

// The routine of a two-operand node, instantiated for each shape of its operands; an operand read by
// its own routine has that routine bound first.
template <template <int, int> class Pick> ExprEvalFn BindOperands(const cExprNode* n)
{
    const int left = ShapeOf(n->Left), right = ShapeOf(n->Right);
    if (left == OperandAny && !n->Left->Eval)
        cExprNode::BindEval(n->Left);
    if (right == OperandAny && !n->Right->Eval)
        cExprNode::BindEval(n->Right);
    static constexpr ExprEvalFn table[3][3] = {
        {Pick<OperandAny, OperandAny>::Fn, Pick<OperandAny, OperandNumber>::Fn, Pick<OperandAny, OperandVariable>::Fn},
        {Pick<OperandNumber, OperandAny>::Fn, Pick<OperandNumber, OperandNumber>::Fn,
         Pick<OperandNumber, OperandVariable>::Fn},
        {Pick<OperandVariable, OperandAny>::Fn, Pick<OperandVariable, OperandNumber>::Fn,
         Pick<OperandVariable, OperandVariable>::Fn},
    };
    return table[left][right];
}

template <int Op> struct BinaryOf {
    template <int L, int R> struct Pick {
        static constexpr ExprEvalFn Fn = EvalBinary<Op, L, R>;
    };
};
template <int L, int R> struct AndOf {
    static constexpr ExprEvalFn Fn = EvalAnd<L, R>;
};
template <int L, int R> struct OrOf {
    static constexpr ExprEvalFn Fn = EvalOr<L, R>;
};

template <int Op> ExprEvalFn BindBinary(const cExprNode* n) { return BindOperands<BinaryOf<Op>::template Pick>(n); }

ExprEvalFn BindOperator(const cExprNode* n)
{
    if (!n->Right)
        return EvalNothing;  // only a kept tree of a failed compilation has this shape
    if (!n->Left) {
        if (n->Operator == OpSubtract)
            return EvalNegate;
        if (n->Operator == OpNot)
            return EvalNot;
        return EvalBadOperator;
    }
    switch (n->Operator) {
    case OpSequence: return EvalSequence;
    case OpAssign:
        if (n->Left->Kind == ExprVariable && n->Left->Scope == 0) {
            switch (ShapeOf(n->Right)) {
            case OperandNumber: return EvalAssignVariable<OperandNumber>;
            case OperandVariable: return EvalAssignVariable<OperandVariable>;
            default: cExprNode::BindEval(n->Right); return EvalAssignVariable<OperandAny>;
            }
        }
        return EvalAssign;
    case OpAnd: return BindOperands<AndOf>(n);
    case OpOr: return BindOperands<OrOf>(n);
    case OpMember: return EvalMember;
    case OpLessEqual: return BindBinary<OpLessEqual>(n);
    case OpGreaterEqual: return BindBinary<OpGreaterEqual>(n);
    case OpLess: return BindBinary<OpLess>(n);
    case OpGreater: return BindBinary<OpGreater>(n);
    case OpNotEqual: return BindBinary<OpNotEqual>(n);
    case OpEqual: return BindBinary<OpEqual>(n);
    case OpAdd: return BindBinary<OpAdd>(n);
    case OpSubtract: return BindBinary<OpSubtract>(n);
    case OpMultiply: return BindBinary<OpMultiply>(n);
    case OpDivide: return BindBinary<OpDivide>(n);
    default: return EvalBadTwoSided;  // "!" has no two-sided form
    }
}

}  // namespace

ExprEvalFn cExprNode::BindEval(const cExprNode* n)
{
    ExprEvalFn fn = EvalNothing;
    switch (n->Kind) {
    case ExprNumber: fn = EvalNumber; break;
    case ExprVariable: fn = EvalVariable; break;
    case ExprOperator: fn = BindOperator(n); break;
    case ExprCall: fn = EvalCall; break;
    case ExprString: fn = EvalString; break;
    case ExprThis: fn = EvalThis; break;
    default: break;
    }
    n->Eval = fn;
    return fn;
}

float EvalArg(const cExprNode* node, cScriptObject* context)
{
    return node ? cExprNode::Evaluate(node, context) : 0.0f;
}

std::string TextArg(const cExprNode* node, cScriptObject* context)
{
    if (!node)
        return std::string();
    if (node->Kind == ExprString)
        return node->Text;
    if (VString* s = ValueAs<VString>(cExprNode::Evaluate(node, context), VTypeString))
        return s->Value;
    return std::string();
}

const char* NameArg(const cExprNode* node)
{
    if (node && (node->Kind == ExprVariable || node->Kind == ExprString || node->Kind == ExprThis))
        return node->Text.c_str();
    return "";
}

// ---- node helpers --------------------------------------------------------------------------------

int cExprNode::ArgCount() const
{
    int count = 0;
    for (const cExprNode* s = Left; s; s = s->Left)
        ++count;
    return count;
}

cExprNode* cExprNode::Arg(int i) const
{
    if (i < 0)
        return nullptr;
    const cExprNode* s = Left;
    for (; s && i > 0; --i)
        s = s->Left;
    return s ? s->Right : nullptr;
}

void DestroyTree(cExprNode* node)
{
    // Separator chains and sequences can be long: walk Left in a loop and recurse on Right only.
    while (node) {
        DestroyTree(node->Right);
        cExprNode* next = node->Left;
        delete node;
        node = next;
    }
}

void AppendArg(cExprNode* call, cExprNode* argument)
{
    cExprNode* last = call;
    while (last->Left)
        last = last->Left;
    auto* s = new cExprNode;
    s->Kind = ExprLastSeparator;
    s->Priority = last->Priority;
    s->Line = call->Line;
    s->Right = argument;
    s->Parent = last;
    if (argument)
        argument->Parent = s;
    if (last != call)
        last->Kind = ExprSeparator;
    last->Left = s;
}

cExprNode* MakeVariableNode(const char* name, int32_t priority)
{
    auto* n = new cExprNode;
    n->Kind = ExprVariable;
    n->Priority = priority;
    n->Text = name ? name : "";
    return n;
}

cExprNode* MakeNumberNode(float value, int32_t priority)
{
    auto* n = new cExprNode;
    n->Kind = ExprNumber;
    n->Priority = priority;
    n->Number = value;
    return n;
}

cExprNode* MakeCallNode(const char* functionName, int32_t priority)
{
    cScriptFunction* f = FindScriptFunction(functionName);
    if (!f)
        return nullptr;
    auto* n = new cExprNode;
    n->Kind = ExprCall;
    n->Priority = priority;
    n->Function = f;
    n->Text = f->Name();
    return n;
}
