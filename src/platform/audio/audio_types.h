#pragma once
// The records and flag values of the sound output stand-in. The numbers are those of the classic
// desktop sound interface the game was written against (buffer capability flags, play flags, status
// bits, 3-D apply modes), because the engine's sound files and tables store them as they are.
#include <cstdint>

namespace audio {

// A PCM wave format as stored in WAV files ("fmt " chunk): 18 bytes on disk.
struct WaveFormat {
    uint16_t formatTag;  // 1 = PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;  // bytes per sample frame
    uint16_t bitsPerSample;
    uint16_t extraSize;  // bytes of format data after these fields (0 for PCM)
};
inline constexpr uint16_t FormatPcm = 1;
inline constexpr uint32_t WaveFormatFileSize = 18;

// True for the formats the mixer plays: PCM, 1 or 2 channels, 8 or 16 bits, a rate of 100..200000 Hz,
// block align = channels x bits / 8 and average bytes per second = rate x block align.
bool IsPlayableFormat(const WaveFormat& format);

// Buffer capability flags.
namespace caps {
inline constexpr uint32_t PrimaryBuffer = 0x00000001;
inline constexpr uint32_t Static = 0x00000002;
inline constexpr uint32_t LocHardware = 0x00000004;
inline constexpr uint32_t LocSoftware = 0x00000008;
inline constexpr uint32_t Ctrl3D = 0x00000010;
inline constexpr uint32_t CtrlFrequency = 0x00000020;
inline constexpr uint32_t CtrlPan = 0x00000040;
inline constexpr uint32_t CtrlVolume = 0x00000080;
inline constexpr uint32_t CtrlPositionNotify = 0x00000100;
inline constexpr uint32_t CtrlFx = 0x00000200;
inline constexpr uint32_t StickyFocus = 0x00004000;
inline constexpr uint32_t GlobalFocus = 0x00008000;
inline constexpr uint32_t GetCurrentPosition2 = 0x00010000;
inline constexpr uint32_t Mute3DAtMaxDistance = 0x00020000;
inline constexpr uint32_t LocDefer = 0x00040000;
}  // namespace caps

// Play flags and status bits.
inline constexpr uint32_t PlayLooping = 0x00000001;
inline constexpr uint32_t PlayLocHardware = 0x00000002;
inline constexpr uint32_t PlayLocSoftware = 0x00000004;
inline constexpr uint32_t StatusPlaying = 0x00000001;
inline constexpr uint32_t StatusBufferLost = 0x00000002;
inline constexpr uint32_t StatusLooping = 0x00000004;

// 3-D apply modes: immediate, or kept until the listener commits the deferred settings.
inline constexpr uint32_t ApplyImmediate = 0;
inline constexpr uint32_t ApplyDeferred = 1;

// Cooperative levels (accepted; the mixer is shared with other programs in any case).
inline constexpr uint32_t CoopNormal = 1;
inline constexpr uint32_t CoopPriority = 2;
inline constexpr uint32_t CoopExclusive = 3;

// Volume and pan in hundredths of a decibel; frequencies in Hz.
inline constexpr int32_t VolumeMin = -10000;
inline constexpr int32_t VolumeMax = 0;
inline constexpr int32_t PanLeft = -10000;
inline constexpr int32_t PanRight = 10000;
inline constexpr uint32_t FrequencyMin = 100;
inline constexpr uint32_t FrequencyMax = 200000;

// The part of the device capabilities the game reads.
struct DeviceCaps {
    uint32_t maxHwMixingAllBuffers;
    uint32_t maxHw3DAllBuffers;  // hardware 3-D voices; below 10 the game creates software buffers
    uint32_t freeHw3DAllBuffers;
    uint32_t minSecondarySampleRate;
    uint32_t maxSecondarySampleRate;
};

// A buffer description for AudioDevice::CreateBuffer.
struct BufferDesc {
    uint32_t flags;  // caps::*
    uint32_t bufferBytes;  // 0 for the primary buffer
    const WaveFormat* format;  // none for the primary buffer
};

// A position notification: when the play cursor reaches offset, event number eventIndex of the
// buffer's event set is signalled.
struct NotifyPosition {
    uint32_t offset;
    uint32_t eventIndex;
};

struct Vector3 {
    float x, y, z;
};

}  // namespace audio
