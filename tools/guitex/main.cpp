// ulvax-guitex LIST OUTPUT_DIR: draws every picture of the GUI texture list and writes it as
// OUTPUT_DIR/<path in lower case>.tex (A8R8G8B8, one level: the GUI draws its pictures at their own
// size). Each file is written to a temporary name and renamed. A list that names no picture is refused.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gui_images.h"
#include "tool_files.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ulvax-guitex LIST OUTPUT_DIR\n");
        return 2;
    }
    std::vector<uint8_t> list;
    std::string error;
    if (!toolfiles::ReadWhole(argv[1], list, error)) {
        std::fprintf(stderr, "ulvax-guitex: cannot read %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<GuiImageSpec> specs;
    if (!ReadGuiImageList(std::string(list.begin(), list.end()), specs, &error)) {
        std::fprintf(stderr, "ulvax-guitex: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (specs.empty()) {
        std::fprintf(stderr, "ulvax-guitex: %s names no picture\n", argv[1]);
        return 1;
    }
    if (!toolfiles::CheckOutputFolder(argv[2], error)) {
        std::fprintf(stderr, "ulvax-guitex: cannot write into %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    for (const GuiImageSpec& spec : specs) {
        RgbaImage image;
        if (!DrawGuiImage(spec, image)) {
            std::fprintf(stderr, "ulvax-guitex: %s: unknown style or colour\n", spec.Path.c_str());
            return 1;
        }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 1);
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        std::string rel = spec.Path;
        for (char& ch : rel)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        const std::filesystem::path file = std::filesystem::path(argv[2]) / (rel + ".tex");
        if (!toolfiles::MakeFolder(file.parent_path(), error) || !toolfiles::WriteWhole(file, bytes, error)) {
            std::fprintf(stderr, "ulvax-guitex: cannot write %s: %s\n", file.string().c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
