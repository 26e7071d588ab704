// Envelope evaluation: Kochanek-Bartels (TCB), Hermite, Bezier, linear, stepped and 2-D Bezier
// segments, and the repeat, oscillate, offset-repeat and linear behaviours outside the keys.
#include "basic/math/keyframe_envelope.h"

#include <cmath>

namespace {

// Bisection steps of the 2-D Bezier time search: enough for float precision, and a bound for times
// whose float spacing is wider than the wanted accuracy.
constexpr int kBezierSearchSteps = 40;

class Evaluator {
public:
    explicit Evaluator(const std::vector<EnvelopeKey>& keys) : keys_(keys) { }

    const EnvelopeKey* Prev(size_t i) const { return i > 0 ? &keys_[i - 1] : nullptr; }
    const EnvelopeKey* Next(size_t i) const { return i + 1 < keys_.size() ? &keys_[i + 1] : nullptr; }

    // The tangent leaving key i towards key i + 1, by key i's shape.
    float Outgoing(size_t i) const
    {
        const EnvelopeKey& k0 = keys_[i];
        const EnvelopeKey& k1 = keys_[i + 1];
        const EnvelopeKey* p = Prev(i);
        switch (k0.Shape) {
        case ShapeTcb: {
            float a = (1 - k0.Tension) * (1 + k0.Continuity) * (1 + k0.Bias);
            float b = (1 - k0.Tension) * (1 - k0.Continuity) * (1 - k0.Bias);
            float d = k1.Value - k0.Value;
            if (p)
                return Ratio(k1.Time - k0.Time, k1.Time - p->Time) * (a * (k0.Value - p->Value) + b * d);
            return d * (a + b) * 0.5f;
        }
        case ShapeHermite:
        case ShapeBezier: return p ? k0.P[1] * Ratio(k1.Time - k0.Time, k1.Time - p->Time) : k0.P[1];
        default: return 0.0f;
        }
    }

    // The tangent arriving at key i + 1 from key i, by key i + 1's shape.
    float Incoming(size_t i) const
    {
        const EnvelopeKey& k0 = keys_[i];
        const EnvelopeKey& k1 = keys_[i + 1];
        const EnvelopeKey* n = Next(i + 1);
        switch (k1.Shape) {
        case ShapeTcb: {
            float a = (1 - k1.Tension) * (1 - k1.Continuity) * (1 + k1.Bias);
            float b = (1 - k1.Tension) * (1 + k1.Continuity) * (1 - k1.Bias);
            float d = k1.Value - k0.Value;
            if (n)
                return (b * (n->Value - k1.Value) + a * d) * Ratio(k1.Time - k0.Time, n->Time - k0.Time);
            return d * (a + b) * 0.5f;
        }
        case ShapeHermite:
        case ShapeBezier: return n ? k1.P[0] * Ratio(k1.Time - k0.Time, n->Time - k0.Time) : k1.P[0];
        case ShapeLinear: return Ratio(k1.Value - k0.Value, k1.Time - k0.Time);
        default: return 0.0f;
        }
    }

    // The first segment extended backwards to a time before the first key, by the first key's shape.
    float ExtendBefore(float time) const
    {
        const EnvelopeKey& s = keys_.front();
        const EnvelopeKey& next = keys_[1];
        switch (s.Shape) {
        case ShapeTcb:
        case ShapeHermite:
        case ShapeBezier: return Ratio(Outgoing(0), next.Time - s.Time) * (time - s.Time) + s.Value;
        case ShapeLinear: return Ratio(s.Value - next.Value, s.Time - next.Time) * (time - next.Time) + next.Value;
        case ShapeBezier2D: return Ratio(s.P[1] - s.P[3], s.P[0] - s.P[2]) * (time - s.Time) + s.Value;
        default:  // stepped and unknown shapes hold the value
            return s.Value;
        }
    }

    // The last segment extended forwards to a time after the last key, by the last key's shape.
    float ExtendAfter(float time) const
    {
        const size_t last = keys_.size() - 1;
        const EnvelopeKey& e = keys_[last];
        const EnvelopeKey& prev = keys_[last - 1];
        switch (e.Shape) {
        case ShapeTcb:
        case ShapeHermite:
        case ShapeBezier: return Ratio(Incoming(last - 1), e.Time - prev.Time) * (time - e.Time) + e.Value;
        case ShapeLinear: return Ratio(e.Value - prev.Value, e.Time - prev.Time) * (time - prev.Time) + prev.Value;
        case ShapeBezier2D: return Ratio(e.P[3] - e.P[1], e.P[2] - e.P[0]) * (time - e.Time) + e.Value;
        default: return e.Value;
        }
    }

