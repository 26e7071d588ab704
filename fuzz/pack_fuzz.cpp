// Fuzzes the data pack reader: the input is a pack in its plain form (the harness scrambles it, so
// the fuzzer mutates the structure itself). A pack that opens is walked: every entry is opened and read,
// and the root is enumerated. Nothing may read or write out of bounds, hang or exhaust memory.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/files/pack_file.h"
#include "fuzz_files.h"

namespace {

void Walk(PackFile& pack, const PackDirNode& node, const std::string& prefix, int& budget)
{
    for (const PackDirNode& child : node.Children) {
        if (--budget < 0)
            return;
        const std::string path = prefix + child.Name;
        if (child.IsFolder) {
            Walk(pack, child, path + "\\", budget);
            continue;
        }
        for (bool whole : {true, false}) {
            InFile* f = pack.OpenFile(path.c_str(), nullptr, {.ReadWhole = whole});
            if (!f)
                continue;
            char buffer[512];
            f->Seek(f->Size / 2);
            f->Read(buffer, sizeof buffer);
            f->Seek(0);
            while (f->Read(buffer, sizeof buffer) == sizeof buffer) { }
            delete f;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= ScrambleKeyAt(uint32_t(i));
    static const FuzzTempFolder folder("pack");
    folder.Write("fuzz.dat", bytes.data(), bytes.size());
    const std::string path = folder.Path("fuzz.dat");
    PackFile pack;
    if (!pack.Open(path.c_str(), "ulvax"))
        return 0;
    pack.Folder = "/nonexistent-ulvax-fuzz-folder";
    int budget = 200;
    Walk(pack, pack, "", budget);
    if (PackFind* find = pack.FindFirst("", nullptr)) {
        for (int i = 0; i < 200 && pack.FindNext(find); ++i) { }
        pack.FindClose(find);
        delete find;
    }
    return 0;
}
