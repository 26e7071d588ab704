#pragma once
// How files are opened, as named options instead of runs of booleans: a call states only what it
// changes from the plain case, for example OpenFile(name, path, {.ReadWhole = true}).
#include <cstdint>
#include <vector>

// PackFile::OpenFile: the lookup of a content file through the pack chain.
struct FileOpenOptions {
    bool ReadWhole = false;  // the bytes are read into Data at once (the tokenizer needs them)
    bool DiskOnly = false;  // only loose files
    // A scrambled titled file: always read from disk and held in memory without its title.
    const char* Title = nullptr;
    bool Compressed = false;  // with Title: the file's compressed form
    uint32_t LengthLimit = 0;  // when not 0, at most that many bytes are held (compressed: the first block)
    bool ModOnly = false;  // when the modification has no such file, the search ends
};

// OutFile::OpenRead.
struct FileReadOptions {
    bool ThroughPacks = false;  // opened by name through the pack chain; else from disk
    bool Scrambled = false;  // the title's bytes come first and must match
    bool Compressed = false;  // all blocks are read and decompressed
    uint32_t BlockLimit = 0;  // when not 0, at most that many compressed blocks are read
};

// OutFile::OpenWrite.
struct FileWriteOptions {
    bool Scrambled = false;  // needs a title, which is written first
    bool Compressed = false;  // compressed blocks, written at Close (or by OutFile::WriteCompressed)
    bool Append = false;  // the existing file (or a new one) is extended
};

struct FolderVisits;
struct FolderPlace;

// PackFile::FindFirst.
struct FindOptions {
    bool DiskOnly = false;  // only loose files
    FolderVisits* Visits = nullptr;  // a walk's folders listed so far: none is listed again
    // Where the folder lies in the chain's sources, as the listing of its parent found it (a walk's
    // sub-folder); none: the folder's game path is looked up in each source.
    const std::vector<FolderPlace>* Places = nullptr;
};
