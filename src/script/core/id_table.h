#pragma once
// The register's map from a script ID to its live object. Every ID carries the top bits of the ID
// ranges (0xF0000000 and up), so 0 never names an object and marks an empty slot.
//
// A saved battle names thousands of objects by ID, each looked up as it is read: the slots lie in one
// array, probed in a line from the slot the ID's hash picks and at most half full, so that a lookup
// reads one slot and mostly nothing more (a node-based map followed a pointer to a node of its own,
// mostly a cache miss, for each).
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T> class IdTable {
public:
    // The object of id, or nullptr.
    T* Find(uint32_t id) const
    {
        if (id == 0 || Slots.empty())
            return nullptr;
        for (size_t i = Home(id);; i = (i + 1) & Mask) {
            const Slot& s = Slots[i];
            if (s.Id == id)
                return s.Object;
            if (s.Id == 0)
                return nullptr;
        }
    }
    bool Contains(uint32_t id) const { return Find(id) != nullptr; }

    // id names object from now on (replacing what it named). object is never nullptr; an id of 0 names
    // nothing and is not stored.
    void Set(uint32_t id, T* object)
    {
        if (id == 0)
            return;
        if (2 * (Count + 1) > Slots.size())
            Grow();
        size_t i = Home(id);
        for (; Slots[i].Id != 0; i = (i + 1) & Mask)
            if (Slots[i].Id == id) {
                Slots[i].Object = object;
                return;
            }
        Slots[i] = Slot{id, object};
        ++Count;
    }

    // Takes id out when it names object (never another object's entry).
    void Forget(uint32_t id, const T* object)
    {
        if (id == 0 || Slots.empty())
            return;
        size_t i = Home(id);
        for (; Slots[i].Id != id; i = (i + 1) & Mask)
            if (Slots[i].Id == 0)
                return;
        if (Slots[i].Object != object)
            return;
        // The entries after the gap that belong at or before it move back into it, so that no probe
        // stops early at the gap (no marks for taken-out entries are needed).
        for (size_t j = i;;) {
            j = (j + 1) & Mask;
            if (Slots[j].Id == 0)
                break;
            const size_t home = Home(Slots[j].Id);
            const bool staysAfterGap = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (staysAfterGap)
                continue;
            Slots[i] = Slots[j];
            i = j;
        }
        Slots[i] = Slot{};
        --Count;
    }

    void Clear()
    {
        for (Slot& s : Slots)
            s = Slot{};
        Count = 0;
    }
    size_t Size() const { return Count; }

private:
    struct Slot {
        uint32_t Id = 0;
        T* Object = nullptr;
    };

    // Fibonacci hashing: IDs counted up one by one spread over the table.
    size_t Home(uint32_t id) const { return size_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> Shift); }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(Slots);
        const size_t size = old.empty() ? 1024 : old.size() * 2;
        Slots.assign(size, Slot{});
        Mask = size - 1;
        Shift = 64;
        for (size_t s = size; s > 1; s >>= 1)
            --Shift;
        Count = 0;
        for (const Slot& s : old)
            if (s.Id != 0)
                Set(s.Id, s.Object);
    }

    std::vector<Slot> Slots;
    size_t Mask = 0;
    int Shift = 64;
    size_t Count = 0;
};
