// Byte scrambling of buffers and file heads.
#include "basic/core/scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basic/core/folders.h"

namespace {

// Scales 15 bits of rand() to 0..255: the largest draw gives 32767 * 256 / 32768 = 255, so the
// cast loses nothing.
uint8_t RandomKey() { return static_cast<uint8_t>((std::rand() & 0x7FFF) * 256 / 32768); }

// Running this twice with the same k restores the bytes, so both directions share it. Byte 0 is
// skipped because it holds the key. With k = 0x10, byte 1 is XORed with 0x10 and byte 2 with 0x49
// (0x10 - 0xC7, wrapped to 8 bits).
void Xor(uint8_t* bytes, size_t count, uint8_t k)
{
    for (size_t i = 1; i < count; ++i) {
        bytes[i] ^= k;
        k = static_cast<uint8_t>(k - 0xC7);
    }
}

// Reads the head, lets change() rewrite it (true: write back) and restores the file's state.
template <class Change> bool EditFileHead(const char* path, size_t count, Change change)
{
    if (!path || count == 0)
        return false;
    std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (static_cast<size_t>(st.st_size) < count)
        return false;
    bool madeWritable = false;
    // A file its owner may not write gets that permission for the duration of the edit; the old
    // mode is put back at the end, even when the open or the write failed.
    if (!(st.st_mode & S_IWUSR)) {
        if (::chmod(native.c_str(), st.st_mode | S_IWUSR) != 0)
            return false;
        madeWritable = true;
    }
    bool ok = false;
    int fd = ::open(native.c_str(), O_RDWR);
    if (fd >= 0) {
        std::vector<uint8_t> head(count);
        if (::pread(fd, head.data(), count, 0) == static_cast<ssize_t>(count)) {
            ok = true;
            if (change(head.data())) {
                ok = ::pwrite(fd, head.data(), count, 0) == static_cast<ssize_t>(count);
            }
        }
        // The times come from the stat made before the edit and are set after the write, which
        // would otherwise leave a new modification time.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(fd, times);
        ::close(fd);
    }
    if (madeWritable)
        ::chmod(native.c_str(), st.st_mode);
    return ok;
}

}  // namespace

void ScrambleBufferWithKey(uint8_t* bytes, size_t count, uint8_t keyByte)
{
    if (!bytes || count == 0)
        return;
    // The original first byte is lost here, so a caller must be able to restore it by other means,
    // as UnscrambleFileHead does with the marker.
    bytes[0] = keyByte;
    Xor(bytes, count, keyByte);
}

void ScrambleBuffer(uint8_t* bytes, size_t count) { ScrambleBufferWithKey(bytes, count, RandomKey()); }

void UnscrambleBuffer(uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    Xor(bytes, count, bytes[0]);
}

bool ScrambleFileHead(const char* path, size_t count, uint8_t marker)
{
    return EditFileHead(path, count, [&](uint8_t* head) {
        if (head[0] != marker)
            return false;  // already scrambled
        uint8_t k = RandomKey();
        // A key equal to the marker would make the scrambled head look plain to both file
        // functions.
        while (k == marker)
            k = RandomKey();
        ScrambleBufferWithKey(head, count, k);
        return true;
    });
}

bool UnscrambleFileHead(const char* path, size_t count, uint8_t marker)
{
    return EditFileHead(path, count, [&](uint8_t* head) {
        if (head[0] == marker)
            return false;  // already plain
        // This must come before the marker is stored, because the key is read from head[0].
        UnscrambleBuffer(head, count);
        head[0] = marker;
        return true;
    });
}
