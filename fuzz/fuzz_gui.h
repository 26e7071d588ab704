#pragma once
// Shared by the harnesses of the old GUI's files: a page that loaded is shown and run for a few frames
// with mouse and key messages at points spread over the area, as a player would use it.
#include <cstdint>

#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace fuzz_gui {

inline void ExercisePage(GcDesktop& desktop, GcPage& page, int32_t width, int32_t height)
{
    page.ShowAll();
    page.Show();
    const uint32_t messages[] = {512, 513, 514, 256, 258, 522, 516, 517};
    for (int frame = 0; frame < 4; ++frame) {
        desktop.Update(0.3f);
        const int64_t point = int64_t(frame * 97 % width) | int64_t(frame * 61 % height) << 16;
        for (uint32_t m : messages)
            desktop.OnInput(m, uint64_t(13 + frame), point);
    }
}

}  // namespace fuzz_gui
