// ulvax-fontbake: writes the font textures of our data set from scalable fonts.
//
//   ulvax-fontbake OUTPUT_FOLDER NAME=FONT_FILE:PIXELS...
//
// Each NAME=FONT_FILE:PIXELS writes OUTPUT_FOLDER/NAME.tex: the glyphs of code page 1252 rendered at
// PIXELS pixels to the em with their font table (see font_bake.h). Each file is written to a
// temporary name and renamed, so a failed run leaves no half file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "font_bake.h"
#include "tool_files.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ulvax-fontbake OUTPUT_FOLDER NAME=FONT_FILE:PIXELS...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::string why;
    if (!toolfiles::CheckOutputFolder(folder, why)) {
        std::fprintf(stderr, "ulvax-fontbake: cannot write into %s: %s\n", folder.string().c_str(), why.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('='), colon = arg.rfind(':');
        if (eq == std::string::npos || colon == std::string::npos || colon < eq) {
            std::fprintf(stderr, "ulvax-fontbake: bad request '%s'\n", arg.c_str());
            return 2;
        }
        FontBakeRequest request;
        request.FontFile = arg.substr(eq + 1, colon - eq - 1);
        request.PixelHeight = std::atoi(arg.c_str() + colon + 1);
        if (request.PixelHeight < 4 || request.PixelHeight > 200) {
            std::fprintf(stderr, "ulvax-fontbake: pixel size out of range in '%s'\n", arg.c_str());
            return 2;
        }
        TexFileContent content;
        std::string error;
        if (!toolfiles::CheckInputFile(request.FontFile, why)) {
            std::fprintf(stderr, "ulvax-fontbake: %s: cannot read the font %s: %s\n", arg.c_str(),
                         request.FontFile.c_str(), why.c_str());
            return 1;
        }
        if (!BakeFont(request, content, &error)) {
            std::fprintf(stderr, "ulvax-fontbake: %s: %s\n", arg.c_str(), error.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        const std::filesystem::path target = folder / (arg.substr(0, eq) + ".tex");
        if (!toolfiles::MakeFolder(target.parent_path(), why) || !toolfiles::WriteWhole(target, bytes, why)) {
            std::fprintf(stderr, "ulvax-fontbake: cannot write %s: %s\n", target.string().c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}
