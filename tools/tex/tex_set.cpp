#include "tex_set.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

bool WriteTexImages(const std::string& root, const std::vector<NamedTexImage>& images, std::string* error)
{
    for (const NamedTexImage& f : images) {
        TexFileContent content;
        AddFormat(content, f.Image, TexFormatByName("A8R8G8B8"), 0);
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        const std::filesystem::path path = std::filesystem::path(root) / (f.Path + ".tex");
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            if (error)
                *error = path.string();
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
    std::string failed;
    if (!WriteTexImages(argv[1], draw(), &failed)) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, failed.c_str());
        return 1;
    }
    return 0;
}
