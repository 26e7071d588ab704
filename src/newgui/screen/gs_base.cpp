/*
 * Routes input events to widgets, runs drag and drop, and updates and draws the current screen's
 * widget tree. An event enters through ProcessEvent or Dispatch, is stored in mLastEvent, goes to
 * a Route method that picks a widget, and falls back to the screen's own handler if no widget
 * takes it. UpdateHover is the hub: it keeps mHover, the drop answer and the tooltip state, which
 * the routing and drawing code then read. Handlers may destroy widgets or the screen itself, so a
 * GuiWatch is taken before many such calls and tested after them. In a frame PrepareFrame must
 * fill the batches before they are uploaded and drawn.
 */
#include "newgui/screen/gs_base.h"

#include <cstring>

#include "basic/core/text.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gui_cursor.h"
#include "newgui/screen/gui_screens.h"

// Not an owning pointer: Activate sets it, Deactivate and the destructor clear it. Activating a
// second screen replaces the pointer without deactivating the first.
GSBase* CurrentScreen = nullptr;

GSBase::GSBase(GuiEventQueue* queue, const char* name) : mQueue(queue)
{
    mEventMask = 0x4F;
    mName.AssignCStr(name);
    mChildren = new GuiChildList(this);
    const GuiPoint size = GuiRender::GetScreenSize();
    mWidth = int(size.X);
    mHeight = int(size.Y);
    CreateOverlayQuads();
    mGameView = new GSGameScreen(this);
}

GSBase::~GSBase()
{
    delete mChildren;
    mChildren = nullptr;
    delete mCursorQuads;
    delete mDragQuads;
    delete mDropQuads;
    delete mGameView;
    // Only a screen that is still current clears the pointer, so deleting an old screen leaves its
    // successor in place.
    if (CurrentScreen == this)
        CurrentScreen = nullptr;
}

void GSBase::CreateOverlayQuads()
{
    // The 10 by 10 quads are only a starting shape; PutCursorQuad replaces rectangle, colour and
    // texture when there is an image to show.
    for (GuiQuads** q : {&mCursorQuads, &mDragQuads, &mDropQuads}) {
        *q = new GuiQuads(true, 4, GuiTriFan);
        (*q)->SetQuad(GuiRect{0, 0, 10, 10}, 0xFFFFFFFF, nullptr);
        (*q)->mMode = 0x51;
    }
}

// ---- activation ---------------------------------------------------------------------------------------

void GSBase::Activate(bool animate)
{
    // A closing screen may be activated again; for one already active or opening the call does
    // nothing.
    if (mState != GSInactive && mState != GSClosing)
        return;
    mWidgetInput = 1;
    // Dispatch delivers only in GSActive, so a screen left in GSOpening gets nothing through it
    // yet.
    mState = animate && HasOpeningTransition() ? GSOpening : GSActive;
    CurrentScreen = this;
}

void GSBase::Deactivate(bool animate)
{
    if (mState != GSActive && mState != GSOpening)
        return;
    // CurrentScreen is cleared below even when the state becomes GSClosing, so the per-frame calls
    // stop reaching this screen at once.
    mState = animate && HasClosingTransition() ? GSClosing : GSInactive;
    if (CurrentScreen == this)
        CurrentScreen = nullptr;
}

// ---- events -------------------------------------------------------------------------------------------

bool GSBase::ProcessEvent()
{
    GuiEvent e;
    if (!mQueue || !mQueue->Pop(e))
        return false;
    // The result is the handler's, so false can also mean that an event was taken from the queue
    // and nobody wanted it.
    return HandleEvent(e);
}

