#include <gtest/gtest.h>

#include <cmath>

#include "basic/math/keyframe_envelope.h"

namespace {

EnvelopeKey Key(float time, float value, int32_t shape)
{
    EnvelopeKey k;
    k.Time = time;
    k.Value = value;
    k.Shape = shape;
    return k;
}

KeyframeEnvelope Envelope(std::vector<EnvelopeKey> keys, int32_t pre = BehaviourConstant,
                          int32_t post = BehaviourConstant)
{
    KeyframeEnvelope e;
    e.Keys = std::move(keys);
    e.PreBehaviour = pre;
    e.PostBehaviour = post;
    return e;
}

struct Case {
    const char* name;
    KeyframeEnvelope env;
    float time, value;
};

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_NEAR(KeyframeEnvelope::Evaluate(c.env, c.time), c.value, 1e-4f) << c.name << " at " << c.time;
}

}  // namespace

TEST(KeyframeEnvelope, SegmentsByShape)
{
    EnvelopeKey biased = Key(0, 0, ShapeTcb);
    biased.Bias = 0.5f;  // weights 1.5 and 0.5: the tangent is half their sum times the difference
    EnvelopeKey hermite0 = Key(0, 0, ShapeHermite), hermite1 = Key(1, 10, ShapeHermite);
    EnvelopeKey slope0 = Key(0, 0, ShapeHermite), slope1 = Key(1, 10, ShapeHermite);
    slope0.P[1] = 20;  // outgoing tangent
    slope1.P[0] = 0;
    EnvelopeKey b0 = Key(0, 0, ShapeBezier2D), b1 = Key(3, 3, ShapeBezier2D);
    b0.P[2] = 1;
    b0.P[3] = 1;
    b1.P[0] = -1;
    b1.P[1] = -1;
    EnvelopeKey c0 = Key(0, 0, ShapeBezier2D), c1 = Key(3, 3, ShapeBezier2D);
    c0.P[2] = 1;
    c0.P[3] = 3;
    c1.P[0] = -1;
    c1.P[1] = 0;
    Check({
        {"no keys", Envelope({}), 5, 0},
        {"one key", Envelope({Key(2, 7, ShapeTcb)}), -100, 7},
        {"linear", Envelope({Key(0, 0, ShapeLinear), Key(1, 10, ShapeLinear)}), 0.25f, 2.5f},
        {"on a key", Envelope({Key(0, 0, ShapeTcb), Key(1, 10, ShapeTcb), Key(2, 4, ShapeTcb)}), 1, 10},
        {"stepped", Envelope({Key(0, 3, ShapeLinear), Key(1, 10, ShapeStepped)}), 0.99f, 3},
        // TCB with no neighbours and zero parameters: tangents equal the difference, a straight line.
        {"tcb ends", Envelope({Key(0, 0, ShapeTcb), Key(1, 10, ShapeTcb)}), 0.25f, 2.5f},
        {"tcb biased end", Envelope({biased, Key(1, 10, ShapeTcb)}), 0.25f, 2.5f},
        // Three keys: the middle key's incoming tangent is (0 + 10) x 1 / 3.
        {"tcb middle", Envelope({Key(0, 0, ShapeTcb), Key(1, 10, ShapeTcb), Key(3, 10, ShapeTcb)}), 0.5f,
         5 + 1.25f - 0.125f * 10 / 3.0f},
        {"hermite flat", Envelope({hermite0, hermite1}), 0.25f, 10 * 0.15625f},
        {"hermite sloped", Envelope({slope0, slope1}), 0.5f, 5 + 0.125f * 20},
        {"bezier 2d straight", Envelope({b0, b1}), 1.2f, 1.2f},
        {"bezier 2d curved", Envelope({c0, c1}), 1.5f, 2.625f},
        {"unknown shape", Envelope({Key(0, 1, ShapeLinear), Key(1, 2, 42)}), 0.5f, 0},
    });
}

