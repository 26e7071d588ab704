#pragma once
// A master server: keeps the descriptions that hosts register and answers browsers' queries.
// Protocol (16-bit type first; scrambling: key byte, each following byte XORed with the key, the key
// raised by 0xAA after each):
//   connect data (31 bytes): key, then the player identifier in 30 bytes (NUL-terminated); scrambled
//   1000 from a host: its HostInfo wire form (at most 447 bytes; key byte first, scrambled), then its
//        public key and its signature over the connection's session challenge and the wire form
//        (game/network/host_registration.h)
//   1010 from a browser (33 bytes): key at 2, a listed identifier in 30 bytes at 3 (empty = all);
//        scrambled from offset 2 over 31 bytes. Answered by one 2000 per matching host, then 2010; the
//        browser then hears of hosts that go away (2020) until it sends 1020.
//   2000: u8 acknowledgement wanted (always 0 here), then the host's row (its wire form as listed)
//   2020 (48 bytes): the 16-byte session instance GUID and the listed identifier (30 bytes,
//        NUL-terminated) of a host that went away: a browser drops the row of that host and session
//        only (earlier masters sent the GUID alone, 18 bytes)
//   2030 (32 bytes): to a host's connection whose row another connection of its key took: its listed
//        identifier (30 bytes, NUL-terminated)
// Every message is checked against its size; a host whose wire form does not hold together is not
// listed. Everything runs on the network thread of the server object (Tick on the caller's).
//
// A host's row belongs to a key: a registration is taken only when the key it carries signed it over
// the session challenge of the very connection it came on (what the master's transport answered that
// connection's challenge with), so nothing a list, a log or another master shows registers as a host.
// It is listed under the key's identity (ListedIdentifier, a digest of the public key: nothing
// printed is a secret), which its wire form must name, at the address the connection comes from (the
// host text is replaced; the port stays the host's), its texts without control characters or line
// breaks. A connection registers one key. Its session instance GUID must be its own: a GUID of the
// form that names its host (host_session.h) must name the key's identity, and any other GUID must not
// be listed now, or have been listed last, under another identity. A registration that fails this is
// refused, never kept to be listed later. A GUID of the naming form needs no memory: its copies are
// never listed, also right after the master restarts. Other GUIDs (of hosts that draw theirs at
// random) are owned as the master's running memory says, which holds at most RememberedSessions not
// listed now: after a restart the first identity to register one owns it. A registration of a key
// that another connection lists (the host come back after a stall, before the master noticed its
// earlier connection went) is listed at once: the earlier connection gives way (it is told so with a
// 2030: a second server of the same key hears that it lost its row), lists nothing more and is let
// go once idle. "Host gone" goes out only for a row that a connection stops listing (it
// left, registered another session, or gave way to a connection of another session).
//
// It serves MaxConnections hosts and browsers at once, at most MaxPerAddress from one address. A
// full master makes room (platform/net/room.h) among the connections of addresses that hold more
// than the newcomer's: a connection that is not a settled host (listed, connected SettledAfter ago)
// first, one that is not its address's first before one that is, the one that came last; a settled
// host last, of an address that holds at least two more, the one that came last. So addresses that
// fill it cannot keep out one that holds fewer, and hosts that came before a flood or have been
// listed for a while stay listed, also several of one address, while a flood's newcomers take the
// places of its own newest connections.
//
// A list answer shares its rows between addresses: one row of each address in turn, starting at
// another address and another of each address's rows in each answer, so a few addresses that list
// many hosts cannot fill a browser's places ahead of the others. A connection's list queries are
// answered within a budget: QueryBurst lists at once, then one a second (a query for one identifier
// costs 1/FavouritesPerList of a list); queries past it are dropped without an answer.
//
// Connections are let go (Tick): a host that has not registered again for HostRefresh (the game
// registers again every minute), a browser that has stopped listening (1020) and sent nothing for
// BrowserIdle, a connection that has neither registered nor asked anything likewise.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"

