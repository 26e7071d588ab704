#pragma once
// Animation of widget values: a key list (GuiKeyframes) holds timed values, and an animator walks
// through them with the frame time, interpolates between the two keys around its time, writes the
// result to its output and tells its listener. Three kinds: colours (ARGB), floats and rectangles.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class GuiAnimator;

// What animators report to: a widget or a screen.
class GuiAnimListener {
public:
    virtual ~GuiAnimListener() = default;
    // The animator started (running true) or stopped.
    virtual void OnAnimState(GuiAnimator* animator, bool running) = 0;
    // The animator wrote a new value.
    virtual void OnAnimValue(GuiAnimator* animator) = 0;
};

// One timed value; a key list uses one of the three value fields, after its kind.
struct GuiKey {
    float Time = 0;
    GuiKey* Prev = nullptr;
    GuiKey* Next = nullptr;
    uint32_t Colour = 0;
    float Value = 0;
    GuiRect Rect;
};

class GuiKeyframes {
public:
    GuiKeyframes() = default;
    ~GuiKeyframes() { Clear(); }
    GuiKeyframes(const GuiKeyframes&) = delete;
    GuiKeyframes& operator=(const GuiKeyframes&) = delete;

    // Append a key at the tail; key times are expected to rise.
    void Add(uint32_t colour, float time);
    void AddKey(float value, float time);
    void AddRect(const GuiRect& rect, float time);
    void Clear();
    // The keys around t and the factor between them; false (both the first or both the last key)
    // when t lies before the first or after the last key. An empty list gives none and false.
    bool Find(float t, GuiKey*& from, GuiKey*& to, float& factor) const;

    float mFirstTime = 0;
    float mLastTime = 0;
    int mCount = 0;
    GuiKey* mHead = nullptr;
    GuiKey* mTail = nullptr;

private:
    GuiKey* Append(float time);
};

class GuiAnimator {
public:
    GuiAnimator(GuiKeyframes* keys, GuiAnimListener* target) : mKeyframes(keys), mTarget(target) { }
    virtual ~GuiAnimator() = default;
    GuiAnimator(const GuiAnimator&) = delete;
    GuiAnimator& operator=(const GuiAnimator&) = delete;

    // Plays the interval [a, b] (backwards when b < a) loops times; with ping-pong each loop plays
    // forwards and back again. Endless play passes 0x0FFFFFFF loops.
    void Start(float a, float b, int loops, bool pingPong, float speed);
    // Start over the whole key list.
    void Play(int loops, bool pingPong, float speed);
    // Stops without writing a value.
    void Stop();
    // Advances a running animator by the frame time.
    void Advance(float dt);
    // Stops, then takes the key list and, when given, the new output.
    void SetKeys(GuiKeyframes* keys, void* output);
    void Attach(GuiAnimListener* target);
    bool IsRunning() const { return mRunning != 0; }

    // Writes the result and tells the listener (the base only tells it).
    virtual void Apply();
    // Interpolates mFrom and mTo at mFactor into the result (the base computes nothing).
    virtual void Compute() { }

    GuiKeyframes* mKeyframes = nullptr;
    GuiAnimListener* mTarget = nullptr;
    int mRunning = 0;
    GuiKey* mFrom = nullptr;
    GuiKey* mTo = nullptr;
    float mFactor = 1.0f;
    float mStart = 0, mEnd = 0;
    float mDirection = 0;
    float mTime = 0;
    float mElapsed = 0;
    float mSpeed = 1.0f;
    int mLoops = 0;
    uint8_t mPingPong = 0;
    uint8_t mReversed = 0;
    void* mOut = nullptr;

private:
    void FindKeys();
    void Finish();
};

class GuiColourAnimator : public GuiAnimator {
public:
    GuiColourAnimator(GuiKeyframes* keys, uint32_t* out, GuiAnimListener* target) : GuiAnimator(keys, target)
    {
        mOut = out;
    }
    void Compute() override;
    void Apply() override;
    uint32_t mResult = 0;
};

class GuiFloatAnimator : public GuiAnimator {
public:
    GuiFloatAnimator(GuiKeyframes* keys, float* out, GuiAnimListener* target) : GuiAnimator(keys, target)
    {
        mOut = out;
    }
    void Compute() override;
    void Apply() override;
    float mResult = 0;
};

class GuiRectAnimator : public GuiAnimator {
public:
    GuiRectAnimator(GuiKeyframes* keys, GuiRect* out, GuiAnimListener* target) : GuiAnimator(keys, target)
    {
        mOut = out;
    }
    void Compute() override;
    void Apply() override;
    GuiRect mResult;
};

// Channel-wise interpolation of two ARGB colours, each channel clamped to 0..255 and rounded.
uint32_t LerpColourChannels(uint32_t a, uint32_t b, float t);
