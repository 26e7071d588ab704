// A member's part of its formation's jump (its start time, its progress through the gate and its
// wormhole), arranging members by a transit order, and the ways a single ship leaves or joins a jump.
#include <algorithm>
#include <cmath>

#include "basic/core/text.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene.h"
#include "engine/wormhole/wormhole_jump.h"
#include "script/core/script_value.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_class_jump.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/celestial.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"

namespace {

// The rotation that faces along a direction with a bank.
Matrix FacingRotation(const Vec3& d, float bank)
{
    Matrix m;
    MatrixFromPosAngles(m, Vec3{0.0f, 0.0f, 0.0f},
                        Vec3{std::asin(std::clamp(d.y, -1.0f, 1.0f)), std::atan2(d.x, d.z), bank});
    return m;
}

bool NearlyZero(const Vec3& v)
{
    return std::fabs(v.x) < 0.0001f && std::fabs(v.y) < 0.0001f && std::fabs(v.z) < 0.0001f;
}

// Where arriving ships look from: the battle's main place, the direction it moves in, and its first
// celestial body.
ULocation* ArrivalReference(const TScene* scene)
{
    return scene->Locations.First ? static_cast<ULocation*>(scene->Locations.First->Item) : nullptr;
}

UCelestial* ArrivalCelestial(ULocation* reference)
{
    if (!reference)
        return nullptr;
    EntityList bodies;
    reference->CollectChildrenOfKind(KindCelestial, bodies);
    return bodies.empty() ? nullptr : static_cast<UCelestial*>(bodies.front());
}

}  // namespace

void TShip::UpdateFormationJump(float dt)
{
    TFormation* f = Formation;
    if (!f)
        return;
    // 1. Readiness and the gate of the jump.
    FormReady = f->OutGate || (f->Gate && f->ExpressJump) || State.Formed ? 1 : 0;
    JumpGate = f->Started ? (f->Gate ? f->Gate : f->OutGate) : nullptr;
    // 2. No jump under way: no tunnel.
    if (!f->Started) {
        f->EndTunnel(this);
        return;
    }
    // 3. The start time runs down first.
    FormTime -= dt;
    if (FormTime > 0.0f) {
        f->EndTunnel(this);
        return;
    }
    // 4. Only the jumping maneuvers move the ship through the gate; a member that does not move shows
    // no tunnel.
    const bool arriving = f->OutGate && !f->Gate;
    const bool moving = arriving ? JumpProgress > 0.0f : JumpProgress < 1.0f;
    if (State.Maneuver < ManeuverId::Dropped3 || !moving) {
        f->EndTunnel(this);
        return;
    }
    // 5. The wormhole at the ship follows it through the gate's tunnel.
    if (JumpGate) {
        if (!JumpWormhole)
            JumpWormhole = SpawnGateWormhole(JumpGate, UShipPtr ? UShipPtr->Position : Position());
        if (JumpWormhole)
            JumpWormhole->Target = UShipPtr ? UShipPtr->Position : Position();
        if (arriving) {
            JumpProgress -= dt;
        } else {
            const float before = JumpProgress;
            JumpProgress += GatePipe(JumpGate) ? 3.0f * dt : dt;
            if (before < 0.0f && JumpProgress >= 0.0f && Scene) {
                const Vec3 at = UShipPtr ? UShipPtr->Position : Position();
                Scene->AddEffect(283, 0.5f, &at, nullptr);
            }
        }
    }
    // 6. Through the gate, or a class without a jump effect: no tunnel.
    const EffectRef jump = ShipClassJumpEffect(Class());
    if (JumpProgress >= 1.0f || jump.Id == 0 || !Scene || !Scene->Owner) {
        f->EndTunnel(this);
        return;
    }
    // 7. The two tunnel effects, made once: the second half as large again; both in the ship's colours.
    SEfx** tunnel = f->Tunnel(this);
    for (int32_t i = 0; i < 2; ++i) {
        if (tunnel[i])
            continue;
        const Vec3 at = Position();
        tunnel[i] = Scene->AddEffect(jump.Id, jump.Param * (i == 0 ? 1.0f : 1.5f), &at, nullptr);
        if (!tunnel[i])
            continue;
        ++tunnel[i]->RefCount;
        std::copy(CivColors[0], CivColors[0] + 4, tunnel[i]->TintA);
        std::copy(CivColors[1], CivColors[1] + 4, tunnel[i]->TintB);
    }
    // 8. Where they stand: at the wormhole (or the gate) the ship passes; without a gate a member's
    // tunnel runs between it and its leader, and the leader's points along its own z axis.
    Vec3 first{}, second{}, end{};
    if (JumpGate) {
        first = second = end = JumpWormhole ? JumpWormhole->WorldPos : JumpGate->Position();
    } else if (f->Leader && f->Leader != this) {
        const Vec3 here = Position();
        const Vec3 leader = f->Leader->Position();
        const Vec3 toward = NearlyZero(leader - here) ? Vec3{} : Vec3Normalize(leader - here);
        first = here + toward * Radius();
        second = leader - toward * Radius();
        end = second;
    } else {
        first = second = Position();
        end = first + Vec3{0.0f, 0.0f, 10.0f};
    }
    if (tunnel[0]) {
        tunnel[0]->WorldPos = first;
        tunnel[0]->EndPos = end;
    }
    if (tunnel[1])
        tunnel[1]->WorldPos = second;
}

