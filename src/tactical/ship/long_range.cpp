// The long-range jump of a ship with a switched-on jump engine: it charges for ten seconds, turns to
// its race's departure direction, leaves the battle along it and is taken out of the scene (its
// universe ship escapes); and the arrival of a ship brought back into the battle.
#include <algorithm>
#include <cmath>

#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/ship/drive_glow.h"
#include "engine/sound/sound_table.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/long_range_fleet.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"

namespace {

constexpr int32_t SoundLongRange = 117;
constexpr int32_t EffectDeparture = 31;

void RaiseLongRangeEvent(TShip* ship, const char* name)
{
    if (!ship->Scene || !ship->Scene->ScriptEvents || !ActiveMissionScript)
        return;
    ScriptArgs args;
    args.SetVar("ship", cScriptObject::IdValue(ship));
    ActiveMissionScript->RaiseEvent(&args, name, true);
}

Vec3 Forward(const Vec3& angles)
{
    Matrix m;
    MatrixFromPosAngles(m, {}, Vec3{angles.x, angles.y, 0.0f});
    return Vec3Normalize(Vec3{m.m[2][0], m.m[2][1], m.m[2][2]});
}

}  // namespace

void TShip::UpdateLongRange(float dt)
{
    // Only a battle drawn over a star system has somewhere to leave to.
    if (!Scene || !Scene->SystemView || !IsPhysical || !UShipPtr)
        return;
    // Whatever the step did, the drive's glow shows the strength along the jump direction (made on the
    // first charge; a strength of 0 hides it).
    struct GlowShows {
        TShip* Ship;
        ~GlowShows()
        {
            if (Ship->LongRangeStrength > 0.0f && !Ship->LongRangeGlow)
                Ship->CreateShieldGlow();
            if (SShieldGlow* glow = Ship->LongRangeGlow) {
                glow->Charge = Ship->LongRangeStrength;
                if (Ship->LongRangeStarted && !Vec3IsZero(Ship->LongRangeDir))
                    glow->JumpDirection = Ship->LongRangeDir;
            }
        }
    } glowShows{this};
    TDevice* jump = LongRangeDevice;
    // 1. Nothing to jump with: the charge fades away. (A jump under way goes on with its engine off.)
    const bool underWay = LongRangeProgress >= 2.0f;
    if (RaceIndex() < 0 || !jump || !jump->IsWorking() || (!jump->IsActive() && !underWay)) {
        LongRangeStrength = std::max(0.0f, LongRangeStrength - 0.2f * dt);
        LongRangeStarted = LongRangeStrength > 0.0f ? LongRangeStarted : 0;
        LongRangeSound = 0;
        LongRangeProgress = 0.0f;
        return;
    }
    // 2. An engine must carry the ship until it is aligned.
    if (LongRangeProgress < 2.0f && !EngineInUse()) {
        UpdateEnergyAndEngine();
        if (!EngineInUse()) {
            jump->SetActive(false, false);
            return;
        }
    }
    // 6. Arrival of a ship brought back: it stays hidden until its move in has ended.
    if (LongRangeProgress >= 10.0f) {
        if (!MvPos.Moving) {
            jump->SetActive(false, false);
            UpdateEnergyAndEngine();
            LongRangeStrength = 1.0f;
            LongRangeStarted = 1;
            LongRangeProgress = 0.0f;
            RaiseLongRangeEvent(this, "LongRangeArrived");
        }
        return;
    }
    // 3. The start: a departure direction free of obstacles near the ship.
    if (!LongRangeStarted) {
        const int32_t race = RaceIndex();
        if (!LongRangeDirSet) {
            Scene->SetLongRangeDir(race, nullptr);
            const float spread = (Scene->Mist ? 40.0f : 10.0f) * kDegToRad;
            const Vec3 base = Scene->LongRangeDir[race];
            Vec3 chosen = base;
            for (int32_t i = 0; i < 20; ++i) {
                Matrix turn;
                MatrixFromPosAngles(turn, {},
                                    Vec3{(2.0f * RandUnit() - 1.0f) * spread, (2.0f * RandUnit() - 1.0f) * spread, 0});
                chosen = Vec3Normalize(Vec3TransformNormal(base, turn));
                PickVolume* volume = nullptr;
                float t = 0.0f;
                if (!Scene->Pick(Position(), chosen * 100.0f, volume, t, 0) || !(t >= 0.0f && t <= 1.0f))
                    break;
            }
            LongRangeDir = Vec3IsZero(chosen) ? Vec3{0.0f, 1.0f, 0.0f} : chosen;
            LongRangeDir1 = Scene->LongRangeDir1[race];
        }
        LongRangeStarted = 1;
        LongRangeSound = 0;
        RaiseLongRangeEvent(this, "LongRangeActivated");
    }
    // 4. Charging.
    if (LongRangeProgress < 1.0f) {
        LongRangeStrength = std::min(LongRangeProgress, 1.0f);
        LongRangeProgress = std::min(1.0f, LongRangeProgress + dt * 0.1f);
        return;
    }
    // 5. Aligned with the direction the ship leaves.
    if (LongRangeProgress < 2.0f) {
        if (Vec3Dot(Forward(MvRotOrg.Pos), LongRangeDir) <= 0.98f)
            return;
        if (!LongRangeSound) {
            ReleaseOrderAndUnit();
            ForgetShip(-1);
            if (Scene->Owner && Scene->Owner->Sounds)
                Scene->Owner->Sounds->Play3D(Position(), SoundLongRange, 0, 1.0f);
            LongRangeSound = 1;
        }
        LongRangeStrength = std::min(LongRangeProgress, 2.0f);
        LongRangeProgress = std::min(2.0f, LongRangeProgress + dt * 2.0f);
        if (LongRangeProgress >= 2.0f) {
            for (TDevice* d = Devices.First; d; d = d->Next)
                if (d->Category == DeviceEngine && d != jump && d->IsActive())
                    d->SetActive(false, false);
            LatestEngine = nullptr;
            const LongRangeEntry away = LongRangeEntryGeometry(LongRangeDir, MvPos.Pos);
            MvPos.MoveTo(3.0f, away.Point, away.Velocity);
        }
        return;
    }
    // The ship has gone once its move away has ended.
    if (MvPos.Moving || MarkedForDeletion)
        return;
    jump->SetActive(false, false);
    if (Scene->Owner) {
        const Vec3 at = Position();
        Scene->AddEffect(EffectDeparture, 1.0f, &at, nullptr);
    }
    // The trail of the departure flies out along the ship's directions and ends by itself.
    (new TLRFleet())->Init(Scene, LongRangeDir, LongRangeDir1, nullptr);
    DelEvent = 4;
    DelUShip = 0;
    MarkedForDeletion = 1;
    Scene->EscapedShips.Add(UShipPtr);
}
