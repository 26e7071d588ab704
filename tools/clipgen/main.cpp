// ulvax-clipgen OUTPUT: writes the short movie of our data set (clipgen::DataSetClipSpec) as a
// movie pack.
#include <cstdio>
#include <string>

#include "clip_encoder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-clipgen OUTPUT\n");
        return 2;
    }
    const clipgen::ClipSpec spec = clipgen::DataSetClipSpec();
    std::string error;
    const std::vector<uint8_t> movie = clipgen::EncodeClip(spec, &error);
    if (movie.empty()) {
        std::fprintf(stderr, "ulvax-clipgen: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> pack = clipgen::MakeMoviePack(movie, 0x5A);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(pack.data(), 1, pack.size(), f) != pack.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "ulvax-clipgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
