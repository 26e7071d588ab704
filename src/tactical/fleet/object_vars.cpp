/*
 * Saves and restores a battle object's script side: the writer puts the base script state first
 * and the variables after it, and the reader leaves the whole block to the base class.
 */
#include "tactical/fleet/object_vars.h"

#include <algorithm>
#include <vector>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"
#include "script/core/script_value.h"

void WriteObjectVars(OutFile& out, const char* indent, cScriptObject& object, const ScriptArgs& vars)
{
    out.Printf("\n%sVARS\n", indent);
    const std::string inner = Deeper(indent);
    object.cScriptObject::Write(out, inner.c_str());
    std::vector<const std::pair<const std::string, float>*> sorted;
    for (auto& v : vars.Vars())
        sorted.push_back(&v);
    // Sorting by name without regard to case keeps the saved order independent of the container's.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return CaseInsensitiveLess()(a->first, b->first); });
    for (auto* v : sorted) {
        out.Printf("%svar ", inner.c_str());
        WriteNameToken(out, v->first);
        out.Printf(" 0x%08X\n", ValueBits(v->second));
    }
    out.Printf("%sEND\n", indent);
}

void ReadObjectVars(InFile& in, cScriptObject& object) { object.cScriptObject::Read(in); }
