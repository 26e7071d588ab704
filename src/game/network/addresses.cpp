/*
 * Converts between addresses and their written forms. AddressFromText splits its text at the first
 * colon and hands host and port to AddressFromHost, so typed text passes the same host check as a
 * separate pair.
 */
#include "game/network/addresses.h"

#include <cstring>

std::optional<NetAddress> AddressFromHost(const char* host, uint32_t port)
{
    NetAddress a;
    if (host && *host) {
        const size_t n = strnlen(host, 256);
        if (n > 255)
            return std::nullopt;
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(host[i]) <= ' ')
                return std::nullopt;
        a.Host.assign(host, n);
    }
    if (port > 65535)
        return std::nullopt;
    a.Port = port;
    return a;
}

std::optional<NetAddress> AddressFromText(const char* text)
{
    if (!text || !*text)
        return NetAddress{};
    const char* colon = std::strchr(text, ':');
    std::string host = colon ? std::string(text, size_t(colon - text)) : std::string(text);
    if (host.size() > 23)
        host.resize(23);
    uint32_t port = 0;
    if (colon) {
        // Stops at the first character that is no digit, or once the value passes 65535, so the
        // number cannot overflow: "80x" gives 80, while "700001" stops at 70000 and becomes 0.
        for (const char* p = colon + 1; *p >= '0' && *p <= '9' && port <= 65535; ++p)
            port = port * 10 + uint32_t(*p - '0');
        if (port > 65535)
            port = 0;
    }
    return AddressFromHost(host.c_str(), port);
}

void HostTextFromAddress(const NetAddress& address, std::string& host, uint32_t& port)
{
    host = address.Host.substr(0, 21);
    port = address.Port;
}

std::string HostPortText(const NetAddress& address)
{
    std::string host;
    uint32_t port = 0;
    HostTextFromAddress(address, host, port);
    return port ? host + ":" + std::to_string(port) : host;
}
