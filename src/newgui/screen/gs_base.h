#pragma once
// GSBase: the base of every screen of the new GUI. A screen owns the top-level widgets of one view;
// the current screen (CurrentScreen) receives the input events the game translates, is updated once
// per frame and drawn over the 3-D view. The screen decides which widget gets each event (the widget
// under the pointer, a widget that captured the mouse, the focus widget, a hot-key widget), runs drag
// and drop between widgets, draws the cursor and drag images, times tooltips, and lays out, updates
// and draws its widget tree.
#include <cstdint>
#include <vector>

#include "basic/core/string.h"
#include "newgui/anim/gui_geometry.h"
#include "newgui/input/gui_event.h"
#include "newgui/widget/gui_object.h"
#include "newgui/widget/gui_widget.h"

class GSGameScreen;
class GuiQuads;
struct GuiCursor;

// Activation states.
enum GSState { GSInactive = 0, GSActive = 1, GSOpening = 2, GSClosing = 3 };

struct GuiHotKey {
    uint8_t Key = 0;
    int Mask = 0;
    GuiWidget* Widget = nullptr;
};

struct DialogInstance;

class GSBase : public GuiEventTarget {
public:
    GUI_DECLARE_TYPE(GSBase, GuiEventTarget)

    GSBase(GuiEventQueue* queue, const char* name);
    ~GSBase() override;

