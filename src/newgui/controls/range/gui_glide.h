#pragma once
// GuiGlide: a value that glides towards a target at a signed speed (units per second). The scrolling
// widgets keep their scroll offsets in one: a new target is set, then each frame advances it.

struct GuiGlide {
    float Current = 0.0f;
    float Target = 0.0f;
    float Speed = 0.0f;  // signed: negative while the target lies below the current value

    // Current and target jump to v rounded to whole units; the glide stops.
    void Reset(float v);
    // The target becomes v rounded; the speed takes the sign of the way to go (0 when already there).
    void SetTarget(float v, float speed);
    // Moves by dt x speed; lands exactly on the target when it would pass it or comes within one unit.
    // Returns the current value rounded to whole units.
    float Advance(float dt);
    bool Moving() const { return Current != Target; }
};
