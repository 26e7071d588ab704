// Frames on a drawing device (the null back end). With a lost device, single play pauses once, runs
// no frame until the device is reset and then resumes with a zero step; a network game keeps
// updating without drawing. Skipped frames are neither drawn nor presented; screenshots and
// captured frames are images of the back buffer.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "basic/device/dspace.h"
#include "basic/device/render_pass_target.h"
#include "platform/gfx/gfx_device.h"
#include "platform/system/key_codes.h"

namespace {

// What the loop did, kept outside the application object (the main loop deletes it at its end).
struct LoopRecord {
    std::vector<float> steps;
    int renders = 0;
    int lost = 0, reset = 0;
    std::vector<int> lostAtPump;  // the pump count at every device-lost and device-reset call
};

// Ends the loop with the quit message after a number of pumps; time moves 10 ms per pump.
class CountingSource : public QueuedMessageSource {
public:
    int Pumps = 0;
    int QuitAfter = 8;
    apptest::StepClock* Clock = nullptr;

protected:
    bool NextSystemMessage(WindowMessage& out, bool) override
    {
        ++Pumps;
        if (Clock)
            Clock->AdvanceMs(10);
        if (Pumps < QuitAfter)
            return false;
        out = WindowMessage{};
        out.Message = msg::Quit;
        return true;
    }
};

class LoopApp : public DApplication {
public:
    LoopApp(LoopRecord& record, CountingSource& source, apptest::StepClock& clock) : Record(record), Source(source)
    {
        source.Clock = &clock;
        SetClock(&clock);
        SetMessageSource(&source);
        Running = true;
        KeyCaptureLength = -1;
        SetActivity(2);
    }
    void Update(float step) override { Record.steps.push_back(step); }
    void RenderScene() override { ++Record.renders; }
    void OnDeviceLost() override
    {
        ++Record.lost;
        Record.lostAtPump.push_back(Source.Pumps);
    }
    void OnDeviceReset() override
    {
        ++Record.reset;
        Record.lostAtPump.push_back(Source.Pumps);
    }

    LoopRecord& Record;
    CountingSource& Source;
};

class DeviceFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        ASSERT_TRUE(Device->Create(nullptr, 0, 640, 480, DM_WINDOW, true));
        DS = Device;
    }
    void TearDown() override
    {
        NetGame = nullptr;
        DS = nullptr;
        Device->Destroy();
        delete Device;
    }
    DSpace* Device = nullptr;
};

}  // namespace

