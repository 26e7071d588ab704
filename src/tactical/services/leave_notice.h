#pragma once
// The one notice of an object leaving the battle. Whatever leaves (a ship destroyed, parked, deleted
// by a script, jumped out or docked; a gate that closes; a device or launcher removed; a formation, a
// group or an area that goes) is announced once by TScene::ReleaseReferences while the object is
// still whole, and every holder outside the object's owner that registered here forgets it: the
// tactical screen (target, hover, selection, groups, panels), the multiplayer ship configuration.
// Holders inside the battle (weapons, shots, the AI, warnings, cameras, areas, formations) are cleared
// by the scene's own walk in the same call.
//
// A device that moves to another ship ("transferDevice", message 3055) stays in the battle but leaves
// the ship it was on: that is announced as a move.
//
// A holder that registers must unregister before it goes; registering and unregistering inside a
// notice is allowed (the walk is by index over a list that only grows at its end or loses entries
// that are skipped).
#include <vector>

class cScriptObject;
class TDevice;
class TShip;

class BattleLeaveListener {
public:
    virtual ~BattleLeaveListener() = default;
    // The object leaves the battle; the call comes before it is freed. A holder forgets every pointer
    // to it (the object may be asked AsShip, AsDevice and the like, and read, but not kept).
    virtual void ObjectLeaves(cScriptObject* object) = 0;
    // The device has moved from the ship `from` to its new ship (device->Ship).
    virtual void DeviceMoved(TDevice* /*device*/, TShip* /*from*/) { }
};

void ListenForLeaving(BattleLeaveListener* listener);
void StopListeningForLeaving(BattleLeaveListener* listener);
void AnnounceLeaving(cScriptObject* object);
void AnnounceDeviceMoved(TDevice* device, TShip* from);
