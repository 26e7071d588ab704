/*
 * Serves a read-only byte block held in memory as a ByteSource; the block is shared, while each
 * source keeps its own position.
 */
#include "platform/video/byte_source.h"

#include <algorithm>
#include <cstring>

namespace video {

MemoryByteSource::MemoryByteSource(std::shared_ptr<const std::vector<uint8_t>> bytes) : Bytes(std::move(bytes)) { }

uint64_t MemoryByteSource::Size() const { return Bytes ? Bytes->size() : 0; }

size_t MemoryByteSource::Read(void* destination, size_t count)
{
    const uint64_t size = Size();
    if (Position >= size || count == 0)
        return 0;
    const size_t n = size_t(std::min<uint64_t>(count, size - Position));
    std::memcpy(destination, Bytes->data() + Position, n);
    Position += n;
    return n;
}

bool MemoryByteSource::Seek(uint64_t position)
{
    // The position may equal the size: Read then returns 0, as at any end.
    if (position > Size())
        return false;
    Position = position;
    return true;
}

}  // namespace video
