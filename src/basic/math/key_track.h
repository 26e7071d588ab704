#pragma once
// Key tracks: a sorted list of (time, value) keys evaluated by linear interpolation, driving a float
// owned by someone else, with the track's time moved by a value ramp.
#include <cstdint>
#include <vector>

#include "basic/math/value_ramp.h"

struct TrackKey {
    float Time;
    float Value;
};

struct KeyTrack {
    int32_t State = RampStopped;  // the ramp's state and mode as last set by the owner
    int32_t Mode = RampStop;
    float* Output = nullptr;  // the driven value, not owned
    float Time = 0.0f;  // the track's current time
    std::vector<TrackKey> Keys;  // sorted by time, times unique
    ValueRamp Ramp;  // on Time; Min and Max follow the first and last key times

    KeyTrack() = default;
    KeyTrack(const KeyTrack&) = delete;  // Ramp drives this object's Time
    KeyTrack& operator=(const KeyTrack&) = delete;

    // An empty track driving *output, its ramp on Time with speed 1.0.
    void Init(float* output);
    // Inserts the key in time order. A key at a time the track already has, or at a time that is not a
    // number, is not added (false).
    bool AddKey(float time, float value);
    // Sets the value of the key at the zero-based index; the key (valid until the next AddKey), or
    // none for an index outside the list.
    TrackKey* SetKeyValue(int32_t index, float value);
    // *Output := the track's value at time; true when that changed it. An empty track changes nothing.
    bool Update(float time);
    // Runs the ramp with the track's State and Mode for step seconds (moving Time), evaluates the track
    // at Time into *Output and takes the ramp's state back into State; true when the output changed.
    bool UpdateRamp(float step);
    // ValueRamp::Set on the track's ramp (moves Time).
    void SetRamp(int32_t how, float amount);

    // The value at time: a key's value at its own time, the first key's before it, the last key's
    // after it, linear between neighbouring keys. Only for a track with keys.
    float ValueAt(float time) const;
};
