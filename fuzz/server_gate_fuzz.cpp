// Fuzzes what a server gives strangers (server_gate.h) with the state it builds over many peers and
// time: token requests and search queries from 24 sources (six addresses of four ports each) or from
// any source the input names, each giving back no cookie, its own latest, another source's, an old
// one or one the input makes up; the network thread's passes that sign what waits; connects with a
// token and room made among the connections that wait for their hello (a table of 43 places, eleven
// of them for players); hellos with the session challenge of a signed answer or made up; players
// leaving; and time passing on a clock the input steps (up to 65 s a step). The first byte says
// whether the server has a key.
//
// After every step: no signature waits for a request that did not give back a cookie its source was
// given (of now or of the period before); a server with a key hands out no unsigned answer, one
// without none of its forms; no connect is let in without a token its source was given, no hello
// without the challenge its source was given for that nonce; what each source was answered or
// signed stays within its budgets (per address and port, per address, in all) while no source was
// forgotten; the queue, the budgets' tables, the waiting connections (in all and per address) and the
// table stay within their bounds. A made-up value that happens to be the true one (which a fuzzer can
// find by watching comparisons, and a forger cannot) is not sent.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"
#include "platform/net/server_gate.h"

using namespace platform::net;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t Sources = 24;
constexpr size_t PlayerPlaces = 11;  // a session of 12 with the host's own player
constexpr size_t TablePlaces = PlayerPlaces + size_t(UnintroducedPeers);
constexpr auto HelloTimeout = std::chrono::seconds(10);
constexpr size_t KeptPerSource = 16;  // the harness's own records of what a source was given

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

struct Reader {
    const uint8_t* D;
    size_t N;
    size_t At = 0;
    bool More() const { return At < N; }
    uint8_t U8() { return At < N ? D[At++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
};

uint64_t Period(Clock::time_point t)
{
    return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count() /
                    ChallengePeriod.count());
}

struct Source {
    uint32_t Address = 0;
    uint16_t Port = 0;
    uint64_t Key() const { return uint64_t(Port) << 32 | Address; }
};

// What a source was given, with the period it was given in.
struct Given {
    uint32_t Token = 0;
    uint64_t Period = 0;
};
struct GivenChallenge {
    Nonce ClientNonce{};
    SessionChallenge Challenge{};
    uint64_t Period = 0;
};

// How often a source (or an address, or everyone) got something, since when.
struct Count {
    double Taken = 0.0;
    Clock::time_point First{};
    void Add(Clock::time_point now)
    {
        if (Taken == 0.0)
            First = now;
        Taken += 1.0;
    }
    // Within a burst then a rate since the first.
    bool Within(double burst, double perSecond, Clock::time_point now) const
    {
        return Taken <= burst + perSecond * std::chrono::duration<double>(now - First).count() + 1e-6;
    }
};

struct Waiting {
    Source From;
    Clock::time_point Since;
};

class Harness {
public:
    explicit Harness(bool signs)
        : Gate(signs, ChallengeKey({0x0F1E2D3C4B5A6978ull, 0x8796A5B4C3D2E1F0ull}), {0x55, 0xAA}), Signs(signs)
    {
        for (size_t i = 0; i < Sources; ++i)
            Fixed[i] = {0x0100000Au | uint32_t(i % 6 + 1) << 24, uint16_t(2000 + i)};
    }

    void Run(Reader& in)
    {
        while (in.More()) {
            const uint8_t op = in.U8();
            switch (op >> 5) {
            case 0: Ask(in, SourceOf(op, in), ServerGate::Kind::Token, 1); break;
            case 1: Ask(in, SourceOf(op, in), ServerGate::Kind::Search, 1); break;
            case 2: Pass(); break;
            case 3: Connect(in, SourceOf(op, in)); break;
            case 4: Hello(in, op & 31); break;
            case 5: Wait(in.U16()); break;
            case 6: Leave(op & 31); break;
            default: {
                const Source from = SourceOf(op, in);
                Ask(in, from, op & 1 ? ServerGate::Kind::Search : ServerGate::Kind::Token, in.U8());
                break;
            }
            }
            CheckBounds();
        }
    }

private:
    Source SourceOf(uint8_t op, Reader& in)
    {
        const size_t i = op & 31;
        if (i < Sources)
            return Fixed[i];
        return {in.U32(), in.U16()};
    }

