#pragma once
// Shared by the fuzz harnesses of the text readers: the input handed to a reader as a file held in
// memory (no disk and no pack), input errors turned into exceptions (they end the program by design),
// and what a writer wrote read back as text.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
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

// What the writer writes into the file at path, as text ("" when it cannot be written).
template <class Writer> std::string WrittenText(const std::string& path, Writer&& writer)
{
    {
        OutFile out;
        if (!out.OpenWrite(path.c_str(), nullptr))
            return "";
        writer(out);
        out.Close();
    }
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
