// Fuzzes the old GUI's predefined containers (".cont" files): the input is a set of container files,
// parted by lines "%%" into "gui/containers/f0.cont", "f1.cont" ... (at most eight; a later file may
// copy an earlier one with "PreDefined"), read as the desktop reads its container folder when it starts
// (a fresh desktop for each input). A page then copies every one of them twice, once as a container and
// once inside a scrolling one; a page that loads is shown, run and given mouse and key messages. Input
// errors end the program by design; here a handler turns them into exceptions. Nothing may crash, hang
// or leak.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_gui.h"
#include "fuzz_memory.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace {

constexpr size_t MaxFiles = 8;

// A page that copies each container as a container and inside a scrolling one.
std::string UsingPage(size_t files)
{
    std::string page = "0 0 400 300\n";
    for (size_t i = 0; i < files; ++i)
        page += "CONTAINER \"a\" 0 0 200 150 PreDefined \"f" + std::to_string(i) + "\"\n";
    page += "CONTAINER \"b\" 200 0 200 300 Clipper SmoothScroll 4\n";
    for (size_t i = 0; i < files; ++i)
        page += "CONTAINER \"c\" 10 10 100 100 PreDefined \"f" + std::to_string(i) + "\"\n";
    return page + "END\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLooseFolder setup{"gui_containers"};
    const std::filesystem::path folder = setup.Temp.Dir / "gui" / "containers";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::vector<std::string_view> parts =
        fuzz_gui::Parts(std::string_view(reinterpret_cast<const char*>(data), size), MaxFiles);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "gui/containers/f" + std::to_string(i) + ".cont";
        setup.Temp.Write(name.c_str(), parts[i].data(), parts[i].size());
    }
    const std::string page = UsingPage(parts.size());
    setup.Temp.Write("gui/usecont.gui", page.data(), page.size());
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
