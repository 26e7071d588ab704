// The worker pool: every job runs once before the call returns, jobs run at the same time when the
// process may use several processors (else all on the caller), calls from several threads and from
// within jobs, a job's exception, and a thread's calls kept on that thread.
#include "basic/core/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(Parallel, EveryJobRunsOnceBeforeTheCallReturns)
{
    ASSERT_GE(parallel::Runners(), 1u);
    for (uint32_t count : {0u, 1u, 2u, parallel::Runners(), 3 * parallel::Runners() + 1, 200u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> ended{0};
        std::mutex lock;
        std::set<std::thread::id> runners;
        parallel::Run(count, [&](uint32_t i) {
            // Some jobs take a while: a call that returned early would find them not yet ended.
            if (i % 3 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++runs[i];
            ++ended;
            std::lock_guard<std::mutex> hold(lock);
            runners.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(ended.load(), int(count));
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i;
        EXPECT_LE(runners.size(), parallel::Runners());
        if (parallel::Runners() == 1 && count > 0) {
            EXPECT_EQ(runners, std::set<std::thread::id>{std::this_thread::get_id()}) << "all on the caller";
        }
    }
}

TEST(Parallel, JobsRunAtTheSameTimeWhenThereAreSeveralProcessors)
{
    if (parallel::Runners() < 2)
        GTEST_SKIP() << "this process may run on one processor only";
    // Each job waits for the other to begin: run one after the other, the first would wait in vain.
    std::atomic<int> begun{0};
    std::atomic<int> metTheOther{0};
    parallel::Run(2, [&](uint32_t) {
        ++begun;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (begun.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (begun.load() == 2)
            ++metTheOther;
    });
    EXPECT_EQ(metTheOther.load(), 2);
}

// Workers woken ahead (Prepare) take the call's jobs, and so do workers woken by the call itself, whether
// the call comes at once, while they still wait running, or after they went back to sleep: every worker
// joins in, or the jobs, each waiting for all to begin, would wait in vain. Two threads do so at once.
TEST(Parallel, WorkersWokenAheadOrByTheCallAllTakeJobs)
{
    const uint32_t runners = parallel::Runners();
    if (runners < 2)
        GTEST_SKIP() << "this process may run on one processor only";
    auto allMeet = [](uint32_t count) {
        std::atomic<uint32_t> begun{0};
        std::atomic<uint32_t> met{0};
        parallel::Run(count, [&](uint32_t) {
            ++begun;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (begun.load() < count && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (begun.load() == count)
                ++met;
        });
        return met.load() == count;
    };
    std::atomic<int> missed{0};
    auto cycles = [&](uint32_t count) {
        for (const int delayMicroseconds : {0, 300, 1000, 2500, 5000, 0, 2000, 4000}) {
            parallel::Prepare();
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
            if (!allMeet(count))
                ++missed;
            if (!allMeet(count))  // straight after the last call
                ++missed;
        }
    };
    cycles(runners);
    EXPECT_EQ(missed.load(), 0) << "a worker never took a job";
    // Two callers at once, each with half the runners' jobs.
    const uint32_t half = std::max(runners / 2, 1u);
    std::thread other([&] { cycles(half); });
    cycles(half);
    other.join();
    EXPECT_EQ(missed.load(), 0) << "a worker never took a job";
    // Within a CallerOnly scope nothing is woken and the jobs stay on the caller.
    const parallel::CallerOnly only;
    parallel::Prepare();
    std::set<std::thread::id> threads;
    parallel::Run(8, [&](uint32_t) { threads.insert(std::this_thread::get_id()); });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Pieces made at once, in any order, are done one at a time in their order, each once: some marked
// ready before the call, the rest by its jobs, which take different times.
TEST(Parallel, PiecesAreDoneInTheirOrderWhateverOrderTheyAreMadeIn)
{
    constexpr uint32_t Count = 64;
    std::vector<uint32_t> done;
    std::atomic<int> doing{0};
    std::atomic<int> overlapped{0};
    parallel::InOrder inOrder(Count, [&](uint32_t piece) {
        if (++doing > 1)
            ++overlapped;
        done.push_back(piece);
        --doing;
    });
    for (uint32_t piece = 5; piece < Count; piece += 7)
        inOrder.Ready(piece);  // nothing is done yet: piece 0 is not ready
    EXPECT_TRUE(done.empty());
    parallel::Run(Count, [&](uint32_t job) {
        const uint32_t piece = Count - 1 - job;  // made from the last one on
        if (piece % 7 == 5)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (piece % 5)));
        inOrder.Ready(piece);
    });
    std::vector<uint32_t> expected(Count);
    for (uint32_t i = 0; i < Count; ++i)
        expected[i] = i;
    EXPECT_EQ(done, expected);
    EXPECT_EQ(overlapped.load(), 0) << "two threads did pieces at once";
}

// Several threads run jobs at once, and every job runs jobs of its own: each call's results are its own.
TEST(Parallel, CallsFromSeveralThreadsAndFromWithinJobs)
{
    constexpr int Threads = 4, Calls = 20;
    constexpr uint32_t Outer = 16, Inner = 5;
    std::vector<int> wrongSums(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int call = 0; call < Calls; ++call) {
                std::vector<uint64_t> sums(Outer, 0);
                parallel::Run(Outer, [&](uint32_t i) {
                    std::vector<uint64_t> parts(Inner, 0);
                    parallel::Run(Inner, [&](uint32_t k) { parts[k] = uint64_t(t + 1) * 1000 + i * Inner + k; });
                    for (uint64_t p : parts)
                        sums[i] += p;
                });
                for (uint32_t i = 0; i < Outer; ++i) {
                    uint64_t want = 0;
                    for (uint32_t k = 0; k < Inner; ++k)
                        want += uint64_t(t + 1) * 1000 + i * Inner + k;
                    if (sums[i] != want)
                        ++wrongSums[t];
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrongSums[t], 0) << "thread " << t;
}

TEST(Parallel, AJobsExceptionIsThrownFromTheCallAndThePoolGoesOn)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(parallel::Run(8,
                               [&](uint32_t i) {
                                   ++ran;
                                   if (i == 3)
                                       throw std::runtime_error("job 3 failed");
                               }),
                 std::runtime_error);
    EXPECT_GE(ran.load(), 1);
    std::atomic<int> after{0};
    parallel::Run(8, [&](uint32_t) { ++after; });
    EXPECT_EQ(after.load(), 8);
}

// Background jobs are taken by the workers while the caller goes on; Wait ends them all (the rest on the
// caller) and throws a job's exception. With one runner, or in a CallerOnly scope, they all run at Wait on
// the caller.
TEST(Parallel, BackgroundJobsRunWhileTheCallerGoesOnAndHaveAllEndedAfterWait)
{
    constexpr uint32_t Count = 64;
    for (const bool callerOnly : {false, true}) {
        SCOPED_TRACE(callerOnly ? "caller only" : "pool");
        std::unique_ptr<parallel::CallerOnly> scope;
        if (callerOnly)
            scope = std::make_unique<parallel::CallerOnly>();
        const bool pooled = parallel::Runners() > 1;
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> runs(Count);
        std::atomic<int> elsewhere{0};
        std::atomic<int> ended{0};
        parallel::Background jobs(Count, [&](uint32_t i) {
            if (i % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (std::this_thread::get_id() != caller)
                ++elsewhere;
            ++runs[i];
            ++ended;
        });
        // The caller goes on: with workers, jobs end before it waits.
        if (pooled) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ended.load() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            EXPECT_GT(ended.load(), 0) << "no job ran before Wait";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(ended.load(), 0) << "a job ran before Wait";
        }
        jobs.Wait();
        EXPECT_EQ(ended.load(), int(Count));
        for (uint32_t i = 0; i < Count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i;
        if (!pooled) {
            EXPECT_EQ(elsewhere.load(), 0);
        }
        jobs.Wait();  // a second wait runs nothing again
        EXPECT_EQ(ended.load(), int(Count));
    }
    // A job's exception comes from Wait; a Background not waited for is waited for as it goes.
    {
        parallel::Background failing(8, [](uint32_t i) {
            if (i == 5)
                throw std::runtime_error("job 5 failed");
        });
        EXPECT_THROW(failing.Wait(), std::runtime_error);
    }
    std::atomic<int> ran{0};
    {
        parallel::Background unwaited(8, [&](uint32_t) { ++ran; });
    }
    EXPECT_EQ(ran.load(), 8);
}

// Within a CallerOnly scope the thread's calls run every job on it and Runners() answers 1; other threads
// and the same thread after the scope use the pool as before.
TEST(Parallel, ACallerOnlyScopeKeepsTheThreadsJobsOnIt)
{
    const uint32_t runners = parallel::Runners();
    auto threadsOfJobs = [] {
        std::mutex lock;
        std::set<std::thread::id> threads;
        parallel::Run(64, [&](uint32_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
        });
        return threads;
    };
    {
        const parallel::CallerOnly outer;
        {
            const parallel::CallerOnly inner;
            EXPECT_EQ(parallel::Runners(), 1u);
        }
        EXPECT_EQ(parallel::Runners(), 1u) << "the outer scope still lives";
        EXPECT_EQ(threadsOfJobs(), std::set<std::thread::id>{std::this_thread::get_id()});
        uint32_t otherThreadsRunners = 0;
        std::thread other([&] { otherThreadsRunners = parallel::Runners(); });
        other.join();
        EXPECT_EQ(otherThreadsRunners, runners);
    }
    EXPECT_EQ(parallel::Runners(), runners);
    if (runners > 1) {
        EXPECT_GT(threadsOfJobs().size(), 1u) << "the pool runs jobs again";
    }
}

}  // namespace
