// The zero-filling allocator.
#include "basic/core/memory.h"

#include <cstdlib>
#include <cstring>

#include "basic/core/failure.h"

// Wraps the C allocator so that callers get zeroed memory or a fatal report, with zero-size
// requests raised to one byte.
void* MemAlloc(size_t size)
{
    void* memory = std::calloc(1, size ? size : 1);
    if (!memory)
        FatalErrorF("Out of memory (%zu bytes).", size);
    return memory;
}

void MemFree(void* memory) { std::free(memory); }

void* MemRealloc(void* memory, size_t oldSize, size_t newSize)
{
    void* grown = std::realloc(memory, newSize ? newSize : 1);
    if (!grown)
        FatalErrorF("Out of memory (%zu bytes).", newSize);
    // realloc leaves the added bytes unset: growing 8 to 24 clears bytes 8 to 23.
    if (newSize > oldSize)
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}