bool GSBase::HandleEvent(const GuiEvent& e)
{
    // The Route methods take no argument and read mLastEvent, so it must be stored before any of
    // them runs.
    mLastEvent = e;
    // Routing can run widget code that destroys this screen. Each fallback below therefore tests
    // the watch before it makes a virtual call on the screen.
    const GuiWatch self = Watch();
    switch (e.mType) {
    case GuiEvMouseMove:
        if (RouteMouseMove())
            return true;
        return self.Alive() && OnMouseMove(mMouse, e.mModifiers);
    case GuiEvPress:
        if (RoutePress())
            return true;
        return self.Alive() && OnPress(mMouse, e.mCode, e.mModifiers);
    case GuiEvRelease:
        if (RouteRelease())
            return true;
        return self.Alive() && OnRelease(mMouse, e.mCode, e.mModifiers);
    case GuiEvChar:
        if (RouteChar())
            return true;
        return self.Alive() && OnChar(e.mCode);
    case GuiEvDoubleClick:
        if (RouteDoubleClick())
            return true;
        return self.Alive() && OnDoubleClick(e.Position(), e.mCode, e.mModifiers);
    case GuiEvWheel:
        if (RouteWheel())
            return true;
        return self.Alive() && OnWheel(e.mWheelKind, e.Position(), e.mModifiers);
    case GuiEvNotify: return OnNotify(e.mSender, e.mNotifyId, e.mData);
    default: return false;
    }
}

// Offers the event to the screen first and then to its top-level widgets, and returns how many
// handled it. Without toAll it stops at the first taker. With toAll, a screen that handles it and
// two widgets that return 1 and 2 give 4.
int GSBase::Dispatch(const GuiEvent& e, bool toAll)
{
    if (mState != GSActive)
        return 0;
    // Notifications still pass while input is switched off.
    if (!mInputOn && e.mType != GuiEvNotify)
        return 0;
    const GuiWatch self = Watch();
    int count = 0;
    if (AcceptsEvent(e) && HandleEvent(e)) {
        count = 1;
        if (!toAll)
            return 1;
    }
    // The list is copied first because a handler may unlink or destroy widgets, which would break
    // a walk along mNext. Widgets added meanwhile do not get this event.
    std::vector<std::pair<GuiWidget*, GuiWatch>> widgets;
    if (self.Alive())
        for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
            widgets.emplace_back(w, w->Watch());
    for (auto& [w, watch] : widgets) {
        if (!self.Alive())
            break;
        if (!watch.Alive())
            continue;
        const int n = w->Dispatch(e, toAll);
        count += n;
        if (!toAll && n > 0)
            break;
    }
    return count;
}

// With the pointer at (120, 80) and a widget whose top-left is (100, 50) the result is (20, 30). A
// null widget gives the screen position.
GuiPoint GSBase::RelativeMouse(const GuiWidget* w) const
{
    return w ? GuiPoint{mMouse.X - w->mAbsRect.Left, mMouse.Y - w->mAbsRect.Top} : mMouse;
}

// Starts a drag once the pointer is at least 5 away from where the button went down. True means
// only that the widget was asked, not that it agreed; RouteMouseMove looks at mDragSource to learn
// whether a drag began.
bool GSBase::TryDragStart(uint8_t down, GuiWidget*& target, GuiPoint pos, uint32_t button)
{
    if (!down || !target || !target->IsVisible() || PointDistance(pos, mMouse) < 5.0f)
        return false;
    GuiWidget* source = target;
    // The target is a reference to mLeftTarget or mRightTarget, so clearing it keeps later moves
    // from asking again until the next press.
    target = nullptr;  // a press gets one attempt
    intptr_t payload = 0, extra1 = 0, extra2 = 0;
    int mode = 1;
    GuiCursor* image = nullptr;
    const GuiWatch watch = source->Watch();
    if (source->QueryDrag(RelativeMouse(source), payload, mode, image, extra1, extra2) && watch.Alive())
        source->BeginDrag(button, payload, mode, image, extra1, extra2);
    return true;
}

bool GSBase::RouteMouseMove()
{
    mMouse = mLastEvent.Position();
    const GuiWatch self = Watch();
    if (!mDragSource && mWidgetInput) {
        TryDragStart(mLeftDown, mLeftTarget, mLeftPos, GuiButtonLeft);
        if (!self.Alive())
            return true;
        // The right button gets its chance only when the left one did not start a drag, so one
        // move cannot start two.
        if (!mDragSource)
            TryDragStart(mRightDown, mRightTarget, mRightPos, GuiButtonRight);
        if (!self.Alive())
            return true;
    }
    UpdateHover();
    // False over the screen's bare area lets HandleEvent go on to OnMouseMove.
    return self.Alive() ? mHover != nullptr : true;
}

