/*
 * Holds the list of built-in script functions and answers which of them fits a call.
 * RegisterScriptFunctions fills the list family by family; after that FindScriptFunction gives the
 * first entry of a name, NextOverload steps to later ones, and SignatureAccepts tests an entry
 * against the call's argument nodes. The list is shared by these functions without a lock.
 */
#include "script/functions/script_function.h"

#include <algorithm>
#include <vector>

#include "basic/core/text.h"
#include "script/core/expr_node.h"
#include "script/functions/script_functions.h"

namespace {
std::vector<cScriptFunction*>& FunctionRegistry()
{
    // Created on first use, so registration does not depend on the order in which static objects
    // are set up.
    static std::vector<cScriptFunction*> functions;
    return functions;
}
}  // namespace

float cScriptFunction::Call(const cExprNode*, cScriptObject*) { return 0.0f; }

const int32_t* cScriptFunction::Signature() const
{
    static const int32_t empty[] = {0};
    return empty;
}

bool cScriptFunction::Validate(cExprNode*, cScript*) { return true; }
bool cScriptFunction::Compile(cExprNode*, cScript*) { return true; }

// A function object registered a second time (a family registered again from another place) is kept
// once: the overload walk goes from an entry to the next of the same name, and a second entry of the
// same object would send it round in a circle for ever.
void RegisterScriptFunction(cScriptFunction* function)
{
    auto& all = FunctionRegistry();
    if (!function || std::find(all.begin(), all.end(), function) != all.end())
        return;
    // Only the pointer is stored, so the function object must outlive the registry's use;
    // REGISTER_SCRIPT_FUNCTION provides a static instance for this.
    all.push_back(function);
}

cScriptFunction* FindScriptFunction(const char* name)
{
    if (!name)
        return nullptr;
    for (cScriptFunction* f : FunctionRegistry())
        if (StrICmp(f->Name(), name) == 0)
            return f;
    return nullptr;
}

cScriptFunction* NextOverload(const cScriptFunction* function)
{
    auto& all = FunctionRegistry();
    size_t i = 0;
    while (i < all.size() && all[i] != function)
        ++i;
    // Steps past the entry itself. For a function that is not in the list, i is already at the end
    // and the result is null.
    for (++i; i < all.size(); ++i)
        if (StrICmp(all[i]->Name(), function->Name()) == 0)
            return all[i];
    return nullptr;
}

bool MaskAdmits(int32_t mask, int32_t kind)
{
    // One shared bit is enough. ArgNumeric is 13 (1 + 4 + 8): it admits a number by 1, a variable
    // or `this` by 4 and a call by 8, but a string needs 2 and is refused.
    switch (kind) {
    case ExprNumber: return (mask & 1) != 0;
    case ExprString: return (mask & 2) != 0;
    case ExprVariable: return (mask & 6) != 0;
    case ExprThis: return (mask & 4) != 0;
    case ExprOperator:
    case ExprCall: return (mask & 10) != 0;
    default: return false;
    }
}

bool SignatureAccepts(const int32_t* signature, const cExprNode* call)
{
    const int count = call->ArgCount();
    if (signature[0] == ArgsAny)
        return true;
    if (signature[0] == ArgsEven)
        return count % 2 == 0;
    if (signature[0] != count)
        return false;
    int i = 0;
    // Arguments hang on a chain of Left links, each with its expression in Right. The count is
    // compared first because the signature holds only that many masks.
    for (const cExprNode* s = call->Left; s; s = s->Left, ++i)
        if (!s->Right || !MaskAdmits(signature[1 + i], s->Right->Kind))
            return false;
    return true;
}

void RegisterScriptFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFlowFunctions();
    RegisterMathFunctions();
    RegisterStringFunctions();
    RegisterVectorFunctions();
    RegisterColorFunctions();
}
