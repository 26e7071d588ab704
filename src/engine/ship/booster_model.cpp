/*
 * Turns a ship model's motion into burning boosters and an engine effect. Initialisation scans the
 * mesh once and hangs boosters on the model. In each frame the model derives velocity,
 * acceleration and throttle from its position; each booster then projects that motion on its own
 * direction to get a strength g. Point boosters turn g into a flame and raise ThrottleTarget,
 * which the model's next update consumes; stage boosters turn it into a colour that Render copies
 * to the mesh. Effects are held by reference and given up through one helper.
 */
#include "engine/ship/booster_model.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "basic/math/random.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene.h"

// The liveness test must come before any access to the effect, because the pointer can outlast the
// object. Clearing the caller's pointer lets later code test it for null.
void ReleaseHeldEffect(SEfx*& effect)
{
    if (effect && SObject::IsLive(effect)) {
        effect->RefCount = 0;
        effect->Release();
    }
    effect = nullptr;
}

// ---- one booster --------------------------------------------------------------------------------------

bool SBoosters::Init(SBoosterModel* model)
{
    if (!SObject::Init(model->Scene, model, NodeKind::EngineBoosters))
        return false;
    // Model is set only after the base initialisation has succeeded, so deleting a booster that
    // failed above does not try to remove it from a list it never joined.
    Model = model;
    model->Boosters.Append(this);
    Color = {0.0f, 0.0f, 0.0f, 1.0f};
    return true;
}

SBoosters::~SBoosters()
{
    ReleaseHeldEffect(Flame);
    if (Model)
        Model->Boosters.Remove(this);
}

void SBoosters::GoDark()
{
    Restart = true;
    ReleaseHeldEffect(Flame);
    Color = {0.0f, 0.0f, 0.0f, 1.0f};
}

void SBoosters::Update(float dt)
{
    SBoosterModel* m = Model;
    // 1. Dark boosters.
    const bool hidden = !IgnoreVisibility && (!m->Visible || m->DrawAsPoint);
    // The MaxAccel test also protects the division below. Only rear boosters are switched by
    // group; the others burn whichever group is shown.
    if (!m->Enabled || hidden || m->BoosterScale < SBoosterModel::DarkScale || m->MaxAccel <= 0.0f ||
        (Rear && Group != m->BoosterGroup)) {
        GoDark();
        return;
    }
    // 2. A new flame definition restarts the flame.
    if (m->FlameDef != Def) {
        Restart = true;
        ReleaseHeldEffect(Flame);
        Def = m->FlameDef;
    }
    // 3. Where the booster is and where its exhaust goes, in the world.
    if (!Stage)
        WorldPos = Vec3TransformCoord(Position, m->World);
    const Vec3 d = Vec3TransformNormal(Direction, m->Orientation);

    // 4. Strength: acceleration along the exhaust, and for rear boosters (or while moving that way)
    // a little of the speed.
    float g = 1.0f;
    bool burning = true;
    if (!(Rear && m->MainFull)) {
        const float a = Vec3Dot(d, m->Acceleration) / m->MaxAccel;
        const float v = Vec3Dot(d, m->Velocity);
        // With MaxAccel 1000, an acceleration of 500 and a speed of 200 along d give 0.5 + 200 /
        // 10000 = 0.52. At a speed of -200 a rear booster gets 0.48, while any other ignores the
        // speed and stays at 0.5.
        g = Rear || v > 0.0f ? a + v / (10.0f * m->MaxAccel) : a;
        // The negated test also catches a NaN. A stage booster does not stop here: it goes on with
        // g = 0 and keeps its idle colour.
        if (!(g > 0.0f)) {
            g = 0.0f;
            Restart = true;
            ReleaseHeldEffect(Flame);
            burning = false;
        }
        g = std::min(g, 1.0f);
    }
    if (burning && !Stage) {
        // 5. A rear flame that went out reignites only after a delay.
        if (Rear && Restart) {
            Restart = false;
            Delay = SBoosterModel::ReigniteDelay;
        }
        // Only rear boosters ever get a delay. While it runs, the booster neither burns nor feeds
        // the throttle, and losing thrust in the meantime sets Restart, so the wait begins again.
        if (Delay > 0.0f) {
            Delay -= dt;
            return;
        }
        // This comes before the boost flicker is added, so a boost never raises the throttle. A
        // booster that is not at the rear counts half: at g = 1 it asks for 0.5.
        m->ThrottleTarget = std::max(m->ThrottleTarget, Rear ? g : g * 0.5f);
        // 6. The flame.
        const bool trails = IgnoreVisibility && m->ExhaustTrails;
        if (!Flame && Def) {
            // The copy keeps the owner's definition intact when the snake texture is dropped. A
            // later change of ExhaustTrails reaches the texture only when a new flame is made.
            EfxDef copy = *Def;
            if (!trails)
                copy.Snake.Texture = 0;
            Flame = Scene->AddEffectDef(copy, m->FlameSize * Scale, nullptr, nullptr);
            if (Flame) {
                ++Flame->RefCount;
                Flame->Def.Strip.Length *= Flame->Scale;
                std::copy_n(&m->FlameColorA.r, 4, Flame->TintA);
                std::copy_n(&m->FlameColorB.r, 4, Flame->TintB);
            }
        }
        if (Flame && trails)
            Flame->TrailDrift = m->Velocity - d * ((g + 1.0f) * 0.5f * Def->Snake.Speed) + m->TrailVelocity;
        // 7. Extra flicker while the owner boosts.
        g += (0.8f + float(VisualRand()) * 1.2207032e-5f) * m->Boost;
        if (Flame) {
            Flame->IntensityFactor = g;
            Flame->Brightness = m->BoosterScale;
            Flame->WorldPos = WorldPos;
            // The flame stretches against d. A strip length of 8 at g = 0.5 puts its end 4 units
            // from WorldPos.
            Flame->EndPos = WorldPos - d * (g * Flame->Def.Strip.Length);
        }
        return;
    }
    if (!Stage)
        return;
    if (burning)
        g += (0.8f + float(VisualRand()) * 1.2207032e-5f) * m->Boost;
    StageColour(g, dt);
}