TEST_F(DeviceFrame, SinglePlayPausesOnceRunsNoFrameAndResumesWithAZeroStep)
{
    LoopRecord record;
    CountingSource source;
    apptest::StepClock clock;
    source.QuitAfter = 8;
    auto* app = new LoopApp(record, source, clock);
    app->DS = Device;
    // The first frame's present finds the device lost; it stays lost for two more polls.
    Device->Device->ForceLost(2);
    app->Run();  // deletes the application

    EXPECT_EQ(record.lost, 1);
    EXPECT_EQ(record.reset, 1);
    // Pump 1: a frame (lost at its present). Pumps 2 and 3: paused, no frame. Pump 4: reset and a
    // frame again, whose step restarts at 0. Pumps 5 to 7: frames of 10 ms.
    ASSERT_EQ(record.lostAtPump.size(), 2u);
    EXPECT_EQ(record.lostAtPump[0], 2);
    EXPECT_EQ(record.lostAtPump[1], 4);
    const std::vector<float> expected = {0.0f, 0.0f, 0.01f, 0.01f, 0.01f};
    ASSERT_EQ(record.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(record.steps[i], expected[i]) << i;
    EXPECT_EQ(record.renders, 5);
    EXPECT_FALSE(Device->Lost);
}

TEST_F(DeviceFrame, NetworkGameKeepsUpdatingWithoutDrawingWhileLost)
{
    // The frame only tests whether a session exists; it never touches the object.
    alignas(8) unsigned char sessionPlaceholder[8] = {};
    NetGame = reinterpret_cast<GNetBase*>(sessionPlaceholder);
    LoopRecord record;
    CountingSource source;
    apptest::StepClock clock;
    source.QuitAfter = 5;
    auto* app = new LoopApp(record, source, clock);
    app->DS = Device;
    Device->Device->ForceLost(100);  // lost for the whole run
    app->Run();

    // Every pump runs a frame; only the first (before its present found the device lost) draws.
    EXPECT_EQ(record.steps.size(), 4u);
    EXPECT_EQ(record.renders, 1);
    EXPECT_EQ(record.lost, 1);
    EXPECT_EQ(record.reset, 0);
}

// ---- What the frame draws: the glow pass and the pointer -------------------------------------------

TEST_F(DeviceFrame, AFrameClearsTheGlowAddsItAfterTheSceneAndDrawsThePointerLast)
{
    std::vector<std::string> calls;
    apptest::RecordingTarget::Log = &calls;
    SetRenderPassTargetMaker(apptest::MakeRecordingTarget);
    struct SceneApp : apptest::TestApp {
        std::vector<std::string>* Calls = nullptr;
        void RenderScene() override { Calls->push_back("scene"); }
        void RenderOverlay() override { Calls->push_back("overlay"); }
    } app;
    app.Calls = &calls;
    app.DS = Device;
    app.Width = 640;
    app.Height = 480;
    app.CreateRenderTargets(true);
    ASSERT_NE(app.GlowTarget, nullptr);
    ASSERT_NE(app.GlowBlur, nullptr);
    auto* cursor = new apptest::RecordingCursor;
    app.Cursor = cursor;
    app.MouseX = 321;
    app.MouseY = 123;
    const bool shown = SystemCursorShown;
    SystemCursorShown = false;

    // The meshes' glow pass sees the glow target; an off-screen pass hides it.
    EXPECT_EQ(HostGlowPass(), app.GlowTarget);
    app.OffscreenPass = true;
    EXPECT_EQ(HostGlowPass(), nullptr);
    app.OffscreenPass = false;

    app.RenderFrame();
    const std::vector<std::string> expected = {
        "begin glow clear all", "end glow", "scene",
        // The glow image goes small into the blur target, is blurred and added over the screen.
        "begin blur all", "draw glow 256x256", "end blur", "blur blur 12", "draw blur 640x480", "overlay"};
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(cursor->Drawn.size(), 1u);
    EXPECT_EQ(cursor->Drawn[0], std::make_pair(321, 123));

    // While another pass renders into a target the glow is neither added nor cleared twice.
    calls.clear();
    app.OffscreenPass = true;
    app.RenderFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin glow clear all", "end glow", "scene", "overlay"}));

    // The system's pointer, while shown, replaces the game's.
    SystemCursorShown = true;
    app.RenderFrame();
    EXPECT_EQ(cursor->Drawn.size(), 2u);

    app.CreateRenderTargets(false);
    EXPECT_EQ(apptest::RecordingTarget::Alive, 0);
    app.Cursor = nullptr;
    delete cursor;
    app.DS = nullptr;
    SystemCursorShown = shown;
    SetRenderPassTargetMaker(nullptr);
    apptest::RecordingTarget::Log = nullptr;
}

// ---- Screenshots and captured frames on the device ---------------------------------------------------

#include <algorithm>
#include <filesystem>

#include "support/test_paths.h"

TEST_F(DeviceFrame, ScreenshotKeyAndCaptureWriteImagesOfTheBackBuffer)
{
    const auto dir = ulvax::test::ScratchDir("shots");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        apptest::TestApp app;
        app.DS = Device;
        app.Start();
        // Two shots within one second (the test clock stands still): the second gets a name of its own.
        app.Send(msg::KeyDown, key::Control);
        app.Send(msg::KeyDown, key::Letter('H'));
        app.Frame();
        app.Send(msg::KeyUp, key::Letter('H'));
        app.Send(msg::KeyDown, key::Letter('H'));
        app.Frame();
        app.StartCapture("seq", 0);
        for (int i = 0; i < 4; ++i)
            app.Frame();
        app.DS = nullptr;
    }
    std::filesystem::current_path(previous);

    std::vector<std::string> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir / "screenshots")) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.rfind("ulvax shot ", 0), 0u) << name;
        EXPECT_EQ(e.path().extension(), ".bmp");
        EXPECT_GT(std::filesystem::file_size(e.path()), 54u);  // a header and pixels
        shots.push_back(name);
    }
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 2u);
    // "ulvax shot MMDD HHMMSS.bmp", then the same stem with "_02".
    EXPECT_EQ(shots[0].size(), std::string("ulvax shot 1114 221320.bmp").size()) << shots[0];
    EXPECT_EQ(shots[1], shots[0].substr(0, shots[0].size() - 4) + "_02.bmp");
    // Frame 1 of the capture is not presented, frame 2 holds number 0 (not saved), then 1 and 2.
    EXPECT_FALSE(std::filesystem::exists(dir / "seq" / "seq00000.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "seq" / "seq00001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "seq" / "seq00002.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "seq" / "seq00003.bmp"));
}

TEST_F(DeviceFrame, SkippedFramesAreNeitherDrawnNorPresented)
{
    apptest::TestApp app;
    app.DS = Device;
    app.Start();
    // Each present flips the device's frame parity.
    struct Step {
        const char* name;
        bool skipping;
        bool startCapture;
        int renders;  // RenderScene calls by this frame
        bool presented;
    };
    const Step steps[] = {
        {"a normal frame", false, false, 1, true},
        {"a skipped frame", true, false, 0, false},
        {"another skipped frame", true, false, 0, false},
        {"the first frame of a capture is drawn, not presented", false, true, 1, false},
        {"the next capture frame is presented", false, false, 1, true},
    };
    const auto dir = ulvax::test::ScratchDir("skip");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        app.Skipping = s.skipping;
        if (s.startCapture)
            app.StartCapture((dir / "seq").c_str(), 1);
        const int renders = app.Renders;
        const bool parity = Device->FrameParity;
        app.Frame();
        EXPECT_EQ(app.Renders - renders, s.renders);
        EXPECT_EQ(Device->FrameParity != parity, s.presented);
    }
    app.DS = nullptr;
}
