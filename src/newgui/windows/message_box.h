#pragma once
// MessageBoxWnd: the modal message box every common screen owns ("MsgBox"). A translucent cover
// over the whole screen with a framed box in its middle that shows a marked-up text and one of four
// button sets; the chosen button's answer ends the game's modal loop (Game::EndModal). While it is
// open the box swallows every input except the presses that reach its buttons (and its scroll bar).
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class GSBase;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class MessageBoxWnd;

// Answer codes.
inline constexpr int MsgBoxOK = 1;
inline constexpr int MsgBoxCancel = 2;
inline constexpr int MsgBoxYes = 3;
inline constexpr int MsgBoxNo = 4;

// One button of the box ("MsgBoxBtn%i" with its answer code); a left press answers with its code.
class MessageBoxButton : public GuiWidget {
public:
    GUI_DECLARE_TYPE(MessageBoxButton, GuiWidget)
    MessageBoxButton(MessageBoxWnd* box, int answer, const char* captionId);
    ~MessageBoxButton() override;

    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    MessageBoxWnd* mBox = nullptr;
    int mAnswer = 0;
    String mLabel;
    uint8_t mHovered = 0;
    GuiQuadPair mLook;
    GuiQuads* mCaptionQuads = nullptr;
};

class MessageBoxWnd : public GuiWidget {
public:
    GUI_DECLARE_TYPE(MessageBoxWnd, GuiWidget)
    // Button sets: OK; OK and Cancel; Yes and No; Yes, No and Cancel.
    enum { SetOK = 0, SetOKCancel = 1, SetYesNo = 2, SetYesNoCancel = 3 };

    // Made closed, over the whole screen, attached to the screen's child list.
    explicit MessageBoxWnd(GSBase* screen);
    ~MessageBoxWnd() override;

    // Opens the box with the text (mark-up, "@" breaks lines) and button set, in front of the screen's
    // other widgets and with the keyboard focus.
    void Show(const char* text, int buttonSet);
    // Ends the game's modal loop with the answer and closes the box.
    void Finish(int answer);

    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    bool OnMouseMove(GuiPoint, int) override { return true; }
    bool OnRelease(GuiPoint, uint32_t, int) override { return true; }
    bool OnDoubleClick(GuiPoint, uint32_t, int) override { return true; }
    // The wheel scrolls a text taller than the box may show.
    bool OnWheel(int kind, GuiPoint delta, int mods) override;
    bool OnChar(uint32_t) override { return true; }
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSBase* mScreen = nullptr;
    MessageBoxButton* mButtons[4] = {};  // OK, Cancel, Yes, No
    String mText;
    int mButtonSet = 0;
    GuiQuads* mCover = nullptr;
    GuiQuadPair mBox;
    GuiQuadList* mTextBatches = nullptr;
    int mLastAnswer = 0;  // the answer of the last Finish (0 before any)
    // A text taller than the screen leaves room for is shown in part and scrolls (the wheel, the
    // arrow and page keys, Home and End, the scroll bar): the box and its buttons stay on the screen.
    GuiRect mTextRect;  // where the text is shown
    float mScrollRange = 0;  // how far the text scrolls (0: it is shown whole)
    float mScroll = 0;
    GuiScrollBar* mScrollBar = nullptr;
    uint8_t mSyncingBar = 0;  // Refresh sets the bar

private:
    void ScrollTo(float offset);
};

// The message box among the screen's top-level widgets, or null.
MessageBoxWnd* FindMessageBox(GSBase* screen);
