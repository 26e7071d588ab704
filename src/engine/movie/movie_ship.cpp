#include "engine/movie/movie_ship.h"

#include <algorithm>

#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "basic/mesh/mesh.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/semitter.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_scene.h"

namespace {

// The engine effect whose flames the movie ships copy.
constexpr int32_t ShipFlameEffect = 200;

// The point through the matrix, divided by w (zero when w is 0).
Vec3 ProjectPoint(const Vec3& p, const Matrix& m)
{
    const Vec4 q = Vec3Transform(p, m);
    const float s = q.w != 0.0f ? 1.0f / q.w : 0.0f;
    return {q.x * s, q.y * s, q.z * s};
}

}  // namespace

MovieShip::~MovieShip()
{
    DeleteEmitter();
    // The model points at its own copy of the flame definition, which goes with the actor.
    FlameDef = nullptr;
}

bool MovieShip::Init(MovieScene* layer, const char* meshName)
{
    Attach(layer);
    DSpace* ds = layer->DS;
    const int32_t quality = ds ? ds->TexQuality : 0;
    if (ds)
        ds->TexQuality = 0;
    const bool loaded = InitByName(layer, meshName ? meshName : "", true, true, ShipKind);
    if (ds)
        ds->TexQuality = quality;
    if (!loaded)
        return false;
    if (Mesh)
        Mesh->SetTextureParam("__inscription__", -1, 1.0f);
    if (!AllReady())
        return false;
    Temperature = 1.0f;
    if (layer->Owner)
        FlameDefinition = layer->Owner->Defs[ShipFlameEffect];
    FlameDefinition.Flare.Type = 0;
    FlameDefinition.Snake.Texture = 0;
    FlameDefinition.Strip.Length *= 2.0f;
    FlameDef = &FlameDefinition;
    // The engine level is the acceleration the boosters see: level 1 lights them fully.
    MaxAccel = 1.0f;
    return true;
}

void MovieShip::SetActive(bool on)
{
    Enabled = on;
    if (!on)
        DeleteEmitter();
}

void MovieShip::Update(float dt)
{
    ShipPos = ShipPos + ShipVel * dt;
    ShipAngles = ShipAngles + ShipAngVel * dt;
    MatrixFromPosAngles(Local, ShipPos, ShipAngles);
    Dirty = true;
    Engine = std::clamp(Engine + dt * EngineVel, 0.0f, 1.0f);
    SBoosterModel::Update(dt);
    Acceleration = ProjectPoint({0.0f, 0.0f, Engine}, Orientation);
    UpdateEmitter();
}

void MovieShip::UpdateEmitter()
{
    if (!(Combust > 0.0f)) {
        DeleteEmitter();
        return;
    }
    if (!Emitter) {
        auto* emitter = new SEmitter();
        if (!Scene || !emitter->Init(Scene)) {
            delete emitter;
            return;
        }
        emitter->Rate = 4.0f;
        emitter->TimeFactor = 2.0f;
        emitter->EmitterDirection = {0.0f, 1.0f, 0.0f};
        Emitter = emitter;
    }
    Emitter->WorldPos = ProjectPoint(CombustPos, World);
    Emitter->PuffSize = Combust;
}

void MovieShip::DeleteEmitter()
{
    // An emitter already taken by its scene (cleared with it) is only forgotten.
    if (Emitter && SObject::IsLive(Emitter))
        delete Emitter;
    Emitter = nullptr;
}
