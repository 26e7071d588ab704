/*
 * Turns the transport's callbacks into fields a test can wait on. Each handler stores what it is
 * told in its log under that log's lock and wakes the waiters, and the test reads it through a
 * condition checked under the same lock. A Session comes first, hosting and waiting until its
 * local player exists; ConnectOnce then joins a client to it and gives back the outcome. Code that
 * reads a log outside a wait takes the lock itself, as ConnectOnce does.
 */
#pragma once
// A session over loopback for the transport's tests: a server and clients whose handlers record what
// they saw, with bounded waits for a condition on it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/net_session.h"

namespace net_test {

using namespace platform::net;

const Guid App = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Guid OtherApp = {9, 9, 9};

// Everything the handlers saw, with a bounded wait for a condition on it.
struct Recorder {
    std::mutex Lock;
    std::condition_variable Changed;
    // The condition runs with Lock held, so it reads the fields directly and must not call Note or
    // WaitFor, which would lock the same mutex again. False means it still did not hold at the
    // limit.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> hold(Lock);
        return Changed.wait_for(hold, limit, done);
    }
    template <class F> void Note(F f)
    {
        {
            std::lock_guard<std::mutex> hold(Lock);
            f();
        }
        // Called once the lock is released, so a waiter can take it at once; all are woken, since
        // each may wait for a different condition.
        Changed.notify_all();
    }
};

struct ServerLog : ServerHandler, Recorder {
    std::vector<std::string> ConnectData;
    std::vector<std::string> Addresses;
    std::vector<PlayerId> Created, Destroyed;
    // 0 until the local player is created, which Session's constructor waits for.
    PlayerId LocalId = 0;
    std::vector<std::pair<PlayerId, std::string>> Received;
    bool Accept = true;

    bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override
    {
        bool accept = false;
        Note([&] {
            ConnectData.emplace_back(reinterpret_cast<const char*>(data), size);
            Addresses.push_back(address);
            accept = Accept;
        });
        // A marker that has to travel through the server: CreatePlayer lists a remote player only
        // when 7 comes back with it, so a lost context shows as a missing player.
        context = 7;
        return accept;
    }
    void CreatePlayer(PlayerId player, uint32_t context, bool local) override
    {
        Note([&] {
            if (local)
                LocalId = player;
            else if (context == 7)
                Created.push_back(player);
        });
    }
    void DestroyPlayer(PlayerId player, uint32_t) override
    {
        Note([&] { Destroyed.push_back(player); });
    }
    void Receive(PlayerId from, const uint8_t* data, size_t size) override
    {
        Note([&] { Received.emplace_back(from, std::string(reinterpret_cast<const char*>(data), size)); });
    }
};

struct ClientLog : ClientHandler, Recorder {
    std::vector<result::Code> Completions;
    std::vector<std::string> Received;
    std::vector<AppDesc> Answers;
    std::vector<Address> AnswerFrom;
    int Terminated = 0;

    void ConnectComplete(result::Code code) override
    {
        Note([&] { Completions.push_back(code); });
    }
    void EnumResponse(const AppDesc& desc, const Address& host, uint32_t) override
    {
        Note([&] {
            Answers.push_back(desc);
            AnswerFrom.push_back(host);
        });
    }
    void Receive(const uint8_t* data, size_t size) override
    {
        Note([&] { Received.emplace_back(reinterpret_cast<const char*>(data), size); });
    }
    void TerminateSession() override
    {
        Note([&] { ++Terminated; });
    }
};

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Session {
    // Declared before Host and so destroyed after it, since the server is given a pointer to this
    // log.
    ServerLog Log;
    Server Host;
    explicit Session(uint32_t maxPlayers = 0, const std::string& password = "",
                     std::shared_ptr<const platform::crypto::SigningKey> key = nullptr)
    {
        HostConfig config;
        config.Key = std::move(key);
        config.Application = App;
        config.BindHost = "127.0.0.1";
        config.AnyPort = true;
        config.MaxPlayers = maxPlayers;
        config.Password = password;
        config.SessionName = "loop";
        EXPECT_EQ(Host.Host(config, &Log), 0);
        EXPECT_TRUE(Log.WaitFor([&] { return Log.LocalId != 0; }));
    }
    Address Where() const { return {"127.0.0.1", Host.Port()}; }
};

// The log must hold no completion yet, as an old one would end the wait at once. When none comes
// within the limit, the result is -1 beside the failed expectation.
inline result::Code ConnectOnce(Client& client, ClientLog& log, const Session& s, const Guid& app,
                                const std::string& pw, const std::string& data)
{
    EXPECT_TRUE(client.Connect(app, Guid{}, s.Where(), pw, Bytes(data), data.size()));
    EXPECT_TRUE(log.WaitFor([&] { return !log.Completions.empty(); }));
    std::lock_guard<std::mutex> hold(log.Lock);
    return log.Completions.empty() ? -1 : log.Completions.back();
}

}  // namespace net_test
