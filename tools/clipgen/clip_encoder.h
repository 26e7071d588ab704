#pragma once
// Short movies of our own, made with FFmpeg's encoders: a picture that tells its frame number by the
// colour of its upper half (the lower half is a fixed grey ramp), and a stereo tone (left at the
// tone's frequency, right at 1.5 times it). The build's clip and the video tests use them.
#include <cstdint>
#include <string>
#include <vector>

namespace clipgen {

struct ClipSpec {
    int Width = 160;
    int Height = 120;
    int RateNum = 25;  // frames per RateDen seconds
    int RateDen = 1;
    int Frames = 25;
    std::string Container = "avi";  // FFmpeg muxer name
    std::string VideoCodec = "ffv1";  // encoder name; ffv1 keeps the 32-bit pixels exactly
    std::string AudioCodec = "pcm_s16le";  // encoder name, or "" for a silent movie
    int AudioRate = 44100;
    double ToneHz = 440.0;
    double ToneAmplitude = 0.4;  // of full scale
};

// The data set's movie "ulvax_11.dat": three seconds of 320 x 240 pictures at 25 frames a second
// (MPEG-4 part 2) with a quiet stereo tone (FLAC), in Matroska.
ClipSpec DataSetClipSpec();

// The colour (0xAARRGGBB, opaque) of frame i's upper half.
uint32_t FrameColour(int frame);
// The picture of a frame, Width x Height pixels of 4 bytes: blue, green, red, alpha.
void ClipPicture(const ClipSpec& spec, int frame, uint8_t* bgra);
// The tone's sample of a channel (0 left, 1 right) at sample index n.
int16_t ToneSample(const ClipSpec& spec, int channel, int64_t n);

// The encoded movie, or empty with the reason in error.
std::vector<uint8_t> EncodeClip(const ClipSpec& spec, std::string* error);

// A movie pack of the movie: the magic, the movie, zeros up to the scrambled head's size when the
// movie is shorter, and the head scrambled with the key (a key equal to the head marker is replaced).
std::vector<uint8_t> MakeMoviePack(const std::vector<uint8_t>& movie, uint8_t key);

}  // namespace clipgen
