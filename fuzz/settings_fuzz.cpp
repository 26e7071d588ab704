// Fuzz target: the settings file. Any text parses without harm, every typed read either succeeds
// or refuses, and what the store writes parses back to the same values. Values taken from the input
// are stored with the typed setters under names the input may also use, read back as stored, and
// read back again after the store was written and parsed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // The typed setters, with values from the input: a number, floats (any finite normal value: the
    // file form refuses the others), bytes and a text (the input's printable bytes).
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4 && at + i < size; ++i)
            v |= uint32_t(data[at + i]) << (8 * i);
        return v;
    };
    float floats[5];
    for (int i = 0; i < 5; ++i) {
        const uint32_t bits = word(4 + 4 * size_t(i));
        std::memcpy(&floats[i], &bits, 4);
        if (!std::isnormal(floats[i]) && floats[i] != 0.0f)
            floats[i] = float(i);
    }
    const std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, 64));
    std::string text;
    for (size_t i = 0; i < size && text.size() < 80; ++i)
        if (data[i] >= 0x20 && data[i] < 0x7F)
            text.push_back(char(data[i]));
    const uint32_t number = word(0);
    store.SetDword("Display_Width", number);
    store.SetFloats("Sound_Levels", floats, 5);
    store.SetBinary("Sound_Driver", bytes.data(), bytes.size());
    store.SetText("Multiplay_HostName", text);
    auto check = [&](platform::SettingsStore& s) {
        uint32_t d = 0;
        float f[5] = {};
        std::vector<uint8_t> b;
        std::string t;
        if (!s.GetDword("Display_Width", d) || d != number)
            std::abort();
        if (!s.GetFloats("Sound_Levels", f, 5) || std::memcmp(f, floats, sizeof f) != 0)
            std::abort();
        if (!s.GetBinary("Sound_Driver", b) || b != bytes)
            std::abort();
        if (!s.GetText("Multiplay_HostName", t) || t != text)
            std::abort();
    };
    check(store);

    std::string written = store.Serialize();
    platform::SettingsStore again;
    again.Parse(written);
    if (again.Serialize() != written)
        std::abort();
    check(again);
    return 0;
}
