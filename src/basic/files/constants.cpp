// The named constants table (see constants.h).
#include "basic/files/constants.h"

#include <map>
#include <mutex>
#include <strings.h>

#include "basic/core/failure.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"

namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Created empty at the first use and destroyed at exit.
std::map<std::string, float, NoCaseLess>& Table()
{
    static std::map<std::string, float, NoCaseLess> table;
    return table;
}

}  // namespace

bool Constants::Find(const char* name, float& value)
{
    auto& table = Table();
    auto it = table.find(name ? name : "");
    if (it == table.end())
        return false;
    value = it->second;
    return true;
}

bool Constants::Define(const char* name, float value)
{
    char identifier[TokenBufferSize];
    MakeIdentifier(identifier, name ? name : "");
    auto [it, added] = Table().emplace(identifier, value);
    if (!added)
        FatalErrorF("Constant \"%s\" already defined", identifier);
    return true;
}

void Constants::Clear() { Table().clear(); }

void Constants::ReadFile(InFile& file)
{
    char name[TokenBufferSize];
    for (;;) {
        file.ReadIdent(name, sizeof name, nullptr, true);
        if (name[0] == 0 || strcasecmp(name, "end") == 0)
            break;
        // (A name the file ends with has lost its value: the file was cut short, which ReadFloat reports.)
        const float value = file.ReadFloat();
        Define(name, value);
    }
}

void Constants::LoadFile(const char* name)
{
    InFile* file = PackChain ? PackChain->OpenFile(name, nullptr, {.ReadWhole = true}) : nullptr;
    if (!file)
        return;  // a missing constants file defines nothing
    ReadFile(*file);
    delete file;
}
