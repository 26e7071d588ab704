/*
 * AddKey keeps the keys sorted with no time used twice, and ValueAt relies on both: it searches
 * for the pair of keys around a time and divides by their distance. Update writes the interpolated
 * value through the output pointer that Init stores, and does nothing while there is no pointer or
 * no key. UpdateRamp first lets the ramp move Time, then passes Time to Update.
 */
#include "basic/math/key_track.h"

#include <cmath>

void KeyTrack::Init(float* output)
{
    Output = output;
    Keys.clear();
    Time = 0.0f;
    Ramp = ValueRamp{};
    Ramp.Init(&Time);
}

bool KeyTrack::AddKey(float time, float value)
{
    if (std::isnan(time))
        return false;  // it would break the time order
    auto at = Keys.begin();
    while (at != Keys.end() && at->Time <= time) {
        if (at->Time == time)
            return false;
        ++at;
    }
    Keys.insert(at, TrackKey{time, value});
    Ramp.Min = Keys.front().Time;
    Ramp.Max = Keys.back().Time;
    return true;
}

TrackKey* KeyTrack::SetKeyValue(int32_t index, float value)
{
    if (index < 0 || static_cast<size_t>(index) >= Keys.size())
        return nullptr;
    Keys[static_cast<size_t>(index)].Value = value;
    return &Keys[static_cast<size_t>(index)];
}

float KeyTrack::ValueAt(float time) const
{
    const TrackKey& first = Keys.front();
    const TrackKey& last = Keys.back();
    if (Keys.size() == 1 || time <= first.Time)
        return first.Value;
    if (time >= last.Time)
        return last.Value;
    // Here first.Time < time < last.Time (or time is NaN), so the search stops on a key after the first.
    size_t i = 1;
    while (i + 1 < Keys.size() && Keys[i].Time < time)
        ++i;
    const TrackKey& b = Keys[i];
    if (b.Time == time)
        return b.Value;
    const TrackKey& a = Keys[i - 1];
    // Keys (1, 10) and (3, 20) at time 1.5 give (0.5 x 20 + 1.5 x 10) / 2 = 12.5.
    return ((time - a.Time) * b.Value + (b.Time - time) * a.Value) / (b.Time - a.Time);
}

bool KeyTrack::Update(float time)
{
    if (Keys.empty() || !Output)
        return false;
    float v = ValueAt(time);
    if (v == *Output)
        return false;
    *Output = v;
    return true;
}

bool KeyTrack::UpdateRamp(float step)
{
    Ramp.Target = &Time;  // the ramp always drives this track's own time
    Ramp.State = State;
    Ramp.Mode = Mode;
    Ramp.Update(step);
    bool changed = Update(Time);
    // Copied back because the next call overwrites Ramp.State with State, which would undo a
    // change made by the ramp.
    State = Ramp.State;
    return changed;
}

void KeyTrack::SetRamp(int32_t how, float amount)
{
    Ramp.Target = &Time;
    Ramp.Set(how, amount);
}
