// Fuzzes the old GUI's page reader: the input is a ".gui" page file (with a predefined container
// "box" that it may copy). Input errors end the program by design; here a handler turns them into
// exceptions. A page that loads is shown, updated and given mouse and key messages.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "basic/files/in_file.h"
#include "fuzz_files.h"
#include "fuzz_gui.h"
#include "fuzz_memory.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace {

struct Setup : FuzzLooseFolder {
    std::unique_ptr<GcDesktop> Desktop;
    Setup() : FuzzLooseFolder("gui_pages")
    {
        std::filesystem::create_directories(Temp.Dir / "gui" / "containers");
        const char* box = "0 0 50 40 Clipper ICON \"i\" 5 5 8 8 END\n";
        Temp.Write("gui/containers/box.cont", box, std::strlen(box));
        SetInputErrorHandler(ThrowFuzzInputError);
        Desktop = std::make_unique<GcDesktop>(nullptr, nullptr, 1024, 768, 32);
        Desktop->Init();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("gui/fuzz.gui", data, size);
    std::unique_ptr<GcPage> page;
    try {
        page.reset(GcPage::Load(setup.Desktop.get(), "gui\\fuzz", nullptr));
    } catch (const FuzzInputError&) {
        return 0;
    }
    if (!page)
        return 0;
    fuzz_gui::ExercisePage(*setup.Desktop, *page, 1024, 768);
    return 0;
}