void SBoosters::StageColour(float g, float dt)
{
    // 8. The surface glows in the flame's flare colours, flickering faster with strength.
    if (!Def || Def->Flare.Type == 0) {
        Color = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    FlickerPhase = std::fmod(FlickerPhase + dt * (10.0f * g + 1.0f), 2.0f);
    if (!(FlickerPhase >= 0.0f))
        FlickerPhase = 0.0f;
    // A triangle wave between 0.5 and 1: phase 0 gives 0.5, phase 1 gives 1 and phase 1.5 gives
    // 0.75. The phase advances by 1 per second at g = 0 and by 11 at g = 1.
    const float f = ((FlickerPhase < 1.0f ? FlickerPhase : 2.0f - FlickerPhase) + 1.0f) * 0.5f;
    const EfxFlare& flare = Def->Flare;
    ColorF c{};
    if (flare.Heat > 0.0f) {
        const float t = flare.HeatB * (0.7f + 0.3f * g);
        c = flare.Planck ? PlanckColor(t) : HeatColor(t);
    } else {
        c = Vec4Lerp(flare.ColorB, flare.Color, g);
    }
    ScaleColor(Color, f, c);
}

// ---- the model ----------------------------------------------------------------------------------------

bool SBoosterModel::Init(SScene* scene, DMesh* mesh, bool blinkOn, bool boostersOn, int32_t kind)
{
    if (!SBlinkModel::Init(scene, nullptr, mesh, blinkOn, kind))
        return false;
    AddStageBoosters();
    if (boostersOn)
        AddPointBoosters();
    Visibility = 1.0f;
    BoosterScale = 1.0f;
    MaxAccel = 1000.0f;
    // PrevPos starts at zero, so the first velocity is meaningless, and so is a second-frame
    // acceleration based on it. Skipping two frames makes the third the first to set Acceleration.
    SkipFrames = 2;
    Orientation = MatrixIdentity();
    return true;
}

bool SBoosterModel::InitByName(SScene* scene, const char* meshName, bool blinkOn, bool boostersOn, int32_t kind)
{
    return InitWithMeshByName(scene, meshName,
                              [&](DMesh* mesh) { return Init(scene, mesh, blinkOn, boostersOn, kind); });
}

void SBoosterModel::AddStageBoosters()
{
    for (DMeshObject* object = Mesh->Objects.First; object; object = object->Next)
        for (DMeshPart* level = object->Parts.First; level; level = level->Next)
            for (DMeshStage* stage = level->Stages.First; stage; stage = stage->Next) {
                if (!stage->Booster || stage->PrimitiveType != MeshPrimitive::TriangleList || stage->PrimitiveCount < 1)
                    continue;
                // The exhaust leaves along the mean of the surface's triangle normals.
                Vec3 sum{};
                for (int32_t t = 0; t < stage->PrimitiveCount; ++t) {
                    const int64_t first = int64_t(stage->StartIndex) + 3 * int64_t(t);
                    // Stops at the first triangle that runs past the index buffer. With StartIndex
                    // 30 and 36 indices, triangles 0 and 1 are read and triangle 2 would need 39.
                    // The 64-bit sum cannot overflow.
                    if (first < 0 || first + 3 > Mesh->IndexCount)
                        break;
                    const uint16_t* index = Mesh->Indices + first;
                    const Vec3 p = Mesh->GetVertex(index[0]);
                    const Vec3 q = Mesh->GetVertex(index[1]);
                    const Vec3 r = Mesh->GetVertex(index[2]);
                    // Normalising gives each triangle the same weight whatever its area. The
                    // operand order picks the side: p (0,0,0), q (1,0,0), r (1,1,0) give (0,0,-1).
                    sum += Vec3Normalize(Vec3Cross(r - q, q - p));
                }
                auto* booster = new SBoosters;
                if (!booster->Init(this)) {
                    delete booster;
                    continue;
                }
                booster->Stage = stage;
                booster->Direction = Vec3Normalize(sum);
                booster->Rear = booster->Direction.z > 0.9f;
                booster->Group = stage->Reflectivity > 0.0f;
            }
}

void SBoosterModel::AddPointBoosters()
{
    for (DMeshObject* object = Mesh->Objects.First; object; object = object->Next)
        for (DMeshPoint* point = object->Points.First; point; point = point->Next) {
            if (strcasecmp(point->Type.c_str(), "boosters") != 0)
                continue;
            // Positions pair up (exhaust start, a point ahead of it); an odd last one is ignored.
            for (int32_t i = 0; i + 1 < point->PositionCount; i += 2) {
                auto* booster = new SBoosters;
                if (!booster->Init(this)) {
                    delete booster;
                    continue;
                }
                const Vec3& first = point->Positions[i];
                booster->Position = first;
                // Points from the second position to the first: (0,0,-10) and (0,0,-14) give
                // (0,0,1), which counts as rear. The flame is drawn the other way, towards the
                // second position.
                booster->Direction = Vec3Normalize(first - point->Positions[i + 1]);
                booster->Scale = point->Params[3];
                booster->Rear = booster->Direction.z > 0.9f;
                booster->Group = booster->Rear && point->Params[4] < 1.0f;
                booster->IgnoreVisibility = point->Params[10] != 0.0f;
            }
        }
}

SBoosterModel::~SBoosterModel()
{
    ReleaseHeldEffect(Engine);
    DeleteBoosters();
}

void SBoosterModel::DeleteBoosters()
{
    // The loop ends because each booster's destructor takes it off this list.
    while (SBoosters* booster = Boosters.First)
        delete booster;
}

void SBoosterModel::Update(float dt)
{
    SBlinkModel::Update(dt);
    if (Changed) {
        Orientation = World;
        Orientation._41 = Orientation._42 = Orientation._43 = 0.0f;
    }
    if (TrackMotion) {
        if (dt != 0.0f) {
            Velocity = (WorldPos - PrevPos) / dt;
            if (SkipFrames > 0)
                --SkipFrames;
            else
                Acceleration = (Velocity - PrevVelocity) / dt;
        } else {
            SkipFrames = 2;
        }
        PrevPos = WorldPos;
        PrevVelocity = Velocity;
    }
    Boost = std::clamp(Boost - dt, 0.0f, 2.0f);
    // The throttle rises at once but falls by at most 0.3 per second: from 1 with dt 0.1 and no
    // target it drops to 0.97. The target is then cleared, so boosters must ask again every frame.
    Throttle = std::max(Throttle - ThrottleDecay * dt, ThrottleTarget);
    ThrottleTarget = 0.0f;

    if (!(Throttle > 0.0f)) {
        ReleaseHeldEffect(Engine);
        // Forgetting the definition makes the next rise of the throttle look like a change of
        // definition, which creates the effect anew.
        EngineDefInUse = nullptr;
    } else if (EngineDef != EngineDefInUse) {
        EngineDefInUse = EngineDef;
        ReleaseHeldEffect(Engine);
        if (EngineDef) {
            Engine = Scene->AddEffectDef(*EngineDef, 1.0f, nullptr, nullptr);
            if (Engine)
                ++Engine->RefCount;
        }
    }
    if (Engine) {
        Engine->WorldPos = GetWorldPos();
        Engine->Scale = (Throttle + 1.0f) * 0.5f * EngineScale * BoosterScale;
        Engine->SoundFactor = std::min(Throttle * Throttle * 0.7f + 0.2f, 1.5f);
    }
}

void SBoosterModel::Render()
{
    // Tint lives in the mesh's stage, not in the model, so it is written right before drawing;
    // otherwise models sharing a mesh could show each other's colours.
    for (SBoosters* booster = Boosters.First; booster; booster = booster->NextBooster)
        if (booster->Stage)
            booster->Stage->Tint = booster->Color;
    SMeshObject::Render();
}
