#include "game/save/save_names.h"

#include <cstring>

bool ValidProfileName(const char* name)
{
    if (!name || !name[0] || std::strlen(name) > size_t(MaxProfileName))
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == ' ' || *c == '_'))
            return false;
    return true;
}

bool ValidSaveName(const char* name)
{
    if (!name || !name[0] || std::strlen(name) > size_t(MaxSaveName) || std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 32)
            return false;
    return true;
}
