// The background remover: one thread, made at the first removal and never ended (it waits for files
// until the process ends, as the worker pool's threads do). The process's end waits until the files
// given so far are removed; a file given up later is removed at once.
#include "basic/files/background_removal.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Set when the process ends (and when no thread could be made): files are then removed at once.
std::atomic<bool> RemoveAtOnce{false};

class Remover {
public:
    // False when no thread could be made.
    bool Start()
    {
        try {
            std::thread([this] { Loop(); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void Add(std::string path)
    {
        {
            std::lock_guard lock(Guard);
            Queue.push_back(std::move(path));
        }
        Wake.notify_one();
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
            Wake.wait(lock, [&] { return !Queue.empty(); });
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
};

// The remover once made, and the process that made it (a child made by fork has no such thread).
std::atomic<Remover*> Made{nullptr};
pid_t MadeIn = 0;

// The process's remover, made at the first use and never destroyed; null when no thread could be made
// and in a child made by fork.
Remover* TheRemover()
{
    static Remover* const remover = [] {
        auto* made = new Remover();
        if (!made->Start()) {
            delete made;
            RemoveAtOnce = true;
            return static_cast<Remover*>(nullptr);
        }
        MadeIn = ::getpid();
        Made = made;
        std::atexit([] {
            RemoveAtOnce = true;
            WaitForBackgroundRemovals();
        });
        return made;
    }();
    return remover && MadeIn == ::getpid() ? remover : nullptr;
}

}  // namespace

void RemoveInBackground(std::string path)
{
    Remover* remover = RemoveAtOnce ? nullptr : TheRemover();
    if (remover)
        remover->Add(std::move(path));
    else
        ::unlink(path.c_str());
}

void WaitForBackgroundRemovals()
{
    Remover* remover = Made.load();
    if (remover && MadeIn == ::getpid())
        remover->Wait();
}
