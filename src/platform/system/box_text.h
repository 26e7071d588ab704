#pragma once
// The text of a message box made to fit the screen. SDL's box is as wide as its longest line and
// centred on the screen, so a long line (an input error quotes a line of a data file, up to some 600
// characters) made it wider than the screen, and the lines that begin at its left edge (the file, the
// line number, the description) began off the screen. Lines are wrapped to the screen's width and, when
// the text is still taller than the screen, its middle lines give way to a mark: its first and last
// lines (the file and line of an input error, its description) always show. The text's widths are
// estimated for the font SDL draws the box in (the X server's 12-point font: at 100 dots an inch a
// character is up to 16 pixels wide, most 9 or less), since the box cannot be measured before it is up.
#include <string>
#include <string_view>

namespace platform {

// What a box may take of a screen of this many pixels across and down.
struct BoxRoom {
    int Width = 800;
    int Height = 600;
};

// The estimated width in pixels of a UTF-8 text in the box's font.
int BoxTextWidth(std::string_view utf8);

// The UTF-8 text with its lines wrapped (at a blank where one lies in the last two thirds of the
// room, else between two characters) so that each fits the room's width, and with middle lines left out
// (marked by a line "[...]") where more lines than the room's height holds remain.
std::string FitBoxText(std::string_view utf8, const BoxRoom& room);

}  // namespace platform
