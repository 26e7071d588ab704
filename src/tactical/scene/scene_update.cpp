// The scene's frame update: how much simulated time passes, the steps it is cut into, the periodic
// work of each step (energy ticks, detection, the AI periods, the server's ship cursor), the camera and
// its view modes, the fade, the script ticks, the ambient effects and the deletion sweep.
#include <algorithm>
#include <cmath>
#include <vector>

#include "astron/views/system_scene.h"
#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/sound/sound_table.h"
#include "script/core/script.h"
#include "tactical/ai/tai_race.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

float EnergyPeriod() { return TheUniverse ? TheUniverse->EnergySystem.Period : 0.0f; }
float ScanPeriod() { return TheUniverse ? TheUniverse->Scanning.Period : 0.0f; }
bool AIInactive() { return TheUniverse && TheUniverse->AI.Inactive; }

}  // namespace

// ---- time --------------------------------------------------------------------------------------------

float TScene::TimeScaleFor(float& dt) const
{
    // Single play and a skirmish server obey pause (the player's or the in-game menu's), freeze and
    // placement; other network games run on.
    const bool local = !TacticalNet || (TacticalNet->IsServer() && BattleType != 0 && Skirmish);
    if (!local)
        return 1.0f;
    if (Freeze)
        dt = 0.0f;
    if (FastForward)
        return 3.0f * MotionFactor;
    if (Pause || MenuPause || PlacementMode != 0)
        return 0.0f;
    return GameSpeed * MotionFactor;
}

int32_t TScene::SplitSteps(float scaled, float period, float gameSpeed, float* steps, int32_t capacity)
{
    if (capacity <= 0)
        return 0;
    if (gameSpeed != 1.0f || !(period > 0.0f) || !(scaled > 0.0f)) {
        steps[0] = scaled;
        return 1;
    }
    int32_t n = 0;
    float left = scaled;
    while (left > 0.0f && n < capacity) {
        const float step = std::min(left, period);
        steps[n++] = step;
        left -= step;
        // A remainder below a millionth of a period is rounding, not time.
        if (left < period * 1e-6f)
            break;
    }
    return n;
}

void TScene::Update(float dt)
{
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        dt = 0.0f;
    const float scale = TimeScaleFor(dt);
    TimeScale = scale;

    // Sounds play at the game speed and pause with the battle.
    if (Owner && Owner->Sounds) {
        SoundTable& sounds = *Owner->Sounds;
        sounds.PitchScale = GameSpeed * (Hub ? 0.3f : 1.0f);
        const bool pause = Freeze || Pause;
        if (pause != SoundsPaused) {
            if (pause)
                sounds.PauseAll(false, false);
            else
                sounds.ResumeAll(false);
            SoundsPaused = pause;
        }
    }

    // The system view behind the battle runs with the battle's time scale.
    if (SystemView) {
        const float kept = SystemView->TimeScale;
        SystemView->TimeScale = scale;
        SystemView->ExternalView = true;
        SystemView->Update(dt);
        SystemView->TimeScale = kept;
    }
    // In a nebula the dust of the fog drifts round the eye; a fog object that cannot be made ends
    // the frame's update.
    if (!UpdateFogObject())
        return;

    BlinkPhase -= 2.0f * dt;
    if (BlinkPhase < 0.3f)
        BlinkPhase = 1.0f;

    const float scaled = dt * scale;
    float steps[256];
    const int32_t count = SplitSteps(scaled, EnergyPeriod(), GameSpeed, steps, 256);
    for (int32_t i = 0; i < count; ++i)
        Step(steps[i], scale > 0.0f ? steps[i] / scale : dt);
    // A frame without battle time (a pause) still counts the warnings down that run while paused.
    if (count == 0)
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            if (s->Warnings)
                s->Warnings->Update(0.0f);
    if (WarningVoices)
        WarningVoices->Update();
}

