#pragma once
// Shared helpers of the script tests: the registered functions (plus a counting probe), compiling and
// evaluating a text, reading and writing save-state blocks through real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "basic/files/files_fixture.h"
#include "basic/files/out_file.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_parser.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"

namespace script_test {

// "probe"(any...) counts its calls and yields 7: shows which arguments were evaluated.
inline int ProbeCalls = 0;
class FnProbe final : public cScriptFunction {
public:
    float Call(const cExprNode*, cScriptObject*) override
    {
        ++ProbeCalls;
        return 7.0f;
    }
    const int32_t* Signature() const override
    {
        static const int32_t s[] = {ArgsAny};
        return s;
    }
    const char* Name() const override { return "probe"; }
};

inline void RegisterAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterScriptFunctions();
    static FnProbe probe;
    RegisterScriptFunction(&probe);
}

// Compiles text (the test fails when it does not compile) and evaluates it in context.
inline float Eval(const std::string& text, cScriptObject* context = nullptr, cScript* script = nullptr)
{
    RegisterAll();
    cExprNode* tree = nullptr;
    const bool ok = cScriptParser::Compile(text.c_str(), tree, script, "test", 1);
    EXPECT_TRUE(ok) << text << ": " << cScriptParser::LastError();
    const float v = cExprNode::Evaluate(tree, context);
    DestroyTree(tree);
    return v;
}

// Compiles text and returns whether it compiled; the tree is freed.
inline bool Compiles(const std::string& text, cScript* script = nullptr)
{
    RegisterAll();
    cExprNode* tree = nullptr;
    const bool ok = cScriptParser::Compile(text.c_str(), tree, script, "test", 1);
    DestroyTree(tree);
    return ok;
}

// A script read from a text through a loose-file chain.
inline std::unique_ptr<cScript> ReadScript(files_test::LooseChain& chain, const std::string& text,
                                           const std::string& name = "universe\\test.script")
{
    RegisterAll();
    chain.Write(name, text);
    auto s = std::make_unique<cScript>();
    EXPECT_TRUE(s->LoadFile(name.c_str()));
    return s;
}

// Writes with the writer into a file of the chain's folder and returns the text written.
inline std::string WriteToText(files_test::LooseChain& chain, const std::function<void(OutFile&)>& writer,
                               const std::string& name = "save.txt")
{
    OutFile out;
    const std::string path = (chain.Dir / name).string();
    EXPECT_TRUE(out.OpenWrite(path.c_str(), nullptr));
    writer(out);
    EXPECT_TRUE(out.Close());
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens text as a file of the chain and runs the reader on it.
inline void ReadFromText(files_test::LooseChain& chain, const std::string& text,
                         const std::function<void(InFile&)>& reader, const std::string& name = "load.txt")
{
    chain.Write(name, text);
    auto f = chain.Open(name);
    ASSERT_TRUE(f);
    reader(*f);
}

// The input error's text when the reader reports one, else "(no input error)".
inline std::string InputErrorFrom(files_test::LooseChain& chain, const std::string& text,
                                  const std::function<void(InFile&)>& reader)
{
    files_test::CatchInputErrors catcher;
    chain.Write("bad.txt", text);
    auto f = chain.Open("bad.txt");
    if (!f)
        return "(cannot open)";
    try {
        reader(*f);
    } catch (const files_test::InputErrorThrown& e) {
        return e.what();
    }
    return "(no input error)";
}

}  // namespace script_test
