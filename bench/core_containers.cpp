// Per-frame container traffic: list entries from the node pool and pooled objects, which must not
// reach the general allocator once warm.
#include <benchmark/benchmark.h>

#include <vector>

#include "basic/core/object_pool.h"
#include "basic/core/ptr_list.h"
#include "basic/core/string.h"

static void BM_PtrListAddRemoveAll(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> items(static_cast<size_t>(n));
    // Declared outside the timed loop, so building and destroying the list itself is not measured,
    // only filling and emptying it.
    PtrList list;
    for (auto _ : state) {
        for (int& i : items)
            list.Add(&i);
        list.RemoveAll();
    }
    // One item is an add plus its share of RemoveAll: 10 iterations at 64 count as 640 items.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PtrListAddRemoveAll)->Arg(64)->Arg(4096);

static void BM_ObjectPoolAllocFree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ObjectPool* pool = ObjectPool::ForSize(ObjectPoolRegistry::Get(), 96);
    std::vector<void*> objects(static_cast<size_t>(n));
    for (auto _ : state) {
        // All n objects are held at once before the first is freed, so the pool cannot serve the
        // loop by recycling a single block.
        for (void*& o : objects)
            o = pool->Alloc();
        for (void* o : objects)
            pool->Free(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ObjectPoolAllocFree)->Arg(64)->Arg(4096);

static void BM_StringAppend(benchmark::State& state)
{
    for (auto _ : state) {
        // A new string each iteration keeps growth from empty in the measurement; 32 appends of 5
        // characters end at 160.
        String s;
        for (int i = 0; i < 32; ++i)
            s.Append("word ");
        benchmark::DoNotOptimize(s.Chars);
    }
}
BENCHMARK(BM_StringAppend);

BENCHMARK_MAIN();
