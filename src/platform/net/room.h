#pragma once
// Whose connection a newcomer pushes out of a table that is full.
//
// The session's room for connections that are not players yet (net_session.cpp, room_making.h): the
// oldest connection of the address that holds the most; among addresses that hold as many, of the
// one with the least left by the caller's measure (the session counts the new connects each address
// made of late), then the oldest. An address that holds few connections (an honest player's one)
// keeps them as long as any other address holds more.
//
// The master server's room for its connections (tools/master), where hosts stay listed for hours:
// only an address that holds more than the newcomer's gives up a connection. Connections that are
// not settled hosts (browsers, connections that list nothing, hosts listed only of late) go first,
// and among them one that is not its address's first connection, then the one that came last. A
// settled host goes only when no such connection is left, and only from an address that holds at
// least two more than the newcomer's (so that it still holds as many afterwards), the one that came
// last first. So addresses that fill the master cannot keep out one that holds fewer, an address's
// first connection (an honest player's one) stays while others can go, a flood's newcomers take
// the places of the flood's own newest connections, and hosts keep their places, also several
// servers of one machine among a thousand addresses that hold two each, once listed for a while or
// when they came before the flood (as after a restart of the master).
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

// A connection of the master's table: its address (IPv4, network order), its place in the order of
// arrival (larger: later) and whether it is a settled host (listed for a while).
struct StandingHolder {
    uint32_t Address = 0;
    uint64_t Arrival = 0;
    bool Settled = false;
};

// The index in holders of the master's connection to push out for a newcomer from the address
// `newcomer`; SIZE_MAX when there is none to push out.
size_t StandingToPushOut(const std::vector<StandingHolder>& holders, uint32_t newcomer);

}  // namespace platform::net
