// ulvax-clipgen OUTPUT: writes the short movie of our data set as a movie pack: three seconds of
// 320 x 240 pictures at 25 frames a second (MPEG-4 part 2) with a stereo tone (FLAC), in Matroska.
#include <cstdio>
#include <string>

#include "clip_encoder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-clipgen OUTPUT\n");
        return 2;
    }
    clipgen::ClipSpec spec;
    spec.Width = 320;
    spec.Height = 240;
    spec.Frames = 75;
    spec.Container = "matroska";
    spec.VideoCodec = "mpeg4";
    spec.AudioCodec = "flac";
    spec.ToneHz = 330.0;
    spec.ToneAmplitude = 0.2;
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
