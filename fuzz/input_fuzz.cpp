// Input of the application frame from outside: the command line and the window messages. The bytes
// are a command line up to the first 0 byte, then window messages of three bytes each (message
// kind, key or coordinate, flags). The key capture must never write past its buffer, whatever keys
// arrive, and the command line is read without reading past its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "basic/app/dapplication.h"
#include "game/start_command.h"
#include "platform/window/message_source.h"

namespace {

class FuzzApp : public DApplication {
public:
    FuzzApp()
    {
        SetMessageSource(&Source);
        Running = true;
        KeyCaptureLength = -1;
        Activity = 2;
    }
    ~FuzzApp() override { SetMessageSource(nullptr); }
    bool OnKeyText(const char* text) override
    {
        size_t n = 0;
        while (text[n] != 0)
            ++n;  // must be terminated inside the buffer
        return n < KeyCaptureSize;
    }
    QueuedMessageSource Source;
};

const uint32_t Kinds[] = {msg::KeyDown,   msg::KeyUp,       msg::SysKeyDown, msg::SysKeyUp,
                          msg::MouseMove, msg::LButtonDown, msg::LButtonUp,  msg::RButtonDblClk,
                          msg::RButtonUp, msg::KillFocus,   msg::Char,       msg::NcHitTest};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t end = 0;
    while (end < size && data[end] != 0)
        ++end;
    const std::string line(reinterpret_cast<const char*>(data), end);
    ParseStartCommand(line.c_str(), IsDedicatedCommandLine(line.c_str()));

    FuzzApp app;
    for (size_t i = end + 1; i + 3 <= size; i += 3) {
        WindowMessage m;
        m.Message = Kinds[data[i] % (sizeof Kinds / sizeof Kinds[0])];
        // Key codes: mostly the keys that steer the capture and the modifiers.
        static const uint8_t keys[] = {0x09, 0x10, 0x11, 0x12, 0x79, 0x41, 0x48, 0x73};
        m.WParam = (data[i + 2] & 1) ? keys[data[i + 1] % sizeof keys] : data[i + 1];
        m.LParam = MakePointParam(int8_t(data[i + 1]) * 40, int8_t(data[i + 2]) * 40);
        app.DispatchInput(m);
        if (app.KeyCaptureLength >= KeyCaptureSize)
            __builtin_trap();
    }
    return 0;
}
