#pragma once
// A peer's text made safe for a terminal, a log line or a screen.
#include <cstddef>
#include <string>
#include <string_view>

// The text with its control characters made visible in caret form ("^[" for an escape, "^J" for a
// line feed), for a terminal or a log line: a peer's name or text cannot forge a line or a colour.
std::string VisibleText(std::string_view text);

// A text field of a peer (up to its NUL, at most size bytes) with every control character, line
// breaks among them, made a blank: shown on a screen, it stays the one line it claims to be.
void MakePlainLine(char* field, size_t size);
