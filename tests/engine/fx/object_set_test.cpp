// Energy object sets and sprite swarms without drawing: the solids, item counts and kinds, re-picks,
// intensity, fading with distance, taking over other sets' shapes (also from sets without a matching
// item), placing, and where the swarm's sprites stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "basic/math/random.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "engine/fx/sprite_swarm.h"
#include "engine/scene_fixture.h"

namespace {

TEST(SolidTemplateTest, TheSolidsAreClosedWithUnitCorners)
{
    const int edges[3] = {12, 30, 30};
    for (int t = 0; t < SolidTemplateCount; ++t) {
        const SolidTemplate& s = SolidTemplates[t];
        EXPECT_EQ(s.EdgeCount(), edges[t]);
        for (int i = 0; i < s.VertexCount; ++i)
            EXPECT_NEAR(Vec3Length(s.Vertices[i]), 1.0f, 0.01f) << t << " vertex " << i;
        // Every edge belongs to exactly two faces, once in each direction: the faces wind consistently.
        std::set<std::pair<int, int>> directed;
        for (int f = 0; f < s.FaceCount; ++f)
            for (int k = 0; k < s.FaceSize; ++k) {
                const int i = s.Faces[f][k], j = s.Faces[f][(k + 1) % s.FaceSize];
                EXPECT_TRUE(directed.insert({i, j}).second) << t << " edge " << i << "-" << j;
            }
        for (const auto& [i, j] : directed)
            EXPECT_TRUE(directed.count({j, i})) << t << " edge " << i << "-" << j;
    }
}

class ObjectSetTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(21); }
    SObjectSet* Make(int templ, float density, float width = 200.0f)
    {
        auto* set = new SObjectSet;
        EXPECT_TRUE(set->Init(&Scene, width, width * 0.8f, templ, density, false, nullptr));
        set->Visibility = 1.0f;
        return set;
    }
    static std::vector<int> Kinds(const SObjectSet* set)
    {
        std::vector<int> k;
        for (const SetItem& i : set->Items)
            k.push_back(i.Kind);
        return k;
    }
    static int Count(const SObjectSet* set, int kind)
    {
        int n = 0;
        for (const SetItem& i : set->Items)
            n += i.Kind == kind;
        return n;
    }
    TestScene Scene;
};

TEST_F(ObjectSetTest, ItemCountsAndKindsFromTheSolidAndDensity)
{
    struct Case {
        int templ;
        float density;
        int items, edges, centre, core;  // after the first re-pick
    };
    const Case cases[] = {
        {0, 0.0f, 12, 12, 0, 0}, {0, 0.05f, 14, 12, 1, 0}, {0, 1.0f, 52, 12, 1, 0},
        {1, 1.0f, 70, 30, 1, 1}, {2, 0.1f, 34, 30, 1, 1},  {2, -3.0f, 30, 30, 0, 0},
    };
    for (const Case& c : cases) {
        SObjectSet* set = Make(c.templ, c.density);
        EXPECT_EQ(set->ItemCount, c.items) << c.templ << " " << c.density;
        EXPECT_EQ(int(set->Items.size()), c.items);
        Scene.Update(0.01f);  // the first update re-picks
        EXPECT_EQ(Count(set, SetItemKind::EdgeBeam), c.edges) << c.templ << " " << c.density;
        EXPECT_EQ(Count(set, SetItemKind::CentreGlow), c.centre);
        EXPECT_EQ(Count(set, SetItemKind::Core), c.core);
        EXPECT_EQ(Count(set, SetItemKind::CornerGlow) + Count(set, SetItemKind::FaceBeam),
                  c.items - c.edges - c.centre - c.core);
        EXPECT_EQ(Count(set, SetItemKind::None), 0);
        for (const SetItem& i : set->Items)
            EXPECT_NE(i.Effect, nullptr);
        delete set;
    }
    // Before the first re-pick the items after the centre glow have no kind yet.
    SObjectSet* fresh = Make(1, 0.1f);
    EXPECT_EQ(Kinds(fresh)[30], SetItemKind::CentreGlow);
    EXPECT_EQ(Kinds(fresh)[31], SetItemKind::None);
    EXPECT_EQ(fresh->Items[31].Effect, nullptr);
    // A huge density is capped.
    SObjectSet* dense = Make(0, 1e9f);
    EXPECT_EQ(dense->ItemCount, 12 + SObjectSet::MaxExtraItems);
}

