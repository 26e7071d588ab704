#pragma once
// Buttons that take a click anywhere on their face. A screen finds the widget under the pointer by
// descending only into widgets whose rectangle holds the pointer, so a button that sticks out of a
// parent is dead where it sticks out. For every button a screen offers (open, taking input, every
// parent open) this checks that its face lies inside each parent's rectangle and that the pointer at
// its four corners and its middle finds the button itself (or a widget inside it).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "newgui/anim/gui_geometry.h"
#include "newgui/screen/gs_base.h"
#include "newgui/widget/gui_widget.h"

namespace ulvax::test {

// The buttons a player can click on the screen now, front to back.
inline std::vector<GuiClickable*> OfferedButtons(GSBase& screen)
{
    std::vector<GuiClickable*> out;
    std::function<void(GuiWidget*)> visit = [&](GuiWidget* first) {
        for (GuiWidget* w = first; w; w = w->mNext) {
            if (w->mOpenState != GuiOpen)
                continue;
            if (w->IsVisible())
                if (auto* b = GuiCast<GuiClickable>(w))
                    out.push_back(b);
            visit(w->mChildren->mHead);
        }
    };
    visit(screen.mChildren->mHead);
    return out;
}

// The points of a face a click must reach: its corners (the last whole pixel inside on the right and
// bottom) and its middle.
inline std::vector<GuiPoint> FacePoints(const GuiRect& r)
{
    const float left = std::ceil(r.Left), top = std::ceil(r.Top);
    const float right = std::ceil(r.Right) - 1.0f, bottom = std::ceil(r.Bottom) - 1.0f;
    return {{left, top},
            {right, top},
            {left, bottom},
            {right, bottom},
            {std::floor((r.Left + r.Right) / 2.0f), std::floor((r.Top + r.Bottom) / 2.0f)}};
}

inline std::string Describe(const GuiWidget* w)
{
    const GuiRect& r = w->mAbsRect;
    return std::string("\"") + (w->mName.Text() ? w->mName.Text() : "") + "\" (" + std::to_string(int(r.Left)) + "," +
           std::to_string(int(r.Top)) + ")-(" + std::to_string(int(r.Right)) + "," + std::to_string(int(r.Bottom)) +
           ")";
}

// Every fault of the button's face, one line each; empty when a click anywhere on it reaches it. A
// point the button's own hit test refuses (a round icon's corner) is not on its face; its middle
// always is. A button under another window at every point (the in-game menu over the battle) is
// left out. The pointer is put back afterwards.
inline std::string UnreachableFace(GSBase& screen, GuiClickable* b)
{
    std::string faults;
    const GuiRect& face = b->mAbsRect;
    if (face.Right <= face.Left || face.Bottom <= face.Top)
        return faults;  // no face to click
    for (const GuiWidget* p = b->mParent; p; p = p->mParent)
        if (face.Left < p->mAbsRect.Left || face.Top < p->mAbsRect.Top || face.Right > p->mAbsRect.Right ||
            face.Bottom > p->mAbsRect.Bottom)
            faults += "\n  " + Describe(b) + " sticks out of its parent " + Describe(p);
    // The top-level widget (a window, a panel of the screen) that holds a widget.
    const auto root = [](GuiWidget* w) {
        while (w && w->mParent)
            w = w->mParent;
        return w;
    };
    GuiWidget* const own = root(b);
    const GuiPoint pointer = screen.mMouse;
    const std::vector<GuiPoint> points = FacePoints(face);
    std::string missed;
    int checked = 0, underWindow = 0;
    GuiWidget* window = nullptr;
    for (size_t i = 0; i < points.size(); ++i) {
        const GuiPoint at = points[i];
        if (i + 1 < points.size() && !b->HitTest(at))
            continue;
        ++checked;
        screen.mMouse = at;
        GuiWidget* found = screen.FindWidgetAt();
        bool reached = false;
        for (GuiWidget* w = found; w && !reached; w = w->mParent)
            reached = w == b;
        if (reached)
            continue;
        missed += "\n  " + Describe(b) + " at (" + std::to_string(int(at.X)) + "," + std::to_string(int(at.Y)) +
                  ") finds " + (found ? Describe(found) : std::string("nothing"));
        GuiWidget* over = root(found);
        if (over && over == found && over != own && (!window || window == over)) {
            window = over;
            ++underWindow;
        }
    }
    screen.mMouse = pointer;
    // A button that another window (a menu, a pop-up: a top-level widget found itself) hides whole is
    // not offered now; one that a neighbour's buttons or a window hide in part misses those clicks.
    if (checked == 0 || underWindow != checked)
        faults += missed;
    return faults;
}

// The faults of every button the screen offers now.
inline std::string UnreachableButtonFaces(GSBase& screen)
{
    std::string faults;
    for (GuiClickable* b : OfferedButtons(screen))
        faults += UnreachableFace(screen, b);
    return faults;
}

}  // namespace ulvax::test
