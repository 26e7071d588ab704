#pragma once
// A host's description as it travels to and from the master server (the game's HostInfo wire form),
// read into its fields so that the master can list it as the connection showed it: the key byte,
// the session instance GUID, the identifier, host text, port (4 bytes), host name, description,
// version (2 bytes), modification name, password / dedicated / game state (3 bytes), game type and
// game name, most and current players (2 bytes); texts NUL-terminated, everything after the key byte
// scrambled with it (each byte XORed with the key, the key raised by 0xAA after each).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t MaxHostWire = 447;

struct HostWire {
    uint8_t Key = 0;
    std::array<uint8_t, 16> Instance{};
    std::string Identifier;  // at most 29 characters
    std::string HostText;  // 21
    std::array<uint8_t, 4> Port{};
    std::string HostName;  // 30
    std::string HostDescr;  // 200
    std::array<uint8_t, 2> Version{};
    std::string ModName;  // 50
    std::array<uint8_t, 3> State{};
    std::string GameType;  // 30
    std::string GameName;  // 52
    std::array<uint8_t, 2> Players{};
};

// Scrambles or unscrambles the bytes after the first (one operation: the key sequence, started from
// the first byte, does not depend on the bytes it changes).
void ScrambleWire(uint8_t* b, size_t n);
// Reads a wire form of exactly size bytes; false when it is longer than MaxHostWire, a text does not
// end inside its field, or bytes are missing or left over.
bool ReadHostWire(const uint8_t* wire, size_t size, HostWire& host);
// The wire form, scrambled with host.Key; texts longer than their fields are cut.
std::vector<uint8_t> WriteHostWire(const HostWire& host);
// The texts a browser shows (host name, description, modification, game type and name) with every
// control character, line breaks among them, made a blank.
void MakeTextsPlain(HostWire& host);
