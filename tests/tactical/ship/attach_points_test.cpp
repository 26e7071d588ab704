// The attachment tables read from model dummies: module blocks, model slots, angles, dock and breach
// guides with their names and links, the bounds of the tables, and guide counting.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../tactical_fixture.h"
#include "basic/math/matrix.h"

namespace {

using TacAttachPoints = TacticalTest;

// The points come before the type word here, the reverse of ShipDummy's own field order, so that
// tests without a type word can leave it out and get 0.
ShipDummy D(const std::string& kind, const std::string& param, std::vector<Vec3> points, int typeWord = 0)
{
    return ShipDummy{kind, param, typeWord, std::move(points)};
}

// n distinct points along x.
std::vector<Vec3> Points(int n)
{
    std::vector<Vec3> p;
    // Since z is the square of x, no three of these points lie on one line, so a triple taken from
    // them spans a plane and has a normal.
    for (int i = 0; i < n; ++i)
        p.push_back(Vec3{float(i), float(i % 2), float(i * i)});
    return p;
}

// The tolerance is absolute and applies to each component on its own. A NaN component fails its
// comparison, so a broken vector counts as not near.
bool Near(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Blocks and slots consume points in threes, angles and guides in twos, and an incomplete group at
// the end is dropped. Five points thus give one block (two left over) but two dock guides (one
// left over). A slot triple yields a matrix and a mount point, an angle pair only a mount point.
// The upper-case row has too few points for a guide, and an unknown kind adds to none of the
// counts.
TEST_F(TacAttachPoints, TriplesAndPairsCountCompletePointGroups)
{
    struct Case {
        const char* Kind;
        const char* Param;
        int Points;
        int Blocks, Matrices, MountPoints, Guides;
    };
    const Case cases[] = {
        {"block", "1", 5, 1, 0, 0, 0}, {"block", "1", 2, 0, 0, 0, 0}, {"slot", "3", 5, 0, 1, 1, 0},
        {"slot", "3", 2, 0, 0, 0, 0},  {"angle", "3", 5, 0, 0, 2, 0}, {"dock", "1", 5, 0, 0, 0, 2},
        {"breach", "", 5, 0, 0, 0, 2}, {"BREACH", "", 1, 0, 0, 0, 0}, {"booster", "s", 6, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh ship for each row keeps the counts from adding up across rows.
        TShip ship;
        ship.ReadDummy(D(c.Kind, c.Param, Points(c.Points)));
        EXPECT_EQ(ship.ModuleBlockCount, c.Blocks) << c.Kind << c.Param << " with " << c.Points;
        // Slot 3 is the number the slot and angle rows name; for the other kinds these two checks
        // show that the slot stays empty.
        EXPECT_EQ(ship.ModelSlots[3].MatrixCount, c.Matrices) << c.Kind << c.Param << " with " << c.Points;
        EXPECT_EQ(ship.ModelSlots[3].PointCount, c.MountPoints) << c.Kind << c.Param << " with " << c.Points;
        EXPECT_EQ(ship.GuideCount, c.Guides) << c.Kind << c.Param << " with " << c.Points;
    }
}

// The same triple is read into two slots to show that the number picks the direction: slot 3
// points along the triple's normal, slot 12 along p2 - p0, scaled from length 4 to 1.
TEST_F(TacAttachPoints, SlotDirectionsFollowTheSlotNumber)
{
    // Triple (p0, p1, p2) with normal (p2 - p0) x (p1 - p0) = +y and p2 - p0 along +z times 4.
    const std::vector<Vec3> triple{{1, 2, 3}, {2, 2, 3}, {1, 2, 7}};
    TShip ship;
    ASSERT_TRUE(ship.ReadDummy(D("slot", "3", triple, 7)));
    // The capital letter shows that the kind is matched without regard to case.
    ASSERT_TRUE(ship.ReadDummy(D("Slot", "12", triple, 9)));
    EXPECT_EQ(ship.ModelSlots[3].Type, 7);
    EXPECT_TRUE(Near(ship.ModelSlots[3].Points[0].Position, {1, 2, 3}));
    EXPECT_TRUE(Near(ship.ModelSlots[3].Points[0].Direction, {0, 1, 0}));
    EXPECT_EQ(ship.ModelSlots[12].Type, 9);
    EXPECT_TRUE(Near(ship.ModelSlots[12].Points[0].Direction, {0, 0, 1}));
    // The mount frame carries the point to p0 and its z axis along p2 - p0, its y along the normal.
    const Matrix& m = ship.ModelSlots[3].Matrices[0];
    // Transforming the origin as a point shows the translation alone; the next two checks
    // transform directions, which ignore it, and so test the rotation.
    EXPECT_TRUE(Near(Vec3TransformCoord({0, 0, 0}, m), {1, 2, 3}));
    EXPECT_TRUE(Near(Vec3TransformNormal({0, 0, 1}, m), {0, 0, 1}));
    EXPECT_TRUE(Near(Vec3TransformNormal({0, 1, 0}, m), {0, 1, 0}));
}

TEST_F(TacAttachPoints, AnIdentityLookAtGivesTheIdentityFrame)
{
    // With p2 - p0 along +z and p1 - p0 along +x the normal is +y, so the frame's axes are the
    // world's own.
    const Matrix m = MountFrame({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(MatrixIsIdentity(m));
    EXPECT_TRUE(m == MatrixIdentity());
}

TEST_F(TacAttachPoints, AngleDummiesAddToTheirSlotOnly)
{
    TShip ship;
    EXPECT_TRUE(ship.ReadDummy(D("angle", "5", {{0, 0, 0}, {0, 0, 2}})));
    EXPECT_EQ(ship.ModelSlots[5].PointCount, 1);
    EXPECT_TRUE(Near(ship.ModelSlots[5].Points[0].Direction, {0, 0, 1}));
    for (int s = 0; s < ModelSlotCount; ++s)
        EXPECT_EQ(ship.ModelSlots[s].PointCount, s == 5 ? 1 : 0) << s;
    // Numbers outside 1..24, and slot dummies without a number, are refused and change nothing.
    for (const ShipDummy& d : {D("angle", "30", Points(2)), D("angle", "0", Points(2)), D("slot", "", Points(3)),
                               D("slot", "_3", Points(3)), D("slot", "25", Points(3)), D("slot", "-1", Points(3))})
        EXPECT_FALSE(ship.ReadDummy(d)) << d.Kind << d.Param;
    // The one accepted angle dummy added one point and no matrix, so a sum above 1 would mean that
    // a refused dummy had still written to a slot.
    int total = 0;
    for (const ModelSlot& s : ship.ModelSlots)
        total += s.PointCount + s.MatrixCount;
    EXPECT_EQ(total, 1);
}

// The first dock guide with a number carries the name; a later one with the same number stays
// unnamed and points to it. The breach guide read in between shows that the link goes to the named
// guide, not to the one before. A number of 0 or none gives neither name nor link.
TEST_F(TacAttachPoints, DockNamesLinkLaterGuidesToTheFirst)
{
    TShip ship;
    ship.ReadDummy(D("dock", "3", {{0, 0, 0}, {0, 0, 10}}));
    ship.ReadDummy(D("breach", "", {{0, 0, 0}, {0, 10, 0}}));
    ship.ReadDummy(D("dock", "3", {{5, 0, 0}, {5, 0, 10}}));
    ship.ReadDummy(D("dock", "0", {{6, 0, 0}, {6, 0, 10}}));
    ship.ReadDummy(D("dock", "", {{7, 0, 0}, {7, 0, 10}}));
    ASSERT_EQ(ship.GuideCount, 5);
    EXPECT_STREQ(ship.Guides[0].Name, "dock3");
    EXPECT_EQ(ship.Guides[0].Link, nullptr);
    EXPECT_EQ(ship.Guides[1].Type, GuideBreach);
    EXPECT_STREQ(ship.Guides[2].Name, "");
    EXPECT_EQ(ship.Guides[2].Link, &ship.Guides[0]);
    for (int i : {3, 4}) {
        EXPECT_STREQ(ship.Guides[i].Name, "") << i;
        EXPECT_EQ(ship.Guides[i].Link, nullptr) << i;
    }
}

// A guide's facing places a ship leaving it (as its orientation: pitch, yaw and no roll) looking from
// the inner point out through the outer one; a collapsed guide looks along +x.
TEST_F(TacAttachPoints, AGuideFacesFromItsInnerToItsOuterPoint)
{
    // In the fourth row the way out is (-30, 0, -40), of length 50, hence the facing (-0.6, 0,
    // -0.8).
    struct Case {
        Vec3 inner, outer, facing;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 50}, {0, 0, 1}},
        {{10, 0, 0}, {100, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 100, 100}, {0, 0.70710678f, 0.70710678f}},
        {{1, 2, 3}, {-29, 2, -37}, {-0.6f, 0, -0.8f}},
        {{4, 5, 6}, {4, 5, 6}, {1, 0, 0}},
    };
    TShip ship;
    for (const Case& c : cases) {
        ShipGuide* g = ship.AddAttachPoint(GuideDock, c.inner, c.outer);
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->OutRot0.z, 0.0f);
        Matrix placed;
        // The angles are checked through the direction they produce, because different angles can
        // describe the same facing.
        MatrixFromPosAngles(placed, c.inner, g->OutRot0);
        EXPECT_TRUE(Near(Vec3TransformNormal({0, 0, 1}, placed), c.facing))
            << c.outer.x << " " << c.outer.y << " " << c.outer.z;
    }
    // The fifth case had both points at (4, 5, 6); its outer point was moved one unit along x,
    // which gives the guide a direction.
    EXPECT_TRUE(Near(ship.Guides[4].Outer, {5, 5, 6}));
}

TEST_F(TacAttachPoints, FullTablesRefuseTheExcess)
{
    TShip ship;
    std::vector<Vec3> pairs;
    for (int i = 0; i < 31; ++i) {
        pairs.push_back({float(i), 0, 0});
        pairs.push_back({float(i), 0, 10});
    }
    // The refusal is partial: guides are added until the table is full, and false reports that
    // some did not fit.
    EXPECT_FALSE(ship.ReadDummy(D("dock", "1", pairs)));
    EXPECT_EQ(ship.GuideCount, MaxShipGuides);
    // Dock and breach guides share one table, so docks alone can leave no room for a breach guide.
    EXPECT_EQ(ship.AddAttachPoint(GuideBreach, {}, {0, 0, 1}), nullptr);

    std::vector<Vec3> triples;
    for (int i = 0; i < 11; ++i)
        for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}})
            triples.push_back(p + Vec3{float(i), 0, 0});
    EXPECT_FALSE(ship.ReadDummy(D("block", "2", triples)));
    EXPECT_EQ(ship.ModuleBlockCount, MaxModuleBlocks);
    EXPECT_FALSE(ship.ReadDummy(D("slot", "4", triples)));
    EXPECT_EQ(ship.ModelSlots[4].MatrixCount, MaxSlotMatrices);

    // All 25 pairs are collapsed to a single point, yet they still fill the slot's points up to
    // the limit.
    std::vector<Vec3> many(2 * 25, Vec3{0, 0, 0});
    EXPECT_FALSE(ship.ReadDummy(D("angle", "6", many)));
    EXPECT_EQ(ship.ModelSlots[6].PointCount, MaxSlotPoints);
}

