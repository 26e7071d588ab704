#pragma once
// Shared set-up of the universe tests: a fresh universe on the heap (it is large), a loose-file pack
// chain in a scratch folder, input errors caught as exceptions, the named-constant table emptied
// around each test (definition names define constants) and the scripts' globals as a start-up makes
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "support/test_paths.h"
#include "universe/entities/asteroid_scene.h"
#include "universe/script/universe_functions.h"
#include "universe/universe.h"

// The scripts' side of the game's start-up, which the tests of one program share: the universe's script
// functions registered (the data set's story calls them from its GameStart rules) and the global
// variables, which outlive every universe, with their scope, empty (a test before may have set the
// date or a story's counters in them) and with a VarsID (a test that clears a universe without reading
// a saved game after it, as the game always does, leaves every script object without one).
inline void StartUpScripts()
{
    RegisterUniverseFunctions();
    if (!GlobalVariables) {
        GlobalVariables = new ScriptArgs('U');
        GlobalVariables->PushScope();
    }
    GlobalVariables->ClearVars();
    if (GlobalVariables->Id() == 0)
        cScriptObject::RenumberVarsIds();
}

// Without a drawing device the rocks' sizes come from here, for the scope: the asteroid fields' rocks
// are made when the universe loads.
struct FixedRockSizes {
    MeshRadiusLookup Saved = RockMeshRadius;
    FixedRockSizes()
    {
        RockMeshRadius = [](const char*, float& radius) {
            radius = 20.0f;
            return true;
        };
    }
    ~FixedRockSizes() { RockMeshRadius = Saved; }
    FixedRockSizes(const FixedRockSizes&) = delete;
    FixedRockSizes& operator=(const FixedRockSizes&) = delete;
};

// The source tree's data set (data/) as the pack chain, for the scope.
struct DataSetChain {
    DataSetChain()
    {
        Data.Open(nullptr, "ulvax");
        Data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        Previous = PackChain;
        PackChain = &Data;
    }
    ~DataSetChain() { PackChain = Previous; }
    DataSetChain(const DataSetChain&) = delete;
    DataSetChain& operator=(const DataSetChain&) = delete;
    PackFile Data;
    PackFile* Previous = nullptr;
};

class UniverseTest : public ::testing::Test {
protected:
    UniverseTest() : Chain("universe_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        Constants::Clear();
        StartUpScripts();
        U = std::make_unique<Universe>();
        U->DefineConstants = true;
    }
    ~UniverseTest() override { Constants::Clear(); }

    // Reads the text as a definition file; returns the input error's description, "" when none.
    std::string Load(const std::string& text)
    {
        const std::string report =
            files_test::InputErrorOf(Chain, "universe\\test.ini", text, [&](InFile& f) { U->LoadDefinitions(f); });
        if (report == "(no input error)")
            return "";
        const size_t at = report.find("Description: ");
        return at == std::string::npos ? "(no description)" : report.substr(at + 13);
    }

    files_test::LooseChain Chain;
    std::unique_ptr<Universe> U;
};
