#pragma once
// Byte scrambling of buffers and file heads (obfuscation, not protection). A scrambled buffer holds
// its key byte k first; every following byte is XORed with k, after which 0xC7 is subtracted from k.
#include <cstddef>
#include <cstdint>

// Draws the key (0..255) at random, stores it in the first byte and scrambles the rest.
void ScrambleBuffer(uint8_t* bytes, size_t count);
// Reads the key from the first byte and undoes the scrambling (the first byte stays).
void UnscrambleBuffer(uint8_t* bytes, size_t count);
// The same with a given key (tests and writers that need a fixed result).
void ScrambleBufferWithKey(uint8_t* bytes, size_t count, uint8_t keyByte);

// The first count bytes of a file, in place. A head whose first byte equals the marker is plain.
// ScrambleFileHead scrambles a plain head (with a key other than the marker); UnscrambleFileHead
// unscrambles a scrambled head and puts the marker into its first byte; a head already in the wanted
// state is left alone. The file's write-protection and its access and modification times are kept.
// Nothing happens (false) when the file is missing, shorter than count, or cannot be opened: a
// missing file is never created. True when the head is in the wanted state afterwards.
bool ScrambleFileHead(const char* path, size_t count, uint8_t marker);
bool UnscrambleFileHead(const char* path, size_t count, uint8_t marker);
