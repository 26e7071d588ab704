#pragma once
// The PCM wave format record of sound buffers and WAV files (the fields of WAVEFORMATEX).
#include <cstdint>

struct WaveFormat {
    uint16_t FormatTag;  // 1 = PCM
    uint16_t Channels;
    uint32_t SamplesPerSec;
    uint32_t AvgBytesPerSec;
    uint16_t BlockAlign;
    uint16_t BitsPerSample;
    uint16_t ExtraSize;
};

// PCM; block alignment = channels x bits / 8; average bytes per second = rate x block alignment.
void MakeWaveFormat(WaveFormat& format, unsigned channels, unsigned samplesPerSecond, unsigned bitsPerSample);
