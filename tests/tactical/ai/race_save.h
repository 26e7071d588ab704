#pragma once
// Writes a race AI's save section into a scratch folder and reads it back as a saved game does.
#include <string>

#include "basic/files/in_file.h"

#include "basic/files/files_fixture.h"
#include "basic/files/out_file.h"
#include "tactical/ai/tai_race.h"

namespace ai_test {

// The input error reading the race AI back gave, or "" when it read back; between the write and the
// read the caller may forget what was written.
template <typename Between> std::string SaveAndLoad(files_test::LooseChain& chain, TAIRace& race, Between between)
{
    const auto path = chain.Dir / "race_save.txt";
    {
        OutFile out;
        if (!out.OpenWrite(path.string().c_str(), nullptr))
            return "(cannot write)";
        race.Write(out, "");
        out.Close();
    }
    between();
    files_test::CatchInputErrors catcher;
    auto in = chain.Open("race_save.txt");
    if (!in)
        return "(cannot open)";
    try {
        char word[TokenBufferSize];
        in->ReadIdent(word, sizeof word, "TAIRACE");
        in->ReadInt();
        race.Read(*in);
    } catch (const files_test::InputErrorThrown& e) {
        return e.what();
    }
    return "";
}

inline std::string SaveAndLoad(files_test::LooseChain& chain, TAIRace& race)
{
    return SaveAndLoad(chain, race, [] {});
}

}  // namespace ai_test
