#pragma once
// SoundSource: a reader of one sound file, WAV (RIFF/WAVE PCM) or Ogg Vorbis (a name ending in
// ".ogg"), opened through the data packs. It delivers the file's samples in the format it reports.
// Bad files (lying chunk sizes, damaged streams, formats the mixer cannot play) are refused with a
// line in the log.
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/core/wave_format.h"

class OggDecoder;
class SoundInput;

inline constexpr int SoundNameSize = 260;

class SoundSource {
public:
    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Copies the name, sets IsOgg and parses the file (Parse). False when it is missing or bad.
    bool Open(const char* name);
    // As Open, but the file's bytes are given (tests and the fuzz harness); Parse starts them again.
    bool OpenMemory(const char* name, std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Opens the file again and reads its headers: the source starts again from its first sample.
    // A missing file whose name contains "dialogs\0" is tried once more in the folder "dialogs\00\".
    bool Parse();
    // Up to bytes of sample data; fewer only at the end of the data, 0 after it.
    uint32_t Read(void* destination, uint32_t bytes);
    // Frees the decoder and closes the file; Open or Parse makes the source readable again.
    void Close();
    // The length of a WAV source in seconds (0 for Ogg Vorbis, whose length is not in its headers).
    float GetLength() const;

    char Name[SoundNameSize] = {};
    WaveFormat Format{};
    uint32_t DataSize = 0;  // bytes of sample data of a WAV file (0 for Ogg Vorbis)
    uint32_t Remaining = 0;  // WAV data bytes not read yet
    bool IsOgg = false;

private:
    bool OpenInput();
    bool ParseWav();

    std::unique_ptr<SoundInput> File;
    std::unique_ptr<OggDecoder> Ogg;
    std::shared_ptr<const std::vector<uint8_t>> Memory;  // the bytes of a source opened in memory
};
