#pragma once
// LZRW3-A compression (Ross Williams, 1991), byte for byte as published: a 4,096-entry hash table of
// positions in 512 partitions of 8 entries, every entry first pointing at the text
// "123456789012345678"; items of one literal byte or two bytes (12-bit table index, length 3..18);
// 16 items per little-endian 16-bit control word (bit 0 first, unused bits 1); a four-byte flag word
// first (0 compressed, 1 stored). Output that would grow past the input is stored instead.
#include <cstdint>

inline constexpr int Lzrw3aCompress = 1;
inline constexpr int Lzrw3aDecompress = 2;
inline constexpr uint32_t Lzrw3aFlagBytes = 4;
inline constexpr uint32_t Lzrw3aFlagCompressed = 0;
inline constexpr uint32_t Lzrw3aFlagStored = 1;
// The room the destination of a compression needs beyond the source length.
inline constexpr uint32_t Lzrw3aCompressSlack = 1024;

// mode Lzrw3aCompress: compresses sourceLength bytes into destination, which must hold
// sourceLength + Lzrw3aCompressSlack bytes; destLength := the bytes written. Always succeeds.
// mode Lzrw3aDecompress: destLength holds the destination's capacity on entry and the bytes produced
// on return. Fails (false) on a stream that is shorter than its flag word, that ends inside an item
// or control word, or whose output would go past the capacity: the output never leaves destination
// and every copy reads only bytes already produced (or the start text). Bytes after the ones produced
// (within the capacity) may be overwritten.
bool Lzrw3a(int mode, const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t& destLength);