void TScene::Step(float step, float unscaled)
{
    CursorTick = 0;
    Time += double(step);

    // The server's ship cursor, once a second.
    if (NetIsServer()) {
        CursorTimer -= step;
        if (CursorTimer <= 0.0f) {
            CursorTick = 1;
            AdvanceShipCursor();
            CursorTimer = 1.0f;
        }
    }

    // The energy tick.
    EnergyTick = 0;
    if (!(TheUniverse && TheUniverse->LoadingGame)) {
        EnergyTimer -= step;
        if (EnergyTimer <= 0.0f) {
            EnergyTick = 1;
            EnergyTimer += std::max(EnergyPeriod(), 0.001f);
            // The fog dims the stars' light: in a nebula the lights are aimed again. The base strength
            // of the light is taken again on every tick.
            if (NebulaFogDensity() > 0.0f)
                TakeStarStrength({0.0f, 0.0f, 1.0f});
            else if (SystemView)
                EffectBaseStrength = SystemView->StarBrightness;
        }
    }

    // The scene graph moves every ship, device, shot and effect.
    CameraPos = ViewEyes[0];
    View = ViewMatrices[0];
    SScene::Update(unscaled);
    // On an energy tick every ship ripples the bubble of the shield ship that encloses it.
    if (EnergyTick)
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            s->RippleFortShield();

    UpdateCameraFlight();
    if (AutoCamera)
        UpdateAutoCamera(step);

    DetectionTimer -= step;
    if (DetectionTimer <= 0.0f) {
        UpdateDetection();
        DetectionTimer = std::max(ScanPeriod(), 0.001f);
    }
    UpdateAITimers(step);
    ShakeEnabled = step > 0.0f;

    UpdateCamera(unscaled);

    // The fade and its event.
    if (FadeOverlay) {
        FadeOverlay->Fade.Step(step);
        if (FadeOverlay->Fade.Intensity == FadeOverlay->Fade.Target && !FadeEvent.empty()) {
            const std::string event = FadeEvent;
            FadeEvent.clear();
            UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
            if (mission && mission->Rules && ScriptEvents)
                mission->Rules->RaiseEvent(nullptr, event.c_str(), false);
        }
    }

    // Scripts, once the battle runs.
    if (BattleRunning) {
        UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        if (mission && mission->Rules)
            mission->Rules->Tick(step);
        // The races' tactics run their machines and timers too, unless the AI is switched off.
        if (!TheUniverse || !TheUniverse->AI.Inactive)
            for (TAIRace* race : RaceAI)
                if (race && race->Tactics)
                    race->Tactics->Tick(step);
    }

    // Ambient particles of the effect areas.
    EffectAreaTimer -= step;
    if (EffectAreaTimer <= 0.0f) {
        for (void* item : PtrItems{EffectAreas}) {
            auto* area = static_cast<UEffect*>(item);
            if (area->Category != 2 && area->Category != 3)
                continue;
            float reach;
            if (area->DecayType == DecayLinear)
                reach = area->DecayRad;
            else if (area->DecayType == DecayInverseSquare)
                reach = 2.0f * area->Radius;
            else
                continue;
            Vec3 dir;
            RandomUnitVector(dir, VisualRand);
            const Vec3 at = area->Center + dir * (reach * VisualRandUnit());
            const float s = EffectStrengthAt(at, area->Category);
            SEfx* fx = AddEffect(area->Category == 2 ? 21 : 22, area->Radius * (0.03f + 0.02f * VisualRandUnit()), &at,
                                 nullptr);
            if (fx) {
                const float tint[4] = {area->Category == 2 ? 0.1f * s : s, area->Category == 2 ? 0.03f * s : s,
                                       area->Category == 2 ? 0.0f : s, 1.0f};
                std::copy(tint, tint + 4, fx->TintA);
            }
        }
        EffectAreaTimer = 0.2f + 0.15f * VisualRandUnit();
    }

    // The pull of a gate-network hub shakes the camera and flashes around it.
    if (Hub) {
        ShakeAngle += 5.0f * HubPull(CameraPos, nullptr);
        HubEffectTimer -= step;
        if (HubEffectTimer <= 0.0f) {
            const Vec3 at =
                CameraPos + Vec3{VisualRandUnit() * 10000.0f - 5000.0f, VisualRandUnit() * 10000.0f - 5000.0f,
                                 VisualRandUnit() * 10000.0f - 5000.0f};
            AddEffect(286, 1.0f, &at, nullptr);
            HubEffectTimer = 0.5f + 1.5f * VisualRandUnit();
        }
    }

    AdvanceFlares(step);
    if (SceneFlares)
        SceneFlares->PendingTime += step;
    UpdateEngineFx(step);

    // Ships that asked to be deleted go, the parked ones first.
    for (ShipList* list : {&ParkedShips, &ActiveShips}) {
        for (TShip* s = list->First; s;) {
            if (s->MarkedForDeletion) {
                // A player's ship that leaves the battle pays back its value (not one that split or
                // was united: its successors go on for the player).
                if (s->NetPlayer && NetIsServer() && s->DelEvent != 2 && s->DelEvent != 3)
                    TacticalNet->ReleasePlayerShip(s, s->DelEvent == 1 || s->DelEvent == 4);
                // The clients delete their copies with the same removal flag.
                TacticalMessage(1100, s).U8(s->DelUShip).ServerSend();
                DeleteShip(s);
                s = list->First;
            } else {
                s = s->ListNext;
            }
        }
    }
}

