#pragma once
// Shared by the engine-file tests: a loose-file pack chain with the engine files written on the spot,
// and the input-error catcher of the file tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/files_fixture.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/engine_fx.h"

// The report of an input error, or "(no input error)", from reading the engine files with a fresh
// EngineFx (defaults set as the game's start-up sets them).
template <class Check> std::string LoadEngineFiles(files_test::LooseChain&, Check&& check)
{
    files_test::CatchInputErrors catcher;
    auto fx = std::make_unique<EngineFx>();
    for (EfxDef& d : fx->Defs)
        d.SetDefaults();
    try {
        fx->LoadConfig(nullptr, nullptr, nullptr);
    } catch (const files_test::InputErrorThrown& e) {
        return e.what();
    }
    check(*fx);
    return "(no input error)";
}

// True when the report names the file, the line and the description.
inline ::testing::AssertionResult ReportsAt(const std::string& report, const std::string& file, int line,
                                            const std::string& description)
{
    const std::string where = "File: " + file + "\nLine: " + std::to_string(line) + "\n";
    if (report.find(where) == std::string::npos)
        return ::testing::AssertionFailure() << "no \"" << where << "\" in: " << report;
    if (report.find("Description: " + description) == std::string::npos)
        return ::testing::AssertionFailure() << "no description \"" << description << "\" in: " << report;
    return ::testing::AssertionSuccess();
}
