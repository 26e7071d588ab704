// ulvax-clipgen OUTPUT: writes the short movie of our data set (clipgen::DataSetClipSpec) as a
// movie pack, whole or not at all.
#include <cstdio>
#include <string>

#include "clip_encoder.h"
#include "tool_files.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-clipgen OUTPUT\n");
        return 2;
    }
    // Checked before the movie is encoded, which takes a while.
    std::string error;
    if (!toolfiles::CheckOutputFile(argv[1], error)) {
        std::fprintf(stderr, "ulvax-clipgen: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const clipgen::ClipSpec spec = clipgen::DataSetClipSpec();
    const std::vector<uint8_t> movie = clipgen::EncodeClip(spec, &error);
    if (movie.empty()) {
        std::fprintf(stderr, "ulvax-clipgen: %s\n", error.c_str());
        return 1;
    }
    if (!toolfiles::WriteWhole(argv[1], clipgen::MakeMoviePack(movie, 0x5A), error)) {
        std::fprintf(stderr, "ulvax-clipgen: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