bool GSBase::RoutePress()
{
    GuiEvent e = mLastEvent;
    e.mX = mMouse.X;
    e.mY = mMouse.Y;
    const uint32_t code = e.mCode;
    if (code == GuiButtonLeft || code == GuiButtonRight) {
        // A capturing widget gets the press even when the pointer is elsewhere. The target is also
        // remembered with the position, as the possible source of a drag.
        GuiWidget* target = mCapture ? mCapture : mHover;
        if (code == GuiButtonLeft) {
            mLeftDown = 1;
            mLeftTarget = target;
            mLeftPos = mMouse;
        } else {
            mRightDown = 1;
            mRightTarget = target;
            mRightPos = mMouse;
        }
        if (target) {
            const GuiPoint p = RelativeMouse(target);
            e.mX = p.X;
            e.mY = p.Y;
            target->HandleEvent(e);
            // The widget's own answer is ignored: a click on a widget never falls through to the
            // screen's OnPress.
            return true;
        }
        if (mFocus) {
            GuiWidget* focus = mFocus;
            // A click on bare screen area takes the focus away. The field is cleared before the
            // call, so LoseFocus already finds no focus set.
            mFocus = nullptr;
            focus->LoseFocus();
        }
        return false;
    }
    if (!mWidgetInput)
        return false;
    // Codes other than the two mouse buttons go to a matching hot key first, so it wins over the
    // focus widget even if it then declines the event.
    if (GuiWidget* h = FindHotKey(code, mLastEvent.mModifiers))
        return h->HandleEvent(mLastEvent);
    if (mFocus)
        return mFocus->HandleEvent(mLastEvent);
    return false;
}

bool GSBase::RouteRelease()
{
    GuiEvent e = mLastEvent;
    e.mX = mMouse.X;
    e.mY = mMouse.Y;
    const uint32_t code = e.mCode;
    // Releasing the button that carries the drag ends it here, and no widget sees an ordinary
    // release event.
    if (mDragSource && code == mDragButton) {
        Drop();
        return true;
    }
    if (code == GuiButtonLeft || code == GuiButtonRight) {
        if (code == GuiButtonLeft) {
            mLeftDown = 0;
            mLeftTarget = nullptr;
        } else {
            mRightDown = 0;
            mRightTarget = nullptr;
        }
        // The release goes to the widget under the pointer now, not to the one that was pressed. A
        // widget that needs both must capture the mouse.
        GuiWidget* target = mCapture ? mCapture : mHover;
        if (!target)
            return false;
        const GuiPoint p = RelativeMouse(target);
        e.mX = p.X;
        e.mY = p.Y;
        target->HandleEvent(e);
        return true;
    }
    if (!mWidgetInput)
        return false;
    if (GuiWidget* h = FindHotKey(code, mLastEvent.mModifiers))
        return h->HandleEvent(mLastEvent);
    // The focus widget is not tried for key releases, unlike presses.
    return false;
}

bool GSBase::RouteChar()
{
    if (mFocus && mWidgetInput)
        return mFocus->HandleEvent(mLastEvent);
    return false;
}

bool GSBase::RouteDoubleClick()
{
    if (!mHover)
        return false;
    GuiEvent e = mLastEvent;
    const GuiPoint p = RelativeMouse(mHover);
    e.mX = p.X;
    e.mY = p.Y;
    // Here the widget's answer counts, so a double click it refuses still reaches the screen.
    return mHover->HandleEvent(e);
}

bool GSBase::RouteWheel()
{
    if (!mHover)
        return false;
    // The wheel event is passed on unchanged, with its position in screen coordinates rather than
    // relative to the widget.
    return mHover->HandleEvent(mLastEvent);
}

// ---- hover --------------------------------------------------------------------------------------------

GuiWidget* GSBase::FindWidgetAt()
{
    if (!mInputOn || !mWidgetInput)
        return nullptr;
    return WidgetAt(mMouse);
}

