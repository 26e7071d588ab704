// The battle's save section on a scene of model-less ships: a section written and read into a fresh
// scene for the same universe ships gives back the ships' state and writes the same text again, and
// bad sections are refused with the input error that names what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "astron/views/system_scene.h"
#include "basic/math/random.h"
#include "engine/fx/sprite_swarm.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene/tarea.h"
#include "tactical/scene_section.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/mission_timer.h"
#include "tactical/tactical_fixture.h"
#include "universe/campaign/statistics.h"

namespace {

class BattleSave : public TacticalTest {
protected:
    std::string Written(TScene& scene)
    {
        return scene_section::Written(scene, ulvax::test::ScratchDir("battle_save") / "section.txt");
    }
    std::string Read(TScene& scene, const std::string& text) { return scene_section::Read(scene, text); }
};

// The swarms standing in the scene's node list, by their member counts.
std::vector<int32_t> SwarmMembers(TScene& scene)
{
    std::vector<int32_t> members;
    for (SObject* node = scene.Nodes.First; node; node = node->SceneNext)
        if (node->Kind == NodeKind::SpriteSwarm)
            members.push_back(static_cast<SSpriteSwarm*>(node)->Members());
    return members;
}

}  // namespace

TEST_F(BattleSave, AShipsStateComesBackAndWritesTheSameText)
{
    UShip* a = NewUShip(1, 1, true);
    UShip* b = NewUShip(1, 2, true);
    TShip* ta = ModelessShip(a);
    TShip* tb = ModelessShip(b);
    ta->OwnVars.SetVar("Courage", 0.1f);
    ta->Letters[2] = 7;
    ta->Detected[2] = 1;
    ta->Identified[2] = -3;
    ta->DetectedTime[2] = 123456;
    ta->TargetedBy = tb;
    ta->LastShot = 1234.56789012345;
    ta->ShotByRaces[2] = 99.125;
    ta->State.Damage = 0.123456789f;
    ta->State.ClosingCount = 2;
    ta->State.Closings[0].Mode = 3;
    ta->State.Closings[0].Ship = tb;
    ta->State.Closings[0].Range = 4;
    ta->State.Closings[1].Mode = 5;
    ta->State.Closings[1].AbsPos = {1.5f, -2.25f, 1e-7f};
    ta->Energy.ConsumptionType[2] = 2;
    ta->Energy.AutoConsType[3] = 1;
    ta->AttPos.Count = 2;
    ta->AttPos.Points[1].Point = {3, 4, 5};
    ta->AttPos.Points[1].Weight = 0.7f;
    ta->MvPos.MoveTo(2.0f, {100, 200, 300});
    ta->MvPos.Advance(0.3f);
    Scene->Time = 61.000000001;
    Scene->SceneRadius = 12345.678f;
    Scene->ShipLetters[2][6] = 1;
    Scene->Areas[4] = new TArea(4);
    Scene->Areas[4]->SetPoint({7, 8, 9}, 50.0f);
    Scene->LookedShip = tb;
    const uint32_t idA = ta->ScriptId(), idB = tb->ScriptId();
    const Vec3 moverAt = ta->MvPos.Pos, moverVel = ta->MvPos.Vel;
    const std::string first = Written(*Scene);

    // A new scene for the same universe ships (as a load builds it), with fresh script IDs.
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    TShip* na = ModelessShip(a);
    TShip* nb = ModelessShip(b);
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, first);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << first;
    EXPECT_EQ(na->ScriptId(), idA);
    EXPECT_EQ(nb->ScriptId(), idB);
    EXPECT_EQ(na->OwnVars.GetVal("courage"), 0.1f);
    EXPECT_EQ(na->Letters[2], 7);
    EXPECT_EQ(na->Identified[2], -3);
    EXPECT_EQ(na->DetectedTime[2], 123456);
    EXPECT_EQ(na->TargetedBy, nb);
    EXPECT_EQ(na->LastShot, 1234.56789012345);
    EXPECT_EQ(na->State.Damage, 0.123456789f);
    ASSERT_EQ(na->State.ClosingCount, 2);
    EXPECT_EQ(na->State.Closings[0].Ship, nb);
    EXPECT_EQ(na->State.Closings[1].AbsPos, (Vec3{1.5f, -2.25f, 1e-7f}));
    EXPECT_EQ(na->MvPos.Pos, moverAt);
    EXPECT_EQ(na->MvPos.Vel, moverVel);
    EXPECT_TRUE(na->MvPos.Moving);
    EXPECT_EQ(Scene->Time, 61.000000001);
    EXPECT_EQ(Scene->LookedShip, nb);
    ASSERT_NE(Scene->Areas[4], nullptr);
    EXPECT_EQ(Scene->Areas[4]->Point, (Vec3{7, 8, 9}));
    // Everything written comes back exactly: the scene writes the very same text again, movers and
    // the flight path included.
    EXPECT_EQ(Written(*Scene), first);
}

