// Fuzz target for the sound file readers: every input is parsed as a WAV file and as an Ogg Vorbis
// file, and whatever parses is read to its end (bounded), in pieces of changing sizes, then parsed
// again from the start as a looping stream does. For the Ogg reading every page found in the input
// gets its checksum recomputed first: a page whose checksum does not match is dropped by the Ogg
// layer, so without this almost no changed byte would ever reach the Vorbis decoder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "basic/sound/sound_source.h"

namespace {

void ReadAll(SoundSource& s)
{
    // At most 4 MB of samples per input: long enough for every path, short enough for the fuzzer.
    std::vector<uint8_t> buf(8820 + 7);
    size_t total = 0;
    uint32_t piece = 8820;
    while (total < (4u << 20)) {
        uint32_t n = s.Read(buf.data(), piece);
        if (n > piece)
            __builtin_trap();  // a read must never deliver more than asked
        total += n;
        if (n == 0)
            break;
        piece = piece == 8820 ? 4410 + 3 : 8820;
    }
}

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, not reflected, starting at 0, over
// the page with its checksum field taken as zero.
uint32_t OggChecksum(const uint8_t* page, size_t length)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ page[i]) & 0xFF];
    return crc;
}

// Every whole page ("OggS", a 27-byte header, its segment table and the segments) gets the checksum
// of its bytes as they are now.
void FixOggChecksums(std::vector<uint8_t>& b)
{
    size_t i = 0;
    while (i + 27 <= b.size()) {
        if (std::memcmp(&b[i], "OggS", 4) != 0) {
            ++i;
            continue;
        }
        const size_t segments = b[i + 26];
        if (i + 27 + segments > b.size())
            break;
        size_t length = 27 + segments;
        for (size_t k = 0; k < segments; ++k)
            length += b[i + 27 + k];
        if (i + length > b.size()) {
            ++i;
            continue;
        }
        std::memset(&b[i + 22], 0, 4);
        const uint32_t crc = OggChecksum(&b[i], length);
        for (int k = 0; k < 4; ++k)
            b[i + 22 + size_t(k)] = uint8_t(crc >> (8 * k));
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto fixed = std::make_shared<std::vector<uint8_t>>(data, data + size);
    FixOggChecksums(*fixed);
    const std::shared_ptr<const std::vector<uint8_t>> oggBytes = fixed;
    for (const char* name : {"fuzz.wav", "fuzz.ogg"}) {
        SoundSource s;
        if (!s.OpenMemory(name, name[5] == 'o' ? oggBytes : bytes))
            continue;
        if (s.Format.BlockAlign == 0 || s.Format.Channels == 0 || s.Format.Channels > 2)
            __builtin_trap();  // refused formats must never get through
        ReadAll(s);
        if (s.Parse())
            ReadAll(s);
    }
    return 0;
}
