#pragma once
// Shared set-up of the universe tests: a fresh universe on the heap (it is large), a loose-file pack
// chain in a scratch folder, input errors caught as exceptions and the named-constant table emptied
// around each test (definition names define constants).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "universe/universe.h"

class UniverseTest : public ::testing::Test {
protected:
    UniverseTest() : Chain("universe_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        Constants::Clear();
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
