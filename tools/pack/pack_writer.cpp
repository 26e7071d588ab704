// The pack writer of ulvax-pack (see pack_writer.h).
#include "pack_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "basic/files/out_file.h"
#include "platform/system/path_resolver.h"
#include "tool_files.h"

namespace fs = std::filesystem;

namespace {

// One node of the tree that Scan builds and WriteNode and WriteData walk. Offset counts from the
// start of the data area, not of the pack file, and stays 0 for folders, as does Size.
struct Entry {
    std::string Name;
    bool IsFolder = false;
    fs::path Disk;
    uint64_t Size = 0;
    uint64_t Offset = 0;
    std::vector<Entry> Children;
};

// Fills folder with the contents of dir, recursively. dataSize is a running total shared by the
// whole recursion: files of 10 and 5 bytes get offsets 0 and 10 and leave it at 15.
bool Scan(const fs::path& dir, const fs::path& skip, Entry& folder, uint64_t& dataSize, std::string& error)
{
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(*it);
    // A failed open or increment also ends the loop, so the error is checked here, lest a partial
    // listing be packed.
    if (ec) {
        error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration order is unspecified. Names equal but for case fall back to a byte
    // comparison, so "A" comes before "a" on each run.
    std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        const std::string x = a.path().filename().string(), y = b.path().filename().string();
        const int c = platform::CompareNoCaseAscii(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    for (const fs::directory_entry& item : items) {
        Entry e;
        e.Name = item.path().filename().string();
        if (e.Name.empty() || e.Name[0] == '.')
            continue;
        // The length is stored in two bytes.
        if (e.Name.size() > 0x7FFF) {
            error = "name too long: " + item.path().string();
            return false;
        }
        // When the pack does not exist yet, this yields false and the item is kept.
        if (fs::equivalent(item.path(), skip, ec))
            continue;  // the pack being written inside the folder it packs
        e.Disk = item.path();
        e.IsFolder = item.is_directory(ec);
        if (e.IsFolder) {
            if (!Scan(item.path(), skip, e, dataSize, error))
                return false;
        } else if (item.is_regular_file(ec)) {
            e.Size = item.file_size(ec);
            e.Offset = dataSize;
            dataSize += e.Size;
        } else {
            // Neither a folder nor a regular file, such as a socket: left out without an error.
            continue;
        }
        folder.Children.push_back(std::move(e));
    }
    return true;
}

// Lowest byte first, at most 8 bytes: 0x1234 in 2 bytes becomes 34 12.
void PutLe(OutFile& out, uint64_t value, int bytes)
{
    uint8_t b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = uint8_t(value >> (8 * i));
    out.Write(b, uint32_t(bytes));
}

// Writes the node, then its children depth-first. A change to this layout must be matched in
// DirectorySize.
void WriteNode(OutFile& out, const Entry& e)
{
    PutLe(out, e.IsFolder ? 1 : 0, 1);
    PutLe(out, e.Name.size(), 2);
    out.Write(e.Name.data(), uint32_t(e.Name.size()));
    PutLe(out, e.IsFolder ? 0 : e.Offset, 4);
    PutLe(out, e.IsFolder ? 0 : e.Size, 4);
    PutLe(out, 1, 1);  // stored scrambled
    if (!e.IsFolder)
        return;
    PutLe(out, e.Children.size(), 4);
    for (const Entry& c : e.Children)
        WriteNode(out, c);
}

// Must visit files in the order Scan gave out offsets, as the bytes are simply appended. A file
// that has shrunk since the scan fails the read.
bool WriteData(OutFile& out, const Entry& e, std::string& error)
{
    if (!e.IsFolder) {
        std::ifstream in(e.Disk, std::ios::binary);
        std::vector<char> bytes(e.Size);
        if (!in.read(bytes.data(), std::streamsize(e.Size))) {
            error = "cannot read " + e.Disk.string();
            return false;
        }
        if (out.Write(bytes.data(), uint32_t(e.Size)) != e.Size) {
            error = "cannot write the pack";
            return false;
        }
        return true;
    }
    for (const Entry& c : e.Children)
        if (!WriteData(out, c, error))
            return false;
    return true;
}

// Bytes WriteNode will produce: a nameless empty folder takes 16, a file "a.txt" 17.
uint64_t DirectorySize(const Entry& e)
{
    uint64_t size = 1 + 2 + e.Name.size() + 4 + 4 + 1;
    if (e.IsFolder) {
        size += 4;
        for (const Entry& c : e.Children)
            size += DirectorySize(c);
    }
    return size;
}

}  // namespace

bool WritePack(const std::string& packPath, const std::string& folder, const std::string& title, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = (fs::exists(folder, ec) ? "not a folder: " : "no such folder: ") + folder;
        return false;
    }
    Entry root;
    root.IsFolder = true;
    uint64_t dataSize = 0;
    // The directory precedes the data, so every offset must be known before writing starts.
    if (!Scan(folder, fs::absolute(packPath, ec), root, dataSize, error))
        return false;
    // Summed in 64 bits; passing it also ensures each offset and size fits its four-byte field.
    if (title.size() + DirectorySize(root) + dataSize > 0xFFFFFFFFu) {
        error = "the pack would exceed 4 GiB";
        return false;
    }
    std::string why;
    if (!toolfiles::CheckOutputFile(packPath, why)) {
        error = "cannot write " + packPath + ": " + why;
        return false;
    }
    OutFile out;
    if (!out.OpenWrite(packPath.c_str(), title.c_str(), {.Scrambled = true})) {
        error = "cannot create " + packPath;
        return false;
    }
    WriteNode(out, root);
    if (!WriteData(out, root, error)) {
        out.Discard();  // a pack with a file missing must not replace the old one
        return false;
    }
    if (!out.Close()) {
        error = "cannot write " + packPath;
        return false;
    }
    return true;
}
