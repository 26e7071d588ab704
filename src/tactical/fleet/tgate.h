#pragma once
// TGate: a jump hole of a tactical scene. It is the scene's image of a universe gate (kind 0), the
// entrance of a pipe (kind 4), or a temporary hole opened for a formation leaving (kind 2), a formation
// or fleet arriving (kinds 1 and 5) or a micro jump (kind 3).
//
// A gate is at once a script object (type "gate", properties "gate", "uobject", "position" and
// "locked") and a node of the scene graph (kind 120) whose position is the gate's. It owns the nodes
// that draw it: the streak node of a universe or arrival gate (SWormholeStreaks), the tunnel of the
// other kinds (SWormhole) with a flare at its mouth, and the jump wormhole that opens at the mouth of
// a gate that leads into the gate-network hub. A gate that a station carries (its "stargate" anchor)
// carries five hub sub-gates on its streak node, one per gate of the hub it leads to.
//
// Scripts and formations open a gate by requests: the first request opens it (effects 280 and 282),
// the last close starts the closing delay, after which it falls back to its rest level (effect 281).
// A temporary gate deletes itself once it has closed and faded to nothing.
#include <cstdint>

#include "basic/core/ptr_list.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_volume.h"
#include "script/core/script_object.h"

class TScene;
class TShip;
class UGate;
class UPipe;
class UEntity;
class SWormhole;
class SWormholeStreaks;
class SWormholeJump;
class DFlareItem;
class SEfx;
class InFile;
class OutFile;

namespace GateKind {
inline constexpr int32_t Universe = 0;  // a universe gate (UGate)
inline constexpr int32_t Arrival = 1;  // a formation arriving: streak node
inline constexpr int32_t FormationOut = 2;  // a formation leaving: tunnel 6000 x 20000
inline constexpr int32_t MicroJump = 3;  // one end of a micro jump: tunnel 4000
inline constexpr int32_t Pipe = 4;  // the entrance of a pipe (UPipe)
inline constexpr int32_t FleetArrival = 5;  // an express arrival: tunnel 3000 x 10000
}  // namespace GateKind

// The scene-graph kind of a gate's own node.
inline constexpr int32_t GateNodeKind = 120;
// The number of sub-gates a carried hub gate shows.
inline constexpr int32_t HubSubGateCount = 5;

// The effect definitions a gate spawns.
namespace GateEffect {
inline constexpr int32_t Flash = 280;  // opening, unlocking
inline constexpr int32_t Shut = 281;  // closing, locking
inline constexpr int32_t Glow = 282;  // held while the gate is open
}  // namespace GateEffect

class TGate : public cScriptObject, public SVolume {
public:
    // The sub-gate list empty, every node and pointer empty.
    TGate();
    // Deletes the sub-gates, closes the mouth's wormhole, leaves the partner's sub-gate list, releases
    // the open effect and the flare and deletes the tunnel and the streak node; a gate of a universe
    // gate or a pipe leaves the scene's gate list and every reference the scene keeps to it.
    ~TGate() override;

    // ---- script part ---------------------------------------------------------------------------------
    const char* TypeName() const override { return "gate"; }
    // The bound universe object's name (the universe gate's, else the pipe's), "" without one.
    const char* Name() const override;
    const char* DisplayName() const override;
    UEntity* UniverseObject() override;
    Vec3 Position() const override { return WorldPos; }
    TGate* AsGate() override { return this; }
    uint32_t ScriptId() const { return cScriptObject::Id(); }
    // "locked" locks or unlocks the universe gate; other names are ignored.
    void SetVar(const char* name, float value) override;
    // "gate", "uobject", "position", "locked" (any case); other names are not handled (false).
    bool GetVar(const char* name, float& value) override;
    void SetProperty(const char* name, float value);
    bool GetProperty(float& value, const char* name);

    // ---- life ----------------------------------------------------------------------------------------
    // Binds the gate into the scene with its kind and builds its nodes (see tgate.cpp). The position,
    // when given, places a universe gate (else its place in the scene or the hub). False only when the
    // tunnel's flare cannot be taken; the caller then deletes the gate.
    bool Init(TScene* scene, int32_t kind, UGate* gate, UPipe* pipe, TGate* partner, const Vec3* position);
    // False while the gate's node or its streak node is not ready; else both are updated once with no
    // time passing.
    bool Prepare() override;
    // Creates the five sub-gates of the hub this gate's universe gate belongs to, each with this gate
    // as partner; the hub's gates are taken in list order, starting again at the first. A hub without
    // gates gives none (logged).
    void CreateHubGates();
    // Deletes the sub-gates.
    void ClearHubGates();

