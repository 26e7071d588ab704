#pragma once
// A master server: keeps the descriptions that hosts register and answers browsers' queries.
// Protocol (16-bit type first; scrambling: key byte, each following byte XORed with the key, the key
// raised by 0xAA after each):
//   connect data (31 bytes): key, then the player identifier in 30 bytes (NUL-terminated); scrambled
//   1000 from a host: its HostInfo wire form (at most 447 bytes; key byte first, scrambled)
//   1010 from a browser (33 bytes): key at 2, identifier in 30 bytes at 3 (empty = all); scrambled
//        from offset 2 over 31 bytes. Answered by one 2000 per matching host, then 2010; the browser
//        then hears of hosts that go away (2020) until it sends 1020.
//   2000: u8 acknowledgement wanted (always 0 here), then the host's wire form as it registered it
//   2020: the 16-byte session instance GUID of a host that went away
// Every message is checked against its size; a host whose wire form does not hold together is not
// listed. Everything runs on the network thread of the server object.
// It serves MaxConnections hosts and browsers at once, at most MaxPerAddress from one address (one
// machine cannot fill it). A browser is let go once it has stopped listening (1020) and sent nothing
// for BrowserIdle, a connection that has neither registered nor asked anything likewise.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/net_session.h"

class MasterServer : public platform::net::ServerHandler {
public:
    static constexpr uint32_t MaxConnections = 2048;
    static constexpr int MaxPerAddress = 16;

    ~MasterServer() override { Stop(); }
    // False when the port cannot be opened.
    bool Start(const std::string& bindHost, uint16_t port, bool anyPort = false);
    void Stop() { Net.Close(); }
    uint16_t Port() const { return Net.Port(); }
    size_t HostCount();

    bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    void ConnectAbandoned(uint32_t context) override;
    void CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local) override;
    void DestroyPlayer(platform::net::PlayerId player, uint32_t context) override;
    void Receive(platform::net::PlayerId from, const uint8_t* data, size_t size) override;

    bool Verbose = false;  // one line per registration and departure on stdout
    std::chrono::milliseconds BrowserIdle{20000};

private:
    struct Host {
        std::vector<uint8_t> Wire;
        std::array<uint8_t, 16> Instance{};
        std::string Identifier;
    };
    // A connection: the address it counts against, and when it last asked for something.
    struct Connection {
        std::string Address;
        platform::net::PlayerId Player = 0;
        std::chrono::steady_clock::time_point LastAsked;
    };
    void Forget(uint32_t context);
    // Lets go the connections that are neither hosts nor listening browsers and have been idle.
    void LetIdleGo();
    platform::net::Server Net;
    std::mutex Lock;
    std::map<platform::net::PlayerId, Host> Hosts;
    std::map<platform::net::PlayerId, bool> Listening;
    std::map<uint32_t, Connection> Connections;  // by context
    std::map<platform::net::PlayerId, uint32_t> ContextOf;
    std::map<std::string, int> PerAddress;
    uint32_t NextContext = 1;
};

// The master connection's application.
extern const platform::net::Guid MasterServerApplication;
