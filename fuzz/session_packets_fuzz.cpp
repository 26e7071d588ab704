// Fuzzes the readers of the session's own packets, which anyone who can reach the game port (or
// answers a client's broadcast) can send: the hello on the control channel, the enumeration query, the
// welcome and the enumeration answer, the challenge's request and answer, and the transport header
// the server reads before ENet (a connect's token). The first byte picks the reader, the rest is the
// packet. A packet that is accepted must hold fields within their limits and write back as the very
// same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/net_challenge.h"
#include "platform/net/net_wire.h"

using namespace platform::net;

namespace {

void Same(const std::vector<uint8_t>& written, const uint8_t* data, size_t size)
{
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort();  // what was read does not write back as itself
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 7;
    ++data;
    --size;
    switch (kind) {
    case 0: {
        wire::Hello hello;
        if (wire::ReadHello(data, size, hello)) {
            if (hello.Password.size() > MaxPassword || hello.ConnectData.size() > MaxConnectData)
                std::abort();
            Same(wire::WriteHello(hello), data, size);
        }
        break;
    }
    case 1: {
        Guid application;
        uint32_t token = 0;
        const bool ours = wire::IsQuery(data, size);
        if (wire::ReadQuery(data, size, application, token)) {
            if (!ours)
                std::abort();  // a query the game port would hand to the transport
            Same(wire::WriteQuery(application, token), data, size);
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
    case 4: {
        uint32_t nonce = 0;
        if (wire::ReadChallengeRequest(data, size, nonce)) {
            if (!wire::IsChallengeRequest(data, size))
                std::abort();
            Same(wire::WriteChallengeRequest(nonce), data, size);
        }
        break;
    }
    case 5: {
        uint32_t nonce = 0, token = 0;
        if (wire::ReadChallengeAnswer(data, size, nonce, token)) {
            if (!wire::IsChallengeAnswer(data, size))
                std::abort();
            Same(wire::WriteChallengeAnswer(nonce, token), data, size);
        }
        break;
    }
    case 6: {
        DatagramTarget target;
        if (ReadDatagramTarget(data, size, target) && target.IsConnect && (!target.ToNewPeer || size < 2))
            std::abort();  // a connect is only ever read from a datagram for a new peer
        break;
    }
    default: {
        uint32_t token = 0;
        AppDesc desc;
        if (size > wire::MaxAnswerSize)
            break;  // the client's receive buffer holds no more: a longer datagram arrives cut
        if (wire::ReadAnswer(data, size, token, desc)) {
            if (desc.SessionName.size() > wire::MaxSessionName || desc.Reserved.size() > MaxReservedData)
                std::abort();
            // The password flag is any byte other than 0 and writes back as 1.
            std::vector<uint8_t> again(data, data + size);
            again[4 + 4 + 16 + 16 + 4 + 4] = desc.PasswordRequired ? 1 : 0;
            Same(wire::WriteAnswer(token, desc), again.data(), again.size());
        }
        break;
    }
    }
    return 0;
}
