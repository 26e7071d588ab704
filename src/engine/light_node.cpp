/*
 * Keeps a light node's list of flare sprites in step with the node. Update carries their positions
 * and sizes along with the world matrix, while PreRender passes the node's visibility on to their
 * Active flags.
 */
#include "engine/light_node.h"

#include "engine/ani_flare.h"

SLightNode::~SLightNode()
{
    while (LightSprite* sprite = Sprites) {
        Sprites = sprite->Next;
        delete sprite;
    }
    SpriteCount = 0;
}

bool SLightNode::Init(SScene* scene)
{
    const bool ok = SObject::Init(scene, nullptr, NodeKind::LightPoint);
    BoxMax = {1e-10f, 1e-10f, 1e-10f};
    return ok;
}

void SLightNode::Update(float dt)
{
    SVolume::Update(dt);
    // The length of the transformed z axis stands for the whole scale: at scale 2, a SizeFactor of
    // 5 gives size 10.
    const float scale = Vec3Length(Vec3TransformNormal({0, 0, 1}, World));
    for (LightSprite* sprite = Sprites; sprite; sprite = sprite->Next) {
        if (!sprite->Flare)
            continue;
        sprite->Flare->Position = Vec3TransformCoord(sprite->LocalPosition, World);
        sprite->Flare->Size = scale * sprite->SizeFactor;
    }
}

void SLightNode::PreRender()
{
    SVolume::PreRender();
    if (DrawAsPoint)
        Visible = false;
    SetLightsOn(Visible);
}

void SLightNode::SetLightsOn(bool flag)
{
    // The first sprite's flag speaks for the whole list, which spares the walk when nothing
    // changes.
    if (!Sprites || !Sprites->Flare || Sprites->Flare->Active == flag)
        return;
    for (LightSprite* sprite = Sprites; sprite; sprite = sprite->Next)
        if (sprite->Flare)
            sprite->Flare->Active = flag;
}

void SLightNode::SetEnabled(bool flag)
{
    if (Enabled == flag)
        return;
    Enabled = flag;
    // Enabling leaves the flares dark until a PreRender finds the node visible.
    if (!flag)
        for (LightSprite* sprite = Sprites; sprite; sprite = sprite->Next)
            if (sprite->Flare)
                sprite->Flare->Active = false;
}
