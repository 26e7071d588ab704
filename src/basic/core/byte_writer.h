#pragma once
// ByteWriter: appends little-endian fields to a byte vector, the counterpart of ByteReader for the
// writers of files and messages. Fields laid out before their value is known (offsets, sizes) are
// filled in afterwards with the Put...At forms.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : Out(out) { }

    size_t Pos() const { return Out.size(); }

    void Bytes(const void* data, size_t n);
    void Zeros(size_t n) { Out.insert(Out.end(), n, 0); }
    void U8(uint8_t v) { Out.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I8(int8_t v) { U8(uint8_t(v)); }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    // The text in a field of the given width, zero-padded; a text as long as the field or longer fills
    // it without a zero.
    void Name(const std::string& text, size_t field);

    // Overwrites a field already written at offset at (which must lie inside what was written).
    void PutU16At(size_t at, uint16_t v);
    void PutU32At(size_t at, uint32_t v);

private:
    std::vector<uint8_t>& Out;
};
