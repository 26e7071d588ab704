#pragma once
// A float taken as an int the way the old GUI takes every float it turns into a count or an offset:
// without its fraction, held within the range of an int, and 0 for NaN (a plain conversion of NaN or
// of a value beyond the range is undefined).
#include <cmath>
#include <cstdint>

inline int32_t SaturatedInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}
