#pragma once
// A list of items that carry their own Prev and Next links (first, last, count), as the device's
// texture, mesh, light and resource lists are. The list never owns its items.
#include <cstdint>

template <typename T> struct IntrusiveList {
    T* First = nullptr;
    T* Last = nullptr;
    int32_t Count = 0;

    bool Contains(const T* item) const
    {
        for (const T* p = First; p; p = p->Next)
            if (p == item)
                return true;
        return false;
    }
    void Append(T* item)
    {
        item->Prev = Last;
        item->Next = nullptr;
        if (Last)
            Last->Next = item;
        else
            First = item;
        Last = item;
        ++Count;
    }
    // Unlinks the item and returns it; an item that is not linked into this list is left alone.
    T* Remove(T* item)
    {
        if (!item || (!item->Prev && First != item))
            return item;
        if (item->Prev)
            item->Prev->Next = item->Next;
        else
            First = item->Next;
        if (item->Next)
            item->Next->Prev = item->Prev;
        else
            Last = item->Prev;
        item->Prev = item->Next = nullptr;
        --Count;
        return item;
    }
    // Moves a linked item to the end (the most recently used end of the caches).
    void MoveToEnd(T* item)
    {
        Remove(item);
        Append(item);
    }
};
