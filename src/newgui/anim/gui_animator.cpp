/*
 * Stores timed keys in a linked list and plays them. Start sets the interval and direction and
 * writes the first value at once; each Advance then moves mTime, brings it back into the interval
 * when a pass ends, and runs FindKeys, Compute and Apply in that order. The derived animators
 * supply the interpolation and the typed write. An animator only points to its key list, which
 * must outlive its run.
 */
#include "newgui/anim/gui_animator.h"

#include <cmath>

GuiKey* GuiKeyframes::Append(float time)
{
    GuiKey* k = new GuiKey;
    k->Time = time;
    k->Prev = mTail;
    if (mTail)
        mTail->Next = k;
    else
        mHead = k;
    mTail = k;
    if (mCount == 0)
        mFirstTime = time;
    mLastTime = time;
    ++mCount;
    return k;
}

void GuiKeyframes::Add(uint32_t colour, float time) { Append(time)->Colour = colour; }
void GuiKeyframes::AddKey(float value, float time) { Append(time)->Value = value; }
void GuiKeyframes::AddRect(const GuiRect& rect, float time) { Append(time)->Rect = rect; }

void GuiKeyframes::Clear()
{
    for (GuiKey* k = mHead; k;) {
        GuiKey* next = k->Next;
        delete k;
        k = next;
    }
    mHead = mTail = nullptr;
    mCount = 0;
    mFirstTime = mLastTime = 0;
}

// With keys at 0, 1 and 3, t = 2 gives the keys at 1 and 3 and the factor 0.5. At exactly the last
// time both are the tail and the result is still true.
bool GuiKeyframes::Find(float t, GuiKey*& from, GuiKey*& to, float& factor) const
{
    factor = 0;
    if (!mHead) {
        from = to = nullptr;
        return false;
    }
    if (t < mFirstTime) {
        from = to = mHead;
        return false;
    }
    if (t > mLastTime) {
        from = to = mTail;
        return false;
    }
    from = mHead;
    // With <=, keys of equal time are passed up to the last of them, so the value jumps there and
    // the division below never has a zero divisor.
    while (from->Next && from->Next->Time <= t)
        from = from->Next;
    to = from->Next ? from->Next : from;
    if (to != from && t > from->Time)
        factor = (t - from->Time) / (to->Time - from->Time);
    return true;
}

void GuiAnimator::FindKeys()
{
    if (!mKeyframes) {
        mFrom = mTo = nullptr;
        mFactor = 1.0f;
        return;
    }
    if (mDirection > 0) {
        mKeyframes->Find(mTime, mFrom, mTo, mFactor);
    } else {
        // Backwards, the later key becomes mFrom and the factor is turned round, which gives the
        // same value: t = 1.5 between keys at 1 and 3 is 0.25 forwards, and 0.75 from 3 towards 1.
        mKeyframes->Find(mTime, mTo, mFrom, mFactor);
        mFactor = 1.0f - mFactor;
    }
}

void GuiAnimator::Start(float a, float b, int loops, bool pingPong, float speed)
{
    if (mRunning)
        Stop();
    mTime = mStart = a;
    mEnd = b;
    mElapsed = 0;
    mDirection = b > a ? 1.0f : b < a ? -1.0f : 0.0f;
    mLoops = loops;
    mPingPong = pingPong ? 1 : 0;
    mReversed = 0;
    mSpeed = speed;
    FindKeys();
    // Set before the listener is told, so that IsRunning already answers true inside the call.
    mRunning = 1;
    if (mTarget)
        mTarget->OnAnimState(this, true);
    Compute();
    Apply();
}

void GuiAnimator::Play(int loops, bool pingPong, float speed)
{
    const float a = mKeyframes ? mKeyframes->mFirstTime : 0.0f;
    const float b = mKeyframes ? mKeyframes->mLastTime : 0.0f;
    Start(a, b, loops, pingPong, speed);
}

void GuiAnimator::Finish()
{
    mTime = mStart;
    // Cleared before the listener is told. It may start the animator again from that call, as
    // Advance touches nothing after Finish.
    mRunning = 0;
    mLoops = 0;
    if (mTarget)
        mTarget->OnAnimState(this, false);
}

