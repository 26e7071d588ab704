// The old-GUI mode screens of the game state: the zoom, briefing, video and movie screens take the
// keys and clicks that skip or pause what plays under them, and the title screen shows the date, the
// place and a text for twelve seconds.
#include <cstring>
#include <strings.h>

#include <memory>

#include "game/game.h"
#include "game/screens/gscreen.h"
#include "game/screens/strategy_screen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_text_box.h"
#include "gui/core/gc_page.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

namespace {

// The zoom flight and the briefings show no pointer while they are up.
void HidePointer(bool hidden)
{
    if (TheGame)
        TheGame->CursorHidden = hidden;
}

bool IsMouse(uint32_t message)
{
    return (message >= msg::MouseMove && message <= msg::RButtonDblClk) || message == msg::MouseWheel;
}

// "Zoom": Escape, Space or a left click skips the zoom flight; no pointer shows over it. While a battle's opening runs its
// keys are the game's (Escape skips the opening).
class GZoomScreen final : public GScreen {
public:
    const char* Name() const override { return "Zoom"; }
    void AfterShow() override { HidePointer(true); }
    void AfterHide() override { HidePointer(false); }
    bool OnInput(uint32_t message, uint64_t wParam, int64_t) override
    {
        if (TheGameState && TheGameState->Battle)
            return false;
        const uint32_t key = uint32_t(wParam & 0xFFFF);
        if ((message == msg::KeyDown && (key == key::Escape || key == key::Space)) || message == msg::LButtonDown) {
            if (TheGameState)
                TheGameState->SkipTransition();
            return true;
        }
        return false;
    }
};

// "Brief": Escape ends the briefing, Space pauses and resumes it with the pause caption; the mouse is
// the briefing's, and no pointer shows over it.
class GBriefScreen final : public GScreen {
public:
    const char* Name() const override { return "Brief"; }
    void AfterShow() override { HidePointer(true); }
    void AfterHide() override { HidePointer(false); }
    bool OnInput(uint32_t message, uint64_t wParam, int64_t) override
    {
        const uint32_t key = uint32_t(wParam & 0xFFFF);
        if (message == msg::KeyDown && (key == key::Escape || key == key::Space))
            return TheGameState && TheGameState->Briefing && TheGameState->PlayKey(key);
        return IsMouse(message);
    }
};

// "Bink": Escape stops the video.
class GBinkScreen final : public GScreen {
public:
    const char* Name() const override { return "Bink"; }
    bool OnInput(uint32_t message, uint64_t wParam, int64_t) override
    {
        if (message != msg::KeyDown || (wParam & 0xFFFF) != key::Escape)
            return false;
        if (TheGameState)
            TheGameState->StopBink(true);
        return true;
    }
};

// "Movie": Escape ends the intro, or skips the in-engine movie that plays.
class GMovieScreen final : public GScreen {
public:
    const char* Name() const override { return "Movie"; }
    bool OnInput(uint32_t message, uint64_t wParam, int64_t) override
    {
        if (message != msg::KeyDown || (wParam & 0xFFFF) != key::Escape)
            return false;
        if (TheGameState)
            TheGameState->PlayKey(key::Escape);
        return true;
    }
};

}  // namespace

bool GTitleScreen::Init()
{
    LoadPage();
    GcComponent* text = Page ? Page->Find("text") : nullptr;
    if (!text || text->TypeCode != GcTypeListBox)
        return false;
    Text = static_cast<GcTextBox*>(text);
    return true;
}

void GTitleScreen::ShowTitle(bool withDate, bool withPlace, const char* text, bool keep)
{
    if (!Text)
        return;
    Text->ClearText();
    int32_t row = 0;
    if (withDate && TheUniverse) {
        char date[96];
        TheUniverse->Calendar.FormatDate(date, sizeof date, TheUniverse->Calendar.DisplayedTime);
        Text->SetCellText(0, row++, date);
    }
    if (withPlace && TheGameState && TheGameState->Battle && !TheGameState->SceneObjects.empty()) {
        UEntity* place = TheGameState->SceneObjects.front();
        while (place && !place->IsKind(KindCelestial))
            place = place->Parent();
        if (place)
            Text->SetCellText(0, row++, place->Name());
    }
    if (text)
        Text->WrapText(0, text, row);
    Elapsed = 0.0f;
    Keep = keep;
    Show();
}

void GTitleScreen::UpdateScreen(float dt)
{
    if (Keep)
        return;
    Elapsed += dt;
    if (Elapsed >= 12.0f)
        Hide();
}

GScreen* MakeOldGuiScreen(const char* name)
{
    if (!name)
        return nullptr;
    // Held until its page is read: an input error in the page (thrown by a test's handler) leaves
    // nothing behind.
    std::unique_ptr<GScreen> screen;
    if (strcasecmp(name, "Zoom") == 0)
        screen = std::make_unique<GZoomScreen>();
    else if (strcasecmp(name, "Brief") == 0)
        screen = std::make_unique<GBriefScreen>();
    else if (strcasecmp(name, "Bink") == 0)
        screen = std::make_unique<GBinkScreen>();
    else if (strcasecmp(name, "Movie") == 0)
        screen = std::make_unique<GMovieScreen>();
    else if (strcasecmp(name, "Starmap") == 0)
        return MakeStarmapScreen();
    else if (strcasecmp(name, "system") == 0)
        return MakeStrategyScreen();
    else if (strcasecmp(name, "Title") == 0) {
        auto title = std::make_unique<GTitleScreen>();
        return title->Init() ? title.release() : nullptr;
    }
    if (screen)
        screen->LoadPage();
    return screen.release();
}
