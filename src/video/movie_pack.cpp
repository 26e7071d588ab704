/*
 * Serves the movie inside a pack as a plain byte stream that starts after the magic. Opening reads
 * the head once, restores it in memory and checks the magic; Read then joins that copy with the
 * rest of the file. Position is kept apart from the file's own cursor, so Seek only records where
 * the next Read starts.
 */
#include "video/movie_pack.h"

#include <algorithm>
#include <cstring>

#include "basic/core/scramble.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"

void UnscrambleMovieHead(uint8_t* head, uint32_t size)
{
    if (!head || size == 0 || head[0] == MovieHeadMarker)
        return;
    UnscrambleBuffer(head, size);
    // The marker takes the key byte's place, so the magic can match and a second call leaves the
    // head alone.
    head[0] = MovieHeadMarker;
}

MoviePackReader::~MoviePackReader() = default;

std::unique_ptr<MoviePackReader> MoviePackReader::Open(const char* name)
{
    if (!name || !name[0] || !PackChain)
        return nullptr;
    return Open(std::unique_ptr<InFile>(PackChain->OpenFile(name, nullptr)));
}

std::unique_ptr<MoviePackReader> MoviePackReader::Open(std::unique_ptr<InFile> file)
{
    if (!file || file->Size < MovieHeadSize)
        return nullptr;
    std::unique_ptr<MoviePackReader> reader(new MoviePackReader);
    file->Seek(0);
    if (file->Read(reader->Head, MovieHeadSize) != MovieHeadSize)
        return nullptr;
    UnscrambleMovieHead(reader->Head, MovieHeadSize);
    if (std::memcmp(reader->Head, MoviePackMagic, MoviePackMagicSize) != 0)
        return nullptr;
    reader->Length = uint64_t(file->Size) - MoviePackMagicSize;
    reader->File = std::move(file);
    return reader;
}

size_t MoviePackReader::Read(void* destination, size_t count)
{
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    count = size_t(std::min<uint64_t>(count, Length - std::min(Position, Length)));
    // The head comes from the restored copy.
    const uint64_t filePos = Position + MoviePackMagicSize;
    if (filePos < MovieHeadSize && count > 0) {
        // At Position 4230 filePos is 4234: a request for 100 bytes takes 8 from Head and the
        // other 92 from file offset 4242.
        const size_t n = size_t(std::min<uint64_t>(count, MovieHeadSize - filePos));
        std::memcpy(out, Head + filePos, n);
        done = n;
    }
    if (done < count) {
        const uint64_t at = Position + MoviePackMagicSize + done;
        // After a Seek, or a read served from Head alone, the file's cursor may be elsewhere.
        if (File->Tell() != at)
            File->Seek(uint32_t(at));
        while (done < count) {
            const uint32_t chunk = uint32_t(std::min<size_t>(count - done, 1u << 30));
            const uint32_t n = File->Read(out + done, chunk);
            if (n == 0)
                break;
            done += n;
        }
    }
    Position += done;
    return done;
}

bool MoviePackReader::Seek(uint64_t position)
{
    // Length itself is accepted; a Read there returns 0.
    if (position > Length)
        return false;
    Position = position;
    return true;
}
