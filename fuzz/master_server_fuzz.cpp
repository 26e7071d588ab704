// Fuzzes what the master server takes from its connections, with the state they build: connects
// (their connect data), registrations, list queries and stops from any of 32 connections over seven
// addresses (one of them with more than the master takes from an address), connections that go or
// are abandoned, newcomers to a full master, and time passing (hosts and browsers let go).
// Registrations come as the input gives them (unsigned, or with a proof of its own), or signed by one
// of the fuzz keys over the session challenge of the sender's connection or of another one (a copy
// taken from another connection, or from the slot's earlier connection), under the key's identity or
// the identifier the input names (fuzz_master_steps.h tells the input's form). The master is not
// hosting, so nothing it sends leaves, and the harness gives each connection its own challenge.
//
// After every step the master must list no more hosts than it has live connections, and every row it
// lists must be one a sound master lists: the row of a live connection on which a key signed a
// registration of that session over that connection's challenge, under that key's identity and the
// connection's address, its texts without control characters, a session of the form that names its
// host naming that identity; no identity and no session listed twice.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "fuzz_master_steps.h"
#include "fuzz_net.h"
#include "game/network/host_registration.h"
#include "game/network/host_session.h"
#include "game/network/listed_identifier.h"
#include "host_wire.h"
#include "master_server.h"

using namespace fuzz_master;
using fuzz_keys::FuzzKeyOf;

namespace {

using Instance = std::array<uint8_t, 16>;

// A registration a key signed on a connection over that connection's own challenge.
struct Signature {
    size_t Key = 0;
    Instance Session{};
};

struct Connection {
    bool Live = false;  // a player of the master
    uint32_t Context = 0;
    platform::net::SessionChallenge Challenge{};  // of the slot's connection now (or its last one)
    platform::net::SessionChallenge Earlier{};  // of the slot's connection before
    std::vector<Signature> Signed;
};

const std::string& IdentityOf(size_t key)
{
    static const std::vector<std::string> identities = [] {
        std::vector<std::string> all;
        for (size_t k = 0; k < fuzz_keys::KeyCount; ++k)
            all.push_back(ListedIdentifier(FuzzKeyOf(k).Public()));
        return all;
    }();
    return identities[key];
}

// The wire form of a message given in the clear: registrations and queries scrambled from their key
// byte at offset 2 (a query over its 31 bytes).
std::vector<uint8_t> Wire(const uint8_t* clear, size_t size)
{
    std::vector<uint8_t> m(clear, clear + size);
    if (size > 2) {
        const uint16_t type = uint16_t(m[0] | m[1] << 8);
        if (type == 1000)
            ScrambleWire(m.data() + 2, size - 2);
        else if (type == 1010 && size == 33)
            ScrambleWire(m.data() + 2, 31);
    }
    return m;
}

// A registration signed as the step asks (fuzz_master_steps.h). signature receives what the key
// signed when the wire form reads as one.
std::vector<uint8_t> SignedRegistration(const uint8_t* bytes, size_t n,
                                        const platform::net::SessionChallenge& challenge,
                                        std::optional<Signature>& signature)
{
    const uint8_t how = bytes[0];
    const size_t key = how & KeyBits;
    std::vector<uint8_t> wire(bytes + 2, bytes + n);
    ScrambleWire(wire.data(), wire.size());
    HostWire h;
    if (ReadHostWire(wire.data(), wire.size(), h)) {
        if (!(how & KeepIdentifier))
            h.Identifier = IdentityOf(key);
        if (how & NameSession) {
            uint32_t drawn = 0;
            std::memcpy(&drawn, h.Instance.data() + 4, 4);
            h.Instance = HostSessionInstance(IdentityOf(key), drawn);
        }
        wire = WriteHostWire(h);
        signature = Signature{key, h.Instance};
    }
    std::vector<uint8_t> m = {0xE8, 0x03};  // 1000
    m.insert(m.end(), wire.begin(), wire.end());
    AppendRegistrationProof(m, FuzzKeyOf(key), challenge, wire.data(), wire.size());
    return m;
}

bool Plain(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) == 0x7F; });
}

