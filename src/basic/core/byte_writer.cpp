/*
 * Appends values to the caller's vector by encoding each one into a small local array and passing
 * that to Bytes. Patching writes in place and never grows the vector.
 */
#include "basic/core/byte_writer.h"

#include <algorithm>
#include <bit>

#include "basic/core/failure.h"
#include "basic/core/little_endian.h"

void ByteWriter::Bytes(const void* data, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(data);
    Out.insert(Out.end(), b, b + n);
}

void ByteWriter::U16(uint16_t v)
{
    uint8_t b[2];
    StoreLe16(b, v);
    Bytes(b, 2);
}

void ByteWriter::U32(uint32_t v)
{
    uint8_t b[4];
    StoreLe32(b, v);
    Bytes(b, 4);
}

void ByteWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

void ByteWriter::Name(const std::string& text, size_t field)
{
    const size_t n = std::min(text.size(), field);
    Bytes(text.data(), n);
    Zeros(field - n);
}

void ByteWriter::PutU16At(size_t at, uint16_t v)
{
    // Testing at first keeps the subtraction from wrapping: with 10 bytes written, at = 8 passes
    // and 9 fails.
    ULVAX_ASSERT(at <= Out.size() && Out.size() - at >= 2);
    StoreLe16(Out.data() + at, v);
}

void ByteWriter::PutU32At(size_t at, uint32_t v)
{
    ULVAX_ASSERT(at <= Out.size() && Out.size() - at >= 4);
    StoreLe32(Out.data() + at, v);
}
