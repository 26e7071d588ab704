// The worker pool (see parallel.h).
#include "basic/core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace parallel {

// One call's jobs. It lives with the caller (on its stack, or in its Background): every access is made
// under the pool's lock, and the caller goes on only once the last job's end was counted, after which no
// worker touches it.
struct Batch {
    const std::function<void(uint32_t)>* Job = nullptr;
    uint32_t Count = 0;
    uint32_t Next = 0;  // the next job to hand out
    std::atomic<uint32_t> Ended{0};  // changed under the pool's lock; read without it while the caller waits
    std::exception_ptr Failure;  // the first exception a job threw
    std::condition_variable AllEnded;
};

namespace {

// A guard for machines of hundreds of processors: a file's work splits into far fewer jobs.
constexpr uint32_t MaxRunners = 64;

uint32_t ProcessorsOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        count = CPU_COUNT(&set);
    else
        count = int(std::thread::hardware_concurrency());
    return std::clamp<uint32_t>(uint32_t(std::max(count, 1)), 1, MaxRunners);
}

// The processors this process may run on, counted once (the pool's size).
uint32_t Processors()
{
    static const uint32_t processors = ProcessorsOfThisProcess();
    return processors;
}

// How long workers woken by Prepare wait for jobs running before they sleep again.
constexpr int64_t ReadyNanoseconds = 2'000'000;
// How long a caller whose jobs are all handed out waits running for the last ones' ends.
constexpr int64_t EndWaitNanoseconds = 1'000'000;

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A pause in a loop that waits for another thread, which leaves the processor's shared resources to
// the threads that work.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The CallerOnly scopes living on this thread.
thread_local uint32_t CallerOnlyScopes = 0;

class Pool {
public:
    explicit Pool(uint32_t workers)
    {
        for (uint32_t i = 0; i < workers; ++i)
            std::thread([this] { Work(); }).detach();
    }

    void Run(uint32_t count, const std::function<void(uint32_t)>& job)
    {
        Batch batch;
        batch.Job = &job;
        batch.Count = count;
        Start(batch);
        Finish(batch);
    }