// A guide's facing comes from its points when read: a save that holds other angles (as saves of
// earlier versions do, with pitch and yaw the other way round) still places a ship leaving the guide
// looking out of it.
TEST_F(BattleSave, AGuidesFacingIsTakenFromItsPoints)
{
    UShip* u = NewUShip(1, 1, true);
    TShip* carrier = ModelessShip(u);
    const ShipGuide* g = carrier->AddAttachPoint(GuideDock, {0, 0, 0}, {0, 100, 100});
    ASSERT_NE(g, nullptr);
    const Vec3 facing = g->OutRot0;
    std::string text = Written(*Scene);
    const size_t at = text.find("OutRot0");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, text.find('\n', at) - at, "OutRot0 1.5708 0.785398 0");

    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    TShip* read = ModelessShip(u);
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, text);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << text;
    ASSERT_EQ(read->GuideCount, 1);
    EXPECT_NEAR(read->Guides[0].OutRot0.x, facing.x, 1e-6f);
    EXPECT_NEAR(read->Guides[0].OutRot0.y, facing.y, 1e-6f);
    EXPECT_EQ(read->Guides[0].OutRot0.z, 0.0f);
}

TEST_F(BattleSave, ADriftingShipComesBackAtItsExactPlaceAngleAndDrift)
{
    // A drifting ship moves by its universe ship's place, angles and drift. The universe keeps them
    // in six digits; the battle's section brings them back exactly, and the model stands there.
    UShip* a = NewUShip(1, 1, true);
    TShip* ta = ModelessShip(a);
    ta->State.Drifting = 1;
    const Vec3 place{-100.524689f, -85.3276291f, -367.609009f};
    const Vec3 angles{0.123456789f, -1.23456789f, 2.34567891f};
    const Vec3 drift{0.0123456789f, -3.45678912f, 0.000123456789f};
    const Vec3 spin{0.00876543219f, -0.0000765432198f, 0.0654321987f};
    a->Position = place;
    a->ConstVel = drift;
    for (int i = 0; i < 3; ++i) {
        a->Orientation[i] = (&angles.x)[i];
        a->ConstRot[i] = (&spin.x)[i];
    }
    const std::string text = Written(*Scene);
    // What the universe's own section would have given back.
    a->Position = {-100.525f, -85.3276f, -367.609f};
    a->ConstVel = {0.0123457f, -3.45679f, 0.000123457f};
    a->Orientation[0] = a->Orientation[1] = a->Orientation[2] = 0.0f;
    a->ConstRot[0] = a->ConstRot[1] = a->ConstRot[2] = 0.0f;

    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    TShip* na = ModelessShip(a);
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, text);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << text;
    EXPECT_EQ(a->Position, place);
    EXPECT_EQ(a->ConstVel, drift);
    EXPECT_EQ((Vec3{a->Orientation[0], a->Orientation[1], a->Orientation[2]}), angles);
    EXPECT_EQ((Vec3{a->ConstRot[0], a->ConstRot[1], a->ConstRot[2]}), spin);
    EXPECT_EQ(na->Position(), place);
    EXPECT_EQ(Written(*Scene), text);
}

