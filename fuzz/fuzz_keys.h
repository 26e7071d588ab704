#pragma once
// The signing key of the network harnesses: the seeds' signed answers, sealed hellos and signed
// registrations are made with it (a seed of 0x5A bytes), and no other key can sign anything in a run.
#include "platform/crypto/signing_key.h"

namespace fuzz_keys {

inline const platform::crypto::SigningKey& FuzzKey()
{
    static const platform::crypto::SigningKey key = [] {
        platform::crypto::Seed seed;
        seed.fill(0x5A);
        return platform::crypto::SigningKey::FromSeed(seed);
    }();
    return key;
}

}  // namespace fuzz_keys
