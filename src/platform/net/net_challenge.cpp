/*
 * Makes tokens and session challenges that can be recomputed instead of stored, and reads a
 * transport datagram far enough to find the token a connect carries. Both values are SipHash-2-4
 * under Secret, over the address, the port and the number of the current period, with the nonce
 * added for a challenge. Checking computes the value again for the present period and the one
 * before, so it must use the same secret as the making did.
 */
#include "platform/net/net_challenge.h"

#include <enet/enet.h>

#include <cstring>
#include <random>

namespace platform::net {

namespace {

// b must lie between 1 and 63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
}

// Reads the lowest byte first, whatever the host's byte order, and needs no alignment: 01 02
// followed by zeros gives 0x0201.
uint64_t Load64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

uint64_t SipHash24(const std::array<uint64_t, 2>& key, const uint8_t* data, size_t size)
{
    uint64_t v0 = 0x736f6d6570736575ull ^ key[0];
    uint64_t v1 = 0x646f72616e646f6dull ^ key[1];
    uint64_t v2 = 0x6c7967656e657261ull ^ key[0];
    uint64_t v3 = 0x7465646279746573ull ^ key[1];
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = Load64(data + i);
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The last word holds the bytes left over and, in its top byte, the size. For a token's 14
    // bytes the loop above takes 8, and this word holds the other 6 and the number 14. It is mixed
    // in even when no bytes are left.
    uint64_t last = uint64_t(size & 0xFF) << 56;
    for (size_t i = 0; i < size % 8; ++i)
        last |= uint64_t(data[whole + i]) << (8 * i);
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

ChallengeKey::ChallengeKey()
{
    std::random_device random;
    // random_device gives 32 bits a draw, so each 64-bit word takes two.
    for (uint64_t& s : Secret)
        s = (uint64_t(random()) << 32) ^ random();
}

uint32_t ChallengeKey::TokenOfPeriod(uint32_t ipv4, uint16_t port, uint64_t period) const
{
    // The fields are packed by hand, so no padding bytes of unknown value enter the hash.
    uint8_t m[4 + 2 + 8];
    std::memcpy(m, &ipv4, 4);
    std::memcpy(m + 4, &port, 2);
    for (int i = 0; i < 8; ++i)
        m[6 + i] = uint8_t(period >> (8 * i));
    const uint32_t token = uint32_t(SipHash24(Secret, m, sizeof m));
    // Making and checking both pass through here, so a hash of 0 becomes 1 on both sides and still
    // matches.
    return token ? token : 1;
}

namespace {
uint64_t PeriodOf(std::chrono::steady_clock::time_point t)
{
    // Whole periods since the steady clock's epoch: 95 s gives 95 / 30 = 3. Setting the wall clock
    // does not move it.
    return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count() /
                    ChallengePeriod.count());
}
}  // namespace

uint32_t ChallengeKey::Token(uint32_t ipv4, uint16_t port, std::chrono::steady_clock::time_point when) const
{
    return TokenOfPeriod(ipv4, port, PeriodOf(when));
}

bool ChallengeKey::Accepts(uint32_t ipv4, uint16_t port, uint32_t token,
                           std::chrono::steady_clock::time_point now) const
{
    const uint64_t period = PeriodOf(now);
    // A token made at second 59 (period 1) is accepted through second 89 (period 2) and refused
    // from second 90.
    return token == TokenOfPeriod(ipv4, port, period) || token == TokenOfPeriod(ipv4, port, period - 1);
}

SessionChallenge ChallengeKey::ChallengeOfPeriod(uint32_t ipv4, uint16_t port, const Nonce& nonce,
                                                 uint64_t period) const
{
    // Two keyed hashes of the same fields, each with its own first byte: 128 bits that none can make
    // without the secret.
    uint8_t m[1 + 4 + 2 + 8 + 16];
    std::memcpy(m + 1, &ipv4, 4);
    std::memcpy(m + 5, &port, 2);
    for (int i = 0; i < 8; ++i)
        m[7 + i] = uint8_t(period >> (8 * i));
    std::memcpy(m + 15, nonce.data(), nonce.size());
    SessionChallenge c{};
    for (uint8_t half = 0; half < 2; ++half) {
        // Half 0 fills bytes 0 to 7 and half 1 bytes 8 to 15. Without a first byte of its own for
        // each, both halves would be the same hash.
        m[0] = uint8_t(0xC0 + half);
        const uint64_t h = SipHash24(Secret, m, sizeof m);
        for (int i = 0; i < 8; ++i)
            c[size_t(half * 8 + i)] = uint8_t(h >> (8 * i));
    }
    return c;
}

SessionChallenge ChallengeKey::Challenge(uint32_t ipv4, uint16_t port, const Nonce& nonce,
                                         std::chrono::steady_clock::time_point when) const
{
    return ChallengeOfPeriod(ipv4, port, nonce, PeriodOf(when));
}

bool ChallengeKey::AcceptsChallenge(uint32_t ipv4, uint16_t port, const Nonce& nonce, const SessionChallenge& challenge,
                                    std::chrono::steady_clock::time_point now) const
{
    const uint64_t period = PeriodOf(now);
    return challenge == ChallengeOfPeriod(ipv4, port, nonce, period) ||
           challenge == ChallengeOfPeriod(ipv4, port, nonce, period - 1);
}

bool ReadDatagramTarget(const uint8_t* data, size_t size, DatagramTarget& target)
{
    target = DatagramTarget{};
    if (size < 2)
        return false;
    const uint16_t field = uint16_t(data[0] << 8 | data[1]);
    // The field also carries flags and session bits, which are masked off to leave the peer ID.
    // 0x8FFF has the sent-time flag, so the header is 4 bytes, and its peer ID 0xFFF is the one
    // that names no peer.
    const uint16_t peer = field & uint16_t(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    const size_t header = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (size < header)
        return false;
    if (peer != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        // The index is not checked against the host's table here; the caller compares it with
        // peerCount before using it.
        target.PeerIndex = peer;
        return true;
    }
    target.ToNewPeer = true;
    // A compressed datagram is left to the transport (which has no decompressor and drops it).
    if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED || size - header < sizeof(ENetProtocolConnect))
        return true;
    // Copied out because the datagram's bytes need not be aligned for the struct.
    ENetProtocolConnect connect;
    std::memcpy(&connect, data + header, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return true;
    target.IsConnect = true;
    target.ConnectData = ENET_NET_TO_HOST_32(connect.data);
    // Left in the byte order it came in, unlike the data field, because MakeRoom compares it with
    // the connectID ENet holds.
    target.ConnectId = connect.connectID;
    return true;
}

}  // namespace platform::net
