// ulvax-planettex OUTPUT_DIR: writes the planet surfaces (with their night and bump maps), the ring
// textures and the specular spot as ".tex" files (A8R8G8B8 with a full mip chain) under OUTPUT_DIR.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "planet_images.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-planettex OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const PlanetImage& f : DrawPlanetImages()) {
        TexFileContent content;
        AddFormat(content, f.Image, TexFormatByName("A8R8G8B8"), 0);
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        const std::filesystem::path path = root / (f.Path + ".tex");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "ulvax-planettex: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