void TFormation::Arrange(const TransitOrder* order, bool compact)
{
    if (!order || !order->Valid() || !Scene)
        return;
    // 1. Four passes: by name, by the leader flag, by ship type, by class.
    bool placed[TransitSlotCount] = {};
    PtrList done;
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t i = 0; i < TransitSlotCount; ++i) {
            if (placed[i])
                continue;
            const TransitOrder::Slot slot = order->GetSlot(i);
            if (!slot.Used)
                continue;
            for (TShip* s = FirstShip; s; s = s->FormNext) {
                if (done.Contains(s) || !s->UShipPtr)
                    continue;
                const UShip* u = s->UShipPtr;
                bool match = false;
                switch (pass) {
                case 0: match = slot.Name[0] && StrICmp(u->EntityName.Key.c_str(), slot.Name) == 0; break;
                case 1: match = slot.Leader && s == Leader; break;
                case 2: match = u->ShipType && u->ShipType->Id == slot.ShipType; break;
                default: match = s->Class() && s->Class()->Id == slot.ShipClass; break;
                }
                if (match) {
                    s->SetPosition(slot.Position, slot.Angles);
                    done.Add(s);
                    placed[i] = true;
                    break;
                }
            }
        }
    // 2. The rest go to their slots beside the leader.
    if (Leader) {
        Vec3 angles{};
        MatrixToAngles(angles, Leader->Local);
        for (TShip* s = FirstShip; s; s = s->FormNext)
            if (!done.Contains(s) && s != Leader && s->AIUnit)
                s->SetPosition(s->AIUnit->SlotPosition(compact ? 3 : 0), angles);
    }
    done.RemoveAll();
    // 3. The whole formation turns to face the direction the placement mode gives.
    const int32_t m = order->Mode();
    const int32_t mode = m < 0 ? -m : m;
    ULocation* reference = ArrivalReference(Scene);
    const UCelestial* celestial = ArrivalCelestial(reference);
    Vec3 d{};
    if (mode == 1) {
        const float a = (RandUnit() * 2.0f - 1.0f) * kPi;
        const float b = (RandUnit() - 0.5f) * kPi * 0.8f;
        d = Vec3{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)};
    } else if (mode >= 2 && mode <= 4) {
        if (!reference || (mode != 4 && !celestial))
            return;
        if (mode == 2) {
            d = Vec3Normalize(celestial->Position() - reference->Position());
        } else if (mode == 3) {
            const Vec3 d0 = Vec3Normalize(celestial->Position() - reference->Position());
            Vec3 up{0.0f, 1.0f, 0.0f};
            if (NearlyZero(d0 - up))
                up = Vec3{1.0f, 0.0f, 0.0f};
            const Vec3 u = Vec3Normalize(Vec3Cross(d0, up));
            const Vec3 v = Vec3Cross(d0, u);
            const float angle = (RandUnit() * 2.0f - 1.0f) * kPi;
            const float r = celestial->Size * 1.3369174e-8f;
            const Vec3 point = celestial->Position() + (u * std::cos(angle) + v * std::sin(angle)) * r;
            d = Vec3Normalize(point - reference->Position());
        } else {
            const Vec3 dir = reference->Velocity;
            if (NearlyZero(dir))
                return;
            d = Vec3Normalize(dir);
        }
    } else {
        return;
    }
    if (m < 0)
        d = -d;
    const Matrix turn = FacingRotation(d, (RandUnit() * 2.0f - 1.0f) * 50.0f * kPi / 180.0f);
    for (TShip* s = FirstShip; s; s = s->FormNext) {
        const Matrix world = s->World * turn;
        Vec3 angles{};
        MatrixToAngles(angles, world);
        s->SetPosition(Vec3{world.m[3][0], world.m[3][1], world.m[3][2]}, angles);
    }
}

