/*
 * Turns script text into an expression tree in three passes held by one Compilation object. Run
 * first cuts the text into a flat token list, where parentheses survive only as a priority level,
 * then Build splits token ranges recursively into linked nodes, and finally SetParents and Check
 * walk the result. Tokens are themselves the tree nodes: those linked into the tree pass to the
 * caller through out, even on failure, and the destructor frees the others. The first error is
 * logged and kept in one text shared by successive compilations.
 */
#include "script/core/script_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"

// A node's Operator is an index into this table, and ReadToken takes the first text that matches.
// A longer operator must therefore stand before its own prefix: "<=" before "<", ":=" before ":",
// "!=" before "!". The columns are text, precedence, whether it takes two sides, and whether it
// may stand with a right side only.
const ExprOperatorInfo kOperators[kOperatorCount] = {
    {";", 1, true, false},   {":=", 2, true, false},  {"&", 3, true, false},  {"|", 3, true, false},
    {"<=", 10, true, false}, {">=", 10, true, false}, {"<", 10, true, false}, {">", 10, true, false},
    {"!=", 10, true, false}, {"=", 10, true, false},  {"+", 20, true, false}, {"-", 20, true, true},
    {"*", 30, true, false},  {"/", 30, true, false},  {"!", 40, false, true}, {":", 50, true, false},
};

