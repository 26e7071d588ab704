#pragma once
// A peer's text made safe for a terminal or a log line.
#include <string>
#include <string_view>

// The text with its control characters made visible in caret form ("^[" for an escape, "^J" for a
// line feed), for a terminal or a log line: a peer's name or text cannot forge a line or a colour.
std::string VisibleText(std::string_view text);
