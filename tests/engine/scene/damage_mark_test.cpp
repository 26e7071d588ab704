// Damage marks on a drawing device: hits light the vertices within reach, spreading damage grows with
// the level and starts afresh below the last one, triangles enter the buffers once, and a missing
// mark texture fails cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "basic/device/dyn_buffer.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh_device_fixture.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"
#include "engine/scene_fixture.h"
#include "tex_encode.h"

namespace {

class DamageMarkTest : public meshtest::MeshFolderTest {
protected:
    void SetUp() override
    {
        MeshFolderTest::SetUp();
        RgbaImage image;
        image.Width = image.Height = 8;
        for (int i = 0; i < 64; ++i)
            image.Pixels.insert(image.Pixels.end(), {uint8_t(i * 4), 80, uint8_t(255 - i * 4), 255});
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 0);
        WriteBytes("mark.tex", WriteTexFile(content));
        Scene = new SScene;
        Scene->Create(nullptr, Device, false);
    }
    void TearDown() override
    {
        delete Scene;
        MeshFolderTest::TearDown();
    }
    SMeshObject* Ball(float radius)
    {
        mshbuild::MeshBuilder m;
        m.BeginObject(1);
        m.BeginPart(0.0f);
        m.BeginStage(mshbuild::MakeMaterial(0.5f, 0.5f, 0.5f));
        m.AddSphere({0, 0, 0}, {radius, radius, radius}, 16, 12);
        m.AddFrame(1, 0, "body", 1);
        WriteMesh("ball", m.Finish());
        auto* object = new SMeshObject;
        EXPECT_TRUE(object->InitByName(Scene, "ball", nullptr, 50));
        return object;
    }
    static SDamageMark* FirstMark(SMeshObject* o) { return o->Parts.First->Marks.First; }

    SScene* Scene = nullptr;
};

}  // namespace

