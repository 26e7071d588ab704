#pragma once
// Key-frame envelopes: an animated value given by keys of several interpolation shapes, with
// behaviours before the first and after the last key. Envelopes hold no state; they are evaluated on
// demand (the mesh tracks embed them).
#include <cstdint>
#include <vector>

// EnvelopeKey::Shape: the interpolation of the segment that ends at the key.
enum EnvelopeShape : int32_t {
    ShapeTcb = 0,
    ShapeHermite = 1,
    ShapeBezier = 2,
    ShapeLinear = 3,
    ShapeStepped = 4,
    ShapeBezier2D = 5,
};

// KeyframeEnvelope::PreBehaviour and PostBehaviour.
enum EnvelopeBehaviour : int32_t {
    BehaviourReset = 0,
    BehaviourConstant = 1,
    BehaviourRepeat = 2,
    BehaviourOscillate = 3,
    BehaviourOffsetRepeat = 4,
    BehaviourLinear = 5,
};

struct EnvelopeKey {
    float Value = 0.0f;
    float Time = 0.0f;
    int32_t Shape = ShapeTcb;
    float Tension = 0.0f;
    float Continuity = 0.0f;
    float Bias = 0.0f;
    // Hermite and Bezier: P[0] the incoming and P[1] the outgoing tangent. 2-D Bezier: P[0], P[1] the
    // incoming handle's time and value offsets, P[2], P[3] the outgoing handle's.
    float P[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct KeyframeEnvelope {
    std::vector<EnvelopeKey> Keys;  // in time order; each key's neighbours are its previous and next key
    int32_t PreBehaviour = BehaviourReset;
    int32_t PostBehaviour = BehaviourReset;

    int32_t KeyCount() const { return static_cast<int32_t>(Keys.size()); }

    // The envelope's value at time: 0 without keys, the key's value with one key.
    static float Evaluate(const KeyframeEnvelope& envelope, float time);
};
