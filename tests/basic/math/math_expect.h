/*
 * Compares vectors, matrices and colours element by element with EXPECT_NEAR, so one call reports
 * every element that is off and the calling test carries on.
 */
#pragma once
// Comparisons with a tolerance for the math tests.
#include <gtest/gtest.h>

#include "basic/math/color.h"
#include "basic/math/matrix.h"

inline void ExpectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i + 1 << j + 1;
}

inline void ExpectColorNear(const ColorF& a, const ColorF& b, float tol = 1e-6f)
{
    EXPECT_NEAR(a.r, b.r, tol);
    EXPECT_NEAR(a.g, b.g, tol);
    EXPECT_NEAR(a.b, b.b, tol);
    EXPECT_NEAR(a.a, b.a, tol);
}

// Fills the matrix row by row, so values 13 to 15 are the translation. Pass exactly 16 values.
inline Matrix MatrixFromRows(std::initializer_list<float> v)
{
    Matrix m;
    int i = 0;
    for (float f : v)
        m.Data()[i++] = f;
    return m;
}
