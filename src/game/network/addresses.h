#pragma once
// Address helpers shared by the client, the server and the master-server client: addresses are a
// host text and a port; an address without a host enumerates by broadcast.
#include <optional>
#include <string>

#include "platform/net/net_session.h"

using NetAddress = platform::net::Address;

// The host text (when not empty) and the port (when not 0). None when the host text cannot be a host
// (blanks or control characters, over 255 characters) or the port lies above 65535.
std::optional<NetAddress> AddressFromHost(const char* host, uint32_t port);
// "host" or "host:port": the host is everything before the first colon (cut to 23 characters), the
// port the decimal number after it (0 when missing or not a number). No text gives an address
// without host.
std::optional<NetAddress> AddressFromText(const char* text);
// The host text (cut to 21 characters) and the port.
void HostTextFromAddress(const NetAddress& address, std::string& host, uint32_t& port);
// The host text, followed by ":port" when the port is not 0.
std::string HostPortText(const NetAddress& address);
