// Readers shared by the definition sections (see definition_reading.h).
#include "universe/definitions/definition_reading.h"

#include <cstring>

int32_t ReadRanged(InFile& file, int32_t low, int32_t high, const char* message)
{
    const int32_t value = file.ReadInt();
    if (value < low || value > high)
        file.InputError("%s", message);
    return value;
}

float ReadPercent(InFile& file) { return file.ReadFloat() * 0.01f; }

void ReadColorFloats(InFile& file, float* rgba, int count)
{
    // The opening bracket is optional and decides the rest: "<1, 0.5, 0>" needs its commas and
    // closing bracket, while "1 0.5 0" is read as bare numbers.
    const bool bracketed = file.ReadToken("<", true);
    for (int i = 0; i < count; ++i) {
        if (bracketed && i)
            file.ReadToken(",");
        rgba[i] = file.ReadFloat();
    }
    if (bracketed)
        file.ReadToken(">");
    // The array must have room for four floats even when count is 3.
    if (count == 3)
        rgba[3] = 1.0f;
}

bool NextIsInt(InFile& file)
{
    char token[TokenBufferSize];
    const int32_t kind = file.ScanToken(token, sizeof token);
    // At the end of the file no token was taken, so there is none to put back.
    if (kind != TokenEnd)
        file.PutBack();
    return kind == TokenInt;
}

void ReadListEnd(InFile& file)
{
    char token[TokenBufferSize];
    // Testing the kind as well keeps a quoted ";" from ending the list.
    if (file.ScanToken(token, sizeof token) != TokenSymbol || std::strcmp(token, ";") != 0)
        file.InputError();
}

bool ReadFloatField(InFile& file, const char* keyword, std::initializer_list<FloatField> fields)
{
    // The value is read only after a match; on false the file still stands right behind the
    // keyword and the caller can try others.
    for (const FloatField& field : fields) {
        if (KeyIs(keyword, field.Key)) {
            *field.Value = file.ReadFloat() * field.Scale;
            return true;
        }
    }
    return false;
}
