#pragma once
// Shared by the fuzz harnesses of the text readers: the input handed to a reader as a file held in
// memory (no disk and no pack), input errors turned into exceptions (they end the program by design),
// and what a writer wrote, held in memory, as text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"

struct FuzzInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void ThrowFuzzInputError(const InFile&, const std::string& text) { throw FuzzInputError(text); }

// Makes file read the size bytes at data (a copy, ended by a zero as a file read whole is) under name.
// False for an input too large for a file.
inline bool OpenInMemory(InFile& file, const char* name, const void* data, size_t size)
{
    if (size > 0xFFFFFFF0u)
        return false;
    file.Name = name;
    file.Data.reset(new char[size + 1]);
    if (size)
        std::memcpy(file.Data.get(), data, size);
    file.Data[size] = 0;
    file.Size = uint32_t(size);
    file.Pos = 0;
    file.Line = 1;
    return true;
}

// What the writer writes, as text: written into memory (OutFile::OpenMemory), so that a harness that
// writes for every input makes no file ("" when the memory stream cannot be opened).
template <class Writer> std::string WrittenText(Writer&& writer)
{
    std::string text;
    OutFile out;
    if (!out.OpenMemory(&text))
        return "";
    out.Name = "written.txt";
    writer(out);
    out.Close();
    return text;
}
