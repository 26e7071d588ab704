// The built-in function families against hand-worked values, the registry's lookups and the overload
// choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "basic/math/random.h"
#include "script/script_fixture.h"
#include "script/text/text_table.h"
#include "script/units/script_machine.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

struct FunctionCase {
    const char* Text;
    float Value;
};

// Values are compared for exact equality, so each expected number must be the very float the
// function computes. The one context serves all cases in order, and a variable set by one is seen
// by the next.
void ExpectAll(std::initializer_list<FunctionCase> cases, cScriptObject* context = nullptr)
{
    for (const FunctionCase& c : cases)
        EXPECT_EQ(Eval(c.Text, context), c.Value) << c.Text;
}

// The typed value an expression yields.
template <class T> T* Made(const std::string& text, ScriptArgs& context, int32_t type)
{
    // A later call puts its own value into __made, and the earlier one then needs another variable
    // to stay alive.
    context.SetVar("__made", Eval(text, &context));  // a variable keeps it alive
    return ValueAs<T>(context.GetVal("__made"), type);
}

TEST(ScriptRegistry, LookupsIgnoreCaseAndOverloadsFollowRegistration)
{
    RegisterAll();
    EXPECT_EQ(FindScriptFunction("TIMER"), FindScriptFunction("timer"));
    EXPECT_EQ(FindScriptFunction("nosuch"), nullptr);
    // The first entry of a signature is the number of parameters. FindScriptFunction gives the
    // overload with 3, and NextOverload walks on to the one with 2 and then to null.
    cScriptFunction* if3 = FindScriptFunction("if");
    ASSERT_NE(if3, nullptr);
    EXPECT_EQ(if3->Signature()[0], 3);
    EXPECT_EQ(NextOverload(if3)->Signature()[0], 2);
    EXPECT_EQ(NextOverload(NextOverload(if3)), nullptr);

    struct Choice {
        const char* Text;
        const char* Name;
        int Count;
    } choices[] = {
        {"if(1, 2)", "if", 2},
        {"if(1, 2, 3)", "if", 3},
        {"col(1)", "col", 1},
        {"col(1, 0, 0)", "col", 3},
        {"col(1, 0, 0, 1)", "col", 4},
        {"rnd()", "rnd", 0},
        {"rnd(1, 2)", "rnd", 2},
        {"localEvent(x)", "localEvent", 1},
        {"localEvent(x, 0)", "localEvent", 2},
        {"choose(1, 2, 3, 4)", "choose", -2},
        {"xfmul()", "xfmul", -1},
    };
    // A negative count stands for a repeating list: -2 takes its arguments in pairs, so choose
    // with 4 compiles and with 3 does not, and -1 takes any number, even none.
    for (const Choice& c : choices) {
        cExprNode* tree = nullptr;
        ASSERT_TRUE(cScriptParser::Compile(c.Text, tree, nullptr, "t", 1)) << c.Text;
        EXPECT_STREQ(tree->Function->Name(), c.Name) << c.Text;
        EXPECT_EQ(tree->Function->Signature()[0], c.Count) << c.Text;
        DestroyTree(tree);
    }
    EXPECT_FALSE(Compiles("choose(1, 2, 3)")) << "an odd count";
    EXPECT_FALSE(Compiles("col(1, 2)"));
    EXPECT_EQ(cScriptParser::LastError(), "Parameter 1: type mismatch. Function needs 3 parameters and 2 passed.");
    EXPECT_FALSE(Compiles("sin('x')")) << "a string literal where a number is wanted";
    // Types are checked at compile time only where they are known. A literal has a type, but what
    // a variable holds is known only when the script runs.
    EXPECT_TRUE(Compiles("sin(s)")) << "a variable passes whatever it holds";
    EXPECT_TRUE(Compiles("sin(this)"));
    EXPECT_FALSE(Compiles("slen(this)")) << "`this` is no text";
    EXPECT_FALSE(Compiles("slen(5)"));
    EXPECT_TRUE(Compiles("isinstate(this)"));
    EXPECT_FALSE(Compiles("isinstate(1 + 1)")) << "a name argument must be a bare name";
}