    // A value the source was given within the two periods a token or challenge holds for.
    bool WasGiven(const Source& s, uint32_t token) const
    {
        const auto it = Tokens.find(s.Key());
        if (it == Tokens.end())
            return false;
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](const Given& g) { return g.Token == token && g.Period + 1 >= Period(Now); });
    }
    bool IsTrueToken(const Source& s, uint32_t token) const
    {
        return token == Gate.Token(s.Address, s.Port, Now) ||
               token == Gate.Token(s.Address, s.Port, Now - ChallengePeriod);
    }
    void Give(const Source& s, uint32_t token)
    {
        auto& given = Tokens[s.Key()];
        given.push_back({token, Period(Now)});
        if (given.size() > KeptPerSource)
            given.erase(given.begin());
    }

    // The token or cookie a step gives back, by the input's choice; false when a made-up one would be
    // the true one.
    bool Choose(Reader& in, const Source& s, uint32_t& token)
    {
        const uint8_t how = in.U8();
        token = 0;
        const auto latestOf = [&](const Source& of, bool oldest) {
            const auto it = Tokens.find(of.Key());
            if (it == Tokens.end() || it->second.empty())
                return uint32_t(0);
            return oldest ? it->second.front().Token : it->second.back().Token;
        };
        switch (how % 5) {
        case 0: break;
        case 1: token = latestOf(s, false); break;
        case 2: token = latestOf(Fixed[(how >> 3) % Sources], false); break;
        case 3: token = in.U32(); break;
        default: token = latestOf(s, true); break;
        }
        return token == 0 || WasGiven(s, token) || !IsTrueToken(s, token);
    }

    void Ask(Reader& in, const Source& s, ServerGate::Kind kind, int times)
    {
        uint32_t cookie = 0;
        if (!Choose(in, s, cookie))
            return;
        ServerGate::Request r;
        r.What = kind;
        r.Address = s.Address;
        r.Port = s.Port;
        r.ClientNonce[0] = uint8_t(in.U8());
        r.ClientNonce[1] = uint8_t(Asked++);
        r.Cookie = cookie;
        for (int i = 0; i < times; ++i) {
            const ServerGate::Reply reply = Gate.Take(r, Now);
            switch (reply) {
            case ServerGate::Reply::None: break;
            case ServerGate::Reply::Cookie:
                Check(Signs);
                Give(s, Gate.Token(s.Address, s.Port, Now));
                break;
            case ServerGate::Reply::Answer:
                Check(!Signs);
                Unsigned[size_t(kind)][s.Key()].Add(Now);
                UnsignedByAddress[size_t(kind)][s.Address].Add(Now);
                if (kind == ServerGate::Kind::Token)
                    Give(s, Gate.Token(s.Address, s.Port, Now));
                break;
            case ServerGate::Reply::Queued:
                Check(Signs && cookie != 0 && WasGiven(s, cookie));
                Signed[s.Key()].Add(Now);
                SignedByAddress[s.Address].Add(Now);
                AllSigned.Add(Now);
                break;
            }
        }
    }

    // The network thread's pass: the signed answers that wait, as many as a pass signs.
    void Pass()
    {
        ServerGate::Request r;
        for (size_t n = 0; n < SignaturesPerPass && Gate.NextSigned(r); ++n) {
            const Source s{r.Address, r.Port};
            if (r.What != ServerGate::Kind::Token)
                continue;
            Give(s, Gate.Token(s.Address, s.Port, Now));
            auto& given = Challenges[s.Key()];
            given.push_back({r.ClientNonce, Gate.Challenge(s.Address, s.Port, r.ClientNonce, Now), Period(Now)});
            if (given.size() > KeptPerSource)
                given.erase(given.begin());
        }
    }

    void Connect(Reader& in, const Source& s)
    {
        uint32_t token = 0;
        if (!Choose(in, s, token))
            return;
        const bool given = WasGiven(s, token);
        const bool accepted = Gate.AcceptsToken(s.Address, s.Port, token, Now);
        Check(accepted == given);
        if (!accepted)
            return;
        std::vector<WaitingConnection> waiting;
        for (const Waiting& w : Table)
            waiting.push_back({w.From.Address, w.Since});
        const bool freeRoom = Table.size() + Players.size() < TablePlaces;
        const RoomMaking::Decision room = Gate.MakeRoom(s.Address, waiting, freeRoom, Now);
        if (room.Evict != RoomMaking::NoEviction) {
            Check(room.Evict < Table.size());
            Table.erase(Table.begin() + long(room.Evict));
        }
        if (room.Admit)
            Table.push_back({s, Now});
    }

    void Hello(Reader& in, size_t slot)
    {
        if (Table.empty())
            return;
        const size_t at = slot % Table.size();
        const Source s = Table[at].From;
        const uint8_t how = in.U8();
        Nonce nonce{};
        SessionChallenge challenge{};
        const auto it = Challenges.find(s.Key());
        if (how % 2 == 0 && it != Challenges.end() && !it->second.empty()) {
            const GivenChallenge& g = it->second[(how >> 1) % it->second.size()];
            nonce = g.ClientNonce;
            challenge = g.Challenge;
        } else {
            for (uint8_t& b : nonce)
                b = in.U8();
            for (uint8_t& b : challenge)
                b = in.U8();
        }
        const bool given =
            it != Challenges.end() && std::any_of(it->second.begin(), it->second.end(), [&](const GivenChallenge& g) {
                return g.ClientNonce == nonce && g.Challenge == challenge && g.Period + 1 >= Period(Now);
            });
        const bool trueOne = challenge == Gate.Challenge(s.Address, s.Port, nonce, Now) ||
                             challenge == Gate.Challenge(s.Address, s.Port, nonce, Now - ChallengePeriod);
        if (trueOne && !given)
            return;  // made up, and by chance (or by watching) the true one
        const bool accepted = Gate.AcceptsHello(s.Address, s.Port, nonce, challenge, Now);
        Check(accepted == given);
        if (accepted && Players.size() < PlayerPlaces) {
            Players.push_back(s);
            Table.erase(Table.begin() + long(at));
        }
    }

    void Leave(size_t slot)
    {
        if (!Players.empty())
            Players.erase(Players.begin() + long(slot % Players.size()));
    }

    void Wait(uint16_t ms)
    {
        Now += std::chrono::milliseconds(ms);
        // Connections that said no hello in time are closed.
        std::erase_if(Table, [&](const Waiting& w) { return Now - w.Since > HelloTimeout; });
        // The records of what was given before the period a token still holds for.
        for (auto it = Tokens.begin(); it != Tokens.end();) {
            std::erase_if(it->second, [&](const Given& g) { return g.Period + 1 < Period(Now); });
            it = it->second.empty() ? Tokens.erase(it) : std::next(it);
        }
        for (auto it = Challenges.begin(); it != Challenges.end();) {
            std::erase_if(it->second, [&](const GivenChallenge& g) { return g.Period + 1 < Period(Now); });
            it = it->second.empty() ? Challenges.erase(it) : std::next(it);
        }
    }

    void CheckBounds()
    {
        Check(Gate.SignedWaiting() <= SignaturesWaiting);
        const SourcePortBudget* tables[] = {&Gate.SignedAnswers(), &Gate.UnsignedAnswers(ServerGate::Kind::Token),
                                            &Gate.UnsignedAnswers(ServerGate::Kind::Search)};
        for (const SourcePortBudget* t : tables) {
            Check(t->KnownPorts() <= SourceBudget::MaxSources && t->KnownAddresses() <= SourceBudget::MaxSources);
            // A full table forgets sources (each as a full bucket): the counts since the first take no
            // longer bound them then.
            Forgetting = Forgetting || t->KnownPorts() >= SourceBudget::MaxSources - SourceBudget::FreedShare;
        }
        if (!Signs)
            Check(Gate.SignedAnswers().KnownPorts() == 0 && Gate.SignedWaiting() == 0);
        Check(Table.size() <= size_t(UnintroducedPeers) && Table.size() + Players.size() <= TablePlaces);
        std::map<uint32_t, int> perAddress;
        for (const Waiting& w : Table)
            Check(++perAddress[w.From.Address] <= UnintroducedPerAddress);
        if (Forgetting)
            return;
        for (const auto& [source, count] : Signed)
            Check(count.Within(SignedBurst, SignedPerSecond, Now));
        for (const auto& [address, count] : SignedByAddress)
            Check(count.Within(SignedBurst * SignedPortsPerAddress, SignedPerSecond * SignedPortsPerAddress, Now));
        Check(AllSigned.Within(SignaturesPerSecond, SignaturesPerSecond, Now));
        const double bursts[2] = {ChallengeBurst, SearchAnswerBurst};
        const double rates[2] = {ChallengesPerSecond, SearchAnswersPerSecond};
        for (size_t k = 0; k < 2; ++k) {
            for (const auto& [source, count] : Unsigned[k])
                Check(count.Within(bursts[k], rates[k], Now));
            for (const auto& [address, count] : UnsignedByAddress[k])
                Check(count.Within(bursts[k] * SourcePortBudget::PortsPerAddress,
                                   rates[k] * SourcePortBudget::PortsPerAddress, Now));
        }
    }

    ServerGate Gate;
    bool Signs;
    Clock::time_point Now = Clock::time_point{} + std::chrono::hours(1000);
    std::array<Source, Sources> Fixed{};
    std::map<uint64_t, std::vector<Given>> Tokens;
    std::map<uint64_t, std::vector<GivenChallenge>> Challenges;
    std::vector<Waiting> Table;
    std::vector<Source> Players;
    std::map<uint64_t, Count> Signed;
    std::map<uint32_t, Count> SignedByAddress;
    Count AllSigned;
    std::map<uint64_t, Count> Unsigned[2];
    std::map<uint32_t, Count> UnsignedByAddress[2];
    bool Forgetting = false;
    uint8_t Asked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Reader in{data + 1, size - 1};
    Harness harness((data[0] & 1) != 0);
    harness.Run(in);
    return 0;
}