TEST_F(DamageMarkTest, AHitLightsTheVerticesWithinReachAndTheirTriangles)
{
    SMeshObject* ball = Ball(100.0f);  // vertices far apart: one hit reaches one vertex
    ASSERT_TRUE(ball->AddMarks(3, "mark", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    SDamageMark* mark = FirstMark(ball);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Key, 3);
    const int32_t n = mark->Level->MarkVertexCount;
    ASSERT_GT(n, 50);
    // The vertex nearest the top; hits 12 and 24 units beyond it.
    int32_t top = 0;
    for (int32_t i = 1; i < n; ++i)
        if (mark->Level->MarkPosition(i).y > mark->Level->MarkPosition(top).y)
            top = i;
    const Vec3 p = mark->Level->MarkPosition(top);

    ball->HitMarks(3, p + Vec3{0, 24, 0}, 1.0f);  // strength 1 / 4 = 0.25: below 0.3, nothing
    EXPECT_EQ(mark->States[top].Intensity, 0.0f);
    EXPECT_EQ(mark->Indices->Used, 0);
    ball->HitMarks(9, p, 1.0f);  // another key
    EXPECT_EQ(mark->States[top].Intensity, 0.0f);

    ball->HitMarks(3, p + Vec3{0, 12, 0}, 1.0f);
    EXPECT_NEAR(mark->States[top].Intensity, 1.0f, 1e-4f);
    EXPECT_TRUE(mark->States[top].Hit);
    int lit = 0;
    for (int32_t i = 0; i < n; ++i)
        lit += mark->States[i].Hit ? 1 : 0;
    EXPECT_EQ(lit, 1);
    // Every mark triangle around the vertex entered the buffers once, with its three vertices.
    const int32_t triangles = mark->Indices->Used / 3;
    EXPECT_GT(triangles, 2);
    EXPECT_EQ(mark->Vertices->Used, triangles + 1);  // a fan around the top vertex
    EXPECT_EQ(mark->DamagedCount, 1);
    ball->HitMarks(3, p + Vec3{0, 12, 0}, 1.0f);  // again: brighter, but no triangle twice
    EXPECT_EQ(mark->Indices->Used / 3, triangles);
    EXPECT_NEAR(mark->States[top].Intensity, 2.0f, 1e-4f);
}

TEST_F(DamageMarkTest, SpreadingGrowsWithTheLevelAndRestartsBelowTheLastOne)
{
    SeedRandom(11);
    SMeshObject* ball = Ball(10.0f);
    ASSERT_TRUE(ball->AddMarks(1, "mark", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    SDamageMark* mark = FirstMark(ball);
    const int32_t n = mark->Level->MarkVertexCount;

    ball->FadeMarks(1, 0.3f);
    const int32_t damaged = mark->DamagedCount;
    EXPECT_GT(damaged, n / 6);
    EXPECT_LT(damaged, n / 2);
    const int32_t indices = mark->Indices->Used;
    const float someIntensity = mark->States[0].Intensity;
    ball->FadeMarks(1, 0.3f);  // the same level: nothing changes
    EXPECT_EQ(mark->DamagedCount, damaged);
    EXPECT_EQ(mark->Indices->Used, indices);
    EXPECT_EQ(mark->States[0].Intensity, someIntensity);
    ball->FadeMarks(1, 0.32f);  // less than 0.04 more: nothing either
    EXPECT_EQ(mark->DamagedCount, damaged);
    EXPECT_EQ(mark->LastLevel, 0.3f);

    ball->FadeMarks(1, 0.2f);  // lower: the mark starts afresh and grows to the new level
    EXPECT_EQ(mark->LastLevel, 0.2f);
    EXPECT_GT(mark->DamagedCount, 0);
    EXPECT_LT(mark->DamagedCount, damaged);
    for (int32_t i = 0; i < n; ++i)
        if (mark->States[i].Hit) {
            EXPECT_GE(mark->States[i].Intensity, 0.9f);
            EXPECT_LT(mark->States[i].Intensity, 1.0f);
        }
}

TEST_F(DamageMarkTest, AMissingTextureFailsAndClearingRemovesEveryMark)
{
    LogCapture log("damage_mark_missing");
    SMeshObject* ball = Ball(10.0f);
    EXPECT_FALSE(ball->AddMarks(1, "nothing_here", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    EXPECT_FALSE(ball->HasMarks());
    EXPECT_NE(log.Text().find("SDamageMark::Init: the mark texture \"nothing_here\" cannot be had"), std::string::npos);
    ASSERT_TRUE(ball->AddMarks(1, "mark", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    EXPECT_TRUE(ball->HasMarks());
    ball->ClearMarks();
    EXPECT_FALSE(ball->HasMarks());
    // Marks go with their object.
    ASSERT_TRUE(ball->AddMarks(1, "mark", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    delete ball;
}

// However strong the hits, a vertex's colour is its intensity held to full white, never wrapped round.
TEST_F(DamageMarkTest, AnOverwhelmingHitLightsItsVerticesInFull)
{
    SMeshObject* ball = Ball(100.0f);
    ASSERT_TRUE(ball->AddMarks(3, "mark", 1.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    SDamageMark* mark = FirstMark(ball);
    ASSERT_NE(mark, nullptr);
    const Vec3 p = mark->Level->MarkPosition(0);
    for (float strength : {3.0e9f, 1.0e30f}) {
        ball->HitMarks(3, p, strength);
        const int32_t at = mark->States[0].BufferIndex;
        ASSERT_GE(at, 0);
        const auto* bytes = static_cast<const uint8_t*>(mark->Vertices->Lock(0, mark->Vertices->Used));
        ASSERT_NE(bytes, nullptr);
        uint32_t diffuse = 0;
        std::memcpy(&diffuse, bytes + size_t(at) * 28 + 12, 4);
        EXPECT_EQ(diffuse, 0xFFFFFFFFu) << strength;
    }
}
