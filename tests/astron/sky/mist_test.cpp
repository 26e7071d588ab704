// Nebula mist: the patch grid, the generated sky, the shared lists, fading, and the mist stream on
// good and damaged input.
#include "astron/sky/mist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/math/random.h"

namespace {

// The first four values are the temperatures that generated mist patches may carry; the generated
// sky test compares each vertex temperature with exactly these.
const float kMistColours[8] = {0.4f, 0.6f, 0.8f, 1.0f, 0.5f, 0.7f, 0.9f, 1.0f};

// A mist of one 3 x 2 flat patch with colours and one 2 x 2 sphere patch with temperatures.
void TwoPatchMist(AMist& mist)
{
    MistPatchShape flat;
    flat.Center = {0, 0, 10};
    flat.Width = 2;
    flat.Height = 1;
    flat.Columns = 3;
    flat.Rows = 2;
    flat.Sphere = false;
    flat.StepU = 0.5f;
    flat.StepV = 1;
    // The nearer patch is added first on purpose: it lies at distance 10 and the sphere at 20, so
    // far-to-near ordering makes the sphere Clouds[0] and this one Clouds[1]. Tests that index the
    // list depend on that.
    AMistCloud* a = mist.AddPatch(flat, false);
    a->Texture = "starfields\\nebula_a";
    a->Colors.assign(a->Vertices.size(), ColorF{0.25f, 0.5f, 1.0f, 1.0f});
    MistPatchShape sphere;
    sphere.Center = {0, 0, 20};
    sphere.Width = sphere.Height = 0.5f;
    AMistCloud* b = mist.AddPatch(sphere, false);
    b->Texture = "starfields\\mist";
    // This patch gets temperatures and brightness where the other gets colours, so both ways of
    // colouring a vertex go through WriteColors and the stream.
    b->Temperatures.assign(b->Vertices.size(), 0.6f);
    b->Brightness.assign(b->Vertices.size(), 0.5f);
    // Adding patches leaves the shared lists out of date; they must be gathered here before a test
    // reads SharedVertices, VertexBase or IndexBase.
    mist.Rebuild();
}

std::vector<uint8_t> Stream(const AMist& mist)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    mist.Write(out);
    return bytes;
}

bool ReadStream(AMist& mist, const std::vector<uint8_t>& bytes)
{
    // The reader is given exactly the vector's length, so a shortened vector acts as a stream that
    // ends early.
    ByteReader in(bytes.data(), bytes.size());
    return mist.Read(in);
}

}  // namespace

TEST(MistTest, PatchGridPlacesVerticesOnTheSphereAroundTheReference)
{
    AMist mist;
    MistPatchShape s;
    s.Center = {0, 0, 5};
    s.Width = 1.0f;
    s.Height = 0.6f;
    s.Columns = 3;
    s.Rows = 3;
    AMistCloud* c = mist.AddPatch(s, false);
    ASSERT_NE(c, nullptr);
    // A 3 x 3 grid has 9 vertices and 2 x 2 cells of two triangles each, hence 8.
    EXPECT_EQ(c->VertexCount, 9);
    EXPECT_EQ(c->TriangleCount, 8);
    EXPECT_FLOAT_EQ(c->Distance, 5.0f);
    // The centre vertex is the patch centre; every vertex lies 5 from the reference point.
    const Vec3& mid = c->Vertices[4].Position;
    // Vertices run row by row: index 4 is row 1, column 1 of the three columns.
    EXPECT_NEAR(mid.x, 0.0f, 1e-4f);
    EXPECT_NEAR(mid.y, 0.0f, 1e-4f);
    EXPECT_NEAR(mid.z, 5.0f, 1e-4f);
    for (const MistVertex& v : c->Vertices)
        EXPECT_NEAR(Vec3Length(v.Position), 5.0f, 1e-4f);
    // Row 0 is the top, column 0 the left: the first vertex is up (elevation 0.3) and to -x (-0.5 rad).
    const Vec3& first = c->Vertices[0].Position;
    // Width and height are full angles in radians, so the edges lie at half of them: 0.6 / 2 = 0.3
    // up gives y = 5 * sin(0.3), about 1.48, and 1.0 / 2 = 0.5 to the left gives x of about -2.29.
    EXPECT_NEAR(first.y, 5.0f * std::sin(0.3f), 1e-4f);
    EXPECT_NEAR(first.x, 5.0f * std::cos(0.3f) * std::sin(-0.5f), 1e-4f);
    // The orientation takes the centre to the patch's origin.
    Vec3 local = Vec3TransformCoord(s.Center, c->Orientation);
    EXPECT_NEAR(Vec3Length(local), 0.0f, 1e-4f);
}

