#pragma once
// Datagrams read and sent many to a system call (recvmmsg, sendmmsg), for a socket that a flood may
// fill: a server reads its strangers' requests a batch at a time and sends their answers the same
// way, so that each datagram costs its copy and not a system call of its own. The buffers are made
// once. Addresses are as ENet holds them: the IPv4 address in network order, the port in host order.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::net {

// Up to count datagrams read from a socket at once, each of at most size bytes whole: a longer one is
// read cut to size + 1 bytes, which no reader of that size takes.
class DatagramsIn {
public:
    struct Datagram {
        const uint8_t* Data;
        size_t Size;
        uint32_t Address;
        uint16_t Port;
    };
    DatagramsIn(size_t count, size_t size);
    DatagramsIn(const DatagramsIn&) = delete;
    DatagramsIn& operator=(const DatagramsIn&) = delete;
    // Reads what waits on the (non-blocking) socket, count at most; how many were read.
    size_t Read(int socket);
    size_t Capacity() const { return Headers.size(); }
    Datagram operator[](size_t i) const;

private:
    size_t Stride;
    std::vector<uint8_t> Buffers;
    std::vector<sockaddr_in> From;
    std::vector<iovec> Io;
    std::vector<mmsghdr> Headers;
};

// Datagrams to send from a socket (copied in, each of at most size bytes), sent together by Flush,
// or when count wait.
class DatagramsOut {
public:
    DatagramsOut(size_t count, size_t size);
    DatagramsOut(const DatagramsOut&) = delete;
    DatagramsOut& operator=(const DatagramsOut&) = delete;
    void SetSocket(int socket) { Socket = socket; }
    // Queues a datagram (one larger than size is not sent).
    void Add(uint32_t address, uint16_t port, const uint8_t* data, size_t size);
    // Sends what waits; what the socket refuses is dropped, as any datagram may be.
    void Flush();
    size_t Waiting() const { return Queued; }

private:
    int Socket = -1;
    size_t Stride;
    size_t Queued = 0;
    std::vector<uint8_t> Buffers;
    std::vector<sockaddr_in> To;
    std::vector<iovec> Io;
    std::vector<mmsghdr> Headers;
};

}  // namespace platform::net
