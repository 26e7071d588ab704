#pragma once
// TFormation: ships that move as one under a leader and a maneuver. The leader's AI unit takes the
// maneuver's formation shape and the other members of its race follow it in their slots. Formations
// also carry the two jump sequences of a battle: leaving through a gate (maneuver 5) and arriving
// through one (maneuver 6), with the members' start times and jump progress, the "Formed",
// "Unformed" and "JumpedIn" events, and the transit order that places ships at a pipe's far end.
//
// A formation is made by the scene or a script, attached to the scene (its node updates it once per
// frame, its colour slot marks its members), and deletes itself when it has no members or its jump
// is over. Deleting it takes every member out first.
#include <cstdint>
#include <vector>

#include "basic/core/ptr_list.h"
#include "engine/scene/scene_object.h"
#include "script/core/script_object.h"
#include "tactical/fleet/transit_order.h"

class InFile;
class SEfx;
class OutFile;
class TScene;
class TShip;
class TDevice;
class TGate;
class UEntity;
struct ManeuverDef;

// Scene node kind of a formation.
inline constexpr int32_t FormationNodeKind = 105;

// The maneuvers with their own behaviour.
namespace ManeuverId {
inline constexpr int32_t Default = 1;
inline constexpr int32_t Dropped3 = 3;  // dropped when no member has a device for it
inline constexpr int32_t Capable = 4;  // keeps only members that can perform it
inline constexpr int32_t Leave = 5;  // leaves through Gate
inline constexpr int32_t Arrive = 6;  // arrives through OutGate
}  // namespace ManeuverId

class TFormation : public cScriptObject, public SObject {
public:
    // An empty formation.
    TFormation();
    // Takes every member out, leaves the scene's list and frees its colour slot.
    ~TFormation() override;

    // ---- script part ----------------------------------------------------------------------------------
    const char* TypeName() const override { return "formation"; }
    // The maneuver's name, "formation" without one.
    const char* Name() const override;
    Vec3 Position() const override;
    TFormation* AsFormation() override { return this; }
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    void ClearVars() override;
    // "formation" 1, "maneuver" the maneuver's ID (0 without), "leader" the leader's script ID.
    bool GetProperty(const char* name, float& value) const;

    // ---- scene part -----------------------------------------------------------------------------------
    // Joins the scene: a node of kind 105 under it, in its formation list, with the first free colour
    // slot (0 when all four are taken). Always true with a scene.
    bool Attach(TScene* scene);
    bool Prepare() override { return true; }
    // The frame's work (see tformation.cpp); may delete the formation.
    void Update(float dt) override;

    // ---- members --------------------------------------------------------------------------------------
    void AddShip(TShip* ship);
    void RemoveShip(TShip* ship);
    bool Contains(const TShip* ship) const;
    // Chooses the maneuver and the leader and gives the members their orders. With onlyIfChanged it
    // does nothing when no member had to be dropped.
    void Form(bool onlyIfChanged);
    // Puts every member but the leader in its slot, facing as the leader does.
    void PutWings(bool compact);
    // Places the members by a transit order (nothing for none or an order that is not valid).
    void Arrange(const TransitOrder* order, bool compact);
    // Closes or deletes the gates the formation opened or made.
    void ReleaseGates();
    // Whether a ship could perform maneuver 4 now.
    static bool CanPerformCapable(const TShip* ship);
    // The two tunnel effects of a member's jump (its class's jump effect), held while the member
    // passes the gate: the member's pair (none yet: empty), and ending them.
    SEfx** Tunnel(const TShip* ship);
    void EndTunnel(const TShip* ship);
    // Tunnel effect i (0 or 1) the member shows now, or none.
    SEfx* TunnelEffect(const TShip* ship, int32_t i) const;

    // ---- the TFORMATION block ------------------------------------------------------------------------
    void Write(OutFile& out, const char* indent) override;
    void Read(InFile& in) override;

    TScene* Scene = nullptr;
    TFormation* PrevFormation = nullptr;
    TFormation* NextFormation = nullptr;
    TDevice* ForDevice = nullptr;
    TShip* ForLeader = nullptr;
    int32_t ForManeuver = 0;  // maneuver ID 1..9, 0 for none
    TGate* ForGate = nullptr;
    UEntity* LocalTarget = nullptr;
    uint8_t ExpressJump = 0;
    int32_t TargetEntry = 0;
    float OutDelay = 0.0f;
    TShip* FirstShip = nullptr;  // the member list, linked through TShip::FormPrev / FormNext
    TShip* LastShip = nullptr;
    int32_t ShipCount = 0;
    TShip* Leader = nullptr;
    TDevice* Device = nullptr;
    int32_t Maneuver = 0;  // maneuver ID 1..9, 0 for none
    int32_t ColorIndex = 0;
    float Radius = 0.0f;
    uint8_t Started = 0;
    uint8_t Formed = 0;
    int32_t NumStartShips = 0;
    TGate* Gate = nullptr;
    TGate* OutGate = nullptr;
    TransitOrder PipeExit;
    float ArrangeTime = 0.0f;
    uint8_t GateOpen = 0;
    uint8_t OutGateOpen = 0;
    ScriptArgs Vars;

private:
    void LinkShip(TShip* ship);
    void UnlinkShip(TShip* ship);
    // The energy tick's check of readiness, start times and the formed state.
    void UpdateStart();
    // The leaving and arriving jumps; true when the formation deleted itself.
    bool UpdateLeaving();
    bool UpdateArriving();
    void RaiseLeaderEvent(const char* name);
    // Moves the formation to colour slot c (a saved one), marking it used when it was free.
    void SetColourSlot(int32_t c);
    uint8_t ColourTaken = 0;  // the colour slot is marked used in the scene
    struct MemberTunnel {
        const TShip* Ship;
        SEfx* Effects[2];
    };
    std::vector<MemberTunnel> Tunnels;
};

// The maneuver definition of an ID 1..9, none otherwise.
const ManeuverDef* FindManeuver(int32_t id);
