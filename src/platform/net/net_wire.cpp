/*
 * Turns the session's packets into byte vectors and back, with integers little-endian and no
 * padding between fields. A writer appends its fields in a fixed order through the Put helpers,
 * and its reader walks the same order with a Reader, so the two must change together. A short read
 * is remembered in the Reader, which lets a reader fetch several fields and test the outcome once.
 * Both forms of the hello share the code for password and connect data, and both signed answers
 * share the proof code. Readers fill their outputs as they go, so those values count only when the
 * call returns true.
 */
#include "platform/net/net_wire.h"

#include <algorithm>
#include <cstring>

namespace platform::net::wire {

namespace {

// The eight magics share their first three bytes and differ only in the fourth, so a new packet
// kind needs a last byte that is not taken yet.
constexpr uint8_t HelloMagic[4] = {'U', 'L', 'V', 'H'};
constexpr uint8_t WelcomeMagic[4] = {'U', 'L', 'V', 'W'};
constexpr uint8_t QueryMagic[4] = {'U', 'L', 'V', 'Q'};
constexpr uint8_t AnswerMagic[4] = {'U', 'L', 'V', 'A'};
constexpr uint8_t ChallengeRequestMagic[4] = {'U', 'L', 'V', 'C'};
constexpr uint8_t ChallengeAnswerMagic[4] = {'U', 'L', 'V', 'T'};
constexpr uint8_t SealedHelloMagic[4] = {'U', 'L', 'V', 'S'};
constexpr uint8_t CookieMagic[4] = {'U', 'L', 'V', 'K'};
// What a server's signature is over: the label of the answer's kind, then the answer up to its key.
constexpr char ChallengeAnswerLabel[] = "ulvax challenge answer";
constexpr char SearchAnswerLabel[] = "ulvax search answer";

// Little-endian fields read from the received bytes; a read past the end clears Ok and gives zeros.
struct Reader {
    // Points into the caller's buffer without owning it, so the received bytes must stay alive and
    // unchanged while the Reader is in use.
    const uint8_t* D;
    size_t N;
    size_t At = 0;
    bool Ok = true;
    // Once Ok is cleared it stays cleared, so later reads fail too, even ones that would fit. The
    // test subtracts rather than adding At and n, because a sum could overflow; N - At cannot wrap
    // as long as At moves forward only after a successful Need.
    bool Need(size_t n)
    {
        if (!Ok || N - At < n)
            Ok = false;
        return Ok;
    }
    uint8_t U8() { return Need(1) ? D[At++] : 0; }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        // The low byte comes first: the bytes 0x34 0x12 give 0x1234.
        uint16_t v = uint16_t(D[At] | D[At + 1] << 8);
        At += 2;
        return v;
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
        // not fit a signed int.
        uint32_t v = uint32_t(D[At]) | uint32_t(D[At + 1]) << 8 | uint32_t(D[At + 2]) << 16 | uint32_t(D[At + 3]) << 24;
        At += 4;
        return v;
    }
    // Copies all n bytes or none: on a short read out keeps what it held and At does not move.
    bool Bytes(void* out, size_t n)
    {
        if (!Need(n))
            return false;
        // An empty string or vector may hand over a null pointer, which memcpy must not get even
        // for zero bytes.
        if (n)
            std::memcpy(out, D + At, n);
        At += n;
        return true;
    }
    // A mismatch still consumes the four bytes and leaves Ok set. That is why the readers keep
    // this result in a variable of its own and test it beside Whole.
    bool Magic(const uint8_t (&m)[4])
    {
        uint8_t b[4];
        return Bytes(b, 4) && std::memcmp(b, m, 4) == 0;
    }
    // n bytes that must all be zero (padding).
    bool Zeros(size_t n)
    {
        if (!Need(n))
            return false;
        // Every byte is zero when the first is and each equals the one after it (a query's padding is
        // most of it, read for every query a server gets).
        const bool zero = n == 0 || (D[At] == 0 && std::memcmp(D + At, D + At + 1, n - 1) == 0);
        At += n;
        return zero;
    }
    // Every byte read, and no more than that.
    bool Whole() const { return Ok && At == N; }
};

void PutU16(std::vector<uint8_t>& o, uint16_t v)
{
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& o, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    o.insert(o.end(), b, b + n);
}

// The label's terminating zero is copied as well. It marks where the label ends, so one label
// followed by data can never equal another label followed by different data.
std::vector<uint8_t> Labelled(const char* label, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> m(label, label + std::strlen(label) + 1);
    m.insert(m.end(), data, data + size);
    return m;
}

// Ends an answer with the proof: none, or the key and its signature over the label and everything
// before the signature.
void PutProof(std::vector<uint8_t>& o, const char* label, const crypto::SigningKey* key)
{
    if (!key) {
        o.push_back(0);
        return;
    }
    // The flag and the key go in before the message is built, so the signature covers them as well
    // as the answer's fields. Anything appended after the signature would be unsigned and would
    // make the reader refuse the packet.
    o.push_back(1);
    PutBytes(o, key->Public().data(), key->Public().size());
    const std::vector<uint8_t> signed_ = Labelled(label, o.data(), o.size());
    const crypto::Signature s = key->Sign(signed_.data(), signed_.size());
    PutBytes(o, s.data(), s.size());
}

// Reads the proof that ends an answer: false when it is of no form, or its signature does not
// verify; key is set when there was one.
bool TakeProof(Reader& r, const char* label, std::optional<crypto::PublicKey>& key)
{
    // Cleared first, so that a key left over from an earlier answer does not survive a failed or
    // unsigned one.
    key.reset();
    const uint8_t flag = r.U8();
    if (!r.Ok || flag > 1)
        return false;
    if (flag == 0)
        return true;
    crypto::PublicKey k;
    r.Bytes(k.data(), k.size());
    // The signed part runs from the packet's first byte to here, just behind the key, matching
    // what PutProof signed. This works only with a Reader that started at the beginning of the
    // packet.
    const size_t signedEnd = r.At;
    crypto::Signature s;
    r.Bytes(s.data(), s.size());
    // One test covers both reads above, as a key cut short leaves Ok cleared for the signature
    // too.
    if (!r.Ok)
        return false;
    const std::vector<uint8_t> signed_ = Labelled(label, r.D, signedEnd);
    if (!crypto::Verify(k, signed_.data(), signed_.size(), s))
        return false;
    key = k;
    return true;
}

// The password's length takes one byte, so MaxPassword must not exceed 255. Connect data is not
// cut here; keeping it within MaxConnectData is up to the caller.
void PutPasswordAndData(std::vector<uint8_t>& h, const Hello& hello)
{
    const std::string pw = hello.Password.substr(0, MaxPassword);
    h.push_back(uint8_t(pw.size()));
    PutBytes(h, pw.data(), pw.size());
    PutU16(h, uint16_t(hello.ConnectData.size()));
    PutBytes(h, hello.ConnectData.data(), hello.ConnectData.size());
}

bool TakePasswordAndData(Reader& r, Hello& hello)
{
    const size_t pwSize = r.U8();
    if (pwSize > MaxPassword)
        return false;
    // The limit is checked before the string is sized, so a received length cannot cause a larger
    // allocation than MaxPassword. If the bytes then turn out to be missing, the zeros remain and
    // r.Ok at the end reports it.
    hello.Password.assign(pwSize, '\0');
    r.Bytes(hello.Password.data(), pwSize);
    const size_t cdSize = r.U16();
    if (cdSize > MaxConnectData)
        return false;
    hello.ConnectData.assign(cdSize, 0);
    r.Bytes(hello.ConnectData.data(), cdSize);
    return r.Ok;
}

}  // namespace

