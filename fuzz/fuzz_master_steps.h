#pragma once
// The input of the master server's harness (master_server_fuzz.cpp), shared with the program that
// writes its seeds (master_server_seeds.cpp): a run of steps, each a byte (the step in its top three
// bits, the connection's slot in the others), a 16-bit length (low byte first) and that many bytes.
// Connect data, registrations and queries are given in the clear; the harness scrambles them with
// their own key byte, as the game sends them.
//
// A signed registration (SignedSend) starts with two bytes: how it is signed (SignHow), and the slot
// whose connection's challenge it is signed over, counted on from the sender's (0: its own). The rest
// is the wire form in the clear; when it reads as one, the harness makes it name the key's identity
// (unless KeepIdentifier) and, with NameSession, a session GUID of the form that names its host.
#include <cstdint>
#include <string>

#include "platform/net/net_session.h"

namespace fuzz_master {

inline constexpr int Slots = 32;

enum Step : uint8_t { Connect, Send, Leave, Replace, Wait, Abandon, SignedSend };

enum SignHow : uint8_t {
    KeyBits = 7,  // the key that signs (fuzz_keys::FuzzKeyOf)
    KeepIdentifier = 8,  // the wire form keeps the identifier it names
    NameSession = 16,  // its session GUID names the key's identity, with the GUID's drawn bytes
    EarlierChallenge = 32,  // over the challenge of the slot's connection before the one it has now
};

// The step byte.
inline uint8_t StepOf(Step step, int slot) { return uint8_t(step << 5 | (slot % Slots)); }

// Each slot with its own port: the first 15 over six addresses, the others (17, one more than the
// master takes from one address) at a seventh.
inline std::string AddressOf(int slot)
{
    const int host = slot < 15 ? slot % 6 + 1 : 7;
    return "10.0.0." + std::to_string(host) + ":" + std::to_string(2000 + slot);
}

inline platform::net::PlayerId PlayerOf(int slot) { return 0x4B000001u + uint32_t(slot); }

}  // namespace fuzz_master