TEST(MistTest, PatchesOtherThanStarSkiesAreOrderedFarToNear)
{
    AMist mist;
    auto add = [&](float distance, bool starSky) {
        MistPatchShape s;
        s.Center = {0, 0, distance};
        s.Width = s.Height = 0.1f;
        return mist.AddPatch(s, starSky);
    };
    add(1.0f, true);
    add(10.0f, false);
    add(30.0f, false);
    add(20.0f, false);
    add(2.0f, true);
    std::vector<float> order;
    for (const auto& c : mist.Clouds)
        order.push_back(c->Distance);
    // The star skies stay behind the other patches in the order they were added: 1 comes before 2,
    // though sorting by distance would swap them.
    EXPECT_EQ(order, (std::vector<float>{30.0f, 20.0f, 10.0f, 1.0f, 2.0f}));
}

TEST(MistTest, RebuildGathersEveryPatchWithIndicesInsideItsGrid)
{
    AMist mist;
    TwoPatchMist(mist);
    ASSERT_FALSE(mist.NeedsRebuild);
    ASSERT_EQ(mist.Clouds.size(), 2u);
    // The farther patch (distance 20) comes first.
    const AMistCloud& first = *mist.Clouds[0];
    const AMistCloud& second = *mist.Clouds[1];
    // The sphere patch has 4 vertices and 2 triangles, so the flat one starts at vertex 4 and
    // index 6. With its 6 vertices and 4 triangles the lists hold 10 vertices and 18 indices.
    EXPECT_EQ(first.VertexBase, 0);
    EXPECT_EQ(second.VertexBase, first.VertexCount);
    EXPECT_EQ(second.IndexBase, first.TriangleCount * 3);
    EXPECT_EQ(mist.SharedVertices.size(), size_t(first.VertexCount + second.VertexCount));
    EXPECT_EQ(mist.SharedIndices.size(), size_t(3 * (first.TriangleCount + second.TriangleCount)));
    // Indices count from the patch's own first vertex, not from the start of the shared list. Were
    // VertexBase already added, the second patch would reach index 9 and fail against its 6
    // vertices.
    for (const auto& c : mist.Clouds)
        for (int32_t i = 0; i < c->TriangleCount * 3; ++i)
            EXPECT_LT(mist.SharedIndices[size_t(c->IndexBase + i)], c->VertexCount);
    // The 3 x 2 grid's first cell: (k + columns, k, k + columns + 1), (k + columns + 1, k, k + 1).
    const uint16_t* cell = &mist.SharedIndices[size_t(second.IndexBase)];
    EXPECT_EQ(std::vector<uint16_t>(cell, cell + 6), (std::vector<uint16_t>{3, 0, 4, 4, 0, 1}));

    AMist empty;
    // Having no patches counts as success, not as a failed rebuild.
    EXPECT_TRUE(empty.Rebuild());
    EXPECT_TRUE(empty.SharedVertices.empty());
    EXPECT_TRUE(empty.SharedIndices.empty());
}