TransitOrder::Slot TransitOrder::GetSlot(int32_t i) const
{
    Slot s;
    if (i < 0 || i >= TransitSlotCount)
        return s;
    const uint8_t* r = Bytes + Base(i);
    s.Used = r[0] != 0;
    size_t n = 0;
    while (n < TransitNameSize && r[1 + n])
        ++n;
    std::memcpy(s.Name, r + 1, n);
    s.Name[n] = 0;
    s.Leader = r[65] != 0;
    std::memcpy(&s.ShipType, r + 68, 4);
    std::memcpy(&s.ShipClass, r + 72, 4);
    s.Position = V3(Base(i) + 76);
    s.Angles = V3(Base(i) + 88);
    return s;
}

void TransitOrder::SetSlot(int32_t i, const Slot& slot)
{
    if (i < 0 || i >= TransitSlotCount)
        return;
    uint8_t* r = Bytes + Base(i);
    std::memset(r, 0, TransitRecordSize);
    r[0] = slot.Used ? 1 : 0;
    std::memcpy(r + 1, slot.Name, strnlen(slot.Name, TransitNameSize));
    r[65] = slot.Leader ? 1 : 0;
    std::memcpy(r + 68, &slot.ShipType, 4);
    std::memcpy(r + 72, &slot.ShipClass, 4);
    SetV3(Base(i) + 76, slot.Position);
    SetV3(Base(i) + 88, slot.Angles);
}

// ---- a single ship ------------------------------------------------------------------------------------------

bool TShip::FormAlone()
{
    if (!Scene)
        return false;
    PtrList ships;
    ships.Add(this);
    TFormation* f = Scene->MakeFormation(ships, nullptr, nullptr, true);
    ships.RemoveAll();
    if (!f)
        return false;
    // On a server the ship's value goes back to its player, and the clients are told.
    if (NetIsServer()) {
        TacticalNet->ReleasePlayerShip(this, true);
        TacticalMessage(1081, this).ServerSend();
    }
    return true;
}

void TShip::JoinGateFormation(uint16_t gateNumber, const float values[6])
{
    if (!Scene || gateNumber == 0)
        return;
    // The gate the message names by its network number, among the battle's gates: a script ID rebuilt
    // from the number names no gate once IDs pass 16 bits.
    TGate* gate = nullptr;
    for (void* item : PtrItems{Scene->Gates})
        if (NetNumber(static_cast<TGate*>(item)) == gateNumber) {
            gate = static_cast<TGate*>(item);
            break;
        }
    if (!gate)
        return;
    PtrList ships;
    ships.Add(this);
    TFormation* f = Scene->MakeFormation(ships, nullptr, gate, true);
    ships.RemoveAll();
    if (f)
        f->PipeExit.SetPlace(Vec3{values[0], values[1], values[2]}, Vec3{values[3], values[4], values[5]});
}