TEST(ScriptFunctions, MathByHand)
{
    // Halves round away from zero: -2.5 gives -3, where adding 0.5 and taking the floor would give
    // -2. A product of 1e13 does not fit an int and gives the lowest one, -2147483648. For deg2rad
    // the expected value is formed in double and then narrowed to float, which rounds once.
    ExpectAll({
        {"round(2.5)", 3.0f},
        {"round(-2.5)", -3.0f},
        {"round(0.49)", 0.0f},
        {"round(-0.5)", -1.0f},
        {"round(0)", 0.0f},
        {"round(100000 * 100000 * 1000)", -2147483648.0f},
        {"not(-3)", 0.0f},
        {"not(0)", 1.0f},
        {"max(1, 2)", 2.0f},
        {"min(1, 2)", 1.0f},
        {"max(4, 4)", 4.0f},
        {"ceil(1.2)", 2.0f},
        {"floor(-1.2)", -2.0f},
        {"sqrt(16)", 4.0f},
        {"pow(2, 10)", 1024.0f},
        {"exp(0)", 1.0f},
        {"log(1)", 0.0f},
        {"sin(0)", 0.0f},
        {"cos(0)", 1.0f},
        {"rad2deg(1)", 57.2957763671875f},
        {"deg2rad(180)", float(180 * 0.01745329238474369)},
    });
    EXPECT_NEAR(Eval("rad2deg(deg2rad(180))"), 180.0f, 1e-4f);
    EXPECT_TRUE(std::isinf(Eval("log(0)")));
    EXPECT_TRUE(std::isnan(Eval("sqrt(-1)")));
}

TEST(ScriptFunctions, RandomNumbersCoverTheirRanges)
{
    // Both follow the draw R exactly: rnd() = R / 32767 (0 and 1 included), rnd(a, b) = a + (b - a) R / 32768.
    for (uint32_t seed = 1; seed < 300; ++seed) {
        SeedRandom(seed);
        const int r = Rand();
        SeedRandom(seed);
        // The constant is 1 / 32768. The comparison is exact, so putting the factors in another
        // order could make it fail by a rounding.
        EXPECT_EQ(Eval("rnd(0, 10)"), 10.0f * float(r) * 3.0517578125e-05f);
        SeedRandom(seed);
        EXPECT_EQ(Eval("rnd()"), float(r) * (1.0f / 32767.0f));
    }
    EXPECT_LT(10.0f * 32767.0f * 3.0517578125e-05f, 10.0f) << "the largest draw stays below b";
    EXPECT_EQ(32767.0f * (1.0f / 32767.0f), 1.0f);
}

TEST(ScriptFunctions, FlowControl)
{
    ScriptArgs ctx;
    // probe() counts its calls. The count must still be 0 at the end, which shows that the body of
    // a loop that never starts and pairs of weight 0 are not evaluated.
    ProbeCalls = 0;
    // choosefirst looks at pairs of condition and value: in (0, 1), (1, 2), (1, 3) the second pair
    // is the first with a true condition, so the result is 2. With no true condition it is 0.
    // while gives 1 whether its body ran or not.
    ExpectAll(
        {
            {"i := 0; while(i < 5, i := i + 1)", 1.0f},
            {"i", 5.0f},
            {"while(0, probe())", 1.0f},
            {"choosefirst(0, 1, 0, 2)", 0.0f},
            {"choosefirst(0, 1, 1, 2, 1, 3)", 2.0f},
            {"choose(0, probe(), 0, probe())", 0.0f},
            {"choose(1, 5)", 5.0f},
            {"set(v, 3)", 3.0f},
            {"v", 3.0f},
            {"set(T.v, 4)", 4.0f},
            {"setval(this, w, 6)", 6.0f},
            {"getval(this, 'w')", 6.0f},
            {"getval(0, 'w')", 0.0f},
            {"setval(0, w, 8)", 8.0f},
        },
        &ctx);
    EXPECT_EQ(ProbeCalls, 0);
    EXPECT_EQ(Eval("set(v, 9)", nullptr), 9.0f) << "no context: nothing stored, the value returned";

    // "choose" draws r = R x sum / 32767 and takes the first pair whose weight is not below r.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SeedRandom(seed);
        const float r = float(Rand()) * 4.0f * (1.0f / 32767.0f);
        SeedRandom(seed);
        // The weights are 1 and 3. R = 8191 gives r = 0.9999 and picks 10, R = 8192 gives r =
        // 1.00003 and picks 20.
        EXPECT_EQ(Eval("choose(1, 10, 3, 20)"), r <= 1.0f ? 10.0f : 20.0f) << r;
    }
}

