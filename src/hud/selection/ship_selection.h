#pragma once
// The HUD's lists of selected units: own ships (which are marked selected in the scene while they are
// listed) or squadrons (listed only). The same list type holds the four stored groups.
#include <cstddef>
#include <vector>

class cScriptObject;
class TShip;
class TacticalCommand;

class ShipSelection {
public:
    // Marks every own ship deselected, then empties the list.
    void Clear();
    // Empties the list without deselecting anything.
    void Reset() { mItems.clear(); }
    // Appends an own ship (marked selected in its scene) / another unit (a squadron).
    void AddOwn(TShip* ship);
    void AddOther(cScriptObject* unit);
    // Removes the entry, keeping the order of the others; an own ship is deselected.
    void Remove(cScriptObject* entry);
    bool Contains(const cScriptObject* entry) const;
    cScriptObject* At(int index) const { return index >= 0 && index < Count() ? mItems[size_t(index)] : nullptr; }
    TShip* ShipAt(int index) const;
    int Count() const { return int(mItems.size()); }
    bool Empty() const { return mItems.empty(); }
    // Clears this list, then adds every entry of the other as own or other by the other's flag.
    void CopyFrom(const ShipSelection& other);
    // True as soon as the command accepts the target for one entry.
    bool AnyAccepts(const TacticalCommand* command, cScriptObject* target) const;
    // 0 when no entry accepts the command (or the list is empty, or the command is disabled), 2 when
    // every entry already runs it, else 1.
    int CommandState(const TacticalCommand* command) const;

    bool mOwn = false;

private:
    std::vector<cScriptObject*> mItems;
};
