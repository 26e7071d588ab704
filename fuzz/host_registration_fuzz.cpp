// Fuzzes the master server's reading of a host's registration (message 1000 after its type): the
// proof at its end (a public key and its signature over the connection's session challenge and the
// wire form) and the wire form before it. The first 16 bytes are the connection's challenge, the rest
// the registration. A registration whose proof verifies must be the fuzz key's (no other key can sign
// here), and signs again alike; a wire form that is read must write back as itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_keys.h"
#include "game/network/host_registration.h"
#include "host_wire.h"
#include "platform/crypto/signing_key.h"

using fuzz_keys::FuzzKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::net::SessionChallenge challenge{};
    if (size < challenge.size())
        return 0;
    std::memcpy(challenge.data(), data, challenge.size());
    data += challenge.size();
    size -= challenge.size();

    size_t wireSize = 0;
    platform::crypto::PublicKey key{};
    if (!ReadRegistrationProof(data, size, challenge, wireSize, key))
        return 0;
    if (key != FuzzKey().Public() || wireSize + RegistrationProofSize != size)
        std::abort();
    std::vector<uint8_t> again;
    AppendRegistrationProof(again, FuzzKey(), challenge, data, wireSize);
    if (!std::equal(again.begin(), again.end(), data + wireSize))
        std::abort();  // the proof read is not the one the key makes

    HostWire host;
    if (ReadHostWire(data, wireSize, host)) {
        if (host.Identifier.size() > 29 || host.HostName.size() > 30 || host.HostDescr.size() > 200)
            std::abort();
        const std::vector<uint8_t> written = WriteHostWire(host);
        if (written.size() != wireSize || !std::equal(written.begin(), written.end(), data))
            std::abort();
    }
    return 0;
}
