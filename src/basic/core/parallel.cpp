// The worker pool (see parallel.h).
#include "basic/core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace parallel {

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

// The CallerOnly scopes living on this thread.
thread_local uint32_t CallerOnlyScopes = 0;

// One call's jobs. It lives on the caller's stack: every access is made under the pool's lock, and the
// caller returns only once the last job's end was counted, after which no worker touches it.
struct Batch {
    const std::function<void(uint32_t)>* Job = nullptr;
    uint32_t Count = 0;
    uint32_t Next = 0;  // the next job to hand out
    uint32_t Ended = 0;
    std::exception_ptr Failure;  // the first exception a job threw
    std::condition_variable AllEnded;
};

class Pool {
public:
    explicit Pool(uint32_t workers) : Workers(workers)
    {
        for (uint32_t i = 0; i < workers; ++i)
            std::thread([this] { Work(); }).detach();
    }

    void Run(uint32_t count, const std::function<void(uint32_t)>& job)
    {
        Batch batch;
        batch.Job = &job;
        batch.Count = count;
        std::unique_lock<std::mutex> hold(Lock);
        Waiting.push_back(&batch);
        if (count - 1 >= Workers)
            Wake.notify_all();
        else
            for (uint32_t i = 1; i < count; ++i)
                Wake.notify_one();
        // The caller runs its own jobs too, until none is left to hand out; then it waits for those the
        // workers still run.
        while (batch.Next < batch.Count)
            RunNext(batch, hold);
        batch.AllEnded.wait(hold, [&] { return batch.Ended == batch.Count; });
        if (batch.Failure) {
            hold.unlock();
            std::rethrow_exception(batch.Failure);
        }
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Wake.wait(hold, [&] { return !Waiting.empty(); });
            RunNext(*Waiting.front(), hold);
        }
    }

    // Takes the batch's next job (the lock held), runs it without the lock and counts its end. A batch
    // leaves the waiting list with its last job handed out.
    void RunNext(Batch& batch, std::unique_lock<std::mutex>& hold)
    {
        const uint32_t index = batch.Next++;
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
        if (++batch.Ended == batch.Count)
            batch.AllEnded.notify_all();
    }

    const uint32_t Workers;
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<Batch*> Waiting;  // batches with jobs not yet handed out, oldest first
};

Pool& ThePool()
{
    // Made at the first use and never destroyed: its threads wait for work until the process ends.
    static Pool* pool = new Pool(Processors() - 1);
    return *pool;
}

}  // namespace

uint32_t Runners() { return CallerOnlyScopes ? 1 : Processors(); }

CallerOnly::CallerOnly() { ++CallerOnlyScopes; }

CallerOnly::~CallerOnly() { --CallerOnlyScopes; }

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
