// Signing keys and sealing: a signature verifies under its key and message only, a key of zeros never
// verifies or is sealed to, and a sealed message opens with its key alone, as it was.
#include "platform/crypto/signing_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::crypto;

namespace {

// Fills every byte of the seed with one value, so a key is the same on every run and two different
// values of b give two different seeds. The tests pair such keys, 1 with 2 and 3 with 4, and rely
// on that difference.
SigningKey KeyOf(uint8_t b)
{
    Seed seed;
    seed.fill(b);
    return SigningKey::FromSeed(seed);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(SigningKey, ASignatureVerifiesUnderItsKeyAndMessageOnly)
{
    const SigningKey key = KeyOf(1), other = KeyOf(2);
    EXPECT_EQ(SigningKey::FromSeed(key.SecretSeed()).Public(), key.Public()) << "a seed makes one key";
    EXPECT_NE(key.Public(), other.Public());
    const std::vector<uint8_t> message = Bytes("the client's nonce and the answer");
    const Signature s = key.Sign(message.data(), message.size());
    EXPECT_TRUE(Verify(key.Public(), message.data(), message.size(), s));

    std::vector<uint8_t> changed = message;
    changed[3] ^= 1;
    Signature bent = s;
    bent[10] ^= 1;
    // Starting from the call that was just accepted, each row alters one of key, message and
    // signature and keeps the other two, so a row that verifies points at the input that was
    // ignored.
    const struct {
        const char* Name;
        PublicKey Key;
        std::vector<uint8_t> Message;
        Signature Sig;
    } refused[] = {
        {"another key", other.Public(), message, s},
        {"another message", key.Public(), changed, s},
        {"a changed signature", key.Public(), message, bent},
        {"a key of zeros", PublicKey{}, message, s},
        {"a signature of zeros", key.Public(), message, Signature{}},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(Verify(r.Key, r.Message.data(), r.Message.size(), r.Sig)) << r.Name;

    const auto drawn = SigningKey::Generate(), again = SigningKey::Generate();
    // Both results are checked before either is dereferenced, as a draw can come back without a
    // key.
    ASSERT_TRUE(drawn && again);
    EXPECT_NE(drawn->Public(), again->Public()) << "drawn keys differ";
}

TEST(SigningKey, ASealedMessageOpensWithItsKeyAloneAsItWas)
{
    const SigningKey key = KeyOf(3), other = KeyOf(4);
    const std::vector<uint8_t> message = Bytes("ULVX-0123456789ABCDEF and a password");
    std::vector<uint8_t> sealed;
    ASSERT_TRUE(Seal(key.Public(), message.data(), message.size(), sealed));
    EXPECT_EQ(sealed.size(), message.size() + SealOverhead);
    EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("ULVX"), std::string::npos);
    // Same key and same message as the first sealing, so a difference can come only from what the
    // sealing itself draws.
    std::vector<uint8_t> twice;
    ASSERT_TRUE(Seal(key.Public(), message.data(), message.size(), twice));
    EXPECT_NE(twice, sealed) << "each sealing draws its own one-time key";

    std::vector<uint8_t> opened;
    ASSERT_TRUE(key.Open(sealed.data(), sealed.size(), opened));
    EXPECT_EQ(opened, message);
    std::vector<uint8_t> changed = sealed;
    // The sealed bytes are SealOverhead longer than the message, so this index lies inside the
    // buffer as long as the message holds at least three bytes.
    changed[SealOverhead + 2] ^= 1;
    EXPECT_FALSE(other.Open(sealed.data(), sealed.size(), opened));
    EXPECT_FALSE(key.Open(changed.data(), changed.size(), opened));
    // One byte short of the overhead cannot hold even an empty message; the next call cuts a
    // single byte from a whole one.
    EXPECT_FALSE(key.Open(sealed.data(), SealOverhead - 1, opened));
    EXPECT_FALSE(key.Open(sealed.data(), sealed.size() - 1, opened));
    EXPECT_FALSE(Seal(PublicKey{}, message.data(), message.size(), sealed));
}
