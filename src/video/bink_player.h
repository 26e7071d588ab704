#pragma once
// BinkPlayer: plays one full-screen video from a movie pack (movie_pack.h): decodes its frames into
// a texture at the video's own frame rate, draws the texture fitted into a screen rectangle, plays
// the soundtrack through the sound output and shows timed subtitle lines from an optional subtitle
// script (subtitle_script.h). Open, then Update and Draw once a frame until Ended, then Close.
// After a failed Open, Update and Draw do nothing and Ended is set, so the caller moves on.
#include <cstdint>
#include <memory>
#include <vector>

#include "video/subtitle_script.h"

class DSpace;
class DTexture;
class TextPrinter;
class WaveIO;
class VideoSoundSystem;
namespace video {
class Movie;
}

inline constexpr int VideoNameSize = 260;
// The movie volume of full sound (the second sound level scales it).
inline constexpr int32_t VideoVolumeScale = 28000;
// The text identifier of the subtitle lines in the player's printer.
inline constexpr int32_t SubtitleTextId = 1;

struct VideoRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
};

class BinkPlayer {
public:
    BinkPlayer();
    ~BinkPlayer();  // Close
    BinkPlayer(const BinkPlayer&) = delete;
    BinkPlayer& operator=(const BinkPlayer&) = delete;

    // Opens the movie pack name through the pack chain and, when given and found, the subtitle script
    // subtitleFile. False when the video cannot be opened or its texture cannot be made: the caller
    // skips the video. A damaged subtitle script is reported in the log and the video plays without
    // subtitles.
    bool Open(DSpace* ds, WaveIO* waveIO, const char* name, const char* subtitleFile);
    // Advances the video by dt seconds: decodes the frames due, copies the newest into the texture,
    // shows the next subtitle when its time has come and runs the subtitle printer.
    void Update(float dt);
    // Draws the picture into DrawRect, then the subtitles.
    void Draw();
    // The sound on (at the level the settings give) or muted; the game mutes while the device is lost.
    void SetVolume(bool on);
    // The screen area to fill; the picture keeps its aspect, centred in it.
    void SetRect(float x, float y, float width, float height);
    // Frees everything; the player can open another video afterwards.
    void Close();

    DSpace* DS = nullptr;
    WaveIO* Wave = nullptr;
    char Name[VideoNameSize] = {};
    DTexture* Texture = nullptr;
    float Time = 0;
    bool Ended = false;
    // The first Update starts the picture clock and the soundtrack together (the sound waits primed
    // from Open until then).
    bool Started = false;
    std::unique_ptr<video::Movie> Bink;
    double Fps = 0;  // frames per second (the rate and its divisor, not rounded)
    VideoRect ScreenRect;
    VideoRect DrawRect;
    std::unique_ptr<TextPrinter> Printer;
    std::vector<SubtitleEntry> Subtitles;
    int Current = -1;  // index of the last subtitle entry shown

private:
    void ShowSubtitle(const SubtitleEntry& entry);

    std::unique_ptr<VideoSoundSystem> SoundSystem;
};