void GuiAnimator::Stop()
{
    if (mRunning)
        Finish();
}

void GuiAnimator::Advance(float dt)
{
    if (mRunning != 1)
        return;
    mTime += dt * mDirection * mSpeed;
    mElapsed += dt * mSpeed;
    // Start may be given b < a, so the bounds are sorted before the test.
    const float lo = mStart < mEnd ? mStart : mEnd;
    const float hi = mStart < mEnd ? mEnd : mStart;
    // A NaN time (from a NaN frame time) never comes back inside, an interval of no length takes
    // up no overshoot, and a frame time of hours would take millions of steps: each ends the run.
    int steps = 0;
    while (mLoops > 0 && !(mTime >= lo && mTime <= hi)) {
        if (std::isnan(mTime) || lo == hi || ++steps > 65536) {
            mLoops = 0;
            break;
        }
        if (mPingPong) {
            if (mReversed) {
                // A ping-pong loop is counted only when the way back ends, not at the far end.
                if (--mLoops <= 0)
                    break;
            }
            // Mirrors the overshoot at the end just passed: in 0..1, a time of 1.2 becomes 0.8 and
            // then runs back.
            mTime = mReversed ? 2 * mStart - mTime : 2 * mEnd - mTime;
            mReversed ^= 1;
            mDirection = -mDirection;
        } else {
            if (--mLoops <= 0)
                break;
            // Carries the overshoot into the next loop: 1.2 in 0..1 becomes 0.2, and -0.2 in a run
            // from 1 to 0 becomes 0.8.
            mTime = mTime - mEnd + mStart;
        }
    }
    if (mLoops <= 0) {
        Finish();
        return;
    }
    FindKeys();
    Compute();
    Apply();
}

void GuiAnimator::SetKeys(GuiKeyframes* keys, void* output)
{
    // The old run ends first. mFrom and mTo still point to keys of the old list until the next
    // Start looks them up again.
    Stop();
    mKeyframes = keys;
    if (output)
        mOut = output;
}

void GuiAnimator::Attach(GuiAnimListener* target)
{
    mTarget = target;
    // A new listener learns the current state at once, even in the middle of a run; the previous
    // one is not told.
    if (mTarget)
        mTarget->OnAnimState(this, mRunning != 0);
}

void GuiAnimator::Apply()
{
    if (mTarget)
        mTarget->OnAnimValue(this);
}

uint32_t LerpColourChannels(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float fa = float((a >> shift) & 0xFF) / 255.0f;
        const float fb = float((b >> shift) & 0xFF) / 255.0f;
        const float f = fa + (fb - fa) * t;
        // Adding 0.5 before the cut rounds: halfway from 0 to 255 is 127.5 and becomes 128.
        const uint32_t c = f >= 1.0f ? 255u : f <= 0.0f ? 0u : uint32_t(int(f * 255.0f + 0.5f));
        out |= c << shift;
    }
    return out;
}

void GuiColourAnimator::Compute()
{
    // Without keys the previous result stays, and Apply writes that one again.
    if (mFrom && mTo)
        mResult = LerpColourChannels(mFrom->Colour, mTo->Colour, mFactor);
}

void GuiColourAnimator::Apply()
{
    // Written before the base call, so the listener finds the new value in place. The pointer has
    // no type, so SetKeys must be given an output of the animator's own kind.
    if (mOut)
        *static_cast<uint32_t*>(mOut) = mResult;
    GuiAnimator::Apply();
}

void GuiFloatAnimator::Compute()
{
    if (mFrom && mTo)
        mResult = mFrom->Value + (mTo->Value - mFrom->Value) * mFactor;
}

void GuiFloatAnimator::Apply()
{
    if (mOut)
        *static_cast<float*>(mOut) = mResult;
    GuiAnimator::Apply();
}

void GuiRectAnimator::Compute()
{
    if (mFrom && mTo)
        mResult = LerpColourRect(mFrom->Rect, mTo->Rect, mFactor);
}

void GuiRectAnimator::Apply()
{
    if (mOut)
        *static_cast<GuiRect*>(mOut) = mResult;
    GuiAnimator::Apply();
}
