#pragma once
// The game's wave format record and the sound output's: conversion and the formats that play.
#include "basic/core/wave_format.h"
#include "platform/audio/audio_types.h"

inline constexpr uint32_t WaveFormatFileSize = 18;  // bytes of the format in a WAV file

inline audio::WaveFormat ToAudioFormat(const WaveFormat& f)
{
    return audio::WaveFormat{f.FormatTag,  f.Channels,      f.SamplesPerSec, f.AvgBytesPerSec,
                             f.BlockAlign, f.BitsPerSample, f.ExtraSize};
}

// PCM with 1 or 2 channels of 8 or 16 bits at 100..200000 Hz, with a consistent block align and byte
// rate: the formats the mixer plays. Anything else would divide by zero or misread the samples.
inline bool IsPlayableFormat(const WaveFormat& f) { return audio::IsPlayableFormat(ToAudioFormat(f)); }
