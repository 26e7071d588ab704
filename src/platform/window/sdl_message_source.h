#pragma once
// The system's window messages: SDL events of our windows turned into the message records the game
// handles (key messages with virtual-key codes, system-key messages for Alt combinations and F10,
// mouse messages with client coordinates, focus and close messages). A key press that types text
// carries the typed characters, converted to the current code page, for MessageSource::Translate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window/message_source.h"

union SDL_Event;

class SdlMessageSource : public MessageSource {
public:
    // The message becomes the SDL event that the user's input would make (motion, button, wheel or
    // key; Shift, Ctrl and Alt also change SDL's modifier state as a real press does), pushed into
    // SDL's event queue. Messages of other kinds are posted.
    void InjectInput(const WindowMessage& m) override;

protected:
    bool NextSystemMessage(WindowMessage& out, bool wait) override;
    // Pushes a wake event into SDL's queue (SDL_PushEvent may be called from any thread).
    void Wake() override;
    // Pumps the system's events into SDL's queue and looks there for a quit or a window's close.
    bool SystemCloseWaiting() override;

private:
    std::vector<WindowMessage> Pending;  // messages of an event that made more than one
    size_t PendingNext = 0;
};

// The modifier keys (SDL's KMOD bits) and the mouse buttons (SDL's button mask) held at the moment
// of the last event translated, which is the event of the message being handled: SDL's own state is
// that after every event it has queued.
uint16_t TranslatedModifiers();
uint32_t TranslatedButtons();
// Turns one SDL event into window messages (appended to out). The following text-input event, when
// the SDL queue holds one right behind a key press, is taken from the queue and attached to it.
void TranslateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out);
// The SDL event that the input message stands for (a Char message: the character as text input);
// false for messages that are not input.
bool SdlEventForInput(const WindowMessage& m, SDL_Event& out);