std::vector<uint8_t> WriteHello(const Hello& hello)
{
    std::vector<uint8_t> h;
    PutBytes(h, HelloMagic, 4);
    PutBytes(h, hello.Application.data(), 16);
    PutBytes(h, hello.Instance.data(), 16);
    PutBytes(h, hello.ClientNonce.data(), hello.ClientNonce.size());
    PutBytes(h, hello.Challenge.data(), hello.Challenge.size());
    PutPasswordAndData(h, hello);
    return h;
}

bool ReadHello(const uint8_t* data, size_t size, Hello& hello)
{
    Reader r{data, size};
    const bool magic = r.Magic(HelloMagic);
    r.Bytes(hello.Application.data(), 16);
    r.Bytes(hello.Instance.data(), 16);
    r.Bytes(hello.ClientNonce.data(), hello.ClientNonce.size());
    r.Bytes(hello.Challenge.data(), hello.Challenge.size());
    return magic && TakePasswordAndData(r, hello) && r.Whole();
}

std::vector<uint8_t> WriteHelloContent(const Hello& hello)
{
    std::vector<uint8_t> c;
    PutBytes(c, hello.Challenge.data(), hello.Challenge.size());
    PutPasswordAndData(c, hello);
    return c;
}

// The content has no magic of its own, because the packet around it carries that. The application,
// instance and nonce in hello are left as ReadSealedHello set them.
bool ReadHelloContent(const uint8_t* data, size_t size, Hello& hello)
{
    Reader r{data, size};
    r.Bytes(hello.Challenge.data(), hello.Challenge.size());
    return TakePasswordAndData(r, hello) && r.Whole();
}

