#pragma once
// GuiWidget: every element of the new GUI. A rectangle in a tree of widgets (relative to its parent,
// with its absolute rectangle in screen pixels) that receives input events, notifies a listener,
// lays itself out, updates once per frame, draws its own batches and owns its children (GuiChildList).
// The children list's front is the topmost child: events and hit tests go front to back, drawing back
// to front. Deleting a widget deletes its subtree and makes its screen forget it.
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/anim/gui_animator.h"
#include "newgui/anim/gui_geometry.h"
#include "newgui/input/gui_event.h"
#include "newgui/widget/gui_object.h"

class GSBase;
class GuiWidget;
struct GuiCursor;

// Flag bits of mFlags.
inline constexpr int GuiFlagVisible = 0x01;  // takes pointer and key events (a hidden widget is still drawn)
inline constexpr int GuiFlagClip = 0x02;  // children drawn with the viewport set to the widget
inline constexpr int GuiFlagFocusOnPress = 0x04;  // a button press gives it the keyboard focus
inline constexpr int GuiFlagFocus = 0x08;  // has the keyboard focus
inline constexpr int GuiFlagCapture = 0x20;  // has captured the mouse
inline constexpr int GuiFlagDraggable = 0x80;  // may be dragged (the base QueryDrag's answer)

// Open states.
enum GuiOpenState { GuiClosed = 0, GuiOpen = 1, GuiOpening = 2, GuiClosing = 3 };

class GuiChildList {
public:
    // owner: a widget or a screen.
    explicit GuiChildList(GuiEventTarget* owner);
    virtual ~GuiChildList() { DeleteAll(); }
    GuiChildList(const GuiChildList&) = delete;
    GuiChildList& operator=(const GuiChildList&) = delete;

    // Detaches the widget from its old list, appends it at the back and sets its parent to the
    // owner widget (none for a screen's list).
    void Attach(GuiWidget* w);
    // The same, inserted right behind `after`, or at the front without one.
    void Insert(GuiWidget* w, GuiWidget* after);
    void Detach(GuiWidget* w);
    // The first child from the front whose name equals the name ignoring case.
    GuiWidget* FindByName(const char* name) const;
    void DeleteAll();

    GuiWidget* mHead = nullptr;  // front
    GuiWidget* mTail = nullptr;  // back
    GuiWidget* mOwnerWidget = nullptr;
    GuiEventTarget* mOwner = nullptr;
    int mCount = 0;
};

class GuiWidget : public GuiEventTarget {
public:
    GUI_DECLARE_TYPE(GuiWidget, GuiEventTarget)

