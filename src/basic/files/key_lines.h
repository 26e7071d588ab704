#pragma once
// The lines of saved sections, byte for byte as OutFile::Printf writes them but without reading a
// format: a battle's section holds tens of thousands of them. Each line is "<indent><key>", then its
// value, then a line end; a block's keyword line begins with an empty line.
#include <cstddef>
#include <cstdint>

class OutFile;

void PrintKeyLine(OutFile& out, const char* indent, const char* key);  // "%s%s\n"
void PrintBlockLine(OutFile& out, const char* indent, const char* key);  // "\n%s%s\n"
void PrintUnsignedLine(OutFile& out, const char* indent, const char* key, unsigned value);  // "%s%s %u\n"
void PrintIntLine(OutFile& out, const char* indent, const char* key, int value);  // "%s%s %d\n"
void PrintIdLine(OutFile& out, const char* indent, const char* key, uint32_t id);  // "%s%s 0x%08X\n"
void PrintBlockIdLine(OutFile& out, const char* indent, const char* key, uint32_t id);  // "\n%s%s 0x%08X\n"

// The most bytes of an indent or a key that are copied in place; longer ones go through Printf.
inline constexpr size_t MaxPlainKeyText = 256;

// text copied to at (room for MaxPlainKeyText bytes) as Printf("%s") writes it, when it holds no line
// feed and at most MaxPlainKeyText bytes; returns the end, or nullptr when it must go through Printf
// (which widens a line feed to CR LF).
char* CopyPlainKeyText(char* at, const char* text);
