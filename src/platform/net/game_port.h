#pragma once
// A server's game port as two sockets: the transport's (ENet's host socket), which the players'
// traffic reaches, and the strangers' socket, which the session's own requests reach (token requests
// and search queries, told by their magic). Both are bound to the one address and port with
// SO_REUSEPORT, and a small kernel program (classic BPF, SO_ATTACH_REUSEPORT_CBPF) chooses the socket
// of each datagram by its first four bytes: a flood of requests, forged or not, fills the strangers'
// socket and never the one the players' datagrams wait in, and the kernel drops what the strangers'
// socket cannot hold, not the players'. Peers see one port, as before.
//
// Where the system refuses the program, the port is the transport's socket alone, and the server
// tells the session's requests from the transport's traffic as it reads them (net_session.cpp).
#include <enet/enet.h>

namespace platform::net {

// What a server's strangers' socket may hold unread: about 20 ms of 40,000 search queries a second
// (a query is padded to an answer's size). Past it the kernel drops strangers' requests, whose
// clients ask again.
inline constexpr int StrangersReceiveBuffer = 2 << 20;

// Binds the host's socket (ENet made it without an address) at the address (port 0: a free one the
// system chooses) and opens the strangers' socket beside it. The port is refused when anything holds
// it, even a socket that would share it. False when the port cannot be had; strangers is then -1.
// Otherwise strangers is the strangers' socket (non-blocking), or -1 when the port is the transport's
// socket alone.
bool BindGamePort(ENetHost* host, const ENetAddress& address, int& strangers);

}  // namespace platform::net
