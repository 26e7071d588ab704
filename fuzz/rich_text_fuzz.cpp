// Fuzzes the rich-text mark-up layout: the input's first byte picks the layout mode, the second the
// width, the rest is the marked-up text, laid out on a font of varied glyph widths with double-byte
// lead bytes and pictures for every name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "newgui/controls/richtext/rich_text_layout.h"

namespace {

class FuzzFont : public RichTextFont {
public:
    bool IsLeadByte(uint8_t c) const override { return c >= 0x81 && c <= 0x9F; }
    float Advance(uint8_t c, uint8_t) const override { return float(c % 13); }
    float QuadWidth(uint8_t c, uint8_t) const override { return float(c % 17); }
    float LineStep() const override { return 12.0f; }
    int LineHeight() const override { return 14; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint32_t colours[10] = {};
    static const float tabs[2] = {20.0f, 0.0f};
    FuzzFont font;
    RichTextStyle style;
    style.Mode = int(data[0] % 5) - 1;
    style.Heading = &font;
    style.Body = &font;
    style.Colours = colours;
    style.TabCount = data[0] & 0x80 ? 2 : 0;
    style.Tabs = tabs;
    style.ImageFolder = "Pics";
    style.FindPicture = [](const char*, RichTextPicture* out) {
        static int texture;
        out->Texture = &texture;
        out->Width = 24;
        out->Height = 30;
        return true;
    };
    std::vector<char> text(data + 2, data + size);
    text.push_back(0);
    std::vector<RichTextBlock> blocks;
    LayOutRichText(text.data(), 0, 0, float(data[1]), style, blocks);
    for (const RichTextBlock& b : blocks)
        if (b.Glyphs.size() > size_t(RichTextBlockGlyphs))
            __builtin_trap();
    return 0;
}
