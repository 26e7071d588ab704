#pragma once
// PtrList: a doubly linked list of object pointers whose nodes come from one global pool of free nodes
// (NodePool), so that per-frame list traffic never reaches the general allocator. The list does not own
// its items, except that Clear<T> deletes them. Main thread only.
#include <cstdint>

struct PtrNode {
    PtrNode* Prev;
    PtrNode* Next;
    void* Item;
};

// The global pool of free nodes: a chain through Next. Nodes are never given back to the allocator
// while the program runs; the free ones are freed at exit.
struct NodePoolState {
    PtrNode* FreeHead;
    int32_t FreeCount;
};
extern NodePoolState NodePool;

class PtrList {
public:
    int32_t Count = 0;
    PtrNode* First = nullptr;
    PtrNode* Last = nullptr;

    PtrList() = default;
    ~PtrList() { RemoveAll(); }
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // Appends the item at the end; returns the item.
    void* Add(void* item);
    void* AddTail(void* item) { return Add(item); }
    // Unlinks the first node holding the item; returns the item, or none when it is not in the list.
    void* Remove(void* item);
    // Unlinks First (the caller has read its item). Nothing on an empty list.
    void RemoveFirst();
    // Unlinks every node from the front; the items are untouched.
    void RemoveAll();
    // As RemoveAll, but deletes every non-null item as a T (give the polymorphic base) first.
    template <class T> void Clear()
    {
        while (First) {
            T* item = static_cast<T*>(First->Item);
            RemoveFirst();
            delete item;
        }
    }
    template <class T> void DeleteAll() { Clear<T>(); }
    // The item of the node at index (from 0); an index past the end gives the last item, an empty
    // list (or a negative index) none.
    void* ItemAt(int32_t index) const;
    bool Contains(const void* item) const;

    // A node taken from the pool (or newly allocated, zero-filled) with Next cleared.
    static PtrNode* NewNode();
    // Gives a node back to the pool.
    static void FreeNode(PtrNode* node);
    // Frees every node of the pool (at exit; also usable by tests).
    static void FreePool();
};

// Iteration: for (PtrNode* n = list.First; n; n = n->Next) { auto* item = static_cast<T*>(n->Item); }
