#pragma once
// Where the main thread's window messages come from. The base class holds the queue of posted
// messages (close requests, quit, the game's own messages); a derived source adds the messages of
// the system (SdlMessageSource) or of a test script. Posted messages are handed out first, in the
// order they were posted. Any thread may post (the network threads post texts for the main window);
// a post wakes a main thread that waits for messages.
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/window/window_message.h"

class SystemWindow;

class MessageSource {
public:
    virtual ~MessageSource() = default;

    // Waits until a message is there and takes it. False when no message can ever come (the
    // source is closed); the message loop then ends as if the quit message had arrived.
    bool Wait(WindowMessage& out);
    // Takes the next waiting message without waiting; false when none is waiting.
    bool Peek(WindowMessage& out);

    // Queues a message behind the waiting ones.
    void Post(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
    void Post(const WindowMessage& m);
    // Queues the quit message with the exit code.
    void PostQuit(int code) { Post(msg::Quit, uint64_t(uint32_t(code)), 0); }

    // Queues the characters that a key-down message typed (its Text) as Char messages.
    void Translate(const WindowMessage& m);

    size_t PostedCount() const;

    // True when a close request waits (the close message or the quit message posted, the window's
    // close box or a quit from outside in the system's queue), without taking any message: a long
    // start looks for one between its steps.
    bool CloseWaiting();

    // Moves the system's mouse pointer to a client point of the window (the pointer's move then
    // arrives as a mouse-move message, as from the user).
    virtual void MovePointer(SystemWindow* window, int x, int y);
    // Input made up by a test as if the user gave it (mouse moves, buttons, the wheel, keys): a source
    // with a system queue puts it there as the system's own events, to arrive translated as they
    // would; this one posts it.
    virtual void InjectInput(const WindowMessage& m) { Post(m); }

protected:
    // The system's next message: with wait set, blocks until one is there. False when none is
    // there (without wait) or none can come (with wait). A message numbered msg::Null only ends
    // the wait (a post woke it): the posted queue is looked at again.
    virtual bool NextSystemMessage(WindowMessage& out, bool wait) = 0;
    // Called after every post, on the posting thread: makes a waiting NextSystemMessage return.
    virtual void Wake() { }
    // Whether the system's queue holds a close request; it stays queued.
    virtual bool SystemCloseWaiting() { return false; }

private:
    bool TakePosted(WindowMessage& out);

    mutable std::mutex Lock;  // guards Posted
    std::deque<WindowMessage> Posted;
};

// A source without system messages: only posted ones. Waiting on an empty queue returns false,
// so a loop fed by it ends when its script is used up (tests; a program without a window).
class QueuedMessageSource : public MessageSource {
protected:
    bool NextSystemMessage(WindowMessage&, bool) override { return false; }
};
