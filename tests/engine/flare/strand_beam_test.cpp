// Strand beams: the fixed index pattern of the mesh, the invisible fans of the first and last
// segments, the beam's fade towards its ends, and a reference picture of a beam reaching a target.
#include <gtest/gtest.h>

#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/texture/device_fixture.h"
#include "engine/flare/strand_beam.h"
#include "engine/scene/scene.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

class StrandBeamTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Scene.Create(nullptr, Device, false);
        Device->SetView(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
        Device->SetProjection(MatrixPerspectiveFovLH(1.0f, float(ScreenWidth) / ScreenHeight, 1.0f, 1000.0f));
        SeedRandom(3);
        Beam = new SStrandBeam;
        ASSERT_TRUE(Beam->Init(&Scene, 90));
        Beam->WorldPos = {-6, 2, 0};
        Beam->Target = MatrixTranslation(3, -1, 0);
        Beam->TargetRadius = 1.5f;
        Beam->HalfLength = 3.0f;
        Beam->StrandRadius = 0.6f;
        Beam->Fade = 1.0f;
    }
    void TearDown() override
    {
        Scene.Clear();
        DeviceTest::TearDown();
    }
    // The first n items of a vertex or index buffer.
    template <class T, class Buffer> std::vector<T> Read(Buffer* buffer, size_t n)
    {
        void* p = nullptr;
        EXPECT_GE(buffer->Lock(0, 0, &p, gfx::Lock::ReadOnly), 0);
        std::vector<T> out(static_cast<const T*>(p), static_cast<const T*>(p) + n);
        buffer->Unlock();
        return out;
    }

    SScene Scene;
    SStrandBeam* Beam = nullptr;
};

}  // namespace

TEST_F(StrandBeamTest, TheMeshHas1800IndicesOfFiveTrianglesPerSegment)
{
    auto idx = Read<uint16_t>(Beam->Indices->Buffer, 1800);
    EXPECT_EQ(Beam->Indices->Desc.Size, 1800u * 2u);
    const uint16_t first[15] = {0, 5, 1, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(idx[size_t(i)], first[i]) << i;
    // The second strand starts at vertex 164 (41 nodes of 4 vertices), not at 160.
    EXPECT_EQ(idx[40 * 15], 164);
    EXPECT_EQ(idx[80 * 15], 328);
    EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 491);
}

TEST_F(StrandBeamTest, FansOfTheFirstAndLastSegmentsAreInvisibleAndTheEndsFade)
{
    Beam->Core = {1, 1, 1, 1};
    Beam->Update(0.1f);
    auto v = Read<BeamVertex>(Beam->Vertices->Buffer, SStrandBeam::VertexCount);
    for (int s = 0; s < SStrandBeam::StrandCount; ++s) {
        const int base = s * SStrandBeam::BeamNodeCount * 4;
        EXPECT_EQ(v[size_t(base)].Diffuse & 0x00FFFFFF, 0u) << "node 0 of strand " << s;
        EXPECT_EQ(v[size_t(base + 39 * 4)].Diffuse & 0x00FFFFFF, 0u) << "node 39 of strand " << s;
        // The core vertices sit at the beam's source.
        EXPECT_FLOAT_EQ(v[size_t(base + 20 * 4)].X, -6.0f);
        // The centre vertex of the first node (an end of the beam) is faded out, the middle one is not.
        EXPECT_EQ(v[size_t(base + 1)].Diffuse & 0x00FFFFFF, 0u);
        EXPECT_NE(v[size_t(base + 20 * 4 + 1)].Diffuse & 0x00FFFFFF, 0u);
        // The rim vertices are transparent.
        EXPECT_EQ(v[size_t(base + 20 * 4 + 3)].Diffuse, 0u);
    }
    // Nodes past the target's near side lie on its sphere.
    const BeamVertex& last = v[size_t(40 * 4 + 1)];
    EXPECT_NEAR(Vec3Length(Vec3{last.X, last.Y, last.Z} - Vec3{3, -1, 0}), 1.5f, 0.01f);
}

TEST_F(StrandBeamTest, ABeamReachingItsTargetLooksLikeItsReference)
{
    Beam->Core = {0.1f, 0.1f, 0.4f, 1};  // the default colours, with a brighter fan
    Beam->Update(0.1f);
    BeginFrame(0xFF000010);
    Device->Counters.Clear();
    Beam->Render();
    EndFrame();
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], SStrandBeam::TriangleCount);
    const std::string result = CompareScreen("tests/engine/reference/beam.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}
