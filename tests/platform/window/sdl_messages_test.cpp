// SDL events become the window messages the game handles: virtual-key codes, system keys for Alt
// combinations and F10, typed characters in the current code page, mouse messages with signed
// client coordinates, double-clicks, focus and close.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/code_page.h"
#include "platform/system/key_codes.h"
#include "platform/window/key_map.h"
#include "platform/window/sdl_message_source.h"
#include "platform/window/system_window.h"

namespace {

class SdlMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWindowSystem(true));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    static SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        return e;
    }

    // Pushes the events and takes every message they make.
    std::vector<WindowMessage> Translate(std::initializer_list<SDL_Event> events)
    {
        for (SDL_Event e : events)
            SDL_PushEvent(&e);
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (source.Peek(m))
            out.push_back(m);
        return out;
    }

    SdlMessageSource source;
};

}  // namespace

TEST(KeyMap, SdlKeysToVirtualKeys)
{
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        key::Code vk;
    };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, key::Letter('A')},
        {SDLK_z, SDL_SCANCODE_Z, key::Letter('Z')},
        {SDLK_q, SDL_SCANCODE_A, key::Letter('Q')},  // a French layout: letters follow the layout
        {SDLK_AMPERSAND, SDL_SCANCODE_1, key::Digit(1)},  // a digit key without its digit: its place
        {SDLK_0, SDL_SCANCODE_0, key::Digit0},
        {SDLK_TAB, SDL_SCANCODE_TAB, key::Tab},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, key::Shift},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, key::Shift},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, key::Control},
        {SDLK_LALT, SDL_SCANCODE_LALT, key::Alt},
        {SDLK_F10, SDL_SCANCODE_F10, key::F10},
        {SDLK_F24, SDL_SCANCODE_F24, key::F24},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, key::Escape},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, key::NumpadDigit(5)},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, key::Enter},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, key::OemTilde},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, key::Delete},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sc));
        EXPECT_EQ(VirtualKeyFromSdl(c.sym, c.sc), c.vk);
    }
}

TEST_F(SdlMessages, KeyPressCarriesItsTypedCharactersInTheCodePage)
{
    platform::SetCurrentCodePage(1252);
    auto out = Translate({Key(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E, KMOD_NONE), Text("\xC3\xA9"),
                          Key(SDL_KEYUP, SDLK_e, SDL_SCANCODE_E, KMOD_NONE)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Message, msg::KeyDown);
    EXPECT_EQ(out[0].WParam, key::Letter('E'));
    EXPECT_EQ(uint8_t(out[0].Text[0]), 0xE9);  // e acute in code page 1252
    EXPECT_EQ(out[0].Text[1], 0);
    EXPECT_EQ(out[1].Message, msg::KeyUp);
    EXPECT_NE(out[1].LParam & msg::KeyReleaseFlag, 0);

    // Translating the press queues the character.
    source.Translate(out[0]);
    WindowMessage ch;
    ASSERT_TRUE(source.Peek(ch));
    EXPECT_EQ(ch.Message, msg::Char);
    EXPECT_EQ(ch.WParam, 0xE9u);
}

TEST_F(SdlMessages, TextWithoutAKeyPressBecomesCharMessages)
{
    platform::SetCurrentCodePage(1251);
    auto out = Translate({Text("\xD0\x96!")});  // Cyrillic Zhe and "!"
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Message, msg::Char);
    EXPECT_EQ(out[0].WParam, 0xC6u);  // Zhe in code page 1251
    EXPECT_EQ(out[1].WParam, uint64_t('!'));
    platform::SetCurrentCodePage(1252);
}

TEST_F(SdlMessages, AltCombinationsAndF10AreSystemKeys)
{
    auto out = Translate({Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                          Key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                          Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE),
                          Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE),
                          Key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LALT),
                          Key(SDL_KEYDOWN, SDLK_h, SDL_SCANCODE_H, KMOD_LCTRL, true)});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].Message, msg::SysKeyDown);
    EXPECT_EQ(out[0].WParam, key::Alt);
    EXPECT_EQ(out[1].Message, msg::SysKeyDown);
    EXPECT_EQ(out[1].WParam, key::F1 + 3);
    EXPECT_EQ(out[2].Message, msg::SysKeyUp);
    EXPECT_EQ(out[3].Message, msg::SysKeyDown);
    EXPECT_EQ(out[3].WParam, key::F10);
    EXPECT_EQ(out[4].Message, msg::KeyDown);  // Ctrl+Alt (AltGr) is not a system key
    EXPECT_EQ(out[5].Message, msg::KeyDown);
    EXPECT_NE(out[5].LParam & msg::KeyRepeatFlag, 0);
    EXPECT_EQ(out[5].Text[0], 8);  // Ctrl+H types backspace
}

