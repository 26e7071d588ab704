/*
 * Turns a HostInfo into its packed wire bytes and back. Both directions walk the fields in the
 * same order, so a field added or moved in one must change in the other too. Writing appends to
 * the caller's buffer and scrambles the finished form last; reading unscrambles its own copy
 * first, parses into a temporary and hands that over only when everything fitted.
 */
#include "game/network/host_info.h"

#include <cstring>

#include "basic/core/byte_reader.h"
#include "game/network/net_message.h"

namespace {

template <size_t N> void PutText(std::vector<uint8_t>& out, const char (&field)[N])
{
    // At most N - 1 characters go out, so a field without a NUL is cut where the reader's field
    // still has room for one.
    const size_t n = strnlen(field, N - 1);
    out.insert(out.end(), field, field + n);
    out.push_back(0);
}

// A text that ends inside the field (at most N - 1 characters, then its NUL).
template <size_t N> bool TakeText(ByteReader& r, char (&field)[N])
{
    std::string text;
    if (!ReadText(r, N - 1, text))
        return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
    return true;
}

}  // namespace

void WriteHostInfo(const HostInfo& info, std::vector<uint8_t>& out, uint8_t key)
{
    const size_t start = out.size();
    out.push_back(key);
    out.insert(out.end(), info.Instance.begin(), info.Instance.end());
    PutText(out, info.Identifier);
    PutText(out, info.HostText);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(info.Port >> (8 * i)));
    PutText(out, info.HostName);
    PutText(out, info.HostDescr);
    out.push_back(uint8_t(info.Version));
    out.push_back(uint8_t(info.Version >> 8));
    PutText(out, info.ModName);
    out.push_back(info.PasswordRequired);
    out.push_back(info.Dedicated);
    out.push_back(uint8_t(info.GameState));
    PutText(out, info.GameType);
    PutText(out, info.GameName);
    out.push_back(uint8_t(info.MaxPlayers));
    out.push_back(uint8_t(info.CurrentPlayers));
    NetScramble(out.data() + start, out.size() - start);
}

bool ReadHostInfo(const uint8_t* wire, size_t size, HostInfo& info)
{
    // With each text at its full length the form takes 1 + 16 + 30 + 22 + 4 + 31 + 201 + 2 + 51 +
    // 3 + 31 + 53 + 2 = 447 bytes; the bound also keeps the copy inside the buffer.
    if (!wire || size < 1 || size > MaxHostInfoWire)
        return false;
    uint8_t bytes[MaxHostInfoWire];
    std::memcpy(bytes, wire, size);
    NetScramble(bytes, size);
    ByteReader r(bytes + 1, size - 1);
    HostInfo h;
    r.Bytes(h.Instance.data(), h.Instance.size());
    bool ok = TakeText(r, h.Identifier) && TakeText(r, h.HostText);
    h.Port = r.U32();
    ok = ok && TakeText(r, h.HostName) && TakeText(r, h.HostDescr);
    h.Version = r.U16();
    ok = ok && TakeText(r, h.ModName);
    h.PasswordRequired = r.U8();
    h.Dedicated = r.U8();
    h.GameState = r.U8();
    ok = ok && TakeText(r, h.GameType) && TakeText(r, h.GameName);
    h.MaxPlayers = r.U8();
    h.CurrentPlayers = r.U8();
    // The number reads above are not checked one by one; r.Ok() covers them here.
    if (!ok || !r.Ok() || r.Remaining() != 0)
        return false;
    info = h;
    return true;
}
