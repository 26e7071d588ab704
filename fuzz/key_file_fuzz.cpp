// Fuzzes the reader of a server's key file, which may have been cut, damaged or replaced by anything:
// an accepted file must be exactly a key file's size and write back as the very same bytes (its public
// key is its seed's), and a refused one must say why.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crypto/key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string why;
    const auto key = platform::crypto::ReadKeyFileBytes(data, size, why);
    if (!key) {
        if (why.empty())
            std::abort();  // a refusal without its reason
        return 0;
    }
    const std::vector<uint8_t> again = platform::crypto::KeyFileBytes(*key);
    if (size != platform::crypto::KeyFileSize || again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
    return 0;
}
