// The scene's calls into its owner (the engine effects manager) and its flare set.
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "engine/scene.h"

// In this body withFlares changes nothing, and the device is taken as given, without falling back
// on the owner's. DS has to be set before the point buffer is constructed with it.
bool SScene::Create(EngineFx* owner, DSpace* device, bool withFlares)
{
    DS = device;
    Owner = owner;
    (void)withFlares;
    Nodes = {};
    Volumes = {};
    EffectPool = {};
    PointBuffer = new DDynVertexBuffer(DS, 100, gfx::FVF::XYZ | gfx::FVF::Diffuse, int32_t(sizeof(ScenePointVertex)),
                                       false, true, true, true);
    TimeScale = 1.0f;
    ShakeEnabled = true;
    View = MatrixIdentity();
    return true;
}

void SScene::CreateFlareSet() { }
void SScene::DestroyFlareSet() { }
void SScene::AdvanceFlares(float) { }
// False reports that no flares were drawn.
bool SScene::RenderFlares() { return false; }
void SScene::UpdateEngineFx(float) { }
void SScene::DrawFlashes() { }
