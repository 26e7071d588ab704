/*
 * Builds the server's Ed25519 key pairs, signatures and sealed messages on libsodium. A key pair
 * starts from its seed: Generate draws one at random and hands it to FromSeed, which derives the
 * signing pair and from that the Curve25519 pair Open needs. Seal makes the same conversion from
 * the public key alone, so a sender needs nothing else. Generate, FromSeed, Verify and Seal start
 * the library themselves; Sign and Open work with what FromSeed left in the key.
 */
#include "platform/crypto/signing_key.h"

#include <sodium.h>

#include <cstring>

namespace platform::crypto {

namespace {

// sodium_init is safe to call from any thread, any number of times.
bool Ready() { return sodium_init() >= 0; }

}  // namespace

std::optional<SigningKey> SigningKey::Generate()
{
    if (!Ready())
        return std::nullopt;
    Seed seed;
    randombytes_buf(seed.data(), seed.size());
    SigningKey key = FromSeed(seed);
    // A plain fill of a variable about to die may be optimised away; sodium_memzero is not.
    sodium_memzero(seed.data(), seed.size());
    return key;
}

SigningKey SigningKey::FromSeed(const Seed& seed)
{
    SigningKey key;
    if (!Ready())
        return key;
    key.SeedBytes = seed;
    crypto_sign_seed_keypair(key.Pub.data(), key.Secret.data(), seed.data());
    key.CanOpen = crypto_sign_ed25519_pk_to_curve25519(key.BoxPublic.data(), key.Pub.data()) == 0 &&
                  crypto_sign_ed25519_sk_to_curve25519(key.BoxSecret.data(), key.Secret.data()) == 0;
    return key;
}

// With copying declared there is no move: std::move on a key copies it, and each copy wipes
// itself.
SigningKey::SigningKey(const SigningKey& other) = default;
SigningKey& SigningKey::operator=(const SigningKey& other) = default;

SigningKey::~SigningKey()
{
    sodium_memzero(SeedBytes.data(), SeedBytes.size());
    sodium_memzero(Secret.data(), Secret.size());
    sodium_memzero(BoxSecret.data(), BoxSecret.size());
}

Signature SigningKey::Sign(const uint8_t* message, size_t size) const
{
    Signature s{};
    crypto_sign_detached(s.data(), nullptr, message, size, Secret.data());
    return s;
}

bool SigningKey::Open(const uint8_t* sealed, size_t size, std::vector<uint8_t>& message) const
{
    // Keeps the subtraction below from wrapping; exactly SealOverhead bytes is an empty message.
    if (!CanOpen || size < SealOverhead)
        return false;
    message.assign(size - SealOverhead, 0);
    if (crypto_box_seal_open(message.data(), sealed, size, BoxPublic.data(), BoxSecret.data()) != 0) {
        message.clear();
        return false;
    }
    return true;
}

bool Verify(const PublicKey& key, const uint8_t* message, size_t size, const Signature& signature)
{
    return Ready() && crypto_sign_verify_detached(signature.data(), message, size, key.data()) == 0;
}

bool Seal(const PublicKey& key, const uint8_t* message, size_t size, std::vector<uint8_t>& sealed)
{
    std::array<uint8_t, 32> box{};
    if (!Ready() || crypto_sign_ed25519_pk_to_curve25519(box.data(), key.data()) != 0)
        return false;
    sealed.assign(size + SealOverhead, 0);
    if (crypto_box_seal(sealed.data(), message, size, box.data()) != 0) {
        sealed.clear();
        return false;
    }
    return true;
}

}  // namespace platform::crypto
