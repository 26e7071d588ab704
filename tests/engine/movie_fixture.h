#pragma once
// Shared by the movie tests: the drawing device with a content folder of movie scripts in front of
// the built data pack (fonts, lace, flare and sprite textures, engine files), the script functions
// with the movie functions, and an engine made as the game makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../basic/texture/content_fixture.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_functions.h"
#include "script/core/expr_node.h"
#include "script/core/script_parser.h"
#include "script/functions/script_function.h"
#include "support/test_paths.h"

class MovieTest : public ContentDeviceTest {
protected:
    MovieTest() : ContentDeviceTest("movie") { }

    void SetUp() override
    {
        ContentDeviceTest::SetUp();
        const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        const std::string folder = PackChain->Folder;
        ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
        PackChain->Folder = folder;  // loose movie scripts first, then the pack
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        RegisterScriptFunctions();
        RegisterMovieFunctions();
        Fx = std::make_unique<EngineFx>();
        for (EfxDef& d : Fx->Defs)
            d.SetDefaults();
        Fx->LoadConfig(nullptr, Device, nullptr);
        SeedRandom(5);
    }
    void TearDown() override
    {
        if (Fx)
            Fx->Done();
        Fx.reset();
        ContentDeviceTest::TearDown();
    }

    // Writes the movie script "universe\bbx\<name>.bbx" and starts it.
    bool Start(BMovie& movie, const std::string& script, const std::string& name = "probe")
    {
        PutText("universe\\bbx\\" + name + ".bbx", script);
        return movie.Init(Fx.get(), name.c_str());
    }
    // A variable of the movie's own script object (scope M).
    static float Var(BMovie& movie, const char* name)
    {
        float v = 0.0f;
        movie.Args.GetVar(name, v);
        return v;
    }
    // The object a variable of the movie names, as that class (none when it is not one).
    template <class T> static T* Obj(BMovie& movie, const char* name)
    {
        return dynamic_cast<T*>(cScriptObject::FromValue(Var(movie, name)));
    }
    // Evaluates the text as the movie's own rules do, its variables being the movie's.
    static float EvalIn(BMovie& movie, const std::string& text)
    {
        cExprNode* tree = nullptr;
        EXPECT_TRUE(cScriptParser::Compile(text.c_str(), tree, &movie.Script, "test", 1)) << text;
        const float v = cExprNode::Evaluate(tree, &movie.Args);
        DestroyTree(tree);
        return v;
    }
    static void Raise(BMovie& movie, const char* event)
    {
        ScriptArgs args;
        movie.Script.RaiseEvent(&args, event, true);
    }
    static void Run(BMovie& movie, float seconds, float dt = 0.1f)
    {
        for (long i = std::lround(seconds / dt); i > 0; --i)
            movie.Update(dt);
    }

    std::unique_ptr<EngineFx> Fx;
};
