#pragma once
// Shared by the harnesses of the network's messages: the input parted into messages as they arrive,
// and the checks that a text taken from a message ends inside its fixed field (a reader that let one
// run to the field's end would hand an unterminated text to everything that prints it).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/network/session_block.h"

namespace fuzz_net {

// The input as a run of messages, each a 16-bit length (low byte first) and that many bytes (what is
// left, when the input ends first): take(bytes, length) for each, an empty one too.
template <class Take> void ForEachMessage(const uint8_t* data, size_t size, Take&& take)
{
    size_t at = 0;
    while (size - at >= 2) {
        const size_t n = std::min<size_t>(size_t(data[at] | data[at + 1] << 8), size - at - 2);
        at += 2;
        take(data + at, n);
        at += n;
    }
}

// As ForEachMessage, with a sender byte before each length: take(sender, bytes, length).
template <class Take> void ForEachSentMessage(const uint8_t* data, size_t size, Take&& take)
{
    size_t at = 0;
    while (size - at >= 3) {
        const uint8_t sender = data[at];
        const size_t n = std::min<size_t>(size_t(data[at + 1] | data[at + 2] << 8), size - at - 3);
        at += 3;
        take(sender, data + at, n);
        at += n;
    }
}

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
