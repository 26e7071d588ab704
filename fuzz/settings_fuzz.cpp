// Fuzz target: the settings file. Any text parses without harm, every typed read either succeeds
// or refuses, and what the store writes parses back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::SettingsStore store;
    store.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const char* names[] = {"Display_Width", "Display_Gamma", "Sound_Levels", "Sound_Driver", "Multiplay_HostName", "A"};
    for (const char* name : names) {
        uint32_t d = 0;
        float f[5] = {};
        std::vector<uint8_t> b;
        std::string t;
        store.GetDword(name, d);
        store.GetFloats(name, f, 1);
        store.GetFloats(name, f, 5);
        store.GetBinary(name, b);
        store.GetText(name, t);
    }
    std::string written = store.Serialize();
    platform::SettingsStore again;
    again.Parse(written);
    if (again.Serialize() != written)
        std::abort();
    return 0;
}
