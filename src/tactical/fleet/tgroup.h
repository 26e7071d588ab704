#pragma once
// TGroup: one of the four numbered ship groups that each race has in a battle. The player fills a
// group from the HUD's selection; a group command binds the ships it reaches to the group (their
// PlayerCommandGroup), and the largest of those bound ships leads the group. Scripts see the group as
// an object of type "group" with the properties "group" and "leader"; the scene's save holds it as a
// TGROUP block.
//
// The scene owns its groups in the table TScene::Groups (race x group index), made by
// TScene::CreateGroup and deleted with the scene.
#include <cstddef>
#include <cstdint>

#include "basic/core/ptr_list.h"
#include "script/core/script_object.h"

class InFile;
class OutFile;
class TScene;
class TShip;

// Message 2060: a client's stored group: type, race, group index, ship count, then 16 ship numbers.
inline constexpr size_t GroupMessageShips = 16;
inline constexpr size_t GroupMessageSize = 5 + 2 * GroupMessageShips;

class TGroup : public cScriptObject {
public:
    TGroup(TScene* scene, int32_t race, int32_t index);
    // Removes every ship still listed (first first), clears the scene's slot and frees the list.
    ~TGroup() override;

    // ---- script part ----------------------------------------------------------------------------------
    const char* TypeName() const override { return "group"; }
    const char* Name() const override { return GroupName; }
    // The leader's position, the origin without a leader.
    Vec3 Position() const override;
    // "group" 1, "leader" the leader's script ID (0 without); other names are the group's variables.
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    void ClearVars() override;
    bool GetProperty(const char* name, float& value) const;

    // ---- members and leader ----------------------------------------------------------------------------
    // Appends a ship (none is ignored) and elects the leader again; the ship's command group is
    // left as it is.
    void AddShip(TShip* ship);
    // Takes a listed ship out: when it was bound to the group it is unbound and (except on a client)
    // set idle. A ship that is not listed changes nothing.
    void RemoveShip(TShip* ship);
    // The leader becomes the listed ship bound to this group with the largest radius (the earlier of
    // equal ones), or none.
    void UpdateLeader();
    bool Contains(const TShip* ship) const { return Ships.Contains(ship); }
    // A ship that goes away leaves the list without any of RemoveShip's orders.
    void ForgetShip(TShip* ship);

    // ---- the TGROUP block ---------------------------------------------------------------------------------
    void Write(OutFile& out, const char* indent) override;
    // The keywords after the block's header line until "END": VARS, Ship, Leader.
    void Read(InFile& in) override;

    TScene* Scene = nullptr;
    int32_t RaceIndex = 0;
    int32_t GroupIndex = 0;
    PtrList Ships;  // TShip, in the order they were added
    TShip* Leader = nullptr;
    char GroupName[8] = {};
    ScriptArgs Vars;
};

// The HUD's stored selection: group `index` of the race is made anew and takes the ships in order;
// on a multiplayer client message 2060 tells the server (the first 16 ships). None, logged, for a
// race outside 0..64 or an index outside 0..3.
TGroup* StoreShipsAsGroup(TScene* scene, int32_t race, int32_t index, TShip* const* ships, size_t count);

// The server's handling of message 2060 from a player of race `senderRace`: the group is made anew
// and takes the ships of the listed numbers in order, stopping at the first 0, at the count or at a
// number that names no ship. A message of the wrong size, a count above 16, a race other than the
// sender's or a group index outside 0..3 is refused with a log line (false).
bool ApplyGroupMessage(TScene* scene, const uint8_t* data, size_t size, int32_t senderRace);
