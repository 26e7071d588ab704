// The program's path through /proc/self/exe.
#include "platform/system/program_path.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string ProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long path without an error and adds no closing zero, so a completely
        // filled buffer may hold a cut path.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        // Doubling from 4096 bytes ends at 1 MiB.
        if (buffer.size() >= (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