// With the flag set, the count takes only unheld guides of the type and drops to 0 once a guide of
// any type is held by a race other than the one given. Without the flag it counts every guide of
// the type, held or not.
TEST_F(TacAttachPoints, ABreachCountIsZeroOnceAnotherRaceHoldsAGuide)
{
    TShip* ship = ModelessShip(NewUShip(2, 1));
    TShip* visitor2 = ModelessShip(NewUShip(1, 2));
    TShip* visitor3 = ModelessShip(NewUShip(1, 3));
    ship->AddAttachPoint(GuideDock, {}, {0, 0, 1});
    ship->AddAttachPoint(GuideBreach, {}, {0, 1, 0});
    ship->AddAttachPoint(GuideBreach, {}, {1, 0, 0});
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, true, 2), 2);
    // The holder is of the asking race 2, so only this one guide drops out of the count: 2 becomes
    // 1.
    ship->Guides[1].Ship = visitor2;
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, true, 2), 1);
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, false, 2), 2);
    ship->Guides[0].Ship = visitor3;  // a dock guide held by race 3
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, true, 2), 0);
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, false, 2), 2);
    EXPECT_EQ(ship->CountAttachPoints(GuideDock, true, 2), 0);
    EXPECT_EQ(ship->CountAttachPoints(GuideDock, false, 2), 1);
    // Race -1 skips the test for other races, so guide 2, the one breach guide still unheld, is
    // counted although race 3 holds the dock.
    EXPECT_EQ(ship->CountAttachPoints(GuideBreach, true, -1), 1);
}

}  // namespace
