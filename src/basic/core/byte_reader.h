#pragma once
// ByteReader: a bounded cursor over bytes received from a file, a pack or the network. Every read
// checks the bytes that remain; after the first read past the end (or a seek outside the bytes) the
// reader stays failed and every further read returns zeros, so a parser may read a whole record and
// test Ok() once. Integers are little-endian, as every format of the system stores them.
#include <cstddef>
#include <cstdint>
#include <string>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : Data(data), Size(data ? size : 0) { }

    bool Ok() const { return Good; }
    // Marks the reader failed, for a value that was read but does not make sense.
    void Fail() { Good = false; }
    size_t Pos() const { return Position; }
    size_t Length() const { return Size; }
    size_t Remaining() const { return Size - Position; }
    // True when count records of recordSize bytes each are still there; a product beyond 64 bits is
    // simply too much.
    bool Has(uint64_t count, uint64_t recordSize) const
    {
        return Good && (recordSize == 0 || count <= Remaining() / recordSize);
    }

    // Moves to an absolute offset; an offset past the end fails the reader.
    bool Seek(uint64_t offset);
    bool Skip(uint64_t count);
    // Copies n bytes out; on failure out is zero-filled.
    bool Bytes(void* out, size_t n);
    // The address of the next n bytes, which the cursor then passes; none (and failed) when they are
    // not all there.
    const uint8_t* Take(size_t n);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int8_t I8() { return int8_t(U8()); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    float F32();
    // A fixed-width text field: the characters up to the first zero, or the whole field when it holds
    // none (terminated tells which). The cursor passes the whole field.
    std::string Name(size_t field, bool* terminated = nullptr);

private:
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
    bool Good = true;
};
