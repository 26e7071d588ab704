/*
 * Checks names before they become part of a path, and turns the reserved save names, matched
 * without regard to case, into the texts the player reads.
 */
#include "game/save/save_names.h"

#include <cstring>
#include <strings.h>

#include "script/text/text_table.h"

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
    // Two dots are refused anywhere, so "a..b" fails too.
    if (!name || !name[0] || std::strlen(name) > size_t(MaxSaveName) || std::strstr(name, ".."))
        return false;
    // Without the cast, bytes from 128 up would be negative where char is signed, and accented
    // letters would be refused as control characters.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 32)
            return false;
    return true;
}

// 7 is the length of the prefix; whatever follows it is not examined.
bool IsAutomaticSave(const std::string& name) { return strncasecmp(name.c_str(), "__auto_", 7) == 0; }

std::string SaveNameForPlayer(const std::string& name, const std::string& title)
{
    if (strcasecmp(name.c_str(), CurrentSaveName) == 0)
        return TextTable.Find("lscap_QuickSave");
    if (strcasecmp(name.c_str(), InitialSaveName) == 0)
        return TextTable.Find("lscap_InitialSave");
    if (!IsAutomaticSave(name))
        return name;
    const std::string automatic = TextTable.Find("lscap_AutoSave");
    return title.empty() ? automatic : automatic + " - " + title;
}
