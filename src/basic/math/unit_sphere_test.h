#pragma once
// Ray against the unit sphere in the space a matrix maps to: the picking test of ellipsoids.
#include "basic/math/matrix.h"

// The ray origin + t x direction, with both ends mapped by the matrix (dividing by w), against the unit
// sphere. False when the ray misses it, when the direction is zero, and (unless always) when the origin
// is inside or on the sphere. Otherwise t1 = the far and t2 = the near ray parameter of the crossings.
bool UnitSphereTest(const Matrix& m, const Vec3& origin, const Vec3& direction, float& t1, float& t2, bool always);
