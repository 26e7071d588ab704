// Fuzzes compressed files and LZRW3-A: the input is read as a compressed file (plain and scrambled
// with a title), decompressed as a raw stream into a bounded buffer, and compressed and decompressed
// again, which must give back exactly the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic/files/lzrw3a.h"
#include "basic/files/out_file.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFolder folder("compressed");
    folder.Write("fuzz.bin", data, size);
    const std::string path = folder.Path("fuzz.bin");
    for (bool scrambled : {false, true}) {
        OutFile in;
        if (in.OpenRead(path.c_str(), scrambled ? "T" : nullptr, {.Scrambled = scrambled, .Compressed = true})) {
            std::vector<uint8_t> content(in.Size);
            in.ReadBytes(content.data(), in.Size);
        }
    }

    // A raw stream into a small buffer: never more than the capacity.
    std::vector<uint8_t> out(4096);
    uint32_t produced = uint32_t(out.size());
    if (Lzrw3a(Lzrw3aDecompress, data, uint32_t(size), out.data(), produced) && produced > out.size())
        std::abort();

    // The round trip must be exact.
    std::vector<uint8_t> packed(size + Lzrw3aCompressSlack);
    uint32_t packedSize = 0;
    Lzrw3a(Lzrw3aCompress, data, uint32_t(size), packed.data(), packedSize);
    if (packedSize > size + Lzrw3aFlagBytes)
        std::abort();
    std::vector<uint8_t> back(size + 1);
    uint32_t backSize = uint32_t(size);
    if (!Lzrw3a(Lzrw3aDecompress, packed.data(), packedSize, back.data(), backSize) || backSize != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
