// Fuzzes the reader of the particle files: the input is read as one ".prt" file, then one particle of
// every definition it named is started and run for a few frames (their ranges drawn, their effectors
// and emitters run). Input errors end a read (here they throw); nothing may crash, and no drawn value
// may leave the float range on the way to an integer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fx/particle_instance.h"
#include "engine/fx/particle_manager.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"

namespace {

// No particle folders: the manager starts empty.
struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("particle_files") { SetInputErrorHandler(ThrowFuzzInputError); }
};

// The names after "PARTICLE" in the text (the definitions the file may have filed).
std::vector<std::string> NamedDefinitions(const char* text, size_t size)
{
    std::vector<std::string> names;
    const std::string s(text, size);
    for (size_t at = s.find("PARTICLE"); at != std::string::npos; at = s.find("PARTICLE", at + 8)) {
        const size_t open = s.find('"', at + 8);
        const size_t close = open == std::string::npos ? open : s.find('"', open + 1);
        if (close != std::string::npos && close - open < 200)
            names.push_back(s.substr(open + 1, close - open - 1));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    ParticleManager manager;
    InFile f;
    if (!OpenInMemory(f, "universe\\engine\\particles\\fuzz.prt", data, size))
        return 0;
    try {
        manager.ReadFile(f);
    } catch (const FuzzInputError&) {
        return 0;
    }
    for (const std::string& name : NamedDefinitions(reinterpret_cast<const char*>(data), size))
        if (const ParticleDef* def = manager.Find(name.c_str()))
            ParticleInstance::Create(nullptr, def, nullptr);
    for (int frame = 0; frame < 5 && manager.InstanceCount < 3000; ++frame)
        manager.Update(0.1f);
    manager.Clear();
    return 0;
}
