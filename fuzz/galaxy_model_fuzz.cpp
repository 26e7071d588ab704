// Fuzzes the galaxy model file: the input is the file as the data pack holds it (its title, then the
// scrambled mist stream), read through the mist-file reader from the data folder, and its clouds are
// tinted as the galaxy map tints them. A read either fails with an empty mist or yields clouds whose
// triangles index only their own vertices; nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "astron/sky/mist.h"
#include "astron/sky/mist_file.h"
#include "astron/views/galaxy_model.h"
#include "fuzz_files.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("galaxy_model") { std::filesystem::create_directories(Temp.Dir / "meshes" / "cosmic"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("meshes/cosmic/galaxy.cos", data, size);
    AMist mist;
    if (ReadMistFile(GalaxyFileName, GalaxyFileTitle, mist) != MistFileResult::Read) {
        if (!mist.Clouds.empty() || !mist.SharedVertices.empty())
            std::abort();
        return 0;
    }
    for (const auto& c : mist.Clouds) {
        for (int32_t i = 0; i < c->TriangleCount * 3; ++i)
            if (mist.SharedIndices.at(size_t(c->IndexBase + i)) >= c->VertexCount)
                std::abort();
        c->Tint = ColorF{0.8f, 0.8f, 1.0f, 1.0f};
        c->TintLevel = 0.3f;
        c->WriteColors(1.0f);
    }
    return 0;
}
