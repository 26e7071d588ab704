#pragma once
// Shared by the fuzz harnesses that hand their input to a reader as a file: a private temporary
// folder, removed when the harness ends, and writing bytes as a whole file in it; and such a folder as
// the data pack's loose folder, for readers that open their files by name through the pack chain.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "basic/files/pack_file.h"

// The text of a file name that includes itself four times, one include a line: an include of it asks
// for 4^16 opens, which the tokenizer's bound on what one file pulls in must stop.
inline std::string FanOutInclude(const char* name)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += std::string("#include \"") + name + "\"\n";
    return text;
}

struct FuzzTempFolder {
    std::filesystem::path Dir;

    // A new folder "ulvax_<harness>_fuzz_<random>" in the system's temporary folder.
    explicit FuzzTempFolder(const char* harness)
    {
        std::random_device rd;
        Dir = std::filesystem::temp_directory_path() /
              ("ulvax_" + std::string(harness) + "_fuzz_" + std::to_string(rd()));
        std::filesystem::create_directories(Dir);
    }
    ~FuzzTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    FuzzTempFolder(const FuzzTempFolder&) = delete;
    FuzzTempFolder& operator=(const FuzzTempFolder&) = delete;

    std::string Path(const char* name) const { return (Dir / name).string(); }

    // Makes the file name in the folder hold exactly the size bytes at data.
    void Write(const char* name, const void* data, size_t size) const
    {
        if (std::FILE* f = std::fopen(Path(name).c_str(), "wb")) {
            if (size)
                std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
};

// A private folder installed as the pack chain: a pack with no pack file whose loose folder is Temp, so
// that a file written there is found under its game path. The chain is emptied again when it goes.
struct FuzzLooseFolder {
    FuzzTempFolder Temp;
    PackFile Pack;

    explicit FuzzLooseFolder(const char* harness) : Temp(harness)
    {
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string() + "/";
        PackChain = &Pack;
    }
    ~FuzzLooseFolder() { PackChain = nullptr; }
    FuzzLooseFolder(const FuzzLooseFolder&) = delete;
    FuzzLooseFolder& operator=(const FuzzLooseFolder&) = delete;
};
