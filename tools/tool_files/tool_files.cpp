// The tools' shared file handling (see tool_files.h).
#include "tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace toolfiles {

namespace {

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

}  // namespace

bool CheckInputFile(const fs::path& path, std::string& error)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return Fail(error, "no such file");
    if (ec)
        return Fail(error, ec.message());
    if (status.type() == fs::file_type::directory)
        return Fail(error, "is a folder, not a file");
    return true;
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    if (!CheckInputFile(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, std::strerror(errno));
    uint8_t chunk[65536];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed)
        return Fail(error, std::strerror(readError));
    return true;
}

bool CheckOutputFile(const fs::path& path, std::string& error)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return Fail(error, "is a folder, not a file");
    const fs::path folder = path.parent_path();
    if (folder.empty())
        return true;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found)
        return Fail(error, "its folder " + folder.string() + " does not exist");
    if (status.type() != fs::file_type::directory)
        return Fail(error, folder.string() + " is not a folder");
    return true;
}

bool CheckOutputFolder(const fs::path& folder, std::string& error)
{
    // The nearest part of the path that exists must be a folder.
    std::error_code ec;
    for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
        const fs::file_status status = fs::status(part, ec);
        if (status.type() == fs::file_type::not_found) {
            if (part == part.parent_path())
                break;
            continue;
        }
        if (status.type() == fs::file_type::directory)
            return true;
        if (ec)
            return Fail(error, ec.message());
        return Fail(error, part == folder ? "is a file, not a folder" : part.string() + " is a file, not a folder");
    }
    return true;
}

bool MakeFolder(const fs::path& folder, std::string& error)
{
    if (!CheckOutputFolder(folder, error))
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec))
        return true;
    return Fail(error, ec ? ec.message() : "cannot be made");
}

bool WriteWhole(const fs::path& path, const void* bytes, size_t size, std::string& error)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return Fail(error, "is a folder, not a file");
    const fs::path temporary = path.string() + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return Fail(error, std::strerror(errno));
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    int writeError = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (ok) {
        fs::rename(temporary, path, ec);
        if (!ec)
            return true;
        writeError = ec.value();
    }
    fs::remove(temporary, ec);
    return Fail(error, std::strerror(writeError));
}

}  // namespace toolfiles
