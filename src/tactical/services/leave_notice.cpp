/*
 * Keeps one list of listeners for the program and calls them in registration order when an object
 * leaves or a device changes ship. Callbacks may add or remove listeners: a removal during a walk
 * only blanks the slot, and the outermost walk compacts the list when it ends.
 */
#include "tactical/services/leave_notice.h"

#include <algorithm>

namespace {

// The registered holders; a holder that stops listening during a notice leaves a null entry that the
// next notice outside any walk removes.
std::vector<BattleLeaveListener*>& Listeners()
{
    static std::vector<BattleLeaveListener*> list;
    return list;
}
int Walking = 0;

template <typename Call> void Notify(Call call)
{
    std::vector<BattleLeaveListener*>& list = Listeners();
    ++Walking;
    // The size is read again each round, so a listener added by a callback is called in this same
    // notice.
    for (size_t i = 0; i < list.size(); ++i)
        if (BattleLeaveListener* l = list[i])
            call(l);
    // Notices can nest. An inner walk ends with Walking at 1 and must not erase, as that would
    // shift entries under the outer walk's index.
    if (--Walking == 0)
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

}  // namespace

void ListenForLeaving(BattleLeaveListener* listener)
{
    std::vector<BattleLeaveListener*>& list = Listeners();
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void StopListeningForLeaving(BattleLeaveListener* listener)
{
    std::vector<BattleLeaveListener*>& list = Listeners();
    for (BattleLeaveListener*& l : list)
        if (l == listener)
            l = nullptr;
    if (Walking == 0)
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void AnnounceLeaving(cScriptObject* object)
{
    if (object)
        Notify([object](BattleLeaveListener* l) { l->ObjectLeaves(object); });
}

void AnnounceDeviceMoved(TDevice* device, TShip* from)
{
    if (device)
        Notify([device, from](BattleLeaveListener* l) { l->DeviceMoved(device, from); });
}
