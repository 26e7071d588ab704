/*
 * Sends and receives datagrams in batches through arrays of fixed slots. Slot i of Headers points
 * at its address and at its iovec, which points at stretch i of one flat buffer; the vectors are
 * never resized, so these pointers hold. A read refills the slots from the start, and what
 * indexing returns points into them until the next read. Add fills slots in order and Flush
 * empties them.
 */
#include "platform/net/datagram_batch.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace platform::net {

// Stride is declared before Buffers, so it is set by the time Buffers is sized from it.
DatagramsIn::DatagramsIn(size_t count, size_t size)
    : Stride(size + 1), Buffers(count * Stride), From(count), Io(count), Headers(count)
{ }

size_t DatagramsIn::Read(int socket)
{
    // The kernel writes into the headers (msg_namelen among them), so each read sets them up
    // afresh.
    for (size_t i = 0; i < Headers.size(); ++i) {
        Io[i] = {Buffers.data() + i * Stride, Stride};
        Headers[i] = {};
        Headers[i].msg_hdr.msg_name = &From[i];
        Headers[i].msg_hdr.msg_namelen = sizeof From[i];
        Headers[i].msg_hdr.msg_iov = &Io[i];
        Headers[i].msg_hdr.msg_iovlen = 1;
    }
    int got;
    do
        got = recvmmsg(socket, Headers.data(), unsigned(Headers.size()), MSG_DONTWAIT, nullptr);
    while (got < 0 && errno == EINTR);
    // An error, such as nothing waiting, counts as no datagrams.
    return got > 0 ? size_t(got) : 0;
}

DatagramsIn::Datagram DatagramsIn::operator[](size_t i) const
{
    const sockaddr_in& from = From[i];
    // A source that is not IPv4 (none reaches an IPv4 socket) reads as address 0, port 0.
    const bool ipv4 = Headers[i].msg_hdr.msg_namelen >= sizeof from && from.sin_family == AF_INET;
    return {Buffers.data() + i * Stride, Headers[i].msg_len, ipv4 ? uint32_t(from.sin_addr.s_addr) : 0u,
            ipv4 ? ntohs(from.sin_port) : uint16_t(0)};
}

DatagramsOut::DatagramsOut(size_t count, size_t size)
    : Stride(size), Buffers(count * size), To(count), Io(count), Headers(count)
{ }

void DatagramsOut::Add(uint32_t address, uint16_t port, const uint8_t* data, size_t size)
{
    if (size > Stride)
        return;
    if (Queued == Headers.size())
        Flush();
    const size_t i = Queued++;
    uint8_t* buffer = Buffers.data() + i * Stride;
    std::memcpy(buffer, data, size);
    To[i] = {};
    To[i].sin_family = AF_INET;
    To[i].sin_addr.s_addr = address;
    To[i].sin_port = htons(port);
    Io[i] = {buffer, size};
    Headers[i] = {};
    Headers[i].msg_hdr.msg_name = &To[i];
    Headers[i].msg_hdr.msg_namelen = sizeof To[i];
    Headers[i].msg_hdr.msg_iov = &Io[i];
    Headers[i].msg_hdr.msg_iovlen = 1;
}

void DatagramsOut::Flush()
{
    // A datagram the socket refuses (a full buffer, an unreachable address) is passed over, so that
    // one refusal does not hold back those after it.
    for (size_t at = 0; at < Queued && Socket >= 0;) {
        // sendmmsg stops at a refused datagram and returns how many went before it. With 5 queued
        // and the third refused, it returns 2, then -1, which moves at from 2 to 3, and the last
        // two still go.
        const int sent = sendmmsg(Socket, Headers.data() + at, unsigned(Queued - at), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        at += sent > 0 ? size_t(sent) : 1;
    }
    Queued = 0;
}

}  // namespace platform::net
