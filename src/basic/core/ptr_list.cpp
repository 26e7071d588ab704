// PtrList and the global pool of free list nodes.
#include "basic/core/ptr_list.h"

#include "basic/core/memory.h"

// Keeps ordered lists of pointers whose nodes are recycled through one chain shared by all lists.
// Add draws a node through NewNode, which allocates only when the chain is empty, and the removing
// methods return nodes through FreeNode. An empty list has both First and Last null.
NodePoolState NodePool = {nullptr, 0};

namespace {
// Frees the free nodes at exit. Lists destroyed later still give their nodes back; those stay
// reachable from the pool.
struct NodePoolCleanup {
    ~NodePoolCleanup() { PtrList::FreePool(); }
} g_nodePoolCleanup;
}  // namespace

PtrNode* PtrList::NewNode()
{
    PtrNode* node = NodePool.FreeHead;
    if (node) {
        NodePool.FreeHead = node->Next;
        --NodePool.FreeCount;
        node->Prev = nullptr;
        node->Item = nullptr;
    } else {
        node = static_cast<PtrNode*>(MemAlloc(sizeof(PtrNode)));
    }
    node->Next = nullptr;
    return node;
}

void PtrList::FreeNode(PtrNode* node)
{
    if (!node)
        return;
    node->Prev = nullptr;
    node->Item = nullptr;
    // Next now leads into the free chain, so a loop that removes nodes must read a node's Next
    // beforehand.
    node->Next = NodePool.FreeHead;
    NodePool.FreeHead = node;
    ++NodePool.FreeCount;
}

void PtrList::FreePool()
{
    while (PtrNode* node = NodePool.FreeHead) {
        NodePool.FreeHead = node->Next;
        MemFree(node);
    }
    NodePool.FreeCount = 0;
}

void* PtrList::Add(void* item)
{
    PtrNode* node = NewNode();
    node->Item = item;
    node->Prev = Last;
    if (Last)
        Last->Next = node;
    else
        First = node;
    Last = node;
    ++Count;
    return item;
}

// Searches from First and stops at the first match, so an item added twice needs two calls.
// Removing a stored null returns null, just as a failed search does.
void* PtrList::Remove(void* item)
{
    for (PtrNode* node = First; node; node = node->Next) {
        if (node->Item != item)
            continue;
        if (node->Prev)
            node->Prev->Next = node->Next;
        else
            First = node->Next;
        if (node->Next)
            node->Next->Prev = node->Prev;
        else
            Last = node->Prev;
        --Count;
        FreeNode(node);
        return item;
    }
    return nullptr;
}

void PtrList::RemoveFirst()
{
    PtrNode* node = First;
    if (!node)
        return;
    // Read before FreeNode reuses the node's Next.
    First = node->Next;
    if (First)
        First->Prev = nullptr;
    else
        Last = nullptr;
    --Count;
    FreeNode(node);
}

void PtrList::RemoveAll()
{
    while (First)
        RemoveFirst();
}

void* PtrList::ItemAt(int32_t index) const
{
    if (!First || index < 0)
        return nullptr;
    PtrNode* node = First;
    // With three nodes, index 5 advances twice and stops at the last, which has no Next.
    while (index-- > 0 && node->Next)
        node = node->Next;
    return node->Item;
}

bool PtrList::Contains(const void* item) const
{
    for (PtrNode* node = First; node; node = node->Next) {
        if (node->Item == item)
            return true;
    }
    return false;
}
