#pragma once
// EngineFx: the engine's store of effect, rendering and sound configuration and the owner of the
// engine-wide effect resources (the sound table, the music player, the particle manager, the expanding
// ring, the full-screen flashes). The game creates exactly one during its start-up and keeps it until
// shutdown; every scene names it as its owner and advances it once per frame.
//
// The engine files under "universe\engine\" are all read by one section dispatcher, so any section may
// stand in any of them; later files add to what earlier ones defined.
#include <cstdint>
#include <memory>

#include "basic/math/color.h"
#include "engine/fx/efx_def.h"

class DApplication;
class DMesh;
class DSpace;
class DTexture;
class InFile;
class MusicPlayer;
class ParticleManager;
class SoundTable;
class Sprite;
class WaveIO;
struct MusicEntry;
struct SoundEntry;

inline constexpr int FlashHeads = 4;  // 0 = the whole back buffer, 1..3 = the displays of triple-head
inline constexpr int FlashSlots = 5;  // slots 1..4; slot 0 is never used
inline constexpr int ShotFormatSize = 7;
inline constexpr int EmvPathSize = 260;

class EngineFx {
public:
    EngineFx();
    ~EngineFx();  // Done
    EngineFx(const EngineFx&) = delete;
    EngineFx& operator=(const EngineFx&) = delete;

    // Keeps the device and the sound output, creates the sound table and the music player, and reads
    // the engine files in their order. Always true: a missing file is skipped, bad content is an input
    // error.
    bool LoadConfig(DApplication* app, DSpace* device, WaveIO* sound);
    // After the music folder is set: loads the ring, then the sound table's readiness check.
    bool Init();
    bool LoadRing();
    // Once per frame by the scene owner: the particles, the sounds, the music.
    void Update(float dt);
    void AddFlash(int32_t head, int32_t slot, const float color[3]);
    // After the 3-D pass of a view: the flashes of the current display head, each held to a luminance
    // of 0.5; cleared after the whole back buffer (head 0) or the last of three heads.
    void DrawFlashes();
    void ResetFlashes();
    // A sound group's level (0..1) on the sound output: level 1 is 0 dB, 0.5 is -20 dB, 0 or less silent.
    void SetGroupVolume(int32_t group, float level);
    void Done();

    // Reads one engine file through the pack chain; a file that is not there is skipped.
    void LoadFile(const char* name);
    // The section dispatcher, until the end of the open file.
    void ReadSection(InFile& file);
    void ReadRendering(InFile& file);
    void ReadSoundSystem(InFile& file);
    void ReadEfx(InFile& file);

    // The rest of a sound section's entry after its ID.
    static int32_t ReadGroupEntry(InFile& file);
    static void ReadSoundEntry(InFile& file, SoundEntry& entry);
    static void ReadMusicEntry(InFile& file, MusicEntry& entry);

    DSpace* DS = nullptr;
    WaveIO* SoundOutput = nullptr;
    float FOV[3] = {};
    bool Inscriptions = false;
    char ShotFormat[ShotFormatSize] = {};
    int32_t ShotQuality = 0;
    char EmvPath[EmvPathSize] = {};
    bool FakeLods = false;
    float MusicFade = 0;
    EfxDef Defs[EfxDefCount] = {};
    std::unique_ptr<SoundTable> Sounds;
    std::unique_ptr<MusicPlayer> Music;
    std::unique_ptr<ParticleManager> Particles;
    DTexture* RingTexture = nullptr;
    DMesh* RingMesh = nullptr;
    Sprite* FlashSprites[FlashSlots - 1] = {};  // slots 1..4 (owned)
    ColorF FlashColors[FlashHeads][FlashSlots] = {};
};
