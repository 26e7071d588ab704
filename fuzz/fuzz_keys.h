#pragma once
// The signing keys of the network harnesses. The seeds' signed answers, sealed hellos and signed
// registrations are made with the first (a seed of 0x5A bytes), and in the harnesses of one signer no
// other key can sign anything in a run. The master's harness has hosts of several keys sign: key i
// comes from a seed of 0x5A + i bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/crypto/signing_key.h"

namespace fuzz_keys {

inline constexpr size_t KeyCount = 8;

// Key i (0 <= i < KeyCount).
inline const platform::crypto::SigningKey& FuzzKeyOf(size_t i)
{
    static const std::vector<platform::crypto::SigningKey> keys = [] {
        std::vector<platform::crypto::SigningKey> made;
        for (size_t k = 0; k < KeyCount; ++k) {
            platform::crypto::Seed seed;
            seed.fill(uint8_t(0x5A + k));
            made.push_back(platform::crypto::SigningKey::FromSeed(seed));
        }
        return made;
    }();
    return keys[i];
}

inline const platform::crypto::SigningKey& FuzzKey() { return FuzzKeyOf(0); }

}  // namespace fuzz_keys
