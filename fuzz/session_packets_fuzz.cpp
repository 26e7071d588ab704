// Fuzzes the readers of the session's own packets, which anyone who can reach the game port (or
// answers a client's broadcast) can send: the hello on the control channel (in the open, and sealed to
// the server's key, and its sealed part once opened), the enumeration query, the welcome and the
// enumeration answer, the challenge's request and answer (signed or not), the cookie, and the transport header
// the server reads before ENet (a connect's token). The first byte picks the reader, the rest is the
// packet. A packet that is accepted must hold fields within their limits and write back as the very
// same bytes; one signed by a key must be the fuzz key's (no other can be made here), which signs it
// again alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_keys.h"
#include "platform/crypto/signing_key.h"
#include "platform/net/net_challenge.h"
#include "platform/net/net_wire.h"

using namespace platform::net;

namespace {

void Same(const std::vector<uint8_t>& written, const uint8_t* data, size_t size)
{
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort();  // what was read does not write back as itself
}

using fuzz_keys::FuzzKey;

// The signer an accepted answer's key stands for: the fuzz key, or none for an unsigned answer.
const platform::crypto::SigningKey* SignerOf(const std::optional<platform::crypto::PublicKey>& key)
{
    if (!key)
        return nullptr;
    if (*key != FuzzKey().Public())
        std::abort();  // a signature of a key nobody here holds verified
    return &FuzzKey();
}

void CheckHello(const wire::Hello& hello)
{
    if (hello.Password.size() > MaxPassword || hello.ConnectData.size() > MaxConnectData)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 9;
    ++data;
    --size;
    switch (kind) {
    case 0: {
        wire::Hello hello;
        if (wire::ReadHello(data, size, hello)) {
            CheckHello(hello);
            Same(wire::WriteHello(hello), data, size);
        }
        break;
    }
    case 1: {
        Guid application;
        uint32_t token = 0, cookie = 0;
        Nonce nonce{};
        const bool ours = wire::IsQuery(data, size);
        if (wire::ReadQuery(data, size, application, token, nonce, cookie)) {
            if (!ours)
                std::abort();  // a query the game port would hand to the transport
            Same(wire::WriteQuery(application, token, nonce, cookie), data, size);
        }
        break;
    }
    case 2: {
        uint32_t code = 0;
        PlayerId id = 0;
        if (wire::ReadWelcome(data, size, code, id))
            Same(wire::WriteWelcome(code, id), data, size);
        break;
    }
    case 3: {
        // Sealing draws a one-time key, so a sealed hello never writes back alike: what it opens to
        // must hold within its limits.
        wire::Hello hello;
        if (wire::ReadSealedHello(data, size, FuzzKey(), hello)) {
            if (!wire::IsSealedHello(data, size))
                std::abort();
            CheckHello(hello);
        }
        break;
    }
    case 4: {
        Nonce nonce{};
        uint32_t cookie = 0;
        if (wire::ReadChallengeRequest(data, size, nonce, cookie)) {
            if (!wire::IsChallengeRequest(data, size))
                std::abort();
            Same(wire::WriteChallengeRequest(nonce, cookie), data, size);
        }
        break;
    }
    case 5: {
        // A client's host reads both answers a server may give a token request: the cookie, and the
        // challenge's answer.
        wire::ChallengeAnswer answer;
        if (wire::ReadChallengeAnswer(data, size, answer)) {
            if (!wire::IsChallengeAnswer(data, size) || size > wire::MaxChallengeAnswerSize)
                std::abort();
            Same(wire::WriteChallengeAnswer(answer, SignerOf(answer.ServerKey)), data, size);
        }
        Nonce nonce{};
        uint32_t cookie = 0;
        if (wire::ReadCookie(data, size, nonce, cookie)) {
            if (!wire::IsCookie(data, size) || cookie == 0 || wire::IsChallengeAnswer(data, size))
                std::abort();
            Same(wire::WriteCookie(nonce, cookie), data, size);
        }
        break;
    }
    case 6: {
        DatagramTarget target;
        if (ReadDatagramTarget(data, size, target) && target.IsConnect && (!target.ToNewPeer || size < 2))
            std::abort();  // a connect is only ever read from a datagram for a new peer
        break;
    }
    case 7: {
        wire::Hello hello;
        if (wire::ReadHelloContent(data, size, hello)) {
            CheckHello(hello);
            Same(wire::WriteHelloContent(hello), data, size);
        }
        break;
    }
    default: {
        uint32_t token = 0;
        Nonce nonce{};
        AppDesc desc;
        if (size > wire::MaxAnswerSize)
            break;  // the client's receive buffer holds no more: a longer datagram arrives cut
        if (wire::ReadAnswer(data, size, token, nonce, desc)) {
            if (desc.SessionName.size() > wire::MaxSessionName || desc.Reserved.size() > MaxReservedData)
                std::abort();
            // The password flag is any byte other than 0 and writes back as 1 (it is signed as sent,
            // so a signed answer holds 0 or 1 there).
            const size_t flagAt = 4 + 4 + 16 + 16 + 16 + 4 + 4;
            if (desc.ServerKey && data[flagAt] > 1)
                break;  // signed as sent: it would be signed anew
            std::vector<uint8_t> again(data, data + size);
            again[flagAt] = desc.PasswordRequired ? 1 : 0;
            Same(wire::WriteAnswer(token, nonce, desc, SignerOf(desc.ServerKey)), again.data(), again.size());
        }
        break;
    }
    }
    return 0;
}
