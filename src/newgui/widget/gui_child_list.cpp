/*
 * Keeps children in a doubly linked list threaded through the widgets themselves, so a widget is
 * in at most one list. Attach and Insert take it out of its former list, link it and then call
 * SetParent. The head is the front: events are offered from there, while drawing starts at the
 * tail.
 */
#include "basic/core/text.h"
#include "newgui/widget/gui_widget.h"

// mOwnerWidget is null when the owner is no widget; the children then have no parent.
GuiChildList::GuiChildList(GuiEventTarget* owner) : mOwnerWidget(GuiCast<GuiWidget>(owner)), mOwner(owner) { }

void GuiChildList::Attach(GuiWidget* w)
{
    if (!w)
        return;
    if (w->mOwnerList)
        w->mOwnerList->Detach(w);
    w->mPrev = mTail;
    w->mNext = nullptr;
    if (mTail)
        mTail->mNext = w;
    else
        mHead = w;
    mTail = w;
    ++mCount;
    // Must precede SetParent, which attaches a widget that has no owner list.
    w->mOwnerList = this;
    w->SetParent(mOwnerWidget);
}

void GuiChildList::Insert(GuiWidget* w, GuiWidget* after)
{
    if (!w || w == after)
        return;
    if (w->mOwnerList)
        w->mOwnerList->Detach(w);
    // A neighbour from another list is ignored: the widget goes to the head.
    if (after && after->mOwnerList != this)
        after = nullptr;
    w->mPrev = after;
    w->mNext = after ? after->mNext : mHead;
    if (w->mNext)
        w->mNext->mPrev = w;
    else
        mTail = w;
    if (after)
        after->mNext = w;
    else
        mHead = w;
    ++mCount;
    w->mOwnerList = this;
    w->SetParent(mOwnerWidget);
}

void GuiChildList::Detach(GuiWidget* w)
{
    if (!w || w->mOwnerList != this)
        return;
    if (w->mPrev)
        w->mPrev->mNext = w->mNext;
    else
        mHead = w->mNext;
    if (w->mNext)
        w->mNext->mPrev = w->mPrev;
    else
        mTail = w->mPrev;
    w->mPrev = w->mNext = nullptr;
    w->mOwnerList = nullptr;
    w->mParent = nullptr;
    --mCount;
}

GuiWidget* GuiChildList::FindByName(const char* name) const
{
    for (GuiWidget* w = mHead; w; w = w->mNext) {
        if (!name || !name[0]) {
            if (w->mName.Empty())
                return w;
        } else if (!w->mName.Empty() && StrICmp(w->mName.Text(), name) == 0) {
            return w;
        }
    }
    return nullptr;
}

void GuiChildList::DeleteAll()
{
    // Each child detaches itself as it is deleted.
    while (mHead) {
        // The head is read afresh each round, as a destructor may remove siblings too.
        GuiWidget* w = mHead;
        delete w;
        if (mHead == w)  // a widget that did not leave the list (cannot happen) is unlinked here
            Detach(w);
    }
}
