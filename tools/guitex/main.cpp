// ulvax-guitex LIST OUTPUT_DIR: draws every picture of the GUI texture list and writes it as
// OUTPUT_DIR/<path in lower case>.tex (A8R8G8B8, one level: the GUI draws its pictures at their own
// size). Each file is written to a temporary name and renamed.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gui_images.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ulvax-guitex LIST OUTPUT_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ulvax-guitex: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<GuiImageSpec> specs;
    std::string error;
    if (!ReadGuiImageList(text, specs, &error)) {
        std::fprintf(stderr, "ulvax-guitex: %s: %s\n", argv[1], error.c_str());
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
        std::filesystem::create_directories(file.parent_path());
        const std::filesystem::path temp = file.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "ulvax-guitex: cannot write %s\n", temp.string().c_str());
                return 1;
            }
        }
        std::filesystem::rename(temp, file);
    }
    return 0;
}