TEST_F(SdlMessages, MouseMessagesCarrySignedClientPointsAndDoubleClicks)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = -5;
    move.motion.y = 300;
    move.motion.state = SDL_BUTTON_LMASK;
    SDL_Event first{};
    first.type = SDL_MOUSEBUTTONDOWN;
    first.button.button = SDL_BUTTON_RIGHT;
    first.button.clicks = 1;
    first.button.x = 10;
    first.button.y = 20;
    SDL_Event down = first;
    down.button.clicks = 2;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    auto out = Translate({move, first, down, up});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].Message, msg::MouseMove);
    EXPECT_EQ(PointParamX(out[0].LParam), -5);
    EXPECT_EQ(PointParamY(out[0].LParam), 300);
    EXPECT_NE(out[0].WParam & msg::MouseLeft, 0u);
    EXPECT_EQ(out[1].Message, msg::RButtonDown);
    EXPECT_EQ(out[2].Message, msg::RButtonDblClk);
    EXPECT_EQ(PointParamX(out[2].LParam), 10);
    EXPECT_EQ(out[3].Message, msg::RButtonUp);

    // Points past the 16 signed bits of the message stay at their end instead of changing sign.
    SDL_Event distant = move;
    distant.motion.x = 40000;
    distant.motion.y = -40000;
    out = Translate({distant});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(PointParamX(out[0].LParam), 32767);
    EXPECT_EQ(PointParamY(out[0].LParam), -32768);
}

// The wheel turn travels in the high word of WParam, 120 a notch, with its sign kept for large turns
// and reversed for a flipped wheel.
TEST_F(SdlMessages, WheelTurnsKeepTheirSignInSixteenBits)
{
    struct Case {
        Sint32 Notches;
        bool Flipped;
        int Delta;
    };
    const Case cases[] = {{1, false, 120},      {-2, false, -240},      {1, true, -120},
                          {1000, false, 32767}, {-1000, false, -32768}, {INT32_MAX, true, -32768}};
    for (const Case& c : cases) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = c.Notches;
        wheel.wheel.direction = c.Flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        auto out = Translate({wheel});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Message, msg::MouseWheel);
        EXPECT_EQ(int16_t(uint16_t(out[0].WParam >> 16)), c.Delta) << c.Notches << (c.Flipped ? " flipped" : "");
    }
}

TEST_F(SdlMessages, CloseFocusAndQuitRequests)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event lost = close;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_Event moved = close;
    moved.window.event = SDL_WINDOWEVENT_MOVED;  // nothing the game handles
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto out = Translate({close, lost, moved, quit});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Message, msg::Close);
    EXPECT_EQ(out[1].Message, msg::KillFocus);
    EXPECT_EQ(out[2].Message, msg::Close);
}

TEST_F(SdlMessages, PostedMessagesComeFirstInTheirOrder)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    source.Post(msg::User, 1, 2);
    source.PostQuit(7);
    WindowMessage m;
    ASSERT_TRUE(source.Peek(m));
    EXPECT_EQ(m.Message, msg::User);
    ASSERT_TRUE(source.Wait(m));
    EXPECT_EQ(m.Message, msg::Quit);
    EXPECT_EQ(m.WParam, 7u);
    ASSERT_TRUE(source.Peek(m));
    EXPECT_EQ(m.Message, msg::Close);
    EXPECT_FALSE(source.Peek(m));
}

// A long start looks for a close request between its steps without taking any message: the close box,
// a quit from outside or a posted close or quit; other messages are no request.
TEST_F(SdlMessages, ACloseRequestIsSeenWithoutTakingItFromTheQueue)
{
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    SDL_Event close = moved;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event key = Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0);
    for (const SDL_Event& request : {close, quit}) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Event e : {key, moved})
            SDL_PushEvent(&e);
        source.Post(msg::User, 1, 2);
        EXPECT_FALSE(source.CloseWaiting());
        SDL_Event e = request;
        SDL_PushEvent(&e);
        EXPECT_TRUE(source.CloseWaiting());
        EXPECT_TRUE(source.CloseWaiting()) << "still waiting";
        auto out = Translate({});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].Message, msg::User);
        EXPECT_EQ(out[1].Message, msg::KeyDown);
        EXPECT_EQ(out[2].Message, msg::Close);
        EXPECT_FALSE(source.CloseWaiting());
    }
    for (uint32_t posted : {msg::Close, msg::Quit}) {
        source.Post(posted);
        EXPECT_TRUE(source.CloseWaiting()) << posted;
        WindowMessage m;
        ASSERT_TRUE(source.Peek(m));
        EXPECT_EQ(m.Message, posted);
    }
}

