#pragma once
// The scene's intrusive ship lists: the holder keeps the first ship, the last ship and the count, and
// every ship carries its own previous and next links for each list it can be in (the active or parked
// list, the selection, a formation's members), and the list it is linked into: the active and parked
// lists share one pair of links, and whether a ship is in one of them is asked every frame for every
// ship. The list never owns its ships; it is not copied (its ships name it).
#include <cstdint>

class TShip;

template <TShip* TShip::*Prev, TShip* TShip::*Next, const void* TShip::*Holder> struct IntrusiveShipList {
    TShip* First = nullptr;
    TShip* Last = nullptr;
    int32_t Count = 0;
    uint32_t Changes = 0;  // counts every link and unlink: a walk's copy of the list is still whole

    IntrusiveShipList() = default;
    IntrusiveShipList(const IntrusiveShipList&) = delete;
    IntrusiveShipList& operator=(const IntrusiveShipList&) = delete;

    // True when the ship is linked into this list.
    bool Contains(const TShip* ship) const { return ship && ship->*Holder == this; }
    // Links the ship after the last one.
    void Append(TShip* ship)
    {
        ship->*Holder = this;
        ship->*Prev = Last;
        ship->*Next = nullptr;
        if (Last)
            Last->*Next = ship;
        else
            First = ship;
        Last = ship;
        ++Count;
        ++Changes;
    }
    // Joins the ship's neighbours (or moves the first or last), clears its links and lowers the count.
    // A ship that is not in this list is left alone.
    void Unlink(TShip* ship)
    {
        if (!Contains(ship))
            return;
        if (ship->*Prev)
            (ship->*Prev)->*Next = ship->*Next;
        else
            First = ship->*Next;
        if (ship->*Next)
            (ship->*Next)->*Prev = ship->*Prev;
        else
            Last = ship->*Prev;
        ship->*Prev = ship->*Next = nullptr;
        ship->*Holder = nullptr;
        --Count;
        ++Changes;
    }
    void Clear()
    {
        while (First)
            Unlink(First);
    }
};
