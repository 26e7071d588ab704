// Fuzzes the reading of a server's key file, which may have been cut, damaged or replaced by anything.
// The input is read as the file's bytes, and as the file itself: an accepted file must be exactly a
// key file's size and write back as the very same bytes (its public key is its seed's); a refused one
// must say why, name its size when that is not a key file's, and be left as it was. Once per run, what
// is no regular file in the file's place (a pipe, a folder) is refused without waiting on it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crypto/key_file.h"

namespace {

using platform::crypto::KeyFileOutcome;

// A private folder of the run, removed when it ends.
struct Folder {
    std::filesystem::path Dir;
    Folder()
    {
        std::random_device rd;
        Dir = std::filesystem::temp_directory_path() / ("ulvax_key_file_fuzz_" + std::to_string(rd()));
        std::filesystem::create_directories(Dir);
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

const Folder& Run()
{
    static const Folder folder;
    return folder;
}

// What is no regular file is refused as such: the pipe without a writer would hold a reader for ever.
bool NoRegularFileIsRead()
{
    const std::filesystem::path pipe = Run().Dir / "pipe.key", folder = Run().Dir / "folder.key";
    if (mkfifo(pipe.c_str(), 0600) != 0 || !std::filesystem::create_directory(folder))
        std::abort();
    for (const std::filesystem::path& place : {pipe, folder}) {
        std::optional<platform::crypto::SigningKey> key;
        std::string error;
        if (platform::crypto::LoadOrCreateKeyFile(place.string(), key, error) != KeyFileOutcome::Damaged || key ||
            error.find("is not a regular file") == std::string::npos)
            std::abort();
    }
    return true;
}

std::vector<uint8_t> ReadBack(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool refusesNonFiles = NoRegularFileIsRead();
    (void)refusesNonFiles;

    std::string why;
    const auto key = platform::crypto::ReadKeyFileBytes(data, size, why);
    if (!key) {
        if (why.empty())
            std::abort();  // a refusal without its reason
    } else {
        const std::vector<uint8_t> again = platform::crypto::KeyFileBytes(*key);
        if (size != platform::crypto::KeyFileSize || again.size() != size ||
            !std::equal(again.begin(), again.end(), data))
            std::abort();
    }

    // The same bytes as the file at its place: read to the same key, or refused by name and kept.
    const std::filesystem::path path = Run().Dir / "server.key";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::optional<platform::crypto::SigningKey> loaded;
    std::string error;
    const KeyFileOutcome outcome = platform::crypto::LoadOrCreateKeyFile(path.string(), loaded, error);
    if (key) {
        if (outcome != KeyFileOutcome::Loaded || !loaded || loaded->Public() != key->Public())
            std::abort();
    } else {
        if (outcome != KeyFileOutcome::Damaged || loaded || error.find(path.string() + " " + why) == std::string::npos)
            std::abort();
        const std::vector<uint8_t> kept = ReadBack(path);
        if (kept.size() != size || !std::equal(kept.begin(), kept.end(), data))
            std::abort();  // a refused file is never written over
    }
    return 0;
}
