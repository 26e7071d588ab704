#pragma once
// MeshList: an intrusive list (first, last, count) of mesh records; every record carries its own Prev
// and Next links. The list never owns or frees its records.
#include <cstdint>

template <class T> struct MeshList {
    T* First;
    T* Last;
    int32_t Count;

    void Append(T* item) { InsertBefore(item, nullptr); }
    void Prepend(T* item) { InsertBefore(item, First); }
    // Links the item in front of before (at the end when before is none).
    void InsertBefore(T* item, T* before)
    {
        item->Next = before;
        item->Prev = before ? before->Prev : Last;
        if (item->Prev)
            item->Prev->Next = item;
        else
            First = item;
        if (before)
            before->Prev = item;
        else
            Last = item;
        ++Count;
    }
    // Unlinks the item (which must be in this list).
    void Remove(T* item)
    {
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
    }
    // The item at index (from 0), none past the end.
    T* At(int32_t index) const
    {
        T* p = First;
        for (; p && index > 0; --index)
            p = p->Next;
        return index == 0 ? p : nullptr;
    }
};
