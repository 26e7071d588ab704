#pragma once
// The scene's intrusive ship lists: the holder keeps the first ship, the last ship and the count, and
// every ship carries its own previous and next links for each list it can be in (the active or parked
// list, the selection, a formation's members). The list never owns its ships.
#include <cstdint>

class TShip;

template <TShip* TShip::*Prev, TShip* TShip::*Next> struct IntrusiveShipList {
    TShip* First = nullptr;
    TShip* Last = nullptr;
    int32_t Count = 0;

    // True when the ship is linked into this list (its links lead back to this list's first ship).
    bool Contains(const TShip* ship) const
    {
        if (!ship)
            return false;
        const TShip* s = ship;
        while (s->*Prev)
            s = s->*Prev;
        return s == First && (ship->*Next || ship == Last);
    }
    // Links the ship after the last one.
    void Append(TShip* ship)
    {
        ship->*Prev = Last;
        ship->*Next = nullptr;
        if (Last)
            Last->*Next = ship;
        else
            First = ship;
        Last = ship;
        ++Count;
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
        --Count;
    }
    void Clear()
    {
        while (First)
            Unlink(First);
    }
};
