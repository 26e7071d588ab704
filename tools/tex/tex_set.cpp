#include "tex_set.h"

#include <cstdio>
#include <filesystem>

#include "tool_files.h"

bool WriteTexImages(const std::string& root, const std::vector<NamedTexImage>& images, std::string* error)
{
    for (const NamedTexImage& f : images) {
        TexFileContent content;
        AddFormat(content, f.Image, TexFormatByName("A8R8G8B8"), 0);
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        const std::filesystem::path path = std::filesystem::path(root) / (f.Path + ".tex");
        std::string why;
        if (!toolfiles::MakeFolder(path.parent_path(), why) || !toolfiles::WriteWhole(path, bytes, why)) {
            if (error)
                *error = path.string() + ": " + why;
            return false;
        }
    }
    return true;
}

int RunTexImageTool(const char* tool, int argc, char** argv, const std::function<std::vector<NamedTexImage>()>& draw)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", tool);
        return 2;
    }
    // A file where the output folder goes is refused before the images are drawn, which takes a while.
    std::string failed;
    if (!toolfiles::CheckOutputFolder(argv[1], failed)) {
        std::fprintf(stderr, "%s: cannot write into %s: %s\n", tool, argv[1], failed.c_str());
        return 1;
    }
    if (!WriteTexImages(argv[1], draw(), &failed)) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, failed.c_str());
        return 1;
    }
    return 0;
}
