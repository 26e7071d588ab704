// Pick volumes: the scene's ray pick (nearest volume, list order on ties, kind filter), ellipsoid hits
// and containment, collisions, and the saved record read back, refused when short or not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene/scene_volume.h"
#include "engine/scene_fixture.h"

namespace {

// A box node with an ellipsoid fitted into its box, kept in step with its transform.
class Body : public SVolume {
public:
    // Attach comes after Init, so the volume is given an owner that already has its scene and
    // kind. Sync comes last because it writes through Ellipsoid.
    Body(SScene& scene, int32_t kind, Vec3 halfSize, Vec3 position)
    {
        Init(&scene, nullptr, kind);
        BoxMin = -halfSize;
        BoxMax = halfSize;
        Local = MatrixTranslation(position);
        Prepare();
        Ellipsoid = new PickEllipsoid;
        Ellipsoid->Attach(this);
        Sync();
    }
    // The ellipsoid keeps its own copies of the centre and both matrices, so this must run again
    // after a change to Local. Update goes first so that the world values copied below belong to
    // the current transform.
    void Sync()
    {
        Update(0.0f);
        Ellipsoid->Centre = GetWorldPos();
        Ellipsoid->ToWorld = GetWorldMatrix();
        Ellipsoid->FromWorld = GetInvWorldMatrix();
    }
    PickEllipsoid* Ellipsoid = nullptr;
};

}  // namespace