TEST(SystemWindowTest, HiddenWindowReceivesItsMessagesAndDestroySendsDestroy)
{
    ASSERT_TRUE(StartWindowSystem(true));
    static std::vector<uint32_t> seen;
    seen.clear();
    auto proc = [](SystemWindow* w, uint32_t m, uint64_t wp, int64_t lp) -> int64_t {
        seen.push_back(m);
        return DefaultWindowProcedure(w, m, wp, lp);
    };
    ASSERT_TRUE(RegisterWindowClass("TestWindowClass", proc));
    EXPECT_FALSE(RegisterWindowClass("", proc));
    EXPECT_EQ(SystemWindow::Create("NoSuchClass", "x", WindowStyle::Overlapped, 0, 0, 10, 10, false), nullptr);

    SystemWindow* w = SystemWindow::Create("TestWindowClass", "test", WindowStyle::Overlapped, 0, 0, 320, 200, false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Visible());
    int cw = 0, ch = 0;
    w->GetClientSize(cw, ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 200);
    EXPECT_EQ(FindSystemWindow(w->NativeId()), w);

    w->Send(msg::Close);  // the default handling destroys the window
    EXPECT_FALSE(w->Exists());
    EXPECT_EQ(seen, (std::vector<uint32_t>{msg::Close, msg::Destroy}));
    w->Send(msg::Close);  // a destroyed window receives nothing
    EXPECT_EQ(seen.size(), 2u);
    delete w;
}

TEST_F(SdlMessages, PostFromAnotherThreadWakesAWaitingLoop)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.Post(msg::User, 42, 0);  // a network thread hands a text to the main window
    });
    WindowMessage m;
    const bool got = source.Wait(m);  // blocks in SDL's wait until the post wakes it
    poster.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(m.Message, msg::User);
    EXPECT_EQ(m.WParam, 42u);
    EXPECT_FALSE(source.Peek(m));  // the wake itself is no message
}

TEST_F(SdlMessages, InjectedInputComesBackThroughSdlsQueueAsTheSameMessages)
{
    struct Case {
        const char* what;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
        uint64_t expectedWParam;  // as the translation gives it back
    };
    const std::vector<Case> cases = {
        {"pointer moved with the left button held", msg::MouseMove, msg::MouseLeft, MakePointParam(320, 240),
         msg::MouseLeft},
        // A press holds its button, as the system's press message says; the release lets it go.
        {"left press", msg::LButtonDown, 0, MakePointParam(10, 20), msg::MouseLeft},
        {"left release", msg::LButtonUp, 0, MakePointParam(10, 20), 0},
        {"right press", msg::RButtonDown, 0, MakePointParam(-5, 470), msg::MouseRight},
        {"right release", msg::RButtonUp, 0, MakePointParam(-5, 470), 0},
        {"a letter", msg::KeyDown, key::A, 0, key::A},
        {"Enter released", msg::KeyUp, key::Enter, msg::KeyReleaseFlag, key::Enter},
        {"a typed character of the code page's upper half", msg::Char, 0xE9, 1, 0xE9},
        {"a typed blank", msg::Char, ' ', 1, ' '},
    };
    platform::SetCurrentCodePage(1252);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowMessage in;
        in.Message = c.message;
        in.WParam = c.wParam;
        in.LParam = c.lParam;
        source.InjectInput(in);
        EXPECT_EQ(source.PostedCount(), 0u) << "it goes through SDL's queue, not the posted one";
        WindowMessage out;
        ASSERT_TRUE(source.Peek(out));
        if (out.Message == msg::NcHitTest) {
            ASSERT_TRUE(source.Peek(out));
        }
        EXPECT_EQ(out.Message, c.message);
        EXPECT_EQ(out.WParam & 0xFFFF, c.expectedWParam);
        if (c.message != msg::KeyDown && c.message != msg::KeyUp) {
            EXPECT_EQ(out.LParam, c.lParam);
        }
        EXPECT_FALSE(source.Peek(out));
    }
    // A wheel notch keeps its sign; Shift held by an injected press counts as held until released.
    // (Each check ends SDL's poll cycle with a Peek that finds nothing, as a frame's pump does.)
    WindowMessage wheel;
    wheel.Message = msg::MouseWheel;
    wheel.WParam = uint64_t(uint16_t(int16_t(-120))) << 16;
    source.InjectInput(wheel);
    WindowMessage out;
    ASSERT_TRUE(source.Peek(out));
    EXPECT_EQ(out.Message, msg::MouseWheel);
    EXPECT_EQ(int16_t(uint16_t(out.WParam >> 16)), -120);
    EXPECT_FALSE(source.Peek(out));
    WindowMessage shift;
    shift.Message = msg::KeyDown;
    shift.WParam = key::Shift;
    source.InjectInput(shift);
    ASSERT_TRUE(source.Peek(out));
    EXPECT_EQ(out.WParam, uint64_t(key::Shift));
    EXPECT_NE(SDL_GetModState() & KMOD_SHIFT, 0);
    EXPECT_FALSE(source.Peek(out));
    shift.Message = msg::KeyUp;
    source.InjectInput(shift);
    ASSERT_TRUE(source.Peek(out));
    EXPECT_EQ(out.Message, msg::KeyUp);
    EXPECT_EQ(SDL_GetModState() & KMOD_SHIFT, 0);
}

