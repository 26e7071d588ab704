/*
 * Keeps the signalled events as bits of one mask and the quit messages as a count. Both change
 * under the mutex that Wait holds while testing them, so a signal cannot slip in between the test
 * and the sleep.
 */
#include "platform/audio/event_set.h"

#include <chrono>

namespace audio {

EventSet::EventSet(int count) : count_(count < 0 ? 0 : (count > MaxEvents ? MaxEvents : count)) { }

void EventSet::Signal(int i)
{
    if (i < 0 || i >= count_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ |= 1u << i;
    }
    changed_.notify_all();
}

void EventSet::PostQuit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++quitMessages_;
    }
    changed_.notify_all();
}

int EventSet::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return signalled_ != 0 || quitMessages_ != 0; });
    if (!ready)
        return Timeout;
    if (signalled_ != 0) {
        // With events 1 and 3 signalled the mask is 1010 in binary: this returns 1 and leaves 1000
        // for the next call.
        int i = __builtin_ctz(signalled_);
        signalled_ &= ~(1u << i);
        return i;
    }
    // The message stays queued, so further waits return at once until TakeMessages clears the
    // count.
    return MessageWaiting;
}

uint32_t EventSet::TakeSignalled()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t taken = signalled_;
    signalled_ = 0;
    return taken;
}

bool EventSet::TakeMessages()
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool quit = quitMessages_ != 0;
    quitMessages_ = 0;
    return quit;
}

}  // namespace audio
