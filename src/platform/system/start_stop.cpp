// Ending the program during its start (see start_stop.h).
//
// The handler may run on any thread, at any point of the others: it only touches lock-free atomics
// and calls functions safe in a signal handler. Writes counts the files being written; the process
// ends when it can swap 0 for Ending, which also keeps any new write from beginning meanwhile.
#include "platform/system/start_stop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace platform {

namespace {

constexpr int Ending = INT_MIN;
std::atomic<int> Writes{0};
// What ends the process once the writes are done: 0 nothing yet, a signal's number, or ClosedWindow.
constexpr int ClosedWindow = -1;
std::atomic<int> Pending{0};

std::atomic<bool> GuardStanding{false};
constexpr int StopSignals[] = {SIGTERM, SIGINT};
struct sigaction Previous[2];

[[noreturn]] void EndNow(int how)
{
    if (how > 0) {
        // The signal's default action ends the process as the signal would have without a handler
        // (unblocked: in its own handler the signal is blocked).
        ::signal(how, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, how);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(how);
        ::_exit(128 + how);
    }
    ::_exit(0);
}

// Ends the process when no file is being written; otherwise the last write's end does.
void EndWhenNoWrite()
{
    int none = 0;
    if (Writes.compare_exchange_strong(none, Ending))
        EndNow(Pending.load());
}

void OnStopSignal(int signal)
{
    int nothing = 0;
    Pending.compare_exchange_strong(nothing, signal);
    EndWhenNoWrite();
}

}  // namespace

StartStopGuard::StartStopGuard()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i)
        ::sigaction(StopSignals[i], &action, &Previous[i]);
    GuardStanding = true;
}

StartStopGuard::~StartStopGuard()
{
    GuardStanding = false;
    for (int i = 0; i < 2; ++i) {
        struct sigaction current = {};
        ::sigaction(StopSignals[i], nullptr, &current);
        if (current.sa_handler == OnStopSignal)
            ::sigaction(StopSignals[i], &Previous[i], nullptr);
    }
    // A signal held back by a write that has not ended: the handlers now standing take it.
    const int held = Pending.exchange(0);
    if (held > 0)
        ::raise(held);
}

bool StartStopGuard::Standing() { return GuardStanding; }

void StopStart()
{
    int nothing = 0;
    Pending.compare_exchange_strong(nothing, ClosedWindow);
    EndWhenNoWrite();
}

void BeginFileWrite()
{
    for (int writes = Writes.load();;) {
        // The process is ending on another thread: nothing more is begun.
        while (writes == Ending) {
            ::pause();
            writes = Writes.load();
        }
        if (Writes.compare_exchange_weak(writes, writes + 1))
            return;
    }
}

void EndFileWrite()
{
    if (Writes.fetch_sub(1) == 1 && Pending.load() != 0)
        EndWhenNoWrite();
}

}  // namespace platform