// A quick hand queues a plain click, a Ctrl click and a plain click again before the frame reads
// them (SDL then counts every queued key already): each click keeps the modifiers of its own moment.
// A modifier left held before the queue was read counts from the first message on.
TEST_F(SdlMessages, QueuedClicksKeepTheModifiersOfTheirMoment)
{
    auto inject = [&](uint32_t message, uint64_t wParam) {
        WindowMessage m;
        m.Message = message;
        m.WParam = wParam;
        m.LParam = MakePointParam(40, 30);
        source.InjectInput(m);
    };
    auto click = [&] {
        inject(msg::LButtonDown, 0);
        inject(msg::LButtonUp, 0);
    };
    click();
    inject(msg::KeyDown, key::Control);
    click();
    inject(msg::KeyUp, key::Control);
    click();
    inject(msg::KeyDown, key::Shift);
    click();
    inject(msg::KeyUp, key::Shift);
    std::vector<uint64_t> presses;
    WindowMessage out;
    while (source.Peek(out))
        if (out.Message == msg::LButtonDown)
            presses.push_back(out.WParam & (msg::MouseControl | msg::MouseShift));
    EXPECT_EQ(presses, (std::vector<uint64_t>{0, msg::MouseControl, 0, msg::MouseShift}));
}

// The frame reads the queue of a quick hand: Ctrl pressed, a click, Ctrl released, a key pressed
// with Ctrl and Shift. While each message is handled, the keys and buttons held are those of its own
// moment (SDL's own state is already that after the whole queue).
TEST_F(SdlMessages, TheHeldKeysAndButtonsAreThoseOfTheMessageBeingHandled)
{
    auto inject = [&](uint32_t message, uint64_t wParam) {
        WindowMessage m;
        m.Message = message;
        m.WParam = wParam;
        m.LParam = message == msg::KeyDown || message == msg::KeyUp ? 1 : MakePointParam(40, 30);
        source.InjectInput(m);
    };
    inject(msg::KeyDown, key::Control);
    inject(msg::LButtonDown, 0);
    inject(msg::LButtonUp, 0);
    inject(msg::KeyUp, key::Control);
    inject(msg::RButtonDown, 0);
    inject(msg::KeyDown, key::Shift);
    inject(msg::KeyDown, key::Control);
    inject(msg::KeyDown, key::Digit(1));
    inject(msg::KeyUp, key::Digit(1));
    inject(msg::KeyUp, key::Control);
    inject(msg::KeyUp, key::Shift);
    inject(msg::RButtonUp, 0);
    struct Seen {
        uint32_t Message;
        uint64_t WParam;
        bool Shift, Ctrl, Left, Right;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    WindowMessage out;
    while (source.Peek(out)) {
        const HeldInput h = GetHeldInput();
        seen.push_back({out.Message, out.WParam & 0xFFFF, h.Shift, h.Ctrl, h.LeftButton, h.RightButton});
    }
    const std::vector<Seen> expected = {
        {msg::KeyDown, key::Control, false, true, false, false},
        {msg::LButtonDown, msg::MouseLeft | msg::MouseControl, false, true, true, false},
        {msg::LButtonUp, msg::MouseControl, false, true, false, false},
        {msg::KeyUp, key::Control, false, false, false, false},
        {msg::RButtonDown, msg::MouseRight, false, false, false, true},
        {msg::KeyDown, key::Shift, true, false, false, true},
        {msg::KeyDown, key::Control, true, true, false, true},
        {msg::KeyDown, key::Digit(1), true, true, false, true},
        {msg::KeyUp, key::Digit(1), true, true, false, true},
        {msg::KeyUp, key::Control, true, false, false, true},
        {msg::KeyUp, key::Shift, false, false, false, true},
        {msg::RButtonUp, 0, false, false, false, false},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i] == expected[i])
            << "message " << i << ": " << seen[i].Message << " wparam " << seen[i].WParam << " shift " << seen[i].Shift
            << " ctrl " << seen[i].Ctrl << " left " << seen[i].Left << " right " << seen[i].Right;
}

