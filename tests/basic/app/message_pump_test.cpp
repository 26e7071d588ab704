// The message pump: modifier bits on key codes, the key capture, system keys, the screenshot key,
// the mouse state, mouse warp and restore, and when the pump waits or ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "platform/system/key_codes.h"
#include "support/test_paths.h"

using apptest::TestApp;

namespace {

// One key event of a script: down or up of a virtual key, as a plain or a system key message.
struct KeyEvent {
    // Together these fields pick one of four messages: down or up, each in a plain and a system
    // form. Leaving out the third value gives a plain key.
    bool down;
    key::Code vk;
    bool system = false;
};

// Sends the events in order, so a list reads as the user's key strokes. Nothing is released on its
// own: a modifier without an up event in the list is still held when Play returns, and a later
// Play on the same app carries on from there.
void Play(TestApp& app, std::initializer_list<KeyEvent> events)
{
    for (const KeyEvent& e : events) {
        // A system key-up is not settled here; the inner choice separates only system downs, and
        // the next statement puts SysKeyUp in place.
        uint32_t m = e.system ? (e.down ? msg::SysKeyDown : msg::KeyDown) : (e.down ? msg::KeyDown : msg::KeyUp);
        if (e.system && !e.down)
            m = msg::SysKeyUp;
        app.Send(m, e.vk, 1);
    }
}

// The key-down codes the window received (after the pump added the modifier bits).
std::vector<uint64_t> KeyDownsSeen(const TestApp& app)
{
    // The whole code is kept, not just its low byte, so comparing these lists also checks the
    // modifier bits.
    std::vector<uint64_t> codes;
    for (const auto& s : app.WindowMessages)
        if (s.Message == msg::KeyDown)
            codes.push_back(s.WParam);
    return codes;
}

constexpr key::Code A = key::Letter('A');
constexpr key::Code B = key::Letter('B');
constexpr key::Code H = key::Letter('H');

}  // namespace

