#include "platform/crypto/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform::crypto {

namespace {

constexpr uint8_t Magic[8] = {'U', 'L', 'V', 'X', 'K', 'E', 'Y', '1'};

// Reads at most limit + 1 bytes of an open file (a larger file is told by its size alone).
bool ReadSome(int fd, std::vector<uint8_t>& out, size_t limit)
{
    out.assign(limit + 1, 0);
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    out.resize(got);
    return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string SystemError(int code) { return std::strerror(code); }

// Why a file of that size is no key file; empty when it has a key file's size.
std::string SizeRefusal(uint64_t size)
{
    if (size == 0)
        return "is empty";
    if (size != KeyFileSize)
        return "holds " + std::to_string(size) + " bytes where a key file holds " + std::to_string(KeyFileSize);
    return {};
}

// Writes the key's file where none is: a temporary file of the user alone, synced, then linked to the
// file's name (a link never replaces a file that is there). EEXIST in *raced when another program
// made the file meanwhile.
bool CreateFile(const std::string& path, const SigningKey& key, std::string& why, bool& raced)
{
    raced = false;
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            why = "its folder cannot be made (" + ec.message() + ")";
            return false;
        }
    }
    std::string temp = path + ".new.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = "cannot be written (" + SystemError(errno) + ")";
        return false;
    }
    const std::vector<uint8_t> bytes = KeyFileBytes(key);
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        why = "cannot be written (" + SystemError(written ? errno : writeError) + ")";
        return false;
    }
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        raced = linkError == EEXIST;
        why = "cannot be written (" + SystemError(linkError) + ")";
        return false;
    }
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> KeyFileBytes(const SigningKey& key)
{
    std::vector<uint8_t> bytes(Magic, Magic + sizeof Magic);
    bytes.insert(bytes.end(), key.SecretSeed().begin(), key.SecretSeed().end());
    bytes.insert(bytes.end(), key.Public().begin(), key.Public().end());
    return bytes;
}

std::optional<SigningKey> ReadKeyFileBytes(const uint8_t* data, size_t size, std::string& why)
{
    if (why = SizeRefusal(size); !why.empty())
        return std::nullopt;
    if (std::memcmp(data, Magic, sizeof Magic) != 0) {
        why = "is not a server key file";
        return std::nullopt;
    }
    Seed seed;
    std::memcpy(seed.data(), data + sizeof Magic, seed.size());
    SigningKey key = SigningKey::FromSeed(seed);
    const bool same = std::memcmp(key.Public().data(), data + sizeof Magic + SeedSize, PublicKeySize) == 0;
    std::memset(seed.data(), 0, seed.size());
    if (!same) {
        why = "is damaged (its public key is not its secret key's)";
        return std::nullopt;
    }
    return key;
}

KeyFileOutcome LoadOrCreateKeyFile(const std::string& path, std::optional<SigningKey>& key, std::string& error)
{
    key.reset();
    const auto refuse = [&](KeyFileOutcome outcome, const std::string& why) {
        error = "the server's key file " + path + " " + why;
        return outcome;
    };
    constexpr const char* NotRegular = "is not a regular file (a folder, a pipe or a device is in its place)";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // What is at the place is looked at before it is opened: opening a pipe for reading waits for a
        // writer, and a device may answer anything.
        struct stat st { };
        if (::stat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return refuse(KeyFileOutcome::Damaged, NotRegular);
            if (st.st_size != off_t(KeyFileSize))
                return refuse(KeyFileOutcome::Damaged, SizeRefusal(uint64_t(st.st_size)));
            // Not blocking: something put in the file's place since the look does not hold the start.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return refuse(KeyFileOutcome::Unreadable, "cannot be read (" + SystemError(errno) + ")");
            std::vector<uint8_t> bytes;
            const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            const bool read = regular && ReadSome(fd, bytes, KeyFileSize);
            const int readError = errno;
            ::close(fd);
            if (!regular)
                return refuse(KeyFileOutcome::Damaged, NotRegular);
            if (!read)
                return refuse(KeyFileOutcome::Unreadable, "cannot be read (" + SystemError(readError) + ")");
            std::string why;
            key = ReadKeyFileBytes(bytes.data(), bytes.size(), why);
            std::fill(bytes.begin(), bytes.end(), 0);
            return key ? KeyFileOutcome::Loaded : refuse(KeyFileOutcome::Damaged, why);
        }
        if (errno != ENOENT)
            return refuse(KeyFileOutcome::Unreadable, "cannot be read (" + SystemError(errno) + ")");
        std::optional<SigningKey> made = SigningKey::Generate();
        if (!made)
            return refuse(KeyFileOutcome::NotWritable, "cannot be made: the system's random source cannot be had");
        std::string why;
        bool raced = false;
        if (CreateFile(path, *made, why, raced)) {
            key = std::move(made);
            return KeyFileOutcome::Created;
        }
        if (!raced)
            return refuse(KeyFileOutcome::NotWritable, why);
        // Another program made it meanwhile: that one is read.
    }
    return refuse(KeyFileOutcome::Unreadable, "cannot be read");
}

}  // namespace platform::crypto
