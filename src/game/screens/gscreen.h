#pragma once
// GScreen: a game screen of the old GUI. It owns one page loaded from "gui\<name>.gui", is shown and
// hidden by name (optionally with a delay before it hides), keeps two lists of small screen items
// that it updates, and receives the raw input its page does not consume. Every screen sits in one
// global list from its construction to its destruction; the game object updates and draws the
// visible ones each frame.
//
// The game state keeps its mode screens as GameScreens: a GScreen's GameScreen operations show and
// hide it; its updating, drawing and input run through the old GUI's desktop and UpdateAll.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/app/game_screen.h"
#include "gui/core/gc_screen_link.h"

class GcPage;

// A small item of a screen, updated with it.
class GScreenItem {
public:
    virtual ~GScreenItem() = default;
    virtual void Reset() { }
    virtual void Update(float /*dt*/) { }
};

class GScreen : public GameScreen, public GcScreenLink {
public:
    GScreen();
    ~GScreen() override;

    // The screen's name, by which it is found and its page file named.
    virtual const char* Name() const { return ""; }
    virtual bool Refresh() { return false; }
    virtual void RenderPass1() { }
    virtual void RenderPass2() { }
    virtual bool FilterMessage(uint32_t /*message*/, uint64_t /*wParam*/, int64_t /*lParam*/) { return false; }
    // Raw input its page did not consume.
    virtual bool OnInput(uint32_t /*message*/, uint64_t /*wParam*/, int64_t /*lParam*/) { return false; }
    virtual bool OnComponentEvent(int32_t /*code*/, const char* /*name*/, int32_t /*param*/) override { return false; }
    virtual void StartHide() { }
    virtual bool Create() { return true; }
    virtual bool OnShow() { return true; }
    virtual void AfterShow() { }
    virtual void AfterHide() { }
    virtual void UpdateScreen(float /*dt*/) { }

    // Loads "gui\<name>" with this screen as its owner and shows its components (the page itself
    // stays hidden). True.
    bool LoadPage();
    void Show();
    // With a hide delay the screen stays visible (without input) until it has run out.
    void Hide();
    // The per-frame step of a visible screen: the hiding countdown, or the screen's and its items'
    // updates.
    void Step(float dt);
    // Hides at once (the end of a hide delay).
    void FinishHide();
    void ReleaseListA();
    void ReleaseListB();
    void ResetListA();

    // The page's link to the screen.
    bool OnScreenInput(uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        return OnInput(message, wParam, lParam);
    }
    bool ScreenActive() const override { return Visible; }
    bool ScreenInputLocked() const override { return Hiding; }

    // What the game state asks of its mode screens.
    void Update(float) override { }
    void Draw() override { }
    bool OnWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    void Close() override { delete this; }
    void SetShown(bool shown) override { shown ? Show() : Hide(); }

    // Over the global list.
    static GScreen* Find(const char* name);
    static void ShowByName(std::initializer_list<const char*> names);
    static void HideByName(std::initializer_list<const char*> names);
    // Shows the named screens and hides every other visible one (all of them with no names).
    static void ShowOnly(std::initializer_list<const char*> names);
    static void UpdateAll(float dt);
    static void RenderPass1All();
    static void RenderPass2All();
    static bool FilterAll(uint32_t message, uint64_t wParam, int64_t lParam);
    static bool GetTopVisible();
    static const std::vector<GScreen*>& All();

    float HideDelay = 0.0f;
    std::unique_ptr<GcPage> Page;
    bool Visible = false;
    float HideRemaining = 0.0f;
    bool Hiding = false;
    std::vector<std::unique_ptr<GScreenItem>> ListA, ListB;
    bool TabNavigationOn = false;
    bool TabNavigation() const override { return TabNavigationOn; }
};

// The old-GUI mode screens the game state makes by name ("Zoom", "Brief", "Bink", "Movie",
// "Title", "Starmap" and the strategy map "system"); none for another name.
GScreen* MakeOldGuiScreen(const char* name);

// The title screen: the date, the place and a text in its "text" box, hidden after 12 seconds unless
// kept.
class GTitleScreen : public GScreen {
public:
    const char* Name() const override { return "Title"; }
    // Loads the page and finds its "text" box; false without one.
    bool Init();
    void ShowTitle(bool withDate, bool withPlace, const char* text, bool keep);
    void UpdateScreen(float dt) override;

    class GcTextBox* Text = nullptr;
    float Elapsed = 0.0f;
    bool Keep = false;
};
