// The background remover: one thread, made at the first removal and ended with the process after it
// has removed every file it was given.
#include "basic/files/background_removal.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Set once the remover has ended with the process: a file given up later (by a destructor that runs
// after it) is removed at once.
std::atomic<bool> RemoverEnded{false};

class Remover {
public:
    ~Remover()
    {
        RemoverEnded = true;
        {
            std::lock_guard lock(Guard);
            Stopping = true;
        }
        Wake.notify_all();
        if (Thread.joinable())
            Thread.join();
    }

    void Add(std::string path)
    {
        {
            std::lock_guard lock(Guard);
            if (!Thread.joinable() && !Stopping) {
                try {
                    Thread = std::thread([this] { Loop(); });
                } catch (const std::system_error&) {
                    // No thread to be had: the file is removed here and now.
                }
            }
            if (Thread.joinable()) {
                Queue.push_back(std::move(path));
                Wake.notify_all();
                return;
            }
        }
        ::unlink(path.c_str());
    }

    void Wait()
    {
        std::unique_lock lock(Guard);
        Done.wait(lock, [&] { return Queue.empty() && !Busy; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(Guard);
        for (;;) {
            Wake.wait(lock, [&] { return Stopping || !Queue.empty(); });
            if (Queue.empty())
                return;  // stopping, with nothing left to remove
            const std::string path = std::move(Queue.front());
            Queue.pop_front();
            Busy = true;
            lock.unlock();
            ::unlink(path.c_str());
            lock.lock();
            Busy = false;
            if (Queue.empty())
                Done.notify_all();
        }
    }

    std::mutex Guard;
    std::condition_variable Wake, Done;
    std::deque<std::string> Queue;  // guarded by Guard
    bool Busy = false;  // a file is being removed (guarded by Guard)
    bool Stopping = false;  // guarded by Guard
    std::thread Thread;
};

Remover& TheRemover()
{
    static Remover remover;
    return remover;
}

}  // namespace

void RemoveInBackground(std::string path)
{
    if (RemoverEnded)
        ::unlink(path.c_str());
    else
        TheRemover().Add(std::move(path));
}

void WaitForBackgroundRemovals()
{
    if (!RemoverEnded)
        TheRemover().Wait();
}
