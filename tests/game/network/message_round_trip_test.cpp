// Messages written by their real senders and read back by their real readers. Each battle order or
// replicated change is made on the server's ship, whose setter writes the message; the ship's values
// are then put back to what the client's copy held, the message is applied as a client applies it,
// and every value the message carries must be the server's again, without the client sending anything
// back. The session's own messages go between a server and a client over loopback the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "basic/math/random.h"
#include "game/network/battle_messages.h"
#include "game/network/net_base.h"
#include "game/network/replication.h"
#include "game/network/ship_commands.h"
#include "net_fixture.h"
#include "script/core/script.h"
#include "script/script_fixture.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/data_set_ai.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fake_session.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/script/movement_functions.h"
#include "tactical/script/ship_functions.h"
#include "tactical/ship/energy_system.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"
#include "tactical/warnings/warning_functions.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"
#include "universe/entities/battle_space.h"

namespace {

// ---- battle messages ---------------------------------------------------------------------------------

class BattleRoundTrip : public TacticalTest {
protected:
    void SetUp() override
    {
        S = ModelessShip(NewUShip(1, 0, true));
        T = ModelessShip(NewUShip(1, 1, true));
        ASSERT_NE(S->Devices.First, nullptr);
        for (TDevice* d = S->Devices.First; d && !Weapon; d = d->Next)
            Weapon = d->AsWeapon();
        ASSERT_NE(Weapon, nullptr);
        Device = S->Devices.First;
        // 31: a script's warning; 34: a squadron with no craft left.
        for (int32_t id : {31, 34}) {
            WarningDef& w = U->Warnings[id];
            w.Id = id;
            w.IsSet = 1;
            w.Group = 7;
            w.Priority = 5;
            w.Duration = 4.0f;
            w.Interval = 6.0f;
        }
        S->SyncWarningQueue();
        ASSERT_NE(S->Warnings, nullptr);
        RegisterWarningFunctions();
        RegisterShipFunctions();
        RegisterMovementFunctions();
        TCommand::LoadDefinitions();
        Context.SetVar("s", cScriptObject::IdValue(S));
    }

    void ClearClosings()
    {
        S->State.ClosingCount = 0;
        S->State.Closings[0] = ClosingRule{};
    }

    void TearDown() override { TCommand::FreeDefinitions(); }

    // A warning of S's queue as the messages carry it: whether it is there, its time and its age.
    std::string WarningSeen(int32_t id = 31) const
    {
        const WarningEntry* e = S->Warnings->Find(id);
        return e ? "on " + Num(e->Time) + " " + Num(e->Age) : "none";
    }

    // The client's way with a message from the server: orders first, then replication, then the
    // battle's other messages. True when one of them took it.
    bool ClientApplies(const std::vector<uint8_t>& m)
    {
        const CommandOutcome order = ApplyShipCommand(Scene.get(), m.data(), m.size(), CommandSender{});
        if (order != CommandOutcome::NotCommand)
            return order == CommandOutcome::Applied;
        const ReplicaOutcome replica = ApplyReplication(Scene.get(), Net, m.data(), m.size());
        if (replica != ReplicaOutcome::NotReplication)
            return replica == ReplicaOutcome::Applied;
        return ApplyBattleMessage(Scene.get(), m.data(), m.size());
    }

    static std::string Num(float v)
    {
        std::ostringstream out;
        out << std::setprecision(9) << v;
        return out.str();
    }
    static std::string Vec(const Vec3& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); }

    TShip* S = nullptr;  // the ship the messages are about
    TShip* T = nullptr;  // another ship, as a target
    TWeapon* Weapon = nullptr;  // S's first weapon
    TDevice* Device = nullptr;  // S's first device
    GNetBase Net;
    ScriptArgs Context;  // "s" names S for the battle's script functions
};

