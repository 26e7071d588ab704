#pragma once
// The file-level Vorbis library (libvorbisfile) reading an Ogg Vorbis file held in memory: the
// independent reference that the tests and the benchmark compare the packet-by-packet decoder with.
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace soundgen {

// The read position in the bytes; lives as long as the open file.
struct MemoryOgg {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t pos = 0;
};

// Opens vf on the bytes of source (0 on success, as ov_open_callbacks).
inline int OpenMemoryOgg(MemoryOgg& source, OggVorbis_File& vf)
{
    ov_callbacks cb{};
    cb.read_func = [](void* dst, size_t size, size_t n, void* src) -> size_t {
        auto* m = static_cast<MemoryOgg*>(src);
        size_t want = size * n, left = m->bytes->size() - m->pos, k = want < left ? want : left;
        std::memcpy(dst, m->bytes->data() + m->pos, k);
        m->pos += k;
        return size ? k / size : 0;
    };
    return ov_open_callbacks(&source, &vf, nullptr, 0, cb);
}

}  // namespace soundgen