// Walks the tree depth first without recursion, front to back. Children are tried before their
// parent: for A with children a1 and a2, followed by B, the order is a1, a2, A, B. A widget that
// is not open, or whose rectangle misses the point, is skipped with its whole subtree, so a child
// reaching outside its parent is not found there.
GuiWidget* GSBase::WidgetAt(GuiPoint p)
{
    GuiWidget* w = mChildren->mHead;
    while (w) {
        if (w->mOpenState == GuiOpen && RectContains(w->mAbsRect, p)) {
            if (w->mChildren->mHead) {
                w = w->mChildren->mHead;
                continue;
            }
            if (w->HitTest(p))
                return w;
        }
        // On to the next sibling towards the back; at the end, climb to the parent.
        while (w && !w->mNext) {
            // All children have failed, so the parent is tested itself; a null parent means that
            // the top level is exhausted.
            w = w->mParent;
            if (!w)
                return nullptr;
            if (w->HitTest(p))
                return w;
        }
        if (w)
            w = w->mNext;
    }
    return nullptr;
}

void GSBase::UpdateHover()
{
    // A frozen pointer goes back to its last position, which also undoes what SetMousePos or a
    // move event just stored.
    if (mFreezeMouse)
        mMouse = mPrevMouse;
    else
        RectClampPoint(GuiRect{0, 0, float(mWidth), float(mHeight)}, mMouse);
    const bool moved = mMouse.X != mPrevMouse.X || mMouse.Y != mPrevMouse.Y;
    mPrevMouse = mMouse;
    // -1 means that no widget asks for a cursor, and PrepareFrame then uses mCursor.
    mHoverCursor = -1;
    // While the cursor is hidden the hover widget stays as it was, and no enter or leave calls are
    // made.
    if (!mCursorShown)
        return;
    const GuiWatch self = Watch();
    GuiWidget* target = mCapture ? mCapture : FindWidgetAt();
    bool changed = false;
    if (target != mHover) {
        GuiWidget* old = mHover;
        // Watched before the old widget is told to leave, because that call may destroy the new
        // target.
        const GuiWatch targetWatch = target ? target->Watch() : GuiWatch();
        mHover = nullptr;
        if (old)
            old->OnMouseLeave();
        if (!self.Alive())
            return;
        if (target && targetWatch.Alive()) {
            target->OnMouseEnter();
            if (!self.Alive())
                return;
            // mHover is null during OnMouseEnter, so ForgetWidget could not have cleared it; the
            // watch decides whether the target may be stored.
            mHover = targetWatch.Alive() ? target : nullptr;
        }
        changed = true;
    }
    if (mHover) {
        GuiWidget* hover = mHover;
        const GuiWatch hoverWatch = hover->Watch();
        const GuiPoint p = RelativeMouse(hover);
        // Update runs this method each frame, so the test keeps a still pointer from producing
        // move calls.
        if (moved || changed)
            hover->OnMouseMove(p, mQueue ? mQueue->GetModifiers() : 0);
        if (!self.Alive() || !hoverWatch.Alive())
            return;
        if (mDragSource) {
            mAcceptImage = nullptr;
            // The answer is renewed on each pass and kept for Drop, which does not ask again.
            mDropAccepted = hover->AcceptDrop(mDragSource, mDragPayload, p, mAcceptImage) ? 1 : 0;
            if (!self.Alive() || !hoverWatch.Alive())
                return;
            // AcceptDrop may have ended the drag, hence the second test of mDragSource.
            mHoverCursor = mDragSource ? mDragSource->mDragCursor : -1;
        } else {
            mHoverCursor = hover->mHoverCursor;
        }
        if (mTooltipsOn) {
            String t;
            TooltipText(hover, p, t);
            if (changed) {
                mTooltipActive = 1;
                mHoverTime = 0;
                mTooltipText.Assign(t);
            } else if (StrICmp(t.Text(), mTooltipText.Text()) != 0) {
                mTooltipText.Assign(t);
                // New text on the same widget keeps a visible tooltip up but restarts its display
                // time. With the default delay of 0.9, a time of 5.0 goes back to 0.9, while 0.4
                // stays and the wait goes on.
                if (mHoverTime >= mTooltipDelay)
                    mHoverTime = mTooltipDelay;
            }
        }
    } else {
        if (mDragSource) {
            mHoverCursor = mDragSource->mDragCursor;
            mDropAccepted = 0;
            mAcceptImage = nullptr;
        }
        mTooltipText.Clear();
        mTooltipActive = 0;
    }
}

