// The PCM wave format record.
#include "basic/core/wave_format.h"

void MakeWaveFormat(WaveFormat& format, unsigned channels, unsigned samplesPerSecond, unsigned bitsPerSample)
{
    format.FormatTag = 1;
    format.Channels = static_cast<uint16_t>(channels);
    format.SamplesPerSec = samplesPerSecond;
    format.BitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // 16-bit stereo gives 2 * 16 / 8 = 4. The next field multiplies this stored value, so it has
    // to be set first: 44100 * 4 = 176400.
    format.BlockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    format.AvgBytesPerSec = samplesPerSecond * format.BlockAlign;
    format.ExtraSize = 0;
}
