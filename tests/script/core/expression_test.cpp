// The expression language: tokens, precedence and the tree, evaluation, short-circuit logic,
// scopes and member access, assignment, division by zero and compile errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/files/constants.h"
#include "script/script_fixture.h"

namespace {

using namespace script_test;

// Pairs a script text with the one float its evaluation must give. Two tables share it: the single
// expressions just below and the statement lists near the end. Results are compared exactly, so
// the expected values must be ones a float holds or rounds to in the same way.
struct Case {
    const char* Text;
    float Value;
};

TEST(ScriptExpressions, ValuesFollowPrecedenceAndAssociativity)
{
    // Rows are chosen so that a wrong grouping changes the number: 8 - 2 - 1 gives 5 from the left
    // but would give 7 from the right, and !0 + 1 gives 2 only if ! binds before +. Others pin
    // lenient input: a missing closing parenthesis at the end is accepted, an unset variable reads
    // 0, and logic yields 0 or 1, so 0.5 & 3 is 1.
    const Case cases[] = {
        {"1 + 2 * 3", 7.0f},
        {"(1 + 2) * 3", 9.0f},
        {"8 - 2 - 1", 5.0f},
        {"16 / 4 / 2", 2.0f},
        {"-5 * 2", -10.0f},
        {"3 -5", -2.0f},
        {"-(2)", -2.0f},
        {"2 * (-3)", -6.0f},
        {"1 < 2 & 3 > 2", 1.0f},
        {"1 + 1 = 2", 1.0f},
        {"2 <= 2", 1.0f},
        {"2 >= 3", 0.0f},
        {"3 != 3", 0.0f},
        {"!0", 1.0f},
        {"!5", 0.0f},
        {"!0 + 1", 2.0f},
        {"0.5 & 3", 1.0f},
        {"0 | 0", 0.0f},
        {"1; 2; 3", 3.0f},
        {".5 + 7.", 7.5f},
        {"(1 + 2", 3.0f},
        {"1 / 0", 3.4028235e38f},
        {"-1 / 0", -3.4028235e38f},
        {"0 / 0", 0.0f},
        {"x", 0.0f},
        {"T.x", 0.0f},
        {"T.x := 5", 5.0f},
        {"5 probe(1)", 7.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.Text), c.Value) << c.Text;
}

TEST(ScriptExpressions, LogicShortCircuits)
{
    struct Probe {
        const char* Text;
        float Value;
        // How often probe() must run. The value alone cannot show short-circuiting: 2 | probe() is
        // 1 whether or not the right side is evaluated.
        int Calls;
    } cases[] = {
        {"0 & probe()", 0.0f, 0},       {"2 | probe()", 1.0f, 0},    {"1 & probe()", 1.0f, 1},
        {"0 | probe()", 1.0f, 1},       {"probe() = 7", 1.0f, 1},    {"if(0, probe(), 4)", 4.0f, 0},
        {"if(1, 3, probe())", 3.0f, 0}, {"if(0, probe())", 0.0f, 0},
    };
    for (const Probe& c : cases) {
        // The counter keeps its value between evaluations. Without this reset the fourth row would
        // see 2 calls instead of 1, as the third row has already made one.
        ProbeCalls = 0;
        EXPECT_EQ(Eval(c.Text), c.Value) << c.Text;
        EXPECT_EQ(ProbeCalls, c.Calls) << c.Text;
    }
}

TEST(ScriptExpressions, NanComparesUnequalToEverything)
{
    // The NaN goes in through a variable, so the operators meet it as an ordinary operand. It
    // equals nothing, itself included, which makes != the only comparison here that yields 1.
    ScriptArgs ctx;
    ctx.SetVar("n", std::nanf(""));
    EXPECT_EQ(Eval("n = n", &ctx), 0.0f);
    EXPECT_EQ(Eval("n != n", &ctx), 1.0f);
    EXPECT_EQ(Eval("n < 1", &ctx), 0.0f);
    EXPECT_EQ(Eval("n / 0", &ctx), -3.4028235e38f) << "a NaN over zero counts as not above zero";
}

TEST(ScriptExpressions, ObjectsCompareByReference)
{
    // Two separate objects that are both empty at first. The variable ob holds a reference to the
    // second, so this = ob can only be 0 if identity is compared.
    ScriptArgs ctx, other;
    ctx.SetVar("ob", cScriptObject::IdValue(&other));
    EXPECT_EQ(Eval("this = this", &ctx), 1.0f);
    EXPECT_EQ(Eval("this != this", &ctx), 0.0f);
    EXPECT_EQ(Eval("this = ob", &ctx), 0.0f);
    EXPECT_EQ(Eval("!this", &ctx), 0.0f);
    EXPECT_EQ(Eval("this", nullptr), 0.0f) << "no context, no object";
}

// Every operator reads its operands alike whether they are numbers, plain variables, scoped variables
// or sub-expressions: the same pair of values gives the same result in each form.
TEST(ScriptExpressions, OperatorsGiveTheSameResultForEveryFormOfOperand)
{
    struct Pair {
        float A, B;
    };
    // The zeros in second place reach each outcome of division by zero: 2 / 0 gives the largest
    // float, -2 / 0 its negative and 0 / 0 gives 0. The fractions are exact in binary, so printing
    // and parsing them loses nothing.
    const Pair pairs[] = {{3, 7}, {7, 3}, {5, 5}, {0, 4}, {-2, 0}, {2, 0}, {0, 0}, {-1.5f, 2.25f}};
    const char* ops[] = {"<=", ">=", "<", ">", "!=", "=", "+", "-", "*", "/", "&", "|"};
    // Computes the expected value in C++, independently of the script evaluator. Comparisons and
    // logic turn from bool into 0 or 1; the only operator left after the chain of tests is the
    // division.
    auto reference = [](const std::string& op, float a, float b) -> float {
        if (op == "<=")
            return a <= b;
        if (op == ">=")
            return a >= b;
        if (op == "<")
            return a < b;
        if (op == ">")
            return a > b;
        if (op == "!=")
            return a != b;
        if (op == "=")
            return a == b;
        if (op == "+")
            return a + b;
        if (op == "-")
            return a - b;
        if (op == "*")
            return a * b;
        if (op == "&")
            return a != 0 && b != 0;
        if (op == "|")
            return a != 0 || b != 0;
        if (b != 0)
            return a / b;
        return a > 0 ? 3.4028235e38f : a == 0 ? 0.0f : -3.4028235e38f;
    };
    // The parentheses keep a minus sign with its number, since an operator directly followed by a
    // sign, as in a * -b, does not compile.
    auto number = [](float v) { return "(" + std::to_string(v) + ")"; };
    for (const Pair& p : pairs)
        for (const char* op : ops) {
            // Both objects hold the same pair, so a and E.a must read alike. They are made anew
            // for each operator, so the r stored by one round cannot reach the next.
            ScriptArgs ctx, event;
            ctx.SetVar("a", p.A);
            ctx.SetVar("b", p.B);
            event.SetVar("a", p.A);
            event.SetVar("b", p.B);
            PushScope(&event, 'E');
            const std::string forms[][2] = {
                {number(p.A), number(p.B)}, {"a", "b"},           {"E.a", "E.b"}, {"(a + 0)", "(b * 1)"},
                {"a", number(p.B)},         {number(p.A), "b"},   {"E.a", "b"},   {"(a - 0)", "b"},
                {"a", "(0 + b)"},           {number(p.A), "E.b"},
            };
            const float expected = reference(op, p.A, p.B);
            for (const auto& form : forms) {
                const std::string text = form[0] + " " + op + " " + form[1];
                EXPECT_EQ(Eval(text.c_str(), &ctx), expected) << text << " with a = " << p.A << ", b = " << p.B;
                // Storing the result and reading it back also checks that := binds more loosely
                // than every operator in the list: r has to receive the whole result, not just the
                // first operand.
                const std::string stored = "r := " + text + "; r";
                EXPECT_EQ(Eval(stored.c_str(), &ctx), expected) << stored;
            }
            PopScope(&event, 'E');
        }
}

TEST(ScriptExpressions, VariablesAssignmentsAndScopes)
{
    ScriptArgs ctx, event, target;
    ctx.SetVar("target", cScriptObject::IdValue(&target));
    EXPECT_EQ(Eval("x := 4; y := x * 2; y", &ctx), 8.0f);
    // The script wrote y in lower case; reading it as Y shows that variable names ignore case.
    EXPECT_EQ(ctx.GetVal("Y"), 8.0f);

    PushScope(&event, 'E');
    EXPECT_EQ(Eval("E.count := 2", &ctx), 2.0f);
    EXPECT_EQ(event.GetVal("count"), 2.0f);
    EXPECT_EQ(Eval("E:x := 3", &ctx), 0.0f) << "a one-letter scope target gives 0";
    EXPECT_EQ(event.GetVal("x"), 3.0f);
    EXPECT_EQ(Eval("E:x + E.count", &ctx), 5.0f);
    // The assignments to E further down depend on this pop: they check what happens when no object
    // is in the scope. E.x := 9 then still yields 9, but x of the context keeps the 4 from the
    // first script.
    PopScope(&event, 'E');

    EXPECT_EQ(Eval("target:hp := 3", &ctx), 3.0f) << "an object reference target gives the value";
    EXPECT_EQ(target.GetVal("hp"), 3.0f);
    EXPECT_EQ(Eval("target:hp", &ctx), 3.0f);
    EXPECT_EQ(Eval("nothing:hp := 3", &ctx), 0.0f);
    EXPECT_EQ(Eval("E:x := 9", &ctx), 0.0f) << "E is empty here: x of the reference 0 names no object";
    EXPECT_EQ(Eval("E.x := 9", &ctx), 9.0f);
    EXPECT_EQ(ctx.GetVal("x"), 4.0f) << "an empty scope stores nothing";
}

TEST(ScriptExpressions, MemberAccessSetsTheCaller)
{
    ScriptArgs ctx, inner;
    // The two objects give who different values, so each result tells where the name was read: 22
    // is the accessed object, 11 the caller, and 33 takes one from each.
    ctx.SetVar("who", 11.0f);
    ctx.SetVar("ob", cScriptObject::IdValue(&inner));
    inner.SetVar("who", 22.0f);
    EXPECT_EQ(Eval("ob:who", &ctx), 22.0f);
    EXPECT_EQ(Eval("ob:(C.who + who)", &ctx), 33.0f) << "C names the context of the access";
    EXPECT_EQ(Eval("ob:C.who", &ctx), 11.0f);
    EXPECT_EQ(Eval("ob:(C:who)", &ctx), 22.0f) << "the inner access makes its own context the caller";
    EXPECT_EQ(Eval("ob:C:who", &ctx), 0.0f) << "(ob:C):who: C of ob is a plain variable of ob, 0";
    EXPECT_EQ(ScopeObject(ScopeC), nullptr) << "C is balanced after evaluation";
    EXPECT_EQ(Eval("ob:this = ob", &ctx), 1.0f);
    EXPECT_EQ(Eval("E.this", &ctx), 0.0f);
}

TEST(ScriptExpressions, StringLiteralsMakeANewValueEachTime)
{
    ScriptArgs ctx;
    // Both literals have the same text, yet a != b holds because each makes its own object and
    // references are compared. The member names string and vector test the type of the value.
    EXPECT_EQ(Eval("a := 'text'; b := \"text\"; a != b & a:string & !a:vector", &ctx), 1.0f);
    VString* s = ValueAs<VString>(ctx.GetVal("a"), VTypeString);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Value, "text");
    EXPECT_EQ(Eval("getval(a, 'string')", &ctx), 1.0f);
}

