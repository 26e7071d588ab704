// Fuzzes the reader of the briefing files: the input is read as a briefing (its items, timelines and
// shown system, without a game around it), and the items that were read are printed in the file's
// syntax. A file that does not parse leaves an empty briefing with its error; nothing may crash.
#include <cstdint>
#include <string>

#include "astron/briefing/brief_item.h"
#include "astron/briefing/briefing.h"
#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ABriefing briefing;
    InFile f;
    if (!OpenInMemory(f, "universe\\story\\briefings\\fuzz.brief", data, size))
        return 0;
    std::string error;
    briefing.Load(f, &error);
    std::string printed;
    for (const ATimelineItem* item : briefing.Items)
        item->Write(printed);
    return 0;
}
