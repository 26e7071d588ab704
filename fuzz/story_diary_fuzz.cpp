// Fuzzes the reader of the story's diary ("universe\story\diary.ini"): the input is that file, opened
// as the story's start-up opens it and read by a fresh story of a small universe (each entry: the date
// of its event, the date from which it is listed or "-", a text and its name, whose texts are looked
// up). Every entry is then found again by its name. A bad file must be refused as an input error, never
// crash, hang or leak. The universe is made once: the diary's reader needs only its calendar.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fuzz_memory.h"
#include "fuzz_small_universe.h"

namespace {

struct Setup {
    fuzz_universe::Setup Files{"story_diary"};
    std::unique_ptr<Universe> Owner;
    Setup()
    {
        std::error_code ec;
        std::filesystem::create_directories(Files.Temp.Dir / "universe" / "story", ec);
        Owner = fuzz_universe::SmallUniverse(Files);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > (1u << 20))
        return 0;
    setup.Files.Temp.Write("universe/story/diary.ini", data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    std::unique_ptr<InFile> file(setup.Files.Pack.OpenFile("universe\\story\\diary.ini", nullptr, {.ReadWhole = true}));
    if (file) {
        UStory story(*setup.Owner);
        try {
            story.ReadDiary(*file);
            for (const DiaryEntry& entry : story.Diary)
                if (!story.FindDiaryEntry(entry.Name.c_str()))
                    __builtin_trap();
        } catch (const FuzzInputError&) { }
    }
    SetInputErrorHandler(nullptr);
    return 0;
}
