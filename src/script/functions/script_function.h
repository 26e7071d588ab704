#pragma once
// cScriptFunction: a built-in script function. Each registered function is one static instance of its
// own derived class; the registry is one list in registration order, which decides which of several
// same-named functions (overloads) is tried first when a call is compiled.
#include <cstdint>

struct cExprNode;
class cScript;
class cScriptObject;

// Argument type masks, tested at compile time against the kind of the argument's node.
enum ArgMask : int32_t {
    ArgText = 2,  // anything but a number literal or `this`
    ArgName = 4,  // a bare variable name or `this`
    ArgNotLiteral = 12,
    ArgNumeric = 13,  // anything but a string literal
    ArgAny = 15,
};
// Signature counts.
inline constexpr int32_t ArgsAny = -1;
inline constexpr int32_t ArgsEven = -2;

class cScriptFunction {
public:
    virtual ~cScriptFunction() = default;
    virtual float Call(const cExprNode* call, cScriptObject* context);
    // The signature: first the count, then one mask per argument.
    virtual const int32_t* Signature() const;
    virtual const char* Name() const { return "skip"; }
    virtual bool Validate(cExprNode* call, cScript* script);
    virtual bool HasCompileHook() const { return false; }
    virtual bool Compile(cExprNode* call, cScript* script);
};

// Appends a function to the registry (start-up only).
void RegisterScriptFunction(cScriptFunction* function);
// The first registered function of that name (case-insensitive), or null.
cScriptFunction* FindScriptFunction(const char* name);
// The next registered function after this one with the same name, or null.
cScriptFunction* NextOverload(const cScriptFunction* function);
// True when the signature admits the call's argument nodes.
bool SignatureAccepts(const int32_t* signature, const cExprNode* call);
// Registers every built-in family in its fixed order, once (later calls do nothing).
void RegisterScriptFunctions();
// The loop bodies one outermost event (or one outermost "while") may run in all before its loop is
// stopped; 0 or less sets the default back. A fuzzing run sets a small budget, so that an endless
// loop costs it little.
inline constexpr int64_t ScriptLoopBudgetDefault = 10000000;
void SetScriptLoopBudget(int64_t steps);

// Whether an argument node of this kind is admitted by the mask.
bool MaskAdmits(int32_t mask, int32_t nodeKind);

// Declares a registered function class Fn<Tag> with its name and signature; the body is its Call.
#define SCRIPT_FUNCTION(CLASS, NAME, ...)                                                                              \
    class CLASS final : public cScriptFunction {                                                                       \
    public:                                                                                                            \
        float Call(const cExprNode* call, cScriptObject* context) override;                                            \
        const int32_t* Signature() const override                                                                      \
        {                                                                                                              \
            static const int32_t signature[] = {__VA_ARGS__};                                                          \
            return signature;                                                                                          \
        }                                                                                                              \
        const char* Name() const override { return NAME; }                                                             \
    }

// Registers one static instance of a function class.
#define REGISTER_SCRIPT_FUNCTION(CLASS)                                                                                \
    do {                                                                                                               \
        static CLASS instance;                                                                                         \
        RegisterScriptFunction(&instance);                                                                             \
    } while (0)
