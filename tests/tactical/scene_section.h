#pragma once
// The battle's saved section as text: a scene written to a file and read back, and a section's text
// read into a scene with the input error's text as the answer (the save tests' round trips and broken
// lines).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "tactical/scene/tscene.h"

namespace scene_section {

struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
inline void Throw(const InFile&, const std::string& text) { throw SaveError(text); }

// The scene's section as the save writes it, through a file at the path.
inline std::string Written(TScene& scene, const std::filesystem::path& path)
{
    OutFile out;
    EXPECT_TRUE(out.OpenWrite(path.c_str(), nullptr));
    scene.Write(out, "");
    EXPECT_TRUE(out.Close());
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads the text after its "TSCENE" keyword into the scene; the input error's text, or "".
inline std::string Read(TScene& scene, const std::string& text)
{
    InFile f;
    f.Name = "battle.sav";
    f.Data.reset(new char[text.size() + 1]);
    text.copy(f.Data.get(), text.size());
    f.Data[text.size()] = 0;
    f.Size = uint32_t(text.size());
    const InputErrorHandler previous = SetInputErrorHandler(Throw);
    std::string error;
    try {
        char word[64];
        f.ReadIdent(word, sizeof word);
        scene.Read(f);
    } catch (const SaveError& e) {
        error = e.what();
    }
    SetInputErrorHandler(previous);
    return error;
}

}  // namespace scene_section
