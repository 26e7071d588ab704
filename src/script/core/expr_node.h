#pragma once
// cExprNode: one node of a compiled script expression. Operators hold their operands in Left and
// Right; a call's arguments are a chain of separator nodes hanging from its Left link, each holding
// its argument's tree in its Right link (the last separator has kind 6, the closing parenthesis).
#include <cstdint>
#include <string>

class cScriptFunction;
class cScriptObject;

enum ExprKind : int32_t {
    ExprBuilding = -1,
    ExprOperator = 0,
    ExprNumber = 1,
    ExprString = 2,
    ExprVariable = 3,
    ExprCall = 4,
    ExprSeparator = 5,
    ExprLastSeparator = 6,
    ExprThis = 7,
};

// Operator indexes (the order of the operator table decides matching).
enum ExprOperatorIndex : int32_t {
    OpSequence = 0,  // ;
    OpAssign = 1,  // :=
    OpAnd = 2,  // &
    OpOr = 3,  // |
    OpLessEqual = 4,  // <=
    OpGreaterEqual = 5,  // >=
    OpLess = 6,  // <
    OpGreater = 7,  // >
    OpNotEqual = 8,  // !=
    OpEqual = 9,  // =
    OpAdd = 10,  // +
    OpSubtract = 11,  // - (negation with a right operand only)
    OpMultiply = 12,  // *
    OpDivide = 13,  // /
    OpNot = 14,  // !
    OpMember = 15,  // :
    kOperatorCount = 16,
};

struct ExprOperatorInfo {
    const char* Text;
    int32_t Precedence;
    bool TwoSided;  // has a function with both operands
    bool RightOnly;  // has a function with a right operand only
};
extern const ExprOperatorInfo kOperators[kOperatorCount];

struct cExprNode;
// The evaluation routine of one node: chosen from the node's kind, operator and operands the first
// time the node is evaluated (a finished tree's shape no longer changes).
using ExprEvalFn = float (*)(const cExprNode* node, cScriptObject* context);

struct cExprNode {
    int32_t Kind = ExprBuilding;
    int32_t Priority = 0;
    int32_t Scope = 0;  // scope index for variables and `this`
    int32_t Operator = 0;  // operator index (kind 0)
    float Number = 0.0f;  // kind 1
    std::string Text;  // kind 2: the string; kind 3: the variable's name
    cScriptFunction* Function = nullptr;  // kind 4
    cExprNode* Parent = nullptr;
    cExprNode* Left = nullptr;
    cExprNode* Right = nullptr;
    int32_t Line = 0;  // source line of the token
    // Variables: the slot found in the last ScriptArgs read or written through this node, valid while
    // that object's variable generation equals CacheStamp.
    mutable uint64_t CacheStamp = 0;
    mutable float* CacheSlot = nullptr;
    mutable ExprEvalFn Eval = nullptr;

    int ArgCount() const;
    cExprNode* Arg(int i) const;

    static float Evaluate(const cExprNode* node, cScriptObject* context)
    {
        if (!node)
            return 0.0f;
        return (node->Eval ? node->Eval : BindEval(node))(node, context);
    }
    // Chooses and keeps the node's evaluation routine.
    static ExprEvalFn BindEval(const cExprNode* node);
};

// Frees a node, its texts and its subtrees.
void DestroyTree(cExprNode* node);
// Appends an argument to a call node: a new last separator (kind 6) after the last one, which becomes
// a comma (kind 5).
void AppendArg(cExprNode* call, cExprNode* argument);
cExprNode* MakeVariableNode(const char* name, int32_t priority);
cExprNode* MakeNumberNode(float value, int32_t priority);
// A call of the first registered function of that name (nullptr when none is registered).
cExprNode* MakeCallNode(const char* functionName, int32_t priority);

// Evaluates node, or gives 0.0 for a missing node.
float EvalArg(const cExprNode* node, cScriptObject* context);
// The text of a string argument: a literal's own text, else the text of the string value the node
// evaluates to, else the empty text.
std::string TextArg(const cExprNode* node, cScriptObject* context);
// The name carried by an argument node: a bare variable's name or a string literal's text ("" else).
const char* NameArg(const cExprNode* node);

// Evaluation nesting is bounded so that no script (events raising themselves, deep expressions) can
// overflow the stack; a deeper evaluation yields 0.0 and is logged once per outermost evaluation.
inline constexpr int32_t kMaxEvalDepth = 3000;
