#pragma once
// Named constants: one global table from name (without regard to case) to a 32-bit float. Text files
// refer to a constant as "#" followed by its name; constants files ("universe\consts.ini") hold
// identifier/value pairs, optionally ended by "end".
#include <string>

class InFile;

class Constants {
public:
    // The value of name; false when it is not defined.
    static bool Find(const char* name, float& value);
    // Defines name (made an identifier first: every character that is not a letter or digit becomes
    // "_"). A name already defined is a fatal report "Constant \"%s\" already defined".
    static bool Define(const char* name, float value);
    // Empties the table (programs and tests that load the same definitions more than once).
    static void Clear();
    // Reads identifier/value pairs until the end of the data or the identifier "end".
    static void ReadFile(InFile& file);
    // Opens the file through the pack chain (read whole) and reads it; a missing file defines nothing.
    static void LoadFile(const char* name);
};