namespace {

std::string& LastErrorText()
{
    static std::string text;
    return text;
}

// The test for 0 is needed because strchr also finds the terminating zero, which would make the
// end of the text a delimiter. Quotes and "." are not delimiters, so they stay inside a word.
bool IsDelimiter(char c) { return c != 0 && std::strchr("<>=!/*&|+-,():;", c) != nullptr; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One compilation's state.
class Compilation {
public:
    Compilation(const char* text, const char* fileName, int32_t line)
        : Text(text ? text : ""), FileName(fileName ? fileName : ""), Line(line)
    { }
    // A token gets children only after MarkUsed, so destroying an unused one cannot take nodes of
    // the returned tree with it. Code that links a token must mark it, or the caller's tree would
    // point to freed memory.
    ~Compilation()
    {
        // Tokens that did not end up in the tree are freed here.
        for (cExprNode* n : Tokens)
            if (n && !Used(n))
                DestroyTree(n);
    }

    bool Run(cExprNode*& out, cScript* script);

private:
    bool ReadToken();
    bool OperandMayStand() const;
    cExprNode* NewToken(int32_t kind, int32_t priority);
    cExprNode* Build(size_t first, size_t last, int32_t depth);
    cExprNode* BuildCall(size_t root, size_t last, int32_t depth);
    cExprNode* BuildSequence(size_t first, size_t last, size_t root, int32_t depth);
    void Error(const char* message);
    bool Check(cExprNode* node, cScript* context, int32_t depth);
    void MarkUsed(cExprNode* n) { UsedNodes.insert(n); }
    bool Used(cExprNode* n) const { return UsedNodes.count(n) != 0; }

    // Borrowed, not copied: the caller's text must stay alive while Run works.
    const char* Text;
    size_t Pos = 0;
    std::string FileName;
    int32_t Line;
    bool Failed = false;
    // Equals the size of CallParens: both change together at each parenthesis, so
    // CallParens.back() may be read whenever this is above 0.
    int32_t Depth = 0;
    std::vector<cExprNode*> Tokens;
    std::vector<bool> CallParens;  // open parentheses: true for a call's
    std::unordered_set<cExprNode*> UsedNodes;  // tokens linked into the tree
};

void Compilation::Error(const char* message)
{
    // Later errors are usually consequences of the first, so only the first is logged and kept.
    // Failed alone is enough to make Run return false.
    if (!Failed) {
        LastErrorText() = message;
        LogPrint("Script error in %s, line %d: %s", FileName.empty() ? "(text)" : FileName.c_str(), Line, message);
    }
    Failed = true;
}

cExprNode* Compilation::NewToken(int32_t kind, int32_t priority)
{
    auto* n = new cExprNode;
    n->Kind = kind;
    n->Priority = priority;
    n->Line = Line;
    return n;
}

// Tells a sign from a subtraction by the token before it: in "a -1" the "-" follows a variable and
// is an operator, in "a * -1" it follows an operator and joins the number. Grouping parentheses
// leave no token, so "(a) -1" is judged by a.
bool Compilation::OperandMayStand() const
{
    if (Tokens.empty())
        return true;
    const int32_t k = Tokens.back()->Kind;
    return !(k == ExprNumber || k == ExprString || k == ExprVariable || k == ExprLastSeparator);
}

// Adds at most one token. True means a token was added or the text ended; false means Error was
// called. White space and grouping parentheses are consumed in the loop, the latter only changing
// Depth and so the priority of what they enclose.
bool Compilation::ReadToken()
{
    for (;;) {
        while (Text[Pos] && IsSpace(Text[Pos])) {
            if (Text[Pos] == '\n')
                ++Line;
            ++Pos;
        }
        const char c = Text[Pos];
        if (!c)
            return true;
        if (c == '(') {
            if (Depth >= kMaxParenDepth) {
                Error("Expression nests too deep");
                return false;
            }
            ++Depth;
            CallParens.push_back(false);
            ++Pos;
            continue;
        }
        if (c == ')') {
            if (Depth > 0 && !CallParens.back()) {
                --Depth;
                CallParens.pop_back();
                ++Pos;
                continue;
            }
            if (Depth > 0) {
                // Made before Depth drops, so it has the same priority as its call token, which
                // was made after Depth rose. BuildCall pairs the two by that equality.
                Tokens.push_back(NewToken(ExprLastSeparator, 100 * Depth));
                --Depth;
                CallParens.pop_back();
                ++Pos;
                return true;
            }
            Error("Unmatched parenthesis");
            return false;
        }
        break;
    }
    const char c = Text[Pos];
    const bool operand = OperandMayStand();

    // A number: an optional "-", then a run of digits with at most one ".".
    if (operand) {
        // The sign counts only when digits follow directly: "-5" is one number, while "-x" and "-
        // 5" find no digits here and leave the "-" to the operator table.
        size_t p = Pos + (c == '-' ? 1 : 0);
        size_t end = p;
        int digits = 0, dots = 0;
        while (Text[end] && !IsSpace(Text[end]) && !IsDelimiter(Text[end])) {
            if (IsDigit(Text[end]))
                ++digits;
            else if (Text[end] == '.')
                ++dots;
            else
                break;
            ++end;
        }
        const bool runEnds = !Text[end] || IsSpace(Text[end]) || IsDelimiter(Text[end]);
        // The run must end at white space, a delimiter or the end of the text. "2e5" stops at the
        // letter and "1.2.3" has two points, so both go on to the word reading below.
        if (digits > 0 && dots <= 1 && runEnds) {
            const std::string number(Text + Pos, end - Pos);
            cExprNode* n = NewToken(ExprNumber, 100 * Depth);
            n->Number = std::strtof(number.c_str(), nullptr);
            Tokens.push_back(n);
            Pos = end;
            return true;
        }
    }

    if (c == ',') {
        // Only the innermost parenthesis counts: "f(a, b)" is accepted, but in "f((a, b))" the
        // comma stands in a grouping parenthesis and is an error.
        if (CallParens.empty() || !CallParens.back()) {
            Error("Unexpected separator: not in function call");
            return false;
        }
        Tokens.push_back(NewToken(ExprSeparator, 100 * Depth));
        ++Pos;
        return true;
    }

    for (int32_t i = 0; i < kOperatorCount; ++i) {
        const size_t len = std::strlen(kOperators[i].Text);
        if (std::strncmp(Text + Pos, kOperators[i].Text, len) == 0) {
            // The step of 100 per level exceeds the highest precedence, 50, so an operator in
            // deeper parentheses always binds tighter. In "2*(3+4)" the "*" gets 30 and the "+"
            // 120, which makes "*" the root.
            cExprNode* n = NewToken(ExprOperator, 100 * Depth + kOperators[i].Precedence);
            n->Operator = i;
            Tokens.push_back(n);
            Pos += len;
            return true;
        }
    }

    // A word: a run of characters up to white space or a delimiter; a quote makes it no word.
    size_t end = Pos;
    bool quote = false;
    while (Text[end] && !IsSpace(Text[end]) && !IsDelimiter(Text[end])) {
        quote = quote || Text[end] == '"' || Text[end] == '\'';
        ++end;
    }
    const std::string word(Text + Pos, end - Pos);
    if (!word.empty() && !quote) {
        size_t after = end;
        while (Text[after] && IsSpace(Text[after]))
            ++after;
        if (Text[after] == '(') {
            if (cScriptFunction* f = FindScriptFunction(word.c_str())) {
                if (Depth >= kMaxParenDepth) {
                    Error("Expression nests too deep");
                    return false;
                }
                // The lookahead to "(" did not count lines. They are counted here because Pos now
                // jumps past that white space; when no call is made, the next ReadToken counts
                // them.
                for (size_t p = end; p < after; ++p)
                    if (Text[p] == '\n')
                        ++Line;
                // Raised before the token is made, so the call shares the level of its arguments.
                // In "f(a+b)" the call gets 100 and the "+" 120, so the call becomes the root; in
                // "f(a)+1" the "+" gets 20 and wins.
                ++Depth;
                CallParens.push_back(true);
                cExprNode* n = NewToken(ExprCall, 100 * Depth);
                n->Function = f;
                n->Text = word;
                Tokens.push_back(n);
                Pos = after + 1;
                return true;
            }
            // Reading goes on after this error. Failed is already set, so the compilation ends in
            // failure whatever the rest of the text holds.
            Error("Undefined function");
        }
    }
    if (!word.empty() && !quote && operand) {
        if (word[0] == '#') {
            float value = 0.0f;
            // The constant's value is put into the tree as a plain number, so the name is gone
            // after compilation.
            if (!Constants::Find(word.c_str() + 1, value)) {
                Error("Constant not defined");
                return false;
            }
            cExprNode* n = NewToken(ExprNumber, 100 * Depth);
            n->Number = value;
            Tokens.push_back(n);
            Pos = end;
            return true;
        }
        int32_t scope = 0;
        std::string name = word;
        // "E.x" becomes name "x" in scope E. A letter that ScopeIndexOf does not know is no
        // prefix: "X.y" stays whole as the name, with scope 0.
        if (word.size() >= 2 && word[1] == '.' && ScopeIndexOf(word[0]) != ScopeNone) {
            scope = ScopeIndexOf(word[0]);
            name = word.substr(2);
        }
        cExprNode* n = NewToken(StrICmp(name.c_str(), "this") == 0 ? ExprThis : ExprVariable, 100 * Depth);
        n->Scope = scope;
        n->Text = name;
        Tokens.push_back(n);
        Pos = end;
        return true;
    }
    if (operand && (c == '"' || c == '\'')) {
        size_t p = Pos + 1;
        std::string text;
        // Only the same quote character closes the string, so the other kind may stand inside it.
        // There are no escapes, and line breaks are kept in the text.
        while (Text[p] && Text[p] != c) {
            if (Text[p] == '\n')
                ++Line;
            text += Text[p++];
        }
        if (Text[p] == c) {
            ++p;
        } else {
            // No closing quote: the string takes the rest of the word.
            p = Pos + 1;
            text.clear();
            while (Text[p] && !IsSpace(Text[p]) && !IsDelimiter(Text[p]))
                text += Text[p++];
        }
        cExprNode* n = NewToken(ExprString, 100 * Depth);
        n->Text = std::move(text);
        Tokens.push_back(n);
        Pos = p;
        return true;
    }
    Error("Bad token");
    return false;
}

// Builds the tree of the tokens first to last, both included, and returns its root, or null after
// an error. The range must not be empty. Recursion is bounded by depth, since each operand range
// is built by a further call.
cExprNode* Compilation::Build(size_t first, size_t last, int32_t depth)
{
    if (depth > kMaxTreeDepth) {
        Error("Expression nests too deep");
        return nullptr;
    }
    if (first == last) {
        MarkUsed(Tokens[first]);
        return Tokens[first];
    }
    // The skipped tokens are never marked used, so the destructor frees them.
    while (last > first && Tokens[last]->Kind == ExprOperator && Tokens[last]->Operator == OpSequence)
        --last;  // a trailing ";" is ignored
    if (first == last) {
        MarkUsed(Tokens[first]);
        return Tokens[first];
    }
    size_t root = SIZE_MAX;
    for (size_t i = first; i <= last; ++i) {
        const cExprNode* t = Tokens[i];
        if (t->Kind != ExprOperator && t->Kind != ExprCall)
            continue;
        // "<=" makes the last of equals the root: in "a-b-c" both "-" have 20, the second is
        // taken, and the result is (a-b)-c. With "<" it would become a-(b-c).
        if (root == SIZE_MAX || t->Priority <= Tokens[root]->Priority)
            root = i;
    }
    if (root == SIZE_MAX) {
        Error("Bad syntax near here");
        return nullptr;
    }
    cExprNode* node = Tokens[root];
    if (node->Kind == ExprCall)
        return BuildCall(root, last, depth);
    if (node->Operator == OpSequence)
        return BuildSequence(first, last, root, depth);
    MarkUsed(node);
    if (root > first)
        node->Left = Build(first, root - 1, depth + 1);
    if (root < last)
        node->Right = Build(root + 1, last, depth + 1);
    const ExprOperatorInfo& op = kOperators[node->Operator];
    // Both sides need TwoSided, a right side alone needs RightOnly. "-" has both flags, so "a-b"
    // and "-x" pass; "!" passes only with nothing on its left.
    const bool shapeOk = (node->Left && node->Right && op.TwoSided) || (!node->Left && node->Right && op.RightOnly);
    if (!shapeOk)
        Error("Operator needs two sides");
    return node;
}

// A statement list: the ";" tokens of the lowest priority chain their statements to the left
// (((s1; s2); s3); s4). The chain is built in a loop, in the order the splitting would build it, so
// that a list of any length takes no stack; each statement nests one level below the list.
cExprNode* Compilation::BuildSequence(size_t first, size_t last, size_t root, int32_t depth)
{
    // For "a; b; c" the tokens are numbered 0 to 4 and root is 3. The links collected are {3, 4}
    // and {1, 2}; the leftmost statement a is built first, then the links are closed in reverse,
    // giving (a; b) and then ((a; b); c).
    const int32_t priority = Tokens[root]->Priority;
    // The other ";" tokens of this priority, nearest to the root first. No token in the range has a
    // lower priority, so each is the root of the range left of the one after it.
    std::vector<size_t> below;
    for (size_t i = first; i < root; ++i) {
        const cExprNode* t = Tokens[i];
        if (t->Kind == ExprOperator && t->Priority == priority)
            below.push_back(i);
    }
    struct Link {
        size_t At;  // the ";" token
        size_t End;  // the last token of its right statement's range
    };
    std::vector<Link> links{{root, last}};
    for (;;) {
        const size_t at = links.back().At;
        if (at == first)
            break;
        size_t end = at - 1;
        while (end > first && Tokens[end]->Kind == ExprOperator && Tokens[end]->Operator == OpSequence)
            --end;  // a trailing ";" is ignored
        // Drops the ";" tokens that the loop above skipped as trailing, so that in "a;; b" the
        // first ";" does not become a link of its own.
        while (!below.empty() && below.back() > end)
            below.pop_back();
        if (end == first || below.empty())
            break;
        links.push_back({below.back(), end});
        below.pop_back();
    }
    const size_t bottom = links.back().At;
    cExprNode* left = bottom > first ? Build(first, bottom - 1, depth + 1) : nullptr;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        cExprNode* node = Tokens[link->At];
        MarkUsed(node);
        node->Left = left;
        if (link->At < link->End)
            node->Right = Build(link->At + 1, link->End, depth + 1);
        if (!node->Left || !node->Right)
            Error("Operator needs two sides");
        left = node;
    }
    return left;
}

// Arguments hang from a chain of separator nodes: the call's Left is the first separator, each
// separator's Right is its argument and its Left the next separator. On an error the partly built
// call is still returned, so its nodes stay reachable from the tree.
cExprNode* Compilation::BuildCall(size_t root, size_t last, int32_t depth)
{
    cExprNode* call = Tokens[root];
    MarkUsed(call);
    std::vector<cExprNode*> separators;
    size_t start = root + 1;
    bool closed = false;
    bool ok = true;
    while (!closed) {
        size_t sep = SIZE_MAX;
        for (size_t i = start; i <= last && i < Tokens.size(); ++i) {
            const cExprNode* t = Tokens[i];
            // The equal priority skips the separators of nested calls: in "f(g(a, b), c)" those of
            // g have 200 and those of f 100.
            if ((t->Kind == ExprSeparator || t->Kind == ExprLastSeparator) && t->Priority == call->Priority) {
                sep = i;
                break;
            }
        }
        if (sep == SIZE_MAX || start > last + 1) {
            Error("Function call: missing closing parenthesis");
            ok = false;
            break;
        }
        cExprNode* separator = Tokens[sep];
        // In "f()" the closing separator follows the call directly, so there is no argument and
        // nothing is linked; that separator is left to the destructor.
        if (sep > start) {
            cExprNode* argument = Build(start, sep - 1, depth + 1);
            if (!argument)
                ok = false;
            MarkUsed(separator);
            separator->Right = argument;
            separators.push_back(separator);
        }
        closed = separator->Kind == ExprLastSeparator;
        start = sep + 1;
    }
    // An operator of an outer level would have been chosen as root instead of the call, so tokens
    // left here, as in "f(a) (+b)", connect to nothing.
    if (closed && start <= last) {
        Error("Bad syntax near here");
        ok = false;
    }
    // Link the separators first so that the signature test sees the arguments.
    cExprNode* previous = call;
    for (cExprNode* s : separators) {
        previous->Left = s;
        s->Left = nullptr;
        previous = s;
    }
    if (!ok)
        return call;
    // The first overload that accepts the arguments wins, so the order given by NextOverload
    // matters where signatures overlap.
    for (cScriptFunction* f = call->Function; f; f = NextOverload(f))
        if (SignatureAccepts(f->Signature(), call)) {
            call->Function = f;
            return call;
        }
    char message[160];
    const int32_t* sig = call->Function->Signature();
    const int passed = call->ArgCount();
    int bad = 1;
    // No overload matched, so call->Function is still the first one, and the message describes its
    // signature: sig[0] is the parameter count, followed by one mask per parameter. When only the
    // count is wrong, bad stays 1.
    if (sig[0] >= 0)
        for (int i = 0; i < passed && i < sig[0]; ++i)
            if (!MaskAdmits(sig[1 + i], call->Arg(i)->Kind)) {
                bad = i + 1;
                break;
            }
    std::snprintf(message, sizeof message, "Parameter %u: type mismatch. Function needs %u parameters and %u passed.",
                  unsigned(bad), unsigned(sig[0] < 0 ? 0 : sig[0]), unsigned(passed));
    Error(message);
    return call;
}

void SetParents(cExprNode* node, cExprNode* parent, int32_t depth)
{
    // Separator chains and statement lists hang from Left and grow with the argument or statement
    // count, not the nesting: walk them in a loop; only Right links add to the depth.
    while (node && depth <= kMaxTreeDepth + 8) {
        node->Parent = parent;
        if (node->Right)
            SetParents(node->Right, node, depth + 1);
        parent = node;
        node = node->Left;
    }
}

// Requires both children, which lets Check follow Left and Right of a link without null tests.
bool IsSequenceLink(const cExprNode* n)
{
    return n && n->Kind == ExprOperator && n->Operator == OpSequence && n->Left && n->Right;
}

// Accepts a variable, or a member access whose right side is itself a target. Numbers, calls and
// the like are refused; a null left side is refused too.
bool IsAssignTarget(const cExprNode* n)
{
    if (!n)
        return false;
    if (n->Kind == ExprVariable)
        return true;
    return n->Kind == ExprOperator && n->Operator == OpMember && IsAssignTarget(n->Right);
}

// Visits a node before its children, and Left before Right, so calls are validated in text order.
// A false result sets no error message. Left is followed by recursion and Right by the loop; both
// add to depth.
bool Compilation::Check(cExprNode* node, cScript* context, int32_t depth)
{
    while (node) {
        if (depth > kMaxTreeDepth + 16)
            return false;
        if (IsSequenceLink(node)) {
            // A statement list: its statements in order, each one level down, without recursing
            // along the chain.
            std::vector<cExprNode*> chain;
            for (cExprNode* n = node; IsSequenceLink(n); n = n->Left)
                chain.push_back(n);
            // The chain runs from the outermost link inward, so its back holds the first
            // statement. For "a; b; c" this checks a, the loop below checks b, and node then moves
            // on to c.
            if (!Check(chain.back()->Left, context, depth + 1))
                return false;
            for (size_t i = chain.size() - 1; i > 0; --i)
                if (!Check(chain[i]->Right, context, depth + 1))
                    return false;
            node = node->Right;
            ++depth;
            continue;
        }
        if (node->Kind == ExprOperator) {
            if (node->Operator == OpAssign && !IsAssignTarget(node->Left))
                return false;
            if (node->Operator == OpMember)
                context = nullptr;
        } else if (node->Kind == ExprCall) {
            if (!node->Function->Validate(node, context))
                return false;
            if (node->Function->HasCompileHook()) {
                if (!node->Function->Compile(node, context))
                    return false;
                // The hook receives the node itself and may have altered it, so the signature
                // accepted in BuildCall is tested again.
                if (!SignatureAccepts(node->Function->Signature(), node))
                    return false;
            }
        }
        if (node->Left && !Check(node->Left, context, depth + 1))
            return false;
        node = node->Right;
        ++depth;
    }
    return true;
}

// Parents are set before Check, so the Validate and Compile steps of functions see a fully linked
// tree.
bool Compilation::Run(cExprNode*& out, cScript* script)
{
    out = nullptr;
    LastErrorText().clear();
    while (Text[Pos]) {
        const size_t before = Tokens.size();
        if (!ReadToken())
            break;
        // ReadToken also succeeds without a token when only white space or grouping parentheses
        // were left.
        if (Tokens.size() == before && !Text[Pos])
            break;
    }
    const bool textLeft = Text[Pos] != 0;
    // The tree is built even after a failed read, from the tokens read so far, so out may be set
    // although the result is false.
    if (!Tokens.empty())
        out = Build(0, Tokens.size() - 1, 0);
    if (textLeft || Failed)
        return false;
    if (!out)
        return true;
    SetParents(out, nullptr, 0);
    return Check(out, script, 0);
}

}  // namespace

bool cScriptParser::Compile(const char* text, cExprNode*& out, cScript* script, const char* fileName, int32_t line)
{
    Compilation c(text, fileName, line);
    return c.Run(out, script);
}

// Refers to the shared text itself: the next Compile clears it, so a caller that needs the message
// longer must copy it.
const std::string& cScriptParser::LastError() { return LastErrorText(); }
