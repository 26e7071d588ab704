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
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/net_session.h"

class MasterServer : public platform::net::ServerHandler {
public:
    ~MasterServer() override { Stop(); }
    // False when the port cannot be opened.
    bool Start(const std::string& bindHost, uint16_t port, bool anyPort = false);
    void Stop() { Net.Close(); }
    uint16_t Port() const { return Net.Port(); }
    size_t HostCount();

    bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    void CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local) override;
    void DestroyPlayer(platform::net::PlayerId player, uint32_t context) override;
    void Receive(platform::net::PlayerId from, const uint8_t* data, size_t size) override;

    bool Verbose = false;  // one line per registration and departure on stdout

private:
    struct Host {
        std::vector<uint8_t> Wire;
        std::array<uint8_t, 16> Instance{};
        std::string Identifier;
    };
    platform::net::Server Net;
    std::mutex Lock;
    std::map<platform::net::PlayerId, Host> Hosts;
    std::map<platform::net::PlayerId, bool> Listening;
};

// The master connection's application.
extern const platform::net::Guid MasterServerApplication;
