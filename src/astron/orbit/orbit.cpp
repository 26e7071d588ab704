#include "astron/orbit/orbit.h"

#include <cmath>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"

namespace {

// 2 pi as the single-precision constant the mean motion is reduced with.
constexpr float TwoPiF = 6.2831855f;
constexpr float DegreesPerRadian = 57.295776f;
constexpr float DaysPerYear = 365.25f;
constexpr float YearsPerDay = 0.0027378509f;
// Periods below two years are written in days, longer ones in years.
constexpr float LongestPeriodInDays = 730.5f;
// Semi-major axes below this many AU are written in kilometres.
constexpr float SmallestAxisInAu = 0.01f;
// Mean anomalies of a hyperbolic orbit are held to this size: the solver's start value and its steps
// stay finite for every input (larger values only come from damaged files).
constexpr float LargestHyperbolicAnomaly = 1.0e6f;

enum class Field { SemiMajor, Pericenter, Eccentricity, Inclination, Node, Argument, Mean, Epoch };
enum class Unit { Plain, Km, Angle, Years };

struct OrbitKeyword {
    const char* Name;
    Field Target;
    Unit Scale;
};

// The single-value keywords; "OrbitOrient", "longOfPericenter", "meanLongitude" and the periods are
// handled on their own.
constexpr OrbitKeyword Keywords[] = {
    {"semiMajorAxis", Field::SemiMajor, Unit::Plain},
    {"semiMajorAxisKM", Field::SemiMajor, Unit::Km},
    {"OrbitRad", Field::SemiMajor, Unit::Plain},
    {"pericenterDistance", Field::Pericenter, Unit::Plain},
    {"pericenterDistanceKM", Field::Pericenter, Unit::Km},
    {"eccentricity", Field::Eccentricity, Unit::Plain},
    {"inclination", Field::Inclination, Unit::Angle},
    {"ascendingNode", Field::Node, Unit::Angle},
    {"argOfPericenter", Field::Argument, Unit::Angle},
    {"meanAnomaly", Field::Mean, Unit::Angle},
    {"OrbitalPos", Field::Mean, Unit::Angle},
    {"epoch", Field::Epoch, Unit::Plain},
};

// A value that every later computation can take: finite (a damaged file can hold "1e99").
float Finite(InFile& file, float value)
{
    if (!std::isfinite(value))
        file.InputError("Invalid value");
    return value;
}

float ReadValue(InFile& file, Unit unit)
{
    switch (unit) {
    case Unit::Km: return Finite(file, file.ReadFloat()) * AuPerKm;
    case Unit::Angle: return Finite(file, file.ReadAngle());
    case Unit::Years: return Finite(file, file.ReadFloat()) * DaysPerYear;
    case Unit::Plain: break;
    }
    return Finite(file, file.ReadFloat());
}

// (p, 1) x m divided by w; all zero when w is 0.
Vec3 PlacePoint(const Vec3& p, const Matrix& m)
{
    const Vec4 r = Vec3Transform(p, m);
    if (r.w == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// One Laguerre-Conway step of order 5 on Kepler's equation (elliptic).
float LaguerreConwayElliptic(float e, float m, float E)
{
    const float s = e * std::sin(E);
    const float f = E - s - m;
    const float fp = float(1.0f - e * std::cos(E));
    const float sigma = Sign(fp);
    return float(E - 5.0f * f / (fp + sigma * std::sqrt(std::fabs(16.0f * fp * fp - 20.0f * f * s))));
}

// One Laguerre-Conway step of order 5 on the hyperbolic Kepler equation.
float LaguerreConwayHyperbolic(float e, float m, float H)
{
    const float s = e * std::sinh(H);
    const float f = s - H - m;
    const float fp = float(e * std::cosh(H) - 1.0f);
    const float sigma = Sign(fp);
    return float(H - 5.0f * f / (fp + sigma * std::sqrt(std::fabs(16.0f * fp * fp - 20.0f * f * s))));
}

}  // namespace

bool AOrbit::ReadKeyword(InFile& file, const char* keyword)
{
    for (const OrbitKeyword& k : Keywords) {
        if (StrICmp(keyword, k.Name) != 0)
            continue;
        const float value = ReadValue(file, k.Scale);
        switch (k.Target) {
        case Field::SemiMajor: SemiMajor = value; break;
        case Field::Pericenter: Pericenter = value; break;
        case Field::Eccentricity:
            // A negative eccentricity has no orbit: its minor axis and anomalies would be NaN.
            if (value < 0.0f)
                file.InputError("Invalid value");
            Eccentricity = value;
            break;
        case Field::Inclination: Inclination = value; break;
        case Field::Node: AscendingNode = value; break;
        case Field::Argument: ArgOfPericenter = value; break;
        case Field::Mean: MeanAnomaly = value; break;
        case Field::Epoch: Epoch = double(value); break;
        }
        return true;
    }
    if (StrICmp(keyword, "OrbitOrient") == 0) {
        AscendingNode = ReadValue(file, Unit::Angle);
        ReadValue(file, Unit::Angle);  // read and ignored
        Inclination = ReadValue(file, Unit::Angle);
    } else if (StrICmp(keyword, "longOfPericenter") == 0) {
        ArgOfPericenter = ReadValue(file, Unit::Angle) - AscendingNode;
    } else if (StrICmp(keyword, "meanLongitude") == 0) {
        MeanAnomaly = ReadValue(file, Unit::Angle) - (ArgOfPericenter + AscendingNode);
    } else if (StrICmp(keyword, "period") == 0) {
        Period = ReadValue(file, Unit::Years);
    } else if (StrICmp(keyword, "periodD") == 0 || StrICmp(keyword, "YearLength") == 0) {
        Period = ReadValue(file, Unit::Plain);
    } else {
        return false;
    }
    return true;
}

void AOrbit::Write(OutFile& file, const char* indent) const
{
    if (!(SemiMajor > 0.0f) && !(Pericenter > 0.0f))
        return;
    if (SemiMajor > 0.0f) {
        if (SemiMajor < SmallestAxisInAu)
            file.Printf("%sSemiMajorAxisKM %G\n", indent, double(SemiMajor * KmPerAu));
        else
            file.Printf("%sSemiMajorAxis %G\n", indent, double(SemiMajor));
    } else {
        // A parabolic or hyperbolic orbit has no positive semi-major axis: its size is kept through the
        // pericenter distance, which the reader takes back, so the orbit survives a save.
        file.Printf("%sPericenterDistance %G\n", indent, double(Pericenter));
    }
    if (Eccentricity > 0.0f)
        file.Printf("%sEccentricity %G\n", indent, double(Eccentricity));
    if (Inclination != 0.0f)
        file.Printf("%sInclination %G\n", indent, double(Inclination * DegreesPerRadian));
    if (AscendingNode != 0.0f)
        file.Printf("%sAscendingNode %G\n", indent, double(AscendingNode * DegreesPerRadian));
    if (ArgOfPericenter != 0.0f)
        file.Printf("%sArgOfPericenter %G\n", indent, double(ArgOfPericenter * DegreesPerRadian));
    if (MeanAnomaly != 0.0f)
        file.Printf("%sMeanAnomaly %G\n", indent, double(MeanAnomaly * DegreesPerRadian));
    if (Period != 0.0f) {
        if (Period < LongestPeriodInDays)
            file.Printf("%sPeriodD %G\n", indent, double(Period));
        else
            file.Printf("%sPeriod %G\n", indent, double(Period * YearsPerDay));
    }
    if (Epoch != 0.0)
        file.Printf("%sEpoch %lG\n", indent, Epoch);
}

void AOrbit::Prepare(const Matrix* parent)
{
    if (Pericenter == 0.0f)
        Pericenter = (1.0f - Eccentricity) * SemiMajor;
    else if (Eccentricity != 1.0f)
        SemiMajor = Pericenter / (1.0f - Eccentricity);
    Orientation = MatrixIdentity();
    Ellipse = MatrixIdentity();
    if (Pericenter == 0.0f)
        return;
    Orientation = MatrixRotY(-AscendingNode) * MatrixRotX(-Inclination) * MatrixRotY(-ArgOfPericenter);
    if (parent)
        Orientation = *parent * Orientation;
    if (Eccentricity >= 1.0f)
        return;
    SemiMinor = SemiMajor * std::sqrt(1.0f - Eccentricity * Eccentricity);
    Apocenter = (1.0f + Eccentricity) / (1.0f - Eccentricity) * Pericenter;
    Ellipse =
        MatrixScaling(SemiMajor, 1.0f, SemiMinor) * MatrixTranslation(Pericenter - SemiMajor, 0.0f, 0.0f) * Orientation;
}

Vec3 AOrbit::PositionAt(double time, Vec3& position, float* anomaly) const
{
    if (Pericenter == 0.0f) {
        position = {0.0f, 0.0f, 0.0f};
        return position;
    }
    float mean = MeanAnomaly;
    if (Period > 0.0f)
        mean += float(std::fmod((time - Epoch) * double(TwoPiF / Period), double(TwoPiF)));
    const float E = SolveKepler(mean);
    if (anomaly)
        *anomaly = E;
    const float e = Eccentricity;
    Vec3 plane{0.0f, 0.0f, 0.0f};
    if (e < 1.0f) {
        plane.x = SemiMajor * (std::cos(E) - e);
        plane.z = -SemiMinor * std::sin(E);
    } else if (e > 1.0f) {
        plane.x = SemiMajor * (std::cosh(E) - e);
        plane.z = SemiMajor * std::sqrt(e * e - 1.0f) * std::sinh(E);
    }
    position = PlacePoint(plane, Orientation);
    return position;
}

float AOrbit::SolveKepler(float m) const
{
    const float e = Eccentricity;
    if (e == 0.0f || e == 1.0f)
        return m;
    if (e < 0.2f) {
        float E = m;
        for (int i = 0; i < 5; ++i)
            E = m + e * std::sin(E);
        return E;
    }
    if (e < 0.9f) {
        float E = m;
        for (int i = 0; i < 6; ++i)
            E += (m + e * std::sin(E) - E) / (1.0f - e * std::cos(E));
        return E;
    }
    if (e < 1.0f) {
        float E = m + Sign(std::sin(m)) * e * 0.85f;
        for (int i = 0; i < 8; ++i)
            E = LaguerreConwayElliptic(e, m, E);
        return E;
    }
    // Hyperbolic: H(-M) = -H(M), so the solver runs on |M|, where the start value ln(2M/e + 1.85) exists
    // for every M.
    const float sign = m < 0.0f ? -1.0f : 1.0f;
    const float am = std::fmin(std::fabs(m), LargestHyperbolicAnomaly);
    float H = std::log(2.0f * am / e + 1.85f);
    for (int i = 0; i < 30; ++i)
        H = LaguerreConwayHyperbolic(e, am, H);
    return sign * H;
}

void ASpin::MatrixAt(Matrix& matrix, double time) const
{
    const double dt = time - Epoch;
    const double turnTime = double(PeriodFactor) * double(Period);
    const double turns = (Period > 0.0f && turnTime > 0.0) ? dt / turnTime : 0.0;
    const double frac = turns - std::floor(turns) + 0.5;
    const Matrix r1 = MatrixRotY(float(std::fmod(dt * double(PrecessionRate), double(TwoPiF))) + AxisLongitude);
    const Matrix r2 = MatrixRotX(Obliquity);
    const Matrix r3 = MatrixRotY(float(double(TwoPiF) * frac) + Offset);
    matrix = r3 * r2 * r1;
}
