// ulvax-tex: writes a ".tex" texture file from a PNG image.
//
//   ulvax-tex [-f FORMAT[:LEVELS]]... [-x EXTRA_FILE] INPUT.png OUTPUT.tex
//
// Each -f adds one pixel format (by its row name, for example A8R8G8B8, R5G6B5, DXT1) with LEVELS
// mip levels (0 or none: the full chain down to 1 x 1). Without -f the file holds A8R8G8B8 with a full
// chain. -x stores the bytes of a file as the extra data block (font textures keep their glyph table
// there). The output is written to a temporary name and renamed, so a failed run leaves no half file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "png_io.h"
#include "tex_encode.h"
#include "tool_files.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ulvax-tex [-f FORMAT[:LEVELS]]... [-x EXTRA_FILE] INPUT.png OUTPUT.tex\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    struct Request {
        int Format;
        int Levels;
    };
    std::vector<Request> requests;
    std::string extraPath, input, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "-f" || arg == "-x") && i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "-x") {
                extraPath = value;
                continue;
            }
            std::string name = value.substr(0, value.find(':'));
            int levels = 0;
            if (value.find(':') != std::string::npos)
                levels = std::atoi(value.c_str() + value.find(':') + 1);
            int format = TexFormatByName(name.c_str());
            if (format < 0 || levels < 0) {
                std::fprintf(stderr, "ulvax-tex: unknown pixel format '%s'\n", value.c_str());
                return 2;
            }
            requests.push_back({format, levels});
        } else if (input.empty()) {
            input = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty())
        return Usage();
    if (requests.empty())
        requests.push_back({4, 0});

    RgbaImage image;
    std::string why;
    if (!toolfiles::CheckInputFile(input, why) || !ReadPng(input, image, &why)) {
        std::fprintf(stderr, "ulvax-tex: cannot read '%s' as a PNG image: %s\n", input.c_str(), why.c_str());
        return 1;
    }
    if (image.Width < 1 || image.Height < 1 || image.Width > 65535 || image.Height > 65535) {
        std::fprintf(stderr, "ulvax-tex: '%s' is %d x %d; a texture holds 1 to 65535 pixels a side\n", input.c_str(),
                     image.Width, image.Height);
        return 1;
    }
    if (!toolfiles::CheckOutputFile(output, why)) {
        std::fprintf(stderr, "ulvax-tex: cannot write '%s': %s\n", output.c_str(), why.c_str());
        return 1;
    }
    TexFileContent content;
    const int maxLevels = TexMaxMipLevels(image.Width, image.Height);
    for (const Request& r : requests) {
        int levels = r.Levels > maxLevels ? maxLevels : r.Levels;
        AddFormat(content, image, r.Format, levels);
        // A row longer than the 16-bit bytes-per-row field cannot be stored.
        if (size_t(image.Width) * (TexFormats[r.Format].Bits > 0 ? TexFormats[r.Format].Bits / 8 : 4) > 65535) {
            std::fprintf(stderr, "ulvax-tex: '%s' is too wide for %s\n", input.c_str(), TexFormats[r.Format].Name);
            return 1;
        }
    }
    if (!extraPath.empty()) {
        std::vector<uint8_t> extra;
        if (!toolfiles::ReadWhole(extraPath, extra, why)) {
            std::fprintf(stderr, "ulvax-tex: cannot read '%s': %s\n", extraPath.c_str(), why.c_str());
            return 1;
        }
        content.Extra = std::move(extra);
        content.HasExtra = true;
    }
    std::vector<uint8_t> file = WriteTexFile(content);
    TexFileInfo check;
    if (!ReadTexFile(file.data(), file.size(), check, &why)) {
        std::fprintf(stderr, "ulvax-tex: internal error, the written file does not read back: %s\n", why.c_str());
        return 1;
    }
    if (!toolfiles::WriteWhole(output, file, why)) {
        std::fprintf(stderr, "ulvax-tex: cannot write '%s': %s\n", output.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
