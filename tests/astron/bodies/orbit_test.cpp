// Orbits and spins: reading and writing the orbit keywords, completing the elements, positions against
// hand-worked Kepler solutions for every solver branch, and spin orientations.
#include "astron/orbit/orbit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "basic/files/files_fixture.h"

using files_test::LooseChain;
using testing::HasSubstr;

namespace {

constexpr float Deg = 0.017453292f;

// Reads "keyword value..." pairs until the end of the text through AOrbit::ReadKeyword; a keyword it
// refuses is returned.
std::string ReadOrbit(InFile& f, AOrbit& orbit)
{
    char word[64];
    while (*f.ReadIdent(word, sizeof word, nullptr, true)) {
        if (!orbit.ReadKeyword(f, word))
            return word;
    }
    return "";
}

AOrbit OrbitFrom(const std::string& text)
{
    LooseChain chain("orbit_read");
    files_test::CatchInputErrors catcher;
    auto f = chain.OpenText("o.ini", text);
    AOrbit orbit;
    EXPECT_EQ(ReadOrbit(*f, orbit), "");
    return orbit;
}

std::string Written(const AOrbit& orbit)
{
    const auto dir = ulvax::test::ScratchDir("orbit_write");
    const std::string path = (dir / "o.ini").string();
    {
        OutFile out;
        EXPECT_TRUE(out.OpenWrite(path.c_str(), nullptr));
        orbit.Write(out, "\t");
        EXPECT_TRUE(out.Close());
    }
    auto bytes = files_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Kepler's equation's residual for the anomaly the solver found.
float Residual(float e, float m, float E) { return e < 1.0f ? E - e * std::sin(E) - m : e * std::sinh(E) - E - m; }

}  // namespace

TEST(Orbit, KeywordsReadValuesInTheirUnits)
{
    AOrbit o = OrbitFrom("semiMajorAxisKM 100000 eccentricity 0.05 OrbitOrient 10 20 30 "
                         "ARGOFPERICENTER 40 meanAnomaly 50 period 2 epoch 1000");
    EXPECT_FLOAT_EQ(o.SemiMajor, 100000 * AuPerKm);
    EXPECT_FLOAT_EQ(o.Eccentricity, 0.05f);
    EXPECT_NEAR(o.AscendingNode, 10 * Deg, 1e-6);
    EXPECT_NEAR(o.Inclination, 30 * Deg, 1e-6);  // the second of the three angles is ignored
    EXPECT_NEAR(o.ArgOfPericenter, 40 * Deg, 1e-6);
    EXPECT_NEAR(o.MeanAnomaly, 50 * Deg, 1e-6);
    EXPECT_FLOAT_EQ(o.Period, 730.5f);
    EXPECT_DOUBLE_EQ(o.Epoch, 1000.0);

    // Longitudes are taken relative to what was read before them.
    AOrbit l = OrbitFrom("ascendingNode 30 longOfPericenter 100 meanLongitude 200 periodD 12 OrbitRad 2");
    EXPECT_NEAR(l.ArgOfPericenter, 70 * Deg, 1e-5);
    EXPECT_NEAR(l.MeanAnomaly, 100 * Deg, 1e-5);
    EXPECT_FLOAT_EQ(l.Period, 12.0f);
    EXPECT_FLOAT_EQ(l.SemiMajor, 2.0f);
    EXPECT_FLOAT_EQ(OrbitFrom("YearLength 400 pericenterDistanceKM 149597872").Pericenter, 1.0f);

    LooseChain chain("orbit_unknown");
    auto f = chain.OpenText("u.ini", "Radius 5");
    AOrbit o2;
    EXPECT_EQ(ReadOrbit(*f, o2), "Radius");
    EXPECT_EQ(f->ReadInt(), 5);  // the refused keyword's value is left for its owner
}

TEST(Orbit, BadValuesAreInputErrors)
{
    LooseChain chain("orbit_bad");
    // A value outside its range is refused by the orbit; one beyond the float range already by the reader.
    const struct {
        const char* Text;
        const char* Description;
    } cases[] = {
        {"eccentricity -0.5", "Invalid value"},
        {"semiMajorAxis 1e99", "Number out of range"},
        {"inclination 1e40", "Number out of range"},
    };
    for (const auto& c : cases) {
        std::string report = files_test::InputErrorOf(chain, "bad.ini", c.Text, [](InFile& f) {
            AOrbit o;
            ReadOrbit(f, o);
        });
        EXPECT_THAT(report, HasSubstr("File: bad.ini")) << c.Text;
        EXPECT_THAT(report, HasSubstr(c.Description)) << c.Text;
    }
}

TEST(Orbit, PrepareCompletesTheElements)
{
    AOrbit o = OrbitFrom("semiMajorAxisKM 100000 eccentricity 0.05");
    o.Prepare(nullptr);
    const float a = 100000 * AuPerKm;
    EXPECT_FLOAT_EQ(o.Pericenter, a * 0.95f);
    EXPECT_FLOAT_EQ(o.SemiMinor, a * std::sqrt(1 - 0.05f * 0.05f));
    EXPECT_FLOAT_EQ(o.Apocenter, a * 1.05f);

    // A pericenter given: the semi-major axis follows, negative for a hyperbola.
    AOrbit h;
    h.Pericenter = 1.0f;
    h.Eccentricity = 1.5f;
    h.Prepare(nullptr);
    EXPECT_FLOAT_EQ(h.SemiMajor, -2.0f);
    EXPECT_EQ(h.Ellipse, MatrixIdentity());

    // The ellipse matrix maps the unit circle onto the orbit with the parent at a focus: the point at
    // t = 0 is the pericenter, at t = pi the apocenter.
    const Vec3 peri = Vec3TransformCoord({1, 0, 0}, o.Ellipse);
    const Vec3 apo = Vec3TransformCoord({-1, 0, 0}, o.Ellipse);
    EXPECT_NEAR(peri.x, o.Pericenter, 1e-9);
    EXPECT_NEAR(apo.x, -o.Apocenter, 1e-9);
}

TEST(Orbit, WrittenLinesAndRoundTrip)
{
    AOrbit o = OrbitFrom("semiMajorAxisKM 100000 eccentricity 0.05 periodD 700");
    EXPECT_EQ(Written(o), "\tSemiMajorAxisKM 100000\r\n\tEccentricity 0.05\r\n\tPeriodD 700\r\n");

    AOrbit p = OrbitFrom("semiMajorAxis 5.2 inclination 1.5 ascendingNode 100 argOfPericenter 275 "
                         "meanAnomaly 20 periodD 800 epoch 2451000");
    EXPECT_EQ(Written(p), "\tSemiMajorAxis 5.2\r\n\tInclination 1.5\r\n\tAscendingNode 100\r\n"
                          "\tArgOfPericenter 275\r\n\tMeanAnomaly 20\r\n\tPeriod 2.19028\r\n\tEpoch 2.451E+06\r\n");

    // What is written reads back to the same elements.
    AOrbit back = OrbitFrom(Written(p));
    EXPECT_FLOAT_EQ(back.SemiMajor, p.SemiMajor);
    EXPECT_NEAR(back.Inclination, p.Inclination, 1e-6);
    EXPECT_NEAR(back.ArgOfPericenter, p.ArgOfPericenter, 1e-5);
    EXPECT_NEAR(back.Period, 800.0f, 0.01f);

    EXPECT_EQ(Written(AOrbit{}), "");  // no size: nothing at all
}

TEST(Orbit, HyperbolicOrbitSurvivesWritingAndReading)
{
    // A hyperbola has no positive semi-major axis; its size goes out as the pericenter distance.
    AOrbit h = OrbitFrom("pericenterDistance 0.5 eccentricity 1.2");
    h.Prepare(nullptr);
    ASSERT_LT(h.SemiMajor, 0.0f);
    AOrbit back = OrbitFrom(Written(h));
    back.Prepare(nullptr);
    EXPECT_FLOAT_EQ(back.Pericenter, 0.5f);
    EXPECT_FLOAT_EQ(back.SemiMajor, h.SemiMajor);
}

TEST(Orbit, SolverBranchesSatisfyKeplersEquation)
{
    struct Case {
        float e, m;
    };
    // One or more cases per branch: circle, small, Newton, near-parabolic Laguerre-Conway, hyperbolic
    // (including mean anomalies below -0.925 e, where the start value alone would be NaN).
    const Case cases[] = {{0.1f, 1.0f},   {0.15f, -2.5f}, {0.5f, 0.3f},  {0.85f, 3.0f},  {0.95f, 0.1f},
                          {0.99f, -1.0f}, {1.5f, 2.0f},   {1.2f, -0.5f}, {3.0f, -10.0f}, {1.05f, 0.0f}};
    for (const Case& c : cases) {
        AOrbit o;
        o.Eccentricity = c.e;
        const float E = o.SolveKepler(c.m);
        ASSERT_TRUE(std::isfinite(E)) << c.e << " " << c.m;
        EXPECT_NEAR(Residual(c.e, c.m, E), 0.0f, 2e-4f) << "e " << c.e << " M " << c.m;
    }
    AOrbit circle;
    EXPECT_EQ(circle.SolveKepler(1.25f), 1.25f);
    AOrbit parabola;
    parabola.Eccentricity = 1.0f;
    EXPECT_EQ(parabola.SolveKepler(-0.5f), -0.5f);
}

TEST(Orbit, PositionsAlongTheOrbit)
{
    AOrbit o;
    o.SemiMajor = 2.0f;
    o.Eccentricity = 0.5f;
    o.Period = 100.0f;
    o.Epoch = 50.0;
    o.Prepare(nullptr);

    Vec3 p;
    float E = -1;
    o.PositionAt(50.0, p, &E);  // at the epoch with M0 = 0: the pericenter
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_EQ(E, 0.0f);

    o.PositionAt(100.0, p);  // half a period later: the apocenter, a (1 + e) on the other side
    EXPECT_NEAR(p.x, -3.0f, 1e-4);
    EXPECT_NEAR(p.z, 0.0f, 1e-4);

    // A quarter period before the epoch: M = -pi/2 (the remainder keeps its sign), hand-worked
    // E = -2.02098 (bisection of E - 0.5 sin E = -pi/2); x = a(cos E - e) = -1.87026,
    // z = -b sin E = 1.55948 with b = 2 sqrt(0.75).
    o.PositionAt(25.0, p, &E);
    EXPECT_NEAR(E, -2.02098f, 1e-4);
    EXPECT_NEAR(p.x, -1.87026f, 1e-4);
    EXPECT_NEAR(p.z, 1.55948f, 1e-4);

    // Every position lies on the ellipse the matrix draws: (cos t, 0, sin t) with t = -E.
    for (double t : {0.0, 13.0, 61.5, 99.0, 1234.5}) {
        o.PositionAt(t, p, &E);
        const Vec3 onEllipse = Vec3TransformCoord({std::cos(-E), 0, std::sin(-E)}, o.Ellipse);
        EXPECT_NEAR(p.x, onEllipse.x, 1e-4) << t;
        EXPECT_NEAR(p.z, onEllipse.z, 1e-4) << t;
    }

    // Inclined by 90 degrees, the orbit's z axis turns onto y.
    AOrbit tilted = o;
    tilted.Inclination = 90 * Deg;
    tilted.Prepare(nullptr);
    tilted.PositionAt(25.0, p);
    EXPECT_NEAR(p.z, 0.0f, 1e-4);
    EXPECT_NEAR(std::fabs(p.y), 1.55948f, 1e-4);
}

TEST(Orbit, HyperbolicAndDegenerateOrbits)
{
    AOrbit h;
    h.Pericenter = 1.0f;
    h.Eccentricity = 2.0f;
    h.Prepare(nullptr);  // a = -1
    Vec3 p;
    float H;
    h.MeanAnomaly = 1.0f;  // hand-worked: 2 sinh H - H = 1 at H = 0.81410
    h.PositionAt(0.0, p, &H);
    EXPECT_NEAR(H, 0.81410f, 1e-4);
    EXPECT_NEAR(p.x, -1.0f * (std::cosh(H) - 2.0f), 1e-4);
    EXPECT_NEAR(p.z, -1.0f * std::sqrt(3.0f) * std::sinh(H), 1e-4);
    h.MeanAnomaly = -50.0f;  // far before the pericenter: finite, and the mirror image
    h.PositionAt(0.0, p, &H);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    EXPECT_NEAR(2.0f * std::sinh(H) - H, -50.0f, 1e-2);

    AOrbit parabola;
    parabola.Pericenter = 1.0f;
    parabola.Eccentricity = 1.0f;
    parabola.Period = 10.0f;
    parabola.Prepare(nullptr);
    EXPECT_EQ(parabola.Ellipse, MatrixIdentity());
    for (double t : {0.0, 3.0, -7.0}) {
        parabola.PositionAt(t, p);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }

    AOrbit none;
    none.Prepare(nullptr);
    none.PositionAt(123.0, p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST(Orbit, ParentOrientationPlacesTheChildOrbit)
{
    AOrbit parent;
    parent.SemiMajor = 1.0f;
    parent.Inclination = 90 * Deg;
    parent.Prepare(nullptr);
    AOrbit child;
    child.SemiMajor = 0.1f;
    child.Prepare(&parent.Orientation);
    EXPECT_EQ(child.Orientation, parent.Orientation * MatrixIdentity());
    Vec3 p;
    child.MeanAnomaly = 90 * Deg;  // a circle: a quarter turn away from the pericenter
    child.PositionAt(0.0, p);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(p.y), 0.1f, 1e-6);
}

TEST(Spin, OrientationAtATime)
{
    ASpin s;
    s.Period = 0.0f;  // no period: half a turn, plus the offset
    s.Offset = 0.25f;
    Matrix m;
    s.MatrixAt(m, 12345.0);
    const Matrix fixed = MatrixRotY(3.14159265f + 0.25f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m(r, c), fixed(r, c), 1e-5);

    // A quarter of a turn after the epoch (k P = 2 days), tilted and with the axis turned.
    ASpin t;
    t.Period = 1.0f;
    t.PeriodFactor = 2.0f;
    t.Epoch = 10.0;
    t.Obliquity = 0.3f;
    t.AxisLongitude = 0.2f;
    t.PrecessionRate = 0.01f;
    t.MatrixAt(m, 10.5);
    const Matrix expected = MatrixRotY(6.2831855f * 0.75f) * MatrixRotX(0.3f) * MatrixRotY(0.005f + 0.2f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m(r, c), expected(r, c), 1e-5);

    ASpin zero;
    zero.Period = 1.0f;
    zero.PeriodFactor = 0.0f;  // no turn time: no turning, and no NaN
    zero.MatrixAt(m, 3.0);
    for (float v : {m._11, m._13, m._31, m._33})
        EXPECT_TRUE(std::isfinite(v));
}