// The loop budget stops an endless loop after that many bodies; a budget of 0 sets the default back.
TEST(ScriptFunctions, TheLoopBudgetStopsAnEndlessLoop)
{
    ScriptArgs ctx;
    SetScriptLoopBudget(50);
    // Reaching the budget ends the loop and not the script: n is 50, and the statement after the
    // loop still runs and yields it.
    EXPECT_EQ(Eval("n := 0; while(1, n := n + 1); n", &ctx), 50.0f);
    // 40 bodies run although the expression before has used up all 50, so the count does not carry
    // over from one evaluation to the next.
    EXPECT_EQ(Eval("m := 0; while(m < 40, m := m + 1); m", &ctx), 40.0f) << "a loop within the budget ends itself";
    SetScriptLoopBudget(0);
    EXPECT_EQ(Eval("n := 0; while(n < 5000, n := n + 1); n", &ctx), 5000.0f);
}

TEST(ScriptFunctions, EventsSetArgumentsThroughE)
{
    LooseChain chain("functions_events");
    auto s = ReadScript(chain, R"S(
Rule Event ping Action "return(E.a * 2)" END
Rule Event fire Action "x := localEvent(ping, E.a := 21)" END
Rule Event quiet Action "y := localEvent(ping)" END
Rule Event stamp Action "set(E.made, 1); z := E.made" END
Rule Event rules Action "disable('r1'); U.n := localEvent(count); enable('R1'); U.m := localEvent(count)" END
Rule Name r1 Event count Action "return(1)" END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    ScriptArgs u('U');
    u.PushScope();
    // fire hands E.a := 21 to localEvent. The assignment is carried out on the variables of the
    // new event, so ping reads 21 and returns 42, which fire stores in its owner's x.
    s->RaiseEvent(nullptr, "fire", true);
    EXPECT_EQ(owner.GetVal("x"), 42.0f);
    s->RaiseEvent(nullptr, "quiet", true);
    EXPECT_EQ(owner.GetVal("y"), 0.0f);
    // The object passed in serves as E during the event, so what the rule sets there can be read
    // by the caller afterwards.
    ScriptArgs args;
    s->RaiseEvent(&args, "stamp", true);
    EXPECT_EQ(args.GetVal("made"), 1.0f);
    // While r1 is disabled nothing answers count and n is 0. It is enabled again as R1, as rule
    // names ignore case, and m is 1.
    s->RaiseEvent(nullptr, "rules", true);
    EXPECT_EQ(u.GetVal("n"), 0.0f);
    EXPECT_EQ(u.GetVal("m"), 1.0f);
    EXPECT_EQ(Eval("localEvent(ping, 0)", nullptr), 0.0f) << "no context, no script";
    EXPECT_EQ(Eval("mEvent(ping, 0)", &owner), 0.0f) << "no mission";
    ActiveMissionScript = s.get();
    EXPECT_EQ(Eval("mEvent(ping, E.a := 4)", nullptr), 8.0f);
    // The global points to s, which is destroyed at the end of this test, so it must not stay set.
    ActiveMissionScript = nullptr;
}

TEST(ScriptFunctions, MachineFunctions)
{
    LooseChain chain("functions_machines");
    auto s = ReadScript(chain, R"S(
name "s"
machine "Guard" State watch tick 4 END State rest END END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    cScriptMachine* m = FindMachine(s.get(), "guard");
    EXPECT_EQ(Eval("getMachine('GUARD')", &owner), cScriptObject::IdValue(m));
    EXPECT_EQ(Eval("getMachine('s$guard')", &owner), 0.0f) << "the bare machine name only";
    // Current is null and so is the result of looking up nosuch, so the two count as equal. Once
    // the machine is in watch, the same question gives 0.
    EXPECT_EQ(Eval("isinstate(nosuch)", m), 1.0f) << "no state and a name it lacks";
    EXPECT_EQ(Eval("ChangeState(watch, 0)", m), 1.0f);
    EXPECT_EQ(Eval("isinstate(WATCH)", m), 1.0f);
    EXPECT_EQ(Eval("isinstate(nosuch)", m), 0.0f);
    EXPECT_EQ(Eval("ChangeTick(8)", m), 1.0f);
    EXPECT_EQ(m->Current->Tick, 8.0f);
    // A new tick also sets the clock anew: 5.6 is 0.7 x 8 and lies above the old tick of 4.
    EXPECT_GE(m->TimeToTick, 5.6f);
    EXPECT_EQ(Eval("ChangeState(nosuch, 0)", m), 1.0f);
    EXPECT_EQ(m->Current, nullptr) << "a state the machine lacks leaves it in none";
    EXPECT_EQ(Eval("ChangeState(watch, 0)", &owner), 0.0f) << "the owner is no machine";
    EXPECT_EQ(Eval("LeaveState()", &owner), 0.0f);
}

TEST(ScriptFunctions, Strings)
{
    ScriptArgs ctx;
    auto text = [&](const std::string& e) {
        VString* s = Made<VString>(e, ctx, VTypeString);
        return s ? s->Value : std::string("(no string)");
    };
    EXPECT_EQ(Eval("slen('abc')"), 3.0f);
    EXPECT_EQ(Eval("slen(2 + 3)"), 0.0f) << "a number has no text";
    EXPECT_EQ(text("scat('ab', 'cd')"), "abcd");
    EXPECT_EQ(text("ssub('abcdef', 2, 3)"), "cde");
    // A start below 0 counts as 0, one past the end gives an empty text, and a length that is too
    // long stops at the end.
    EXPECT_EQ(text("ssub('abcdef', -5, 2)"), "ab");
    EXPECT_EQ(text("ssub('abcdef', 10, 2)"), "");
    EXPECT_EQ(text("ssub('abcdef', 4, 100)"), "ef");
    EXPECT_EQ(text("snum(3.14159, 2)"), "3.14");
    EXPECT_EQ(text("snum(3.14159, 0)"), "3");
    EXPECT_EQ(text("snum(1, 1000)"), "1.00000000000000000000") << "decimals held at 20";
    EXPECT_EQ(text("snumpad(7, 3)"), "007");
    // The fraction is cut off, not rounded, and the width of 1 is a minimum that does not shorten
    // 12.
    EXPECT_EQ(text("snumpad(12.9, 1)"), "12");
    EXPECT_EQ(text("snumpad(1, 1000000000)").size(), 40u) << "width held at 40";
    EXPECT_EQ(text("snumpad(1000000 * 1000000 * 1000000, 1)"), "-2147483648");
    EXPECT_EQ(Eval("scmp('abc', 'abd')"), -1.0f);
    EXPECT_EQ(Eval("scmp('b', 'a')"), 1.0f);
    EXPECT_EQ(Eval("scmp('ab', 'abc')"), -1.0f);
    EXPECT_EQ(Eval("scmp('x', 'x')"), 0.0f);
    // As a signed char, 0xE9 is -23 and would sort before a (97); as a byte it is 233 and comes
    // after.
    EXPECT_EQ(Eval("scmp('\xE9', 'a')"), 1.0f) << "bytes compare unsigned";
    EXPECT_EQ(Eval("sicmp('ABC', 'abc')"), 0.0f);
    EXPECT_LT(Eval("sicmp('a', 'B')"), 0.0f);
    EXPECT_EQ(Eval("s := scat('x', 'y'); slen(s) + slen(scat(s, s))", &ctx), 6.0f);

    LooseChain chain("functions_texts");
    chain.Write("t.ini", "TEXT \"hello_id\" 0 \"Hello there\" END");
    TextTable.Clear();
    TextTable.Load("t.ini", 0, true);
    EXPECT_EQ(text("getText('HELLO_ID')"), "Hello there");
    EXPECT_EQ(text("getText('missing_id')"), "missing_id");
    TextTable.Clear();
}

TEST(ScriptFunctions, VectorsRotationsAndTransforms)
{
    ScriptArgs ctx;
    auto vec = [&](const std::string& e) {
        VVector* v = Made<VVector>(e, ctx, VTypeVector);
        // A wrong or absent type gives numbers far from all expected ones, so the check fails
        // instead of reading through a null pointer.
        return v ? v->V : Vec3{-999.0f, -999.0f, -999.0f};
    };
    auto near = [](const Vec3& a, const Vec3& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    EXPECT_TRUE(near(vec("vec(1, 2, 3)"), Vec3{1, 2, 3}));
    EXPECT_TRUE(near(vec("v := vec(1, 2, 3); vec(v, 9, 9)"), Vec3{1, 2, 3})) << "a vector value is copied";
    EXPECT_TRUE(near(vec("vmul(2, vec(1, 2, 3))"), Vec3{2, 4, 6}));
    EXPECT_TRUE(near(vec("vadd(vec(1, 2, 3), vec(1, 1, 1))"), Vec3{2, 3, 4}));
    EXPECT_TRUE(near(vec("vsub(vec(1, 2, 3), vec(1, 1, 1))"), Vec3{0, 1, 2}));
    EXPECT_TRUE(near(vec("vcross(vec(1, 0, 0), vec(0, 1, 0))"), Vec3{0, 0, 1}));
    EXPECT_TRUE(near(vec("vneg(vec(1, -2, 3))"), Vec3{-1, 2, -3}));
    EXPECT_TRUE(near(vec("vnorm(vec(0, 3, 4))"), Vec3{0, 0.6f, 0.8f}));
    EXPECT_TRUE(near(vec("vnorm(vnull())"), Vec3{0, 0, 0})) << "the zero vector stays zero";
    EXPECT_TRUE(near(vec("vlerp(vec(0, 0, 0), vec(2, 4, 6), 0.5)"), Vec3{1, 2, 3}));
    EXPECT_EQ(Eval("vlen(vec(0, 3, 4))"), 5.0f);
    EXPECT_EQ(Eval("vsqlen(vec(1, 2, 3))"), 14.0f);
    EXPECT_EQ(Eval("vdot(vec(1, 2, 3), vec(4, 5, 6))"), 32.0f);
    EXPECT_EQ(Eval("vequ(vnull(), vec(0.00005, 0, 0))"), 1.0f);
    EXPECT_EQ(Eval("vequ(vnull(), vec(0.0002, 0, 0))"), 0.0f);
    EXPECT_EQ(Eval("vlen(5)"), 0.0f) << "a number where a vector is wanted reads as the zero vector";
    EXPECT_EQ(Eval("vlen(col(1, 1, 1))"), 0.0f) << "so does a value of another type";
    EXPECT_TRUE(near(vec("vxform(vec(1, 2, 3), xftran(10, 0, 0))"), Vec3{11, 2, 3}));
    // Moving and then scaling takes the origin to (0 + 1) x 2 = 2; the other order would give 1.
    EXPECT_TRUE(near(vec("vxform(vnull(), xfmul(xftran(1, 0, 0), xfscale(2, 2, 2)))"), Vec3{2, 0, 0}))
        << "the first transform acts first";
    EXPECT_TRUE(near(vec("vxform(vec(1, 0, 0), xfrotz(90))"), Vec3{0, -1, 0}));
    EXPECT_TRUE(
        near(vec("vxform(vec(1, 2, 3), xfinv(xfmul(xftran(1, 2, 3), xfscale(2, 2, 2))))"), Vec3{-0.5f, -1.0f, -1.5f}))
        << "the inverse of (p + t) x 2 is p / 2 - t";
    EXPECT_TRUE(near(vec("vxform(vec(1, 2, 3), xfmul(5))"), Vec3{1, 2, 3})) << "a number reads as the identity";

    VRotation* r = Made<VRotation>("rot(90, 0, 0)", ctx, VTypeRotation);
    ASSERT_NE(r, nullptr);
    // The first argument is the heading in degrees. It is stored as y in radians with the sign
    // turned, and the heading field turns it back, so it reads 90 again.
    EXPECT_EQ(r->Angles.y, -90.0f * 0.017453292f);
    EXPECT_EQ(r->Angles.x, 0.0f);
    EXPECT_EQ(r->Text(), "[90\xB0, 0\xB0, 0\xB0]");
    EXPECT_EQ(Eval("__made:heading", &ctx), 90.0f);
    EXPECT_TRUE(near(vec("r2vec(rnull())"), Vec3{0, 0, 1}));
    EXPECT_EQ(Eval("requ(v2rot(vec(0, 0, 5)), rnull())"), 1.0f);
    // The length of (3, -4, 12) is 13, as 9 + 16 + 144 = 169. Turning it into a rotation keeps the
    // direction and loses the length.
    EXPECT_TRUE(near(vec("r2vec(v2rot(vec(3, -4, 12)))"), Vec3{3.0f / 13, -4.0f / 13, 12.0f / 13}));
    EXPECT_EQ(Eval("requ(rot(10, 20, 30), rot(10, 20, 30.001))"), 1.0f);

    VXform* x = Made<VXform>("xfinv(xftrp(xfmul()))", ctx, VTypeXform);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(MatrixIsIdentity(x->M)) << "xfmul() gives no value; its transpose and inverse are the identity";
    EXPECT_EQ(Eval("xfmul()"), 0.0f);
    VXform* zero = Made<VXform>("xfident()", ctx, VTypeXform);
    ASSERT_NE(zero, nullptr);
    // The identity just made is overwritten in place to get a value with an all-zero matrix. The
    // next line gives it a second variable, because the following Made call replaces __made.
    std::memset(zero->M.Data(), 0, sizeof(Matrix));
    ctx.SetVar("zero", ctx.GetVal("__made"));
    VXform* inv = Made<VXform>("xfinv(zero)", ctx, VTypeXform);
    ASSERT_NE(inv, nullptr);
    EXPECT_TRUE(MatrixIsIdentity(inv->M)) << "the all-zero matrix inverts to the identity";

    SeedRandom(3);
    const Vec3 dir = vec("vrandomdir()");
    EXPECT_NEAR(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z, 1.0f, 1e-5f);
    const Vec3 orth = vec("vrandomorth(vec(0, 0, 1))");
    EXPECT_NEAR(orth.z, 0.0f, 1e-5f);
}

TEST(ScriptFunctions, Colours)
{
    ScriptArgs ctx;
    auto col = [&](const std::string& e) {
        VColor* c = Made<VColor>(e, ctx, VTypeColor);
        return c ? c->C : ColorF{-9, -9, -9, -9};
    };
    EXPECT_EQ(col("col(0.5)"), (ColorF{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(col("col(1, 0, 0)"), (ColorF{1, 0, 0, 1}));
    EXPECT_EQ(col("col(1, 0, 0, 0.5)"), (ColorF{1, 0, 0, 0.5f}));
    EXPECT_EQ(col("c := col(1, 0, 0, 0.5); col(c, 0, 0)"), (ColorF{1, 0, 0, 0.5f}));
    EXPECT_EQ(col("cinv(col(1, 0.25, 0, 0.5))"), (ColorF{0, 0.75f, 1, 0.5f}));
    EXPECT_EQ(col("cadd(col(0.1, 0.2, 0.3, 0.5), col(0.1, 0.2, 0.3, 0.5))"), (ColorF{0.2f, 0.4f, 0.6f, 1.0f}));
    EXPECT_EQ(col("cadda(col(0.1, 0.2, 0.3, 0.5), col(0.1, 0.2, 0.3, 0.25))"), (ColorF{0.2f, 0.4f, 0.6f, 0.75f}));
    // A number scales red, green and blue and leaves alpha at 0.5; a colour as factor multiplies
    // alpha as well, 0.5 x 0.5 = 0.25.
    EXPECT_EQ(col("cmul(2, col(0.5, 0.5, 0.5, 0.5))"), (ColorF{1, 1, 1, 0.5f}));
    EXPECT_EQ(col("cmul(col(0.5, 0.5, 0.5, 0.5), col(0.5, 1, 0, 0.5))"), (ColorF{0.25f, 0.5f, 0, 0.25f}));
    EXPECT_EQ(col("clerp(col(0, 0, 0, 0), col(1, 1, 1, 1), 0.25)"), (ColorF{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(col("cinv(5)"), (ColorF{1, 1, 1, 0})) << "a number reads as (0, 0, 0, 0)";
    EXPECT_EQ(col("cheat(0.5)"), HeatColor(0.5f));
    EXPECT_EQ(col("cplanck(3)"), PlanckColor(3.0f));
    EXPECT_FLOAT_EQ(Eval("cbrig(col(1, 1, 1, 0.3))"), 1.0f);
    EXPECT_EQ(Eval("k := col(1, 0, 0); cequ(k, k)", &ctx), 1.0f);
    // Two separate colours with the same numbers count as different, while k equals itself: the
    // values are compared by which object they are and not by content. Two plain numbers both
    // stand for no colour, so 1 and 2 count as equal below.
    EXPECT_EQ(Eval("cequ(col(1, 0, 0), col(1, 0, 0))"), 0.0f);
    EXPECT_EQ(Eval("cequ(1, 2)"), 1.0f);
    EXPECT_EQ(Eval("cequ(col(1, 0, 0), 2)"), 0.0f);
    EXPECT_EQ(ValueToText(Eval("k := col(1, 0.5, 0); k", &ctx)), "<1, 0.5, 0, 1>");
    EXPECT_EQ(Eval("k:g", &ctx), 0.5f);
    EXPECT_EQ(Eval("k:a := 0.25; k:a", &ctx), 0.25f);
    EXPECT_EQ(Eval("c:g", &ctx), 0.0f) << "a one-letter scope name before ':' is the scope (C: the caller)";
}

TEST(ScriptFunctions, TypedValuesReadAndSetTheirFields)
{
    ScriptArgs ctx;
    // The fields give 1 + 7 + 3 = 11. v:vector adds 1 because the value is a vector, and v:string
    // adds 0.
    EXPECT_EQ(Eval("v := vec(1, 2, 3); v:y := 7; v:x + v:y + v:z + v:vector + v:string", &ctx), 12.0f);
    EXPECT_EQ(ValueToText(ctx.GetVal("v")), "(1, 7, 3)");
    EXPECT_EQ(Eval("r := rnull(); r:heading := 90; r:heading", &ctx), 90.0f);
    VRotation* r = ValueAs<VRotation>(ctx.GetVal("r"), VTypeRotation);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->Angles.y, -1.5707963f);
    EXPECT_EQ(ValueToText(Eval("xfident()")), "((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))");
    EXPECT_EQ(ValueToText(Eval("'quoted'")), "\"quoted\"");
}

}  // namespace

namespace {

using namespace script_test;
using files_test::LooseChain;

// The loop budget is shared by the loops of one outermost event and starts afresh with the next one.
TEST(ScriptFunctions, EveryOutermostEventHasItsOwnLoopBudget)
{
    LooseChain chain("functions_loop_budget");
    auto s = ReadScript(chain, R"S(
Rule Event spin Action "n := 0; while(1, n := n + 1); U.runs := U.runs + 1; U.last := n" END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    ScriptArgs u('U');
    u.PushScope();
    SetScriptLoopBudget(50);
    // If the first event's loop had used up a budget shared with the next, the second would run 0
    // bodies; 50 each time shows the full count at every start.
    for (int i = 0; i < 3; ++i) {
        s->RaiseEvent(nullptr, "spin", true);
        EXPECT_EQ(u.GetVal("last"), 50.0f) << "event " << i;
    }
    SetScriptLoopBudget(0);
    u.PopScope();
}

// A property that an object gives while answering false (as universe entities do) is read by member
// access and getval; "return" outside an event sets nothing and yields 0.
class PropertyObject final : public cScriptObject {
public:
    // Writes value for utype but still returns false, so a caller that looks only at the result
    // would miss it. For other names value keeps what the caller put in.
    bool GetVar(const char* name, float& value) override
    {
        if (std::strcmp(name, "utype") == 0)
            value = 104.0f;
        return false;
    }
};

TEST(ScriptFunctions, PropertiesAnsweredFalseAreReadAndReturnOutsideEvents)
{
    PropertyObject object;
    ScriptArgs ctx;
    ctx.SetVar("o", cScriptObject::IdValue(&object));
    EXPECT_EQ(Eval("o:utype", &ctx), 104.0f);
    EXPECT_EQ(Eval("getval(o, 'utype')", &ctx), 104.0f);
    EXPECT_EQ(Eval("o:missing", &ctx), 0.0f);
    EXPECT_EQ(object.GetVal("utype"), 104.0f);
    EXPECT_EQ(Eval("return(5)"), 0.0f);
    EXPECT_EQ(Eval("cbrig(col(1, 1, 1))"), 1.0f) << "white is exactly 1";
}

}  // namespace

// A function object registered twice (a family registered from two places) is kept once, so the
// overload walk of a call to it ends: before, the second entry sent it round in a circle for ever.
TEST(ScriptFunctions, AFunctionRegisteredTwiceIsKeptOnceAndItsCallsCompile)
{
    RegisterAll();
    struct FnTwice : cScriptFunction {
        float Call(const cExprNode*, cScriptObject*) override { return 7.0f; }
        const int32_t* Signature() const override
        {
            static const int32_t s[] = {0};
            return s;
        }
        const char* Name() const override { return "registeredTwice"; }
    };
    // The registry refers to this very object, so it must live on after the test has ended.
    static FnTwice twice;
    RegisterScriptFunction(&twice);
    RegisterScriptFunction(&twice);
    EXPECT_EQ(NextOverload(&twice), nullptr);
    EXPECT_FLOAT_EQ(Eval("registeredTwice()"), 7.0f);
}
