#pragma once
// HostInfo: what a server publishes about itself, in enumeration answers and to the master server.
// Its wire form is packed and scrambled as a whole (see WriteHostInfo); it is read back only when it
// fits: at most MaxHostInfoWire bytes, every text ending inside its field, nothing left over.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostInfo {
    std::array<uint8_t, 16> Instance{};  // the session instance GUID
    char Identifier[30] = {};  // the server's player identifier (opaque)
    char HostText[22] = {};
    uint32_t Port = 0;
    char HostName[31] = {};
    char HostDescr[201] = {};
    uint16_t Version = 0;
    char ModName[51] = {};  // the modification's name; empty for the base game
    uint8_t PasswordRequired = 0;
    uint8_t Dedicated = 0;
    int32_t GameState = 0;
    char GameType[31] = {};
    char GameName[53] = {};
    int32_t MaxPlayers = 0;
    int32_t CurrentPlayers = 0;
};

inline constexpr size_t MaxHostInfoWire = 447;

// Appends the wire form: key byte, GUID, identifier, host text, port (4 bytes), host name, host
// description, version (2 bytes), modification name, then one byte each for password required,
// dedicated and game state, the game type and name, and one byte each for the maximum and current
// players; texts NUL-terminated; scrambled from the key byte to the end with the given key.
void WriteHostInfo(const HostInfo& info, std::vector<uint8_t>& out, uint8_t key);
// Reads a wire form of exactly size bytes (the bytes are copied before they are unscrambled). False,
// with info untouched, when it does not fit.
bool ReadHostInfo(const uint8_t* wire, size_t size, HostInfo& info);
