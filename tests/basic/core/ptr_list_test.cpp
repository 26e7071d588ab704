// PtrList and its global node pool.
#include "basic/core/ptr_list.h"

#include <gtest/gtest.h>

namespace {

// The tests drive a linked list of untyped pointers and watch its count, its two ends and the free
// count of the node pool that all lists share. Counted and Derived tally live and destroyed
// objects in statics, which is how the Clear test tells deletion from mere unlinking. The pool
// outlives each test, so its counts are compared with one taken moments before, not with fixed
// numbers.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
struct Derived : Counted {
    static int destroyed;
    ~Derived() override { ++destroyed; }
};
int Derived::destroyed = 0;

TEST(PtrList, AddKeepsOrderAndCount)
{
    int a = 1, b = 2, c = 3;
    PtrList list;
    EXPECT_EQ(list.Add(&a), &a);
    list.Add(&b);
    list.AddTail(&c);
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.First->Item, &a);
    EXPECT_EQ(list.Last->Item, &c);
    EXPECT_EQ(list.First->Next->Prev, list.First);
    EXPECT_EQ(list.ItemAt(1), &b);
    EXPECT_EQ(list.ItemAt(99), &c);  // past the end: the last item
    EXPECT_TRUE(list.Contains(&b));
    PtrList empty;
    EXPECT_EQ(empty.ItemAt(0), nullptr);
}

TEST(PtrList, RemoveTakesOnlyTheFirstOccurrence)
{
    int a = 1, b = 2;
    PtrList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    EXPECT_EQ(list.Remove(&a), &a);
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.First->Item, &b);
    EXPECT_EQ(list.Last->Item, &a);
    EXPECT_EQ(list.Remove(&list), nullptr);  // not in the list
    EXPECT_EQ(list.Remove(&a), &a);
    EXPECT_EQ(list.Last->Item, &b);
    EXPECT_EQ(list.Last->Next, nullptr);
    list.RemoveFirst();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.First, nullptr);
    EXPECT_EQ(list.Last, nullptr);
    list.RemoveFirst();  // empty: nothing
}

TEST(PtrList, RemoveAllReturnsNodesToThePool)
{
    int items[5] = {};
    PtrList list;
    for (int& i : items)
        list.Add(&i);
    // Read after the five adds, because adding takes nodes from the pool and so changes this
    // count.
    int before = NodePool.FreeCount;
    list.RemoveAll();
    EXPECT_EQ(NodePool.FreeCount, before + 5);
    EXPECT_EQ(list.Count, 0);
    // The nodes are reused.
    PtrNode* head = NodePool.FreeHead;
    // The add takes the node at the head of the free list, so five nodes came back and one left
    // again: before + 4.
    list.Add(&items[0]);
    EXPECT_EQ(list.First, head);
    EXPECT_EQ(NodePool.FreeCount, before + 4);
}

TEST(PtrList, NewNodeIsCleared)
{
    PtrNode* node = PtrList::NewNode();
    EXPECT_EQ(node->Next, nullptr);
    EXPECT_EQ(node->Prev, nullptr);
    EXPECT_EQ(node->Item, nullptr);
    // A node taken by hand belongs to no list, so no list's destructor would give it back.
    PtrList::FreeNode(node);
}

TEST(PtrList, ClearDeletesItemsThroughTheirDestructor)
{
    Derived::destroyed = 0;
    {
        PtrList list;
        list.Add(new Derived);
        // A null item is a legal entry; Clear has to step over it and still delete the object
        // after it.
        list.Add(nullptr);
        list.Add(new Derived);
        EXPECT_EQ(Counted::alive, 2);
        list.Clear<Counted>();
        EXPECT_EQ(list.Count, 0);
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Derived::destroyed, 2);
}

TEST(PtrList, DestructorGivesNodesBack)
{
    int x = 0;
    int before = NodePool.FreeCount;
    {
        PtrList list;
        list.Add(&x);
        list.Add(&x);
    }
    // At least as many, not exactly as many: the check still holds if the pool gained nodes while
    // the list was filled.
    EXPECT_GE(NodePool.FreeCount, before);
}

}  // namespace
