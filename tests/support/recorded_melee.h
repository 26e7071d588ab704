#pragma once
// A network battle of this process over 127.0.0.1 for the tests that follow a client's copy of it: a
// dedicated server with clients that record what they receive, the data set's melee team, a frame of
// every session, and a client's program rebuilt from its recording. One process holds a single script
// world, so the server's battle runs first and each client's copy after it, fed its recording frame by
// frame. Only suites that link the game's network code and the tactical fixtures include this.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "game/network/client.h"
#include "game/network/server.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/loopback_server.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/data_set_ai.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/fleet_fixture.h"

namespace ulvax::test {

constexpr float MeleeFrame = 1.0f / 30.0f;

class RecordedMelee : public FleetTest {
protected:
    // The scratch folder's name.
    explicit RecordedMelee(const char* scratch) : Scratch(scratch) { }

    void SetUp() override
    {
        ASSERT_TRUE(tactical_test::LoadDataSetAI());
        Saved = Settings;
        UseLoopbackHostSettings();
        Settings.Misc_GameName[0] = 0;
        Dir = ScratchDir(Scratch).string() + "/";
        NetFlow = NetFlowHooks{};
        // The server's requests act on the server's battle; a client hands its messages to its own.
        NetFlow.BattleScene = [this]() -> TScene* { return ServerTurn ? Scene.get() : ClientScene; };
        NetFlow.JoinBattle = [](GClient&) { return true; };
    }
    void TearDown() override
    {
        NetGame = nullptr;
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }

    // One frame of every session (the server's battle is stepped by the caller); the server's battle
    // is the one its requests see meanwhile.
    void Frame(GServer& server, std::initializer_list<GClient*> clients)
    {
        ServerTurn = true;
        server.Update(MeleeFrame);
        server.FlushBatches();
        ServerTurn = false;
        for (GClient* c : clients)
            c->Update(MeleeFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // A client of the player's name connected to the server, recording what it receives into the file.
    static std::unique_ptr<GClient> RecordingClient(GServer& server, const char* identifier, const char* name,
                                                    const std::string& record)
    {
        auto client = std::make_unique<GClient>();
        client->Identifier = identifier;
        if (!client->Init())
            return nullptr;
        std::strcpy(Settings.Multiplay_PlayerName, name);
        if (!client->Connect(-1, "", "127.0.0.1", server.Net.Port()))
            return nullptr;
        client->RecordState = Recording;
        client->RecordName = record;
        return client;
    }

    // Frames until the server and every client know every client's player by his name. A slot is
    // there from the admission on; the name comes with the player's own message after it, which the
    // server takes before any request of his, but not necessarily before a request the test makes
    // for him: on a loaded machine it came after the battle began, and his ships were named without
    // it (".A" for "Oren.A").
    bool JoinAll(GServer& server, std::initializer_list<GClient*> clients)
    {
        auto known = [](const PlayerSlot* slot, const GClient& c) {
            return slot && c.Own.Name[0] && std::strcmp(slot->Name, c.Own.Name) == 0;
        };
        auto joined = [&] {
            for (GClient* c : clients)
                if (!known(server.FindPlayer(c->Own.PlayerId), *c))
                    return false;
            for (GClient* c : clients)
                for (GClient* other : clients)
                    if (!known(c->FindPlayer(other->Own.PlayerId), *other))
                        return false;
            return true;
        };
        for (int i = 0; i < 2500 && !joined(); ++i)
            Frame(server, clients);
        return joined();
    }

    // Frames until every client has entered the battle.
    bool EnterBattle(GServer& server, std::initializer_list<GClient*> clients)
    {
        auto entered = [&] {
            for (GClient* c : clients)
                if (!c->InBattle)
                    return false;
            return true;
        };
        for (int i = 0; i < 2500 && !entered(); ++i)
            Frame(server, clients);
        return entered();
    }

    // The individual team of the data set's melee: its duelling fits and the skiff, four ships a
    // captain, spawned between the radii.
    static void MeleeTeam(TeamDesc& t, float spawnMin, float spawnMax)
    {
        t.Number = 1;
        t.Individual = 1;
        t.MaxShipsPerPlayer = 4;
        t.ShipTypeCount = 3;
        t.ShipTypes[0] = 8;  // the duelling lancer
        t.ShipTypes[1] = 9;
        t.ShipTypes[2] = 4;  // the skiff
        t.CommandPanel = 1;
        t.SpawnMinRadius = spawnMin;
        t.SpawnMaxRadius = spawnMax;
    }

    // What the last frames sent may still be on its way: a result code sent after it marks the end of
    // the battle's messages, as the transport delivers reliable messages in order. The clients take
    // what arrives without their clocks moving, so that it is recorded at the last frame whatever the
    // wait took; then they stop recording.
    bool EndRecordings(GServer& server, std::initializer_list<GClient*> clients)
    {
        constexpr int Marker = 77;
        ServerTurn = false;
        server.SendResult(0, Marker);
        server.FlushBatches();
        auto arrived = [&] {
            for (GClient* c : clients)
                if (c->LastResult != Marker)
                    return false;
            return true;
        };
        for (int i = 0; i < 20000 && !arrived(); ++i) {
            for (GClient* c : clients)
                c->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (GClient* c : clients)
            c->RecordState = RecordOff;
        return arrived();
    }

    // A client's program from nothing: a fresh battle (the fixture's scene) and a session that plays
    // the recording into it.
    std::unique_ptr<GClient> ReplayClient(const std::string& record)
    {
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        Scene->Create(nullptr, Device, false);
        ClientScene = Scene.get();
        ServerTurn = false;
        auto replay = std::make_unique<GClient>();
        replay->Identifier = "REPLAY";
        if (!replay->Init() || !replay->Replay(record.c_str()))
            return nullptr;
        return replay;
    }

    const char* Scratch;
    SettingsRecord Saved{};
    std::string Dir;
    bool ServerTurn = true;
    TScene* ClientScene = nullptr;
};

}  // namespace ulvax::test