    float Bezier2D(size_t i, float time) const
    {
        const EnvelopeKey& k0 = keys_[i];
        const EnvelopeKey& k1 = keys_[i + 1];
        const bool own = k0.Shape == ShapeBezier2D;
        float x0 = k0.Time;
        float x1 = k0.Time + (own ? k0.P[2] : (k1.Time - k0.Time) * 0.33333334f);
        float x2 = k1.Time + k1.P[0];
        float x3 = k1.Time;
        float lo = 0.0f, hi = 1.0f, s = 0.5f;
        for (int step = 0; step < kBezierSearchSteps; ++step) {
            float x = Cubic(x0, x1, x2, x3, s);
            if (!(std::fabs(x - time) > 0.0001f))
                break;
            if (x > time)
                hi = s;
            else
                lo = s;
            s = (lo + hi) * 0.5f;
        }
        float y0 = k0.Value;
        float y1 = k0.Value + (own ? k0.P[3] : Outgoing(i) * 0.33333334f);
        float y2 = k1.Value + k1.P[1];
        float y3 = k1.Value;
        return Cubic(y0, y1, y2, y3, s);
    }

    // The quotient, or 0 where keys at the same time would divide by zero.
    static float Ratio(float num, float den) { return den != 0.0f ? num / den : 0.0f; }

    static float Cubic(float a, float b, float c, float d, float s)
    {
        float t = 1.0f - s;
        return t * t * t * a + 3.0f * t * t * s * b + 3.0f * t * s * s * c + s * s * s * d;
    }

private:
    const std::vector<EnvelopeKey>& keys_;
};

// Brings v into [lo, hi] by whole periods of hi - lo; n counts the periods moved (negative when v was
// moved down).
float Range(float v, float lo, float hi, int& n)
{
    float r = hi - lo;
    if (r == 0.0f) {
        n = 0;
        return lo;
    }
    float w = lo + v - r * std::floor(v * (1.0f / r));
    float k = (w - v) * (1.0f / r) + (v < w ? 0.5f : -0.5f);
    // The count only selects odd periods and offsets: keep it within int for any float input.
    n = std::isfinite(k) && std::fabs(k) < 1e9f ? -static_cast<int>(k) : 0;
    return w;
}

}  // namespace

float KeyframeEnvelope::Evaluate(const KeyframeEnvelope& envelope, float time)
{
    const std::vector<EnvelopeKey>& keys = envelope.Keys;
    if (keys.empty())
        return 0.0f;
    if (keys.size() == 1)
        return keys[0].Value;

    Evaluator ev(keys);
    const size_t last = keys.size() - 1;
    const EnvelopeKey& s = keys[0];
    const EnvelopeKey& e = keys[last];
    float offset = 0.0f;
    int n = 0;

    const bool before = time < s.Time;
    if (before || time > e.Time) {
        switch (before ? envelope.PreBehaviour : envelope.PostBehaviour) {
        case BehaviourReset: return 0.0f;
        case BehaviourConstant: return before ? s.Value : e.Value;
        case BehaviourRepeat: {
            float r = e.Time - s.Time;
            time = r == 0.0f ? s.Time : s.Time + time - r * std::floor(time / r);
            break;
        }
        case BehaviourOscillate:
            time = Range(time, s.Time, e.Time, n);
            if (n % 2 != 0)
                time = e.Time - s.Time - time;
            break;
        case BehaviourOffsetRepeat:
            time = Range(time, s.Time, e.Time, n);
            offset = static_cast<float>(n) * (e.Value - s.Value);
            break;
        case BehaviourLinear: return before ? ev.ExtendBefore(time) : ev.ExtendAfter(time);
        default: break;
        }
    }

    // The segment k0..k1 holding the time (the last one for times past it).
    size_t i = 0;
    while (i + 1 < last && time > keys[i + 1].Time)
        ++i;
    const EnvelopeKey& k0 = keys[i];
    const EnvelopeKey& k1 = keys[i + 1];
    if (time == k0.Time)
        return k0.Value + offset;
    if (time == k1.Time)
        return k1.Value + offset;

    float u = Evaluator::Ratio(time - k0.Time, k1.Time - k0.Time);
    switch (k1.Shape) {
    case ShapeTcb:
    case ShapeHermite:
    case ShapeBezier: {
        float out = ev.Outgoing(i), in = ev.Incoming(i);
        float u2 = u * u, u3 = u2 * u;
        float h1 = 2 * u3 - 3 * u2 + 1, h2 = 3 * u2 - 2 * u3, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
        return h1 * k0.Value + h2 * k1.Value + h3 * out + h4 * in + offset;
    }
    case ShapeLinear: return k0.Value + u * (k1.Value - k0.Value) + offset;
    case ShapeStepped: return k0.Value + offset;
    case ShapeBezier2D: return ev.Bezier2D(i, time) + offset;
    default: return offset;
    }
}