TEST(MistTest, WriteColorsUsesColoursOrTemperaturesAndUpdatesTheSharedList)
{
    AMist mist;
    TwoPatchMist(mist);
    AMistCloud& flat = *mist.Clouds[1];
    // The argument scales red, green and blue but not alpha: 0.5 halves the three colours below
    // while alpha stays 1.
    flat.WriteColors(1.0f);
    EXPECT_EQ(flat.Vertices[0].Diffuse, ColorToArgb(ColorF{0.25f, 0.5f, 1.0f, 1.0f}));
    // No Rebuild is called in between: WriteColors itself must copy the new colours to the patch's
    // range in the shared list.
    EXPECT_EQ(mist.SharedVertices[size_t(flat.VertexBase)].Diffuse, flat.Vertices[0].Diffuse);
    flat.WriteColors(0.5f);
    EXPECT_EQ(flat.Vertices[0].Diffuse, ColorToArgb(ColorF{0.125f, 0.25f, 0.5f, 1.0f}));

    // A temperature patch tinted fully takes the tint's colour times its brightness.
    AMistCloud& warm = *mist.Clouds[0];
    // At full tint the temperature no longer counts, so the expected colour is just red 1.0 times
    // brightness 0.5, whatever colour 0.6 stands for.
    warm.TintLevel = 1.0f;
    warm.Tint = ColorF{1.0f, 0.0f, 0.0f, 1.0f};
    warm.WriteColors(1.0f);
    EXPECT_EQ(warm.Vertices[0].Diffuse, ColorToArgb(ColorF{0.5f, 0.0f, 0.0f, 1.0f}));
}

TEST(MistTest, FadingFollowsTheEyeDepthInThePatchFrame)
{
    AMist mist;
    MistPatchShape s;
    s.Center = {0, 0, 0};
    // The centre is the world origin here, so the reference is moved off it to give the patch a
    // direction. It looks along z, which makes the eye's z its depth in the patch frame.
    s.Reference = {0, 0, -1};
    s.Width = s.Height = 0.1f;
    AMistCloud* c = mist.AddPatch(s, false);
    // Visibility peaks at depth 100, reaches 0 at 100 - 50 = 50 on the near side and at 100 + 200
    // = 300 on the far side. Depth 75 gives 1 - 25 / 50 = 0.5, and depth 200 gives 1 - 100 / 200 =
    // 0.5.
    c->FadeOffset = 100.0f;
    c->FadeFront = 50.0f;
    c->FadeBack = 200.0f;
    struct Case {
        float eyeZ, visibility;
        bool shown;
    } cases[] = {
        {-100.0f, 1.0f, true},  // at the offset: fully visible
        {-75.0f, 0.5f, true},  // between the offset and the patch: fades toward the front
        {-50.0f, 0.0f, false}, {-300.0f, 0.0f, false},  // beyond the back fade
        {-200.0f, 0.5f, true},
    };
    // One patch runs through all cases in turn; the last one follows two hidden ones, so it also
    // shows that a hidden patch comes back.
    for (const Case& k : cases) {
        c->UpdateVisibility(Vec3{0, 0, k.eyeZ});
        EXPECT_NEAR(c->Visibility, k.visibility, 1e-4f) << k.eyeZ;
        EXPECT_EQ(c->Shown, k.shown) << k.eyeZ;
    }
    // A patch without fading keeps its visibility, and zero fade lengths give no NaN.
    c->FadeOffset = -1.0f;
    c->Visibility = 0.7f;
    c->UpdateVisibility(Vec3{0, 0, -75.0f});
    EXPECT_EQ(c->Visibility, 0.7f);
    c->FadeOffset = 0.0f;
    c->FadeFront = c->FadeBack = 0.0f;
    c->UpdateVisibility(Vec3{0, 0, 5.0f});
    EXPECT_TRUE(std::isfinite(c->Visibility));
}