    // Hands the batch's jobs to the workers.
    void Start(Batch& batch)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Waiting.push_back(&batch);
        Queued.fetch_add(batch.Count, std::memory_order_release);
        // The Run a Prepare was for has come: once its jobs are handed out the workers sleep again.
        const bool prepared = NowNanoseconds() < ReadyUntil.load(std::memory_order_relaxed);
        ReadyUntil.store(0, std::memory_order_relaxed);
        // Workers that wait running take the jobs as they come, and after a Prepare the workers still
        // asleep are being woken already. Otherwise a sleeping one is woken, and it wakes the others:
        // every wake costs the thread that makes it some tens of microseconds, which the caller spends
        // on its own jobs instead.
        if (Sleeping > 0 && !prepared) {
            hold.unlock();
            Wake.notify_one();
        }
    }

    // Runs the batch's jobs not yet handed out on the caller, then waits for those the workers run.
    void Finish(Batch& batch)
    {
        std::unique_lock<std::mutex> hold(Lock);
        // The caller runs its own jobs too, until none is left to hand out; then it waits for those the
        // workers still run.
        while (batch.Next < batch.Count)
            RunNext(batch, hold);
        // The jobs left are most often near their ends: the caller waits for them running for a while,
        // since a sleeping thread takes long to wake, then sleeps.
        if (batch.Ended.load(std::memory_order_relaxed) != batch.Count) {
            hold.unlock();
            const int64_t until = NowNanoseconds() + EndWaitNanoseconds;
            while (batch.Ended.load(std::memory_order_acquire) != batch.Count && NowNanoseconds() < until)
                SpinPause();
            hold.lock();
        }
        batch.AllEnded.wait(hold, [&] { return batch.Ended.load(std::memory_order_relaxed) == batch.Count; });
        if (batch.Failure) {
            hold.unlock();
            std::rethrow_exception(batch.Failure);
        }
    }

    void Prepare()
    {
        const int64_t until = NowNanoseconds() + ReadyNanoseconds;
        int64_t was = ReadyUntil.load(std::memory_order_relaxed);
        while (was < until && !ReadyUntil.compare_exchange_weak(was, until, std::memory_order_relaxed)) { }
        std::unique_lock<std::mutex> hold(Lock);
        if (Sleeping > 0) {
            hold.unlock();
            Wake.notify_one();
        }
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            if (!Waiting.empty()) {
                RunNext(*Waiting.front(), hold);
                continue;
            }
            if (NowNanoseconds() < ReadyUntil.load(std::memory_order_relaxed)) {
                // Prepared: the jobs are taken as soon as they come, without a wake.
                hold.unlock();
                while (Queued.load(std::memory_order_acquire) == 0 &&
                       NowNanoseconds() < ReadyUntil.load(std::memory_order_relaxed))
                    SpinPause();
                hold.lock();
                continue;
            }
            ++Sleeping;
            Wake.wait(hold);
            --Sleeping;
            // Woken for jobs or for a Prepare: the others that sleep are woken here, not by the caller.
            if (Sleeping > 0 && (!Waiting.empty() || NowNanoseconds() < ReadyUntil.load(std::memory_order_relaxed))) {
                hold.unlock();
                Wake.notify_all();
                hold.lock();
            }
        }
    }

    // Takes the batch's next job (the lock held), runs it without the lock and counts its end. A batch
    // leaves the waiting list with its last job handed out.
    void RunNext(Batch& batch, std::unique_lock<std::mutex>& hold)
    {
        const uint32_t index = batch.Next++;
        Queued.fetch_sub(1, std::memory_order_relaxed);
        if (batch.Next == batch.Count)
            Waiting.erase(std::find(Waiting.begin(), Waiting.end(), &batch));
        hold.unlock();
        std::exception_ptr failure;
        try {
            (*batch.Job)(index);
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        if (failure && !batch.Failure)
            batch.Failure = failure;
        if (batch.Ended.fetch_add(1, std::memory_order_release) + 1 == batch.Count)
            batch.AllEnded.notify_all();
    }

    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<Batch*> Waiting;  // batches with jobs not yet handed out, oldest first
    uint32_t Sleeping = 0;  // workers waiting for Wake (guarded by Lock)
    std::atomic<uint32_t> Queued{0};  // the jobs of all batches not yet handed out (changed under Lock)
    std::atomic<int64_t> ReadyUntil{0};  // the end of the last Prepare's time, on NowNanoseconds' clock
};

Pool& ThePool()
{
    // Made at the first use and never destroyed: its threads wait for work until the process ends.
    static Pool* pool = new Pool(Processors() - 1);
    return *pool;
}

}  // namespace

InOrder::InOrder(uint32_t count, std::function<void(uint32_t)> doPiece) : IsReady(count, 0), DoPiece(std::move(doPiece))
{ }

void InOrder::Ready(uint32_t piece)
{
    std::unique_lock<std::mutex> hold(Lock);
    IsReady[piece] = 1;
    if (Doing)
        return;
    Doing = true;
    while (Next < IsReady.size() && IsReady[Next]) {
        const uint32_t next = Next++;
        hold.unlock();
        DoPiece(next);
        hold.lock();
    }
    Doing = false;
}

uint32_t Runners() { return CallerOnlyScopes ? 1 : Processors(); }

void Prepare()
{
    if (Runners() > 1)
        ThePool().Prepare();
}

CallerOnly::CallerOnly() { ++CallerOnlyScopes; }

CallerOnly::~CallerOnly() { --CallerOnlyScopes; }

Background::Background(uint32_t count, std::function<void(uint32_t)> job) : Job(std::move(job)), Count(count)
{
    if (count < 2 || Runners() == 1)
        return;
    Jobs = std::make_unique<Batch>();
    Jobs->Job = &Job;
    Jobs->Count = count;
    ThePool().Start(*Jobs);
}

Background::~Background()
{
    try {
        Wait();
    } catch (...) {
        // Not asked for: the exception is dropped.
    }
}

void Background::Wait()
{
    if (Waited)
        return;
    Waited = true;
    if (Jobs) {
        ThePool().Finish(*Jobs);
        return;
    }
    for (uint32_t i = 0; i < Count; ++i)
        Job(i);
}

void Run(uint32_t count, const std::function<void(uint32_t)>& job)
{
    if (count == 0)
        return;
    if (count == 1 || Runners() == 1) {
        for (uint32_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    ThePool().Run(count, job);
}

}  // namespace parallel
