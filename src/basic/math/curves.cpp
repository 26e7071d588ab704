/*
 * Both functions keep no state between calls. BezierPoint works on its own copy of the control
 * points and shrinks it in place until one point is left, while FadeCurve subtracts the delay and
 * compares what remains with the running sum of the phase lengths.
 */
#include "basic/math/curves.h"

#include <vector>

void BezierPoint(Vec3& out, float t, const Vec3* points, int n)
{
    if (!points || n <= 0) {
        out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // Up to 20 points on the stack; longer curves work the same on the heap.
    Vec3 local[20];
    std::vector<Vec3> heap;
    Vec3* p = local;
    if (n > 20) {
        heap.resize(static_cast<size_t>(n));
        p = heap.data();
    }
    for (int i = 0; i < n; ++i)
        p[i] = points[i];
    for (int level = n - 1; level > 0; --level)
        for (int i = 0; i < level; ++i)
            p[i] = Vec3Lerp(p[i], p[i + 1], t);
    out = p[0];
}

int FadeCurve(float t, float delay, float fadeIn, float hold, float fadeOut, float& value)
{
    if (t < delay)
        return kFadeWaiting;
    float u = t - delay;
    if (u < fadeIn) {
        value = u / fadeIn;
        return kFadeRunning;
    }
    if (fadeOut < 0.0f || u < fadeIn + hold) {
        value = 1.0f;
        return kFadeRunning;
    }
    if (u < fadeIn + hold + fadeOut) {
        // With fadeIn 1, hold 2 and fadeOut 4, u = 5 gives 1 - (5 - 3) / 4 = 0.5.
        value = 1.0f - (u - fadeIn - hold) / fadeOut;
        return kFadeRunning;
    }
    return kFadeFinished;
}