TEST(MistTest, GeneratedSkyPicksTheStarTextureByCountAndColoursTheMist)
{
    // The limits belong to the upper class: 1000 and 10000 already take the next texture.
    EXPECT_STREQ(StarSkyTextureFor(999), StarSkyLowTexture);
    EXPECT_STREQ(StarSkyTextureFor(1000), StarSkyTexture);
    EXPECT_STREQ(StarSkyTextureFor(9999), StarSkyTexture);
    EXPECT_STREQ(StarSkyTextureFor(10000), StarSkyDenseTexture);

    // A fixed seed keeps the random parts of the sky the same on every run.
    SeedRandom(7);
    AMist mist;
    ASSERT_TRUE(mist.GenerateSky(kMistColours, 1.0f, 5000, false));
    EXPECT_FALSE(mist.Dynamic);
    ASSERT_EQ(mist.Clouds.size(), 12u);
    int starSkies = 0;
    for (const auto& c : mist.Clouds) {
        EXPECT_EQ(c->Columns, 10);
        EXPECT_EQ(c->Rows, 10);
        if (c->IsStarSky) {
            ++starSkies;
            EXPECT_EQ(c->Texture, StarSkyTexture);
            EXPECT_LT(c->FadeOffset, 0.0f);
            // In a grid 10 wide, vertices 0, 11 and 22 step diagonally inward from the corner:
            // clear on the border, 200 of 255 one ring in, full white from there.
            EXPECT_EQ(c->Vertices[0].Diffuse, 0u);  // border fully transparent
            EXPECT_EQ(c->Vertices[11].Diffuse,
                      ColorToArgb(ColorF{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 200 / 255.0f}));
            EXPECT_EQ(c->Vertices[22].Diffuse, 0xffffffffu);
        } else {
            EXPECT_TRUE(c->Texture.empty());
            EXPECT_LT(c->FadeOffset, 0.0f);  // seen from the centre: no fading
            ASSERT_EQ(c->Temperatures.size(), 100u);
            // The comparison is exact because a temperature is picked from the colour table as it
            // stands, not blended between entries.
            for (float t : c->Temperatures)
                EXPECT_TRUE(t == 0.4f || t == 0.6f || t == 0.8f || t == 1.0f);
            EXPECT_EQ(c->Brightness[0], 0.0f);
            for (float b : c->Brightness)
                EXPECT_TRUE(b >= 0.0f && b <= 1.0f);
        }
    }
    EXPECT_EQ(starSkies, 6);
    EXPECT_EQ(mist.SharedVertices.size(), 1200u);

    // No star count: mist patches only; a larger scale makes finer grids.
    ASSERT_TRUE(mist.GenerateSky(kMistColours, 1.5f, -300, true));
    // The second call replaces the 12 earlier patches instead of adding to them, and a negative
    // star count acts like none. The 10 columns at scale 1 become 15 at 1.5.
    ASSERT_EQ(mist.Clouds.size(), 6u);
    EXPECT_EQ(mist.Clouds[0]->Columns, 15);
    EXPECT_TRUE(mist.Lit);
}

TEST(MistStreamTest, WrittenMistReadsBackAlike)
{
    AMist mist;
    TwoPatchMist(mist);
    // Each cloud gets a different change, and Lit and Dynamic get opposite values, so fields read
    // into the wrong cloud or flags read in the wrong order would show.
    mist.Clouds[0]->Hidden = true;
    mist.Clouds[1]->BlendMode = 5;
    mist.Lit = true;
    mist.Dynamic = false;
    std::vector<uint8_t> bytes = Stream(mist);

    AMist back;
    ASSERT_TRUE(ReadStream(back, bytes));
    // Read gathers the shared lists itself; the caller need not call Rebuild afterwards.
    EXPECT_FALSE(back.NeedsRebuild);
    EXPECT_TRUE(back.Lit);
    EXPECT_FALSE(back.Dynamic);
    ASSERT_EQ(back.Clouds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const AMistCloud& a = *mist.Clouds[i];
        const AMistCloud& b = *back.Clouds[i];
        EXPECT_EQ(b.Texture, a.Texture);
        EXPECT_EQ(b.Columns, a.Columns);
        EXPECT_EQ(b.TriangleCount, a.TriangleCount);
        EXPECT_EQ(b.Temperatures, a.Temperatures);
        // Just the count is compared here; the values are covered by the comparison of the
        // rewritten stream below.
        EXPECT_EQ(b.Colors.size(), a.Colors.size());
        EXPECT_EQ(std::memcmp(b.Vertices.data(), a.Vertices.data(), a.Vertices.size() * sizeof(MistVertex)), 0);
        EXPECT_EQ(std::memcmp(&b.Orientation, &a.Orientation, sizeof(Matrix)), 0);
    }
    EXPECT_TRUE(back.Clouds[0]->Hidden);
    EXPECT_EQ(back.Clouds[1]->BlendMode, 5);
    EXPECT_EQ(back.SharedIndices, mist.SharedIndices);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Stream(back), bytes);

    // A stream of no clouds reads and leaves an empty mist.
    AMist none;
    none.Dynamic = true;
    AMist emptyBack;
    ASSERT_TRUE(ReadStream(emptyBack, Stream(none)));
    EXPECT_TRUE(emptyBack.Clouds.empty());
    EXPECT_TRUE(emptyBack.SharedVertices.empty());
}