TEST_F(BattleRoundTrip, EachKindWrittenByTheServersSetterIsReadBackByTheClientFieldForField)
{
    struct Case {
        uint16_t Type;
        size_t Size;
        std::function<void()> Reset;  // the client copy's values before the message (and the server's
            // before the change, so that the setter has a change to send)
        std::function<void()> Write;  // the server's change
        std::function<std::string()> Read;  // every value the message carries
    };
    const Case cases[] = {
        {3008, 6, [&] { S->Energy.AutoConsType[2] = 0; }, [&] { S->SetAutoConsType(2, true, false); },
         [&] { return std::to_string(S->Energy.AutoConsType[2]); }},
        {3010, 6, [&] { S->Energy.ConsumptionType[3] = ConsumeNoReserve; },
         [&] { S->SetConsumptionType(3, ConsumeFullReserve, false); },
         [&] { return std::to_string(S->Energy.ConsumptionType[3]); }},
        {3020, 8, [&] { S->SpeedFactor = 1.0f; }, [&] { S->SetSpeedFactor(0.625f, false); },
         [&] { return Num(S->SpeedFactor); }},
        {3030, 8, [&] { ClearClosings(); }, [&] { S->CloseShip(T, 3, 2, false); },
         [&] {
             const ClosingRule& c = S->State.Closings[0];
             return std::to_string(S->State.ClosingCount) + " " + std::to_string(NetNumber(c.Ship)) + " " +
                    std::to_string(c.Range) + " " + std::to_string(c.Mode);
         }},
        {3040, 16, [&] { ClearClosings(); },
         [&] {
             S->MoveTo({120.5f, -40.25f, 7.75f}, false);
         },
         [&] {
             const ClosingRule& c = S->State.Closings[0];
             return std::to_string(S->State.ClosingCount) + " " + std::to_string(c.Mode) + " " + Vec(c.AbsPos);
         }},
        {3050, 4,
         [&] {
             S->State.ClosingCount = 1;
             S->State.Closings[0].Mode = 5;
         },
         [&] { S->ResetMotion(false); }, [&] { return std::to_string(S->State.ClosingCount); }},
        {3060, 5,
         [&] {
             Device->Enabled = 1;
             Device->UDev->Active = 0;
         },
         [&] { Device->SetActive(true, false); }, [&] { return std::to_string(Device->UDev->Active); }},
        {3062, 5, [&] { Device->Enabled = 1; }, [&] { Device->SetEnabled(false, false); },
         [&] { return std::to_string(Device->Enabled); }},
        {3070, 6, [&] { Device->Targeted[50] = 0; }, [&] { Device->SetTargeted(50, true, false); },
         [&] { return std::to_string(Device->Targeted[50]); }},
        {3080, 5, [&] { Device->UDev->RepairPriority = 1; }, [&] { Device->SetRepairPriority(3, false); },
         [&] { return std::to_string(Device->UDev->RepairPriority); }},
        {3090, 6,
         [&] {
             Weapon->Enabled = 1;
             Weapon->SetActive(true, false);
             Weapon->Target = Weapon->EngagedTarget = nullptr;
         },
         [&] { Weapon->SetTarget(T, false); },
         [&] {
             return std::to_string(NetNumber(Weapon->Target)) + " " + std::to_string(NetNumber(Weapon->EngagedTarget));
         }},
        // A HUD order to close on a ship with the ship's group 2.
        {3110, 39,
         [&] {
             S->PlayerCommand = nullptr;
             S->PlayerCommandGroup = nullptr;
             S->SetVar("commandTarget", 0.0f);
         },
         [&] {
             TCommand* close = TCommand::FindByName("Close");
             ASSERT_NE(close, nullptr);
             close->Apply(S, T, Scene->CreateGroup(0, 2), false, false);
         },
         [&] {
             float target = 0.0f;
             S->GetVar("commandTarget", target);
             const TGroup* g = S->PlayerCommandGroup;
             return std::string(S->PlayerCommand ? S->PlayerCommand->Name() : "none") + " " +
                    std::to_string(NetNumber(cScriptObject::FromValue(target))) + " " +
                    (g ? std::to_string(g->RaceIndex) + "/" + std::to_string(g->GroupIndex) : "no group");
         }},
        {3111, 6, [&] { S->PlayerCommandBehaviour = 0; }, [&] { S->SetCommandBehaviour(0x8102, false); },
         [&] { return std::to_string(S->PlayerCommandBehaviour); }},
        {3120, 6, [&] { S->Forbid[1] = 0; }, [&] { S->SetForbidFlag(1, true, false); },
         [&] { return std::to_string(S->Forbid[1]); }},
        {1076, 55, [&] { S->UShipPtr->EntityName.Key = "Test"; }, [&] { S->SetName("Kestrel of the Long Reach"); },
         [&] { return S->UShipPtr->EntityName.Key; }},
        {1110, 5,
         [&] {
             S->UShipPtr->Behaviour = 0;
             S->CanDetect = 1;
         },
         [&] { S->SetBehaviour(1); },
         [&] { return std::to_string(S->UShipPtr->Behaviour) + " " + std::to_string(S->CanDetect); }},
        {1130, 8, [&] { S->Energy.FullCap = 1.0f; }, [&] { S->SetEnergyLevel(0.375f); },
         [&] { return Num(S->Energy.FullCap); }},
        {1160, 8, [&] { S->UShipPtr->HullDamage = 0.0f; },
         [&] {
             S->SetDamage(37.5f);
             S->DamageChanged = 1;
             RefreshShipState(S);
         },
         [&] { return Num(S->UShipPtr->HullDamage); }},
        {1228, 5,
         [&] {
             S->Detected[3] = S->Identified[3] = 0;
             S->Scanned[3] = 0;
         },
         [&] { S->RevealToRace(3); },
         [&] {
             return std::to_string(S->Detected[3]) + " " + std::to_string(S->Identified[3]) + " " +
                    std::to_string(S->Scanned[3]);
         }},
        {1120, 29,
         [&] {
             S->State.Drifting = 0;
             S->UShipPtr->ConstVel = {};
             for (float& r : S->UShipPtr->ConstRot)
                 r = 0.0f;
         },
         [&] { S->SetDrifting(true); },
         [&] {
             const UShip& u = *S->UShipPtr;
             return std::to_string(S->State.Drifting) + " " + Vec(u.ConstVel) + " " +
                    Vec({u.ConstRot[0], u.ConstRot[1], u.ConstRot[2]});
         }},
        {1224, 5, [&] { S->FlakTargets = 0; }, [&] { script_test::Eval("setFlakTargets(s, 3)", &Context); },
         [&] { return std::to_string(S->FlakTargets); }},
        // A script's warnings: raised, ended and deleted.
        {1380, 8, [&] { S->Warnings->Remove(31); }, [&] { script_test::Eval("tSetWarning(s, 31)", &Context); },
         [&] { return WarningSeen(); }},
        {1381, 8,
         [&] {
             S->Warnings->Remove(31);
             S->Warnings->Raise(31, nullptr);
         },
         [&] { script_test::Eval("tClearWarning(s, 31)", &Context); }, [&] { return WarningSeen(); }},
        {1382, 8,
         [&] {
             S->Warnings->Remove(31);
             S->Warnings->Raise(31, nullptr);
         },
         [&] { script_test::Eval("tDeleteWarning(s, 31)", &Context); }, [&] { return WarningSeen(); }},
        // A script puts the ship somewhere else: its place and its angles.
        {1112, 28, [&] { S->SetPosition({}, {}); },
         [&] { script_test::Eval("putShip(s, 1500.5, -220.25, 64, 0.5, -0.25, 1.125)", &Context); },
         [&] {
             const UShip& u = *S->UShipPtr;
             return Vec(S->Position()) + " " + Vec({u.Orientation[0], u.Orientation[1], u.Orientation[2]});
         }},
        // The motion state a client's copy takes: the flight path's point, and the position and angle
        // movers, which the client shifts back to where it showed them and closes the gap to over the
        // correction time (the server's values are where the gap closes).
        {1211, 191,
         [&] {
             S->State.Drifting = 0;  // a drifting ship's motion goes as 1121
             S->SetPosition({}, {});
             S->CorrectionTime = 0.0f;
             for (Vec3& v : S->CorrectionVel)
                 v = {};
         },
         [&] {
             S->SetPosition({300.5f, -40.25f, 25.0f}, {0.25f, -0.5f, 0.75f});
             SendShipMotion(S, 0);
         },
         [&] {
             const float t = S->CorrectionTime;
             return Vec(S->AttPos.Position) + " " + Vec(S->MvPos.Pos + S->CorrectionVel[0] * t) + " " +
                    Vec(S->MvRotOrg.Pos + S->CorrectionVel[1] * t) + " " + Num(S->RotOrgZ);
         }},
        // A device shut down for want of energy; a launcher whose squadron is spent.
        {1172, 4, [&] { Device->EnergyOff = 0; }, [&] { Device->NoteEnergyShutdown(); },
         [&] { return std::to_string(Device->EnergyOff); }},
        {1174, 4, [&] { S->Warnings->Remove(34); }, [&] { Weapon->WarnSquadronEmpty(); },
         [&] { return WarningSeen(34); }},
        // The docking guides opened for a ship coming in: the dock's guide opens, the breach's stays shut.
        {1191, 4,
         [&] {
             if (S->GuideCount == 0) {
                 S->AddAttachPoint(GuideDock, {10.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f});
                 S->AddAttachPoint(GuideBreach, {0.0f, 10.0f, 0.0f}, {0.0f, 100.0f, 0.0f});
             }
             for (int32_t i = 0; i < S->GuideCount; ++i)
                 S->Guides[i].Open = 0;
         },
         [&] { S->ShowAttachPointEffects(); },
         [&] {
             std::string open;
             for (int32_t i = 0; i < S->GuideCount; ++i)
                 open += std::to_string(S->Guides[i].Open);
             return open;
         }},
        // A device handed to another ship, and back before the next case.
        {3055, 6, [&] { Device->SetParent(S); }, [&] { Device->SetParent(T); },
         [&] { return std::to_string(NetNumber(Device->Ship)) + " " + std::to_string(T->Devices.Contains(Device)); }},
        // The ship's end, last: its final burn.
        {1190, 8,
         [&] {
             S->State.Condition = 0;
             S->Destroyed = 0;
             S->FinalDur = 0.0f;
         },
         [&] { S->StartExplosion(2.5f); },
         [&] {
             return std::to_string(S->State.Condition) + " " + std::to_string(S->Destroyed) + " " + Num(S->FinalDur);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        c.Reset();
        const std::string before = c.Read();
        std::vector<uint8_t> m;
        {
            FakeSession server(true);
            c.Write();
            const std::vector<SentMessage> sent = server.OfType(c.Type);
            ASSERT_FALSE(sent.empty()) << "the setter wrote no message";
            m = sent.back().Bytes;
        }
        EXPECT_EQ(m.size(), c.Size);
        const std::string written = c.Read();
        ASSERT_NE(written, before) << "the server's change changed nothing";
        c.Reset();
        ASSERT_EQ(c.Read(), before);
        FakeSession client(false);
        EXPECT_TRUE(ClientApplies(m));
        EXPECT_EQ(c.Read(), written);
        EXPECT_TRUE(client.Sent.empty()) << "the client sent " << client.Sent.front().Type();
    }
}

// The group keys of a client's HUD: the client stores the group and asks the server for the same; the
// server's group then holds the same ships in the same order. A group of another race is refused.
TEST_F(BattleRoundTrip, AGroupAClientStoresIsTheServersGroupOfTheSameShipsInOrder)
{
    TShip* second = ModelessShip(NewUShip(1, 0, true));
    // A ship whose number went past 16 bits: the messages carry its low 16 bits.
    second->AssignObjectId(0x10123);
    TShip* const ships[] = {second, S};
    auto seen = [&] {
        const TGroup* g = Scene->Groups[0][2];
        if (!g)
            return std::string("none");
        std::string out;
        for (void* item : PtrItems{g->Ships})
            out += std::to_string(NetNumber(static_cast<TShip*>(item))) + " ";
        return out;
    };
    std::vector<uint8_t> m;
    {
        FakeSession client(false);
        ASSERT_NE(StoreShipsAsGroup(Scene.get(), 0, 2, ships, 2), nullptr);
        const std::vector<SentMessage> sent = client.OfType(2060);
        ASSERT_EQ(sent.size(), 1u);
        m = sent[0].Bytes;
    }
    EXPECT_EQ(m.size(), GroupMessageSize);
    const std::string written = seen();
    ASSERT_EQ(written, std::to_string(NetNumber(second)) + " " + std::to_string(NetNumber(S)) + " ");

    FakeSession server(true);
    ASSERT_NE(Scene->CreateGroup(0, 2), nullptr);
    const std::string empty = seen();
    ASSERT_NE(empty, written);
    EXPECT_FALSE(ApplyGroupMessage(Scene.get(), m.data(), m.size(), 1)) << "a player of race 1";
    EXPECT_EQ(seen(), empty);
    EXPECT_TRUE(ApplyGroupMessage(Scene.get(), m.data(), m.size(), 0));
    EXPECT_EQ(seen(), written);
}

// The battle's messages about ships with their models: a micro jump.
class FleetRoundTrip : public FleetTest {
protected:
    // Applies a battle message from the server as a client does; true when taken.
    bool ClientApplies(const std::vector<uint8_t>& m)
    {
        FakeSession client(false);
        const bool taken = ApplyBattleMessage(Scene.get(), m.data(), m.size());
        EXPECT_TRUE(client.Sent.empty());
        return taken;
    }
    // The last message of the type a server sent while the change ran.
    static std::vector<uint8_t> Written(uint16_t type, const std::function<void()>& change)
    {
        FakeSession server(true);
        change();
        const std::vector<SentMessage> sent = server.OfType(type);
        return sent.empty() ? std::vector<uint8_t>{} : sent.back().Bytes;
    }
};

TEST_F(FleetRoundTrip, AMicroJumpIsReadBackWhereTheServerLeftTheShip)
{
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->CanJump = 1;

    // 1221: the ship arrives where the server's jumped to.
    const Vec3 start = s->Position();
    const std::vector<uint8_t> m = Written(1221, [&] {
        ASSERT_TRUE(s->StartJump(start + Vec3{2500.0f, -300.0f, 40.0f}));
    });
    ASSERT_EQ(m.size(), 16u);
    const Vec3 arrived = s->Position();
    s->SetPosition(start, Vec3{});
    ASSERT_GT(Vec3Distance(s->Position(), arrived), 2000.0f);
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_LT(Vec3Distance(s->Position(), arrived), 1e-2f);
}

// A carrier's craft, launched on the server: its orders are read back by the client's copy.
TEST_F(FleetRoundTrip, ACraftsOrdersAreReadBackByTheClientsCopy)
{
    SeedRandom(5);
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    UShip* u = NewUShip(3, 0, true);
    ASSERT_NE(u->AddDevice(7, 0), nullptr);  // a bay of hornet fighters
    TShip* carrier = Scene->CreateShip(u, false);
    ASSERT_NE(carrier, nullptr);
    TWeapon* bay = nullptr;
    for (TDevice* d = carrier->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
            bay = w;
    ASSERT_NE(bay, nullptr);
    bay->SetAmmo(2);
    TShip* enemy = Ship(1, 2);
    TShip* other = Ship(1, 2);
    ASSERT_TRUE(enemy && other);
    enemy->SetPosition({0, 0, 3000}, {});
    other->SetPosition({0, 2000, 0}, {});
    {
        FakeSession server(true);
        ASSERT_TRUE(bay->LaunchCraft());
    }
    TShot* shot = bay->Shots.Last;
    ASSERT_TRUE(shot && shot->Body);
    TShip* craft = shot->Body;

    // 1272: the craft closes on a ship at a range.
    auto closing = [&] {
        const ClosingRule& c = craft->State.Closings[0];
        return std::to_string(craft->State.ClosingCount) + " " + std::to_string(NetNumber(c.Ship)) + " " +
               std::to_string(c.Range);
    };
    craft->State.ClosingCount = 0;
    std::vector<uint8_t> m = Written(1272, [&] { shot->SetCraftTarget(enemy, 3); });
    ASSERT_EQ(m.size(), 7u);
    std::string written = closing();
    craft->State.ClosingCount = 0;
    ASSERT_NE(closing(), written);
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_EQ(closing(), written);

    // 1273: the craft turns on another ship.
    m = Written(1273, [&] { ASSERT_TRUE(shot->Retarget(other)); });
    ASSERT_EQ(m.size(), 6u);
    ASSERT_EQ(shot->Target, other);
    shot->Target = enemy;
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_EQ(shot->Target, other);

    // 3056: the squadron moves to another carrier of its race.
    UShip* u2 = NewUShip(3, 0, true);
    ASSERT_NE(u2->AddDevice(7, 0), nullptr);
    TShip* second = Scene->CreateShip(u2, false);
    ASSERT_NE(second, nullptr);
    auto transfer = [&] {
        return std::to_string(NetNumber(bay->TransferringTo)) + " " + std::to_string(bay->Mode) + " " +
               std::to_string(NetNumber(bay->Target)) + " " + std::to_string(bay->tfMode);
    };
    const int32_t mode = bay->Mode;
    cScriptObject* const target = bay->Target;
    m = Written(3056, [&] { bay->SetTransferTarget(second, false); });
    ASSERT_EQ(m.size(), 6u);
    written = transfer();
    bay->TransferringTo = nullptr;
    bay->Mode = mode;
    bay->Target = bay->EngagedTarget = target;
    ASSERT_NE(transfer(), written);
    {
        FakeSession client(false);
        EXPECT_EQ(ApplyShipCommand(Scene.get(), m.data(), m.size(), CommandSender{}), CommandOutcome::Applied);
        EXPECT_TRUE(client.Sent.empty());
    }
    EXPECT_EQ(transfer(), written);

    // 1274: the craft, out of its squadron, carries on to a ship as a transport.
    auto finish = [&] {
        return std::to_string(NetNumber(shot->Target)) + " " + std::to_string(shot->WEnd.A) + " " +
               std::to_string(shot->Count);
    };
    const int32_t end = shot->WEnd.A;
    const int32_t count = shot->Count;
    m = Written(1274, [&] { shot->Finish(enemy); });
    ASSERT_EQ(m.size(), 6u);
    written = finish();
    shot->Target = other;
    shot->WEnd.A = end;
    shot->Count = count;
    ASSERT_NE(finish(), written);
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_EQ(finish(), written);
}

// A ship docking at a carrier of the data set, step by step: each step runs on the server's ship, the
// ship and the carrier's guides are then set back to where the client's copy stood, and the client's
// copy, given the step's message, must stand where the server's does.
TEST_F(FleetRoundTrip, EachDockingStepIsReadBackWhereTheServerLeftTheShip)
{
    SeedRandom(3);
    TShip* base = Ship(3, 0);
    TShip* s = Ship(1, 0);
    ASSERT_TRUE(base && s);
    s->SObject::Enabled = true;
    s->SetPosition({-400.0f, 0.0f, 0.0f}, {});
    base->SetPosition({}, {});
    int32_t docks = 0;
    for (int32_t i = 0; i < base->GuideCount; ++i)
        docks += base->Guides[i].Type == GuideDock;
    ASSERT_GE(docks, 2) << "the carrier's model has dock guides to choose among";

    // Where the ship stands in its docking: everything the steps change and their messages carry.
    auto seen = [&] {
        const ShipState& st = s->State;
        const TShip* at = st.DockTarget;
        const bool guided = at && st.DockGuide >= 0 && st.DockGuide < at->GuideCount;
        std::ostringstream out;
        out << std::setprecision(9) << st.Docking << " at " << NetNumber(at) << "/" << st.DockGuide;
        if (guided)
            out << " held " << (at->Guides[st.DockGuide].Ship == s) << " breached "
                << at->Guides[st.DockGuide].Breached;
        auto vec = [&](const Vec3& v) { out << v.x << "," << v.y << "," << v.z; };
        out << " open " << int(st.DockOpen) << " parent " << NetNumber(dynamic_cast<TShip*>(s->SObject::Parent))
            << " enabled " << s->SObject::Enabled << " closings " << st.ClosingCount << " at ";
        vec(s->Position());
        out << " mover ";
        vec(s->MvPos.Pos);
        out << " moving " << s->MvPos.Moving << " to ";
        vec(s->MvPos.TargetPos);
        out << " angles ";
        vec(s->MvRotOrg.Pos);
        int32_t held = 0;
        for (int32_t i = 0; i < base->GuideCount; ++i)
            held += base->Guides[i].Ship != nullptr;
        out << " guides held " << held;
        return out.str();
    };
    // The ship and the carrier's guides as the client's copy holds them before a step.
    struct Copy {
        ShipState State;
        SmoothMover Pos, RotOrg, RotDev;
        FlightPath Path;
        Matrix Local, World;
        SObject* Parent;
        bool Enabled;
        std::vector<ShipGuide> Guides;
    };
    auto copy = [&] {
        return Copy{s->State,
                    s->MvPos,
                    s->MvRotOrg,
                    s->MvRotDev,
                    s->AttPos,
                    s->Local,
                    s->World,
                    s->SObject::Parent,
                    s->SObject::Enabled,
                    std::vector<ShipGuide>(base->Guides, base->Guides + base->GuideCount)};
    };
    auto setBack = [&](const Copy& c) {
        if (s->SObject::Parent != c.Parent)
            s->SObject::SetParent(c.Parent);
        s->State = c.State;
        s->MvPos = c.Pos;
        s->MvRotOrg = c.RotOrg;
        s->MvRotDev = c.RotDev;
        s->AttPos = c.Path;
        s->Local = c.Local;
        s->World = c.World;
        s->SObject::Enabled = c.Enabled;
        std::copy(c.Guides.begin(), c.Guides.end(), base->Guides);
    };
    GNetBase session;
    // The second dock guide: the message's index, not a first guide the client would take anyway.
    int32_t guide = -1;
    for (int32_t i = 0, n = 0; i < base->GuideCount && guide < 0; ++i)
        if (base->Guides[i].Type == GuideDock && n++ == 1)
            guide = i;
    struct Step {
        uint16_t Type;
        size_t Size;
        std::function<void()> Run;
    };
    const Step steps[] = {
        {1290, 7, [&] { s->AttachToPoint(base, guide); }},  // the guide is taken, the approach begins
        {1300, 4, [&] { s->AttachToDockTarget(); }},  // within reach: the ship hangs below the carrier
        {1310, 4, [&] { s->OnArriving(); }},
        {1320, 4, [&] { s->MoveToDockInner(); }},
        {1330, 4, [&] { s->OnDocked(); }},
        {1340, 4, [&] { s->PlayDockEffect(); }},
        {1350, 7, [&] { ASSERT_TRUE(s->DockOut(base, nullptr)); }},  // out again through the same guide
        {1360, 4, [&] { s->MoveToDockOuter(); }},
        {1370, 4, [&] { ASSERT_TRUE(s->Undock()); }},
        // From space: the carrier hands out a free dock guide of its choice and the ship stands at it.
        {1350, 7, [&] { ASSERT_TRUE(s->DockOut(base, nullptr)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Type);
        const Copy before = copy();
        const std::string held = seen();
        const std::vector<uint8_t> m = Written(step.Type, step.Run);
        ASSERT_EQ(m.size(), step.Size);
        const std::string written = seen();
        ASSERT_NE(written, held) << "the step changed nothing";
        setBack(before);
        ASSERT_EQ(seen(), held);
        FakeSession client(false);
        EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
        EXPECT_EQ(seen(), written);
        EXPECT_TRUE(client.Sent.empty());
    }
}

// 1280: a craft that strikes its target ends there: it leaves its shot and the battle. The client's copy
// of the craft is the one the server's launch makes on the client.
TEST_F(FleetRoundTrip, ACraftsStrikeIsReadBackOnTheClientsCopyOfTheCraft)
{
    SeedRandom(5);
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    // The bay turned into a gun that fires its craft as a guided bomb: out along its firing arc, flown
    // as a bomb, striking the ship it reaches.
    WeaponFields& w = U->DeviceTypes[7].Weapon;
    w.Start.A = ShotKind::StartArc;
    w.Travel.A = ShotKind::TravelMecha;
    w.End.A = ShotKind::EndDirect;
    TShip* carrier = nullptr;
    TShip* enemy = nullptr;
    {
        FakeSession server(true);
        UShip* u = NewUShip(3, 0, true);
        ASSERT_NE(u->AddDevice(7, 0), nullptr);
        carrier = Scene->CreateShip(u, false);
        enemy = Ship(1, 2);
    }
    ASSERT_TRUE(carrier && enemy);
    enemy->SetPosition({0, 0, 3000}, {});
    TWeapon* bay = nullptr;
    for (TDevice* d = carrier->Devices.First; d; d = d->Next)
        if (d->Type() == &U->DeviceTypes[7])
            bay = d->AsWeapon();
    ASSERT_NE(bay, nullptr);
    bay->SetAmmo(2);
    bay->Enabled = 1;
    bay->SetActive(true, false);
    bay->SetTarget(enemy, false);
    std::vector<uint8_t> launch = Written(1270, [&] { ASSERT_TRUE(bay->LaunchCraft()); });
    ASSERT_FALSE(launch.empty());
    TShot* shot = bay->Shots.Last;
    ASSERT_TRUE(shot && shot->Body);
    TShip* craft = shot->Body;
    const uint16_t number = NetNumber(craft);
    // The craft and its shot: whether they still hold each other, and the craft's leaving.
    auto seen = [&](TShip* c, TShot* sh) {
        std::ostringstream out;
        out << "linked " << (c->CarrierShot == sh) << (sh->Body == c) << " marked " << int(c->MarkedForDeletion)
            << " leaving " << c->DelEvent << " universe ship too " << int(c->DelUShip) << " enabled "
            << c->SObject::Enabled << " travelling " << int(sh->Travelling);
        return out.str();
    };
    const std::string before = seen(craft, shot);
    const std::vector<uint8_t> m = Written(1280, [&] { shot->Strike(); });
    ASSERT_EQ(m.size(), 4u);
    const std::string written = seen(craft, shot);
    ASSERT_NE(written, before);

    // The client's copy of the craft, made by the launch under the server's number.
    craft->AssignObjectId(0);
    for (TDevice* d = craft->Devices.First; d; d = d->Next)
        d->AssignObjectId(0);
    FakeSession client(false);
    ASSERT_TRUE(ApplyBattleMessage(Scene.get(), launch.data(), launch.size()));
    cScriptObject* o = ReplicaObjectByNet(Scene.get(), number);
    TShip* copy = o ? o->AsShip() : nullptr;
    ASSERT_TRUE(copy && copy->CarrierShot);
    TShot* copyShot = copy->CarrierShot;
    ASSERT_EQ(seen(copy, copyShot), before);
    EXPECT_TRUE(ApplyBattleMessage(Scene.get(), m.data(), m.size()));
    EXPECT_EQ(seen(copy, copyShot), written);
    EXPECT_TRUE(client.Sent.empty());
    // The craft is no craft any more: a second strike names none.
    EXPECT_FALSE(ApplyBattleMessage(Scene.get(), m.data(), m.size()));
}

// 1210: once a second a server sends each craft's flight position while the craft is not docked: a
// squadron's craft, a boat, a drain craft (docked only in its last stage). The client's copy takes it.
TEST_F(FleetRoundTrip, ACraftsFlightPositionIsReadBackWhileItIsNotDocked)
{
    SeedRandom(5);
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    TShip* carrier = nullptr;
    TShip* enemy = nullptr;
    TShip* boat = nullptr;
    {
        FakeSession server(true);
        UShip* u = NewUShip(3, 0, true);
        ASSERT_NE(u->AddDevice(7, 0), nullptr);  // a bay of hornet fighters
        carrier = Scene->CreateShip(u, false);
        enemy = Ship(1, 2);
        TShip* home = Ship(1, 1);  // race 1 lists a boat class
        ASSERT_TRUE(home && enemy);
        boat = home->LaunchBoat(enemy, 5, 0);
    }
    ASSERT_TRUE(carrier && boat && boat->CarrierShot);
    ASSERT_EQ(boat->CarrierShot->Weapon, nullptr) << "a boat has no launcher";
    TWeapon* bay = nullptr;
    for (TDevice* d = carrier->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
            bay = w;
    ASSERT_NE(bay, nullptr);
    bay->SetAmmo(1);
    ASSERT_TRUE(bay->LaunchCraft());
    TShip* fighter = bay->Shots.Last ? bay->Shots.Last->Body : nullptr;
    ASSERT_NE(fighter, nullptr);
    GNetBase session;

    struct Case {
        const char* What;
        TShip* Craft;
        int32_t Kind;  // the craft kind it flies as
        int32_t Stage;  // its docking stage
        bool Sent;
    };
    const Case cases[] = {
        {"a fighter in space", fighter, ShotKind::EndFighter, 0, true},
        {"a fighter coming in to dock", fighter, ShotKind::EndFighter, 1, true},
        {"a fighter hanging below its carrier", fighter, ShotKind::EndFighter, 2, false},
        {"a fighter docked", fighter, ShotKind::EndFighter, 4, false},
        {"a boat in space", boat, ShotKind::EndTransport, 0, true},
        {"a drain craft closing on its shield", fighter, ShotKind::EndDrain, 3, true},
        {"a drain craft holding on", fighter, ShotKind::EndDrain, 5, false},
    };
    float step = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TShip* craft = c.Craft;
        craft->CraftKind = c.Kind;
        craft->State.Docking = c.Stage;
        step += 100.0f;
        const Vec3 at{step, -0.5f * step, 12.25f};
        craft->AttPos.Position = at;
        const std::vector<uint8_t> m = Written(1210, [&] { RefreshShipState(craft); });
        if (!c.Sent) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_EQ(m.size(), 16u);
        craft->AttPos.Position = {};
        FakeSession client(false);
        EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
        EXPECT_EQ(craft->AttPos.Position, at);
        EXPECT_TRUE(client.Sent.empty());
    }
}

// 1271: a boat or crew craft set out on the server, toward another ship or from nowhere to the ship; the
// client's copy, made from the launch and the boat's device list, is the same craft under the same
// numbers. The server's own boat is given other numbers first, as the client never had it.
TEST_F(FleetRoundTrip, ABoatLaunchIsReadBackAsTheSameBoatUnderTheSameNumbers)
{
    SeedRandom(7);
    TShip* s = nullptr;
    TShip* t = nullptr;
    {
        FakeSession server(true);  // the ships take the numbers of a network battle
        s = Ship(1, 1);  // race 1 lists a boat class
        t = Ship(1, 2);
    }
    ASSERT_TRUE(s && t);
    s->SetPosition({-200.0f, 50.0f, 0.0f}, {});
    t->SetPosition({900.0f, 0.0f, 0.0f}, {});
    GNetBase session;
    // The boat as the client sees it. A boat from nowhere starts at a place of each side's own drawing
    // near its ship, which the craft's flight position corrects: its place is not compared.
    auto seen = [&](TShip* boat) {
        if (!boat)
            return std::string("none");
        const TShot* shot = boat->CarrierShot;
        std::ostringstream out;
        out << std::setprecision(9) << NetNumber(boat) << " class " << (boat->Class() ? boat->Class()->Id : -1)
            << " race " << boat->RaceIndex() << " kind " << boat->CraftKind << " enabled " << boat->SObject::Enabled
            << " docking " << boat->State.Docking;
        if (shot)
            out << " from " << NetNumber(shot->Ship) << " to " << NetNumber(shot->Target) << " end " << shot->WEnd.A
                << " travelled " << int(shot->Travelled);
        if (shot && shot->Ship) {
            const Vec3 p = boat->Position();
            out << " at " << p.x << "," << p.y << "," << p.z;
        }
        out << " devices";
        for (const TDevice* d = boat->Devices.First; d; d = d->Next)
            out << " " << NetNumber(d);
        return out.str();
    };
    // A client's way with the server's messages, in their order; the types it took.
    auto clientApplies = [&](const std::vector<SentMessage>& sent) {
        std::vector<uint16_t> taken;
        for (const SentMessage& m : sent) {
            const ReplicaOutcome r = ApplyReplication(Scene.get(), session, m.Bytes.data(), m.Bytes.size());
            if (r == ReplicaOutcome::Applied || (r == ReplicaOutcome::NotReplication &&
                                                 ApplyBattleMessage(Scene.get(), m.Bytes.data(), m.Bytes.size())))
                taken.push_back(m.Type());
        }
        return taken;
    };
    struct Case {
        const char* What;
        std::function<TShip*()> Launch;
    };
    const Case cases[] = {
        {"a boat toward another ship", [&] { return s->LaunchBoat(t, 5, 0); }},
        {"a boat from nowhere to the ship", [&] { return s->LaunchBoat(nullptr, 5, 0); }},
        {"a crew craft toward another ship", [&] { return s->SendNPCCraft(t, nullptr); }},
        {"a crew craft from nowhere to the ship", [&] { return s->SendNPCCraft(nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<SentMessage> sent;
        TShip* boat = nullptr;
        {
            FakeSession server(true);
            boat = c.Launch();
            sent = server.Sent;
        }
        ASSERT_NE(boat, nullptr);
        // The launch, one 1090 per device of the boat, then what the boat did at once on its way: the
        // client takes all of it.
        const auto launch =
            std::find_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.Type() == 1271; });
        ASSERT_NE(launch, sent.end());
        ASSERT_EQ(launch->Bytes.size(), 10u);
        std::vector<uint16_t> expected;
        for (auto m = launch; m != sent.end(); ++m)
            expected.push_back(m->Type());
        size_t devices = 0;
        for (const TDevice* d = boat->Devices.First; d; d = d->Next)
            ++devices;
        ASSERT_GT(devices, 0u);
        ASSERT_GT(expected.size(), devices);
        EXPECT_EQ(std::count(expected.begin(), expected.begin() + std::ptrdiff_t(devices + 1), 1090), devices);
        const uint16_t number = uint16_t(NetNumber(boat));
        const std::string written = seen(boat);

        // The client never had the server's boat: it goes under other numbers.
        boat->AssignObjectId(0);
        for (TDevice* d = boat->Devices.First; d; d = d->Next)
            d->AssignObjectId(0);
        ASSERT_EQ(ReplicaObjectByNet(Scene.get(), number), nullptr);
        FakeSession client(false);
        // What the server sent about the boat's set-up before its launch names a boat the client does
        // not have yet, which the client's copy sets up by itself.
        EXPECT_EQ(clientApplies(sent), expected);
        cScriptObject* copy = ReplicaObjectByNet(Scene.get(), number);
        EXPECT_EQ(seen(copy ? copy->AsShip() : nullptr), written);
        EXPECT_TRUE(client.Sent.empty());
        // The launch again: the number is held already, and no second boat is made.
        EXPECT_FALSE(ApplyBattleMessage(Scene.get(), launch->Bytes.data(), launch->Bytes.size()));
    }
}

// A pipe's entrance taking a fleet's ship into a formation of its own: the scene with the data set's
// AI, which formations need for their ships.
class PipeRoundTrip : public FleetRoundTrip {
protected:
    PipeRoundTrip()
    {
        // The gates' tunnels take their flares from the scene's flare set.
        Scene->Create(nullptr, Device, true);
        EXPECT_TRUE(tactical_test::LoadDataSetAI());
        U->PlayersRace = 0;
        Scene->PlayerRaceIndex = 0;
    }
    ~PipeRoundTrip() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }
};

TEST_F(PipeRoundTrip, AShipAPipeTakesJoinsTheSameGatesFormationWithTheSameExit)
{
    auto* pipe = new UPipe;
    pipe->InitKind();
    pipe->Entry = Vec3{0, 0, 0};
    pipe->EntryRadius = 500.0f;
    pipe->ChargeTime = 0.0f;
    pipe->SetParent(Port, 0);
    {
        FakeSession server(true);
        Scene->BuildPipeGates();
    }
    ASSERT_EQ(Scene->Gates.Count, 1);
    auto* gate = static_cast<TGate*>(Scene->Gates.First->Item);
    // A gate whose number went past 16 bits: the message carries its low 16 bits.
    gate->AssignObjectId(0x10027);
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->SetBehaviour(0);
    s->SetPosition(Vec3{100, -50, 20}, Vec3{});
    s->MakeFullyKnown();
    ASSERT_TRUE(s->EnterRaceAI());
    s->Fleet = Port;

    // 1222: the gate and the place the formation's transit order leaves the pipe at.
    const std::vector<uint8_t> m = Written(1222, [&] { Scene->SScene::Update(0.05f); });
    ASSERT_EQ(m.size(), 30u);
    ASSERT_NE(s->Formation, nullptr);
    auto seen = [&] {
        const TFormation* f = s->Formation;
        if (!f)
            return std::string("none");
        const Vec3 at = f->PipeExit.Position();
        const Vec3 angles = f->PipeExit.Angles();
        std::ostringstream out;
        out << std::setprecision(9) << (f->Gate == gate) << " " << f->ShipCount << " " << at.x << "," << at.y << ","
            << at.z << " " << angles.x << "," << angles.y << "," << angles.z;
        return out.str();
    };
    const std::string written = seen();
    delete s->Formation;
    ASSERT_EQ(seen(), "none");
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_EQ(seen(), written);
}

// 1081: a ship that leaves the battle alone, in a formation of its own without a gate.
TEST_F(PipeRoundTrip, AShipLeavingAloneFormsItsOwnFormationOnTheClient)
{
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->SetBehaviour(0);
    s->MakeFullyKnown();
    ASSERT_TRUE(s->EnterRaceAI());
    auto seen = [&] {
        const TFormation* f = s->Formation;
        return f ? std::to_string(f->ShipCount) + " " + std::to_string(f->ForGate == nullptr) + " " +
                       std::to_string(f->ExpressJump) + " " + std::to_string(f->Maneuver)
                 : std::string("none");
    };
    const std::vector<uint8_t> m = Written(1081, [&] { ASSERT_TRUE(s->FormAlone()); });
    ASSERT_EQ(m.size(), 4u);
    const std::string written = seen();
    delete s->Formation;
    ASSERT_EQ(seen(), "none");
    EXPECT_TRUE(ClientApplies(m));
    EXPECT_EQ(seen(), written);
}

// ---- session messages --------------------------------------------------------------------------------

using SessionRoundTrip = NetFixture;

TEST_F(SessionRoundTrip, EachKindWrittenByItsSenderIsReadBackOverLoopback)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-ALPHA");
    Settings.Multiplay_PlayerFace = 5;
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    const uint32_t id = a->Own.PlayerId;
    ASSERT_NE(id, 0u);
    std::vector<std::string> console;
    std::vector<std::pair<int, std::string>> races;
    NetFlow.ConsolePrint = [&](const char* line) { console.emplace_back(line); };
    NetFlow.SetRaceName = [&](int race, const char* name) { races.emplace_back(race, name); };
    auto pump = [&](const std::function<bool()>& done) { return Pump({server.get(), a.get()}, done); };

    // 1005 and 2000: the server names the player, who answers with what its slot holds.
    {
        SCOPED_TRACE("1005, 2000");
        const PlayerSlot* slot = server->FindPlayer(id);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot->Name, "Alpha");
        EXPECT_EQ(slot->Face, 5);
        EXPECT_EQ(slot->Language, a->Own.Language);
        EXPECT_EQ(slot->Voice, a->Own.Voice);
    }
    // 1000: a result code.
    {
        SCOPED_TRACE("1000");
        server->SendResult(id, 42);
        EXPECT_TRUE(pump([&] { return a->LastResult == 42; }));
    }
    // 1010: a console line for the player.
    {
        SCOPED_TRACE("1010");
        server->SendTextToPlayers("reactor at 80 percent", id);
        EXPECT_TRUE(pump([&] { return !console.empty(); }));
        ASSERT_EQ(console.size(), 1u);
        EXPECT_EQ(console[0], "<<mpserver<< reactor at 80 percent");
    }
    // 1020 and 1021: the session block, a run longer than one message among them.
    {
        SCOPED_TRACE("1020, 1021");
        std::strcpy(server->Block.Game.GameName, "Cinder Melee of the Round Table");
        // 400 bytes that all differ: more than one message's run.
        for (int32_t i = 0; i < 100; ++i)
            server->Block.Game.Teams[2].DevTypeStock[i] = int32_t(0x01010101u * uint32_t(i + 1));
        server->SendSessionState(id);
        EXPECT_TRUE(pump([&] { return std::memcmp(&a->Block, &server->Block, sizeof(SessionBlock)) == 0; }));
        EXPECT_STREQ(a->Block.Game.GameName, "Cinder Melee of the Round Table");
    }
    // 1025: the name of a player's race.
    {
        SCOPED_TRACE("1025");
        races.clear();
        const int race = server->AllocatePlayerRace("Tideborn of Ashmere");
        ASSERT_GE(race, 50);
        server->FlushBatches();
        EXPECT_TRUE(pump([&] { return races.size() >= 2; }));
        ASSERT_EQ(races.size(), 2u) << "the server's own and the client's";
        EXPECT_EQ(races[1], std::make_pair(race, std::string("Tideborn of Ashmere")));
    }
    // 3000 both ways: a chat line.
    {
        SCOPED_TRACE("3000");
        Chat.clear();
        a->SendChat(0x80, "holding the gate");
        EXPECT_TRUE(pump([&] { return !Chat.empty(); }));
        ASSERT_FALSE(Chat.empty());
        EXPECT_EQ(Chat.back(), std::make_pair(id, std::string("holding the gate")));
    }
    // 2030: the player's option value.
    {
        SCOPED_TRACE("2030");
        a->SendOption(7);
        EXPECT_TRUE(pump([&] { return server->FindPlayer(id) && server->FindPlayer(id)->Option == 7; }));
    }
    // 1007: another player joins and leaves; the line each client shows (the server shows its own).
    {
        SCOPED_TRACE("1007");
        auto lines = [&](const std::string& line) {
            size_t n = 0;
            for (const auto& c : Chat)
                n += c.second == line;
            return n;
        };
        auto b = NewClient("ID-BRAVO");
        ASSERT_TRUE(Join(*b, *server, "Bravo"));
        const size_t joined = lines(">>>>> Bravo");
        EXPECT_TRUE(pump([&] { return lines(">>>>> Bravo") > joined; }));
        const uint32_t bravo = b->Own.PlayerId;
        ASSERT_NE(bravo, 0u);
        server->KickPlayer(bravo);
        // The server's own line and the client's.
        EXPECT_TRUE(pump([&] { return lines("<<<<< Bravo") >= 2; }));
        EXPECT_EQ(lines("<<<<< Bravo"), 2u);
        EXPECT_EQ(server->FindPlayer(bravo), nullptr);
    }
    // 1008: a running game is cancelled.
    {
        SCOPED_TRACE("1008");
        server->Block.Game.GameState = GameRunning;
        server->AbortGame();
        EXPECT_FALSE(HasText("mpc_gamecancelled")) << "before the client has read it";
        EXPECT_TRUE(pump([&] { return HasText("mpc_gamecancelled"); }));
    }
    // 1006: the reason the server drops the player.
    {
        SCOPED_TRACE("1006");
        server->KickPlayer(id);
        EXPECT_TRUE(pump([&] { return HasText("mpc_kicked"); }));
    }
}

}  // namespace
