// Evaluation of compiled expression trees. All values are 32-bit floats; logic operators
// short-circuit, ":" evaluates its right side in the object its left side names, and ":=" stores
// through SetVar in the context, a scope's current object or the object of a ":" access.
#include <cstring>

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

float EvalOperator(const cExprNode* n, cScriptObject* context)
{
    const cExprNode* l = n->Left;
    const cExprNode* r = n->Right;
    if (!r)
        return 0.0f;  // only a kept tree of a failed compilation has this shape
    if (!l) {
        if (n->Operator == OpSubtract)
            return -cExprNode::Evaluate(r, context);
        if (n->Operator == OpNot)
            return BoolValue(cExprNode::Evaluate(r, context) == 0.0f);
        return 0.0f;
    }
    switch (n->Operator) {
    case OpSequence: cExprNode::Evaluate(l, context); return cExprNode::Evaluate(r, context);
    case OpAssign: {
        const float v = cExprNode::Evaluate(r, context);
        return AssignTo(l, context, v);
    }
    case OpAnd:
        if (!IsTrue(cExprNode::Evaluate(l, context)))
            return 0.0f;
        return BoolValue(IsTrue(cExprNode::Evaluate(r, context)));
    case OpOr:
        if (IsTrue(cExprNode::Evaluate(l, context)))
            return 1.0f;
        return BoolValue(IsTrue(cExprNode::Evaluate(r, context)));
    case OpMember: {
        PushScope(context, 'C');
        bool fromScope = false;
        cScriptObject* o = MemberObject(l, context, fromScope);
        const float v = o ? cExprNode::Evaluate(r, o) : 0.0f;
        PopScope(context, 'C');
        return v;
    }
    default: break;
    }
    const float a = cExprNode::Evaluate(l, context);
    const float b = cExprNode::Evaluate(r, context);
    switch (n->Operator) {
    case OpLessEqual: return BoolValue(a <= b);
    case OpGreaterEqual: return BoolValue(a >= b);
    case OpLess: return BoolValue(a < b);
    case OpGreater: return BoolValue(a > b);
    case OpNotEqual: return BoolValue(!(a == b));
    case OpEqual: return BoolValue(a == b);
    case OpAdd: return a + b;
    case OpSubtract: return a - b;
    case OpMultiply: return a * b;
    case OpDivide: return Divide(a, b);
    default: return 0.0f;  // "!" has no two-sided form
    }
}

}  // namespace

float cExprNode::Evaluate(const cExprNode* n, cScriptObject* context)
{
    if (!n)
        return 0.0f;
    switch (n->Kind) {
    case ExprNumber: return n->Number;
    case ExprVariable: {
        cScriptObject* o = n->Scope ? ScopeObject(n->Scope) : context;
        if (!o)
            return 0.0f;
        float v = 0.0f;
        return ReadVariable(n, o, v) ? v : 0.0f;
    }
    case ExprOperator: {
        DepthScope depth;
        if (!depth.Ok)
            return 0.0f;
        return EvalOperator(n, context);
    }
    case ExprCall: {
        DepthScope depth;
        if (!depth.Ok || !n->Function)
            return 0.0f;
        return n->Function->Call(n, context);
    }
    case ExprString: return cScriptObject::IdValue(new VString(n->Text.c_str()));
    case ExprThis: return cScriptObject::IdValue(n->Scope ? ScopeObject(n->Scope) : context);
    default: return 0.0f;
    }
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
