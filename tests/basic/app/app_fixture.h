#pragma once
// A test application: the application base with a clock and a message source that the test drives,
// recording what the virtual operations receive.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basic/app/app_clock.h"
#include "basic/app/app_cursor.h"
#include "basic/app/dapplication.h"
#include "basic/device/render_pass_target.h"
#include "platform/window/message_source.h"

namespace apptest {

// A render-pass target that draws nothing and records what the frame asks of it, in order. The
// glow pass of an application without the scene renderer runs on these (MakeRecordingTarget).
class RecordingTarget final : public RenderPassTarget {
public:
    static inline int Alive = 0;  // targets made and not yet released
    static inline std::vector<std::string>* Log = nullptr;  // where every target writes its calls
    std::string Name;

    explicit RecordingTarget(std::string name) : Name(std::move(name)) { ++Alive; }
    void BeginRender(bool clear, bool clearAll) override
    {
        Write("begin " + Name + (clear ? " clear" : "") + (clearAll ? " all" : ""));
    }
    void EndRender() override { Write("end " + Name); }
    void Draw(float, float, float x1, float y1, uint32_t) override
    {
        Write("draw " + Name + " " + std::to_string(int(x1)) + "x" + std::to_string(int(y1)));
    }
    void Blur(float radius, float) override { Write("blur " + Name + " " + std::to_string(int(radius))); }
    void Unref() override
    {
        --Alive;
        delete this;
    }

private:
    ~RecordingTarget() = default;
    void Write(const std::string& line)
    {
        if (Log)
            Log->push_back(line);
    }
};

// The maker: the glow target is named after its depth surface ("glow"), the blur target "blur".
inline RenderPassTarget* MakeRecordingTarget(DSpace*, int32_t, int32_t, bool ownDepth, bool blurrable)
{
    return new RecordingTarget(ownDepth && !blurrable ? "glow" : "blur");
}

// A mouse pointer that records where the frame drew it.
class RecordingCursor : public AppCursor {
public:
    std::vector<std::pair<int32_t, int32_t>> Drawn;
    int Released = 0;
    void Draw(int32_t x, int32_t y) override { Drawn.emplace_back(x, y); }
    void ReleaseTextures() override { ++Released; }
};

// A clock in units of 0.1 ms (frequency 10000) that moves only when the test says so.
class StepClock : public AppClock {
public:
    int64_t Ticks = 1000000;  // an arbitrary start, away from 0
    std::time_t Time = 1700000000;
    int64_t Counter() override { return Ticks; }
    int64_t Frequency() override { return 10000; }
    std::time_t Now() override { return Time; }
    void AdvanceMs(double ms) { Ticks += int64_t(ms * 10.0 + 0.5); }
};

// Only the messages the test posts; records where the pointer was moved.
class ScriptSource : public QueuedMessageSource {
public:
    struct Move {
        int X, Y;
    };
    std::vector<Move> Moves;
    void MovePointer(SystemWindow*, int x, int y) override { Moves.push_back({x, y}); }
};

struct Seen {
    uint32_t Message;
    uint64_t WParam;
    int64_t LParam;
};

class TestApp : public DApplication {
public:
    StepClock Clock;
    ScriptSource Source;
    std::vector<float> Steps;
    std::vector<Seen> Filtered;  // what FilterMessage saw
    std::vector<Seen> WindowMessages;  // what OnWindowMessage saw
    std::vector<std::string> KeyTexts;
    bool ConsumeInFilter = false;  // FilterMessage answers this
    int Renders = 0;
    int LostCalls = 0, ResetCalls = 0;

    TestApp()
    {
        SetClock(&Clock);
        SetMessageSource(&Source);
    }
    ~TestApp() override { SetMessageSource(nullptr); }

    // A started application as the frame sees it, without window or device.
    void Start()
    {
        Running = true;
        KeyCaptureLength = -1;
        SetActivity(2);
    }

    void Update(float step) override { Steps.push_back(step); }
    void RenderScene() override { ++Renders; }
    void OnDeviceLost() override { ++LostCalls; }
    void OnDeviceReset() override { ++ResetCalls; }
    bool FilterMessage(uint32_t m, uint64_t w, int64_t l) override
    {
        Filtered.push_back({m, w, l});
        return ConsumeInFilter;
    }
    bool OnWindowMessage(uint32_t m, uint64_t w, int64_t l) override
    {
        WindowMessages.push_back({m, w, l});
        return false;
    }
    bool OnKeyText(const char* text) override
    {
        KeyTexts.emplace_back(text);
        return true;
    }

    // Posts a message and runs one pump over everything waiting.
    void Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        Source.Post(message, wParam, lParam);
        PumpMessages();
    }
};

}  // namespace apptest
