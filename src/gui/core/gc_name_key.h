#pragma once
// The key a component or container is found by in an index: its name in lower case (names compare
// without regard to case, as strcasecmp compares them).
#include <string>

inline std::string GcNameKey(const char* name)
{
    std::string key(name ? name : "");
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return key;
}