void TScene::UpdateAITimers(float step)
{
    SPTimer -= step;
    TPTimer -= step;
    COTimer -= step;
    SPExpired = SPTimer <= 0.0f;
    TPExpired = TPTimer <= 0.0f;
    COExpired = COTimer <= 0.0f;
    if (COExpired)
        UpdateDistances();
    if (NetIsClient() || AIInactive() || !TheUniverse)
        return;
    const AISystem& ai = TheUniverse->AI;
    if (SPExpired)
        SPTimer = ai.SPPeriod;
    if (TPExpired)
        TPTimer = ai.TPPeriod;
    if (COExpired)
        COTimer = ai.COPeriod;
    // The race AIs: tactics turns first, then the condition turns that steer the ships.
    if (TPExpired)
        for (TAIRace* raceAI : RaceAI)
            if (raceAI)
                raceAI->TacticsTurn();
    if (COExpired)
        for (TAIRace* raceAI : RaceAI)
            if (raceAI)
                raceAI->ConditionTurn();
}

void TScene::UpdateDistances()
{
    for (auto& row : Distance)
        std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& row : DistanceCategory)
        std::fill(std::begin(row), std::end(row), uint8_t(0));
    // Only the ships with AI units have entries: they are collected once, in list order, with their
    // positions, and paired among themselves instead of each against the rest of the list. The buffer
    // is kept between calls, so that the table's update allocates nothing in the frame.
    struct Unit {
        int32_t Index;
        Vec3 At;
    };
    static thread_local std::vector<Unit> units;
    units.clear();
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        if (s->AIUnitIndex >= 1 && s->AIUnitIndex < AIUnitCount)
            units.push_back({s->AIUnitIndex, s->Position()});
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& a = units[i];
        for (size_t j = i + 1; j < units.size(); ++j) {
            const Unit& b = units[j];
            const float d = Vec3Distance(a.At, b.At);
            const auto category = uint8_t(TheUniverse ? TheUniverse->GetRangeCategory(d) : 0);
            Distance[a.Index][b.Index] = Distance[b.Index][a.Index] = d;
            DistanceCategory[a.Index][b.Index] = DistanceCategory[b.Index][a.Index] = category;
        }
    }
}

void TScene::AdvanceShipCursor()
{
    for (int32_t i = 0; i < ActiveShips.Count; ++i) {
        ShipCursor = ShipCursor && ActiveShips.Contains(ShipCursor) ? ShipCursor->ListNext : nullptr;
        if (!ShipCursor)
            ShipCursor = ActiveShips.First;
        if (!ShipCursor)
            return;
        const bool atRest =
            Vec3IsZero(ShipCursor->MvPos.GetVelocity()) && Vec3IsZero(ShipCursor->MvRotOrg.GetVelocity());
        if (!atRest)
            return;
    }
}

// ---- effect areas and the hub ------------------------------------------------------------------------

float TScene::EffectStrengthAt(const Vec3& point, int32_t category) const
{
    float s = category == 1 ? EffectBaseStrength : category == 3 ? EffectBaseStrength2 : 0.0f;
    for (void* item : PtrItems{EffectAreas}) {
        const auto* area = static_cast<const UEffect*>(item);
        if (area->Category == category)
            s += area->GetStrengthAt(point);
    }
    return s;
}

float TScene::HubPull(const Vec3& point, Vec3* pull) const
{
    if (pull)
        *pull = {};
    if (!Hub || HubReverted)
        return 0.0f;
    const float d = Vec3Length(point);
    if (d <= 2000.0f)
        return 100000.0f;
    const float g = 1.0f - (d - 10000.0f) * 0.00001f;
    const float h = g > 0.0f ? std::pow(g, 10.0f) : 0.0f;
    if (pull)
        *pull = point * -((h * 1000.0f + 100.0f) / d * Hub->Gravity);
    return h * Hub->Damaging;
}

