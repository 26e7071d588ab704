#pragma once
// Message boxes: an SDL message box on the owner window. With ULVAX_HEADLESS=1, or when no display can
// show a box, the caption and text go to stderr and the default answer is returned: a test or a
// server never blocks. Texts are game text in the current code page; they are converted for display.
// On the screen a box's lines are wrapped to the screen's width (box_text.h).
struct SDL_Window;

namespace platform {

using WindowHandle = SDL_Window*;  // the main window (owned by the window layer); may be null

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Information, Warning, Stop };

// Answers keep the Windows numbers (IDOK ...); 0 means the box could not be shown at all.
enum BoxAnswer : int { BoxFailed = 0, BoxOk = 1, BoxCancel = 2, BoxYes = 6, BoxNo = 7 };

struct BoxStyle {
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    BoxAnswer defaultAnswer = BoxOk;  // returned when headless
    bool taskModal = false;  // accepted for fidelity; SDL boxes are always modal
    bool foreground = false;  // raise the owner window first
    // The program ends after the box: a close of the owner window (or a quit) while the box is up
    // answers it at once, as closing the box does. The box itself, which SDL draws in a process of its
    // own, goes when the program ends.
    bool programEnds = false;
};

// Shows the box and returns the pressed button (or the default answer when headless).
// A full-screen owner window leaves full-screen mode first, so that the box is visible.
BoxAnswer ShowMessageBox(WindowHandle owner, const char* caption, const char* text, const BoxStyle& style);

// True when boxes go to stderr (ULVAX_HEADLESS=1, or no display).
bool MessageBoxesHeadless();

// What draws a box (its caption and text as shown, in UTF-8) and waits for its answer: SDL's message box.
// Tests put another in its place, which is used also where boxes would go to stderr; it returns 0 when
// it showed the box, with the answer in pressed (-1: closed). Returns the one in place before (none:
// SDL's).
using BoxDrawer = int (*)(const char* caption, const char* text, int* pressed);
BoxDrawer SetBoxDrawer(BoxDrawer drawer);

}  // namespace platform
