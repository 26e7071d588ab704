// The text of a message box made to fit the screen (see box_text.h).
#include "platform/system/box_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr int SideRoom = 100;  // the box's frame and padding, and the window's border
constexpr int TopRoom = 160;  // the title bar, the padding and the row of buttons
constexpr int LineHeight = 20;
constexpr int LeastWidth = 240;
constexpr int LeastLines = 8;
constexpr const char* LeftOut = "[...]";

// The estimated width of the character that begins with this byte (0 for a byte inside a character).
int CharWidth(unsigned char c)
{
    if (c >= 0x80)
        return (c & 0xC0) == 0x80 ? 0 : 16;  // a character beyond ASCII: as wide as the widest
    if (c == 0)
        return 0;
    if (std::strchr("MWmw@%", c))
        return 16;
    if (std::strchr(" iljtfrI!|.,;:'`()[]", c))
        return 6;
    if (c == '\t')
        return 32;
    return (c >= 'A' && c <= 'Z') || c == '&' || c == '#' ? 13 : 10;
}

// The bytes of the character that begins at line[at] (at least one, at most what is left).
size_t CharLength(std::string_view line, size_t at)
{
    size_t length = 1;
    while (at + length < line.size() && (static_cast<unsigned char>(line[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// Appends the lines a line wraps into within room pixels.
void WrapLine(std::string_view line, int room, std::vector<std::string>& out)
{
    while (BoxTextWidth(line) > room) {
        size_t at = 0, blank = std::string_view::npos;
        int width = 0;
        while (at < line.size()) {
            const int w = CharWidth(static_cast<unsigned char>(line[at]));
            // A break at a blank is taken where it leaves the line at least a third of the room.
            if (line[at] == ' ' && width >= room / 3)
                blank = at;
            if (width + w > room)
                break;
            width += w;
            at += CharLength(line, at);
        }
        if (blank != std::string_view::npos) {
            out.emplace_back(line.substr(0, blank));
            line.remove_prefix(blank + 1);
        } else {
            // No blank to break at: between two characters (one at least, however wide).
            at = std::max(at, CharLength(line, 0));
            out.emplace_back(line.substr(0, at));
            line.remove_prefix(at);
        }
    }
    out.emplace_back(line);
}

}  // namespace

int BoxTextWidth(std::string_view utf8)
{
    int width = 0;
    for (const char c : utf8)
        width += CharWidth(static_cast<unsigned char>(c));
    return width;
}

std::string FitBoxText(std::string_view utf8, const BoxRoom& room)
{
    const int width = std::max(LeastWidth, room.Width - SideRoom);
    const size_t most = size_t(std::max(LeastLines, (room.Height - TopRoom) / LineHeight));
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = utf8.find('\n', start);
        WrapLine(utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), width,
                 lines);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (lines.size() > most) {
        const size_t head = (most - 1) / 2, tail = most - 1 - head;
        lines.erase(lines.begin() + std::ptrdiff_t(head), lines.end() - std::ptrdiff_t(tail));
        lines.insert(lines.begin() + std::ptrdiff_t(head), LeftOut);
    }
    std::string fitted;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            fitted += '\n';
        fitted += lines[i];
    }
    return fitted;
}

}  // namespace platform
