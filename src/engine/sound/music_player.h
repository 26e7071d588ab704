#pragma once
// MusicPlayer: the game's music, one looping stream at a time, chosen by a music id from the engine's
// sound files. Asking for another piece fades the current one out over the fade time and then starts
// the new one at its full level.
#include <cstdint>
#include <memory>

class InFile;
class SoundStream;
class WaveIO;

inline constexpr int MusicEntryCount = 50;  // music ids 1..49
inline constexpr int MusicFileNameSize = 52;
inline constexpr int MusicFolderSize = 260;

struct MusicEntry {
    int32_t Id = 0;  // 0: not defined
    char FileName[MusicFileNameSize] = {};
    float Level = 0;  // the piece's own volume factor
};

class MusicPlayer {
public:
    explicit MusicPlayer(WaveIO* wave);
    ~MusicPlayer();  // Destroy
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The "MUSIC" section of an engine file, after its opening keyword.
    void ReadSection(InFile& file);

    // Asks for a piece: the current one fades out and the piece starts when the fade ends. With a
    // fade time of 0 or less the piece starts at once.
    void Play(int32_t id);
    // Starts a piece at once, without a fade (an id without a file leaves the music silent).
    void Start(int32_t id);
    void Update(float dt);
    void Pause();
    void Resume();
    void SetVolume(float volume);
    // The stream's volume (hundredths of a decibel) for a factor: -7000 + 7000 x factor.
    static int32_t StreamVolume(float factor);

    WaveIO* Wave = nullptr;
    char Folder[MusicFolderSize] = {};
    float Volume = 1.0f;
    float FadeTime = 2.0f;
    bool Updated = false;
    MusicEntry Table[MusicEntryCount];
    std::unique_ptr<SoundStream> Stream;
    int32_t CurrentId = 0;
    int32_t PendingId = 0;
    float FadeLength = 0;
    float FadeLeft = 0;
    bool Paused = false;
};
