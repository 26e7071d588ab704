// Fuzzes the reader of the localized text files: the input is read as a text file in the default
// language and in another, strict and lenient, and every text it filed is looked up. Input errors end a
// read (here they throw); nothing may crash.
#include <cstdint>

#include "fuzz_memory.h"
#include "script/text/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setUp = (SetInputErrorHandler(ThrowFuzzInputError), true);
    (void)setUp;
    for (int32_t language : {0, 2}) {
        cTextTable table;
        InFile f;
        if (!OpenInMemory(f, "universe\\texts\\texts\\fuzz.txt", data, size))
            return 0;
        try {
            table.Read(f, language, language == 0);
        } catch (const FuzzInputError&) { }
        table.Get("fuzz_id");
        table.Find("");
    }
    return 0;
}
