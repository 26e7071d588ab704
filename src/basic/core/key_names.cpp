// Key names: parsing and formatting.
#include "basic/core/key_names.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/system/key_codes.h"

namespace {

struct KeyName {
    const char* name;
    uint32_t code;
};

constexpr KeyName Names[] = {
    {"Esc", key::Escape}, {"Space", key::Space}, {"Enter", key::Enter},   {"Tab", key::Tab},
    {"Back", key::Back},  {"Ins", key::Insert},  {"Del", key::Delete},    {"Home", key::Home},
    {"End", key::End},    {"PgUp", key::PageUp}, {"PgDn", key::PageDown},
};

void Append(char* destination, size_t size, const char* text)
{
    // The destination must already hold a terminated string. When it is full the text is dropped,
    // and a text that fits only in part is cut.
    size_t used = std::strlen(destination);
    if (used + 1 >= size)
        return;
    std::snprintf(destination + used, size - used, "%s", text);
}

}  // namespace

uint32_t ParseKeyName(const char* text)
{
    if (!text || text[0] == '-')
        return 0;
    // Prefixes may come in either order, and a repeated one changes nothing because the bits are
    // combined with OR.
    uint32_t code = 0;
    for (;; ++text) {
        if (*text == '^')
            code |= key::CtrlBit;
        else if (*text == '~')
            code |= key::ShiftBit;
        else
            break;
    }
    // Whole names are tried first; otherwise "Esc" would fall through to the last step and become
    // the letter E.
    for (const KeyName& k : Names) {
        if (strcasecmp(text, k.name) == 0)
            return code | k.code;
    }
    // Function and numeric-pad keys come from a number in the name: one that does not fit the
    // 8-bit key field (a name from a data file such as F65425) is no key rather than a key with
    // stray modifier bits.
    if (text[0] == 'F' && text[1] >= '0' && text[1] <= '9') {
        uint32_t n = 0;
        // Stopping once n passes the mask keeps it from overflowing: F65425 stops at 654, whose
        // code is too large and gives 0. F5 gives 111 + 5 = 116.
        for (const char* d = text + 1; *d >= '0' && *d <= '9' && n <= key::VirtualKeyMask; ++d)
            n = n * 10 + uint32_t(*d - '0');
        const uint32_t vk = 111 + n;
        return vk <= key::VirtualKeyMask ? code | vk : 0;
    }
    if (text[0] == 'n' && text[1]) {
        // The digit's character code plus 48 is the pad key: for "n5", 53 + 48 = 101. A lone "n"
        // has no second character and is read as the letter.
        const uint32_t vk = static_cast<uint32_t>(static_cast<unsigned char>(text[1])) + 48;
        return vk <= key::VirtualKeyMask ? code | vk : 0;
    }
    // Only the first character counts from here on, and small letters become capitals: "a" is 97 -
    // 32 = 65. With nothing after the prefixes, the result is the modifier bits alone.
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first >= 'a' && first <= 'z')
        first = static_cast<unsigned char>(first - 32);
    return code | first;
}

char* FormatKeyName(char* destination, size_t size, uint32_t code, bool longForm)
{
    if (!destination || size == 0)
        return destination;
    // Append looks for the end of the text, so the buffer must hold an empty string before the
    // first call.
    destination[0] = '\0';
    if (code == 0)
        return destination;
    if (code & key::CtrlBit)
        Append(destination, size, longForm ? "Ctrl_" : "^");
    if (code & key::ShiftBit)
        Append(destination, size, longForm ? "Shift_" : "~");
    uint32_t vk = code & key::VirtualKeyMask;
    for (const KeyName& k : Names) {
        if (k.code == vk) {
            Append(destination, size, k.name);
            return destination;
        }
    }
    char buffer[8];
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        std::snprintf(buffer, sizeof buffer, "%c", static_cast<char>(vk));
    } else if (vk >= key::Numpad0 && vk <= key::Numpad0 + 9) {
        std::snprintf(buffer, sizeof buffer, "n%u", vk - key::Numpad0);
    } else if (vk >= key::F1 && vk <= key::F12) {
        // Undoes the sum made in ParseKeyName: 123 - 111 gives "F12".
        std::snprintf(buffer, sizeof buffer, "F%u", vk - 111);
    } else {
        return nullptr;
    }
    Append(destination, size, buffer);
    return destination;
}