TEST_F(BattleSave, EveryShipSavedSelectedIsSelectedAgain)
{
    U->PlayersRace = 0;
    UShip* a = NewUShip(1, 0, true);
    UShip* b = NewUShip(1, 0, true);
    for (UShip* u : {a, b}) {
        TShip* t = ModelessShip(u);
        t->CanBeSelected = 1;
        t->SetSelected(true);
    }
    const std::string text = Written(*Scene);

    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    TShip* na = ModelessShip(a);
    TShip* nb = ModelessShip(b);
    na->CanBeSelected = nb->CanBeSelected = 1;
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, text);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << text;
    EXPECT_EQ(na->Selected, 1);
    EXPECT_EQ(nb->Selected, 1);
    int listed = 0;
    for (TShip* s = Scene->Selection.First; s; s = s->SelNext)
        ++listed;
    EXPECT_EQ(listed, 2);
}

TEST_F(BattleSave, BadSectionsAreInputErrorsNamingTheFault)
{
    UShip* a = NewUShip(1, 1, true);
    TShip* ta = ModelessShip(a);
    char header[64];
    std::snprintf(header, sizeof header, "TSCENE TSHIP 0x%08X ", ta->ScriptId());
    const std::string ship = header;
    std::string guides, closings;
    for (int i = 0; i < 31; ++i)
        guides += "GUIDE Type 0 END ";
    for (int i = 0; i < 11; ++i)
        closings += "CLOSING Mode 5 END ";
    struct Case {
        std::string Text;
        const char* Error;
    } cases[] = {
        {"TSCENE Area 20 1 0 0 0 5 END", "Invalid area index"},
        {"TSCENE Area -1 1 0 0 0 5 END", "Invalid area index"},
        {"TSCENE TAIRACE 65 END", "Invalid race"},
        {"TSCENE Wobble 1 END", "Invalid keyword"},
        {"TSCENE SceneRadius NAN END", "Not a float"},
        {"TSCENE SceneRadius 1e39 END", "Number out of range"},
        {"TSCENE TSHIP 0 END", "No object"},
        {"TSCENE TSHIP 0xF7654321 END", "Object not found"},
        {"TSCENE ShipLetters 3 52 ; END", "Id out of range"},
        {"TSCENE MvFollCam 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END",
         "Invalid mover"},
        {ship + guides + "END END", "Too many guides"},
        {ship + "STATE " + closings + "END END END", "Too many closings"},
        {ship + "STATE DockGuide 1 END END END", "No dock target"},
        {ship + "STATE Maneuver 0 END END END", "Invalid maneuver ID"},
        {ship + "STATE Maneuver 10 END END END", "Invalid maneuver ID"},
        {ship + "ERGSYS ConsumptionType 0 1 3 ; END END END", "Value out of range"},
        {ship + "ERGSYS ConsumptionType 0 1 2 0 1 2 ; END END END", "Too many values"},
        {ship + "Letters 53 ; END END", "Value out of range"},
        {ship + "AttPos 101 END END", "Too many path points"},
        {ship + "STATE CLOSING Mode 3 Range 6 END END END END", "Invalid range"},
        {ship + "STATE CLOSING Mode 5 Ship 0 END END END END", "Invalid keyword"},
        {ship + "TransportRace 65 END END", "Invalid race"},
        {ship + "AIUnitIndex 0 END END", "Invalid unit index"},
        {ship + "AIUnitIndex 30 END END", "Invalid unit index"},
        {ship + "ORDER_RULES END END END", "No order"},
        {ship + "TDEVICE 0xF7654321 END END END", "Object not found"},
        {ship + "NavigPoint 3 0 END END", "No object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string error = Read(*Scene, c.Text);
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    // An empty index list is ";" alone and clears nothing.
    ta->Detected[5] = 1;
    EXPECT_EQ(Read(*Scene, ship + "Detected ; END END"), "");
    EXPECT_EQ(ta->Detected[5], 1);
}

TEST_F(BattleSave, FogSwarmsLostShipsCommandGroupAndCountdownComeBack)
{
    TCommand::LoadDefinitions();
    UShip* a = NewUShip(1, 1, true);
    UShip* b = NewUShip(1, 2, true);
    TShip* ta = ModelessShip(a);
    TShip* tb = ModelessShip(b);
    ASystemScene view;
    view.LocalFogDensity = 0.375f;
    view.LocalFogColor = {0.25f, 0.5f, 0.75f, 1.0f};
    Scene->SystemView = &view;
    for (int32_t members : {120, 0, 5000})
        ASSERT_TRUE((new SSpriteSwarm)->Create(Scene.get(), members));
    MissionStatistics stats;
    for (int i = 0; i < 3; ++i)
        stats.Append(StatLostShips);
    Scene->CampaignStatistics = &stats;
    ta->LostShip = 2;
    TGroup* group = Scene->CreateGroup(1, 3);
    ASSERT_NE(group, nullptr);
    group->AddShip(ta);
    group->AddShip(tb);
    ta->PlayerCommand = TCommand::FindByName("Close_Group");
    ASSERT_NE(ta->PlayerCommand, nullptr);
    ta->PlayerCommandGroup = group;
    group->UpdateLeader();
    Scene->Time = 100.0;
    TheMissionTimer.Start(60.0, "GateLost");
    TheMissionTimer.StartTime = 82.125;  // 42.125 s left
    const std::string first = Written(*Scene);

    // The load: a new scene and view for the same ships, the statistics coming with the story, and
    // the countdown stopped by the new battle's build.
    ASystemScene loadedView;
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    Scene->SystemView = &loadedView;
    Scene->CampaignStatistics = &stats;
    TShip* na = ModelessShip(a);
    ModelessShip(b);
    TheMissionTimer.Clear();
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, first);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << first;
    EXPECT_FLOAT_EQ(loadedView.LocalFogDensity, 0.375f);
    EXPECT_EQ(loadedView.LocalFogColor, (ColorF{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(SwarmMembers(*Scene), (std::vector<int32_t>{120, 0, 5000}));
    EXPECT_EQ(na->LostShip, 2);
    ASSERT_NE(Scene->Groups[1][3], nullptr);
    EXPECT_EQ(na->PlayerCommandGroup, Scene->Groups[1][3]);
    // Bound to its group again, the ship leads it again.
    EXPECT_EQ(Scene->Groups[1][3]->Leader, na);
    // The countdown goes on from the loaded battle's time with the time it had left.
    EXPECT_TRUE(TheMissionTimer.IsRunning());
    EXPECT_EQ(TheMissionTimer.Duration - (Scene->Time - TheMissionTimer.StartTime), 42.125);
    EXPECT_EQ(TheMissionTimer.EventName, "GateLost");
    EXPECT_EQ(Written(*Scene), first);
    TheMissionTimer.Clear();

    // Without fog, countdown, swarms, lost ship or command group the section has none of their lines.
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    ModelessShip(a);
    const std::string bare = Written(*Scene);
    for (const char* keyword : {"Fog", "RodadErezid", "LostShip", "PlayerCommandGroup", "Countdown"})
        EXPECT_EQ(bare.find(keyword), std::string::npos) << keyword;
    TCommand::FreeDefinitions();
}

TEST_F(BattleSave, BrokenFogSwarmLostShipGroupAndCountdownLinesAreInputErrors)
{
    UShip* a = NewUShip(1, 1, true);
    TShip* ta = ModelessShip(a);
    MissionStatistics stats;
    stats.Append(StatLostShips);
    Scene->CampaignStatistics = &stats;
    Scene->CreateGroup(1, 0);
    char header[64];
    std::snprintf(header, sizeof header, "TSCENE TSHIP 0x%08X ", ta->ScriptId());
    const std::string ship = header;
    struct Case {
        std::string Text;
        const char* Error;
    } cases[] = {
        {"TSCENE Fog -5 0 0 0 END", "Value out of range"},
        {"TSCENE Fog 50 0 0 END", "Not a float"},
        {"TSCENE RodadErezid 5001 END", "Value out of range"},
        {"TSCENE RodadErezid -1 END", "Value out of range"},
        {"TSCENE Countdown INF \"x\" END", "Not a float"},
        {"TSCENE Countdown -3 \"x\" END", "Value out of range"},
        {ship + "LostShip 1 END END", "Invalid lost ship"},
        {ship + "LostShip -1 END END", "Invalid lost ship"},
        {ship + "TransportedLostShip 7 END END", "Invalid lost ship"},
        {ship + "PlayerCommandGroup 65 0 END END", "Invalid race"},
        {ship + "PlayerCommandGroup 1 4 END END", "Invalid group index"},
        {ship + "PlayerCommandGroup 1 -1 END END", "Invalid group index"},
        {ship + "PlayerCommandGroup 1 1 END END", "Invalid group index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string error = Read(*Scene, c.Text);
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    // A fog line sets the view's fog: 50 is a density of 0.5.
    ASystemScene view;
    Scene->SystemView = &view;
    EXPECT_EQ(Read(*Scene, "TSCENE Fog 50 1 0.5 0 END"), "");
    EXPECT_FLOAT_EQ(view.LocalFogDensity, 0.5f);
    EXPECT_EQ(view.LocalFogColor, (ColorF{1.0f, 0.5f, 0.0f, 1.0f}));
    Scene->SystemView = nullptr;
}

// Without a tactical screen the screen's block is passed over to its END and the section reads on; a
// character that begins no token inside it is an input error instead of a read that never ends.
TEST_F(BattleSave, TheScreensBlockIsPassedOverWithoutAScreenAndStrayCharactersAreRefused)
{
    ASSERT_EQ(TacticalHud, nullptr);
    EXPECT_EQ(Read(*Scene, "TSCENE GSTACTICAL SelMode 3 Name \"x\" 1.5 ; END SceneRadius 250 END"), "");
    EXPECT_EQ(Scene->SceneRadius, 250.0f);
    const std::string strays[] = {
        std::string("u GSTACTICAL\0", 13),     "u GSTACTICAL\\",
        "u GSTACTICAL SelMode 3 \x01 END END", "u GSTACTICAL \xC3\xA9 END END",
        "u GSTACTICAL 1.2.3 END END",
    };
    // (The error's text quotes the stray character, so a NUL cuts it short: only that it came counts.)
    for (const std::string& text : strays) {
        SCOPED_TRACE(text);
        EXPECT_NE(Read(*Scene, text), "");
    }
}

// The crew thresholds are kept in columns 1..5 of each skill's row; a battle saved when they stood in
// columns 0..4 (column 5 empty) reads back into the columns the crew levels use.
TEST_F(BattleSave, CrewThresholdsComeBackInTheirColumns)
{
    for (int skill = 1; skill <= 3; ++skill)
        for (int n = 1; n <= 5; ++n)
            Scene->XPCategories[skill * 6 + n] = 100 * skill + n;
    const std::string text = Written(*Scene);
    TScene fresh;
    ASSERT_EQ(Read(fresh, text), "");
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(fresh.XPCategories[i], Scene->XPCategories[i]) << i;

    TScene old;
    ASSERT_EQ(Read(old, "TSCENE XPCategories 0 0 0 0 0 0 0 100 300 700 1500 0 0 0 0 0 0 0 5 6 7 8 9 0 ; END"), "");
    const int32_t expected[24] = {0, 0, 0, 0, 0, 0, 0, 0, 100, 300, 700, 1500, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(old.XPCategories[i], expected[i]) << i;
}
