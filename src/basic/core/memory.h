#pragma once
// The program's zero-filling allocator. Every object the program creates starts zero-filled.
// Exhausted memory is a fatal report ("Out of memory"), never a null pointer handed to the caller.
#include <cstddef>
#include <new>
#include <utility>

// Allocates size bytes (at least 1) filled with zeros. Never returns null.
void* MemAlloc(size_t size);
// Frees memory from MemAlloc (null is fine).
void MemFree(void* memory);
// Resizes memory from MemAlloc; bytes beyond the old size are zero. Never returns null.
void* MemRealloc(void* memory, size_t oldSize, size_t newSize);

// Creates a T in zero-filled memory (members that the constructor does not set read as zero).
template <class T, class... Args> T* MemNew(Args&&... args)
{
    return new (MemAlloc(sizeof(T))) T(std::forward<Args>(args)...);
}
// Destroys and frees an object made by MemNew (null is fine).
template <class T> void MemDelete(T* object)
{
    if (object) {
        object->~T();
        MemFree(object);
    }
}
