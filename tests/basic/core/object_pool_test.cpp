// Object pools, their registry and the intrusive link.
#include "basic/core/object_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Checks pools that hand out fixed-size slots, the registry that finds a pool by object size, and
// the link used for intrusive lists. ForSize returns the existing pool for a size or adds one,
// counts the user and moves the pool to the front of the registry's list. The registry is shared
// by the process, so it is reset before each pool test; otherwise user counts and chunks would
// carry over.
class ObjectPoolTest : public testing::Test {
protected:
    void SetUp() override { ObjectPoolRegistry::Reset(); }
};

TEST_F(ObjectPoolTest, SameSizeSharesAPool)
{
    ObjectPoolRegistry* registry = ObjectPoolRegistry::Get();
    ObjectPool* a = ObjectPool::ForSize(registry, 28);
    ObjectPool* b = ObjectPool::ForSize(registry, 28);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Users, 2);
    ObjectPool* c = ObjectPool::ForSize(registry, 29);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->Users, 1);
    EXPECT_EQ(registry->First, c);
    ObjectPool::ForSize(registry, 28);  // moved back to the front
    EXPECT_EQ(registry->First, a);
    EXPECT_EQ(a->Next, c);
    // Owner refers to whatever stands before a pool in the list: the registry for the first, the
    // preceding pool for the others. Moving a pool has to update it along with Next.
    EXPECT_EQ(c->Owner, a);
    EXPECT_EQ(a->Owner, registry);
    EXPECT_EQ(a->Users, 3);
}

TEST_F(ObjectPoolTest, SlotGeometry)
{
    ObjectPool* p = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 28);
    EXPECT_EQ(p->SlotSize, ObjectPool::SlotSizeFor(28));
    EXPECT_EQ(p->SlotSize % static_cast<int32_t>(ObjectPool::Alignment), 0);
    EXPECT_GE(p->SlotSize, 28 + static_cast<int32_t>(ObjectPool::LinkSize));
    EXPECT_EQ(p->SlotsPerChunk, ObjectPool::ChunkBytes / p->SlotSize);
    // Sizes that round to the same slot share the geometry but not the pool.
    ObjectPool* q = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 30);
    // Pools are found by the requested size and not by the rounded slot size.
    EXPECT_NE(p, q);
    EXPECT_EQ(q->SlotSize, ObjectPool::SlotSizeFor(30));
}

TEST_F(ObjectPoolTest, AllocRecyclesAndGrowsByChunks)
{
    ObjectPool* p = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 28);
    void* first = p->Alloc();
    EXPECT_EQ(p->ChunkCount, 1);
    EXPECT_EQ(p->LiveCount, 1);
    // Dirties the slot so that the zeros checked below must come from Alloc.
    std::memset(first, 0x5A, 28);
    p->Free(first);
    EXPECT_EQ(p->LiveCount, 0);
    void* again = p->Alloc();
    EXPECT_EQ(again, first);  // the front of the free chain
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(again)[i], 0);
    std::set<void*> seen{again};
    // One slot is already in use, so this many more make SlotsPerChunk + 1, just enough to force a
    // second chunk.
    for (int i = 1; i < p->SlotsPerChunk + 1; ++i) {
        void* o = p->Alloc();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % ObjectPool::Alignment, 0u);
        // The set refuses duplicates, so no slot is handed out twice while in use.
        EXPECT_TRUE(seen.insert(o).second);
    }
    EXPECT_EQ(p->ChunkCount, 2);
    EXPECT_EQ(p->LiveCount, p->SlotsPerChunk + 1);
    for (void* o : seen)
        p->Free(o);
    EXPECT_EQ(p->LiveCount, 0);
    p->Free(nullptr);
}

TEST_F(ObjectPoolTest, ObjectsLargerThanAChunk)
{
    ObjectPool* p = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 20000);
    // A large object still gets one slot per chunk, never zero.
    EXPECT_EQ(p->SlotsPerChunk, 1);
    void* o = p->Alloc();
    std::memset(o, 1, 20000);
    p->Free(o);
}

TEST_F(ObjectPoolTest, ResetStartsAnEmptyRegistry)
{
    ObjectPool* before = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 64);
    ObjectPoolRegistry::Reset();
    ObjectPool* after = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 64);
    EXPECT_NE(before, after);
    // The request after the reset was counted on the new pool, not on this one.
    EXPECT_EQ(before->Users, 1);
    void* o = before->Alloc();  // the old pool still works for its holder
    before->Free(o);
}

TEST(PoolLink, LinkAndUnlink)
{
    PoolLink* head = nullptr;
    // PrevLink holds the address of the pointer that leads to the node, either head or the Next of
    // the node before. Unlinking therefore needs neither the head nor a walk.
    PoolLink a, b, c;
    c.LinkFront(&head);
    b.LinkFront(&head);
    a.LinkFront(&head);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(a.Next, &b);
    EXPECT_EQ(b.PrevLink, &a.Next);
    // Writes &c into a.Next through b.PrevLink, hands that address on to c, then clears both
    // fields of b, which makes a second call do nothing.
    b.Unlink();
    EXPECT_EQ(a.Next, &c);
    EXPECT_EQ(c.PrevLink, &a.Next);
    EXPECT_EQ(b.Next, nullptr);
    EXPECT_EQ(b.PrevLink, nullptr);
    b.Unlink();  // twice in a row: harmless
    // The first node has &head as its PrevLink, so removing it moves the head by the same steps.
    a.Unlink();
    EXPECT_EQ(head, &c);
    EXPECT_EQ(c.PrevLink, &head);
    c.Unlink();
    EXPECT_EQ(head, nullptr);
    PoolLink never;
    never.Unlink();
}

}  // namespace
