// Fuzzes the reader of the intro's text files ("universe\texts\misc\intro1.txt" and the others): the
// input is such a file, queued line by line on the intro's printer as the intro does, once above the
// screen's centre and once below it (the leader lines differ), and the printer is then run through the
// intro's time. A file of any bytes must never crash, hang or leak.
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "astron/intro/intro.h"
#include "fuzz_files.h"
#include "gui/text_printer.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("intro_texts")
    {
        std::error_code ec;
        std::filesystem::create_directories(Temp.Dir / "universe" / "texts" / "misc", ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > (1u << 20))
        return 0;
    setup.Temp.Write("universe/texts/misc/fuzz.txt", data, size);
    SIntro intro;
    intro.PrinterA = new TextPrinter();  // the intro frees it
    intro.PrintTextFile(16.5f, 100, 600, "fuzz.txt");
    intro.PrintTextFile(0.0f, 50, 100, "fuzz.txt");
    for (int step = 0; step < 40; ++step)
        intro.PrinterA->Update(0.5f);
    return 0;
}
