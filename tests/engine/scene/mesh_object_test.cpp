// Mesh objects without drawing: one part per frame, the parts' tree and place in the scene's list,
// sequence timing (loops, reverse play, stops, fades, names), the parts following their frames, the
// detail flags, and objects on meshes that cannot be had.
#include <gtest/gtest.h>

#include <cmath>

#include "basic/mesh/mesh_fixture.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene_fixture.h"

namespace {

// A hull (object 1) with a turret (object 2) that slides along x at 10 units a second of the frame
// timeline, a "#" helper frame and a gun under the helper. Sequences on the timeline: "Turn" 0..2,
// "open" 2..3 and "TURN" 3..4.
msh::File TurretFile()
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(0.6f, 0.6f, 0.7f));
    b.AddBox({0, 0, 0}, {10, 4, 20});
    b.BeginObject(2);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(0.8f, 0.2f, 0.2f));
    b.AddBox({0, 0, 0}, {2, 2, 2});
    b.AddFrame(1, 0, "hull", 1);
    b.AddFrame(2, 1, "turret", 2);
    std::vector<msh::Key> keys;
    for (int t = 0; t <= 4; ++t)
        keys.push_back(mshbuild::LinearKey(float(t), 10.0f * float(t)));
    b.AddTrack(0, 0.0f, keys);
    b.AddFrame(3, 2, "#helper", 0);
    b.AddFrame(4, 3, "gun", 2);
    b.AddSequence("Turn", 0.0f, 2.0f);
    b.AddSequence("open", 2.0f, 3.0f);
    b.AddSequence("TURN", 3.0f, 4.0f);
    return b.Finish();
}

class MeshObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mesh = meshtest::Load(TurretFile());
        ASSERT_TRUE(Mesh);
        Object = new SMeshObject;
        ASSERT_TRUE(Object->Init(&Scene, Mesh.get(), nullptr, 50));
    }
    SMeshPart* PartNamed(const char* name)
    {
        for (SMeshPart* p = Object->Parts.First; p; p = p->NextPart)
            if (std::string(p->Frame->Name) == name)
                return p;
        return nullptr;
    }

    std::vector<std::string> Journal;
    meshtest::MeshPtr Mesh;  // outlives the scene, whose object holds a reference
    TestScene Scene;
    SMeshObject* Object = nullptr;
};

}  // namespace

TEST_F(MeshObjectTest, OnePartPerFrameInTheFramesTreeRightBehindTheObject)
{
    EXPECT_EQ(Mesh->RefCount, 1);
    EXPECT_EQ(Object->Parts.Count, 3);  // no part for "#helper"
    SMeshPart* hull = PartNamed("hull");
    SMeshPart* turret = PartNamed("turret");
    SMeshPart* gun = PartNamed("gun");
    ASSERT_TRUE(hull && turret && gun);
    EXPECT_EQ(hull->Parent, Object);
    EXPECT_EQ(turret->Parent, hull);
    EXPECT_EQ(gun->Parent, Object);  // its parent frame has no part
    EXPECT_EQ(turret->Kind, NodeKind::MeshPart);
    EXPECT_EQ(Scene.Nodes.First, Object);
    EXPECT_EQ(Object->SceneNext, hull);
    EXPECT_EQ(Object->BoxMax.z, Mesh->BoxMax.z);
    EXPECT_TRUE(Object->CullCCW && Object->ZWrite && Object->UseShaders && Object->Glow);

    // A new mesh brings new parts, again right behind the object although other nodes came since.
    auto* later = new SObject;
    later->Init(&Scene, nullptr, 1);
    ASSERT_TRUE(Object->SetMesh(Mesh.get(), false));
    EXPECT_EQ(Object->Parts.Count, 3);
    EXPECT_EQ(Object->SceneNext, Object->Parts.First);
    EXPECT_EQ(Scene.Nodes.Last, later);
    EXPECT_EQ(Mesh->RefCount, 1);

    Object->SetShadowCaster(true);
    EXPECT_TRUE(Object->ShadowCaster);
    for (SMeshPart* p = Object->Parts.First; p; p = p->NextPart)
        EXPECT_TRUE(p->ShadowCaster);

    delete Object;
    EXPECT_EQ(Mesh->RefCount, 0);
    EXPECT_EQ(Scene.Nodes.Count, 1);
}

