// Feeds arbitrary bytes to the ".tex" reader. A file it accepts has every level checked against the
// level limits and copied out, and the extra data block read, so that any offset or size the reader
// let through that points outside the input is caught by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "basic/formats/tex_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TexFileInfo info;
    if (!ReadTexFile(data, size, info))
        return 0;
    std::vector<uint8_t> level;
    for (int f = 0; f < TexFormatCount; ++f)
        for (size_t i = 0; i < info.Levels[f].size(); ++i) {
            const TexLevel& l = info.Levels[f][i];
            int rows = 0, rowBytes = 0;
            TexLevelLimits(f, info.Width, info.Height, int(i), rows, rowBytes);
            if (l.Rows > rows || l.RowBytes > rowBytes)
                __builtin_trap();  // the reader accepted a level larger than its own limits
            // Copy the rows as stored (the largest limits can reach gigabytes for a 65535 x 65535 image).
            level.assign(size_t(l.Rows) * l.RowBytes + 1, 0);
            if (!CopyTexLevel(data, l, level.data(), l.RowBytes ? l.RowBytes : 1, l.Rows))
                __builtin_trap();
        }
    if (info.ExtraOffset) {
        std::vector<uint8_t> extra(data + info.ExtraOffset, data + info.ExtraOffset + info.ExtraSize);
        (void)extra;
    }
    return 0;
}