TEST_F(ObjectSetTest, EdgesJoinTheCornersOfTheShape)
{
    SObjectSet* set = Make(0, 0.0f, 200.0f);
    std::set<std::pair<int, int>> seen;
    for (const SetItem& i : set->Items) {
        ASSERT_EQ(i.Kind, SetItemKind::EdgeBeam);
        // Octahedron corners scaled by (Width, Height, Width): edges are sqrt(2) corners long or join a
        // side corner to a pole (200 and 160 units from the centre).
        const float a = Vec3Length(i.Start), b = Vec3Length(i.End);
        EXPECT_TRUE(std::fabs(a - 200.0f) < 1e-3f || std::fabs(a - 160.0f) < 1e-3f);
        EXPECT_TRUE(std::fabs(b - 200.0f) < 1e-3f || std::fabs(b - 160.0f) < 1e-3f);
        EXPECT_GT(Vec3Distance(i.Start, i.End), 1.0f);  // never a corner paired with itself
    }
    EXPECT_EQ(set->BoxMax.y, 160.0f);
    EXPECT_NEAR(set->SpinBase, 0.34906587f / 2.0f, 1e-6f);
}

TEST_F(ObjectSetTest, RepicksChangeTheFreeItemsEveryFewSeconds)
{
    SObjectSet* set = Make(1, 0.5f);
    Scene.Update(0.01f);
    EXPECT_GE(set->RepickTimer, 4.99f);
    EXPECT_LE(set->RepickTimer, 8.0f);
    EXPECT_FLOAT_EQ(set->Intensity, 0.7f - 0.01f);
    const std::vector<int> first = Kinds(set);
    bool changed = false;
    for (int round = 0; round < 5 && !changed; ++round) {
        Scene.Update(set->RepickTimer + 0.01f);
        changed = Kinds(set) != first;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(set->Items[31].Kind, SetItemKind::Core);
    ASSERT_NE(set->Items[31].Effect, nullptr);
    // Edge beams get new widths: 20 to 40 % of the set's width.
    float least = 1e9f, most = 0.0f;
    for (int n = 0; n < 30; ++n) {
        least = std::min(least, set->Items[size_t(n)].Effect->Def.Strip.Radius);
        most = std::max(most, set->Items[size_t(n)].Effect->Def.Strip.Radius);
    }
    EXPECT_GE(least, 0.2f * 200.0f - 1e-3f);
    EXPECT_LE(most, 0.4f * 200.0f + 1e-3f);
    EXPECT_GT(most - least, 10.0f);
}

TEST_F(ObjectSetTest, IntensityOnlyRisesAndCloseSetsFade)
{
    SObjectSet* set = Make(0, 0.0f);
    struct Case {
        float start, raise, result;
    };
    for (const Case& c : {Case{0.5f, 0.2f, 0.5f}, Case{0.5f, 3.0f, 1.0f}, Case{0.0f, 0.4f, 0.4f}}) {
        set->Intensity = c.start;
        set->SetIntensity(c.raise);
        EXPECT_FLOAT_EQ(set->Intensity, c.result);
    }
    struct Distance {
        float distance, width, factor;
    };
    for (const Distance& d : {Distance{600, 200, std::pow(0.5f, 4.0f)}, Distance{1200, 200, 1.0f},
                              Distance{1500, 1000, std::pow(0.5f, 4.0f)}, Distance{5000, 1000, 1.0f},
                              Distance{0, 200, 0.0f}, Distance{100, 0, 1.0f}})
        EXPECT_FLOAT_EQ(SObjectSet::DistanceFactor(d.distance, d.width), d.factor) << d.distance << " " << d.width;
}

TEST_F(ObjectSetTest, TakingOverShapesEndsEvenWithoutMatchingItems)
{
    // Octahedra never have a core and their items have no kind before the first re-pick: a search for
    // a matching item must give up and keep the item's own place.
    SObjectSet* a = Make(1, 0.5f);
    SObjectSet* b = Make(0, 0.0f);
    Scene.Update(0.01f);
    SObjectSet* sources[1] = {b};
    a->Randomize(sources, 1);
    const SetItem& core = a->Items[31];
    ASSERT_EQ(core.Kind, SetItemKind::Core);
    EXPECT_EQ(core.FromStart, core.Effect->WorldPos);
    // Edge beams take an edge of the octahedron.
    bool fromOther = false;
    for (int n = 0; n < 30; ++n)
        for (int m = 0; m < 12; ++m)
            fromOther = fromOther || a->Items[size_t(n)].FromStart == b->Items[size_t(m)].Effect->WorldPos;
    EXPECT_TRUE(fromOther);
    EXPECT_GE(a->FadeDuration, 0.5f);
    EXPECT_LE(a->FadeDuration, 1.0f);
    EXPECT_EQ(a->FadeTime, a->FadeDuration);
    EXPECT_GE(a->Intensity, 0.3f);
    // The fade runs out; then the set lights up fully.
    Scene.Update(0.25f);
    EXPECT_GT(a->Fade, 0.0f);
    for (int i = 0; i < 100 && a->Fade > 0.0f; ++i)
        Scene.Update(0.01f);
    EXPECT_EQ(a->Fade, 0.0f);
    EXPECT_NEAR(a->Intensity, 1.0f - 0.01f, 1e-5f);
    a->Randomize(nullptr, 0);  // no sources: nothing to take over
}

TEST_F(ObjectSetTest, PlacingScattersOrGathersTheItems)
{
    SObjectSet* set = Make(2, 0.2f);
    Scene.Update(0.01f);
    const Vec3 point{500, 0, 0};
    set->Place(2.0f, false, &point);
    for (const SetItem& i : set->Items) {
        EXPECT_EQ(i.FromStart, point);
        EXPECT_NEAR(Vec3Distance(i.FromEnd, point), 100.0f, 1e-2f);
    }
    Scene.Update(0.5f);
    EXPECT_NEAR(set->Fade, 0.5f, 1e-5f);  // sqrt(0.5 / 2)
    const SetItem& edge = set->Items[0];
    EXPECT_NEAR(Vec3Distance(edge.Effect->WorldPos, point),
                0.5f * Vec3Distance(Vec3TransformCoord(edge.Start, set->Current), point), 1e-2f);
    Scene.Update(2.0f);
    EXPECT_EQ(set->Fade, 1.0f);
    EXPECT_TRUE(set->Fading);  // flown out: it stays there

    set->Place(1.0f, true, nullptr);
    Scene.Update(0.25f);
    EXPECT_NEAR(set->Fade, 0.5f, 1e-5f);  // coming in: 1 - sqrt(0.25)
    Scene.Update(1.0f);
    EXPECT_FALSE(set->Fading);
    EXPECT_EQ(set->Fade, 0.0f);

    set->Place(0.0f, true, nullptr);  // no duration: over at once, never a NaN
    Scene.Update(0.01f);
    EXPECT_EQ(set->Fade, 0.0f);
}

TEST_F(ObjectSetTest, ABadSolidFailsInit)
{
    for (int templ : {-1, 3}) {
        auto* set = new SObjectSet;
        EXPECT_FALSE(set->Init(&Scene, 100, 100, templ, 1.0f, false, nullptr));
        delete set;
    }
}

TEST(SpriteSwarmTest, SpritesStandOnTheirSkyFaces)
{
    struct Case {
        int face;
        Vec3 axis;
    };
    const Case cases[] = {{0, {0, 0, 1}},  {1, {1, 0, 0}}, {2, {0, 0, -1}},
                          {3, {-1, 0, 0}}, {4, {0, 1, 0}}, {5, {0, -1, 0}}};
    for (const Case& c : cases) {
        const Vec3 centre = SSpriteSwarm::PositionOf(c.face, {0, 0, 0});
        EXPECT_NEAR(Vec3Dot(centre, c.axis), 200000.0f, 1.0f) << c.face;
        // A drift stays within 60 degrees of the face's axis, 150000 to 250000 units out.
        const Vec3 p = SSpriteSwarm::PositionOf(c.face, {0.9f, -0.8f, 1.0f});
        EXPECT_NEAR(Vec3Length(p), 250000.0f, 2.0f) << c.face;
        EXPECT_GT(Vec3Dot(Vec3Normalize(p), c.axis), 0.0f) << c.face;
    }
}

TEST(SpriteSwarmTest, ASwarmWithoutFlaresHasNoSpritesAndCountsAreBounded)
{
    TestScene scene;
    auto* swarm = new SSpriteSwarm;
    ASSERT_TRUE(swarm->Create(&scene, 1000000));
    EXPECT_EQ(swarm->Kind, NodeKind::SpriteSwarm);
    EXPECT_EQ(swarm->Count(), 0);
    scene.Update(0.1f);
    auto* negative = new SSpriteSwarm;
    EXPECT_TRUE(negative->Create(&scene, -5));
    EXPECT_EQ(negative->Count(), 0);
}

}  // namespace