TEST(MistStreamTest, DamagedStreamsAreRefusedAndLeaveAnEmptyMist)
{
    AMist mist;
    TwoPatchMist(mist);
    const std::vector<uint8_t> good = Stream(mist);
    // Offsets into the first cloud (the 2 x 2 sphere patch, 4 vertices, with temperatures).
    const size_t cloud = 6;
    // The 8 bytes are the vertex and triangle counts, and a vertex takes 28 bytes, so this is 6 +
    // 8 + 112 = 126. These offsets mirror the layout that Write produces: if it changes, they must
    // follow, or the cases damage other fields than they name.
    const size_t afterVertices = cloud + 8 + 4 * 28;
    // The 64 bytes are the orientation matrix. The sum gives 215, with the row count 4 bytes
    // later.
    const size_t columnsAt = afterVertices + 1 + 12 + 4 + 64 + 8;
    const size_t nameLengthAt = columnsAt + 12 + 4 + 16 + 12;
    // Each case damages its own copy of the good stream. The name length is a 2-byte field, so its
    // cases pass 2 to leave the bytes after it alone.
    auto patched = [&](size_t at, int32_t value, size_t bytes = 4) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, bytes);
        return b;
    };
    auto nan = [&](size_t at) {
        std::vector<uint8_t> b = good;
        float v = std::nanf("");
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"empty", {}},
        {"cloud count too large for the bytes", patched(2, 1000000)},
        {"negative cloud count", patched(2, -1)},
        {"vertex count beyond the bytes", patched(cloud, 0x7fffffff)},
        {"negative vertex count", patched(cloud, -4)},
        {"triangle count off the grid", patched(cloud + 4, 3)},
        {"columns off the vertex count", patched(columnsAt, 4)},
        {"one column", patched(columnsAt, 1)},
        {"grid and triangles agreeing on more vertices than there are",
         [&] {
             // Three columns by two rows make 2 cells and 4 triangles, so grid and triangle count
             // agree; what gives it away is that 6 vertices are needed and 4 are stored.
             std::vector<uint8_t> b = patched(columnsAt, 3);
             int32_t triangles = 4;
             std::memcpy(&b[cloud + 4], &triangles, 4);
             return b;
         }()},
        {"rows off the vertex count", patched(columnsAt + 4, 3)},
        {"negative name length", patched(nameLengthAt, -2, 2)},
        {"name longer than the stream", patched(nameLengthAt, 30000, 2)},
        {"NaN vertex", nan(cloud + 8)},
        {"NaN orientation", nan(afterVertices + 1 + 12 + 4)},
    };
    for (const Case& k : cases) {
        AMist back;
        // The target starts with two patches, so an empty result proves that a refused stream
        // clears the old content too.
        TwoPatchMist(back);
        EXPECT_FALSE(ReadStream(back, k.bytes)) << k.what;
        EXPECT_TRUE(back.Clouds.empty()) << k.what;
        EXPECT_TRUE(back.SharedIndices.empty()) << k.what;
    }
}
