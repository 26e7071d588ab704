#pragma once
// The debug console: executes one command line, a sequence of console commands (names compared
// without regard to case) or else a script expression, compiled and evaluated with the global
// variables as context. Lines come from the "/c " prefix of the command line and from the main
// menu's entries. The commands that drive the game flow belong to the layers above the scripts,
// which register them in the command table at start-up.
#include <cstdint>
#include <string>

// The console's output: replies are written to the log (no console window is shown).
class cConsole {
public:
    // Line colours (0x00BBGGRR).
    static constexpr uint32_t EchoColour = 0x800000;
    static constexpr uint32_t ResultColour = 0x8000;
    static constexpr uint32_t ErrorColour = 0x80;

    // Prints a line: indent tabs, then the formatted text (an empty line first when one is pending).
    void Print(uint32_t colour, int indent, const char* format, ...) __attribute__((format(printf, 4, 5)));

    bool PendingEmptyLine = false;
    uint32_t ReplyPlayer = 0;  // the network player whose line runs, or 0
    std::string LastLine;  // the last line printed (for the tests)
};

extern cConsole Console;

// The rest of a line being executed, read word by word.
class ConsoleLine {
public:
    explicit ConsoleLine(const char* text) : Text(text ? text : "") { }
    // The next word: white space separates words, a double or single quote switches quoting on and
    // off (the quotes are dropped), so a quoted part may contain spaces. Empty at the end.
    std::string NextWord();
    // What follows the current position, as it stands.
    const char* Rest() const { return Text.c_str() + Position; }
    const std::string& Whole() const { return Text; }

private:
    std::string Text;
    size_t Position = 0;
};

// What a command leaves the line with.
enum class ConsoleResult {
    Next,  // "OK" is printed and the next word is executed
    EndOk,  // the line ends with success
    EndFailed,  // the line ends with failure (the command printed its error)
};

using ConsoleCommand = ConsoleResult (*)(ConsoleLine& line);

namespace DebugConsole {

// Adds (or replaces) a command of the table.
void Register(const char* name, ConsoleCommand command);
// Executes a line; false when a command failed or the expression did not compile.
bool Execute(const char* line);

}  // namespace DebugConsole
