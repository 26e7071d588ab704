#include "platform/net/game_port.h"

#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>

#include "platform/net/net_wire.h"

namespace platform::net {

namespace {

// How often a free port the system named is looked for again when it was taken before it was bound.
constexpr int PortAttempts = 8;

sockaddr_in SocketAddress(const ENetAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = a.host;
    s.sin_port = htons(a.port);
    return s;
}

bool Bind(int socket, const ENetAddress& a)
{
    const sockaddr_in s = SocketAddress(a);
    return bind(socket, reinterpret_cast<const sockaddr*>(&s), sizeof s) == 0;
}

bool SharesPort(int socket)
{
    const int on = 1;
    return setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0;
}

// The port to bind: the address's own when nothing holds it, or a free one when it names none
// (0 when neither can be had). A socket without options binds it for a moment: the sockets that share
// the port would also share it with a second server that shares ports, which this one refuses.
uint16_t FreePort(const ENetAddress& address)
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    uint16_t port = 0;
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (Bind(probe, address) && getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
        port = ntohs(bound.sin_port);
    close(probe);
    return port;
}

// The kernel program of the port's sockets: a datagram whose first four bytes are a query's or a
// challenge request's magic goes to the second socket (the strangers'), any other (and one shorter
// than four bytes, where the load fails and the program returns 0) to the first (the transport's).
bool SteerRequests(int socket)
{
    sock_filter code[] = {
        {BPF_LD | BPF_W | BPF_ABS, 0, 0, 0},  // the first four bytes after the UDP header
        {BPF_JMP | BPF_JEQ | BPF_K, 2, 0, wire::QueryMagicWord()},
        {BPF_JMP | BPF_JEQ | BPF_K, 1, 0, wire::ChallengeRequestMagicWord()},
        {BPF_RET | BPF_K, 0, 0, 0},
        {BPF_RET | BPF_K, 0, 0, 1},
    };
    const sock_fprog program{uint16_t(std::size(code)), code};
    return setsockopt(socket, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0;
}

// The strangers' socket beside the bound transport socket, or -1.
int OpenStrangers(int transport, const ENetAddress& at)
{
    const int strangers = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (strangers < 0)
        return -1;
    // The program first: a datagram that came between the second bind and the program would go to
    // either socket by a hash of its source.
    if (!SharesPort(strangers) || !SteerRequests(transport) || !Bind(strangers, at)) {
        close(strangers);
        return -1;
    }
    const int buffer = StrangersReceiveBuffer;
    setsockopt(strangers, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return strangers;
}

}  // namespace

bool BindGamePort(ENetHost* host, const ENetAddress& address, int& strangers)
{
    strangers = -1;
    const bool shared = SharesPort(host->socket);
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        const ENetAddress at{address.host, FreePort(address)};
        if (at.port == 0)
            return false;
        if (!Bind(host->socket, at)) {
            // A port the system named free was taken meanwhile: another one. A port asked for is
            // taken.
            if (address.port != 0)
                return false;
            continue;
        }
        host->address = at;
        if (shared)
            strangers = OpenStrangers(host->socket, at);
        return true;
    }
    return false;
}

}  // namespace platform::net
