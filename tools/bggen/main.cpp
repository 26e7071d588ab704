// ulvax-bggen OUTPUT_DIR SYSTEM_FILE...: writes the nebula sky of every star system as a mist stream
// in its background file. A system's file "universe/systems/<name>.system" gets the background
// "<OUTPUT_DIR>/universe/systems/<name>.system.bg" (the system's file name with ".bg" appended),
// scrambled under the title "SYSTEMBG". The system view keeps these nebula patches on top of the mist
// and star fields it generates from the system's colours.
//
// Each system gets two to four nebulae of its own, seeded by its file name so that every build writes
// the same bytes: soft patches of the nebula texture on the sky sphere, brighter toward the middle and
// fading to nothing at the border, in one of a few hues.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "astron/sky/mist.h"
#include "basic/core/byte_writer.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "tool_files.h"

namespace {

constexpr const char* kNebulaTexture = "starfields\\nebula";

const ColorF kHues[] = {
    {0.55f, 0.35f, 0.85f, 1.0f},  // violet
    {0.30f, 0.55f, 0.95f, 1.0f},  // blue
    {0.90f, 0.40f, 0.35f, 1.0f},  // red
    {0.35f, 0.80f, 0.65f, 1.0f},  // green-blue
    {0.95f, 0.70f, 0.35f, 1.0f},  // amber
};

uint32_t NameSeed(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

float Uniform(float lo, float hi) { return lo + (hi - lo) * RandUnit(); }

// Adds one nebula patch to the mist.
bool AddNebula(AMist& mist)
{
    float elevation = Uniform(-1.2f, 1.2f);
    float azimuth = Uniform(-3.14159265f, 3.14159265f);
    MistPatchShape s;
    s.Center =
        Vec3{std::cos(elevation) * std::sin(azimuth), std::sin(elevation), std::cos(elevation) * std::cos(azimuth)};
    s.Width = Uniform(0.5f, 1.2f);
    s.Height = s.Width * Uniform(0.55f, 1.0f);
    s.Roll = Uniform(-3.14159265f, 3.14159265f);
    s.Columns = 9;
    s.Rows = 7;
    s.StepU = 1.0f / float(s.Columns - 1);
    s.StepV = 1.0f / float(s.Rows - 1);
    AMistCloud* c = mist.AddPatch(s, false);
    if (!c)
        return false;
    c->Texture = kNebulaTexture;
    c->FadeOffset = -1.0f;  // the sky is seen from its centre: no fading
    const ColorF hue = kHues[Rand() % int(sizeof kHues / sizeof kHues[0])];
    c->Colors.resize(c->Vertices.size());
    for (int32_t row = 0; row < c->Rows; ++row)
        for (int32_t col = 0; col < c->Columns; ++col) {
            // 1 in the middle, 0 at the border.
            float x = 2.0f * float(col) / float(c->Columns - 1) - 1.0f;
            float y = 2.0f * float(row) / float(c->Rows - 1) - 1.0f;
            float k = std::fmax(0.0f, 1.0f - std::fmax(std::fabs(x), std::fabs(y)));
            float b = k * Uniform(0.5f, 1.0f);
            c->Colors[size_t(row * c->Columns + col)] = ColorF{hue.r * b, hue.g * b, hue.b * b, b};
        }
    c->WriteColors(1.0f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ulvax-bggen OUTPUT_DIR SYSTEM_FILE...\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path folder = root / "universe" / "systems";
    // Only a system file's name seeds its sky, but a name that is no file is a mistake: every name is
    // checked before anything is written.
    std::string why;
    for (int i = 2; i < argc; ++i)
        if (!toolfiles::CheckInputFile(argv[i], why)) {
            std::fprintf(stderr, "ulvax-bggen: %s: %s\n", argv[i], why.c_str());
            return 1;
        }
    if (!toolfiles::MakeFolder(folder, why)) {
        std::fprintf(stderr, "ulvax-bggen: cannot write into %s: %s\n", folder.string().c_str(), why.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string system = std::filesystem::path(argv[i]).filename().string();
        SeedRandom(NameSeed(system));
        AMist mist;
        mist.Dynamic = false;
        mist.Lit = false;
        int count = 2 + Rand() % 3;
        for (int n = 0; n < count; ++n)
            if (!AddNebula(mist)) {
                std::fprintf(stderr, "ulvax-bggen: cannot lay out the nebulae of %s\n", system.c_str());
                return 1;
            }
        std::vector<uint8_t> bytes;
        ByteWriter out(bytes);
        mist.Write(out);
        const std::filesystem::path path = folder / (system + ".bg");
        OutFile file;
        if (!file.OpenWrite(path.string().c_str(), "SYSTEMBG", {.Scrambled = true}) ||
            file.Write(bytes.data(), uint32_t(bytes.size())) != bytes.size() || !file.Close()) {
            std::fprintf(stderr, "ulvax-bggen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
