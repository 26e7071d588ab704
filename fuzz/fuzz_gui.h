#pragma once
// Shared by the harnesses of the old GUI's files: a page that loaded is shown and run with mouse and key
// messages at points spread over the area, as a player would use it, for long enough that every timed
// state of its components begins (the latest is a grid's second scan band, across its columns).
#include <cstdint>
#include <string_view>
#include <vector>

#include "gui/components/gc_simple.h"
#include "gui/components/gc_status.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace fuzz_gui {

// The files of one input: the text between lines that hold "%%" alone, at most maxFiles of them (the
// last takes the rest).
inline std::vector<std::string_view> Parts(std::string_view input, size_t maxFiles)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxFiles) {
        const size_t mark = input.find("\n%%\n", start);
        if (mark == std::string_view::npos)
            break;
        parts.push_back(input.substr(start, mark + 1 - start));
        start = mark + 4;
    }
    parts.push_back(input.substr(start));
    return parts;
}

inline bool LeftButtonHeld = false;

inline void ExercisePage(GcDesktop& desktop, GcPage& page, int32_t width, int32_t height)
{
    // Sliders follow the pointer while the left button is held: it is held between its messages.
    GcSlider::LeftButtonHeld = [] { return LeftButtonHeld; };
    page.ShowAll();
    page.Show();
    constexpr float Step = 0.25f;
    const float until = 2.0f * (GcGrid::SweepWait + GcGrid::SweepTime) + 1.0f;
    int frame = 0;
    for (float t = 0.0f; t < until; t += Step, ++frame) {
        desktop.Update(Step);
        const int64_t point = int64_t(frame * 97 % width) | int64_t(frame * 61 % height) << 16;
        const int64_t dragged = int64_t((frame * 89 + 31) % width) | int64_t(frame * 61 % height) << 16;
        const uint64_t key = uint64_t(13 + frame);
        desktop.OnInput(512, key, point);
        LeftButtonHeld = true;
        desktop.OnInput(513, key, point);
        desktop.OnInput(512, key, dragged);
        LeftButtonHeld = false;
        desktop.OnInput(514, key, dragged);
        for (uint32_t m : {256u, 258u, 522u, 516u, 517u})
            desktop.OnInput(m, key, point);
    }
}

}  // namespace fuzz_gui
