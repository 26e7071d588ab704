#include "platform/net/net_wire.h"

#include <algorithm>
#include <cstring>

namespace platform::net::wire {

namespace {

constexpr uint8_t HelloMagic[4] = {'U', 'L', 'V', 'H'};
constexpr uint8_t WelcomeMagic[4] = {'U', 'L', 'V', 'W'};
constexpr uint8_t QueryMagic[4] = {'U', 'L', 'V', 'Q'};
constexpr uint8_t AnswerMagic[4] = {'U', 'L', 'V', 'A'};
constexpr uint8_t ChallengeRequestMagic[4] = {'U', 'L', 'V', 'C'};
constexpr uint8_t ChallengeAnswerMagic[4] = {'U', 'L', 'V', 'T'};

// Little-endian fields read from the received bytes; a read past the end clears Ok and gives zeros.
struct Reader {
    const uint8_t* D;
    size_t N;
    size_t At = 0;
    bool Ok = true;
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
        uint16_t v = uint16_t(D[At] | D[At + 1] << 8);
        At += 2;
        return v;
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t v = uint32_t(D[At]) | uint32_t(D[At + 1]) << 8 | uint32_t(D[At + 2]) << 16 | uint32_t(D[At + 3]) << 24;
        At += 4;
        return v;
    }
    bool Bytes(void* out, size_t n)
    {
        if (!Need(n))
            return false;
        if (n)
            std::memcpy(out, D + At, n);
        At += n;
        return true;
    }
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
        const bool zero = std::all_of(D + At, D + At + n, [](uint8_t b) { return b == 0; });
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

}  // namespace

std::vector<uint8_t> WriteHello(const Hello& hello)
{
    std::vector<uint8_t> h;
    PutBytes(h, HelloMagic, 4);
    PutBytes(h, hello.Application.data(), 16);
    PutBytes(h, hello.Instance.data(), 16);
    const std::string pw = hello.Password.substr(0, MaxPassword);
    h.push_back(uint8_t(pw.size()));
    PutBytes(h, pw.data(), pw.size());
    PutU16(h, uint16_t(hello.ConnectData.size()));
    PutBytes(h, hello.ConnectData.data(), hello.ConnectData.size());
    return h;
}

bool ReadHello(const uint8_t* data, size_t size, Hello& hello)
{
    Reader r{data, size};
    const bool magic = r.Magic(HelloMagic);
    r.Bytes(hello.Application.data(), 16);
    r.Bytes(hello.Instance.data(), 16);
    const size_t pwSize = r.U8();
    if (pwSize > MaxPassword)
        return false;
    hello.Password.assign(pwSize, '\0');
    r.Bytes(hello.Password.data(), pwSize);
    const size_t cdSize = r.U16();
    if (cdSize > MaxConnectData)
        return false;
    hello.ConnectData.assign(cdSize, 0);
    r.Bytes(hello.ConnectData.data(), cdSize);
    return magic && r.Whole();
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
    code = r.U32();
    id = r.U32();
    return magic && r.Whole();
}

std::vector<uint8_t> WriteQuery(const Guid& application, uint32_t token)
{
    std::vector<uint8_t> q;
    PutBytes(q, QueryMagic, 4);
    PutBytes(q, application.data(), 16);
    PutU32(q, token);
    q.resize(QuerySize, 0);
    return q;
}

bool IsQuery(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, QueryMagic, 4) == 0; }

bool ReadQuery(const uint8_t* data, size_t size, Guid& application, uint32_t& token)
{
    if (size != QuerySize)
        return false;
    Reader r{data, size};
    const bool magic = r.Magic(QueryMagic);
    r.Bytes(application.data(), application.size());
    token = r.U32();
    const bool padded = r.Zeros(QuerySize - (4 + 16 + 4));
    return magic && padded && r.Whole();
}

std::vector<uint8_t> WriteAnswer(uint32_t token, const AppDesc& desc)
{
    std::vector<uint8_t> answer;
    PutBytes(answer, AnswerMagic, 4);
    PutU32(answer, token);
    PutBytes(answer, desc.Application.data(), 16);
    PutBytes(answer, desc.Instance.data(), 16);
    PutU32(answer, desc.MaxPlayers);
    PutU32(answer, desc.CurrentPlayers);
    answer.push_back(desc.PasswordRequired ? 1 : 0);
    const std::string name = desc.SessionName.substr(0, MaxSessionName);
    answer.push_back(uint8_t(name.size()));
    PutBytes(answer, name.data(), name.size());
    const size_t reserved = std::min(desc.Reserved.size(), MaxReservedData);
    PutU16(answer, uint16_t(reserved));
    PutBytes(answer, desc.Reserved.data(), reserved);
    return answer;
}

bool ReadAnswer(const uint8_t* data, size_t size, uint32_t& token, AppDesc& desc)
{
    Reader r{data, size};
    const bool magic = r.Magic(AnswerMagic);
    token = r.U32();
    r.Bytes(desc.Application.data(), 16);
    r.Bytes(desc.Instance.data(), 16);
    desc.MaxPlayers = r.U32();
    desc.CurrentPlayers = r.U32();
    desc.PasswordRequired = r.U8() != 0;
    const size_t nameSize = r.U8();
    if (nameSize > MaxSessionName || !r.Need(nameSize))
        return false;
    desc.SessionName.assign(reinterpret_cast<const char*>(data + r.At), nameSize);
    r.At += nameSize;
    const size_t reserved = r.U16();
    if (reserved > MaxReservedData || !r.Need(reserved))
        return false;
    desc.Reserved.assign(data + r.At, data + r.At + reserved);
    r.At += reserved;
    return magic && r.Whole();
}

std::vector<uint8_t> WriteChallengeRequest(uint32_t nonce)
{
    std::vector<uint8_t> c;
    PutBytes(c, ChallengeRequestMagic, 4);
    PutU32(c, nonce);
    c.resize(ChallengeRequestSize, 0);
    return c;
}

bool IsChallengeRequest(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, ChallengeRequestMagic, 4) == 0;
}

bool ReadChallengeRequest(const uint8_t* data, size_t size, uint32_t& nonce)
{
    Reader r{data, size};
    const bool magic = r.Magic(ChallengeRequestMagic);
    nonce = r.U32();
    const bool padded = r.Zeros(ChallengeRequestSize - 8);
    return magic && padded && r.Whole();
}

std::vector<uint8_t> WriteChallengeAnswer(uint32_t nonce, uint32_t token)
{
    std::vector<uint8_t> c;
    PutBytes(c, ChallengeAnswerMagic, 4);
    PutU32(c, nonce);
    PutU32(c, token);
    return c;
}

bool IsChallengeAnswer(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, ChallengeAnswerMagic, 4) == 0;
}

bool ReadChallengeAnswer(const uint8_t* data, size_t size, uint32_t& nonce, uint32_t& token)
{
    Reader r{data, size};
    const bool magic = r.Magic(ChallengeAnswerMagic);
    nonce = r.U32();
    token = r.U32();
    return magic && r.Whole();
}

}  // namespace platform::net::wire