TEST(KeyCapture, CapturedTextsAndWhatReachesTheWindow)
{
    struct Case {
        const char* name;
        std::initializer_list<KeyEvent> keys;
        // One entry for each finished capture. An empty list means that no capture ended, while a
        // list holding "" means that one ended without any keys.
        std::vector<std::string> texts;  // what OnKeyText received
        std::vector<uint64_t> keyDowns;  // key-down codes the window received
    };
    // A capture starts with Tab going down while Shift and Ctrl are held, and ends with Tab going
    // up. The two modifiers come before the start, so they still reach the window, and as bare
    // codes: Ctrl carries no Shift bit although Shift is down. Tab and the captured letters must
    // not appear in keyDowns. In the seven-key case nine letters are sent, C to K; J and K are
    // missing from the text, yet do not reach the window either.
    const Case cases[] = {
        {"Shift+Ctrl+Tab, A, B, Tab up hands on the codes",
         {{true, key::Shift}, {true, key::Control}, {true, key::Tab}, {true, A}, {true, B}, {false, key::Tab}},
         {"AB"},
         {key::Shift, key::Control}},
        {"Tab released right after the start hands on an empty text",
         {{true, key::Shift}, {true, key::Control}, {true, key::Tab}, {false, key::Tab}},
         {""},
         {key::Shift, key::Control}},
        {"an auto-repeated start restarts the capture",
         {{true, key::Shift},
          {true, key::Control},
          {true, key::Tab},
          {true, A},
          {true, key::Tab},
          {true, B},
          {false, key::Tab}},
         {"B"},
         {key::Shift, key::Control}},
        {"only seven keys are kept",
         {{true, key::Shift},
          {true, key::Control},
          {true, key::Tab},
          {true, key::Letter('C')},
          {true, key::Letter('D')},
          {true, key::Letter('E')},
          {true, key::Letter('F')},
          {true, key::Letter('G')},
          {true, H},
          {true, key::Letter('I')},
          {true, key::Letter('J')},
          {true, key::Letter('K')},
          {false, key::Tab}},
         {"CDEFGHI"},
         {key::Shift, key::Control}},
        {"Tab without a capture is an ordinary key",
         {{true, key::Tab}, {false, key::Tab}, {true, A}},
         {},
         {key::Tab, A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each case, because several scripts never release Shift and Ctrl
        // and the held state would carry over into the next case.
        TestApp app;
        app.Start();
        Play(app, c.keys);
        EXPECT_EQ(app.KeyTexts, c.texts);
        EXPECT_EQ(KeyDownsSeen(app), c.keyDowns);
        // -1 means that no capture is running, which differs from 0, a running capture without
        // keys. It also holds for the last case, where no capture began.
        EXPECT_EQ(app.KeyCaptureLength, -1);
    }
}

TEST(KeyCapture, CapturedCodesAreTheLowEightBitsAndTheEndClearsTheModifiers)
{
    TestApp app;
    app.Start();
    Play(app, {{true, key::Shift}, {true, key::Control}, {true, key::Tab}, {true, key::F1}, {true, key::Digit(7)}});
    // Read while Tab is still down: the length counts F1 and 7, but not the Tab that started the
    // capture.
    EXPECT_EQ(app.KeyCaptureLength, 2);
    EXPECT_EQ(uint8_t(app.KeyCapture[0]), key::F1);
    EXPECT_EQ(uint8_t(app.KeyCapture[1]), key::Digit(7));
    Play(app, {{false, key::Tab}});
    ASSERT_EQ(app.KeyTexts.size(), 1u);
    // The literal is in two pieces because a hex escape takes every hex digit that follows it;
    // written together, the 7 would become part of the escape instead of a character of its own.
    EXPECT_EQ(app.KeyTexts[0], std::string("\x70"
                                           "7"));
    // The script sent no key-up for Shift or Ctrl, so the zero can come only from the end of the
    // capture.
    EXPECT_EQ(app.KeyModifiers, 0);
    // The capture's key-up of Tab goes nowhere.
    for (const auto& s : app.WindowMessages)
        EXPECT_NE(s.Message, msg::KeyUp);
}

TEST(KeyModifiers, BitsAreAddedToOtherKeysAndClearedByTheirKeyUps)
{
    TestApp app;
    app.Start();
    Play(app, {{true, key::Shift},
               {true, A},
               {true, key::Control},
               {true, A},
               {false, key::Shift},
               {true, A},
               {false, key::Control},
               {true, A}});
    // The four presses of A see Shift, then Shift and Ctrl, then Ctrl, then nothing held. The
    // key-downs of Shift and Ctrl themselves stay bare, even when Ctrl goes down with Shift held.
    const std::vector<uint64_t> expected = {
        key::Shift, key::ShiftBit | A, key::Control, key::ShiftBit | key::CtrlBit | A, key::CtrlBit | A, A};
    EXPECT_EQ(KeyDownsSeen(app), expected);
    // The filter sees the same code as the window.
    ASSERT_FALSE(app.Filtered.empty());
    // Entry 0 is the key-down of Shift, so entry 1 is the first A.
    EXPECT_EQ(app.Filtered[1].WParam, key::ShiftBit | A);
}

TEST(KeyModifiers, LosingTheFocusForgetsHeldModifiers)
{
    TestApp app;
    app.Start();
    Play(app, {{true, key::Alt, true}});
    EXPECT_EQ(app.KeyModifiers, int32_t(key::AltBit));
    app.Send(msg::KillFocus);  // Alt+Tab to another window: its key-up goes there
    EXPECT_EQ(app.KeyModifiers, 0);
    // No key-up of Alt was ever sent, so this checks that Ctrl+H works as a fresh combination
    // after the focus was lost.
    Play(app, {{true, key::Control}, {true, H}});
    EXPECT_TRUE(app.ShotRequested);
}

TEST(SystemKeys, OnlyAltAndF10GoOnAsPlainKeys)
{
    TestApp app;
    app.Start();
    // F1 + 3 is F4, as the function keys have consecutive codes. F10 comes after Alt is released,
    // so its expected code has no Alt bit.
    Play(app, {{true, key::Alt, true},
               {true, key::F1 + 3, true},
               {false, key::F1 + 3, true},
               {false, key::Alt, true},
               {true, key::F10, true},
               {false, key::F10, true}});
    // Alt+F4 reaches neither the filter nor the window.
    std::vector<std::pair<uint32_t, uint64_t>> seen;
    for (const auto& s : app.Filtered)
        seen.emplace_back(s.Message, s.WParam);
    // Both parts matter: the system messages must arrive as plain KeyDown and KeyUp, and Alt's own
    // key-down must not carry the Alt bit. Of the six events sent, the two of F4 are missing.
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {
        {msg::KeyDown, key::Alt}, {msg::KeyUp, key::Alt}, {msg::KeyDown, key::F10}, {msg::KeyUp, key::F10}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(app.WindowMessages.size(), 4u);
    EXPECT_EQ(app.KeyModifiers, 0);
}

TEST(Screenshot, CtrlHRequestsAShotUnlessConsumedOrShifted)
{
    struct Case {
        const char* name;
        std::initializer_list<KeyEvent> keys;
        bool consume;
        bool expected;
    };
    // The shot needs exactly the Ctrl form of H: an added Shift or a missing Ctrl prevents it, and
    // so does a filter that takes the key.
    const Case cases[] = {
        {"Ctrl+H", {{true, key::Control}, {true, H}}, false, true},
        {"Ctrl+Shift+H", {{true, key::Control}, {true, key::Shift}, {true, H}}, false, false},
        {"plain H", {{true, H}}, false, false},
        {"Ctrl+H consumed by the filter", {{true, key::Control}, {true, H}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        app.Start();
        app.ConsumeInFilter = c.consume;
        Play(app, c.keys);
        EXPECT_EQ(app.ShotRequested, c.expected);
    }
}

TEST(Screenshot, TheFrameClearsTheRequestAndCreatesTheFolder)
{
    // The folder is made in the current folder (the program's folder in a real run).
    const auto dir = ulvax::test::ScratchDir("screenshot");
    // The current folder belongs to the whole process, so it is saved here and put back right
    // after the frame, before the checks, to keep later tests out of the scratch folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    TestApp app;
    app.Start();
    app.ShotRequested = true;
    app.Frame();
    std::filesystem::current_path(previous);
    EXPECT_FALSE(app.ShotRequested);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "screenshots"));
}

TEST(MouseState, MovesButtonsAndReleases)
{
    TestApp app;
    app.Start();
    app.Send(msg::MouseMove, 0, MakePointParam(100, 50));
    // The coordinates have to be read as signed values: -3 must not turn into a large positive
    // number. The position before this move becomes the previous one.
    app.Send(msg::MouseMove, 0, MakePointParam(-3, 700));  // left of the window while captured
    EXPECT_EQ(app.MouseX, -3);
    EXPECT_EQ(app.MouseY, 700);
    EXPECT_EQ(app.PrevMouseX, 100);
    EXPECT_EQ(app.PrevMouseY, 50);

    app.Send(msg::LButtonDown);
    // A double-click message counts as a press, otherwise the second click of a quick pair would
    // be lost. Left is 1 and right is 2, so both together give 3.
    app.Send(msg::RButtonDblClk);
    EXPECT_EQ(app.MouseButtons, 3);
    app.Send(msg::LButtonUp);
    // ReleasedButtons holds the buttons that were down just before the release, not only the one
    // let go: 3 when left goes up with right still held, then 2 when right follows.
    EXPECT_EQ(app.ReleasedButtons, 3);
    EXPECT_EQ(app.MouseButtons, 2);
    app.Send(msg::RButtonUp);
    EXPECT_EQ(app.ReleasedButtons, 2);
    EXPECT_EQ(app.MouseButtons, 0);
}

TEST(MouseState, MessagesAreIgnoredUntilTheApplicationRuns)
{
    TestApp app;
    // Start is not called, so Running is not set; the activity level alone must not let mouse
    // messages through.
    app.Activity = 2;  // frames and the pump run, but start-up has not finished
    app.Send(msg::MouseMove, 0, MakePointParam(10, 20));
    app.Send(msg::LButtonDown);
    EXPECT_EQ(app.MouseX, 0);
    EXPECT_EQ(app.MouseButtons, 0);
    EXPECT_TRUE(app.WindowMessages.empty());
}

TEST(MouseWarp, WarpSetsEveryPositionAndMovesThePointer)
{
    TestApp app;
    app.Start();
    app.Send(msg::MouseMove, 0, MakePointParam(5, 6));
    app.WarpMouse(320, 240);
    EXPECT_EQ(app.MouseX, 320);
    // The previous position is set along with the current one, so the jump does not look like a
    // movement of the mouse.
    EXPECT_EQ(app.PrevMouseX, 320);
    EXPECT_EQ(app.MouseY, 240);
    EXPECT_EQ(app.PrevMouseY, 240);
    EXPECT_FLOAT_EQ(app.MouseFX, 320.0f);
    EXPECT_FLOAT_EQ(app.MouseFY, 240.0f);
    ASSERT_EQ(app.Source.Moves.size(), 1u);
    EXPECT_EQ(app.Source.Moves[0].X, 320);
    EXPECT_EQ(app.Source.Moves[0].Y, 240);
}

TEST(MouseWarp, RestoreMovesThePointerBackToWhereThePreviousPumpSawIt)
{
    TestApp app;
    app.Start();
    app.Send(msg::MouseMove, 0, MakePointParam(400, 300));  // this pump saves (400, 300)
    EXPECT_EQ(app.SavedMouseX, 400);
    EXPECT_EQ(app.SavedMouseY, 300);
    app.RestoreMouse = true;  // the tactical screen asks for it
    // The pump meets the request with the pointer at (460, 310), goes back to the saved (400, 300)
    // and clears the flag, so one request gives one move.
    app.Send(msg::MouseMove, 0, MakePointParam(460, 310));
    EXPECT_FALSE(app.RestoreMouse);
    ASSERT_EQ(app.Source.Moves.size(), 1u);
    EXPECT_EQ(app.Source.Moves[0].X, 400);
    EXPECT_EQ(app.Source.Moves[0].Y, 300);
    EXPECT_EQ(app.MouseX, 400);
    // The restoring pump does not save; the next one saves again.
    app.Send(msg::MouseMove, 0, MakePointParam(410, 305));
    EXPECT_EQ(app.SavedMouseX, 410);
    EXPECT_EQ(app.Source.Moves.size(), 1u);
}

TEST(MessagePump, QuitEndsThePumpAndInactiveApplicationsWait)
{
    TestApp app;
    app.Start();
    // The quit stands between two moves. The first is handled, the pump returns false at the quit,
    // and the move to (7, 8) is left as the one posted message.
    app.Source.Post(msg::MouseMove, 0, MakePointParam(1, 2));
    app.Source.PostQuit(0);
    app.Source.Post(msg::MouseMove, 0, MakePointParam(7, 8));
    EXPECT_FALSE(app.PumpMessages());
    EXPECT_EQ(app.MouseX, 1);  // the message behind the quit stays queued
    EXPECT_EQ(app.Source.PostedCount(), 1u);

    // Below activity 2 the pump waits for a message; a source that can deliver none ends it.
    TestApp idle;
    // Running is set by hand instead of through Start, so the activity stays low while mouse
    // messages are still accepted.
    idle.Running = true;
    EXPECT_FALSE(idle.PumpMessages());
    idle.Source.Post(msg::MouseMove, 0, MakePointParam(3, 4));
    EXPECT_TRUE(idle.PumpMessages());
    EXPECT_EQ(idle.MouseX, 3);
}

TEST(MessagePump, CloseRequestShutsDownAndTheWindowlessCloseEndsNothingElse)
{
    TestApp app;
    app.Start();
    // The request only posts a Close message; the shutdown happens when that message is dispatched
    // below.
    app.RequestClose();
    EXPECT_TRUE(app.ResetTimer);
    ASSERT_EQ(app.Source.PostedCount(), 1u);
    WindowMessage m;
    ASSERT_TRUE(app.Source.Peek(m));
    EXPECT_EQ(m.Message, msg::Close);
    app.DispatchInput(m);  // the close message runs the shutdown
    EXPECT_FALSE(app.Running);
}

TEST(MessagePump, TranslatedKeyDownsTypeTheirCharactersOnlyWhenDispatched)
{
    TestApp app;
    app.Start();
    WindowMessage m;
    m.Message = msg::KeyDown;
    m.WParam = A;
    // The text travels with the key message. The key code is that of the letter A, but the
    // character typed is the lower-case 'a' given here, so the expected Char cannot come from the
    // key code.
    m.Text[0] = 'a';
    app.Source.Post(m);
    app.PumpMessages();
    std::vector<uint64_t> chars;
    for (const auto& s : app.WindowMessages)
        if (s.Message == msg::Char)
            chars.push_back(s.WParam);
    EXPECT_EQ(chars, std::vector<uint64_t>{'a'});

    // A key taken by the capture types nothing.
    app.WindowMessages.clear();
    // Tab stays down, so the capture is still running when the same message, with its text, is
    // posted again.
    Play(app, {{true, key::Shift}, {true, key::Control}, {true, key::Tab}});
    app.Source.Post(m);
    app.PumpMessages();
    for (const auto& s : app.WindowMessages)
        EXPECT_NE(s.Message, msg::Char);
}