// ---- the camera ----------------------------------------------------------------------------------------

void TScene::UpdateCamera(float unscaled)
{
    // 1. The relative camera runs between its relative points.
    bool relative = false;
    if (Camera.Follow && CamRelMode) {
        const Vec3 from = PrevCamRelPos.Resolve(), to = CamRelPos.Resolve();
        const Vec3 atFrom = PrevCamRelAt.Resolve(), atTo = CamRelAt.Resolve();
        Camera.EyeMover.SetState(&from, nullptr, nullptr, &to, nullptr, nullptr);
        Camera.FocusMover.SetState(&atFrom, nullptr, nullptr, &atTo, nullptr, nullptr);
        relative = true;
    } else if (!Camera.Follow) {
        CamRelMode = 0;
    }
    if (!relative) {
        // 2. The camera's target follows the looked ship.
        if (LookedShip) {
            const Vec3 target = LookedShip->LookPoint();
            if (PrevLookedShip) {
                const Vec3 start = PrevLookedShip->LookPoint();
                Camera.FocusMover.SetState(&start, nullptr, nullptr, &target, nullptr, nullptr);
            } else {
                Camera.FocusMover.SetState(nullptr, nullptr, nullptr, &target, nullptr, nullptr);
            }
            // 3. No shaking from within a ship.
            if (Camera.OrbitMover.Pos.z < LookedShip->Radius() * 0.5f)
                ShakeEnabled = false;
        }
        // 4. The target view turns toward its object.
        if (EnergyTick && TargetViewObj)
            Camera.MoveSecond(0.5f, TargetViewObj->Position());
    }

    // 5. The camera moves; the followed weapon picks its craft or shot; slot 0 takes the camera's view.
    Camera.Update(unscaled);
    UpdateFollowedWeapon();
    Matrix view;
    Camera.GetViewMatrix(view);
    ViewEyes[0] = Camera.Eye;
    ViewMatrices[0] = view;

    // 6. The chase view.
    bool special = false;
    if (FollowedShip && FocusedShip) {
        if (EnergyTick) {
            const Matrix& w = FocusedShip->World;
            MvFollCam.MoveTo(0.5f, Vec3Normalize(Vec3{w.m[0][0], w.m[0][1], w.m[0][2]}));
            Vec3 dir = FocusedShip->Position() - FollowedShip->Position();
            if (!Vec3IsZero(dir)) {
                dir = Vec3Normalize(dir);
                Vec3 angles;
                MatrixToAngles(angles, FollowedShip->World);
                MvFollRot.TurnTo(2.0f, {std::asin(std::clamp(dir.y, -1.0f, 1.0f)), std::atan2(dir.x, dir.z), angles.z});
            }
        }
        MvFollCam.Advance(unscaled);
        MvFollRot.Advance(unscaled);
        Matrix rot;
        MatrixFromPosAngles(rot, {}, MvFollRot.Pos);
        const Vec3 forward{rot.m[2][0], rot.m[2][1], rot.m[2][2]};
        const float r = FollowedShip->Radius();
        const Vec3 eye = FollowedShip->Position() - forward * (3.0f * r) + MvFollCam.Pos * (1.5f * r);
        MatrixFromPosAngles(rot, eye, MvFollRot.Pos);
        ViewMatrices[3] = MatrixInverse(rot);
        ViewEyes[3] = eye;
        special = true;
    } else if (FollowedWeapon && FollowedShot) {
        // 7. The shot view rides behind the followed shot.
        special = ShotView(*FollowedShot, ViewEyes[3], ViewMatrices[3]);
    }

    // 8., 9. The screens: a single one, or the three of the three-screen mode.
    ArrangeScreens(special, DS && DS->TripleHead);
    // 10. The current view.
    CameraPos = ViewEyes[0];
    View = ViewMatrices[0];
}