bool WriteSealedHello(const Hello& hello, const crypto::PublicKey& to, std::vector<uint8_t>& out)
{
    Hello cut = hello;
    cut.Password = hello.Password.substr(0, MaxPassword);
    std::vector<uint8_t> sealed;
    const std::vector<uint8_t> content = WriteHelloContent(cut);
    // The size is tested first, so nothing is sealed for connect data that the reader would
    // refuse. out is touched only after sealing succeeded and keeps its old content on failure.
    if (cut.ConnectData.size() > MaxConnectData || !crypto::Seal(to, content.data(), content.size(), sealed))
        return false;
    out.clear();
    PutBytes(out, SealedHelloMagic, 4);
    PutBytes(out, hello.Application.data(), 16);
    PutBytes(out, hello.Instance.data(), 16);
    PutBytes(out, hello.ClientNonce.data(), hello.ClientNonce.size());
    PutU16(out, uint16_t(sealed.size()));
    PutBytes(out, sealed.data(), sealed.size());
    return true;
}

bool IsSealedHello(const uint8_t* data, size_t size)
{
    // The size test must come first, or memcmp would read past a shorter packet. Only the magic is
    // looked at, so a match does not mean the rest is well formed.
    return size >= 4 && std::memcmp(data, SealedHelloMagic, 4) == 0;
}

bool ReadSealedHello(const uint8_t* data, size_t size, const crypto::SigningKey& key, Hello& hello)
{
    Reader r{data, size};
    const bool magic = r.Magic(SealedHelloMagic);
    r.Bytes(hello.Application.data(), 16);
    r.Bytes(hello.Instance.data(), 16);
    r.Bytes(hello.ClientNonce.data(), hello.ClientNonce.size());
    const size_t sealedSize = r.U16();
    // Need only checks that the sealed bytes are there; At is then moved by hand, so they are
    // opened in place rather than copied.
    if (!magic || sealedSize > MaxSealedHello || !r.Need(sealedSize))
        return false;
    const uint8_t* sealed = data + r.At;
    r.At += sealedSize;
    std::vector<uint8_t> content;
    // The order matters: the packet's form is settled before the key is used, and the content is
    // parsed only once it has opened.
    return r.Whole() && key.Open(sealed, sealedSize, content) &&
           ReadHelloContent(content.data(), content.size(), hello);
}

std::vector<uint8_t> WriteWelcome(uint32_t code, PlayerId id)
{
    std::vector<uint8_t> w;
    PutBytes(w, WelcomeMagic, 4);
    PutU32(w, code);
    PutU32(w, id);
    return w;
}

bool ReadWelcome(const uint8_t* data, size_t size, uint32_t& code, PlayerId& id)
{
    Reader r{data, size};
    const bool magic = r.Magic(WelcomeMagic);
    // Missing bytes give a code and an id of zero, so the caller must look at the result before
    // using either.
    code = r.U32();
    id = r.U32();
    return magic && r.Whole();
}

