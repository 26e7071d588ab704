#pragma once
// The roots of the new GUI's classes. Classes carry a type id of their own instead of the language's
// run-time type information: IsA answers true for the class's own id and for the ids of its bases.
// GuiEventTarget adds the event mask, the event entry points every widget and screen has, the
// animation-listener interface and a life token, through which code that calls out (notifications,
// handlers) can tell whether the object still exists afterwards.
#include <cstdint>
#include <memory>

#include "newgui/anim/gui_animator.h"
#include "newgui/input/gui_event.h"

struct GuiTypeTag {
    int Zero = 0;
};
using GuiTypeId = const GuiTypeTag*;

// In a class body: its type id and its type test, which asks the base for other ids.
#define GUI_DECLARE_TYPE(Class, Base)                                                                                  \
    static GuiTypeId TypeId()                                                                                          \
    {                                                                                                                  \
        static const GuiTypeTag tag;                                                                                   \
        return &tag;                                                                                                   \
    }                                                                                                                  \
    bool IsA(GuiTypeId id) const override { return id == TypeId() || Base::IsA(id); }

class GuiObject {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    virtual bool IsA(GuiTypeId id) const { return id == TypeId(); }
    virtual ~GuiObject() = default;
};

// The object as T when it passes T's type test, else none.
template <class T> T* GuiCast(GuiObject* object)
{
    return object && object->IsA(T::TypeId()) ? static_cast<T*>(object) : nullptr;
}

// Watches an event target: Alive() turns false once the target is destroyed.
class GuiWatch {
public:
    GuiWatch() = default;
    explicit GuiWatch(const std::shared_ptr<bool>& life) : Life(life) { }
    bool Alive() const { return Life && *Life; }

private:
    std::shared_ptr<bool> Life;
};

class GuiEventTarget : public GuiObject, public GuiAnimListener {
public:
    GUI_DECLARE_TYPE(GuiEventTarget, GuiObject)

    GuiEventTarget() = default;
    ~GuiEventTarget() override { *mLife = false; }
    GuiEventTarget(const GuiEventTarget&) = delete;
    GuiEventTarget& operator=(const GuiEventTarget&) = delete;

    virtual void SetEventMask(int mask) { mEventMask = mask; }
    virtual bool AcceptsEvent(const GuiEvent& e) { return (mEventMask & e.mType) != 0; }
    virtual bool HandleEvent(const GuiEvent& e) = 0;
    // Offers the event to the object (and its children); answers the number of handlers that took it.
    virtual int Dispatch(const GuiEvent& e, bool toAll) = 0;
    // A named command the game passes to the current screen.
    virtual bool OnCommand(const char* /*name*/) { return false; }

    void OnAnimState(GuiAnimator*, bool) override { }
    void OnAnimValue(GuiAnimator*) override { }

    GuiWatch Watch() const { return GuiWatch(mLife); }

    int mEventMask = 0;

private:
    std::shared_ptr<bool> mLife = std::make_shared<bool>(true);
};