// SDL counts a press soon after another within 32 pixels as the second of a double click, and at a
// low frame rate every press of a frame is soon: the game's double click is a second press at the
// place of the first (within a few pixels), and a press after a double click starts afresh.
TEST_F(SdlMessages, ADoubleClickIsASecondPressWhereTheFirstWas)
{
    auto press = [](int x, int y, uint8_t clicks, uint8_t button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    struct Case {
        const char* what;
        std::vector<SDL_Event> presses;
        std::vector<uint32_t> messages;
    };
    const std::vector<Case> cases = {
        {"twice at one place", {press(100, 100, 1), press(102, 97, 2)}, {msg::LButtonDown, msg::LButtonDblClk}},
        {"the next row of a list, 20 pixels below",
         {press(100, 100, 1), press(100, 120, 2)},
         {msg::LButtonDown, msg::LButtonDown}},
        {"a third and a fourth press at the place",
         {press(300, 40, 1), press(300, 40, 2), press(300, 40, 3), press(300, 40, 4)},
         {msg::LButtonDown, msg::LButtonDblClk, msg::LButtonDown, msg::LButtonDblClk}},
        {"a press beside, then back at the place of the second",
         {press(50, 50, 1), press(50, 80, 2), press(50, 81, 3)},
         {msg::LButtonDown, msg::LButtonDown, msg::LButtonDblClk}},
        {"the other button at the place",
         {press(200, 200, 1), press(200, 200, 2, SDL_BUTTON_RIGHT)},
         {msg::LButtonDown, msg::RButtonDown}},
        {"a first press that the system counts as a second", {press(7, 7, 2)}, {msg::LButtonDown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another place and button first, so that no case follows on the one before.
        std::vector<uint32_t> messages;
        for (SDL_Event e : c.presses) {
            SDL_PushEvent(&e);
            SDL_Event up = e;
            up.type = SDL_MOUSEBUTTONUP;
            up.button.state = SDL_RELEASED;
            SDL_PushEvent(&up);
        }
        WindowMessage out;
        while (source.Peek(out))
            if (out.Message != msg::LButtonUp && out.Message != msg::RButtonUp)
                messages.push_back(out.Message);
        EXPECT_EQ(messages, c.messages);
        SDL_Event apart = press(-1000, -1000, 1, SDL_BUTTON_MIDDLE);
        SDL_PushEvent(&apart);
        while (source.Peek(out)) { }
    }
}

// The picture is presented stretched over the whole window, so a window point names the back-buffer
// pixel under it: the desktop larger or smaller than the picture, a resized window, and the edges.
TEST(PointerMapping, WindowPointsScaleToTheBackBuffersPixels)
{
    struct Case {
        int winW, winH, bbW, bbH, x, y, wantX, wantY;
    };
    const Case cases[] = {
        {1280, 1024, 1024, 768, 0, 0, 0, 0},  // full screen on a larger desktop: the corners
        {1280, 1024, 1024, 768, 1279, 1023, 1023, 767},
        {1280, 1024, 1024, 768, 1000, 740, 800, 555},  // the pointer no longer runs ahead of the mouse
        {1280, 1024, 1024, 768, 640, 512, 512, 384},  // the middle stays the middle
        {800, 600, 1024, 768, 799, 599, 1023, 767},  // a desktop smaller than the picture
        {800, 600, 1024, 768, 400, 300, 512, 384},
        {1024, 768, 1024, 768, 517, 233, 517, 233},  // same size: unchanged
        {1280, 1024, 1024, 768, -5, 1100, -4, 825},  // a captured mouse outside the window scales on
        {1280, 1024, 1024, 768, -1, -1, -1, -1},
        {0, 0, 1024, 768, 77, 88, 77, 88},  // unknown sizes leave the point alone
        {1280, 1024, 0, 0, 77, 88, 77, 88},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        ScalePoint(x, y, c.winW, c.winH, c.bbW, c.bbH);
        EXPECT_EQ(x, c.wantX) << c.winW << "x" << c.winH << " -> " << c.bbW << "x" << c.bbH << " at " << c.x;
        EXPECT_EQ(y, c.wantY) << c.winW << "x" << c.winH << " -> " << c.bbW << "x" << c.bbH << " at " << c.y;
    }
    // Back again, every picture pixel lands on a window pixel that maps to it.
    for (int px = 0; px < 1024; ++px) {
        int x = px, y = 0;
        ScalePoint(x, y, 1024, 768, 1280, 1024);
        ScalePoint(x, y, 1280, 1024, 1024, 768);
        ASSERT_EQ(x, px);
    }
}

// Mouse messages of a window whose picture differs from its size carry the picture's pixels, and
// injected input and pointer moves in picture pixels come back as the same points.
TEST_F(SdlMessages, MousePointsOfAWindowAreInItsBackBuffersPixels)
{
    auto proc = [](SystemWindow* w, uint32_t m, uint64_t wp, int64_t lp) -> int64_t {
        return DefaultWindowProcedure(w, m, wp, lp);
    };
    ASSERT_TRUE(RegisterWindowClass("PointerMappingClass", proc));
    SystemWindow* w =
        SystemWindow::Create("PointerMappingClass", "map", WindowStyle::Overlapped, 0, 0, 400, 300, false);
    ASSERT_NE(w, nullptr);
    w->SetBackBufferSize(800, 600);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = w->NativeId();
    move.motion.x = 399;
    move.motion.y = 150;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = w->NativeId();
    down.button.button = SDL_BUTTON_LEFT;
    down.button.clicks = 1;
    down.button.x = 100;
    down.button.y = 299;
    auto out = Translate({move, down});
    std::vector<WindowMessage> mouse;
    for (const WindowMessage& m : out)
        if (m.Message != msg::NcHitTest)
            mouse.push_back(m);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(PointParamX(mouse[0].LParam), 799);
    EXPECT_EQ(PointParamY(mouse[0].LParam), 301);
    EXPECT_EQ(PointParamX(mouse[1].LParam), 201);
    EXPECT_EQ(PointParamY(mouse[1].LParam), 599);

    WindowMessage click;
    click.WindowId = w->NativeId();
    click.Message = msg::LButtonDown;
    click.LParam = MakePointParam(640, 480);
    SDL_Event e;
    ASSERT_TRUE(SdlEventForInput(click, e));
    EXPECT_EQ(e.button.x, 320);
    EXPECT_EQ(e.button.y, 240);

    w->Destroy();
    delete w;
}

// A window shows its whole picture: a picture larger than the desktop's free area gets the largest
// window of its aspect that fits; one that fits, or an unknown area, keeps its size.
TEST(PointerMapping, AWindowOfAPictureLargerThanTheDesktopFitsItKeepingItsAspect)
{
    struct Case {
        int w, h, maxW, maxH, wantW, wantH;
    };
    const Case cases[] = {
        {1024, 768, 1280, 1024, 1024, 768},  // fits
        {1024, 768, 1024, 768, 1024, 768},  // exactly
        {1600, 1200, 1400, 990, 1320, 990},  // too tall: the height limits
        {1600, 1200, 1024, 1000, 1024, 768},  // too wide: the width limits
        {3072, 768, 1600, 1000, 1600, 400},  // three screens wide
        {1024, 768, 800, 1, 1, 1},  // a sliver of a desktop still gives a window
        {1024, 768, 0, 0, 1024, 768},  // unknown desktop
        {1024, 768, -5, 600, 1024, 768},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        FitSize(c.w, c.h, c.maxW, c.maxH, w, h);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}
