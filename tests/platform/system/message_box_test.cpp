// A box after which the program ends, shown over the game's window: a close of the window (or a quit)
// while the box is up answers it at once, as closing the box does (the game's window did nothing for
// 30 s while the start's input error box stood). Other boxes leave the close to the game. What a box
// shows fits the screen.
#include "platform/system/message_box.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/box_text.h"

namespace {

using namespace std::chrono_literals;

// A box that stays up until the test answers it.
struct HeldBox {
    static inline std::mutex Lock;
    static inline std::condition_variable Changed;
    static inline bool Up = false, Answered = false;
    static inline int Answer = -1;
    static inline std::string Shown;

    static int Draw(const char*, const char* text, int* pressed)
    {
        std::unique_lock<std::mutex> lock(Lock);
        Shown = text;
        Up = true;
        Changed.notify_all();
        Changed.wait_for(lock, 20s, [] { return Answered; });
        *pressed = Answer;
        Up = false;
        Changed.notify_all();
        return 0;
    }
    static void Reset()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Up = Answered = false;
        Shown.clear();
    }
    static void AnswerWith(int answer)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Answer = answer;
        Answered = true;
        Changed.notify_all();
    }
    static bool IsUp()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Up;
    }
    // Waits until the box is up (true) or down.
    static void WaitUntil(bool up)
    {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait_for(lock, 20s, [up] { return Up == up; });
    }
};

class MessageBoxOverTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Window = SDL_CreateWindow("Ulvax", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(Window, nullptr) << SDL_GetError();
        Previous = platform::SetBoxDrawer(HeldBox::Draw);
        HeldBox::Reset();
    }
    void TearDown() override
    {
        platform::SetBoxDrawer(Previous);
        SDL_DestroyWindow(Window);
        SDL_Quit();
    }
    void Push(Uint32 type) const
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_WINDOWEVENT) {
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(Window);
        }
        SDL_PushEvent(&e);
    }
    SDL_Window* Window = nullptr;
    platform::BoxDrawer Previous = nullptr;
};

TEST_F(MessageBoxOverTheWindow, AClosedWindowAnswersABoxAfterWhichTheProgramEnds)
{
    for (const Uint32 request : {Uint32(SDL_WINDOWEVENT), Uint32(SDL_QUIT)}) {
        SCOPED_TRACE(request == SDL_QUIT ? "a quit" : "the window's close");
        HeldBox::Reset();
        platform::BoxStyle style;
        style.icon = platform::BoxIcon::Stop;
        style.programEnds = true;
        std::thread closer([&] {
            HeldBox::WaitUntil(true);
            Push(request);
        });
        const auto start = std::chrono::steady_clock::now();
        const platform::BoxAnswer answer =
            platform::ShowMessageBox(Window, "ULVAX INPUT ERROR", "File: gui\\Title.gui\nLine: 3", style);
        const auto took = std::chrono::steady_clock::now() - start;
        closer.join();
        EXPECT_EQ(answer, platform::BoxOk);
        EXPECT_TRUE(HeldBox::IsUp()) << "answered by the close, not by the box";
        EXPECT_LT(took, 5s);
        // The box (here its drawer) goes with the program; the test takes it down itself.
        HeldBox::AnswerWith(-1);
        HeldBox::WaitUntil(false);
    }
}

TEST_F(MessageBoxOverTheWindow, OtherBoxesLeaveTheCloseToTheGameAndWaitForTheirAnswer)
{
    for (const bool programEnds : {false, true}) {
        SCOPED_TRACE(programEnds ? "the program ends after it" : "the game goes on after it");
        HeldBox::Reset();
        platform::BoxStyle style;
        style.buttons = platform::BoxButtons::YesNo;
        style.programEnds = programEnds;
        std::thread answerer([&] {
            HeldBox::WaitUntil(true);
            if (!programEnds)
                Push(SDL_WINDOWEVENT);
            std::this_thread::sleep_for(150ms);
            HeldBox::AnswerWith(platform::BoxNo);
        });
        EXPECT_EQ(platform::ShowMessageBox(Window, "Question", "Go on?", style), platform::BoxNo);
        answerer.join();
        if (!programEnds) {
            // The close waits in the queue for the game.
            SDL_PumpEvents();
            SDL_Event e;
            ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT), 1);
            EXPECT_EQ(e.window.event, SDL_WINDOWEVENT_CLOSE);
        }
    }
}

// The box shows its text wrapped to the width of the window's screen.
TEST_F(MessageBoxOverTheWindow, WhatTheBoxShowsFitsTheScreen)
{
    std::string text = "File: universe\\texts\\texts\\definitions.ini\nLine: 1\n\n";
    for (int i = 0; i < 60; ++i)
        text += "\\x9D\\xC3TEXT \"word" + std::to_string(i) + "\" ";
    text += "\n\nDescription: Invalid keyword";
    std::thread answerer([] {
        HeldBox::WaitUntil(true);
        HeldBox::AnswerWith(platform::BoxOk);
    });
    platform::BoxStyle style;
    style.programEnds = true;
    EXPECT_EQ(platform::ShowMessageBox(Window, "ULVAX INPUT ERROR", text.c_str(), style), platform::BoxOk);
    answerer.join();
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(Window), &screen), 0);
    EXPECT_EQ(HeldBox::Shown, platform::FitBoxText(text, {screen.w, screen.h}));
    EXPECT_NE(HeldBox::Shown, text);
}

}  // namespace
