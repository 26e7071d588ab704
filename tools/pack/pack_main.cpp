// ulvax-pack: data packs and compressed files from the command line.
//   ulvax-pack create OUT.dat DIR [--title NAME]       a pack of DIR's files (default title "ulvax")
//   ulvax-pack list PACK [--title NAME]                 every entry with its size
//   ulvax-pack extract PACK NAME OUT [--title NAME]     one entry's bytes into OUT
//   ulvax-pack compress IN OUT [--title T]              IN as a compressed file (scrambled with a title)
//   ulvax-pack decompress IN OUT [--title T]            the content of a compressed file
// Exit code 0 on success; otherwise 1 (2 for a wrong command line) with one line on stderr.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "pack_writer.h"
#include "tool_files.h"

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "ulvax-pack: %s\n", message.c_str());
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: ulvax-pack create OUT.dat DIR | list PACK | extract PACK NAME OUT | compress IN OUT | "
                         "decompress IN OUT  [--title NAME]\n");
    return 2;
}

// Writes size bytes as the file at path through the file layer (a temporary file renamed over the
// target once whole). False with the reason in error.
bool WriteDiskFile(const std::string& path, const char* bytes, size_t size, std::string& error)
{
    if (!toolfiles::CheckOutputFile(path, error))
        return false;
    OutFile out;
    if (!out.OpenWrite(path.c_str(), nullptr)) {
        error = "cannot be created";
        return false;
    }
    if (out.Write(bytes, uint32_t(size)) != size) {
        out.Discard();
        error = "not every byte could be written";
        return false;
    }
    if (!out.Close()) {
        error = "not every byte could be written";
        return false;
    }
    return true;
}

// Checks that a file to be read exists and is no folder: the reason in error, after the path.
bool CheckInput(const std::string& path, std::string& error)
{
    if (toolfiles::CheckInputFile(path, error))
        return true;
    error = path + ": " + error;
    return false;
}

void ListNode(const PackDirNode& node, const std::string& prefix)
{
    for (const PackDirNode& child : node.Children) {
        const std::string path = prefix + child.Name;
        if (child.IsFolder) {
            std::printf("%10s  %s\\\n", "", path.c_str());
            ListNode(child, path + "\\");
        } else {
            std::printf("%10u  %s\n", child.Size, path.c_str());
        }
    }
}

int Create(const std::vector<std::string>& args, const std::string& title)
{
    std::string error;
    if (!WritePack(args[0], args[1], title, error))
        return Fail(error);
    return 0;
}

int List(const std::string& packPath, const std::string& title)
{
    std::string why;
    if (!CheckInput(packPath, why))
        return Fail("cannot open the pack " + why);
    PackFile pack;
    if (!pack.Open(packPath.c_str(), title.c_str()))
        return Fail("cannot open the pack " + packPath + " (missing, damaged or another title)");
    ListNode(pack, "");
    return 0;
}

int Extract(const std::vector<std::string>& args, const std::string& title)
{
    std::string why;
    if (!CheckInput(args[0], why))
        return Fail("cannot open the pack " + why);
    PackFile pack;
    if (!pack.Open(args[0].c_str(), title.c_str()))
        return Fail("cannot open the pack " + args[0] + " (missing, damaged or another title)");
    const PackDirNode* node = PackDirNode::Find(&pack, args[1].c_str());
    if (!node || node->IsFolder)
        return Fail("no file " + args[1] + " in " + args[0]);
    // The entry itself, not a loose file of the same name: read straight from the pack file.
    OutFile reader;
    if (!pack.OpenEntry(*node, reader))
        return Fail("cannot read " + args[0]);
    // Every byte is read into it: no zero-filling first.
    std::unique_ptr<char[]> bytes(new char[node->Size]);
    if (reader.ReadBytes(bytes.get(), node->Size) != node->Size)
        return Fail("cannot read " + args[1] + " from " + args[0]);
    if (!WriteDiskFile(args[2], bytes.get(), node->Size, why))
        return Fail("cannot write " + args[2] + ": " + why);
    return 0;
}

int Compress(const std::vector<std::string>& args, const std::string& title, bool titled)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!toolfiles::ReadWhole(args[0], bytes, why))
        return Fail("cannot read " + args[0] + ": " + why);
    if (bytes.size() + title.size() > MaxCompressedBlockSize)
        return Fail(args[0] + " is too large for a compressed file");
    if (!toolfiles::CheckOutputFile(args[1], why))
        return Fail("cannot write " + args[1] + ": " + why);
    OutFile out;
    if (!out.OpenWrite(args[1].c_str(), titled ? title.c_str() : nullptr, {.Scrambled = titled, .Compressed = true}))
        return Fail("cannot create " + args[1]);
    out.Write(bytes.data(), uint32_t(bytes.size()));
    if (!out.Close())
        return Fail("cannot write " + args[1]);
    return 0;
}

int Decompress(const std::vector<std::string>& args, const std::string& title, bool titled)
{
    std::string why;
    if (!CheckInput(args[0], why))
        return Fail("cannot read " + why);
    OutFile in;
    if (!in.OpenRead(args[0].c_str(), titled ? title.c_str() : nullptr, {.Scrambled = titled, .Compressed = true}))
        return Fail("cannot read " + args[0] + " as a compressed file" + (titled ? " with this title" : ""));
    // The whole content lies decompressed in the reader's buffer: it is written out from there.
    const uint32_t length = in.Size - in.Position;
    if (!in.Buffer)
        return Fail("cannot read " + args[0]);
    if (!WriteDiskFile(args[1], reinterpret_cast<const char*>(in.Buffer) + in.Position, length, why))
        return Fail("cannot write " + args[1] + ": " + why);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::vector<std::string> args;
    std::string title = PackTitle;
    bool titled = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--title") == 0) {
            if (i + 1 >= argc)
                return Usage();
            title = argv[++i];
            titled = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (command == "create" && args.size() == 2)
        return Create(args, title);
    if (command == "list" && args.size() == 1)
        return List(args[0], title);
    if (command == "extract" && args.size() == 3)
        return Extract(args, title);
    if (command == "compress" && args.size() == 2)
        return Compress(args, title, titled);
    if (command == "decompress" && args.size() == 2)
        return Decompress(args, title, titled);
    return Usage();
}