TEST(KeyframeEnvelope, BehavioursOutsideTheKeys)
{
    auto lin = [](int32_t pre, int32_t post) {
        return Envelope({Key(0, 0, ShapeLinear), Key(2, 10, ShapeLinear)}, pre, post);
    };
    auto tcb = [](int32_t pre, int32_t post) {
        return Envelope({Key(0, 0, ShapeTcb), Key(2, 10, ShapeTcb)}, pre, post);
    };
    EnvelopeKey z0 = Key(0, 0, ShapeBezier2D), z1 = Key(2, 10, ShapeBezier2D);
    z0.P[0] = -1;  // incoming handle: 1 earlier, 3 lower
    z0.P[1] = -3;
    z1.P[2] = 1;  // outgoing handle: 1 later, 2 higher
    z1.P[3] = 2;
    Check({
        {"reset before", lin(BehaviourReset, BehaviourReset), -1, 0},
        {"reset after", lin(BehaviourReset, BehaviourReset), 3, 0},
        {"constant before", Envelope({Key(0, 4, ShapeLinear), Key(2, 10, ShapeLinear)}), -1, 4},
        {"constant after", lin(BehaviourConstant, BehaviourConstant), 30, 10},
        {"repeat after", lin(BehaviourRepeat, BehaviourRepeat), 3, 5},
        {"repeat before", lin(BehaviourRepeat, BehaviourRepeat), -1.5f, 2.5f},
        // Oscillation runs every second repetition backwards.
        {"oscillate back", lin(BehaviourOscillate, BehaviourOscillate), 2.5f, 7.5f},
        {"oscillate forward again", lin(BehaviourOscillate, BehaviourOscillate), 4.5f, 2.5f},
        {"oscillate before", lin(BehaviourOscillate, BehaviourOscillate), -0.5f, 2.5f},
        // Offset repetition adds one value step per repetition.
        {"offset repeat once", lin(BehaviourOffsetRepeat, BehaviourOffsetRepeat), 3, 15},
        {"offset repeat twice", lin(BehaviourOffsetRepeat, BehaviourOffsetRepeat), 5, 25},
        {"offset repeat before", lin(BehaviourOffsetRepeat, BehaviourOffsetRepeat), -1, -5},
        {"linear before", lin(BehaviourLinear, BehaviourLinear), -1, -5},
        {"linear after", lin(BehaviourLinear, BehaviourLinear), 3, 15},
        {"linear tcb before", tcb(BehaviourLinear, BehaviourLinear), -1, -5},
        {"linear tcb after", tcb(BehaviourLinear, BehaviourLinear), 3, 15},
        {"linear stepped",
         Envelope({Key(0, 1, ShapeStepped), Key(2, 10, ShapeStepped)}, BehaviourLinear, BehaviourLinear), -4, 1},
        {"linear 2d before", Envelope({z0, z1}, BehaviourLinear, BehaviourLinear), -1, -3},
        {"linear 2d after", Envelope({z0, z1}, BehaviourLinear, BehaviourLinear), 3, 12},
    });
}

TEST(KeyframeEnvelope, DegenerateKeysGiveFiniteValues)
{
    // Keys at one time, keys out of order, and a 2-D Bezier with flat handles: no division by zero,
    // no reading past the keys.
    EnvelopeKey flat0 = Key(0, 0, ShapeBezier2D), flat1 = Key(1, 5, ShapeBezier2D);
    const KeyframeEnvelope envs[] = {
        Envelope({Key(1, 0, ShapeTcb), Key(1, 5, ShapeTcb)}, BehaviourRepeat, BehaviourOscillate),
        Envelope({Key(0, 0, ShapeLinear), Key(0, 5, ShapeHermite), Key(1, 10, ShapeTcb)}, BehaviourLinear,
                 BehaviourLinear),
        Envelope({Key(3, 0, ShapeTcb), Key(1, 5, ShapeTcb), Key(2, 1, ShapeBezier2D)}, BehaviourOffsetRepeat,
                 BehaviourRepeat),
        Envelope({flat0, flat1}, BehaviourLinear, BehaviourLinear),
    };
    for (const KeyframeEnvelope& e : envs)
        for (float t : {-5.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.5f, 7.0f, 1e9f, -1e9f})
            EXPECT_TRUE(std::isfinite(KeyframeEnvelope::Evaluate(e, t))) << t;
}

TEST(KeyframeEnvelope, BezierTimeSearchAlwaysEnds)
{
    // Far from 0 floats are too far apart for a time search to 0.0001 (near 100000 s they are 0.008
    // apart): the search must still stop, and near the right place.
    for (float start : {5000.0f, 100000.0f, 3e6f, 1e7f}) {
        EnvelopeKey a = Key(start, 0, ShapeBezier2D), b = Key(start + 3, 3, ShapeBezier2D);
        a.P[2] = 0.5f;  // uneven time handles: the time curve is not a straight line in s
        a.P[3] = 1;
        b.P[0] = -2;
        b.P[1] = -1;
        KeyframeEnvelope e = Envelope({a, b});
        for (int k = 1; k < 30; ++k) {
            float t = start + k * 0.1f;
            float v = KeyframeEnvelope::Evaluate(e, t);
            EXPECT_GE(v, 0.0f) << t;
            EXPECT_LE(v, 3.0f) << t;
        }
    }
    // Handles so steep that the time curve steps over the wanted time between neighbouring floats of s.
    EnvelopeKey a = Key(0, 0, ShapeBezier2D), b = Key(1, 1, ShapeBezier2D);
    a.P[2] = 1e8f;
    b.P[0] = -1e8f;
    EXPECT_TRUE(std::isfinite(KeyframeEnvelope::Evaluate(Envelope({a, b}), 0.5f)));
}
