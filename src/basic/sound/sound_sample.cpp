#include "basic/sound/sound_buffer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/sound/sound_source.h"
#include "basic/sound/wave_io.h"

namespace {

// The largest sound decoded whole into a sample: 64 MB (six minutes of 44.1 kHz stereo).
constexpr uint32_t MaxSampleBytes = 64u << 20;

// An Ogg Vorbis source reports no data size: decode it whole.
bool DecodeWhole(SoundSource& source, std::vector<uint8_t>& out)
{
    const uint32_t chunk = 65536 - 65536 % source.Format.BlockAlign;
    for (;;) {
        size_t at = out.size();
        if (at + chunk > MaxSampleBytes) {
            LogPrint("Sound file '%s': longer than a sample may be", source.Name);
            return false;
        }
        out.resize(at + chunk);
        uint32_t n = source.Read(out.data() + at, chunk);
        out.resize(at + n);
        if (n < chunk)
            return true;
    }
}

}  // namespace

SoundSample::~SoundSample() { Data.reset(); }

bool SoundSample::Load(WaveIO* waveIO, const char* name, uint32_t flags, bool keep)
{
    if (!waveIO)
        return false;
    char path[SoundNameSize];
    std::snprintf(path, sizeof path, "%s%s", waveIO->SoundPath, name ? name : "");
    SoundSource source;
    if (!source.Open(path))
        return false;
    // A sample loaded again forgets its previous sound: the kept copy of another sound (of another
    // size) must never be read as this one's, and the play flags follow the new request.
    Data.reset();
    PlayFlags = 0;
    if (!waveIO->SoftwareOnly && (flags & audio::caps::LocDefer))
        PlayFlags = audio::PlayLocHardware;
    else
        flags |= audio::caps::Static;

    std::vector<uint8_t> decoded;
    uint32_t size = source.DataSize;
    if (source.IsOgg) {
        if (!DecodeWhole(source, decoded))
            return false;
        size = static_cast<uint32_t>(decoded.size());
    }
    if (size < source.Format.BlockAlign) {
        LogPrint("Sound file '%s': no sample data", path);
        return false;
    }
    if (!Create(waveIO, source.Format, size, flags))
        return false;

    void* buf = nullptr;
    void* buf2 = nullptr;
    uint32_t len = 0, len2 = 0;
    DXCHECK(DSBuffer->Lock(0, Size, &buf, &len, &buf2, &len2, 0));
    uint8_t* target = static_cast<uint8_t*>(buf);
    if (keep) {
        Data.reset(new uint8_t[Size]());
        target = Data.get();
    }
    if (source.IsOgg) {
        std::memcpy(target, decoded.data(), Size);
    } else {
        uint32_t n = source.Read(target, Size);
        // Bytes the file did not deliver stay silent.
        if (n < Size)
            std::memset(target + n, Format.BitsPerSample == 8 ? 0x80 : 0, Size - n);
    }
    if (keep)
        std::memcpy(buf, Data.get(), Size);
    DXCHECK(DSBuffer->Unlock(buf, Size, nullptr, 0));
    source.Close();
    return true;
}

bool SoundSample::IsQuiet()
{
    if (!IsPlaying())
        return true;
    if (!Data || !DSBuffer || Format.BlockAlign == 0)
        return true;
    uint32_t play = 0;
    DSBuffer->GetCurrentPosition(&play, nullptr);
    uint32_t end = play + static_cast<uint32_t>(Format.AvgBytesPerSec * 0.1);
    if (end > Size)
        end = Size;
    for (uint32_t at = play; at + Format.BlockAlign <= end; at += Format.BlockAlign) {
        int magnitude;
        if (Format.BitsPerSample == 16)
            magnitude = static_cast<int8_t>(Data[at + 1]);  // the high byte of the first sample
        else
            magnitude = static_cast<int>(Data[at]) - 128;
        if (magnitude > 5 || magnitude < -5)
            return false;
    }
    return true;
}
