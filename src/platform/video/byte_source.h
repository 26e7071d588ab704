#pragma once
// The bytes a movie is decoded from. The caller supplies them (the data packs, a memory image), so
// the decoder never opens files by itself; every reader of a movie gets its own source, so the
// picture and the sound can be read on different threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace video {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to count bytes from the current position; fewer at the end, 0 at the end or on a failure.
    virtual size_t Read(void* destination, size_t count) = 0;
    // Moves to an absolute position; false when it lies beyond the end.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
};

// Opens a fresh source over the same bytes (none when they cannot be opened).
using ByteSourceOpener = std::function<std::unique_ptr<ByteSource>()>;

// A source over bytes in memory (tests, the fuzz harness, small clips).
class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::shared_ptr<const std::vector<uint8_t>> bytes);
    size_t Read(void* destination, size_t count) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return Position; }
    uint64_t Size() const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    uint64_t Position = 0;
};

}  // namespace video
