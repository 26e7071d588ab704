/*
 * Asks the kernel through getrandom, in a loop because one call may deliver fewer bytes than
 * asked.
 */
#include "platform/system/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace platform {

bool RandomBytes(void* out, size_t size)
{
    auto* at = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t got = getrandom(at, size, 0);
        if (got < 0) {
            // A signal interrupted the call before any byte came: ask again.
            if (errno == EINTR)
                continue;
            return false;
        }
        at += got;
        size -= size_t(got);
    }
    return true;
}

}  // namespace platform