TEST_F(MeshObjectTest, SequenceTiming)
{
    struct Case {
        const char* what;
        int32_t index;
        bool reverse, loop;
        float stop, fade, startTime;
        int steps;
        float dt;
        float expectTime;
        bool expectRunning;
    };
    const float keep = SMeshObject::DefaultStop;
    const Case cases[] = {
        {"forward to the end", 0, false, false, keep, 0.0f, 0.0f, 30, 0.1f, 2.0f, false},
        {"forward loop wraps", 0, false, true, keep, 0.0f, 1.5f, 1, 0.75f, 0.25f, true},
        {"reverse loop from 0 wraps to length minus the step", 0, true, true, keep, 0.0f, 0.0f, 1, 0.25f, 1.75f, true},
        {"reverse with the default stop plays back to 0", 1, true, false, keep, 0.0f, 1.0f, 20, 0.1f, 0.0f, false},
        {"an explicit stop", 0, false, false, 0.5f, 0.0f, 0.0f, 10, 0.1f, 0.5f, false},
        {"fade in: half speed on average over the first half second", 0, false, false, keep, 0.5f, 0.0f, 5, 0.1f, 0.3f,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object->Sequences[c.index] = {};
        Object->Sequences[c.index].Time = c.startTime;
        ASSERT_TRUE(Object->StartSequence(c.index, c.reverse, c.loop, c.stop, c.fade));
        for (int i = 0; i < c.steps; ++i)
            Object->Update(c.dt);
        EXPECT_NEAR(Object->Sequences[c.index].Time, c.expectTime, 1e-4f);
        EXPECT_EQ(Object->Sequences[c.index].Running, c.expectRunning);
        Object->Sequences[c.index] = {};
    }

    // Slowing down with a fade of 0.5 s: the weight runs from 1 to 0 and the sequence stops.
    ASSERT_TRUE(Object->StartSequence(0, false, true, keep, 0.0f));
    ASSERT_TRUE(Object->SetPartSpeed("turn", 0.5f));
    Object->Update(0.25f);
    EXPECT_TRUE(Object->Sequences[0].Running);
    EXPECT_NEAR(Object->Sequences[0].Weight, 0.5f, 1e-5f);
    Object->Update(0.25f);
    EXPECT_FALSE(Object->Sequences[0].Running);
    EXPECT_EQ(Object->Sequences[0].Weight, 0.0f);
    // Speed 0 without a fade stops at once.
    ASSERT_TRUE(Object->StartSequence(1, false, true, keep, 0.0f));
    Object->SetPartSpeed("OPEN", 0.0f);
    EXPECT_FALSE(Object->Sequences[1].Running);
}

TEST_F(MeshObjectTest, NamesIndicesAndEnds)
{
    EXPECT_FALSE(Object->StartSequence(3, false, false, SMeshObject::DefaultStop, 0.0f));
    EXPECT_FALSE(Object->StartSequence(-1, false, false, SMeshObject::DefaultStop, 0.0f));
    EXPECT_FALSE(Object->SetSequenceTime(7, 0.0f));
    EXPECT_TRUE(Object->SequenceAtEnd(9, false));

    // "turn" names sequences 0 and 2 without regard to case.
    ASSERT_TRUE(Object->SetPartState("turn", false, false, 0.0f));
    EXPECT_TRUE(Object->Sequences[0].Running && Object->Sequences[2].Running);
    EXPECT_FALSE(Object->Sequences[1].Running);
    EXPECT_TRUE(Object->PartsAtEnd("Turn", true));
    EXPECT_FALSE(Object->PartsAtEnd("Turn", false));
    ASSERT_TRUE(Object->SetPartValueByName("TURN", true));
    EXPECT_EQ(Object->Sequences[0].Time, 2.0f);
    EXPECT_EQ(Object->Sequences[2].Time, 1.0f);
    EXPECT_TRUE(Object->PartsAtEnd("turn", false));
    EXPECT_TRUE(Object->SetPartState("nothing", false, false, 0.0f));  // no such sequence: nothing fails
}

TEST_F(MeshObjectTest, PartsFollowTheirFramesWhileSequencesRun)
{
    SMeshPart* turret = PartNamed("turret");
    ASSERT_NE(turret, nullptr);
    // Setting a time moves the animated part at once: sequence "open" starts at 2 on the timeline.
    ASSERT_TRUE(Object->SetSequenceTime(1, 0.5f));
    EXPECT_FALSE(turret->UseParentWorld);
    EXPECT_NEAR(turret->Local._41, 25.0f, 1e-3f);

    ASSERT_TRUE(Object->StartSequence(0, false, false, SMeshObject::DefaultStop, 0.0f));
    Scene.Update(0.5f);
    EXPECT_NEAR(turret->Local._41, 5.0f, 1e-3f);
    EXPECT_NEAR(turret->WorldPos.x, 5.0f, 1e-3f);
    // A disabled object keeps its parts where they are.
    Object->Enabled = false;
    turret->Update(0.5f);
    EXPECT_NEAR(turret->Local._41, 5.0f, 1e-3f);
}

TEST_F(MeshObjectTest, DetailFlagsFollowSizeAndAlpha)
{
    struct Case {
        float size, alpha;
        int32_t fixedLod;
        bool detail, opaque;
        float fade;
    };
    const Case cases[] = {
        {0.05f, 1.0f, 0, false, false, -1.0f}, {0.05f, 1.0f, 2, true, true, 0.0f}, {0.1f, 1.0f, 0, true, true, 0.0f},
        {0.145f, 1.0f, 0, true, true, 0.5f},   {0.5f, 1.0f, 0, true, true, 1.0f},  {0.5f, 0.99f, 0, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alpha " << c.alpha << " lod " << c.fixedLod);
        Object->ApparentSize = c.size;
        Object->Alpha = c.alpha;
        Object->FixedLod = c.fixedLod;
        Object->DetailFade = -1.0f;
        Object->UpdateAlpha();
        EXPECT_EQ(Object->DetailVisible, c.detail);
        EXPECT_EQ(Object->Opaque, c.opaque);
        EXPECT_NEAR(Object->DetailFade, c.fade, 1e-4f);
    }
}

TEST(MeshObjectLoadTest, AMeshThatCannotBeHadFailsCleanly)
{
    LogCapture log("mesh_object_missing");
    TestScene scene;
    auto* object = new SMeshObject;
    EXPECT_FALSE(object->InitByName(&scene, "meshes\\nowhere", nullptr, 50));  // no device, no mesh
    EXPECT_FALSE(object->StartSequence(0, false, false, SMeshObject::DefaultStop, 0.0f));
    object->Update(0.1f);
    object->RefCount = 0;
    EXPECT_EQ(SObject::Release(object), -1);
    auto* bare = new SMeshObject;
    EXPECT_FALSE(bare->Init(&scene, nullptr, nullptr, 50));
    bare->Update(0.1f);
    delete bare;
    const std::string text = log.Text();
    EXPECT_NE(text.find("SMeshObject::InitByName: the mesh \"meshes\\nowhere\" cannot be had"), std::string::npos);
    EXPECT_NE(text.find("has no mesh"), std::string::npos);
}
