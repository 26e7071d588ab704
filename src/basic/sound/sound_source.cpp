/*
 * Opens a sound by name or from memory, checks its headers and then hands out sample bytes. Open
 * and OpenMemory pick the kind by the name's ending and call Parse, which closes whatever was
 * open, gets a new input and sets Format. Read then draws on the Ogg decoder or straight on the
 * WAV data. Name and Memory outlive Close, so calling Parse again restarts the source, as a
 * looping stream does.
 */
#include "basic/sound/sound_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/core/byte_reader.h"
#include "basic/core/log.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/sound/ogg_decoder.h"
#include "basic/sound/sound_format.h"
#include "basic/sound/sound_input.h"

namespace {

bool EndsWithOgg(const char* name)
{
    size_t n = std::strlen(name);
    // Ignores case; the length test keeps the pointer from starting before the name.
    return n >= 4 && strcasecmp(name + n - 4, ".ogg") == 0;
}

// RIFF chunk reading bounded by both the enclosing chunk's remaining count and the bytes the file
// really holds.
struct ChunkReader {
    SoundInput& in;
    uint32_t remaining;

    bool Exact(void* destination, uint32_t count)
    {
        // Checked before reading, so a refused count consumes nothing; remaining drops only after
        // a full read.
        if (count > remaining)
            return false;
        if (in.Read(destination, count) != count)
            return false;
        remaining -= count;
        return true;
    }
    bool Skip(uint32_t count)
    {
        uint8_t scrap[512];
        while (count > 0) {
            uint32_t n = std::min<uint32_t>(count, sizeof scrap);
            if (!Exact(scrap, n))
                return false;
            count -= n;
        }
        return true;
    }
    bool Header(char id[5], uint32_t& length)
    {
        uint8_t h[8];
        if (!Exact(h, 8))
            return false;
        ByteReader r(h, sizeof h);
        r.Bytes(id, 4);
        id[4] = 0;
        length = r.U32();
        // The 8 header bytes are already off remaining here, so a chunk may claim no more than
        // what follows its header.
        return length <= remaining;
    }
    // Skips chunks until one with the identifier; its length out.
    bool Find(const char* wanted, uint32_t& length)
    {
        char id[5];
        for (;;) {
            if (!Header(id, length))
                return false;
            if (std::memcmp(id, wanted, 4) == 0)
                return true;
            if (!Skip(length))
                return false;
        }
    }
};

}  // namespace

SoundSource::SoundSource() = default;
SoundSource::~SoundSource() { Close(); }

bool SoundSource::Open(const char* name)
{
    // Bytes kept from an earlier OpenMemory would make OpenInput ignore the new name.
    Memory.reset();
    std::snprintf(Name, sizeof Name, "%s", name ? name : "");
    IsOgg = EndsWithOgg(Name);
    return Parse();
}

bool SoundSource::OpenMemory(const char* name, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    Memory = std::move(bytes);
    std::snprintf(Name, sizeof Name, "%s", name ? name : "");
    IsOgg = EndsWithOgg(Name);
    return Parse();
}

void SoundSource::Close()
{
    Ogg.reset();
    File.reset();
}

bool SoundSource::OpenInput()
{
    if (Memory) {
        File = std::make_unique<MemorySoundInput>(Memory);
        return true;
    }
    if (!PackChain)
        return false;
    InFile* f = PackChain->OpenFile(Name, nullptr);
    if (!f) {
        // A speech file of a language folder dialogs\0n\ falls back to the folder dialogs\00\.
        char other[SoundNameSize];
        std::memcpy(other, Name, sizeof other);
        char* at = strcasestr(other, "dialogs\\0");
        if (!at || at[9] == '\0')
            return false;
        // at[9] is the digit after the matched nine characters: dialogs\03\a.wav becomes
        // dialogs\00\a.wav. Name stays unchanged, so each Parse tries the language folder first.
        at[9] = '0';
        f = PackChain->OpenFile(other, nullptr);
        if (!f)
            return false;
    }
    File = std::make_unique<PackSoundInput>(f);
    return true;
}

