#pragma once
// Key names of key bindings and script events: "^" (Ctrl) and "~" (Shift) prefixes and names such
// as "Esc", "Space", "F12", "n5" (numeric pad) or a letter. Key codes: platform/system/key_codes.h.
#include <cstddef>
#include <cstdint>

// The key code of a name; 0 for a text beginning with "-" (no key) or none.
uint32_t ParseKeyName(const char* text);
// Writes the name of a key code: "" for 0; modifiers "Ctrl_" / "Shift_" (long form) or "^" / "~",
// then the key. Returns the destination, or none for a key without a name (the destination then
// holds the modifier text). Cut to the buffer.
char* FormatKeyName(char* destination, size_t size, uint32_t code, bool longForm);

template <size_t N> char* FormatKeyName(char (&destination)[N], uint32_t code, bool longForm)
{
    return FormatKeyName(destination, N, code, longForm);
}
