#pragma once
// Shared set-up of the session tests: a server and clients in this process over 127.0.0.1, frames
// pumped until a condition holds (bounded: the loop gives up by itself), the settings restored and
// the game-flow hooks recorded. The server stamps what it receives with the fixture's clock, which
// the frames step (0.02 s each): its budgets and cool-downs run on the game's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/settings.h"
#include "game/network/client.h"
#include "game/network/server.h"
#include "support/loopback_server.h"
#include "support/test_paths.h"

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        Settings.Misc_GameName[0] = 0;
        std::strcpy(Settings.Multiplay_HostName, "Loop Host");
        std::strcpy(Settings.Multiplay_HostDescr, "a server on this machine");
        Texts.clear();
        Chat.clear();
        NetFlow = NetFlowHooks{};
        NetFlow.PostText = [this](const char* text) { Texts.push_back(text); };
        NetFlow.ChatLine = [this](uint32_t player, const char* line) { Chat.emplace_back(player, line); };
        Dir = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()).string() + "/";
    }
    void TearDown() override
    {
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }

    std::unique_ptr<GServer> StartServer(bool dedicated = false)
    {
        auto s = std::make_unique<GServer>();
        s->ReceiveClock = [] { return Clock.load(); };
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(*s, Dir + "bans.dat", dedicated));
        return s;
    }

    std::unique_ptr<GClient> NewClient(const char* identifier)
    {
        auto c = std::make_unique<GClient>();
        c->Identifier = identifier;
        c->BroadcastTargets = {"127.0.0.1"};
        EXPECT_TRUE(c->Init());
        return c;
    }

    // Connects to the server directly; true once the client holds its own named slot.
    bool Join(GClient& c, GServer& s, const char* name, const char* password = "")
    {
        std::strcpy(Settings.Multiplay_PlayerName, name);
        EXPECT_TRUE(c.Connect(-1, password, "127.0.0.1", s.Net.Port()));
        return Pump({&s, &c}, [&] {
            const PlayerSlot* own = c.FindPlayer(c.Own.PlayerId);
            return own && std::strcmp(own->Name, name) == 0;
        });
    }

    // Runs frames of every session until done() holds; false when it never did.
    static bool Pump(std::initializer_list<GNetBase*> sessions, const std::function<bool()>& done, int frames = 2500)
    {
        for (int i = 0; i < frames; ++i) {
            Tick();
            for (GNetBase* s : sessions) {
                s->Update(0.02f);
                // As the game state does after the frame's simulation.
                if (s->IsServerSession())
                    s->FlushBatches();
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    static void Frames(std::initializer_list<GNetBase*> sessions, int n)
    {
        Pump(
            sessions, [] { return false; }, n);
    }

    // One frame of the fixture's clock.
    static void Tick() { Clock = Clock.load() + 0.02; }

    bool HasText(const std::string& text) const
    {
        for (const std::string& t : Texts)
            if (t == text)
                return true;
        return false;
    }

    SettingsRecord Saved{};
    std::vector<std::string> Texts;
    std::vector<std::pair<uint32_t, std::string>> Chat;
    std::string Dir;
    // The servers' receive clock (one for the suite: it only moves on).
    static inline std::atomic<double> Clock{100.0};
};