void GSBase::TooltipText(GuiWidget* w, GuiPoint p, String& out)
{
    if (mTooltipMode == 2) {
        String caption, tooltip;
        w->GetText(p, caption);
        w->GetTooltip(p, tooltip);
        JoinTooltip(caption, tooltip, out);
    } else {
        w->GetText(p, out);
    }
}

void GSBase::JoinTooltip(const String& caption, const String& tooltip, String& out)
{
    // The empty line parts a caption from its tooltip; a widget without a caption (a card, a panel)
    // shows its tooltip alone, not under two empty lines.
    out.Assign(caption);
    if (tooltip.Empty())
        return;
    if (!caption.Empty())
        out.Append("\n\n");
    out.Append(tooltip);
}

// With the defaults the tooltip shows while the hover time lies between 0.9 and 16.5, both
// included. After that it stays hidden until the widget or its text changes.
bool GSBase::TooltipDue() const
{
    return mTooltipsOn && mTooltipActive && mTooltipDelay <= mHoverTime && mHoverTime <= mTooltipEnd &&
           !mTooltipText.Empty();
}

void GSBase::SetTooltipMode(int level)
{
    mTooltipsOn = level != 0;
    // Only modes 0 and 2 are stored: level 1 gives 0, and level 3 gives 2 just as level 2 does.
    mTooltipMode = level == 0 || level == 1 ? 0 : 2;
}

// ---- pointer, capture, focus, hot keys ----------------------------------------------------------------

void GSBase::SetCursor(int number)
{
    mCursor = number;
    // A negative number hides the cursor, which also stops hover tracking in UpdateHover.
    mCursorShown = number >= 0;
}

void GSBase::SetMousePos(GuiPoint p)
{
    mMouse = p;
    UpdateHover();
}

void GSBase::ReleaseMouse()
{
    mCapture = nullptr;
    EndDrag();
    // With widget input off FindWidgetAt returns nothing, so the UpdateHover below makes a hovered
    // widget leave. Input stays off until RefreshHover or Activate turns it on.
    mWidgetInput = 0;
    UpdateHover();
}

void GSBase::RefreshHover()
{
    mWidgetInput = 1;
    UpdateHover();
}

void GSBase::SetCapture(GuiWidget* w)
{
    // This also ignores a null widget while input is off; ReleaseMouse clears mCapture itself.
    if (!mWidgetInput)
        return;
    mCapture = w;
    UpdateHover();
}

void GSBase::SetFocus(GuiWidget* w)
{
    GuiWidget* old = mFocus;
    // Set before LoseFocus is called, so the old widget already sees its successor. Setting the
    // same widget again calls nothing.
    mFocus = w;
    if (old && old != w)
        old->LoseFocus();
}

void GSBase::RegisterHotKey(uint32_t key, int mask, GuiWidget* w)
{
    // Inserting at the front makes the newest registration win when several match. Only the low 8
    // bits of the key are kept.
    if (w)
        mHotKeys.insert(mHotKeys.begin(), GuiHotKey{uint8_t(key), mask, w});
}

void GSBase::UnregisterHotKeys(GuiWidget* w)
{
    std::erase_if(mHotKeys, [w](const GuiHotKey& h) { return h.Widget == w; });
}

GuiWidget* GSBase::FindHotKey(uint32_t key, int modifiers) const
{
    // The mask's bits must all be held, and extra modifiers do no harm: mask 3 matches modifiers 7
    // but not 1, and mask 0 matches any.
    for (const GuiHotKey& h : mHotKeys)
        if (h.Key == uint8_t(key) && (h.Mask & modifiers) == h.Mask)
            return h.Widget;
    return nullptr;
}

