// The scene's creation and its calls into its flare set and its owner (the engine effects manager).
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/scene.h"
#include "engine/sound/sound_table.h"

bool SScene::Create(EngineFx* owner, DSpace* device, bool withFlares)
{
    DS = device ? device : owner ? owner->DS : nullptr;
    Owner = owner;
    if (withFlares)
        CreateFlareSet();
    PointBuffer = new DDynVertexBuffer(DS, 100, gfx::FVF::XYZ | gfx::FVF::Diffuse, int32_t(sizeof(ScenePointVertex)),
                                       false, true, true, true);
    TimeScale = 1.0f;
    ShakeEnabled = true;
    View = MatrixIdentity();
    return true;
}

void SScene::CreateFlareSet()
{
    if (FlareSet || !DS)
        return;
    FlareSet = new DFlareSet;
    FlareSet->Init(DS);
    // The slots every set needs; scenes that want more load their groups themselves.
    FlareSet->LoadTextures(false, false, false, false, false);
}

void SScene::DestroyFlareSet()
{
    delete FlareSet;
    FlareSet = nullptr;
}

void SScene::AdvanceFlares(float dt)
{
    if (FlareSet)
        FlareSet->PendingTime += dt;
}

bool SScene::RenderFlares()
{
    if (!FlareSet)
        return false;
    FlareSet->EyePos = CameraPos;
    FlareSet->Render();
    return true;
}

void SScene::UpdateEngineFx(float dt)
{
    if (!Owner)
        return;
    // The sound listener follows the camera (without the shake).
    if (Owner->Sounds) {
        Owner->Sounds->ListenerPos = CameraPos;
        Owner->Sounds->ViewMatrix = View;
    }
    Owner->Update(dt);
}

void SScene::DrawFlashes()
{
    if (Owner)
        Owner->DrawFlashes();
}
