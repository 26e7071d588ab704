#pragma once
// The name under which the master server lists a host and browsers keep their favourites: a one-way
// digest of the host's player identifier, so that the list never shows an identifier anyone could
// connect or register under. "#" and 28 hexadecimal digits: 112 bits of the SHA-256 of a fixed label
// and the identifier in upper case (identifiers match without regard to case). The master server
// (tools/master) and the game's browser both use this header.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "basic/core/sha256.h"

inline constexpr size_t ListedIdentifierLength = 29;

inline std::string ListedIdentifier(std::string_view identifier)
{
    std::string text = "ulvax listed host:";
    for (const char c : identifier)
        text.push_back(char(std::toupper(static_cast<unsigned char>(c))));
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
