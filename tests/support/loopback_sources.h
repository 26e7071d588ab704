#pragma once
// A UDP socket of the test that sends as any address of 127.0.0.0/8: it is bound to every address at
// one port, and each datagram names its own source (IP_PKTINFO), so thousands of sources cost one
// socket. What the server sends back to any of them arrives at that port, with the address it was
// sent to. Sources that receive (the server's answers reach them) or that do not (forged ones) alike.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ulvax::test {

class LoopbackSources {
public:
    LoopbackSources()
    {
        Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof a;
        if (Socket < 0 || setsockopt(Socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
            bind(Socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(Socket, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            if (Socket >= 0)
                close(Socket);
            Socket = -1;
            return;
        }
        OwnPort = ntohs(a.sin_port);
    }
    ~LoopbackSources()
    {
        if (Socket >= 0)
            close(Socket);
    }
    LoopbackSources(const LoopbackSources&) = delete;
    LoopbackSources& operator=(const LoopbackSources&) = delete;

    bool Ok() const { return Socket >= 0; }
    uint16_t Port() const { return OwnPort; }  // host order
    // The n-th source of the block 127.block.0.0/16 (network order), never a .0 or .255 address;
    // n below 62,500.
    static uint32_t Address(uint8_t block, uint32_t n)
    {
        return htonl(0x7F000000u | uint32_t(block) << 16 | (n / 250 + 1) << 8 | (n % 250 + 1));
    }
    // Sends the bytes from the source (network order) to 127.0.0.1 at the port (host order).
    bool Send(uint32_t from, uint16_t toPort, const std::vector<uint8_t>& bytes) const
    {
        const sockaddr_in to = Loopback(toPort);
        iovec io{const_cast<uint8_t*>(bytes.data()), bytes.size()};
        Control control;
        msghdr m = Message(to, io, from, control);
        return sendmsg(Socket, &m, 0) == ssize_t(bytes.size());
    }
    // Sends each of count datagrams from its source (the n-th from from[n]) to 127.0.0.1 at the port,
    // up to MaxPerCall to a system call (sendmmsg), as a sender of a flood would; how many were sent.
    static constexpr size_t MaxPerCall = 64;
    size_t SendEach(const uint32_t* from, const std::vector<uint8_t>* datagrams, size_t count, uint16_t toPort) const
    {
        const sockaddr_in to = Loopback(toPort);
        std::array<iovec, MaxPerCall> io{};
        std::array<Control, MaxPerCall> controls{};
        std::array<mmsghdr, MaxPerCall> messages{};
        size_t sent = 0;
        while (sent < count) {
            const size_t n = std::min(MaxPerCall, count - sent);
            for (size_t i = 0; i < n; ++i) {
                const std::vector<uint8_t>& d = datagrams[sent + i];
                io[i] = {const_cast<uint8_t*>(d.data()), d.size()};
                messages[i] = {Message(to, io[i], from[sent + i], controls[i]), 0};
            }
            const int took = sendmmsg(Socket, messages.data(), unsigned(n), 0);
            if (took <= 0)
                break;
            sent += size_t(took);
        }
        return sent;
    }
    // One datagram that came back, waiting up to waitMs for it: its bytes and the address it was sent
    // to (network order). False when none came.
    bool Receive(std::vector<uint8_t>& bytes, uint32_t& to, int waitMs) const
    {
        pollfd p{Socket, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0)
            return false;
        bytes.resize(2048);
        iovec io{bytes.data(), bytes.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(Socket, &m, 0);
        if (got < 0)
            return false;
        bytes.resize(size_t(got));
        to = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                to = info.ipi_addr.s_addr;
            }
        return true;
    }
    // Drops whatever came back.
    void Drain() const
    {
        char buffer[2048];
        while (recv(Socket, buffer, sizeof buffer, 0) >= 0) { }
    }

private:
    struct Control {
        alignas(cmsghdr) char Bytes[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    };
    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }
    // A message of one datagram to the address, from the source (network order) named in control.
    static msghdr Message(const sockaddr_in& to, iovec& io, uint32_t from, Control& control)
    {
        msghdr m{};
        m.msg_name = const_cast<sockaddr_in*>(&to);
        m.msg_namelen = sizeof to;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control.Bytes;
        m.msg_controllen = sizeof control.Bytes;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = from;
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        return m;
    }

    int Socket = -1;
    uint16_t OwnPort = 0;
};

}  // namespace ulvax::test