    // ---- the virtual operations ---------------------------------------------------------------------
    bool HandleEvent(const GuiEvent& e) override;
    int Dispatch(const GuiEvent& e, bool toAll) override;
    virtual void Activate(bool animate);
    virtual void Deactivate(bool animate);
    virtual void FindAnchor(const char* path, GuiPoint& out);
    // Shows the mission dialog in the current screen's dialog window (a common screen is made for it
    // when there is no current screen) and remembers it as CurrentMissionDialog.
    static void ShowDialog(const DialogInstance* dialog);
    virtual void GetAnchor(const char* name, GuiPoint& out);
    virtual void DrawTooltip() { }
    virtual void LayoutTooltip(GuiWidget*, const String&, GuiPoint) { }
    virtual bool OnMouseMove(GuiPoint, int) { return false; }
    virtual bool OnPress(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnRelease(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnChar(uint32_t) { return false; }
    virtual bool OnDoubleClick(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnWheel(int, GuiPoint, int) { return false; }
    virtual bool OnNotify(GuiObject*, int, intptr_t) { return false; }
    // A word the player typed with the hidden key capture (the network screens take "IP"); false when
    // the screen has no use for it.
    virtual bool OnTextCommand(const char*) { return false; }
    // Called with before = true ahead of the widgets' update and false after it.
    virtual void OnUpdate(float, bool) { }
    // Layer 0 before the widgets, 1 after them, 2 after the cursor and tooltip.
    virtual void Draw(int) { }
    // True before the GUI rendering begins, false after it ended.
    virtual void DrawPass(bool) { }
    // Runs once before the next frame after mNeedsLayout was set.
    virtual void Layout() { }
    virtual bool HasOpeningTransition() { return false; }
    virtual bool HasClosingTransition() { return false; }
    virtual void TooltipText(GuiWidget* w, GuiPoint p, String& out);
    virtual void JoinTooltip(const String& caption, const String& tooltip, String& out);
    virtual bool RouteMouseMove();
    virtual bool RoutePress();
    virtual bool RouteRelease();
    virtual bool RouteChar();
    virtual bool RouteDoubleClick();
    virtual bool RouteWheel();

    // ---- entry points of the game -------------------------------------------------------------------
    // The screen as the game object drives it (game/app/game_screen.h).
    GSGameScreen* GameView() { return mGameView; }
    // Takes one event from the queue and handles it; false when there was none.
    bool ProcessEvent();
    void Update(float dt);

    // ---- cursor and pointer -------------------------------------------------------------------------
    void SetCursor(int number);
    void ShowCursor() { mCursorShown = 1; }
    void HideCursor() { mCursorShown = 0; }
    void SetMousePos(GuiPoint p);
    void ReleaseMouse();
    void RefreshHover();
    void UpdateHover();

    // ---- widget references --------------------------------------------------------------------------
    void SetCapture(GuiWidget* w);
    void SetFocus(GuiWidget* w);
    void RegisterHotKey(uint32_t key, int mask, GuiWidget* w);
    void UnregisterHotKeys(GuiWidget* w);
    GuiWidget* FindHotKey(uint32_t key, int modifiers) const;
    // Drops every reference the screen holds to the widget (it is being destroyed).
    void ForgetWidget(GuiWidget* w);

    // ---- drag and drop ------------------------------------------------------------------------------
    void BeginDrag(uint32_t button, GuiWidget* source, intptr_t payload, int mode, GuiCursor* image, intptr_t extra1,
                   intptr_t extra2);
    void Drop();
    void EndDrag();

    // ---- tooltips and tree --------------------------------------------------------------------------
    // 0 off; 1 the widget's text; any other value text and tooltip joined.
    void SetTooltipMode(int level);
    bool TooltipDue() const;
    GuiWidget* FindWidgetAt();
    // The widget that would take the pointer at the point, input on or off (nullptr: none, the screen's
    // own area).
    GuiWidget* WidgetAt(GuiPoint p);
    // The pointer relative to the widget's absolute top-left.
    GuiPoint RelativeMouse(const GuiWidget* w) const;

    // ---- the frame (DrawCurrentScreen) --------------------------------------------------------------
    void PrepareFrame();
    void DrawAll();
    void DrawOverlay();

    String mName;
    uint8_t mNeedsLayout = 1;
    GuiEventQueue* mQueue = nullptr;
    GuiChildList* mChildren = nullptr;
    GuiEvent mLastEvent;
    int mWidth = 0, mHeight = 0;
    int mState = GSInactive;
    uint8_t mInputOn = 1;
    uint8_t mWidgetInput = 1;
    int mCursor = -1;
    uint8_t mCursorShown = 0;
    GuiPoint mMouse, mPrevMouse;
    uint8_t mFreezeMouse = 0;
    GuiWidget* mCapture = nullptr;
    GuiWidget* mHover = nullptr;
    uint8_t mLeftDown = 0;
    GuiPoint mLeftPos;
    GuiWidget* mLeftTarget = nullptr;
    uint8_t mRightDown = 0;
    GuiPoint mRightPos;
    GuiWidget* mRightTarget = nullptr;
    GuiQuads* mCursorQuads = nullptr;
    GuiQuads* mDragQuads = nullptr;
    GuiQuads* mDropQuads = nullptr;
    GuiWidget* mDragSource = nullptr;
    intptr_t mDragPayload = 0;
    uint32_t mDragButton = 0;
    GuiCursor* mDragImage = nullptr;
    GuiCursor* mAcceptImage = nullptr;
    int mDragMode = 1;
    uint8_t mDropAccepted = 0;
    int mHoverCursor = -1;
    uint8_t mTooltipsOn = 1;
    int mTooltipMode = 0;
    String mTooltipText;
    float mHoverTime = 0;
    float mTooltipDelay = 0.9f;
    float mTooltipEnd = 16.5f;
    uint8_t mTooltipActive = 0;
    GuiWidget* mFocus = nullptr;
    std::vector<GuiHotKey> mHotKeys;  // newest first
    GSGameScreen* mGameView = nullptr;  // owned

private:
    void CreateOverlayQuads();
    bool TryDragStart(uint8_t down, GuiWidget*& target, GuiPoint pos, uint32_t button);
    void ClearDrag();
};

// The screen that gets input and frames, none at start.
extern GSBase* CurrentScreen;

// The game's per-frame calls: update and draw the current screen (nothing without one).
void UpdateCurrentScreen(float dt);
void DrawCurrentScreen();
