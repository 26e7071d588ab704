#pragma once
// Small reading and writing helpers shared by the script save-state and script-file readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InFile;
class OutFile;

// Scans the next token and leaves it unread unless it is of the wanted kind (then it is consumed and
// its text is in buffer). Returns the kind that was found.
int32_t TakeTokenIf(InFile& in, int32_t wantedKind, char* buffer, size_t capacity);
// The next token's kind, left unread.
int32_t PeekTokenKind(InFile& in);
// Reads a name written as an identifier or, when it holds other characters, as a quoted string.
std::string ReadNameToken(InFile& in);
// Writes a name as an identifier when it is one, else as a quoted string (see WriteQuoted).
void WriteNameToken(OutFile& out, const std::string& name);
// Writes a text in quotes that the tokenizer reads back: double quotes, or single quotes when the
// text holds a double quote but no single quote or line end. A text holding both kinds has its double
// quotes turned into single ones (the tokenizer has no escapes). Line ends are kept in double quotes.
void WriteQuoted(OutFile& out, const char* text);
// Writes raw bytes (not through the 1,024-byte formatted print).
void WriteText(OutFile& out, const std::string& text);
// "%.9G": the shortest form that reads back to the same float.
std::string FloatText(float value);
// A copy of indent with one more tab.
std::string Deeper(const char* indent);
