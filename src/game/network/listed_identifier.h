#pragma once
// A server's identity: the name under which the master server lists it, browsers keep its row and
// favourites, and its terminal shows it. "#" and 28 hexadecimal digits: 112 bits of the SHA-256 of a
// fixed label and the server's public signing key, so that only the holder of that key can prove to be
// the server of an identity (it signs what a browser or the master asks it fresh). The master server
// (tools/master) and the game both use this header.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "basic/core/sha256.h"
#include "platform/crypto/signing_key.h"

inline constexpr size_t ListedIdentifierLength = 29;

inline std::string ListedIdentifier(const platform::crypto::PublicKey& key)
{
    std::string text = "ulvax server key:";
    text.append(reinterpret_cast<const char*>(key.data()), key.size());
    const auto digest = Sha256(text);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string listed = "#";
    for (size_t i = 0; listed.size() < ListedIdentifierLength; ++i)
        listed.push_back(Hex[(i % 2 ? digest[i / 2] : digest[i / 2] >> 4) & 15]);
    return listed;
}

// True when the text has the form of a listed identifier (either case).
inline bool IsListedIdentifier(std::string_view text)
{
    if (text.size() != ListedIdentifierLength || text[0] != '#')
        return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}
