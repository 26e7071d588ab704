/*
 * Keeps a linked list of light sprites in step with a scene node. AddRandomSprites fills the list
 * and widens the box, Update places and sizes the flares from the node's World, and PreRender
 * switches them with its visibility. The list entries belong to the node, while the flares come
 * from the scene's flare set and go back to it.
 */
#include "engine/scene/light_node.h"

#include <cmath>

#include "basic/math/random.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/scene.h"

SLightNode::~SLightNode()
{
    while (LightSprite* sprite = Sprites) {
        Sprites = sprite->Next;
        if (sprite->Flare && Scene && Scene->FlareSet)
            Scene->FlareSet->Free(sprite->Flare);
        delete sprite;
    }
    SpriteCount = 0;
}

bool SLightNode::AddRandomSprites(const Vec3& centre, const Vec3& half, int32_t count, int32_t firstKind,
                                  int32_t lastKind, float size, const ColorF& colour)
{
    DFlareSet* set = Scene ? Scene->FlareSet : nullptr;
    for (int32_t n = 0; n < count; ++n) {
        Vec3 p{};
        // Points are drawn from the cube until one falls inside the unit ball, which spreads them
        // evenly through the ellipsoid. The try count bounds the loop.
        for (int tries = 0; tries < 20; ++tries) {
            p = Vec3{VisualRandUnit() * 2.0f - 1.0f, VisualRandUnit() * 2.0f - 1.0f, VisualRandUnit() * 2.0f - 1.0f};
            if (Vec3LengthSq(p) <= 1.0f)
                break;
        }
        int32_t kind = firstKind;
        // With kinds 3..5 a draw of 20000 gives 3 + 60000 / 32768 = 4.
        if (firstKind < lastKind)
            kind = firstKind + VisualRand() * (lastKind - firstKind + 1) / 32768;
        DAniFlare* flare = set ? set->AddFlare(kind) : nullptr;
        // Sprites made before a failure stay in the list, but the box has not been widened for
        // them.
        if (!flare)
            return false;
        auto* sprite = new LightSprite;
        sprite->LocalPosition = Vec3{centre.x + p.x * half.x, centre.y + p.y * half.y, centre.z + p.z * half.z};
        sprite->SizeFactor = (float(VisualRand()) / 65536.0f + 0.5f) * size;
        sprite->Flare = flare;
        // Moved toward white by -0.15..0.15 (so also away from it); fainter toward the rim.
        const float w = float(VisualRand()) * 9.155274e-6f - 0.15f;
        flare->Colour = ColorF{colour.r + (1.0f - colour.r) * w, colour.g + (1.0f - colour.g) * w,
                               colour.b + (1.0f - colour.b) * w, colour.a * (1.0f - Vec3LengthSq(p))};
        sprite->Next = Sprites;
        Sprites = sprite;
        ++SpriteCount;
    }
    Enclose(centre - half);
    Enclose(centre + half);
    return true;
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
    // The length of the transformed z axis stands for the whole scale, so the node is taken to be
    // scaled evenly.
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
    // The first flare speaks for the whole list, which holds only while the flares are switched
    // together, as here and in SetEnabled.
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
    // Enabling does not light the flares here; the next PreRender does so if the node is visible.
    if (!flag)
        for (LightSprite* sprite = Sprites; sprite; sprite = sprite->Next)
            if (sprite->Flare)
                sprite->Flare->Active = false;
}
