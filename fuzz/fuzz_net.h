#pragma once
// Shared by the harnesses of the network's messages: the checks that a text taken from a message ends
// inside its fixed field (a reader that let one run to the field's end would hand an unterminated
// text to everything that prints it).
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "game/network/session_block.h"

namespace fuzz_net {

template <size_t N> void CheckField(const char (&field)[N])
{
    if (!std::memchr(field, 0, N))
        std::abort();
}

// Every player's name and the game's name in a session block.
inline void CheckSessionTexts(const SessionBlock& block)
{
    for (const PlayerSlot& s : block.Slots)
        CheckField(s.Name);
    CheckField(block.Game.GameName);
}

}  // namespace fuzz_net
