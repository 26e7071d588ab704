#pragma once
// Shared helpers of the file tests: scratch files, a loose-file pack chain, a builder of pack files
// (written independently of the pack tool, byte by byte from the layout) and an input-error catcher.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "support/test_paths.h"

namespace files_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) { WriteBytes(path, ToBytes(text)); }

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// XORs every byte with the key of its position, except the ranges [from, to) listed as plain.
inline void ScrambleInPlace(Bytes& bytes, const std::vector<std::pair<uint32_t, uint32_t>>& plain = {})
{
    for (uint32_t p = 0; p < bytes.size(); ++p) {
        bool skip = false;
        for (auto& r : plain)
            skip = skip || (p >= r.first && p < r.second);
        if (!skip)
            bytes[p] ^= ScrambleKeyAt(p);
    }
}

inline void PutLe(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A node of a pack to build.
struct Node {
    std::string Name;
    bool Folder = false;
    std::string Data;
    bool Scrambled = true;
    std::vector<Node> Children;
};

inline Node File(const std::string& name, const std::string& data, bool scrambled = true)
{
    return Node{name, false, data, scrambled, {}};
}
inline Node Folder(const std::string& name, std::vector<Node> children)
{
    return Node{name, true, "", true, std::move(children)};
}

// Builds a pack file: title, directory depth-first, data area; scrambled except plain entries.
inline Bytes BuildPack(const Node& root, const std::string& title = "ulvax")
{
    Bytes dir = ToBytes(title);
    std::string data;
    std::vector<std::pair<uint32_t, uint32_t>> plainInData;  // relative to the data area
    auto emit = [&](auto& self, const Node& n) -> void {
        dir.push_back(n.Folder ? 1 : 0);
        PutLe(dir, n.Name.size(), 2);
        dir.insert(dir.end(), n.Name.begin(), n.Name.end());
        const uint32_t offset = n.Folder ? 0 : uint32_t(data.size());
        PutLe(dir, offset, 4);
        PutLe(dir, n.Folder ? 0 : n.Data.size(), 4);
        dir.push_back(n.Scrambled ? 1 : 0);
        if (!n.Folder) {
            if (!n.Scrambled)
                plainInData.push_back({offset, offset + uint32_t(n.Data.size())});
            data += n.Data;
            return;
        }
        PutLe(dir, n.Children.size(), 4);
        for (const Node& c : n.Children)
            self(self, c);
    };
    emit(emit, root);
    const uint32_t dataStart = uint32_t(dir.size());
    Bytes file = dir;
    file.insert(file.end(), data.begin(), data.end());
    std::vector<std::pair<uint32_t, uint32_t>> plain;
    for (auto& r : plainInData)
        plain.push_back({dataStart + r.first, dataStart + r.second});
    ScrambleInPlace(file, plain);
    return file;
}

// Thrown by the test handler of input errors, with the report's text.
struct InputErrorThrown : std::runtime_error {
    explicit InputErrorThrown(const std::string& text) : std::runtime_error(text) { }
};

inline void ThrowInputError(const InFile&, const std::string& text) { throw InputErrorThrown(text); }

// Installs the throwing handler for the scope.
struct CatchInputErrors {
    InputErrorHandler Previous;
    CatchInputErrors() : Previous(SetInputErrorHandler(ThrowInputError)) { }
    ~CatchInputErrors() { SetInputErrorHandler(Previous); }
};

// A pack chain of loose files only, in a scratch folder, installed as PackChain for the scope.
struct LooseChain {
    std::filesystem::path Dir;
    PackFile Pack;
    PackFile* Previous;
    explicit LooseChain(const std::string& name) : Dir(ulvax::test::ScratchDir(name)), Previous(PackChain)
    {
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Dir.string();
        PackChain = &Pack;
    }
    ~LooseChain() { PackChain = Previous; }
    void Write(const std::string& gamePath, const std::string& text)
    {
        std::string rel = gamePath;
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        WriteText(Dir / rel, text);
    }
    // Opens a loose file read whole (the caller owns it).
    std::unique_ptr<InFile> Open(const std::string& gamePath)
    {
        return std::unique_ptr<InFile>(Pack.OpenFile(gamePath.c_str(), nullptr, {.ReadWhole = true}));
    }
    std::unique_ptr<InFile> OpenText(const std::string& gamePath, const std::string& text)
    {
        Write(gamePath, text);
        return Open(gamePath);
    }
};

// Include files "<prefix>0.inc" ... "<prefix><levels - 1>.inc" (prefix a game path): each but the last
// includes the next fanOut times, one include a line; the last holds a comment. Including the first
// opens 1 + fanOut + ... + fanOut^(levels - 1) files.
inline void WriteIncludeFanOut(LooseChain& chain, const std::string& prefix, int levels, int fanOut)
{
    for (int k = 0; k < levels; ++k) {
        std::string text = k + 1 < levels ? "" : "// the last level\r\n";
        for (int i = 0; k + 1 < levels && i < fanOut; ++i)
            text += "#include \"" + prefix + std::to_string(k + 1) + ".inc\"\r\n";
        chain.Write(prefix + std::to_string(k) + ".inc", text);
    }
}

// Opens a loose file with the text, runs read on it and returns the input error's report (or
// "(no input error)").
template <class Read>
std::string InputErrorOf(LooseChain& chain, const std::string& name, const std::string& text, Read read)
{
    CatchInputErrors catcher;
    auto f = chain.OpenText(name, text);
    if (!f)
        return "(cannot open)";
    try {
        read(*f);
    } catch (const InputErrorThrown& e) {
        return e.what();
    }
    return "(no input error)";
}

}  // namespace files_test
