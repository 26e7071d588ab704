/*
 * Runs the widget tree: parents offer events to their children front to back, update and draw
 * them, and turn their relative rectangles into absolute ones. Dispatch walks the tree, and
 * HandleEvent filters by mask, visibility and open state before it picks a handler; GuiClickable
 * turns presses into clicks and notifies its listener. Focus, capture and drags go through
 * CurrentScreen, with focus and capture mirrored in the widget's flags. Handlers may delete
 * widgets, so code that calls out takes a watch first and leaves the members alone once Alive() is
 * false.
 */
#include "newgui/widget/gui_widget.h"

#include <cstring>
#include <vector>

#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"

namespace {

// The children from the front with their watches: handlers may delete widgets while the list is
// walked.
std::vector<std::pair<GuiWidget*, GuiWatch>> Snapshot(const GuiChildList* list)
{
    // A pointer in the copy may be used only while its watch is alive. Children added during the
    // walk are not visited.
    std::vector<std::pair<GuiWidget*, GuiWatch>> out;
    if (list)
        for (GuiWidget* w = list->mHead; w; w = w->mNext)
            out.emplace_back(w, w->Watch());
    return out;
}

}  // namespace

GuiWidget::GuiWidget(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
{
    Construct(name, parent, rect, listener);
}

// The parent doubles as the listener, so notifications go to it by default.
GuiWidget::GuiWidget(const char* name, GuiWidget* parent) { Construct(name, parent, GuiRect{0, 0, 50, 20}, parent); }

void GuiWidget::Construct(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
{
    mEventMask = 255;
    // Each animator gets the field it drives and this widget as listener; OnAnimValue tells them
    // apart by pointer.
    mRectAnim = new GuiRectAnimator(nullptr, &mRect, this);
    mColourAnim = new GuiColourAnimator(nullptr, &mColour, this);
    mValueAnim = new GuiFloatAnimator(nullptr, &mValue, this);
    mName.AssignCStr(name);
    mListener = listener;
    mRect = rect;
    mChildren = new GuiChildList(this);
    if (parent) {
        // Attach leads to OnParentLayout through SetParent, so mRect and mChildren must be set by
        // now.
        parent->mChildren->Attach(this);
    } else {
        mAbsRect = mRect;
    }
}

// The life token turns false in the base destructor, after this body, so watches still answer
// alive during the calls made here.
GuiWidget::~GuiWidget()
{
    delete mRectAnim;
    delete mColourAnim;
    delete mValueAnim;
    mRectAnim = nullptr;
    mColourAnim = nullptr;
    mValueAnim = nullptr;
    delete mChildren;
    mChildren = nullptr;
    // Looked up before Detach, which clears mParent and mOwnerList and so cuts the path to the
    // screen.
    GSBase* screen = FindScreen();
    if (mOwnerList)
        mOwnerList->Detach(this);
    if (screen)
        screen->ForgetWidget(this);
    // Focus, capture and hover go through the current screen, whichever screen holds the widget.
    if (CurrentScreen && CurrentScreen != screen)
        CurrentScreen->ForgetWidget(this);
}

GSBase* GuiWidget::FindScreen()
{
    GuiWidget* root = FindRoot();
    // None when the root is in no list or its list belongs to something other than a screen.
    return root->mOwnerList ? GuiCast<GSBase>(root->mOwnerList->mOwner) : nullptr;
}

GuiWidget* GuiWidget::FindRoot()
{
    GuiWidget* w = this;
    while (w->mParent)
        w = w->mParent;
    return w;
}

bool GuiWidget::HandleEvent(const GuiEvent& e)
{
    if (!AcceptsEvent(e))
        return false;
    mLastEvent = e;
    // A hidden widget still takes notifications while it is open, but no input.
    if (!IsVisible())
        return e.mType == GuiEvNotify && mOpenState == GuiOpen ? OnNotify(e.mSender, e.mNotifyId, e.mData) : false;
    if (mOpenState != GuiOpen)
        return false;
    switch (e.mType) {
    case GuiEvMouseMove: return OnMouseMove(e.Position(), e.mModifiers);
    case GuiEvPress:
        // Presses with other codes, such as a hot key, leave the focus alone.
        if (e.mCode == GuiButtonLeft || e.mCode == GuiButtonRight) {
            // The widget losing the focus may delete this one in its handler.
            const GuiWatch self = Watch();
            if (mFlags & GuiFlagFocusOnPress) {
                if (!(mFlags & GuiFlagFocus))
                    SetFocus();
            } else if (CurrentScreen) {
                CurrentScreen->SetFocus(nullptr);
            }
            // The press counts as taken although OnPress can no longer run, so Dispatch offers it
            // to nobody else.
            if (!self.Alive())
                return true;
        }
        return OnPress(e.Position(), e.mCode, e.mModifiers);
    case GuiEvRelease: return OnRelease(e.Position(), e.mCode, e.mModifiers);
    case GuiEvChar: return OnChar(e.mCode);
    case GuiEvDoubleClick: return OnDoubleClick(e.Position(), e.mCode, e.mModifiers);
    case GuiEvWheel: return OnWheel(e.mWheelKind, e.Position(), e.mModifiers);
    case GuiEvNotify: return OnNotify(e.mSender, e.mNotifyId, e.mData);
    default: return false;
    }
}

// The widget's own handler comes first, then the children from the front. Without toAll the first
// taker ends the walk and the answer is 1; with toAll the takers add up, so a widget and two of
// its leaf children give 3.
int GuiWidget::Dispatch(const GuiEvent& e, bool toAll)
{
    if (mOpenState != GuiOpen)
        return 0;
    if (!IsVisible() && e.mType != GuiEvNotify)
        return 0;
    int count = 0;
    const GuiWatch self = Watch();
    if (AcceptsEvent(e) && HandleEvent(e)) {
        count = 1;
        if (!toAll)
            return 1;
    }
    // mChildren is gone with the widget; count is a local and can still be answered.
    if (!self.Alive())
        return count;
    for (auto& [child, watch] : Snapshot(mChildren)) {
        if (!watch.Alive())
            continue;
        const int n = child->Dispatch(e, toAll);
        count += n;
        if (!toAll && n > 0)
            break;
        if (!self.Alive())
            break;
    }
    return count;
}

void GuiWidget::SetParent(GuiWidget* parent)
{
    if (parent == mParent)
        return;
    // Detach clears mParent and mOwnerList, so the next test attaches the widget to the new
    // parent's list.
    if (mParent && mOwnerList)
        mOwnerList->Detach(this);
    if (parent && !mOwnerList)
        parent->mChildren->Attach(this);  // sets mParent again through this operation
    mParent = parent;
    OnParentLayout();
}

// Advances the running animations, then calls OnUpdate once before the children (true) and once
// after them (false). The animations report through OnAnimValue, whose handlers may delete the
// widget, hence the test before each step.
void GuiWidget::Update(float dt)
{
    const GuiWatch self = Watch();
    if (mColourAnim->IsRunning())
        mColourAnim->Advance(dt);
    if (self.Alive() && mValueAnim->IsRunning())
        mValueAnim->Advance(dt);
    if (self.Alive() && mRectAnim->IsRunning())
        mRectAnim->Advance(dt);
    if (!self.Alive())
        return;
    OnUpdate(dt, true);
    if (!self.Alive())
        return;
    for (auto& [child, watch] : Snapshot(mChildren)) {
        if (!self.Alive())
            return;
        // Opening and closing children are updated too, so that their transitions can proceed.
        if (watch.Alive() && child->mOpenState != GuiClosed)
            child->Update(dt);
    }
    if (self.Alive())
        OnUpdate(dt, false);
}

// Resolves a dotted path one child name at a time: "frame.ok.left" goes to child "frame" as
// "ok.left", then to its child "ok" as "left". A part that names no child is passed to GetAnchor
// with the rest of the path; a path that ends at a child asks for that child's default anchor.
void GuiWidget::FindAnchor(const char* path, GuiPoint& out)
{
    if (!path || !path[0]) {
        GetAnchor(nullptr, out);
        return;
    }
    const char* dot = std::strchr(path, '.');
    char first[128] = {};
    const size_t len = dot ? size_t(dot - path) : std::strlen(path);
    // At most 127 bytes are copied, so the zero-filled buffer stays terminated; a longer name is
    // compared by its cut form.
    std::memcpy(first, path, len < 127 ? len : 127);
    if (GuiWidget* child = mChildren->FindByName(first)) {
        child->FindAnchor(dot ? dot + 1 : nullptr, out);
        return;
    }
    GetAnchor(path, out);
}

void GuiWidget::GetAnchor(const char*, GuiPoint& out)
{
    // The name is ignored here and the centre answered: a rectangle from (10, 20) to (50, 40)
    // gives (30, 30).
    out = {(mAbsRect.Left + mAbsRect.Right) * 0.5f, (mAbsRect.Top + mAbsRect.Bottom) * 0.5f};
}

void GuiWidget::Open(bool animate)
{
    // A closing widget may be opened again before its transition ends.
    if (mOpenState != GuiClosed && mOpenState != GuiClosing)
        return;
    mOpenState = animate && HasOpenTransition() ? GuiOpening : GuiOpen;
    OnOpenStateChanged();
}

void GuiWidget::Close(bool animate)
{
    if (mOpenState != GuiOpen && mOpenState != GuiOpening)
        return;
    // Set before the callbacks below, so they see the new state and a nested Close returns at the
    // test above.
    mOpenState = animate && HasCloseTransition() ? GuiClosing : GuiClosed;
    // A cancelled drag calls its source back, which may delete this widget.
    const GuiWatch self = Watch();
    CancelDrag();
    if (!self.Alive())
        return;
    if (mFlags & GuiFlagFocus) {
        if (CurrentScreen)
            CurrentScreen->SetFocus(nullptr);
        else
            LoseFocus();
    }
    if (!self.Alive())
        return;
    if (mFlags & GuiFlagCapture) {
        // Cleared before the screen is told, so a nested ReleaseCapture does nothing.
        mFlags &= ~GuiFlagCapture;
        if (CurrentScreen)
            CurrentScreen->SetCapture(nullptr);
        if (!self.Alive())
            return;
        OnFlagsChanged(GuiFlagCapture);
    }
    OnOpenStateChanged();
}

void GuiWidget::SetHotKey(uint32_t key, int modifierMask)
{
    // A widget outside a screen's tree registers nothing, so it must be attached before this call.
    if (GSBase* screen = FindScreen())
        screen->RegisterHotKey(key, modifierMask, this);
}

void GuiWidget::ClearHotKey()
{
    if (GSBase* screen = FindScreen())
        screen->UnregisterHotKeys(this);
}

void GuiWidget::Draw()
{
    // Pass 0 lies beneath the children and pass 1 on top of them.
    DrawSelf(0);
    if (mChildren->mHead) {
        const bool clip = mFlags & GuiFlagClip;
        GuiRect saved;
        if (clip) {
            saved = GuiRender::GetViewport();
            GuiRender::SetViewport(mAbsRect);
        }
        // Tail to head, so the front child is drawn last and covers the others, matching the order
        // in which Dispatch offers events.
        for (GuiWidget* w = mChildren->mTail; w; w = w->mPrev)
            if (w->mOpenState != GuiClosed)
                w->Draw();
        // The saved right and bottom edges go back one smaller: 800 is passed as 799.
        if (clip)
            GuiRender::SetViewport({saved.Left, saved.Top, saved.Right - 1, saved.Bottom - 1});
    }
    DrawSelf(1);
}

void GuiWidget::BeginDrag(uint32_t button, intptr_t payload, int mode, GuiCursor* image, intptr_t extra1,
                          intptr_t extra2)
{
    if (CurrentScreen)
        CurrentScreen->BeginDrag(button, this, payload, mode, image, extra1, extra2);
}

void GuiWidget::CancelDrag()
{
    // A drag started by another widget goes on.
    if (CurrentScreen && CurrentScreen->mDragSource == this)
        CurrentScreen->EndDrag();
}

bool GuiWidget::QueryDrag(GuiPoint, intptr_t&, int&, GuiCursor*&, intptr_t&, intptr_t&)
{
    return (mFlags & GuiFlagDraggable) != 0;
}

// Adds the parent's absolute corner and child offset to the own rectangle: parent left 100, offset
// 5 and own left 10 give 115. The children come last because their positions build on mAbsRect.
void GuiWidget::Layout()
{
    if (mParent) {
        const float dx = mParent->mChildOffset.X + mParent->mAbsRect.Left;
        const float dy = mParent->mChildOffset.Y + mParent->mAbsRect.Top;
        mAbsRect = RectOffset(mRect, {dx, dy});
    } else {
        mAbsRect = mRect;
    }
    mDirty = 1;
    for (GuiWidget* w = mChildren ? mChildren->mHead : nullptr; w; w = w->mNext)
        w->OnParentLayout();
}

void GuiWidget::OnAnimValue(GuiAnimator* animator)
{
    if (animator == mRectAnim) {
        // Runs before Layout, so a change it makes to mRect is laid out at once.
        OnRectAnimated();
        Layout();
    } else if (animator == mColourAnim) {
        // The handler gets the new colour and that of the previous report; the last one is
        // replaced only afterwards.
        OnColourAnimated(mColour, mLastColour);
        mLastColour = mColour;
    } else if (animator == mValueAnim) {
        OnValueAnimated(mValue, mLastValue);
        mLastValue = mValue;
    }
}

void GuiWidget::SetRect(const GuiRect& r)
{
    mRect = r;
    Layout();
}

void GuiWidget::SetPosition(GuiPoint p)
{
    RectMoveTo(mRect, p);
    Layout();
}

void GuiWidget::MoveBy(GuiPoint offset)
{
    RectMoveBy(mRect, offset.X, offset.Y);
    Layout();
}

void GuiWidget::SetSize(float width, float height)
{
    mRect.Right = mRect.Left + width;
    mRect.Bottom = mRect.Top + height;
    Layout();
}

void GuiWidget::SetChildOffset(GuiPoint offset)
{
    // The widget itself stays in place; only its children move.
    mChildOffset = offset;
    for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
        w->OnParentLayout();
}

void GuiWidget::BringToFront()
{
    GuiChildList* list = mOwnerList;
    if (!list)
        return;
    // With no neighbour given, Insert relinks the widget at the head, the front for both drawing
    // and events.
    list->Insert(this, nullptr);
    SetParent(list->mOwnerWidget);
}

void GuiWidget::SetVisible(bool visible)
{
    if (IsVisible() == visible)
        return;
    // Drag, focus and capture are given up while the visible flag is still set; each step may
    // delete the widget.
    if (!visible) {
        const GuiWatch self = Watch();
        CancelDrag();
        if (!self.Alive())
            return;
        if ((mFlags & GuiFlagFocus) && CurrentScreen)
            CurrentScreen->SetFocus(nullptr);
        if (!self.Alive())
            return;
        if (mFlags & GuiFlagCapture)
            ReleaseCapture();
        if (!self.Alive())
            return;
    }
    mFlags = visible ? mFlags | GuiFlagVisible : mFlags & ~GuiFlagVisible;
    mDirty = 1;
    OnFlagsChanged(GuiFlagVisible);
}

int GuiWidget::SetFlags(int value, int mask)
{
    const int old = mFlags;
    // Only bits in mask change: flags 5, value 2 and mask 3 give 4 | 2 = 6, and (5 ^ 2) & 3 = 3 is
    // reported as changed. OnFlagsChanged is called even when that is 0.
    mFlags = (mFlags & ~mask) | (value & mask);
    OnFlagsChanged((old ^ value) & mask);
    return mFlags;
}

void GuiWidget::SetClip(bool clip)
{
    const int old = mFlags;
    mFlags = clip ? mFlags | GuiFlagClip : mFlags & ~GuiFlagClip;
    OnFlagsChanged(old != mFlags ? GuiFlagClip : 0);
}

void GuiWidget::FinishTransition()
{
    // Settles the state without calling OnOpenStateChanged; other states stay as they are.
    if (mOpenState == GuiOpening)
        mOpenState = GuiOpen;
    else if (mOpenState == GuiClosing)
        mOpenState = GuiClosed;
}

// The screen's calls below may run other widgets' handlers (the former focus widget losing it, the
// hover widget changing), which may delete this widget: each checks that it still exists afterwards.

void GuiWidget::SetFocus()
{
    if (mFlags & GuiFlagFocus)
        return;
    // Set before the screen is called, so a nested SetFocus returns at once.
    mFlags |= GuiFlagFocus;
    const GuiWatch self = Watch();
    if (CurrentScreen)
        CurrentScreen->SetFocus(this);
    if (!self.Alive())
        return;
    mDirty = 1;
    OnFlagsChanged(GuiFlagFocus);
}

void GuiWidget::LoseFocus()
{
    // Changes only the widget's side; the screen's focus is not touched here.
    mFlags &= ~GuiFlagFocus;
    mDirty = 1;
    OnFlagsChanged(GuiFlagFocus);  // last: the handler may delete the widget
}

void GuiWidget::SetCapture()
{
    if (mFlags & GuiFlagCapture)
        return;
    mFlags |= GuiFlagCapture;
    const GuiWatch self = Watch();
    if (CurrentScreen)
        CurrentScreen->SetCapture(this);
    if (self.Alive())
        OnFlagsChanged(GuiFlagCapture);
}

void GuiWidget::ReleaseCapture()
{
    if (!(mFlags & GuiFlagCapture))
        return;
    mFlags &= ~GuiFlagCapture;
    const GuiWatch self = Watch();
    // Only the widget's own capture is ended; one that has passed to another widget stays.
    if (CurrentScreen && CurrentScreen->mCapture == this)
        CurrentScreen->SetCapture(nullptr);
    if (self.Alive())
        OnFlagsChanged(GuiFlagCapture);
}

bool GuiWidget::Notify(int id, intptr_t data, GuiEventTarget* target)
{
    // An explicit target replaces the listener for this one notification.
    GuiEventTarget* to = target ? target : mListener;
    if (!to)
        return false;
    GuiEvent e;
    e.InitNotify(this, id, data);
    // Nothing of the widget is used after this call, since the receiver may delete it.
    return to->HandleEvent(e);
}

void GuiWidget::SendMouseMove()
{
    GuiEvent e;
    // Without a current screen the position is (0, 0).
    const GuiPoint p = CurrentScreen ? CurrentScreen->RelativeMouse(this) : GuiPoint{};
    e.InitMouseMove(p, 0);
    HandleEvent(e);
}

void GuiWidget::RefreshTree()
{
    if (mDirty) {
        Refresh();
        // Cleared after Refresh, so a layout made inside it asks for no second refresh.
        mDirty = 0;
    }
    // Visited even when this widget is not dirty, as each child has its own flag.
    for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
        if (w->mOpenState != GuiClosed)
            w->RefreshTree();
}

// ---- clickable ----------------------------------------------------------------------------------------

GuiClickable::GuiClickable(int kind, const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
    : GuiWidget(name, parent, rect, listener), mKind(kind)
{ }

int GuiClickable::ComputeVisualState()
{
    if (!IsVisible())
        return 0;
    // Hidden is 0, plain 1, active 2, hovered 3, active and hovered 4.
    return IsActive() ? (mHovered ? 4 : 2) : (mHovered ? 3 : 1);
}

void GuiClickable::UpdateVisualState(bool reportAlways)
{
    const int old = mVisualState;
    mVisualState = ComputeVisualState();
    // The new state is stored before the report, so a handler reads the current one.
    if (reportAlways || old != mVisualState)
        OnVisualStateChanged(old, mVisualState);
}

void GuiClickable::Click()
{
    const GuiWatch self = Watch();
    if (mKind == KindToggle) {
        // Flipped before Notify, so the listener already sees the new state.
        mActive ^= 1;
        UpdateVisualState(true);
    }
    if (!self.Alive())
        return;
    Notify(GuiEv_Click, reinterpret_cast<intptr_t>(this));
    // The listener may have deleted the clickable (a close button closing its window).
    if (self.Alive())
        OnClick();
}

void GuiClickable::RightClick()
{
    const GuiWatch self = Watch();
    Notify(GuiEv_RightClick, reinterpret_cast<intptr_t>(this));
    if (self.Alive())
        OnRightClick();
}

void GuiClickable::SetHotKey(uint32_t key, int modifierMask)
{
    // Kept as one byte; 0 stands for no hot key in OnPress.
    mHotKey = uint8_t(key);
    mHotKeyMods = modifierMask;
    GuiWidget::SetHotKey(key, modifierMask);
}

void GuiClickable::ClearHotKey()
{
    mHotKey = 0;
    mHotKeyMods = 0;
    GuiWidget::ClearHotKey();
}

bool GuiClickable::OnMouseEnter()
{
    mHovered = 1;
    // An active clickable goes from 2 to 4 here.
    const int state = ComputeVisualState();
    if (state != mVisualState)
        OnVisualStateChanged(mVisualState, state);
    return true;
}

bool GuiClickable::OnMouseLeave()
{
    mHovered = 0;
    const int state = ComputeVisualState();
    if (state != mVisualState)
        OnVisualStateChanged(mVisualState, state);
    return true;
}

bool GuiClickable::OnPress(GuiPoint, uint32_t code, int modifiers)
{
    if (code == GuiButtonLeft) {
        Click();
        return true;
    }
    // Extra modifiers are allowed: mask 1 matches modifiers 3, as 1 & 3 is 1, but not modifiers 2.
    if (mHotKey && code == mHotKey && (mHotKeyMods & modifiers) == mHotKeyMods) {
        Click();
        return true;
    }
    if (code == GuiButtonRight) {
        RightClick();
        return true;
    }
    return false;
}

bool GuiClickable::OnDoubleClick(GuiPoint, uint32_t code, int)
{
    // A double-click acts as a further click, so it flips a toggle like a press.
    if (code == GuiButtonLeft) {
        Click();
        return true;
    }
    if (code == GuiButtonRight) {
        RightClick();
        return true;
    }
    return false;
}

void GuiClickable::OnUpdate(float, bool before)
{
    // Catches state changes that nothing has reported, once per update and before the children.
    if (before)
        UpdateVisualState(false);
}

void GuiClickable::OnFlagsChanged(int bits)
{
    // Showing or hiding is reported even when the stored state is already the computed one.
    if (bits & GuiFlagVisible)
        UpdateVisualState(true);
}