void TScene::KeepCameraClear(Vec3& eye, Matrix& view)
{
    if (CamGoRound == 0 || AutoCamera)
        return;
    Vec3 moved = eye;
    for (TShip* s = CamGoRound == 1 ? LookedShip : ActiveShips.First; s; s = CamGoRound == 1 ? nullptr : s->ListNext) {
        if (!s->Enabled || !s->Visible)
            continue;
        const float hit = s->Radius();
        if (!(hit > 0.0f))
            continue;
        const float reach = hit * 1.5f;
        const Vec3 centre = s->Position();
        const Vec3 d = moved - centre;
        const float len = Vec3Length(d);
        if (len >= reach)
            continue;
        moved = centre + (len > 0.0f ? d / len : Vec3{0.0f, 0.0f, -1.0f}) * reach;
        break;
    }
    const float limit = std::max(SceneRadius, 70000.0f);
    if (Vec3Length(moved) > limit)
        moved = Vec3Normalize(moved) * limit;
    if (moved != eye) {
        // The view keeps its rotation and moves with the eye.
        const Vec3 shift = moved - eye;
        const Vec3 local = Vec3TransformNormal(shift, view);
        view.m[3][0] -= local.x;
        view.m[3][1] -= local.y;
        view.m[3][2] -= local.z;
        eye = moved;
    }
}

void TScene::UpdateCameraFlight()
{
    if (CameraFlightMode == 1)
        UpdateGateFlight();
    if (CameraFlightMode == 10) {
        if (!Camera.IsMoving()) {
            CameraFlightMode = 0;
            if (FlightOverlay)
                FlightOverlay->Fade.Intensity = 0.0f;
        } else if (FlightOverlay) {
            // The overlay fades out over the first fifth of the timed move.
            float fraction = 0.0f;
            for (const SmoothMover* m : {&Camera.OrbitMover, &Camera.FocusMover, &Camera.RollMover})
                if (m->Moving)
                    fraction = std::max(fraction, m->Duration > 0.0f ? m->Time / m->Duration : 1.0f);
            FlightOverlay->Fade.Intensity = std::pow(std::max(0.0f, 1.0f - 5.0f * fraction), 5.0f);
        }
    }
}

void TScene::UpdateAutoCamera(float step)
{
    if (AutoOrbitTimer > 0.0f) {
        AutoOrbitTimer -= step;
        if (AutoOrbitTimer <= 0.0f) {
            const float yaw = (VisualRandUnit() * 60.0f - 30.0f) * kPi / 180.0f;
            const float pitch = (VisualRandUnit() * 60.0f - 30.0f) * kPi / 180.0f;
            Camera.Orbit(1.3f * AutoShotTimer, {pitch, yaw, 1.0f});
        }
        return;
    }
    AutoShotTimer -= step;
    if (AutoShotTimer > 0.0f)
        return;
    AutoOrbitTimer = 3.0f;
    AutoShotTimer = 5.0f + 7.0f * VisualRandUnit();
    // A ship of the player's race that the AI commands and that still fights.
    std::vector<TShip*> own, enemies, attackable;
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        if (s->AIUnitIndex <= 0 || s->State.Condition > 0)
            continue;
        if (s->RaceIndex() == PlayerRaceIndex)
            own.push_back(s);
        else if (PlayerRaceIndex >= 0 && PlayerRaceIndex < RaceCount && s->Detected[PlayerRaceIndex])
            enemies.push_back(s);
    }
    if (own.empty()) {
        Vec3 dir;
        RandomUnitVector(dir, VisualRand);
        CameraMoveTo(dir * 10000.0f, {}, 3.0f, false);
        AutoCamera = 1;
        return;
    }
    TShip* ship = own[size_t(VisualRand()) % own.size()];
    for (TShip* e : enemies)
        if (AreEnemies(ship->RaceIndex(), e->RaceIndex()))
            attackable.push_back(e);
    const std::vector<TShip*>& pool = attackable.empty() ? enemies : attackable;
    Vec3 look;
    if (!pool.empty()) {
        look = pool[size_t(VisualRand()) % pool.size()]->Position();
    } else {
        Vec3 dir;
        RandomUnitVector(dir, VisualRand);
        look = ship->Position() + dir * 10000.0f;
    }
    const float distance = ship->Radius() * (1.0f + 3.0f * VisualRandUnit());
    const float yaw = (VisualRandUnit() * 60.0f - 30.0f) * kPi / 180.0f;
    CameraMoveAndTurn(ship, distance, look, yaw, 3.0f);
    // The requests bring the camera into a known state; the auto camera stays on.
    AutoCamera = 1;
}
