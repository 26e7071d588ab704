// The register's ID table: lookups after growing, taking IDs out of a run of neighbouring slots, and
// a long random sequence checked against a plain map.
#include "script/core/id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

struct Item {
    int Tag = 0;
};

TEST(IdTable, FindsEveryIdAcrossGrowingAndNothingElse)
{
    // Thousands of IDs counted up one by one, as the register hands them out, over several doublings.
    std::vector<Item> items(5000);
    IdTable<Item> table;
    for (uint32_t i = 0; i < items.size(); ++i)
        table.Set(0xF0000001u + i, &items[i]);
    EXPECT_EQ(table.Size(), items.size());
    for (uint32_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(table.Find(0xF0000001u + i), &items[i]) << i;
    EXPECT_EQ(table.Find(0xF0000000u), nullptr);
    EXPECT_EQ(table.Find(0xF0000001u + uint32_t(items.size())), nullptr);
    EXPECT_EQ(table.Find(0), nullptr) << "0 marks an empty slot and names nothing";
    table.Set(0, &items[0]);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Size(), items.size());

    // Setting an ID again moves it to the new object; clearing empties the table.
    table.Set(0xF0000002u, &items[7]);
    EXPECT_EQ(table.Find(0xF0000002u), &items[7]);
    EXPECT_EQ(table.Size(), items.size());
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(0xF0000002u), nullptr);
    table.Set(0xF0000002u, &items[1]);
    EXPECT_EQ(table.Find(0xF0000002u), &items[1]);
}

// IDs scattered over the whole range (as a saved game may hold them): their slots collide and fill
// runs of neighbouring slots.
std::vector<uint32_t> ScatteredIds(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::map<uint32_t, bool> seen;
    std::vector<uint32_t> ids;
    while (ids.size() < count) {
        const uint32_t id = 0xF0000000u | (random() & 0x0FFFFFFFu);
        if (!seen[id])
            ids.push_back(id);
        seen[id] = true;
    }
    return ids;
}

TEST(IdTable, ForgettingLeavesTheOthersFoundAndOnlyTakesItsOwnObjectsEntry)
{
    // Every third ID taken out leaves gaps inside the runs, which the lookups of the others must not
    // stop at.
    const std::vector<uint32_t> ids = ScatteredIds(1000, 61);
    std::vector<Item> items(ids.size());
    IdTable<Item> table;
    for (size_t i = 0; i < ids.size(); ++i)
        table.Set(ids[i], &items[i]);
    Item stranger;
    table.Forget(ids[5], &stranger);
    EXPECT_EQ(table.Find(ids[5]), &items[5]) << "another object's entry stays";
    table.Forget(0xEFFFFFFFu, &items[0]);  // not in the table: nothing happens
    EXPECT_EQ(table.Size(), ids.size());
    for (size_t i = 0; i < ids.size(); i += 3)
        table.Forget(ids[i], &items[i]);
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(table.Find(ids[i]), i % 3 ? &items[i] : nullptr) << i;
    EXPECT_EQ(table.Size(), ids.size() - (ids.size() + 2) / 3);
}

TEST(IdTable, AgreesWithAMapOverARandomSequence)
{
    // IDs from a pool of scattered ones, set, replaced and taken out again at random, checked against
    // std::map after every step.
    const std::vector<uint32_t> pool = ScatteredIds(3000, 60);
    std::mt19937 random(60);
    std::vector<Item> items(64);
    IdTable<Item> table;
    std::map<uint32_t, Item*> reference;
    for (int step = 0; step < 200000; ++step) {
        const uint32_t id = pool[random() % pool.size()];
        Item* item = &items[random() % items.size()];
        if (random() % 3) {
            table.Set(id, item);
            reference[id] = item;
        } else {
            table.Forget(id, item);
            const auto it = reference.find(id);
            if (it != reference.end() && it->second == item)
                reference.erase(it);
        }
        const uint32_t probe = pool[random() % pool.size()];
        const auto it = reference.find(probe);
        ASSERT_EQ(table.Find(probe), it == reference.end() ? nullptr : it->second) << "step " << step;
        ASSERT_EQ(table.Size(), reference.size()) << "step " << step;
    }
    for (const auto& [id, item] : reference)
        ASSERT_EQ(table.Find(id), item);
}

}  // namespace
