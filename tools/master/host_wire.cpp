/*
 * Converts a HostWire to and from the scrambled bytes in which a host's description travels.
 * Reading unscrambles a copy of the input and takes the fields in wire order through one cursor;
 * writing appends the same fields in the same order and scrambles last. The two sequences must
 * change together, or what one writes the other refuses or misreads.
 */
#include "host_wire.h"

#include <algorithm>
#include <cstring>

namespace {

// Widths count the closing NUL, so 30 holds 29 characters. With the key byte and the fixed-size
// fields they add up to 447, MaxHostWire, which has to follow any change here.
constexpr size_t IdentifierField = 30, HostTextField = 22, HostNameField = 31, HostDescrField = 201, ModNameField = 51,
                 GameTypeField = 31, GameNameField = 53;

// A failed read clears Ok and leaves the cursor where it is; later reads then do nothing, so the
// caller checks once at the end.
struct Reader {
    const uint8_t* At;
    size_t Left;
    bool Ok = true;

    template <size_t N> void Bytes(std::array<uint8_t, N>& out)
    {
        if (!Ok || Left < N) {
            Ok = false;
            return;
        }
        std::memcpy(out.data(), At, N);
        At += N;
        Left -= N;
    }
    // A text that ends inside its field of width bytes (its NUL included).
    void Text(size_t width, std::string& out)
    {
        // The search stops at the field's end or the input's, whichever is nearer, so a missing
        // NUL fails the read.
        const void* end = Ok ? std::memchr(At, 0, std::min(width, Left)) : nullptr;
        if (!end) {
            Ok = false;
            return;
        }
        const size_t n = size_t(static_cast<const uint8_t*>(end) - At);
        out.assign(reinterpret_cast<const char*>(At), n);
        At += n + 1;
        Left -= n + 1;
    }
};

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    const size_t n = std::min(text.size(), width - 1);
    out.insert(out.end(), text.begin(), text.begin() + long(n));
    out.push_back(0);
}

void Plain(std::string& text)
{
    for (char& c : text)
        if (const auto b = uint8_t(c); b < 0x20 || b == 0x7F)
            c = ' ';
}

}  // namespace

void ScrambleWire(uint8_t* b, size_t n)
{
    if (n == 0)
        return;
    // With key 0x01 the following bytes are XORed with 0x01, 0xAB, 0x55: the sum wraps at 256.
    uint8_t key = b[0];
    for (size_t i = 1; i < n; ++i) {
        b[i] ^= key;
        key = uint8_t(key + 0xAA);
    }
}

bool ReadHostWire(const uint8_t* wire, size_t size, HostWire& host)
{
    if (!wire || size < 1 || size > MaxHostWire)
        return false;
    uint8_t b[MaxHostWire];
    std::memcpy(b, wire, size);
    ScrambleWire(b, size);
    HostWire h;
    h.Key = b[0];
    Reader r{b + 1, size - 1};
    r.Bytes(h.Instance);
    r.Text(IdentifierField, h.Identifier);
    r.Text(HostTextField, h.HostText);
    r.Bytes(h.Port);
    r.Text(HostNameField, h.HostName);
    r.Text(HostDescrField, h.HostDescr);
    r.Bytes(h.Version);
    r.Text(ModNameField, h.ModName);
    r.Bytes(h.State);
    r.Text(GameTypeField, h.GameType);
    r.Text(GameNameField, h.GameName);
    r.Bytes(h.Players);
    // Leftover bytes fail too. The caller's host is assigned only after this check, so a refused
    // wire leaves it unchanged.
    if (!r.Ok || r.Left != 0)
        return false;
    host = std::move(h);
    return true;
}

std::vector<uint8_t> WriteHostWire(const HostWire& h)
{
    std::vector<uint8_t> out;
    out.reserve(MaxHostWire);
    out.push_back(h.Key);
    out.insert(out.end(), h.Instance.begin(), h.Instance.end());
    PutText(out, h.Identifier, IdentifierField);
    PutText(out, h.HostText, HostTextField);
    out.insert(out.end(), h.Port.begin(), h.Port.end());
    PutText(out, h.HostName, HostNameField);
    PutText(out, h.HostDescr, HostDescrField);
    out.insert(out.end(), h.Version.begin(), h.Version.end());
    PutText(out, h.ModName, ModNameField);
    out.insert(out.end(), h.State.begin(), h.State.end());
    PutText(out, h.GameType, GameTypeField);
    PutText(out, h.GameName, GameNameField);
    out.insert(out.end(), h.Players.begin(), h.Players.end());
    ScrambleWire(out.data(), out.size());
    return out;
}

void MakeTextsPlain(HostWire& host)
{
    for (std::string* text : {&host.HostName, &host.HostDescr, &host.ModName, &host.GameType, &host.GameName})
        Plain(*text);
}
