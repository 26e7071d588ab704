#pragma once
// Shared set-up of the tests of places, ships and their files: a universe (the global one while the
// test runs) with the data set's definitions (races, device types, ship classes and types), input
// errors caught as exceptions, and helpers that read a text as an entity file and write an entity
// tree back into text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

class PlacesTest : public ::testing::Test {
protected:
    PlacesTest() : Chain("places_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        Constants::Clear();
        cDialogManager::ClearDefinitions();  // the definition files define them afresh
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->DefineConstants = true;
        // The data set's definitions, read from its source folder.
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = &data;
        for (const char* path : {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini",
                                 "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            U->LoadDefinitionFile(path);
        PackChain = &Chain.Pack;
        U->FinishLoading();
        LoadLocationLabels();
    }
    ~PlacesTest() override
    {
        U.reset();
        Constants::Clear();
    }

    // Reads the text as a file of the entity list reader under the root; returns the input error's
    // description, "" when none.
    std::string ReadList(const std::string& text, UEntity* restriction = nullptr, bool skipExisting = false)
    {
        return Described(files_test::InputErrorOf(Chain, "universe\\test.ini", text, [&](InFile& f) {
            Universe::ReadEntityList(f, U.get(), restriction, skipExisting);
        }));
    }

    // Reads the text as one section's block of that keyword's class; the entity is returned (none
    // after an input error, whose description goes to error).
    UEntity* ReadSection(const char* keyword, const std::string& text, std::string* error = nullptr)
    {
        UEntity* entity = nullptr;
        const std::string e = Described(files_test::InputErrorOf(
            Chain, "universe\\section.ini", text, [&](InFile& f) { entity = Universe::CreateEntity(f, keyword); }));
        if (error)
            *error = e;
        else
            EXPECT_EQ(e, "") << text;
        return entity;
    }

    // The entity written as a section (with its children), as a saved game holds it, with plain line
    // ends.
    std::string Written(UEntity& entity)
    {
        const auto path = Chain.Dir / "written.txt";
        OutFile out;
        EXPECT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        EXPECT_TRUE(entity.WriteTree(out, 0, true, false));
        out.Close();
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        // Written files end their lines with CR LF; the tests compare lines.
        std::string text;
        for (char c : ss.str())
            if (c != '\r')
                text += c;
        return text;
    }

    static std::string Described(const std::string& report)
    {
        if (report == "(no input error)")
            return "";
        const size_t at = report.find("Description: ");
        return at == std::string::npos ? "(no description)" : report.substr(at + 13);
    }

    files_test::LooseChain Chain;
    std::unique_ptr<Universe> U;
};
