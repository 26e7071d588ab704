#pragma once
// A set of auto-reset events with a message queue for the one thread that waits on them: the stand-in
// for "wait for any of these events or a message for this thread, at most so long". The sound output
// signals an event when a buffer's play cursor reaches a notification position; the owner of the
// waiting thread posts it a quit message to end it.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace audio {

class EventSet {
public:
    static constexpr int MaxEvents = 32;

    explicit EventSet(int count);
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;

    int Count() const { return count_; }

    // Signals event i (0..Count()-1; others are ignored). It stays signalled until a wait takes it.
    void Signal(int i);
    // Queues a quit message for the waiting thread.
    void PostQuit();

    // Waits until an event is signalled or a message is queued, at most timeoutMs milliseconds.
    // Returns the lowest signalled event's index (and resets that event), MessageWaiting when only a
    // message is queued, or Timeout.
    static constexpr int MessageWaiting = -1;
    static constexpr int Timeout = -2;
    int Wait(uint32_t timeoutMs);

    // Takes (resets) every event signalled now; bit i stands for event i.
    uint32_t TakeSignalled();

    // Takes every queued message; true when a quit message was among them.
    bool TakeMessages();

private:
    int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t signalled_ = 0;  // bit i: event i is signalled
    int quitMessages_ = 0;
};

}  // namespace audio
