// Fuzzes the old GUI's page reader: the input is a ".gui" page file (with a predefined container
// "box" that it may copy), optionally followed by files it may include, parted by lines "%%":
// "gui/i1.inc" ... "gui/i7.inc". Input errors end the program by design; here a handler turns them
// into exceptions. A page that loads is shown, updated and given mouse and key messages.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basic/files/in_file.h"
#include "fuzz_files.h"
#include "fuzz_gui.h"
#include "fuzz_memory.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace {

constexpr size_t MaxFiles = 8;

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
    const std::vector<std::string_view> parts =
        fuzz_gui::Parts(std::string_view(reinterpret_cast<const char*>(data), size), MaxFiles);
    setup.Temp.Write("gui/fuzz.gui", parts[0].data(), parts[0].size());
    for (size_t i = 1; i < MaxFiles; ++i) {
        // Files of an earlier input that this one does not name are emptied.
        const std::string name = "gui/i" + std::to_string(i) + ".inc";
        const std::string_view part = i < parts.size() ? parts[i] : std::string_view();
        setup.Temp.Write(name.c_str(), part.data(), part.size());
    }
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
