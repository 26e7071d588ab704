// Fuzzes the reader of the story's diary ("universe\story\diary.ini"): the input is that file, read by
// the story's start-up in a fresh small universe (each entry: the date of its event, the date from which
// it is listed or "-", a text and its name, whose texts are looked up). Every entry is then found again
// by its name. A bad file must be refused as an input error, never crash, hang or leak.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fuzz_memory.h"
#include "fuzz_small_universe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_universe::Setup setup{"story_diary"};
    static const bool folder = [] {
        std::error_code ec;
        std::filesystem::create_directories(setup.Temp.Dir / "universe" / "story", ec);
        return true;
    }();
    if (size > (1u << 20) || !folder)
        return 0;
    setup.Temp.Write("universe/story/diary.ini", data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    try {
        std::unique_ptr<Universe> u = fuzz_universe::SmallUniverse(setup);
        for (const DiaryEntry& entry : u->Story->Diary)
            if (!u->Story->FindDiaryEntry(entry.Name.c_str()))
                __builtin_trap();
    } catch (const FuzzInputError&) { }
    TheUniverse = nullptr;
    SetInputErrorHandler(nullptr);
    return 0;
}
