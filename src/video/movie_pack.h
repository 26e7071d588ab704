#pragma once
// Movie packs: the files the full-screen videos are played from. A movie pack is the magic
// "BMOV" followed by the movie in a container the video stand-in reads (AVI, Matroska, QuickTime,
// NUT or Ogg). Its first MovieHeadSize bytes are stored scrambled as a scrambled buffer (the key
// byte first, platform-independent, basic/core/scramble.h); their plain form begins with the marker
// byte 'B' (66), which the key byte replaces. A head whose first byte is the marker is stored plain.
//
// The reader restores the head in a private copy and never writes the file: packs may be
// read-only, shared by several programs, or entries of a data pack.
#include <cstdint>
#include <memory>

#include "platform/video/byte_source.h"

class InFile;

inline constexpr uint32_t MovieHeadSize = 4242;
inline constexpr uint8_t MovieHeadMarker = 66;
inline constexpr char MoviePackMagic[4] = {'B', 'M', 'O', 'V'};
inline constexpr uint32_t MoviePackMagicSize = 4;

// Restores a scrambled head in place (a plain head is left alone); size must be MovieHeadSize.
void UnscrambleMovieHead(uint8_t* head, uint32_t size);

// The movie inside a movie pack, opened by name through the pack chain (loose files first). Its
// positions count from the first byte after the magic.
class MoviePackReader : public video::ByteSource {
public:
    ~MoviePackReader() override;

    // None when the file is missing, shorter than its scrambled head, or not a movie pack.
    static std::unique_ptr<MoviePackReader> Open(const char* name);
    // The same over a file already open (the reader takes it).
    static std::unique_ptr<MoviePackReader> Open(std::unique_ptr<InFile> file);

    size_t Read(void* destination, size_t count) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return Position; }
    uint64_t Size() const override { return Length; }

private:
    MoviePackReader() = default;

    std::unique_ptr<InFile> File;
    uint8_t Head[MovieHeadSize] = {};
    uint64_t Position = 0;  // after the magic
    uint64_t Length = 0;  // bytes after the magic
};
