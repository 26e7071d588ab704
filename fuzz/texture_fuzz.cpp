// Feeds arbitrary bytes to the ".tex" reader. A file it accepts has every level checked against the
// level limits and copied out, and the extra data block read, so that any offset or size the reader
// let through that points outside the input is caught by the sanitizers. Each level is also offered
// destinations one row shorter and one byte narrower than it, exactly sized, which the copy must
// refuse without writing a byte past them (as a reduced or clamped device level would be).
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
            if (l.Rows > 0) {
                std::vector<uint8_t> shorter(size_t(l.Rows - 1) * l.RowBytes);
                if (CopyTexLevel(data, l, shorter.data(), l.RowBytes, l.Rows - 1))
                    __builtin_trap();  // a level with more rows than the destination
            }
            if (l.RowBytes > 1 && l.Rows > 0) {
                std::vector<uint8_t> narrower(size_t(l.Rows) * (l.RowBytes - 1));
                if (CopyTexLevel(data, l, narrower.data(), l.RowBytes - 1, l.Rows))
                    __builtin_trap();  // rows longer than the pitch
            }
        }
    if (info.ExtraOffset) {
        std::vector<uint8_t> extra(data + info.ExtraOffset, data + info.ExtraOffset + info.ExtraSize);
        (void)extra;
    }
    return 0;
}