bool SoundSource::Parse()
{
    Close();
    Format = WaveFormat{};
    DataSize = 0;
    Remaining = 0;
    if (!OpenInput())
        return false;
    bool ok = false;
    if (IsOgg) {
        Ogg = std::make_unique<OggDecoder>();
        ok = Ogg->Open(*File, Name);
        if (ok)
            Format = Ogg->Format();
    } else {
        ok = ParseWav();
    }
    // Without File, Read returns 0 after a failed parse, though Format may still hold the refused
    // values.
    if (!ok)
        Close();
    return ok;
}

bool SoundSource::ParseWav()
{
    ChunkReader r{*File, File->Left()};
    char id[5];
    uint32_t length = 0;
    if (!r.Header(id, length) || std::strcmp(id, "RIFF") != 0) {
        LogPrint("Sound file '%s': not a RIFF file", Name);
        return false;
    }
    // From here the RIFF chunk's own length is the limit, so bytes after it are not searched.
    r.remaining = length;
    char wave[4];
    if (!r.Exact(wave, 4) || std::memcmp(wave, "WAVE", 4) != 0) {
        LogPrint("Sound file '%s': not a WAVE file", Name);
        return false;
    }
    if (!r.Find("fmt ", length)) {
        LogPrint("Sound file '%s': no format chunk", Name);
        return false;
    }
    // The format is 16 bytes, or 18 with the extra size; longer chunks are read up to 18 bytes.
    uint8_t f[WaveFormatFileSize] = {};
    // A 40-byte chunk gives take 18 and skips 22; a 16-byte one gives 16 and leaves ExtraSize 0.
    uint32_t take = std::min<uint32_t>(length, WaveFormatFileSize);
    if (length < 16 || !r.Exact(f, take) || !r.Skip(length - take)) {
        LogPrint("Sound file '%s': bad format chunk", Name);
        return false;
    }
    ByteReader fields(f, take);
    Format.FormatTag = fields.U16();
    Format.Channels = fields.U16();
    Format.SamplesPerSec = fields.U32();
    Format.AvgBytesPerSec = fields.U32();
    Format.BlockAlign = fields.U16();
    Format.BitsPerSample = fields.U16();
    Format.ExtraSize = take >= 18 ? fields.U16() : 0;
    // Must come before the data size is rounded: it rules out a BlockAlign of 0, which the modulo
    // would divide by.
    if (!IsPlayableFormat(Format)) {
        LogPrint("Sound file '%s': unsupported format (tag %u, %u channels, %u Hz, %u bits, align %u)", Name,
                 Format.FormatTag, Format.Channels, Format.SamplesPerSec, Format.BitsPerSample, Format.BlockAlign);
        return false;
    }
    if (!r.Find("data", length)) {
        LogPrint("Sound file '%s': no data chunk", Name);
        return false;
    }
    if (length > File->Left()) {
        LogPrint("Sound file '%s': the data chunk claims %u bytes, the file holds %u", Name, length, File->Left());
        return false;
    }
    // Drops a partial last frame: 1003 bytes at BlockAlign 4 become 1000.
    DataSize = length - length % Format.BlockAlign;
    Remaining = DataSize;
    return true;
}

uint32_t SoundSource::Read(void* destination, uint32_t bytes)
{
    if (!File)
        return 0;
    if (Ogg)
        return Ogg->Read(*File, destination, bytes);
    // The cap at Remaining keeps chunks that follow the data from being delivered as samples. The
    // input may return less still, and only what arrived is subtracted.
    uint32_t n = std::min(bytes, Remaining);
    n = File->Read(destination, n);
    Remaining -= n;
    return n;
}

float SoundSource::GetLength() const
{
    if (IsOgg || Format.AvgBytesPerSec == 0)
        return 0.0f;
    // 176400 bytes at 88200 bytes per second give 2 s.
    return static_cast<float>(DataSize) / static_cast<float>(Format.AvgBytesPerSec);
}
