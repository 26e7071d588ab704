// Fuzzes what the master server takes from its connections, with the state they build: connects
// (their connect data), registrations, list queries and stops from any of 32 connections over six
// addresses, connections that go or are abandoned, newcomers to a full master, and time passing
// (hosts and browsers let go). The input is a run of steps, each a byte (the step in its top three
// bits, the connection in the others), a 16-bit length and that many bytes. Connect data,
// registrations and queries are given in the clear and scrambled here with their own key byte, as
// the game sends them (a one-to-one map: every byte string on the wire has its clear form). The
// master is not hosting, so nothing it sends leaves; it must never list more hosts than it has live
// connections.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_net.h"
#include "host_wire.h"
#include "master_server.h"

namespace {

constexpr int Slots = 32;

enum Step : uint8_t { Connect, Send, Leave, Replace, Wait, Abandon };

std::string AddressOf(int slot) { return "10.0.0." + std::to_string(slot % 6 + 1) + ":" + std::to_string(2000 + slot); }

platform::net::PlayerId PlayerOf(int slot) { return 0x4B000001u + uint32_t(slot); }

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MasterServer master;
    auto now = MasterServer::Clock::time_point{} + std::chrono::hours(1);
    master.Now = [&now] { return now; };
    struct Connection {
        bool Live = false;  // a player of the master
        uint32_t Context = 0;
    } slots[Slots];
    int live = 0;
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
        case Abandon:
            leave(slot);
            if (!master.IndicateConnect(connectData.data(), connectData.size(), AddressOf(slot), context))
                break;
            if (step == Abandon) {
                master.ConnectAbandoned(context);
                break;
            }
            master.CreatePlayer(PlayerOf(slot), context, false);
            slots[slot] = {true, context};
            ++live;
            break;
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
        case Leave: leave(slot); break;
        case Wait:
            now += std::chrono::seconds(n ? bytes[0] : 1);
            master.Tick();
            break;
        default: break;
        }
        if (master.HostCount() > size_t(live))
            std::abort();
    });
    return 0;
}
