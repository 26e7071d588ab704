/*
 * Walks a cursor over a borrowed byte buffer, keeping the position at or below the size. Take is
 * the one step behind all typed reads: it checks the room, moves the cursor and hands back an
 * address, which the callers decode, copy from or turn into a zero value on failure.
 */
#include "basic/core/byte_reader.h"

#include <bit>
#include <cstring>

#include "basic/core/little_endian.h"

bool ByteReader::Seek(uint64_t offset)
{
    if (!Good || offset > Size) {
        Good = false;
        return false;
    }
    Position = size_t(offset);
    return true;
}

bool ByteReader::Skip(uint64_t count)
{
    if (!Good || count > Remaining()) {
        Good = false;
        return false;
    }
    Position += size_t(count);
    return true;
}

bool ByteReader::Bytes(void* out, size_t n)
{
    const uint8_t* p = Take(n);
    if (!p) {
        if (n)
            std::memset(out, 0, n);
        return false;
    }
    if (n)
        std::memcpy(out, p, n);
    return true;
}

const uint8_t* ByteReader::Take(size_t n)
{
    // Comparing n with what remains, rather than adding it to Position, cannot wrap for a huge n.
    if (!Good || n > Remaining()) {
        Good = false;
        return nullptr;
    }
    const uint8_t* p = Data + Position;
    Position += n;
    return p;
}

uint8_t ByteReader::U8()
{
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t ByteReader::U16()
{
    const uint8_t* p = Take(2);
    return p ? LoadLe16(p) : 0;
}

uint32_t ByteReader::U32()
{
    const uint8_t* p = Take(4);
    return p ? LoadLe32(p) : 0;
}

float ByteReader::F32() { return std::bit_cast<float>(U32()); }

std::string ByteReader::Name(size_t field, bool* terminated)
{
    const uint8_t* p = Take(field);
    if (!p) {
        if (terminated)
            *terminated = false;
        return {};
    }
    const char* text = reinterpret_cast<const char*>(p);
    // A field of 4 holding "ab" and zeros gives n = 2, terminated; "abcd" gives 4, not terminated.
    const size_t n = strnlen(text, field);
    if (terminated)
        *terminated = n < field;
    return std::string(text, n);
}
