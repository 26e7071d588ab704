// Fuzz target for the sound file readers: every input is parsed as a WAV file and as an Ogg Vorbis
// file, and whatever parses is read to its end (bounded), in pieces of changing sizes, then parsed
// again from the start as a looping stream does.
#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    for (const char* name : {"fuzz.wav", "fuzz.ogg"}) {
        SoundSource s;
        if (!s.OpenMemory(name, bytes))
            continue;
        if (s.Format.BlockAlign == 0 || s.Format.Channels == 0 || s.Format.Channels > 2)
            __builtin_trap();  // refused formats must never get through
        ReadAll(s);
        if (s.Parse())
            ReadAll(s);
    }
    return 0;
}