class MasterServer : public platform::net::ServerHandler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint32_t MaxConnections = 2048;
    static constexpr int MaxPerAddress = 16;
    static constexpr double QueryBurst = 4;
    static constexpr double FavouritesPerList = 64;
    static constexpr size_t RememberedSessions = 4096;
    // A listed host whose connection is this old is settled: a full master makes room elsewhere first.
    static constexpr std::chrono::seconds SettledAfter{60};

    ~MasterServer() override { Stop(); }
    // False when the port cannot be opened.
    bool Start(const std::string& bindHost, uint16_t port, bool anyPort = false);
    void Stop() { Net.Close(); }
    uint16_t Port() const { return Net.Port(); }
    // Rows listed now.
    size_t HostCount();
    // Lets go the connections that have stopped registering or are idle (also done when a
    // connection comes); the program calls it a few times a second.
    void Tick();
    // The bytes of every list answer sent so far (rows and list ends).
    uint64_t ListBytesSent() const { return ListBytes; }

    bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    // The master is full: the newcomer takes the place of a connection of an address that holds
    // more than the newcomer's (see above).
    bool IndicateReplacement(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    void ConnectAbandoned(uint32_t context) override;
    void CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local) override;
    void DestroyPlayer(platform::net::PlayerId player, uint32_t context) override;
    void Receive(platform::net::PlayerId from, const uint8_t* data, size_t size) override;

    bool Verbose = false;  // one line per registration and departure on stdout
    std::chrono::milliseconds BrowserIdle{20000};
    std::chrono::seconds HostRefresh{180};
    // The time budgets and idleness are measured on (tests set their own before Start).
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };
    // The session challenge of a connection, which its registration must be signed over: what the
    // transport answered the connection's challenge with, none for a connection it does not hold
    // (the fuzz harness, whose master is not hosting, gives its connections their own).
    std::function<std::optional<platform::net::SessionChallenge>(platform::net::PlayerId)> ChallengeOf =
        [this](platform::net::PlayerId player) { return Net.PlayerChallenge(player); };
    // The row a connection lists now (its wire form as listed), none while it lists nothing.
    std::optional<std::vector<uint8_t>> ListedRow(platform::net::PlayerId player);

private:
    using Instance = std::array<uint8_t, 16>;
    // A connection: the address it counts against, the identifier it connected with (once it
    // registered, its key's identity), its row and its query budget.
    struct Connection {
        std::string Address;
        uint32_t Ip = 0;  // the address, IPv4 in network order
        Clock::time_point Since;
        std::string Identifier;
        platform::net::PlayerId Player = 0;
        Clock::time_point LastAsked;
        bool Listening = false;
        double Credits = QueryBurst;  // lists it may ask for now
        Clock::time_point CreditsAt;
        bool Registered = false;  // it sent a sound registration of its own (listed or waiting)
        bool Listed = false;
        Clock::time_point RegisteredAt;
        std::vector<uint8_t> Row;  // the wire form as listed
        Instance Session{};
        std::string ListedAs;  // the identity of the key it registered (upper case), once it did
    };
    // The identity a session GUID (of a form that does not name its host) is listed under, or was
    // listed under last; Unlisted orders those not listed now, the earliest forgotten first.
    struct Owner {
        std::string ListedAs;
        uint64_t Unlisted = 0;  // 0 while listed
    };
    bool Admit(const std::string& identifier, const std::string& address, uint32_t& context);
    void Forget(uint32_t context);
    // displaced receives the earlier connection of the key that gave its row way, if any.
    void Register(uint32_t context, const uint8_t* payload, size_t size,
                  const std::optional<platform::net::SessionChallenge>& challenge, std::vector<uint8_t>& gone,
                  platform::net::PlayerId& displaced);
    void Answer(platform::net::PlayerId from, const uint8_t* query);
    // The listed connections in the order of the next list answer (under Lock): one of each address
    // in turn.
    std::vector<const Connection*> ListOrder();
    bool OwnSession(const Connection& c, const Instance& session) const;
    void List(uint32_t context, Connection& c);
    // Takes the row out of the list; the session's owner is remembered unless the connection gave
    // the session up itself.
    void Unlist(Connection& c, bool givenUp);
    Connection* Find(platform::net::PlayerId player, uint32_t* context = nullptr);
    std::vector<platform::net::PlayerId> ListenersLocked() const;
    void SendToListeners(const std::vector<uint8_t>& message, const std::vector<platform::net::PlayerId>& listeners);

    platform::net::Server Net;
    std::mutex Lock;
    std::map<uint32_t, Connection> Connections;  // by context
    std::map<platform::net::PlayerId, uint32_t> ContextOf;
    std::map<std::string, int> PerAddress;
    std::map<std::string, uint32_t> ListedById;  // listed identifier -> context
    std::map<Instance, Owner> Owners;  // sessions of a form that does not name the host
    std::map<uint64_t, Instance> UnlistedOwners;  // by Owner::Unlisted
    uint64_t NextUnlisted = 1;
    uint32_t NextContext = 1;  // in the order of arrival
    uint64_t ListTurn = 0;  // answers given: where the next one's turn of addresses starts
    std::atomic<uint64_t> ListBytes{0};
};

// The master connection's application.
extern const platform::net::Guid MasterServerApplication;
