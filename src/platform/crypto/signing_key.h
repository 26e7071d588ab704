#pragma once
// Ed25519 signing keys through libsodium: a server signs what a client sent it fresh, so that the
// client knows which key answered; and a client seals what only that server may read (the player's
// identifier for it) to the server's public key. The only code that calls libsodium.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::crypto {

inline constexpr size_t PublicKeySize = 32;
inline constexpr size_t SignatureSize = 64;
inline constexpr size_t SeedSize = 32;
// What sealing adds to a message (the sender's one-time key and the tag).
inline constexpr size_t SealOverhead = 48;

using PublicKey = std::array<uint8_t, PublicKeySize>;
using Signature = std::array<uint8_t, SignatureSize>;
using Seed = std::array<uint8_t, SeedSize>;

// A key pair. Its secret halves are wiped when it goes.
class SigningKey {
public:
    // A new key pair from the system's random source; none when the library cannot start.
    static std::optional<SigningKey> Generate();
    // The key pair of a seed (the secret a key file keeps).
    static SigningKey FromSeed(const Seed& seed);

    SigningKey(const SigningKey& other);
    SigningKey& operator=(const SigningKey& other);
    ~SigningKey();

    const PublicKey& Public() const { return Pub; }
    const Seed& SecretSeed() const { return SeedBytes; }
    // The signature of the bytes under this key.
    Signature Sign(const uint8_t* message, size_t size) const;
    // Opens what was sealed to this key's public key; false when it was sealed to another key, was
    // changed on the way or is too short to be sealed.
    bool Open(const uint8_t* sealed, size_t size, std::vector<uint8_t>& message) const;

private:
    SigningKey() = default;
    Seed SeedBytes{};
    std::array<uint8_t, 64> Secret{};
    PublicKey Pub{};
    // The same key pair in the form sealing uses.
    std::array<uint8_t, 32> BoxSecret{}, BoxPublic{};
    bool CanOpen = false;
};

// True when the signature is the key's over the bytes. A key of zeros, or any that is no key, never
// verifies.
bool Verify(const PublicKey& key, const uint8_t* message, size_t size, const Signature& signature);

// Seals the bytes to the owner of the public key: only its secret key opens them, and a change on the
// way is seen. False when the key is no key that can be sealed to (zeros, or not a point of the curve).
bool Seal(const PublicKey& key, const uint8_t* message, size_t size, std::vector<uint8_t>& sealed);

}  // namespace platform::crypto
