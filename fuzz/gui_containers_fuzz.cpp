// Fuzzes the old GUI's predefined containers (".cont" files): the input is "gui/containers/fuzz.cont",
// read as the desktop reads its container folder when it starts (a fresh desktop for each input), then
// copied into a page twice, once as a container and once inside a scrolling one; a page that loads is
// shown, updated and given mouse and key messages. Input errors end the program by design; here a
// handler turns them into exceptions. Nothing may crash, hang or leak.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "fuzz_gui.h"
#include "fuzz_memory.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace {

constexpr char UsingPage[] = "0 0 400 300\n"
                             "CONTAINER \"a\" 0 0 200 150 PreDefined \"fuzz\"\n"
                             "CONTAINER \"b\" 200 0 200 300 Clipper SmoothScroll 4\n"
                             "CONTAINER \"c\" 10 10 100 100 PreDefined \"fuzz\" END END\n";

struct Setup {
    FuzzTempFolder Temp{"gui_containers"};
    PackFile Pack;
    Setup()
    {
        std::filesystem::create_directories(Temp.Dir / "gui" / "containers");
        Temp.Write("gui/usecont.gui", UsingPage, sizeof UsingPage - 1);
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string();
        PackChain = &Pack;
    }
    ~Setup() { PackChain = nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("gui/containers/fuzz.cont", data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    try {
        GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
        desktop.Init();
        std::unique_ptr<GcPage> page(GcPage::Load(&desktop, "gui\\usecont", nullptr));
        if (page)
            fuzz_gui::ExercisePage(desktop, *page, 400, 300);
    } catch (const FuzzInputError&) { }
    SetInputErrorHandler(nullptr);
    return 0;
}