std::vector<uint8_t> WriteQuery(const Guid& application, uint32_t token, const Nonce& nonce, uint32_t cookie)
{
    std::vector<uint8_t> q;
    PutBytes(q, QueryMagic, 4);
    PutBytes(q, application.data(), 16);
    PutU32(q, token);
    PutBytes(q, nonce.data(), nonce.size());
    PutU32(q, cookie);
    // The fields above take 44 bytes; resize fills the rest with the zeros that ReadQuery insists
    // on.
    q.resize(QuerySize, 0);
    return q;
}

bool IsQuery(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, QueryMagic, 4) == 0; }

bool ReadQuery(const uint8_t* data, size_t size, Guid& application, uint32_t& token, Nonce& nonce, uint32_t& cookie)
{
    // A wrong size is turned away before anything is read, which leaves the outputs untouched.
    if (size != QuerySize)
        return false;
    Reader r{data, size};
    const bool magic = r.Magic(QueryMagic);
    r.Bytes(application.data(), application.size());
    token = r.U32();
    r.Bytes(nonce.data(), nonce.size());
    cookie = r.U32();
    const bool padded = r.Zeros(QuerySize - (4 + 16 + 4 + 16 + 4));
    return magic && padded && r.Whole();
}

std::vector<uint8_t> WriteAnswer(uint32_t token, const Nonce& nonce, const AppDesc& desc, const crypto::SigningKey* key)
{
    std::vector<uint8_t> answer;
    PutBytes(answer, AnswerMagic, 4);
    PutU32(answer, token);
    PutBytes(answer, nonce.data(), nonce.size());
    PutBytes(answer, desc.Application.data(), 16);
    PutBytes(answer, desc.Instance.data(), 16);
    PutU32(answer, desc.MaxPlayers);
    PutU32(answer, desc.CurrentPlayers);
    answer.push_back(desc.PasswordRequired ? 1 : 0);
    // The name is cut by bytes, not characters. At no more than 63 bytes its length fits the
    // single byte before it.
    const std::string name = desc.SessionName.substr(0, MaxSessionName);
    answer.push_back(uint8_t(name.size()));
    PutBytes(answer, name.data(), name.size());
    const size_t reserved = std::min(desc.Reserved.size(), MaxReservedData);
    PutU16(answer, uint16_t(reserved));
    PutBytes(answer, desc.Reserved.data(), reserved);
    // The key comes from the argument; desc.ServerKey is not written. The proof has to be last,
    // since it signs everything already in the vector.
    PutProof(answer, SearchAnswerLabel, key);
    return answer;
}

bool ReadAnswer(const uint8_t* data, size_t size, uint32_t& token, Nonce& nonce, AppDesc& desc)
{
    Reader r{data, size};
    const bool magic = r.Magic(AnswerMagic);
    token = r.U32();
    r.Bytes(nonce.data(), nonce.size());
    r.Bytes(desc.Application.data(), 16);
    r.Bytes(desc.Instance.data(), 16);
    desc.MaxPlayers = r.U32();
    desc.CurrentPlayers = r.U32();
    // Any value but zero counts as true, although WriteAnswer sends only 0 or 1.
    desc.PasswordRequired = r.U8() != 0;
    const size_t nameSize = r.U8();
    // The length is held to its limit and to the bytes left before the name is built straight from
    // the buffer. Returning here leaves desc partly filled, with ServerKey as the caller had it.
    if (!magic || nameSize > MaxSessionName || !r.Need(nameSize))
        return false;
    desc.SessionName.assign(reinterpret_cast<const char*>(data + r.At), nameSize);
    r.At += nameSize;
    const size_t reserved = r.U16();
    if (reserved > MaxReservedData || !r.Need(reserved))
        return false;
    desc.Reserved.assign(data + r.At, data + r.At + reserved);
    r.At += reserved;
    return TakeProof(r, SearchAnswerLabel, desc.ServerKey) && r.Whole();
}

