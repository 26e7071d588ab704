#pragma once
// Bytes from the system's random source (the kernel's, as for keys): what must not be guessed, such
// as a player's secret key.
#include <cstddef>

namespace platform {

// Fills out with size random bytes; false when the system's source failed (out is then unusable).
bool RandomBytes(void* out, size_t size);

}  // namespace platform
