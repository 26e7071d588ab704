#pragma once
// A host's registration with the master server (master message 1000): its HostInfo wire form, then
// its public signing key and its signature over a fixed label, the session challenge of its
// connection to the master (what the master answered the connection's challenge with) and the wire
// form. The master lists the row under the identity of that key only when the signature verifies, so
// a registration copied from one connection (or from another master) proves nothing on another. The
// game's server and the master server (tools/master) both use this header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/crypto/signing_key.h"
#include "platform/net/net_challenge.h"

inline constexpr size_t RegistrationProofSize = platform::crypto::PublicKeySize + platform::crypto::SignatureSize;

// The bytes a registration's signature is over.
inline std::vector<uint8_t> RegistrationSignedBytes(const platform::net::SessionChallenge& challenge,
                                                    const uint8_t* wire, size_t size)
{
    static constexpr char Label[] = "ulvax master registration";
    std::vector<uint8_t> m(Label, Label + sizeof Label);
    m.insert(m.end(), challenge.begin(), challenge.end());
    m.insert(m.end(), wire, wire + size);
    return m;
}

// The proof that ends a registration: the key, then its signature over the challenge and the wire form.
inline void AppendRegistrationProof(std::vector<uint8_t>& message, const platform::crypto::SigningKey& key,
                                    const platform::net::SessionChallenge& challenge, const uint8_t* wire, size_t size)
{
    const std::vector<uint8_t> signedBytes = RegistrationSignedBytes(challenge, wire, size);
    const platform::crypto::Signature s = key.Sign(signedBytes.data(), signedBytes.size());
    message.insert(message.end(), key.Public().begin(), key.Public().end());
    message.insert(message.end(), s.begin(), s.end());
}

// Splits a registration's payload (after the type) into its wire form and its proof, and checks the
// proof: false when it is too short to hold one or its signature is not the key's over this challenge.
inline bool ReadRegistrationProof(const uint8_t* payload, size_t size, const platform::net::SessionChallenge& challenge,
                                  size_t& wireSize, platform::crypto::PublicKey& key)
{
    if (size <= RegistrationProofSize)
        return false;
    wireSize = size - RegistrationProofSize;
    platform::crypto::Signature signature;
    std::memcpy(key.data(), payload + wireSize, key.size());
    std::memcpy(signature.data(), payload + wireSize + key.size(), signature.size());
    const std::vector<uint8_t> signedBytes = RegistrationSignedBytes(challenge, payload, wireSize);
    return platform::crypto::Verify(key, signedBytes.data(), signedBytes.size(), signature);
}
