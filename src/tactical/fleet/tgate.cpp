/*
 * Builds, animates, draws and saves the gates of a battle scene, shown through a streak node or a
 * tunnel node that the gate owns. Init picks the node by kind. Open and Close count requests and
 * set a target, and Update moves Level towards it and passes place, size and colour to the node. A
 * gate with a Partner rides on that partner's streak node and is deleted with it. A pipe's gate
 * also gathers ships into formations on a timer. PreRender stores the rectangles that DrawOverlay
 * reads for the same view, so it has to run first.
 */
#include "tactical/fleet/tgate.h"

#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/wormhole/wormhole.h"
#include "engine/wormhole/wormhole_jump.h"
#include "engine/wormhole/wormhole_streaks.h"
#include "script/core/vobject.h"
#include "tactical/display/overlay_drawing.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kHalfTurn = 3.1415927f;
constexpr float kDegree = 0.017453292f;

// The parameters of the kinds: tunnel radius and length (0 radius: a streak node instead).
struct KindShape {
    float Radius, Length;
};
// Indexed by gate kind. Init reads a row just for a tunnel kind other than a pipe, whose radius
// comes from its entry radius instead. A length of 0 leaves the tunnel without drift.
constexpr KindShape kShapes[6] = {{0, 0}, {0, 0}, {6000, 20000}, {4000, 0}, {0, 0}, {3000, 10000}};

float RandomIn(float lo, float hi) { return lo + RandUnit() * (hi - lo); }

// Works on a copy, so GateMatrix keeps its scale and rotation without a position and can be placed
// anew each frame.
Matrix WithTranslation(Matrix m, const Vec3& at)
{
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    return m;
}

// Local and Dirty belong together: without the flag the node could keep the world matrix of its
// old place.
void Place(SObject* node, const Matrix& local)
{
    node->Local = local;
    node->Dirty = true;
}

ColorF Blend(const ColorF& from, const ColorF& to, float t)
{
    return ColorF{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                  from.a + (to.a - from.a) * t};
}

}  // namespace

TGate::TGate() = default;

