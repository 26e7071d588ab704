#pragma once
// A UDP relay on loopback that delays every datagram by a fixed time each way: a player that far
// away from a server on this machine. Each client source gets an upstream socket of its own (its own
// port, on the relay's address: 127.0.0.1 unless another loopback address is given), as a router's
// address translation would. Its thread stops when the relay is destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <queue>
#include <thread>
#include <tuple>
#include <vector>

namespace ulvax::test {

class DelayRelay {
public:
    DelayRelay(uint16_t serverPort, std::chrono::milliseconds oneWay, const char* address = "127.0.0.1") : Delay(oneWay)
    {
        inet_pton(AF_INET, address, &Own);
        Server.sin_family = AF_INET;
        Server.sin_port = htons(serverPort);
        Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Listen = Bind(htonl(INADDR_LOOPBACK));
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(Listen, reinterpret_cast<sockaddr*>(&a), &n);
        ListenPort = ntohs(a.sin_port);
        Thread = std::thread([this] { Run(); });
    }
    ~DelayRelay()
    {
        Stop = true;
        Thread.join();
        close(Listen);
        for (auto& [from, up] : Upstream)
            close(up);
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;
    // Where clients send to reach the server through the relay.
    uint16_t Port() const { return ListenPort; }

private:
    using Clock = std::chrono::steady_clock;
    struct Due {
        Clock::time_point At;
        uint64_t Order;
        int Socket;
        sockaddr_in To;
        std::vector<uint8_t> Bytes;
        bool operator>(const Due& o) const { return std::tie(At, Order) > std::tie(o.At, o.Order); }
    };
    static int Bind(in_addr_t address)
    {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = address;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return s;
    }
    static uint64_t Key(const sockaddr_in& a) { return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port; }
    void Queue(int socket, const sockaddr_in& to, const uint8_t* data, size_t size)
    {
        Pending.push(Due{Clock::now() + Delay, Order++, socket, to, std::vector<uint8_t>(data, data + size)});
    }
    void Run()
    {
        std::vector<uint8_t> buffer(65536);
        while (!Stop) {
            std::vector<pollfd> fds{{Listen, POLLIN, 0}};
            for (auto& [from, up] : Upstream)
                fds.push_back({up, POLLIN, 0});
            int wait = 20;
            if (!Pending.empty())
                wait = int(std::clamp<int64_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Pending.top().At - Clock::now()).count(), 0,
                    20));
            poll(fds.data(), fds.size(), wait);
            for (;;) {  // from clients, towards the server
                sockaddr_in from{};
                socklen_t n = sizeof from;
                const ssize_t got =
                    recvfrom(Listen, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
                if (got < 0)
                    break;
                auto up = Upstream.find(Key(from));
                if (up == Upstream.end()) {
                    up = Upstream.emplace(Key(from), Bind(Own.s_addr)).first;
                    Back[up->second] = from;
                }
                Queue(up->second, Server, buffer.data(), size_t(got));
            }
            for (auto& [up, client] : Back)  // from the server, back to its client
                for (;;) {
                    const ssize_t got = recv(up, buffer.data(), buffer.size(), 0);
                    if (got < 0)
                        break;
                    Queue(Listen, client, buffer.data(), size_t(got));
                }
            while (!Pending.empty() && Pending.top().At <= Clock::now()) {
                const Due& d = Pending.top();
                sendto(d.Socket, d.Bytes.data(), d.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.To),
                       sizeof d.To);
                Pending.pop();
            }
        }
    }

    std::chrono::milliseconds Delay;
    in_addr Own{};  // where the upstream sockets are bound
    sockaddr_in Server{};
    int Listen = -1;
    uint16_t ListenPort = 0;
    std::map<uint64_t, int> Upstream;  // client source -> upstream socket
    std::map<int, sockaddr_in> Back;  // upstream socket -> client source
    std::priority_queue<Due, std::vector<Due>, std::greater<>> Pending;
    uint64_t Order = 0;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

}  // namespace ulvax::test