TEST(PickVolumeTest, PickFindsTheNearestVolumeOfTheKind)
{
    TestScene scene;
    // The twin has the same place, size and kind as a and differs only in being created later, so
    // a ray along z meets both at the same t and only list order can decide.
    Body* a = new Body(scene, 5, {1, 1, 1}, {0, 0, 0});
    Body* b = new Body(scene, 6, {2, 1, 1}, {0, 0, 10});
    Body* twin = new Body(scene, 5, {1, 1, 1}, {0, 0, 0});
    struct Case {
        const char* what;
        Vec3 origin, direction;
        int32_t kind;
        PickVolume* expected;
        float t;
    };
    // Kind 0 accepts volumes of either kind. The t values count lengths of the direction vector:
    // a's near surface is at z = -1, 99 units from the origin, which gives 99 for {0, 0, 1} and 99
    // / 4 = 24.75 for {0, 0, 4}.
    const Case cases[] = {
        {"nearest first, ties go to the earlier volume", {0, 0, -100}, {0, 0, 1}, 0, a->Ellipsoid, 99.0f},
        {"kind filter", {0, 0, -100}, {0, 0, 1}, 6, b->Ellipsoid, 109.0f},
        {"direction not of unit length", {0, 0, -100}, {0, 0, 4}, 5, a->Ellipsoid, 24.75f},
        {"from inside a: only b ahead", {0, 0, 0.5f}, {0, 0, 1}, 0, b->Ellipsoid, 8.5f},
        {"ray pointing away", {0, 0, -100}, {0, 0, -1}, 0, nullptr, FLT_MAX},
        {"sideways through b's long axis", {-10, 0, 10}, {1, 0, 0}, 0, b->Ellipsoid, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickVolume* hit = nullptr;
        // Starting from 0 shows that a miss really writes FLT_MAX.
        float t = 0.0f;
        EXPECT_EQ(scene.Pick(c.origin, c.direction, hit, t, c.kind), c.expected != nullptr);
        EXPECT_EQ(hit, c.expected);
        // The tolerance grows with t, about 0.1 at t = 99. A miss falls back to 1e-3, since
        // scaling by FLT_MAX would let very different values pass.
        EXPECT_NEAR(t, c.t, 1e-3f * std::max(1.0f, c.t == FLT_MAX ? 0.0f : c.t));
    }
    // A disabled owner is not hit; its twin then is.
    a->Enabled = false;
    PickVolume* hit = nullptr;
    float t = 0.0f;
    EXPECT_TRUE(scene.Pick({0, 0, -100}, {0, 0, 1}, hit, t, 5));
    EXPECT_EQ(hit, twin->Ellipsoid);
    // Deleting a node deletes its volume and takes it out of the scene's list.
    delete twin;
    // Three volumes less the twin's. The disabled a still counts, as disabling only hides it from
    // picks.
    EXPECT_EQ(scene.Volumes.Count, 2);
}

TEST(PickVolumeTest, RandomHitsSpreadBetweenEntryAndExit)
{
    TestScene scene;
    Body* a = new Body(scene, 1, {1, 1, 1}, {0, 0, 0});
    a->Ellipsoid->Random = true;
    // A fixed seed repeats the same draws in each run.
    SeedRandom(7);
    std::set<float> seen;
    for (int i = 0; i < 20; ++i) {
        float t = 0.0f;
        ASSERT_TRUE(a->Ellipsoid->RayHit({0, 0, -10}, {0, 0, 1}, t));
        EXPECT_GE(t, 9.0f - 1e-4f);
        EXPECT_LE(t, 11.0f + 1e-4f);
        seen.insert(t);
    }
    // The set keeps distinct values only; a t fixed at the entry point would leave it with one.
    EXPECT_GT(seen.size(), 10u);
}

TEST(PickVolumeTest, ContainmentAndCollision)
{
    TestScene scene;
    Body* a = new Body(scene, 1, {2, 1, 1}, {0, 0, 0});
    Body* near = new Body(scene, 1, {1, 1, 1}, {2.5f, 0, 0});
    Body* far = new Body(scene, 1, {1, 1, 1}, {5, 0, 0});
    // Along x the half axis is 2: (1.9 / 2)² = 0.9025 is inside. Along y it is 1, and 1.1² = 1.21
    // is outside.
    EXPECT_TRUE(a->Ellipsoid->PointInside({1.9f, 0, 0}));
    EXPECT_FALSE(a->Ellipsoid->PointInside({0, 1.1f, 0}));
    // On the x axis a ends at 2 while near begins at 2.5 - 1 = 1.5, so they overlap; far begins at
    // 4.
    EXPECT_TRUE(a->Ellipsoid->Collide(near->Ellipsoid));
    EXPECT_TRUE(near->Ellipsoid->Collide(a->Ellipsoid));
    EXPECT_FALSE(a->Ellipsoid->Collide(far->Ellipsoid));
    // The other's Random flag does not move the meeting point and is restored afterwards.
    far->Ellipsoid->Random = true;
    EXPECT_FALSE(a->Ellipsoid->Collide(far->Ellipsoid));
    EXPECT_TRUE(far->Ellipsoid->Random);
}

TEST(PickVolumeTest, TheRecordRoundTripsAndBadRecordsAreRefused)
{
    LogCapture log("pick_record");
    const std::filesystem::path dir = ulvax::test::ScratchDir("pick_record_files");
    TestScene scene;
    Body* a = new Body(scene, 1, {3, 2, 1}, {4, 5, 6});
    a->Ellipsoid->Random = true;

    const std::string good = (dir / "good.bin").string();
    {
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(good.c_str(), nullptr));
        ASSERT_TRUE(a->Ellipsoid->Write(w));
        ASSERT_TRUE(w.Close());
    }
    // 1 flag byte, 12 for the centre and 64 for each of the two matrices.
    EXPECT_EQ(std::filesystem::file_size(good), 141u);

    auto* copyOwner = new Body(scene, 1, {1, 1, 1}, {0, 0, 0});
    auto* copy = new PickEllipsoid;
    {
        OutFile r;
        ASSERT_TRUE(r.OpenRead(good.c_str(), nullptr));
        ASSERT_TRUE(copy->Read(r, copyOwner));
    }
    EXPECT_EQ(copyOwner->Volume, copy);
    EXPECT_TRUE(copy->Random);
    EXPECT_EQ(copy->Centre, a->Ellipsoid->Centre);
    EXPECT_EQ(copy->ToWorld, a->Ellipsoid->ToWorld);
    EXPECT_EQ(copy->FromWorld, a->Ellipsoid->FromWorld);
    EXPECT_EQ(copy->Active, 0);  // only Attach activates

    // Bad records: cut short, a NaN in a matrix, an infinite centre, a flag that is neither 0 nor 1.
    std::vector<uint8_t> bytes(141);
    {
        std::FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_EQ(std::fread(bytes.data(), 1, 141, f), 141u);
        std::fclose(f);
    }
    // Each call patches a fresh copy, so a record has a single fault. memcpy is used because
    // offset 5, the centre's y, is not aligned for a float.
    auto patched = [&](size_t offset, float value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    struct Bad {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> badFlag = bytes;
    badFlag[0] = 2;
    const Bad bad[] = {
        {"empty", {}},
        {"base record only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 13)},
        {"one byte short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"NaN in FromWorld", patched(13 + 64 + 20, std::nanf(""))},
        {"infinite centre", patched(5, INFINITY)},
        {"flag 2", badFlag},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const std::string path = (dir / "bad.bin").string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!b.data.empty())
            std::fwrite(b.data.data(), 1, b.data.size(), f);
        std::fclose(f);
        OutFile r;
        ASSERT_TRUE(r.OpenRead(path.c_str(), nullptr));
        // Known values that differ from those in the record, whose centre is {4, 5, 6}. A refused
        // Read must leave them alone, even when the fault lies in the last byte.
        copy->Centre = {7, 7, 7};
        copy->FromWorld = MatrixIdentity();
        EXPECT_FALSE(copy->Read(r, copyOwner));
        EXPECT_EQ(copy->Centre, (Vec3{7, 7, 7}));
        EXPECT_TRUE(MatrixIsIdentity(copy->FromWorld));
    }
    // The log gathers all six refusals, so this shows that each message appeared, not which record
    // caused it.
    const std::string text = log.Text();
    EXPECT_NE(text.find("is short"), std::string::npos);
    EXPECT_NE(text.find("not finite"), std::string::npos);
    EXPECT_NE(text.find("impossible"), std::string::npos);
}