// Sub-gates go first because their streak nodes hang on this gate's streak node, which is deleted
// further down.
TGate::~TGate()
{
    ClearHubGates();
    if (Wormhole) {
        Wormhole->Close();
        Wormhole = nullptr;
    }
    // Reached with a partner just when a sub-gate is deleted on its own; ClearHubGates has already
    // unlinked the ones it deletes.
    if (Partner) {
        Partner->SubGates.Remove(this);
        Partner = nullptr;
    }
    // Gives back the reference that Open took on the glow effect.
    if (OpenEffect) {
        SObject::Release(OpenEffect);
        OpenEffect = nullptr;
    }
    if (Flare && Flare->Set) {
        Flare->Set->FreeItem(Flare);
        Flare = nullptr;
    }
    // The tunnel and the streak node are nodes of their own (roots of the scene graph).
    delete Tunnel;
    Tunnel = nullptr;
    delete Streaks;
    Streaks = nullptr;
    // Scene is still null when Init refused the gate early, and then there is nothing to take out
    // of it.
    if (Scene) {
        Scene->ReleaseReferences(this);  // (which takes it out of the scene's objects too)
        Scene->Gates.Remove(this);
        for (TGate** p : {&Scene->CameraGate, &Scene->PickedGate, &Scene->SelectedGate})
            if (*p == this)
                *p = nullptr;
        for (const ShipList* list : {&Scene->ActiveShips, &Scene->ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                if (s->CarriedGate == this)
                    s->CarriedGate = nullptr;
    }
}

// ---- script part ---------------------------------------------------------------------------------------------------

UEntity* TGate::UniverseObject()
{
    if (UGateObject)
        return UGateObject;
    return Pipe;
}

// Empty for a gate with neither a universe gate nor a pipe. The pointer leads into the entity's
// own string, so it must not be kept beyond the entity or a change of its name.
const char* TGate::Name() const
{
    if (UGateObject)
        return UGateObject->EntityName.Key.c_str();
    if (Pipe)
        return Pipe->EntityName.Key.c_str();
    return "";
}

const char* TGate::DisplayName() const
{
    // The key of the object's own name line (a universe gate shows its hub's name elsewhere), so that
    // scripts find a gate by the name the mission gives it.
    if (UGateObject)
        return UGateObject->EntityName.Key.c_str();
    if (Pipe)
        return Pipe->EntityName.Key.c_str();
    return "";
}

void TGate::SetVar(const char* name, float value) { SetProperty(name, value); }

bool TGate::GetVar(const char* name, float& value) { return GetProperty(value, name); }

// "locked" is the one name that can be written, in any letter case; other names are ignored
// without a message. Any value but 0 locks.
void TGate::SetProperty(const char* name, float value)
{
    if (name && StrICmp(name, "locked") == 0)
        SetLocked(value != 0.0f);
}

// Returns false for an unknown or null name and leaves value as it was.
bool TGate::GetProperty(float& value, const char* name)
{
    if (!name)
        return false;
    if (StrICmp(name, "gate") == 0) {
        value = 1.0f;
    } else if (StrICmp(name, "uobject") == 0) {
        value = IdValue(UniverseObject());
    } else if (StrICmp(name, "position") == 0) {
        value = IdValue(new VVector(Position()));
    } else if (StrICmp(name, "locked") == 0) {
        value = IsLocked() ? 1.0f : 0.0f;
    } else {
        return false;
    }
    return true;
}

// ---- life ----------------------------------------------------------------------------------------------------------

bool TGate::Init(TScene* scene, int32_t kind, UGate* gate, UPipe* pipe, TGate* partner, const Vec3* position)
{
    // Both checks come before any member is set, and the second one guards the gate and pipe
    // pointers that are dereferenced below.
    if (!scene || kind < GateKind::Universe || kind > GateKind::FleetArrival) {
        LogPrint("TGate: refused a gate of kind %d\n", int(kind));
        return false;
    }
    if ((kind == GateKind::Universe && !gate) || (kind == GateKind::Pipe && !pipe)) {
        LogPrint("TGate: a gate of kind %d needs its universe object\n", int(kind));
        return false;
    }
    if (NetIsServer())
        AssignObjectId(0);
    if (!SObject::Init(scene, nullptr, GateNodeKind))
        return false;
    // From here on the destructor takes the gate out of the scene, so a caller can delete a gate
    // whose Init fails at a later step.
    Scene = scene;
    GateKind = kind;
    Enabled = true;
    Vec3 at = position ? *position : Vec3{0, 0, 0};

    if (kind == GateKind::Universe) {
        UGateObject = gate;
        scene->Gates.Add(this);
        scene->ScriptObjects.Add(this);
        // Starts at the end value that UpdateStreaks would fade to, so a gate that begins locked
        // does not visibly shrink in the first two seconds.
        Fade = gate->Locked ? 0.0f : 1.0f;
        Streaks = new SWormholeStreaks;
        // A failed streak node is not fatal: the gate goes on without one, and later code tests
        // Streaks before using it.
        if (!Streaks->Init(scene, 7, 30)) {
            delete Streaks;
            Streaks = nullptr;
        }
        // In a hub scene the partner is ignored and the gate stands at its position within the
        // hub.
        if (scene->Hub) {
            GateMatrix = MatrixScaling(1000.0f);
            at = position ? *position : gate->PosInUlvax;
        } else if (partner) {
            Partner = partner;
            HubPart = true;
            GateMatrix = MatrixScaling(0.3f) * MatrixRotationY(kQuarterTurn);
            // A spin offset that keeps its distance from those of the sub-gates already carried.
            float z = 0.0f;
            // Offsets should lie at least 0.3 apart. With one carried at 0.1, a pick of 0.35 is
            // rejected (0.25 away) and -0.3 is accepted (0.4 away). After 20 failed picks the last
            // one is used even if it is too close.
            for (int32_t attempt = 0; attempt < 20; ++attempt) {
                z = RandomIn(-0.8f, 0.8f);
                bool clear = true;
                for (PtrNode* n = partner->SubGates.First; n; n = n->Next)
                    if (std::fabs(static_cast<TGate*>(n->Item)->HubOffset.z - z) < 0.3f)
                        clear = false;
                if (clear)
                    break;
            }
            // Added before the count is tested, so the first sub-gate sees 1 and is mirrored to x
            // = -0.5, the second sees 2 and stays at 0.5, and so on by turns.
            partner->SubGates.Add(this);
            HubOffset = Vec3{0.5f, 0.0f, z};
            if (partner->SubGates.Count % 2 == 1) {
                GateMatrix = GateMatrix * MatrixScaling(1.0f, 1.0f, -1.0f);
                HubOffset.x = -0.5f;
            }
        } else {
            GateMatrix = MatrixScaling(1000.0f);
            at = position ? *position : gate->PosInScene;
        }
    } else if (kind == GateKind::Arrival) {
        Streaks = new SWormholeStreaks;
        if (!Streaks->Init(scene, 7, 30)) {
            delete Streaks;
            Streaks = nullptr;
        } else {
            Streaks->Reversed = true;
        }
        ArrivalNode = true;
        GateMatrix = MatrixScaling(2000.0f);
    } else if (kind == GateKind::Pipe) {
        Pipe = pipe;
        scene->Gates.Add(this);
        scene->ScriptObjects.Add(this);
        at = pipe->Entry;
    }
    if (kind != GateKind::Universe && kind != GateKind::Arrival) {
        // For a pipe this is 30 times the distance at which CaptureShips takes ships: an entry
        // radius of 200 gives a tunnel radius of 6000.
        TunnelRadius = kind == GateKind::Pipe ? pipe->EntryRadius * 30.0f : kShapes[kind].Radius;
        TunnelLength = kind == GateKind::Pipe ? 0.0f : kShapes[kind].Length;
        Tunnel = new SWormhole;
        if (!Tunnel->Init(scene, TunnelRadius, WormholeFlag::MouthFlare | WormholeFlag::HaloFlare, ColorF{1, 1, 1, 1},
                          NodeKind::Wormhole)) {
            delete Tunnel;
            Tunnel = nullptr;
        }
    }
    // A random facing for free-standing streak gates. Sub-gates are left out, since their matrix
    // is relative to the partner's node and has to keep its quarter turn.
    if (Streaks && !Partner) {
        const float pitch = RandomIn(-70.0f, 70.0f) * kDegree;
        const float heading = RandomIn(-kHalfTurn, kHalfTurn);
        GateMatrix = GateMatrix * MatrixRotationYawPitchRoll(heading, pitch, 0.0f);
    }
    Local = MatrixTranslation(at);
    WorldPos = at;
    Dirty = true;
    if (Streaks)
        Place(Streaks, WithTranslation(GateMatrix, at));
    if (Tunnel) {
        // Twenty streaks run down the tunnel, each in about two seconds.
        Tunnel->StreakCount = 20;
        Tunnel->StreakRate = 0.5f;
        DFlareSet* flares = scene->FlareSet;
        // A tunnel gate needs a flare item. Without a flare set or a free item Init fails, and the
        // destructor clears up what was made so far.
        Flare = flares ? flares->AddItem() : nullptr;
        if (!Flare)
            return false;
        DFlares::SetBlendType(Flare, 5, false);
        Flare->Flags |= 0x800;
        Flare->GlowFactor = 4.0f;
        // Stays off until UpdateTunnel finds a flash above 0.
        Flare->Active = false;
        Place(Tunnel, MatrixTranslation(at));
    }
    // Gates of the universe and pipes idle at a tenth of full size. The others start just above 0,
    // because Update deletes a temporary gate whose level is 0 and would remove it before it was
    // opened.
    Level = TargetLevel = (UGateObject || Pipe) ? 0.1f : 0.0001f;
    BoxMin = Vec3{-1, -1, -1};
    BoxMax = Vec3{1, 1, 1};
    UpdateTransform(0.0f);
    return true;
}

// False while the streak node or the tunnel still has parts that are not ready. The transforms are
// brought up to date once both have passed.
bool TGate::Prepare()
{
    SVolume::Prepare();
    if (Streaks && !Streaks->AllReady())
        return false;
    if (Tunnel && !Tunnel->AllReady())
        return false;
    UpdateTransform(0.0f);
    if (Streaks)
        Streaks->UpdateTree(0.0f);
    return true;
}

// Makes a fixed number of sub-gates and starts again at the first target when the hub has fewer:
// with three gates the targets run 0, 1, 2, 0, 1 and so on. No pointer is kept here, because Init
// enters the sub-gate in SubGates.
void TGate::CreateHubGates()
{
    if (!Scene || !UGateObject)
        return;
    const UUlvax* hub = UGateObject->Hub;
    if (!hub || hub->Gates.empty()) {
        LogPrint("TGate: the hub of gate \"%s\" has no gates; no sub-gates are made\n", Name());
        return;
    }
    size_t next = 0;
    for (int32_t i = 0; i < HubSubGateCount; ++i) {
        UGate* target = hub->Gates[next];
        next = (next + 1) % hub->Gates.size();
        auto* sub = new TGate;
        if (!sub->Init(Scene, GateKind::Universe, target, nullptr, this, nullptr)) {
            // If Init got as far as joining SubGates, the destructor takes the sub-gate out again
            // through Partner.
            delete sub;
            continue;
        }
    }
}

void TGate::ClearHubGates()
{
    while (SubGates.First) {
        auto* sub = static_cast<TGate*>(SubGates.First->Item);
        SubGates.RemoveFirst();
        // Cleared before the delete so that the sub-gate's destructor does not try to remove
        // itself from a list it has already left.
        sub->Partner = nullptr;
        delete sub;
    }
}

// ---- opening and closing -------------------------------------------------------------------------------------------

int32_t TGate::Open(bool instant)
{
    // The first request alone starts the opening; later ones are just counted. It also cancels a
    // close that is still waiting out its delay, in which case the glow from the earlier opening
    // is still held and is not added twice.
    if (OpenRequests == 0) {
        Closing = false;
        TargetLevel = 1.0f;
        if (!instant) {
            FlashGain = 1.0f;
            Pulse = 1.0f;
            if (Scene) {
                Scene->AddEffect(GateEffect::Flash, 1.0f, &WorldPos, nullptr);
                if (!OpenEffect) {
                    OpenEffect = Scene->AddEffect(GateEffect::Glow, 1.0f, &WorldPos, nullptr);
                    if (OpenEffect)
                        ++OpenEffect->RefCount;
                }
            }
        }
    }
    ++OpenRequests;
    // Skips the growth for this caller, even when an earlier request began a gradual opening.
    if (instant)
        Level = TargetLevel;
    return OpenRequests;
}

// Pairs with Open: after two Opens, one Close leaves the gate open. The last one just starts the
// delay, and Update does the closing. Surplus calls are ignored.
void TGate::Close(float delay)
{
    if (OpenRequests <= 0)
        return;
    if (--OpenRequests == 0) {
        // With a NaN or infinite delay the countdown in Update would never reach 0, so such a
        // value becomes 0.
        CloseDelay = std::isfinite(delay) ? delay : 0.0f;
        Closing = true;
    }
}

bool TGate::IsLocked() const { return UGateObject && UGateObject->Locked; }

void TGate::SetLocked(bool locked)
{
    // Setting the state it already has does nothing, so a script that repeats the call does not
    // replay the effect.
    if (!UGateObject || (UGateObject->Locked != 0) == locked)
        return;
    UGateObject->Locked = locked ? 1 : 0;
    UGateObject->LockTick = 0;
    if (Scene)
        Scene->AddEffect(locked ? GateEffect::Shut : GateEffect::Flash, 1.0f, &WorldPos, nullptr);
}

void TGate::SetDetail(bool detail)
{
    if (detail == Detail)
        return;
    Detail = detail;
    if (Streaks)
        Streaks->SetDetail(detail);
    if (Tunnel)
        Tunnel->SetPartsVisible(detail);
}

// Pulse runs down from 1 to 0, and the flash rises steeply and then fades: with a gain of 1, a
// pulse of 1 gives 0, 0.99 gives 0.5, 0.98 gives 1 and 0.49 gives 0.5. At Update's rate of 0.7 per
// second the peak comes after about 0.03 seconds and the fade takes 1.4.
float TGate::FlashOf(float gain, float pulse)
{
    return gain * (pulse <= 0.98f ? pulse * 1.0204082f : (1.0f - pulse) * 50.0f);
}

float TGate::StepLevel(float level, float target, float dt, bool streaks)
{
    if (level < target)
        return std::min(target, level + (streaks ? 0.5f : 2.0f) * dt);
    if (level > target)
        return std::max(target, level - (streaks ? 0.1f : 2.0f) * dt);
    return level;
}

// ---- the frame step ------------------------------------------------------------------------------------------------

void TGate::Update(float dt)
{
    if (Parent) {
        // The parent may not have been brought up to date this frame, and both the position and
        // the direction below are read from it.
        Parent->UpdateTransform(0.0f);
        const Vec3 at = Parent->WorldPos;
        Local = MatrixTranslation(at);
        Dirty = true;
        // Transforming a point one unit ahead and taking off the position leaves the parent's
        // forward axis, which UpdateTunnel uses for the drift.
        Direction = Vec3TransformCoord(Vec3{0, 0, 1}, Parent->World) - at;
    }
    SVolume::Update(dt);
    if (Closing) {
        CloseDelay -= dt;
        if (CloseDelay <= 0.0f) {
            // A temporary gate shrinks to nothing and is then deleted below; a lasting one returns
            // to its idle size.
            TargetLevel = Temporary ? 0.0f : 0.1f;
            FlashGain = 1.0f;
            Pulse = 1.0f;
            Closing = false;
            if (OpenEffect) {
                SObject::Release(OpenEffect);
                OpenEffect = nullptr;
            }
            if (Scene)
                Scene->AddEffect(GateEffect::Shut, 1.0f, &WorldPos, nullptr);
        }
    }
    Level = StepLevel(Level, TargetLevel, dt, Streaks != nullptr);
    // The gate deletes itself here, so nothing after this may touch a member, and the caller must
    // not use the gate once Update has returned.
    if (Temporary && Level <= 0.0f && !Closing) {
        delete this;
        return;
    }
    Pulse = std::max(0.0f, Pulse - 0.7f * dt);

    if (Streaks)
        UpdateStreaks(dt);
    if (Tunnel)
        UpdateTunnel();
    // A client does not capture ships itself; the server does, and CaptureShips sends out the
    // result.
    if (Pipe && !NetIsClient())
        CapturePipeShips(dt);
}

void TGate::UpdateStreaks(float dt)
{
    // A sub-gate whose partner has no streak node is treated as a free-standing gate.
    const bool carriedByPartner = Partner && Partner->Streaks;
    if (!carriedByPartner) {
        Place(Streaks, WithTranslation(GateMatrix, WorldPos));
        if (UGateObject && UGateObject->LeadsToUlvax) {
            if (!UGateObject->Locked) {
                if (!Wormhole) {
                    Wormhole = Streaks->Spawn(WorldPos + Vec3{0, 0, 1}, false, true);
                    // Wormhole stays null after a failed spawn, so the next frame tries again.
                    if (!Wormhole)
                        return;
                }
                Wormhole->PointIndex = int32_t(Streaks->Points.size()) / 2;
                // Sub-gates wait for this flag on their carrier before they spawn wormholes of
                // their own.
                Streaks->Linked = true;
                if (!Carried) {
                    Streaks->WithEffects = false;
                    Streaks->A = Streaks->B = Streaks->T = WorldPos;
                }
                Fade = std::min(1.0f, Fade + 0.5f * dt);
            } else {
                if (Wormhole) {
                    Wormhole->Close();
                    Wormhole = nullptr;
                }
                Fade = std::max(0.0f, Fade - 0.5f * dt);
            }
            // A locked gate shrinks to a fifth of its size but does not vanish; a fade of 0.5
            // gives 0.6.
            Streaks->Scale = 0.2f + 0.8f * Fade;
        } else if (!UGateObject && !Pipe) {
            Streaks->Scale = Level;
            // Open sets exactly 1, so the comparison is exact. While the gate is opening its
            // matrix grows along with the scale, and the floor of 0.01 keeps that matrix from
            // collapsing to zero.
            if (TargetLevel == 1.0f) {
                const float s = std::max(Level, 0.01f);
                Place(Streaks, WithTranslation(MatrixScaling(s) * GateMatrix, WorldPos));
            }
        }
        return;
    }
    // A sub-gate rides on its partner's streak node.
    SWormholeStreaks* carrier = Partner->Streaks;
    // HubOffset is taken through the carrier's world matrix, which therefore has to be current.
    carrier->UpdateTransform(0.0f);
    const Vec3 at = Vec3TransformCoord(HubOffset, carrier->World);
    Local = MatrixTranslation(at);
    Dirty = true;
    UpdateTransform(0.0f);
    // Placed by the offset and not by the world position, since the node becomes a child of the
    // carrier just below.
    Place(Streaks, WithTranslation(GateMatrix, HubOffset));
    if (Streaks->Parent != carrier)
        Streaks->SetParent(carrier);
    if (carrier->Linked) {
        if (!Wormhole) {
            Wormhole = Streaks->Spawn(WorldPos, false, false);
            if (!Wormhole)
                return;
        }
        Streaks->UpdateTransform(0.0f);
        Streaks->Linked = true;
        Streaks->A = carrier->A;
        Streaks->T = Vec3TransformCoord(Vec3{0.0f, -0.5f, -1.0f}, Streaks->Local * carrier->World);
        Streaks->B = Wormhole->WorldPos;
    }
}

// The result indexes arrays of four views, so the device's value is clamped to 0..3; without a
// device it is 0.
int32_t TGate::CurrentView() const { return DS ? std::clamp(DS->Head, 0, 3) : 0; }

void TGate::UpdateTunnel()
{
    Place(Tunnel, MatrixTranslation(WorldPos));
    Tunnel->DriftVector = Direction * TunnelLength;
    const float e = FlashOf(FlashGain, Pulse);
    // The flash swells the tunnel up to three times: at level 1 and radius 6000 it goes from 6000
    // to 18000 at the peak and back.
    Tunnel->Size = (2.0f * e + 1.0f) * Level * TunnelRadius;
    static const ColorF kFrom[3] = {{1.0f, 0.5f, 0.0f, 1.0f}, {0.3f, 0.1f, 0.0f, 1.0f}, {1.0f, 0.7f, 0.4f, 1.0f}};
    const ColorF to{0.9f, 0.7f, 1.0f, 1.0f};
    ColorF colours[3];
    for (int32_t i = 0; i < 3; ++i) {
        colours[i] = Blend(kFrom[i], to, e);
        // Swapped after the blend, so the flash colour changes too: the first resting colour (1,
        // 0.5, 0) becomes (1, 0, 0.5) in a hub scene.
        if (Scene && Scene->Hub)
            std::swap(colours[i].g, colours[i].b);
    }
    Tunnel->Color = colours[0];
    Tunnel->StreakColorNear = colours[1];
    Tunnel->StreakColorFar = colours[2];
    if (!Flare)
        return;
    if (e <= 0.0f) {
        Flare->Active = false;
        return;
    }
    Flare->Active = true;
    Flare->Position = WorldPos;
    Flare->Size = e * 10000.0f;
    if (GateKind == GateKind::MicroJump || !Scene || !Scene->Owner)
        return;
    const uint32_t mode = Scene->TripleMode;
    for (int32_t view = 0; view < 4; ++view) {
        // Modes 0 and 1 flash view 0, mode 2 flashes views 1 to 3, and higher modes flash all
        // four.
        const bool active = mode <= 1 ? view == 0 : (mode == 2 ? view >= 1 : true);
        if (!active)
            continue;
        const float d = Vec3Distance(Scene->ViewEyes[view], WorldPos);
        const float divisor = d * d * 1e-8f;
        // Full strength up to 10000 units, which also avoids dividing by 0 at the gate itself. At
        // 20000 the divisor is 4, and since g is squared below, the colour drops to a sixteenth.
        const float g = divisor > 1.0f ? e / divisor : e;
        const float c[3] = {colours[0].r * g * g, colours[0].g * g * g, colours[0].b * g * g};
        Scene->Owner->AddFlash(view, 1, c);
    }
}

void TGate::CapturePipeShips(float dt)
{
    PipeTimer -= dt;
    if (PipeTimer > 0.0f)
        return;
    CaptureShips();
    // A pipe without a charge time is still checked just once a second; one with a charge time of
    // 5 is checked every 5 seconds.
    PipeTimer = std::max(Pipe->ChargeTime, 1.0f);
}

void TGate::CaptureShips()
{
    const float radius = Pipe->EntryRadius;
    // A pipe that charges handles one ship per call, while one without a charge time handles all
    // ships in range at once.
    const bool one = Pipe->ChargeTime > 0.0f;
    for (TShip* ship = Scene->ActiveShips.First; ship;) {
        // Read before MakeFormation gets the ship, so the walk does not depend on the ship's links
        // afterwards.
        TShip* next = ship->ListNext;
        // A ship already waiting in a formation for this pipe is not taken again before its jump starts.
        const bool waiting = ship->Formation && ship->Formation->Gate == this;
        if (ship->Fleet && !ship->JumpGate && !waiting && Vec3Distance(ship->Position(), WorldPos) <= radius) {
            PtrList ships;
            ships.Add(ship);
            TFormation* formation = Scene->MakeFormation(ships, nullptr, this, true);
            ships.RemoveAll();
            if (formation && NetIsServer()) {
                // The exit place and angles go out with the message, so that clients can use the
                // server's values.
                const Vec3 at = formation->PipeExit.Position();
                const Vec3 angles = formation->PipeExit.Angles();
                TacticalMessage(1222, ship)
                    .Object(this)
                    .F32(at.x)
                    .F32(at.y)
                    .F32(at.z)
                    .F32(angles.x)
                    .F32(angles.y)
                    .F32(angles.z)
                    .ServerSend();
            }
            if (one)
                return;
        }
        ship = next;
    }
}

void TGate::PreRender()
{
    if (!Scene || !DS)
        return;
    const int32_t view = CurrentView();
    Vec3 p{};
    // Projected with the identity world matrix, whatever node was drawn last.
    const Matrix viewProjection = DS->GetViewProj();
    const int bits = DS->ProjectPoint(WorldPos, &p, &viewProjection, nullptr, true);
    FullyInside = bits == 7;
    // The depth test drops points behind the eye, which can still project inside the screen
    // rectangle.
    OnScreen = (bits & 3) != 0 && p.z >= 0.0f;
    OnScreenIn[view] = OnScreen;
    const float s = 20.0f * DS->ScaleX;
    Widened = 0;
    if (!Streaks) {
        RectMin = Vec3{p.x - s, p.y - s, p.z};
        RectMax = Vec3{p.x + s, p.y + s, p.z};
    } else {
        Streaks->PreRender();
        RectMin = Streaks->ScreenMin;
        RectMax = Streaks->ScreenMax;
        // A streak rectangle narrower than 20 scaled pixels is widened about its centre: at scale
        // 1, one from 96 to 104 becomes 90 to 110. Bit 1 of Widened records the width and bit 2
        // the height.
        if (RectMax.x - RectMin.x < s) {
            const float c = 0.5f * (RectMin.x + RectMax.x);
            RectMin.x = c - 0.5f * s;
            RectMax.x = c + 0.5f * s;
            Widened |= 1;
        }
        if (RectMax.y - RectMin.y < s) {
            const float c = 0.5f * (RectMin.y + RectMax.y);
            RectMin.y = c - 0.5f * s;
            RectMax.y = c + 0.5f * s;
            Widened |= 2;
        }
    }
    ViewRectMin[view] = RectMin;
    ViewRectMax[view] = RectMax;
    Visible = false;  // the gate's own node draws nothing; its nodes draw themselves
}

void TGate::DrawOverlay()
{
    if (!Scene || !DS)
        return;
    const int32_t view = CurrentView();
    const float colour[4] = {1.0f, 0.7f, 0.4f, 1.0f};
    if (OnScreenIn[view]) {
        const Vec3& a = ViewRectMin[view];
        const Vec3& b = ViewRectMax[view];
        const float x = DS->ScaleX * 10.0f;
        DS->SetBlendMode(2);
        // 3 means that the rectangle was enlarged in both directions, so the gate itself is tiny
        // on screen.
        if (Widened == 3)
            DrawSideTicks(DS, a.x, a.y, b.x, b.y, x * 0.3f, colour);
        if (Scene->PickedGate == this)
            DrawCornerBrackets(DS, a.x, a.y, b.x, b.y, x * 0.5f, colour);
        if (Scene->SelectedGate == this)
            DrawCornerTriangle(DS, a.x, a.y, x, colour);
        DS->SetBlendMode(0);
    }
    // Outside the on-screen test, so in placement mode the marker call is made for off-screen
    // gates too.
    if (Scene->PlacementMode != 0)
        Scene->DrawMarker(WorldPos, this, colour, nullptr, colour, false);
}

// ---- save block ----------------------------------------------------------------------------------------------------

void TGate::WriteGate(OutFile& out, const char* indent)
{
    // The variables block is read before the gate has its saved ID back: it names the universe's gate
    // (or pipe) that the rebuilt scene made the gate for.
    const cScriptObject* named = UGateObject ? static_cast<const cScriptObject*>(UGateObject)
                                 : Pipe      ? static_cast<const cScriptObject*>(Pipe)
                                             : this;
    out.Printf("\n%sTGATE 0x%08X\n", indent, unsigned(named->Id()));
    const std::string inner = std::string(indent) + "\t";
    WriteBlock(out, inner.c_str(), "VARS");
    out.Printf("%sEND\n", indent);
}

// Unlike WriteGate, this writes the gate's own ID and no variables.
void TGate::WriteBare(OutFile& out, const char* indent)
{
    out.Printf("\n%sTGATE 0x%08X\n", indent, unsigned(ScriptId()));
    out.Printf("%sEND\n", indent);
}

// Expects the TGATE keyword and ID to have been read already. An empty word ends the loop as END
// does, so a file that breaks off does not keep it running.
void TGate::ReadGate(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || StrICmp(word, "END") == 0)
            break;
        if (StrICmp(word, "VARS") == 0)
            cScriptObject::Read(in);
        else
            in.InputError("Invalid keyword");
    }
}