void GSBase::ForgetWidget(GuiWidget* w)
{
    if (!w)
        return;
    // The widget is being destroyed: none of it is called any more (no leave, no drag cancel).
    if (mHover == w)
        mHover = nullptr;
    if (mFocus == w)
        mFocus = nullptr;
    if (mLeftTarget == w)
        mLeftTarget = nullptr;
    if (mRightTarget == w)
        mRightTarget = nullptr;
    // Only a lost capture or drag forces a new hover search now; otherwise the next Update finds
    // the new widget.
    bool rehover = false;
    if (mCapture == w) {
        mCapture = nullptr;
        rehover = true;
    }
    if (mDragSource == w) {
        // ClearDrag rather than EndDrag, which would call OnDragCancelled on the dying widget.
        ClearDrag();
        rehover = true;
    }
    UnregisterHotKeys(w);
    if (rehover)
        UpdateHover();
}

// ---- drag and drop ------------------------------------------------------------------------------------

void GSBase::BeginDrag(uint32_t button, GuiWidget* source, intptr_t payload, int mode, GuiCursor* image, intptr_t,
                       intptr_t)
{
    // A drag still running is cancelled first, so its source hears OnDragCancelled before it is
    // replaced.
    if (mDragSource)
        EndDrag();
    mDragButton = button;
    mDragSource = source;
    mDragPayload = payload;
    mDragMode = mode;
    mDragImage = image;
    mDropAccepted = 0;
    mAcceptImage = nullptr;
}

// Resets the drag without telling any widget. The payload is left as it is, since BeginDrag
// overwrites it.
void GSBase::ClearDrag()
{
    mDragSource = nullptr;
    mDropAccepted = 0;
    mAcceptImage = nullptr;
    mDragImage = nullptr;
    mDragButton = 0;
    mDragMode = 0;
    mHoverCursor = -1;
}

void GSBase::Drop()
{
    // Source, payload and target are copied out before ClearDrag wipes the state they depend on.
    // The callbacks then run with no drag active and may begin another one.
    GuiWidget* source = mDragSource;
    const intptr_t payload = mDragPayload;
    GuiWidget* target = mHover && mDropAccepted ? mHover : nullptr;
    ClearDrag();
    const GuiWatch self = Watch();
    if (source) {
        const GuiWatch sourceWatch = source->Watch();
        if (target) {
            target->Drop(source, payload, RelativeMouse(target));
            // The source hears of the drop after the target has handled it, and only if that left
            // both the screen and the source alive.
            if (self.Alive() && sourceWatch.Alive())
                source->OnDropped(target);
        } else {
            source->OnDragCancelled();
        }
    }
    if (self.Alive())
        UpdateHover();
}

void GSBase::EndDrag()
{
    GuiWidget* source = mDragSource;
    ClearDrag();
    const GuiWatch self = Watch();
    if (source)
        source->OnDragCancelled();
    if (self.Alive())
        UpdateHover();
}

// ---- anchors ------------------------------------------------------------------------------------------

void GSBase::FindAnchor(const char* path, GuiPoint& out)
{
    if (!path || !path[0]) {
        GetAnchor(nullptr, out);
        return;
    }
    const char* dot = std::strchr(path, '.');
    char first[128] = {};
    const size_t len = dot ? size_t(dot - path) : std::strlen(path);
    // At most 127 characters are copied into the zeroed buffer, so the name always ends in a null;
    // longer names are cut.
    std::memcpy(first, path, len < 127 ? len : 127);
    if (GuiWidget* w = mChildren->FindByName(first)) {
        w->FindAnchor(dot ? dot + 1 : nullptr, out);
        return;
    }
    GetAnchor(path, out);
}

// The base ignores the name and gives the screen's centre, (400, 300) for 800 by 600.
void GSBase::GetAnchor(const char*, GuiPoint& out) { out = {float(mWidth) * 0.5f, float(mHeight) * 0.5f}; }

// ---- the frame ----------------------------------------------------------------------------------------

void GSBase::Update(float dt)
{
    const GuiWatch self = Watch();
    OnUpdate(dt, true);
    if (!self.Alive())
        return;
    std::vector<std::pair<GuiWidget*, GuiWatch>> widgets;
    for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
        widgets.emplace_back(w, w->Watch());
    for (auto& [w, watch] : widgets) {
        if (!self.Alive())
            return;
        if (watch.Alive() && w->mOpenState != GuiClosed)
            w->Update(dt);
    }
    if (!self.Alive())
        return;
    // Runs after the widgets because they may have moved, opened or closed under a pointer that
    // stands still.
    UpdateHover();
    if (!self.Alive())
        return;
    OnUpdate(dt, false);
    if (!self.Alive())
        return;
    // Added last, so a hover that UpdateHover has just reset to 0 already counts this frame.
    if (mTooltipsOn && mTooltipActive)
        mHoverTime += dt;
}

