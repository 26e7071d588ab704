#pragma once
// cScriptParser: compiles script expression text into a tree of cExprNodes. The text is cut into
// tokens; every operator and call token gets a priority of 100 per open parenthesis plus the operator's
// precedence, and the tree is built by splitting each token range at its lowest-priority token (the
// last one among equals, so two-sided operators associate to the left).
#include <cstdint>
#include <string>

struct cExprNode;
class cScript;

// Nesting limits: deeper text is a compile error instead of a stack overflow.
inline constexpr int32_t kMaxTreeDepth = 1000;
inline constexpr int32_t kMaxParenDepth = 1000;

class cScriptParser {
public:
    // Compiles text. script is the script being loaded (the context of the compile checks and hooks;
    // null from the console); fileName and line locate the text in messages. True with the tree (null
    // for an empty text) on success; false on an error, with whatever part of the tree was built.
    // Errors are logged with the file name and line.
    static bool Compile(const char* text, cExprNode*& out, cScript* script, const char* fileName, int32_t line);
    // The message of the last failed compilation ("" after a success or a failed compile check).
    static const std::string& LastError();
};