    // With a parent the widget is attached to its children (and laid out); without one its absolute
    // rectangle is its rectangle.
    GuiWidget(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    // The rectangle (0, 0, 50, 20), the parent as listener.
    GuiWidget(const char* name, GuiWidget* parent);
    ~GuiWidget() override;

    // ---- the virtual operations ---------------------------------------------------------------------
    bool HandleEvent(const GuiEvent& e) override;
    int Dispatch(const GuiEvent& e, bool toAll) override;
    virtual void SetParent(GuiWidget* parent);
    virtual void Update(float dt);
    // Resolves a dotted path of child names to the anchor point of the widget it names.
    virtual void FindAnchor(const char* path, GuiPoint& out);
    virtual void GetAnchor(const char* name, GuiPoint& out);
    virtual void GetText(GuiPoint p, String& out) { out.Assign(mCaption); }
    virtual void GetTooltip(GuiPoint p, String& out) { out.Assign(mTooltip); }
    virtual bool HitTest(GuiPoint p) { return RectContains(mAbsRect, p); }
    virtual void Open(bool animate);
    virtual bool HasOpenTransition() { return false; }
    virtual void Close(bool animate);
    virtual bool HasCloseTransition() { return false; }
    virtual void Relayout() { Layout(); }
    virtual void SetHotKey(uint32_t key, int modifierMask);
    virtual void ClearHotKey();
    virtual bool OnMouseEnter() { return false; }
    virtual bool OnMouseMove(GuiPoint, int) { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnPress(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnRelease(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnChar(uint32_t) { return false; }
    virtual bool OnDoubleClick(GuiPoint, uint32_t, int) { return false; }
    virtual bool OnWheel(int, GuiPoint, int) { return false; }
    virtual bool OnNotify(GuiObject*, int, intptr_t) { return false; }
    virtual void SetListener(GuiEventTarget* listener) { mListener = listener; }
    // Called with before = true ahead of the children's update and false after it.
    virtual void OnUpdate(float, bool) { }
    virtual void Draw();
    // Layer 0 before the children, 1 after them.
    virtual void DrawSelf(int) { }
    virtual void BeginDrag(uint32_t button, intptr_t payload, int mode, GuiCursor* image, intptr_t extra1,
                           intptr_t extra2);
    virtual void CancelDrag();
    virtual bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                           intptr_t& extra2);
    virtual bool AcceptDrop(GuiWidget*, intptr_t, GuiPoint, GuiCursor*&) { return false; }
    virtual void Drop(GuiWidget*, intptr_t, GuiPoint) { }
    virtual void OnDropped(GuiWidget*) { }
    virtual void OnDragCancelled() { }
    // Drag mode 2: the source draws the drag (phase 0 at the pointer, 1 accepted, 2 refused).
    virtual void DrawDrag(int, intptr_t, GuiWidget*, bool) { }
    virtual void UpdateDrag(GuiPoint, intptr_t, GuiWidget*, bool) { }
    virtual void OnRectAnimated() { }
    virtual void OnColourAnimated(uint32_t, uint32_t) { }
    virtual void OnValueAnimated(float, float) { }
    virtual void OnFlagsChanged(int) { }
    virtual void OnOpenStateChanged() { }
    virtual void OnParentLayout() { Layout(); }
    virtual void Layout();
    // Rebuilds the widget's batches (derived widgets) and clears mDirty.
    virtual void Refresh() { mDirty = 0; }

    void OnAnimValue(GuiAnimator* animator) override;

    // ---- geometry (each ends with Layout) -----------------------------------------------------------
    void SetRect(const GuiRect& r);
    void SetPosition(GuiPoint p);
    void MoveBy(GuiPoint offset);
    void SetSize(float width, float height);
    void SetChildOffset(GuiPoint offset);

    // ---- tree ---------------------------------------------------------------------------------------
    void BringToFront();
    GuiWidget* FindRoot();
    // The screen holding the widget's tree (the owner of its root's list), or none.
    GSBase* FindScreen();

    // ---- state --------------------------------------------------------------------------------------
    void SetVisible(bool visible);
    bool IsVisible() const { return (mFlags & GuiFlagVisible) != 0; }
    int SetFlags(int value, int mask);
    void SetClip(bool clip);
    void FinishTransition();
    // Focus and capture go through the current screen.
    void SetFocus();
    void LoseFocus();
    void SetCapture();
    void ReleaseCapture();
    bool Notify(int id, intptr_t data, GuiEventTarget* target = nullptr);
    void SendMouseMove();
    void RefreshTree();
    void MarkDirty() { mDirty = 1; }

    String mCaption, mTooltip;
    GuiRectAnimator* mRectAnim = nullptr;
    GuiColourAnimator* mColourAnim = nullptr;
    GuiFloatAnimator* mValueAnim = nullptr;
    GuiEvent mLastEvent;
    uint8_t mDirty = 1;
    int mHoverCursor = -1;
    int mDragCursor = -1;
    uint32_t mColour = 0xFFFFFFFF, mLastColour = 0xFFFFFFFF;
    float mValue = 0, mLastValue = 0;
    String mName;
    GuiWidget* mParent = nullptr;
    GuiWidget* mNext = nullptr;  // towards the back
    GuiWidget* mPrev = nullptr;  // towards the front
    GuiChildList* mOwnerList = nullptr;
    GuiChildList* mChildren = nullptr;
    GuiEventTarget* mListener = nullptr;
    GuiRect mRect;
    GuiRect mAbsRect;
    GuiPoint mChildOffset;
    int mFlags = GuiFlagVisible;
    int mOpenState = GuiOpen;

private:
    void Construct(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
};

// The clickable widget every button derives from: a press of the left button (or its hot key)
// clicks, the right button right-clicks; toggles flip mActive on each click. Visual states: 0 hidden,
// 1 normal, 2 active, 3 hovered, 4 active and hovered.
class GuiClickable : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiClickable, GuiWidget)

    static constexpr int KindToggle = 1;

    GuiClickable(int kind, const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);

    void SetHotKey(uint32_t key, int modifierMask) override;
    void ClearHotKey() override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    void OnUpdate(float dt, bool before) override;
    void OnFlagsChanged(int bits) override;

    virtual void OnClick() { }
    virtual void OnRightClick() { }
    virtual void OnVisualStateChanged(int, int) { }
    virtual bool IsActive() { return mActive != 0; }

    bool IsHovered() const { return IsVisible() && mHovered; }
    int ComputeVisualState();
    // A click as a press of the left button gives it.
    void Click();
    void RightClick();

    int mKind = 0;
    uint8_t mActive = 0;
    uint8_t mHovered = 0;
    int mVisualState = 1;
    uint8_t mHotKey = 0;
    int mHotKeyMods = 0;

private:
    void UpdateVisualState(bool reportAlways);
};