    // ---- opening and closing -------------------------------------------------------------------------
    // One more open request; the first opens the gate (with its flash unless instant). Returns the new
    // request count. Instant puts the level at the target at once.
    int32_t Open(bool instant);
    // One request fewer; the last starts the closing delay. Nothing without requests.
    void Close(float delay);
    // Locks or unlocks the universe gate (nothing for other gates or without a change).
    void SetLocked(bool locked);
    bool IsLocked() const;
    // Shows or hides the streak node and the tunnel.
    void SetDetail(bool detail);

    // ---- scene-graph part ----------------------------------------------------------------------------
    // The frame step (see tgate.cpp). A temporary gate that has faded out deletes itself here: nothing
    // may touch it after this call.
    void Update(float dt) override;
    // The gate's screen rectangle of the scene's current view.
    void PreRender() override;
    // The markers of the tactical screen (rectangle ticks, hover brackets, selection triangle).
    void DrawOverlay();

    // ---- save block ----------------------------------------------------------------------------------
    // "TGATE 0x<id>", the script variables one tab deeper (not in the bare form), "END".
    void WriteGate(OutFile& out, const char* indent);
    void WriteBare(OutFile& out, const char* indent);
    // The block after its first line: VARS until END; anything else is "Invalid keyword".
    void ReadGate(InFile& in);

    // The flash value e of the tunnel from the flash gain and the pulse.
    static float FlashOf(float gain, float pulse);
    // The level's step toward its target (upward 2/s, or 0.5/s with a streak node; downward 2/s, or
    // 0.1/s with one), never passing the target.
    static float StepLevel(float level, float target, float dt, bool streaks);

    // ---- members -------------------------------------------------------------------------------------
    TScene* Scene = nullptr;  // hides the node part's SObject::Scene
    TGate* Partner = nullptr;  // the gate whose streak node carries this sub-gate
    PtrList SubGates;  // TGate: the sub-gates this gate carries
    bool Temporary = false;
    int32_t GateKind = 0;
    UGate* UGateObject = nullptr;
    Vec3 Direction{0.0f, 0.0f, 1.0f};
    UPipe* Pipe = nullptr;
    Matrix GateMatrix = MatrixIdentity();
    float TunnelRadius = 0.0f;
    float TunnelLength = 0.0f;
    SWormholeStreaks* Streaks = nullptr;  // owned
    SWormhole* Tunnel = nullptr;  // owned
    DFlareItem* Flare = nullptr;  // from the scene's flare set
    SEfx* OpenEffect = nullptr;  // effect 282, one reference held while open
    Vec3 HubOffset{};  // a sub-gate's place on its partner's streak node (x +-0.5, z the spin offset)
    SWormholeJump* Wormhole = nullptr;  // the mouth's wormhole (it deletes itself once closed)
    int32_t OpenRequests = 0;
    float Level = 0.0f;
    float TargetLevel = 0.0f;
    float FlashGain = 0.0f;
    float Pulse = 0.0f;
    bool Closing = false;
    float CloseDelay = 0.0f;
    float Fade = 0.0f;  // the open state of a universe gate's mouth, 0..1
    float PipeTimer = 0.0f;
    bool Detail = true;
    bool HubPart = false;  // the streak node is a sub-gate's, carried by its partner's
    bool ArrivalNode = false;  // the streak node shows an arrival
    bool Carried = false;  // a station keeps the gate on its stargate anchor
    // The screen rectangle of the last projection and per view slot (0 single, 1..3 three screens).
    Vec3 RectMin{}, RectMax{};
    Vec3 ViewRectMin[4]{}, ViewRectMax[4]{};
    bool FullyInside = false;
    bool OnScreen = false;
    bool OnScreenIn[4] = {};
    int32_t Widened = 0;  // 1 widened horizontally, 2 heightened

private:
    void UpdateStreaks(float dt);
    void UpdateTunnel();
    void CapturePipeShips(float dt);
    // Sends the fleet ships at the pipe's entrance into the pipe (one per expiry with a capture
    // interval).
    void CaptureShips();
    // The view slot the scene is drawing.
    int32_t CurrentView() const;
};

// Message 1054: a joining client's copy of a pipe gate. Builds the pipe and its gate of kind 4; a
// message of the wrong size or with values that are not finite is refused (logged, false).
bool ReceivePipeGate(TScene* scene, const uint8_t* data, size_t size);
// The bytes of message 1054 for a gate that was made for a pipe.
void SendPipeGate(const TGate* gate, uint32_t client);
