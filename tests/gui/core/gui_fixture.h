#pragma once
// Shared by the old GUI's tests: a desktop without a drawing device over a folder of loose content
// files (pages, containers, colours), a screen that records what its page tells it, and pages read
// from text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "gui/core/gc_component.h"
#include "gui/core/gc_page.h"
#include "gui/core/gc_screen_link.h"
#include "gui/gc_desktop.h"

namespace gui_test {

// Records the notifications and the raw input its page hands on.
struct RecordingScreen : GcScreenLink {
    std::vector<std::string> Events;  // "name:param"
    std::vector<uint32_t> Raw;  // the window messages offered
    bool Active = true;
    bool Locked = false;
    bool Tab = false;
    bool TakeRaw = false;

    bool OnComponentEvent(int32_t code, const char* name, int32_t param) override
    {
        Events.push_back(std::string(name) + ":" + std::to_string(param));
        return code == 102;
    }
    bool OnScreenInput(uint32_t message, uint64_t, int64_t) override
    {
        Raw.push_back(message);
        return TakeRaw;
    }
    bool ScreenActive() const override { return Active; }
    bool ScreenInputLocked() const override { return Locked; }
    bool TabNavigation() const override { return Tab; }
    std::string Take()
    {
        std::string all;
        for (const std::string& e : Events)
            all += (all.empty() ? "" : " ") + e;
        Events.clear();
        return all;
    }
};

// A component that records the messages it gets and takes every one it is offered.
struct Probe : GcComponent {
    std::vector<std::string> Got;
    explicit Probe(GcDesktop* desktop, const char* name, float x, float y, int w, int h) : GcComponent(desktop)
    {
        X = x;
        Y = y;
        Width = w;
        Height = h;
        Prepare(name);
        for (bool& f : StopFlags)
            f = true;
        Show();
    }
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override
    {
        if (!GcComponent::OnInput(x, y, message, param) && (message & 0xFFFF) < 20000)
            return false;
        Got.push_back(std::to_string(message & 0xFFFF) + "/" + std::to_string(message >> 16) + "/" +
                      std::to_string(param));
        return true;
    }
    std::string Take()
    {
        std::string all;
        for (const std::string& g : Got)
            all += (all.empty() ? "" : " ") + g;
        Got.clear();
        return all;
    }
    int Drags = 0;
    void Drag(int32_t, int32_t) override { ++Drags; }
};

// The packed lParam of a mouse message at (x, y).
inline int64_t Point(int x, int y) { return int64_t(uint32_t(x) & 0xFFFF) | int64_t(uint32_t(y) & 0xFFFF) << 16; }

class GuiTest : public ::testing::Test {
protected:
    explicit GuiTest(const char* folder = "gui_pages") : Chain(folder) { }
    void SetUp() override { Desktop = std::make_unique<GcDesktop>(nullptr, nullptr, 1024, 768, 32); }

    // Writes "gui\<name>.gui" and loads it with the recording screen as its owner.
    GcPage* LoadPage(const std::string& name, const std::string& text)
    {
        Chain.Write("gui\\" + name + ".gui", text);
        Page.reset(GcPage::Load(Desktop.get(), ("gui\\" + name).c_str(), &Screen));
        return Page.get();
    }
    // Loads, shows all components and the page, and runs one update.
    GcPage* ShowPage(const std::string& name, const std::string& text)
    {
        GcPage* page = LoadPage(name, text);
        if (!page)
            return nullptr;
        page->ShowAll();
        page->Show();
        Desktop->Update(0.0f);
        return page;
    }
    // The input error a page text gives ("" when it loads).
    std::string ErrorOf(const std::string& text)
    {
        files_test::CatchInputErrors catcher;
        try {
            LoadPage("bad", text);
        } catch (const files_test::InputErrorThrown& e) {
            return e.what();
        }
        return "";
    }
    bool Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        return Desktop->OnInput(message, wParam, lParam);
    }
    bool MoveTo(int x, int y) { return Send(512, 0, Point(x, y)); }
    bool Click(int x, int y)
    {
        MoveTo(x, y);
        const bool down = Send(513, 1, Point(x, y));
        Send(514, 0, Point(x, y));
        return down;
    }

    files_test::LooseChain Chain;
    std::unique_ptr<GcDesktop> Desktop;
    RecordingScreen Screen;
    std::unique_ptr<GcPage> Page;
};

}  // namespace gui_test