std::vector<uint8_t> WriteChallengeRequest(const Nonce& nonce, uint32_t cookie)
{
    std::vector<uint8_t> c;
    PutBytes(c, ChallengeRequestMagic, 4);
    PutBytes(c, nonce.data(), nonce.size());
    PutU32(c, cookie);
    c.resize(ChallengeRequestSize, 0);
    return c;
}

namespace {
// The first byte ends up highest: the query's magic gives 0x554C5651 and the challenge request's
// 0x554C5643. The fields inside the packets are little-endian, so Reader::U32 would give a
// different number for the same bytes.
uint32_t BigEndianWord(const uint8_t (&m)[4]) { return uint32_t(m[0]) << 24 | m[1] << 16 | m[2] << 8 | m[3]; }
}  // namespace

uint32_t QueryMagicWord() { return BigEndianWord(QueryMagic); }
uint32_t ChallengeRequestMagicWord() { return BigEndianWord(ChallengeRequestMagic); }

bool IsChallengeRequest(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, ChallengeRequestMagic, 4) == 0;
}

bool ReadChallengeRequest(const uint8_t* data, size_t size, Nonce& nonce, uint32_t& cookie)
{
    Reader r{data, size};
    const bool magic = r.Magic(ChallengeRequestMagic);
    r.Bytes(nonce.data(), nonce.size());
    cookie = r.U32();
    // No size test is needed up front: the padding has a fixed length and Whole requires the end
    // right after it, so only a packet of exactly ChallengeRequestSize bytes passes.
    const bool padded = r.Zeros(ChallengeRequestSize - 4 - nonce.size() - 4);
    return magic && padded && r.Whole();
}

std::vector<uint8_t> WriteChallengeAnswer(const ChallengeAnswer& answer, const crypto::SigningKey* key)
{
    std::vector<uint8_t> c;
    PutBytes(c, ChallengeAnswerMagic, 4);
    PutBytes(c, answer.ClientNonce.data(), answer.ClientNonce.size());
    PutU32(c, answer.Token);
    PutBytes(c, answer.Challenge.data(), answer.Challenge.size());
    PutProof(c, ChallengeAnswerLabel, key);
    return c;
}

bool IsChallengeAnswer(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, ChallengeAnswerMagic, 4) == 0;
}

bool ReadChallengeAnswer(const uint8_t* data, size_t size, ChallengeAnswer& answer)
{
    Reader r{data, size};
    const bool magic = r.Magic(ChallengeAnswerMagic);
    r.Bytes(answer.ClientNonce.data(), answer.ClientNonce.size());
    answer.Token = r.U32();
    r.Bytes(answer.Challenge.data(), answer.Challenge.size());
    // The signature is checked only when the magic matched; with a wrong magic, answer.ServerKey
    // is not even reset.
    return magic && TakeProof(r, ChallengeAnswerLabel, answer.ServerKey) && r.Whole();
}

std::array<uint8_t, CookieSize> CookieBytes(const Nonce& nonce, uint32_t cookie)
{
    std::array<uint8_t, CookieSize> c;
    std::memcpy(c.data(), CookieMagic, 4);
    std::memcpy(c.data() + 4, nonce.data(), nonce.size());
    // Written low byte first to match Reader::U32: a cookie of 0x01020304 becomes 04 03 02 01.
    for (size_t i = 0; i < 4; ++i)
        c[4 + nonce.size() + i] = uint8_t(cookie >> (8 * i));
    return c;
}

std::vector<uint8_t> WriteCookie(const Nonce& nonce, uint32_t cookie)
{
    const std::array<uint8_t, CookieSize> c = CookieBytes(nonce, cookie);
    return {c.begin(), c.end()};
}

bool IsCookie(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, CookieMagic, 4) == 0; }

bool ReadCookie(const uint8_t* data, size_t size, Nonce& nonce, uint32_t& cookie)
{
    Reader r{data, size};
    const bool magic = r.Magic(CookieMagic);
    r.Bytes(nonce.data(), nonce.size());
    cookie = r.U32();
    // Zero stands for no cookie in the requests, so a cookie packet that carries it is refused.
    return magic && cookie != 0 && r.Whole();
}

}  // namespace platform::net::wire
