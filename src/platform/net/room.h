#pragma once
// Whose connection a newcomer pushes out of a table that is full: the rule of the session's room for
// connections that are not players yet (net_session.cpp) and of the master server's room for its
// connections (tools/master). The oldest connection of the address that holds the most; among
// addresses that hold as many, of the one with the least left by the caller's measure (the session
// counts the new connects each address made of late, room_making.h), then the oldest. An address that holds few connections (an honest player's
// or host's one) keeps them as long as any other address holds more.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::net {

// A connection in the table: its address (IPv4, network order) and when it began.
struct RoomHolder {
    uint32_t Address = 0;
    std::chrono::steady_clock::time_point Since{};
};

// The index in holders of the connection to push out for a newcomer from the address `newcomer`
// (when ownOnly, only one of that address's own); SIZE_MAX when there is none. budgetLeft, when
// given, tells how much an address has left of its standing: the least goes first.
size_t ConnectionToPushOut(const std::vector<RoomHolder>& holders, uint32_t newcomer, bool ownOnly,
                           const std::function<double(uint32_t)>& budgetLeft = {});

}  // namespace platform::net
