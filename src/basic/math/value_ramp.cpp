/*
 * Steps a float through a range and, at an end, stops it, wraps it or reflects it. The colour and
 * point ramps let such a ramp drive their own T from 0 to 1, then blend their two endpoints by T
 * into the output. Until their Init has run, Update changes nothing, since neither the ramp's
 * target nor the output is set.
 */
#include "basic/math/value_ramp.h"

void ValueRamp::Init(float* target)
{
    Target = target;
    Speed = 1.0f;
}

void ValueRamp::Update(float step)
{
    if (!Target)
        return;
    float& v = *Target;
    // A negative Speed makes the rising state move v downwards, so Max is then the lower end and
    // the end tests are mirrored.
    const bool forward = Speed > 0.0f;
    if (State == RampRising) {
        v += step * Speed;
        if (forward ? v > Max : v < Max) {
            switch (Mode) {
            case RampStop:
                v = Max;
                State = RampStopped;
                break;
            // The overshoot is dropped here: with 0..1, a v of 1.2 restarts at exactly 0.
            case RampWrap: v = Min; break;
            case RampBounce:
                // Reflects the overshoot: with 0..1, a v of 1.2 becomes 0.8. A step so large that
                // the reflection passes Min is held at Min.
                v = 2.0f * Max - v;
                if (forward ? v < Min : v > Min)
                    v = Min;
                State = RampFalling;
                break;
            default: break;
            }
        }
    } else if (State == RampFalling) {
        v -= step * Speed;
        if (forward ? v < Min : v > Min) {
            switch (Mode) {
            case RampStop:
                v = Min;
                State = RampStopped;
                break;
            case RampWrap:
                // Carry the overshoot past Min over to the Max end; a value that would still be
                // beyond Min starts again at Max.
                v = Max - (Min - v);
                if (forward ? v < Min : v > Min)
                    v = Max;
                break;
            case RampBounce:
                v = 2.0f * Min - v;
                if (forward ? v > Max : v < Max)
                    v = Max;
                State = RampRising;
                break;
            default: break;
            }
        }
    }
}

void ValueRamp::Set(int32_t how, float amount)
{
    if (!Target)
        return;
    float& v = *Target;
    switch (how) {
    case RampFromMin: v = Min + amount; break;
    case RampFromMax: v = Max - amount; break;
    case RampBy: v += amount; break;
    default: break;
    }
    if (Speed > 0.0f) {
        if (v < Min)
            v = Min;
        if (v > Max)
            v = Max;
    } else {
        if (v < Max)
            v = Max;
        if (v > Min)
            v = Min;
    }
}

namespace {

// The ramp of a colour or point ramp: t rises from 0 to 1 at the speed; the mode says what happens
// at 1.
ValueRamp RisingUnitRamp(float* t, int32_t mode, float speed)
{
    ValueRamp ramp{};
    ramp.Init(t);
    ramp.State = RampRising;
    ramp.Mode = mode;
    ramp.Min = 0.0f;
    ramp.Max = 1.0f;
    ramp.Speed = speed;
    return ramp;
}

}  // namespace

void ColorRamp::Init(ColorF* output, const ColorF& from, const ColorF& to, float speed)
{
    Output = output;
    From = from;
    To = to;
    T = 0.0f;
    Ramp = RisingUnitRamp(&T, RampBounce, speed);
}

void ColorRamp::Update(float step)
{
    Ramp.Update(step);
    if (Output)
        *Output = ColorLerp(From, To, T);
}

void PointRamp::Init(Vec2* output, float x0, float y0, float x1, float y1, float speed)
{
    Output = output;
    From = {x0, y0};
    To = {x1, y1};
    T = 0.0f;
    Ramp = RisingUnitRamp(&T, RampStop, speed);
}

void PointRamp::Update(float step)
{
    Ramp.Update(step);
    // Stopping sets T to exactly 1, where the weights are 0 and 1, so the point ends on To without
    // rounding error.
    if (Output)
        *Output = {(1.0f - T) * From.x + T * To.x, (1.0f - T) * From.y + T * To.y};
}