namespace {

// Places the image so that its hot spot lies on the point: at (100, 100) with hot spot (4, 2) and
// size 32 by 32, the rectangle runs from (96, 98) to (128, 130).
void PutCursorQuad(GuiQuads* q, const GuiCursor& r, GuiPoint at)
{
    const GuiRect rect{at.X - r.HotX, at.Y - r.HotY, at.X - r.HotX + r.Width, at.Y - r.HotY + r.Height};
    q->SetQuad(rect, r.Colour, r.Texture);
}

}  // namespace

void GSBase::PrepareFrame()
{
    if (mCursorShown) {
        // The hovered widget's cursor, or the drag source's during a drag, takes precedence over
        // the screen's own.
        const int n = mHoverCursor >= 0 ? mHoverCursor : mCursor;
        if (const GuiCursor* r = GuiCursorTable::At(n)) {
            PutCursorQuad(mCursorQuads, *r, mMouse);
            mCursorQuads->mMode = 0x45;
            mCursorQuads->mFilter = GuiFilterPoint;
        }
        if (mDragSource && mDragMode == 1) {
            if (mDragImage)
                PutCursorQuad(mDragQuads, *mDragImage, mMouse);
            if (mHover && mDropAccepted && mAcceptImage)
                PutCursorQuad(mDropQuads, *mAcceptImage, mMouse);
        } else if (mDragSource && mDragMode == 2) {
            // In mode 2 the source presents the drag itself: it is updated here and drawn by
            // DrawDrag in DrawOverlay.
            mDragSource->UpdateDrag(mMouse, mDragPayload, mHover, mDropAccepted != 0);
        }
        if (TooltipDue())
            LayoutTooltip(mHover, mTooltipText, mMouse);
    }
    if (mNeedsLayout) {
        Layout();
        // Cleared after Layout, so a request raised inside Layout itself does not cause another
        // pass.
        mNeedsLayout = 0;
    }
    for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
        if (w->mOpenState != GuiClosed)
            w->RefreshTree();
}

void GSBase::DrawAll()
{
    Draw(0);
    // Drawn from tail to head, so the head ends up on top, matching the order in which WidgetAt
    // searches.
    for (GuiWidget* w = mChildren->mTail; w; w = w->mPrev)
        if (w->mOpenState != GuiClosed)
            w->Draw();
    Draw(1);
    DrawOverlay();
    Draw(2);
}

void GSBase::DrawOverlay()
{
    if (!mCursorShown)
        return;
    // The dragged image is drawn before the cursor and so lies below it; the drop mark and the
    // tooltip come later and lie above.
    if (mDragSource && mDragMode == 1 && mDragImage)
        mDragQuads->Draw();
    else if (mDragSource && mDragMode == 2)
        mDragSource->DrawDrag(0, mDragPayload, mHover, mDropAccepted != 0);
    if (mHoverCursor >= 0 || mCursor >= 0)
        mCursorQuads->Draw();
    if (mDragSource && mHover) {
        if (mDragMode == 1 && mDropAccepted && mAcceptImage)
            mDropQuads->Draw();
        else if (mDragMode == 2)
            mDragSource->DrawDrag(mDropAccepted ? 1 : 2, mDragPayload, mHover, mDropAccepted != 0);
    }
    if (TooltipDue())
        DrawTooltip();
}

void UpdateCurrentScreen(float dt)
{
    if (CurrentScreen)
        CurrentScreen->Update(dt);
}

void DrawCurrentScreen()
{
    GSBase* s = CurrentScreen;
    if (!s)
        return;
    s->PrepareFrame();
    // Must follow PrepareFrame, which still changes batches, and precede the drawing, which reads
    // the uploaded buffers.
    GuiRender::UploadAll();
    s->DrawPass(true);
    GuiRender::BeginRender();
    s->DrawAll();
    GuiRender::EndRender();
    s->DrawPass(false);
}
