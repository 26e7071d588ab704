#pragma once
// IngameMenuWnd: the in-game menu every common screen owns ("IngameMenu"). It darkens the whole
// screen and shows a framed column of command buttons in its middle; it only presents the commands
// and hands the chosen one, as a text, to its screen's menu handler, which may also hide commands it
// does not offer (their buttons stay in place, dimmed, and take no clicks).
#include <vector>

#include "basic/core/string.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/widget/gui_widget.h"

class GSCommon;
class GuiQuadList;
class GuiQuads;
class IngameMenuWnd;

// Asks about and runs the in-game menu's commands.
class GuiMenuHandler {
public:
    virtual ~GuiMenuHandler() = default;
    virtual bool IsCommandAvailable(const char* command) = 0;
    virtual void OnMenuCommand(const char* command) = 0;
};

// One command of the menu ("IngameMenuBtn%i"); its click runs the command through the handler.
class IngameMenuButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(IngameMenuButton, GuiButton)
    IngameMenuButton(IngameMenuWnd* menu, int index, const GuiRect& rect, const char* captionId);
    void InitStates() override;
    void OnClick() override;

    IngameMenuWnd* mMenu = nullptr;
    int mIndex = 0;
    String mCaptionId;
};

class IngameMenuWnd : public GuiWidget {
public:
    GUI_DECLARE_TYPE(IngameMenuWnd, GuiWidget)

    // The command table: pairs of (caption text id, command) ended by a null entry. The window is
    // made closed over the whole screen and attached to the screen's child list.
    IngameMenuWnd(GSCommon* screen, const char* const* table, GuiMenuHandler* handler);
    ~IngameMenuWnd() override;

    // Shows the commands the handler offers, opens the window in front with the keyboard focus.
    void Show();
    // Closes the open window and lets the screen restore its mission dialog.
    void Resume();

    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    void DrawSelf(int layer) override;

    GSCommon* mScreen = nullptr;
    GuiMenuHandler* mHandler = nullptr;
    std::vector<String> mCommands;
    std::vector<IngameMenuButton*> mButtons;
    int mCount = 0;
    GuiRect mFrameBox;
    GuiQuads* mOverlay = nullptr;
    GuiQuadList* mFrame = nullptr;
};

// The common screen's command table.
extern const char* const IngameMenuCommands[];
