// The script language beside Lua 5.4 on the same work: one arithmetic and logic expression evaluated
// many times from the host, the same expression in a loop written in each language, and a loop of
// built-in function calls. Variables are the languages' dynamic ones on both sides (script variables
// of the context object, Lua globals). The two sides run in alternating rounds, so that a change in the
// machine's load reaches both alike, and each keeps its best round. Prints each time and the ratio
// script / Lua (the goal is 1 or less: ahead of Lua). Run it from an optimized build.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_parser.h"
#include "script/functions/script_function.h"

namespace {

constexpr int kCalls = 1000000;  // host evaluations of the expression
constexpr int kLoop = 1000000;  // iterations of the loops written in each language

constexpr int kRounds = 7;

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the two sides in alternating rounds; each side's best round, in seconds.
std::pair<double, double> TimeBoth(const std::function<void()>& script, const std::function<void()>& lua)
{
    double bestScript = 1e30, bestLua = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        bestScript = std::min(bestScript, Seconds(script));
        bestLua = std::min(bestLua, Seconds(lua));
    }
    return {bestScript, bestLua};
}

cExprNode* CompileScript(const std::string& text)
{
    cExprNode* tree = nullptr;
    if (!cScriptParser::Compile(text.c_str(), tree, nullptr, "bench", 1)) {
        std::fprintf(stderr, "script does not compile: %s (%s)\n", text.c_str(), cScriptParser::LastError().c_str());
        std::exit(1);
    }
    return tree;
}

void LuaCheck(lua_State* L, int status)
{
    if (status != LUA_OK) {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
}

// Loads a Lua chunk; the returned run calls it once and puts its number result in result.
std::function<void()> LuaChunkRun(lua_State* L, const std::string& text, double& result)
{
    LuaCheck(L, luaL_loadstring(L, text.c_str()));
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    return [L, chunk, &result] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        LuaCheck(L, lua_pcall(L, 0, 1, 0));
        result = lua_tonumber(L, -1);
        lua_pop(L, 1);
    };
}

void Report(const char* name, double script, double lua, float scriptResult, double luaResult)
{
    std::printf("%-34s script %8.2f ms   lua %8.2f ms   ratio %.2f   (results %g / %g)\n", name, script * 1e3,
                lua * 1e3, script / lua, double(scriptResult), luaResult);
}

}  // namespace

int main()
{
    RegisterScriptFunctions();
    ScriptArgs context;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);

    // 1. The same expression evaluated from the host, with its variables in the context / globals.
    {
        const char* scriptText = "(x * 3 - 7) / 2 * (x > 5 & x < 1000000 | x = 3) + y * y - x / (y + 1)";
        const char* luaText =
            "return (x * 3 - 7) / 2 * (((x > 5 and x < 1000000) or x == 3) and 1 or 0) + y * y - x / (y + 1)";
        cExprNode* tree = CompileScript(scriptText);
        context.SetVar("x", 12.0f);
        context.SetVar("y", 3.0f);
        float scriptResult = 0;
        lua_pushnumber(L, 12.0);
        lua_setglobal(L, "x");
        lua_pushnumber(L, 3.0);
        lua_setglobal(L, "y");
        LuaCheck(L, luaL_loadstring(L, luaText));
        const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
        double luaResult = 0;
        const auto [script, lua] = TimeBoth(
            [&] {
                for (int i = 0; i < kCalls; ++i)
                    scriptResult = cExprNode::Evaluate(tree, &context);
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
                    LuaCheck(L, lua_pcall(L, 0, 1, 0));
                    luaResult = lua_tonumber(L, -1);
                    lua_pop(L, 1);
                }
            });
        Report("expression from the host", script, lua, scriptResult, luaResult);
        DestroyTree(tree);
    }

    // 2. The expression in a loop written in each language.
    {
        const std::string n = std::to_string(kLoop);
        cExprNode* tree = CompileScript("i := 0; s := 0; while(i < " + n +
                                        ", s := s + (i * 3 - 7) / 2 * (i > 5 & i < 1000000 | i = 3); i := i + 1); s");
        float scriptResult = 0;
        const std::string luaText = "i = 0; s = 0; while i < " + n +
                                    " do s = s + (i * 3 - 7) / 2 * (((i > 5 and i < 1000000) or i == 3) and 1 or 0); "
                                    "i = i + 1 end; return s";
        double luaResult = 0;
        const auto [script, lua] =
            TimeBoth([&] { scriptResult = cExprNode::Evaluate(tree, &context); }, LuaChunkRun(L, luaText, luaResult));
        Report("arithmetic and logic loop", script, lua, scriptResult, luaResult);
        DestroyTree(tree);
    }

    // 3. A loop of built-in function calls.
    {
        const std::string n = std::to_string(kLoop);
        cExprNode* tree = CompileScript("i := 0; s := 0; while(i < " + n +
                                        ", s := s + max(i, 3) + min(i, 2) + floor(i / 3) + sqrt(i); i := i + 1); s");
        float scriptResult = 0;
        const std::string luaText =
            "i = 0; s = 0; while i < " + n +
            " do s = s + math.max(i, 3) + math.min(i, 2) + math.floor(i / 3) + math.sqrt(i); i = i + 1 end; return s";
        double luaResult = 0;
        const auto [script, lua] =
            TimeBoth([&] { scriptResult = cExprNode::Evaluate(tree, &context); }, LuaChunkRun(L, luaText, luaResult));
        Report("loop of function calls", script, lua, scriptResult, luaResult);
        DestroyTree(tree);
    }
    lua_close(L);
    return 0;
}