// Aborts unless every row listed is sound (see above) and the count of rows is theirs.
void CheckRows(MasterServer& master, const Connection (&slots)[Slots], int live)
{
    size_t listed = 0;
    std::set<std::string> identities;
    std::set<Instance> sessions;
    for (int slot = 0; slot < Slots; ++slot) {
        const std::optional<std::vector<uint8_t>> row = master.ListedRow(PlayerOf(slot));
        if (!row)
            continue;
        if (!slots[slot].Live)
            std::abort();  // the row of a connection that went
        ++listed;
        HostWire h;
        if (!ReadHostWire(row->data(), row->size(), h))
            std::abort();  // a row that browsers cannot read
        const auto& signatures = slots[slot].Signed;
        if (std::none_of(signatures.begin(), signatures.end(), [&](const Signature& s) {
                return IdentityOf(s.Key) == h.Identifier && s.Session == h.Instance;
            }))
            std::abort();  // no key of that identity signed this session for this connection
        const std::string address = AddressOf(slot);
        if (h.HostText != address.substr(0, address.rfind(':')))
            std::abort();
        for (const std::string* text : {&h.HostName, &h.HostDescr, &h.ModName, &h.GameType, &h.GameName})
            if (!Plain(*text))
                std::abort();
        if (HasHostSessionForm(h.Instance) && !HostSessionNames(h.Instance, h.Identifier))
            std::abort();  // another host's session
        if (!identities.insert(h.Identifier).second || !sessions.insert(h.Instance).second)
            std::abort();  // an identity or a session listed twice
    }
    if (listed != master.HostCount() || master.HostCount() > size_t(live))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Connection slots[Slots];
    auto now = MasterServer::Clock::time_point{} + std::chrono::hours(1);
    MasterServer master;
    master.Now = [&now] { return now; };
    master.ChallengeOf = [&slots](platform::net::PlayerId player) -> std::optional<platform::net::SessionChallenge> {
        const uint32_t slot = player - PlayerOf(0);
        if (slot >= uint32_t(Slots) || !slots[slot].Live)
            return std::nullopt;
        return slots[slot].Challenge;
    };
    int live = 0;
    uint32_t connections = 0;  // made so far: each connection's challenge is its own
    auto leave = [&](int slot) {
        if (!slots[slot].Live)
            return;
        master.DestroyPlayer(PlayerOf(slot), slots[slot].Context);
        slots[slot].Live = false;
        --live;
    };
    fuzz_net::ForEachSentMessage(data, size, [&](uint8_t sender, const uint8_t* bytes, size_t n) {
        const int slot = sender % Slots;
        const auto step = Step(sender >> 5);
        std::vector<uint8_t> connectData(bytes, bytes + n);
        ScrambleWire(connectData.data(), connectData.size());
        uint32_t context = 0;
        switch (step) {
        case Connect:
        case Abandon: {
            leave(slot);
            if (!master.IndicateConnect(connectData.data(), connectData.size(), AddressOf(slot), context))
                break;
            if (step == Abandon) {
                master.ConnectAbandoned(context);
                break;
            }
            Connection& c = slots[slot];
            c.Live = true;
            c.Context = context;
            c.Earlier = c.Challenge;
            ++connections;
            c.Challenge.fill(uint8_t(slot));
            std::memcpy(c.Challenge.data(), &connections, sizeof connections);
            c.Signed.clear();
            ++live;
            master.CreatePlayer(PlayerOf(slot), context, false);
            break;
        }
        case Replace:
            // Never admitted here: the connection it would push out cannot be dropped while the
            // master is not hosting. Its choice runs all the same.
            master.IndicateReplacement(connectData.data(), connectData.size(), AddressOf(slot), context);
            break;
        case Send: {
            const std::vector<uint8_t> m = Wire(bytes, n);
            master.Receive(PlayerOf(slot), m.data(), m.size());
            break;
        }
        case SignedSend: {
            if (n < 2)
                break;
            const int over = (slot + bytes[1]) % Slots;
            const bool earlier = bytes[0] & EarlierChallenge;
            std::optional<Signature> signature;
            const std::vector<uint8_t> m =
                SignedRegistration(bytes, n, earlier ? slots[over].Earlier : slots[over].Challenge, signature);
            if (signature && over == slot && !earlier && slots[slot].Live)
                slots[slot].Signed.push_back(*signature);
            master.Receive(PlayerOf(slot), m.data(), m.size());
            break;
        }
        case Leave: leave(slot); break;
        case Wait:
            now += std::chrono::seconds(n ? bytes[0] : 1);
            master.Tick();
            break;
        default: break;
        }
        CheckRows(master, slots, live);
    });
    return 0;
}
