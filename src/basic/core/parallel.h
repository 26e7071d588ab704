#pragma once
// A small pool of worker threads for splitting one large task into jobs (compressing or
// decompressing the blocks of a large file). The threads are made at the first use and kept; there
// are as many runners as processors this process may run on, the calling thread being one of them,
// so with one processor every job runs on the caller. Any thread may run jobs, several at once (each
// call waits only for its own jobs), and a job may itself run jobs.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace parallel {

// The threads that run a call's jobs: the pool's workers and the caller (at least 1); 1 on a thread
// while a CallerOnly lives on it.
uint32_t Runners();

// Runs job(0) .. job(count - 1), each once, on the pool's workers and the calling thread, and returns
// when all have ended. The order in which they run is not fixed. An exception thrown by a job is
// thrown again from here (the first one, when several throw) once the jobs begun have ended; jobs not
// yet begun may then be left out.
void Run(uint32_t count, const std::function<void(uint32_t)>& job);

// Wakes the pool's workers ahead of a Run the caller makes soon: a sleeping thread takes a tenth of a
// millisecond or more to run again (more on a virtual machine), and the caller's work until its Run
// hides that. The workers then wait for jobs running, for up to two milliseconds or until the next
// Run's jobs are handed out, before they sleep again. The caller wakes one of them, which wakes the others. Nothing happens where Run would run
// every job on the caller.
void Prepare();

// Work on pieces 0 .. count - 1 that must be done in their order (writing them into one file) while
// the pieces are made at once by a Run's jobs: the thread that marks a piece ready does it, and the
// ready pieces after it, once every piece before it is done; a thread that finds another doing pieces
// leaves its piece to that one. One thread at a time does pieces. Pieces not made by the jobs can be
// marked ready before the Run. Every piece is done once all are marked.
class InOrder {
public:
    InOrder(uint32_t count, std::function<void(uint32_t)> doPiece);
    void Ready(uint32_t piece);

private:
    std::mutex Lock;
    std::vector<uint8_t> IsReady;  // guarded by Lock
    uint32_t Next = 0;  // the next piece to do (guarded by Lock)
    bool Doing = false;  // a thread is doing pieces (guarded by Lock)
    const std::function<void(uint32_t)> DoPiece;
};

struct Batch;

// Jobs started now and waited for later: the pool's workers take them while the caller goes on with
// other work. Wait runs on the calling thread the jobs no worker has taken yet and returns once all have
// ended, throwing again the first exception a job threw; the destructor waits too. Where Run would run
// every job on the caller (one runner, a CallerOnly scope), the jobs run at Wait.
class Background {
public:
    Background(uint32_t count, std::function<void(uint32_t)> job);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    void Wait();

private:
    std::function<void(uint32_t)> Job;
    uint32_t Count;
    std::unique_ptr<Batch> Jobs;  // the jobs handed to the pool, none when they run at Wait
    bool Waited = false;
};

// While one lives, the calls of the thread that made it run every job on that thread, and Runners()
// answers 1 there, as in a process that may run on one processor: work split by the number of runners
// can be compared with the same work done in one piece (the tests do). Scopes may nest.
class CallerOnly {
public:
    CallerOnly();
    ~CallerOnly();
    CallerOnly(const CallerOnly&) = delete;
    CallerOnly& operator=(const CallerOnly&) = delete;
};

}  // namespace parallel
