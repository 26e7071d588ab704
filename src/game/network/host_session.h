#pragma once
// The session instance GUID a server hosts under, made so that it names its host: four fixed bytes
// that mark the form, four drawn bytes, and eight bytes of the SHA-256 of a fixed label, the host's
// identity (its listed identifier, the digest of its public key) in upper case and the drawn bytes.
// Every row of the master's list and every search answer carries the GUID. The master server, to which
// the host proves its key, checks it: a registration of a GUID of this form that does not name the
// identity of the key that signed it is another host's session, so a copy of a host's GUID is never
// listed under another key. The game's server (src/game/network) and the master server (tools/master)
// both use this header.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "basic/core/sha256.h"

using HostSessionGuid = std::array<uint8_t, 16>;

inline constexpr std::array<uint8_t, 4> HostSessionMark = {0x55, 0x4C, 0x58, 0x48};

namespace host_session_detail {
inline std::array<uint8_t, 32> Digest(std::string_view identifier, const uint8_t* drawn)
{
    std::string text = "ulvax host session:";
    for (const char c : identifier)
        text.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    text.push_back(':');
    text.append(reinterpret_cast<const char*>(drawn), 4);
    return Sha256(text);
}
}  // namespace host_session_detail

// The GUID of a session of the host of that identifier, with the drawn bytes (random for each
// session, so that a host's sessions differ).
inline HostSessionGuid HostSessionInstance(std::string_view identifier, uint32_t drawn)
{
    HostSessionGuid g{};
    std::memcpy(g.data(), HostSessionMark.data(), 4);
    std::memcpy(g.data() + 4, &drawn, 4);
    const auto digest = host_session_detail::Digest(identifier, g.data() + 4);
    std::memcpy(g.data() + 8, digest.data(), 8);
    return g;
}

// True when the GUID has the marked form (a GUID drawn wholly at random has it once in 2^32).
inline bool HasHostSessionForm(const HostSessionGuid& g)
{
    return std::memcmp(g.data(), HostSessionMark.data(), 4) == 0;
}

// True when the GUID has the marked form and names the host of that identifier (either case).
inline bool HostSessionNames(const HostSessionGuid& g, std::string_view identifier)
{
    if (!HasHostSessionForm(g))
        return false;
    const auto digest = host_session_detail::Digest(identifier, g.data() + 4);
    return std::memcmp(g.data() + 8, digest.data(), 8) == 0;
}
