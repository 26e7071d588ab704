#pragma once
// Movie: the stand-in for the full-screen video library, on FFmpeg. A movie is opened from bytes the
// caller supplies (byte_source.h) and decoded frame by frame into 32-bit BGRA pictures (the layout of
// an A8R8G8B8 texture); its soundtrack, when a sound system is given, plays through that system.
//
// Frames are numbered from 1. FrameNum counts the frames taken so far (0 after opening): DoFrame
// decodes frame FrameNum + 1 and NextFrame makes it the current one. Frames is the frame count: the
// container's own count when it states one, otherwise one more than FrameNum until the end of the
// stream is found; when the stream ends early (a truncated or damaged movie) Frames becomes the
// number of frames that really exist, so a caller that stops at FrameNum == Frames always stops.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/byte_source.h"
#include "platform/video/movie_sound.h"

namespace video {

// Pictures larger than this in either direction are refused.
inline constexpr uint32_t MaxMovieSide = 8192;

// CopyToBuffer's surface type: 32-bit pixels, blue, green, red, alpha in memory.
inline constexpr uint32_t Surface32 = 3;

class Movie {
public:
    ~Movie();  // Close
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Opens the movie: its first video stream is decoded from one source of opener; with a sound
    // system its first audio stream is decoded from a second source and handed to the system, which
    // starts playing it. None when the bytes are not a movie with a picture of 1 to MaxMovieSide
    // pixels each way and a frame rate above 0.
    static std::unique_ptr<Movie> Open(const ByteSourceOpener& opener, SoundSystem* soundSystem);

    // Keeps the movie going between frames. The sound output refills itself on its own thread, so
    // nothing is pending here; it is called where the library expects it.
    void Service() { }
    // The volume of a sound track (only track 0 exists): 0..FullVolume.
    void SetVolume(uint32_t track, int32_t volume);
    void Pause(bool pause);
    bool HasSound() const { return Sound != nullptr; }

    // Decodes frame FrameNum + 1; false (and Frames set to FrameNum) when the stream holds no further
    // frame. The picture stays as it was on failure.
    bool DoFrame();
    // Makes the decoded frame current: FrameNum grows by one (not beyond Frames).
    void NextFrame();
    // Copies the current picture into a 32-bit surface (surfaceType Surface32) at (x, y): as many
    // rows and columns as fit in destinationHeight rows of pitch bytes. False for another surface
    // type or a pitch smaller than four bytes.
    bool CopyToBuffer(void* destination, uint32_t pitch, uint32_t destinationHeight, uint32_t x, uint32_t y,
                      uint32_t surfaceType) const;
    void Close();

    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Frames = 0;
    uint32_t FrameNum = 0;
    uint32_t FrameRate = 0;  // frames per FrameRateDiv seconds
    uint32_t FrameRateDiv = 1;
    bool FrameCountExact = false;  // Frames came from the container

private:
    struct State;
    Movie();
    bool Decode();  // the next picture into Picture, or false at the end

    std::unique_ptr<State> S;
    std::vector<uint8_t> Picture;  // Width x Height x 4 bytes, BGRA
    std::unique_ptr<SoundOutput> Sound;
};

}  // namespace video