TEST(ScriptExpressions, ConstantsAreNumbers)
{
    // The definition has to come before the script is compiled, because an unknown constant is a
    // compile error and not a 0.
    Constants::Define("ExprTestSpeed", 2.5f);
    EXPECT_EQ(Eval("#ExprTestSpeed * 2"), 5.0f);
}

TEST(ScriptParser, TokensAndTrees)
{
    RegisterAll();
    // Compile hands the tree to the caller, who releases it with DestroyTree before using the
    // pointer again. An empty or blank text succeeds with a null tree, so success does not promise
    // a node.
    cExprNode* tree = nullptr;
    ASSERT_TRUE(cScriptParser::Compile("", tree, nullptr, "t", 1));
    EXPECT_EQ(tree, nullptr);
    ASSERT_TRUE(cScriptParser::Compile(" \t\r\n", tree, nullptr, "t", 1));
    EXPECT_EQ(tree, nullptr);

    ASSERT_TRUE(cScriptParser::Compile("E.this", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->Kind, ExprThis);
    EXPECT_EQ(tree->Scope, ScopeE);
    DestroyTree(tree);
    ASSERT_TRUE(cScriptParser::Compile("THIS", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->Kind, ExprThis);
    EXPECT_EQ(tree->Scope, 0);
    DestroyTree(tree);
    ASSERT_TRUE(cScriptParser::Compile("x.y", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->Kind, ExprVariable);
    EXPECT_EQ(tree->Text, "x.y") << "x is no scope letter";
    DestroyTree(tree);

    ASSERT_TRUE(cScriptParser::Compile("x := 1; y := 2;", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->Kind, ExprOperator);
    EXPECT_EQ(tree->Operator, OpSequence) << "the trailing ';' is ignored";
    EXPECT_EQ(tree->Right->Operator, OpAssign);
    EXPECT_EQ(tree->Right->Parent, tree);
    DestroyTree(tree);

    ASSERT_TRUE(cScriptParser::Compile("rnd()", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->ArgCount(), 0);
    DestroyTree(tree);
    ASSERT_TRUE(cScriptParser::Compile("probe(1,)", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->ArgCount(), 1);
    EXPECT_EQ(tree->Left->Kind, ExprSeparator) << "after an empty last argument the last separator is a comma";
    DestroyTree(tree);
    // The empty first argument is dropped and not counted, so 1 and 2 become arguments 0 and 1.
    // Asking for an index past the end gives null.
    ASSERT_TRUE(cScriptParser::Compile("probe(, 1, 2)", tree, nullptr, "t", 1));
    EXPECT_EQ(tree->ArgCount(), 2);
    EXPECT_EQ(tree->Arg(1)->Number, 2.0f);
    EXPECT_EQ(tree->Arg(2), nullptr);
    DestroyTree(tree);
}

TEST(ScriptParser, ErrorsNameTheirCause)
{
    struct Bad {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"1 2", "Bad token"},
        {"x y", "Bad token"},
        {"a + * b", "Operator needs two sides"},
        {"a * -b", "Operator needs two sides"},
        {"a == b", "Operator needs two sides"},
        {"1 + 2)", "Unmatched parenthesis"},
        {"1, 2", "Unexpected separator: not in function call"},
        {"nosuchfunction(1)", "Undefined function"},
        {"#NoSuchConstantHere + 1", "Constant not defined"},
        {"probe(1", "Function call: missing closing parenthesis"},
        {"probe(1) 2", "Bad token"},
        {"this this", "Bad syntax near here"},
        {"if(1)", "Parameter 1: type mismatch. Function needs 3 parameters and 1 passed."},
        {"sin('x')", "Parameter 1: type mismatch. Function needs 1 parameters and 1 passed."},
        {"ab\"c", "Bad token"},
    };
    for (const Bad& c : cases) {
        EXPECT_FALSE(Compiles(c.Text)) << c.Text;
        // LastError describes the latest compilation, so it has to be read before another text is
        // compiled.
        EXPECT_EQ(cScriptParser::LastError(), c.Message) << c.Text;
    }
    EXPECT_TRUE(Compiles("a * (-b)"));
    EXPECT_FALSE(Compiles("1 := 2")) << "an assignment needs a variable target";
    EXPECT_TRUE(Compiles("a:b:c := 2"));
}

TEST(ScriptParser, KeptTreesOfFailedCompilationsEvaluateSafely)
{
    RegisterAll();
    const char* texts[] = {"a + * b", "a * -b", "nosuchfunction(1)", "probe(1", "x := (1 2)"};
    for (const char* text : texts) {
        // A failed compilation may still leave a partial tree here. The caller owns it as after a
        // success, and evaluating it must return even where operands are missing; the value itself
        // is not checked.
        cExprNode* tree = nullptr;
        EXPECT_FALSE(cScriptParser::Compile(text, tree, nullptr, "t", 1)) << text;
        cExprNode::Evaluate(tree, nullptr);
        DestroyTree(tree);
    }
    // A lone operator is a tree of one token; it has no operands and yields 0.
    EXPECT_EQ(Eval("-"), 0.0f);
    // With no operand the result is 0, not the 1 that !0 gives.
    EXPECT_EQ(Eval("!"), 0.0f);
}

TEST(ScriptParser, NestingIsBoundedInsteadOfOverflowingTheStack)
{
    std::string deepParens = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_FALSE(Compiles(deepParens));
    EXPECT_EQ(cScriptParser::LastError(), "Expression nests too deep");
    // Parentheses are not the only way to nest: + groups from the left, so each further term puts
    // the tree so far one level deeper. 20000 terms are refused, while the 500 below still compile
    // and give 1 + 500 = 501.
    std::string longChain = "1";
    for (int i = 0; i < 20000; ++i)
        longChain += "+1";
    EXPECT_FALSE(Compiles(longChain));
    std::string deepCalls;
    for (int i = 0; i < 3000; ++i)
        deepCalls += "sin(";
    deepCalls += "0" + std::string(3000, ')');
    EXPECT_FALSE(Compiles(deepCalls));
    std::string fine = "1";
    for (int i = 0; i < 500; ++i)
        fine += "+1";
    EXPECT_EQ(Eval(fine), 501.0f);
}

TEST(ScriptParser, StatementListsOfAnyLengthRunInOrder)
{
    // Doubled and trailing semicolons add no statement, and a list in parentheses has the value of
    // its last one. In the third row x becomes 2, the 6 is discarded, and 2 + 5 gives 7.
    const Case cases[] = {
        {"1; 2; 3", 3.0f},
        {"x := 1;; x := x * 10; x := x + 2;", 12.0f},
        {"(x := 2; x * 3); x + (4; 5)", 7.0f},
        {"x := 1; (x := x + 1; x := x * 5;); x", 10.0f},
        {"probe(1; 2); 4", 4.0f},
    };
    for (const Case& c : cases) {
        // A fresh context for each row keeps the x of one script out of the next.
        ScriptArgs ctx;
        EXPECT_EQ(Eval(c.Text, &ctx), c.Value) << c.Text;
    }
    EXPECT_FALSE(Compiles("; 1"));
    EXPECT_EQ(cScriptParser::LastError(), "Operator needs two sides");

    // A list far longer than the nesting limits compiles, runs every statement in order and is freed.
    ScriptArgs globals{'U'};
    // The trees below are evaluated without a context, so their variables live in this object,
    // reached through the U scope.
    globals.PushScope();
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "U.n := U.n + 1; U.last := U.n;\n";
    text += "U.n * 2";
    RegisterAll();
    cExprNode* tree = nullptr;
    ASSERT_TRUE(cScriptParser::Compile(text.c_str(), tree, nullptr, "t", 1)) << cScriptParser::LastError();
    EXPECT_EQ(cExprNode::Evaluate(tree, nullptr), 40000.0f);
    EXPECT_EQ(globals.GetVal("n"), 20000.0f);
    EXPECT_EQ(globals.GetVal("last"), 20000.0f);
    // The first run left U.n at 20000. The second counts on from there to 40000, and doubling that
    // gives 80000.
    EXPECT_EQ(cExprNode::Evaluate(tree, nullptr), 80000.0f) << "a second run goes through the bound nodes";
    DestroyTree(tree);
    globals.PopScope();
}

}  // namespace
