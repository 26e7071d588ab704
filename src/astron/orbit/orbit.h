#pragma once
// Orbits and spins of celestial bodies and locations.
//
// AOrbit holds the Kepler elements of a body that circles its parent (a planet its star, a moon its
// planet, a station a body), reads and writes them as keywords of the star-system files, builds the
// matrices that place the orbit in space, and answers the body's position at a calendar time by
// solving Kepler's equation. ASpin holds a body's rotation and answers its orientation at a time. Both
// are plain value records embedded in the universe's objects.
//
// Units: distances in astronomical units, angles in radians in memory and degrees in files, times and
// periods in days; calendar times are double-precision day counts on the scale of the epochs. The
// orbit's plane is the x-z plane of its frame, y its normal; matrices act on row vectors (p' = p x M).
#include "basic/math/matrix.h"
#include "basic/math/scalar.h"
#include "basic/math/vector.h"

class InFile;
class OutFile;

// Kilometres per astronomical unit and its inverse.
inline constexpr float KmPerAu = 149597872.0f;
inline constexpr float AuPerKm = 6.684587e-9f;

struct AOrbit {
    float Pericenter = 0.0f;  // q, AU
    float SemiMajor = 0.0f;  // a, AU (negative for a hyperbola)
    float SemiMinor = 0.0f;  // b, AU, computed by Prepare
    float Eccentricity = 0.0f;  // e: 0 circle, < 1 ellipse, 1 parabola, > 1 hyperbola
    float Inclination = 0.0f;  // i, rad
    float AscendingNode = 0.0f;  // longitude of the ascending node, rad
    float ArgOfPericenter = 0.0f;  // rad
    float MeanAnomaly = 0.0f;  // at the epoch, rad
    float Period = 0.0f;  // days; 0 or less: the body does not move along the orbit
    double Epoch = 0.0;  // days
    float Apocenter = 0.0f;  // Q, AU, computed by Prepare
    Matrix Orientation = MatrixIdentity();
    Matrix Ellipse = MatrixIdentity();  // maps the unit circle (cos t, 0, sin t) onto the orbit

    // Reads the value(s) of an orbit keyword (matched without regard to case) and returns true, or
    // returns false without reading anything when keyword is not one of the orbit's.
    bool ReadKeyword(InFile& file, const char* keyword);
    // Prints the orbit's keyword lines, each beginning with indent; nothing for an orbit without size.
    void Write(OutFile& file, const char* indent) const;
    // Completes the elements and builds both matrices; parent is the orientation of the parent body's
    // orbit, or none for a body circling the system's centre. Call after reading and after every change
    // of the elements, the parent first.
    void Prepare(const Matrix* parent);
    // The position (AU, in the parent's frame) at a calendar time; the eccentric (hyperbolic) anomaly
    // goes to anomaly when asked.
    Vec3 PositionAt(double time, Vec3& position, float* anomaly = nullptr) const;
    // The eccentric anomaly of a mean anomaly (the hyperbolic anomaly for e > 1).
    float SolveKepler(float meanAnomaly) const;
};

struct ASpin {
    float Period = 1.0f;  // days
    float PeriodFactor = 1.0f;  // the body turns once every PeriodFactor x Period days
    float Offset = 0.0f;  // rotation at the epoch, rad
    double Epoch = 0.0;  // days
    float Obliquity = 0.0f;  // rad
    float AxisLongitude = 0.0f;  // longitude of the rotation axis, rad
    float PrecessionRate = 0.0f;  // rad per day

    // The body's orientation at a calendar time.
    void MatrixAt(Matrix& matrix, double time) const;
};
