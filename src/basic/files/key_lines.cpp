// The lines of saved sections without a format (see key_lines.h).
#include "basic/files/key_lines.h"

#include <charconv>
#include <cstring>

#include "basic/files/out_file.h"

namespace {

enum class Value { None, Unsigned, Int, Id };

// The value travels as 32 raw bits, and kind alone decides how they are read. Both ways below must
// give the same bytes, so a change to one form has to be made in the other too.
void PrintLine(OutFile& out, bool blockStart, const char* indent, const char* key, Value kind, uint32_t value)
{
    // Made in place when indent and key are short and hold no line feed; else Printf widens and cuts
    // the line as it does any text.
    if (char* room = out.WriteRoom(2 * MaxPlainKeyText + 32)) {
        // The longest line takes 528 bytes: 2 for the empty line, 2 * 256 of text, a blank with 11
        // characters of a negative number, and CR LF. The 544 requested cover it.
        char* at = room;
        if (blockStart) {
            *at++ = '\r';
            *at++ = '\n';
        }
        // A null from either copy abandons the bytes made so far: Wrote is not called, and Printf
        // starts the line afresh.
        at = CopyPlainKeyText(at, indent);
        if (at)
            at = CopyPlainKeyText(at, key);
        if (at) {
            switch (kind) {
            case Value::None: break;
            case Value::Unsigned:
                *at++ = ' ';
                // At most 10 digits, so 16 bytes suffice and the error code needs no check.
                at = std::to_chars(at, at + 16, value).ptr;
                break;
            case Value::Int:
                *at++ = ' ';
                at = std::to_chars(at, at + 16, int32_t(value)).ptr;
                break;
            case Value::Id: {
                static constexpr char Digits[] = "0123456789ABCDEF";
                *at++ = ' ';
                *at++ = '0';
                *at++ = 'x';
                // Highest four bits first, leading zeros kept as "%08X" does: 0x1F gives 0000001F.
                for (int shift = 28; shift >= 0; shift -= 4)
                    *at++ = Digits[(value >> shift) & 15];
                break;
            }
            }
            *at++ = '\r';
            *at++ = '\n';
            out.Wrote(uint32_t(at - room));
            return;
        }
    }
    // Unsigned and Int have no form with an empty line before them; their callers pass blockStart
    // as false.
    switch (kind) {
    case Value::None: out.Printf(blockStart ? "\n%s%s\n" : "%s%s\n", indent, key); break;
    case Value::Unsigned: out.Printf("%s%s %u\n", indent, key, value); break;
    case Value::Int: out.Printf("%s%s %d\n", indent, key, int32_t(value)); break;
    case Value::Id: out.Printf(blockStart ? "\n%s%s 0x%08X\n" : "%s%s 0x%08X\n", indent, key, value); break;
    }
}

}  // namespace

char* CopyPlainKeyText(char* at, const char* text)
{
    const char* t = text;
    // Zero is tested before the limit, so nothing past the terminator is read.
    for (char c; (c = *t) != 0 && c != '\n' && t != text + MaxPlainKeyText; ++t)
        *at++ = c;
    // Only a stop at the terminator counts as success: 256 bytes pass, while with 257 the loop
    // stops on a nonzero byte.
    return *t ? nullptr : at;
}

void PrintKeyLine(OutFile& out, const char* indent, const char* key)
{
    PrintLine(out, false, indent, key, Value::None, 0);
}
void PrintBlockLine(OutFile& out, const char* indent, const char* key)
{
    PrintLine(out, true, indent, key, Value::None, 0);
}
void PrintUnsignedLine(OutFile& out, const char* indent, const char* key, unsigned value)
{
    PrintLine(out, false, indent, key, Value::Unsigned, value);
}
void PrintIntLine(OutFile& out, const char* indent, const char* key, int value)
{
    // The cast keeps the bits: -5 travels as 4294967291 and PrintLine turns it back.
    PrintLine(out, false, indent, key, Value::Int, uint32_t(value));
}
void PrintIdLine(OutFile& out, const char* indent, const char* key, uint32_t id)
{
    PrintLine(out, false, indent, key, Value::Id, id);
}
void PrintBlockIdLine(OutFile& out, const char* indent, const char* key, uint32_t id)
{
    PrintLine(out, true, indent, key, Value::Id, id);
}
