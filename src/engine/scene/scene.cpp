#include "engine/scene/scene.h"

#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/color.h"
#include "basic/math/random_vector.h"
#include "engine/scene/pick_volume.h"

using namespace gfx;

namespace {
constexpr uint32_t PointFvf = FVF::XYZ | FVF::Diffuse;
// How many nodes ahead the scene's walk fetches, and how many cache lines of each node: the front,
// the local and world transforms and the last local transform the base update compares.
constexpr size_t WalkAhead = 8;
constexpr size_t WalkAheadLines = 6;

// The nodes of a scene in the order its last update walked them, and the order of its running walk:
// the walk fetches the nodes it will reach a few steps ahead from the last walk's order, which a linked
// list cannot tell it. Only hints: a node removed since (or a scene deleted since, whose place a new
// scene took) costs a wasted fetch. A few scenes are kept (a node's update may walk another scene);
// the least recently walked one gives its place to a new one.
struct WalkOrder {
    const SScene* Scene = nullptr;
    uint64_t Walked = 0;
    bool Running = false;
    std::vector<SObject*> Last, This;
};

WalkOrder* WalkOrderOf(const SScene* scene)
{
    thread_local std::array<WalkOrder, 4> orders;
    WalkOrder* free = nullptr;
    for (WalkOrder& o : orders) {
        if (o.Running)
            continue;
        if (o.Scene == scene)
            return &o;
        if (!free || o.Walked < free->Walked)
            free = &o;
    }
    if (free) {
        free->Scene = scene;
        free->Last.clear();
    }
    return free;  // none while every kept scene is being walked
}
}  // namespace

// ---- life -----------------------------------------------------------------------------------------------

SScene::~SScene()
{
    while (Nodes.First)
        delete Nodes.First;
    while (Volumes.First)
        delete Volumes.First;
    for (SObject* node = EffectPool.First; node;) {
        SObject* next = node->PoolNext;
        // Pooled nodes left the scene's lists; their old parents are gone by now.
        node->Parent = nullptr;
        delete node;
        node = next;
    }
    EffectPool = {};
    DestroyFlareSet();
    if (PointBuffer) {
        PointBuffer->Free();
        delete PointBuffer;
        PointBuffer = nullptr;
    }
}

void SScene::Clear()
{
    while (Nodes.First)
        delete Nodes.First;
    if (PointBuffer)
        PointBuffer->Reset();
}

bool SScene::Restore()
{
    for (SObject* node = Nodes.First; node; node = node->SceneNext)
        if (!node->Prepare())
            return false;
    if (DS && DS->Device)
        DS->SetRenderState(RenderState::Ambient, 0);
    return true;
}

// ---- update -------------------------------------------------------------------------------------------

void SScene::Update(float dt)
{
    const float step = dt * TimeScale;
    ShakeAngle = 0.0f;
    // A new pass number marks every node as not yet updated; when the numbers wrap around, the nodes'
    // old numbers are cleared once.
    if (++UpdatePass == 0) {
        UpdatePass = 1;
        for (SObject* node = Nodes.First; node; node = node->SceneNext)
            node->UpdatePass = 0;
    }
    const uint32_t pass = UpdatePass;
    // A node may remove nodes (itself included) during its update: the walk then starts again from the
    // first node, and the pass numbers keep every node to one update. Such a new walk would update, in
    // front of the node just updated, only nodes that were added there (every node enters the list
    // through SObject::Init, which counts it in NodeCount) or that were passed over while disabled and
    // are enabled now. When there are none and that node is still in the list, the walk goes on after
    // it instead, with the same updates in the same order: a battle removes shots and effects many
    // times a frame, and each new walk over thousands of nodes cost more than the nodes' updates.
    // The disabled nodes passed over are kept (after those of an outer walk, should a node's update
    // walk another scene) until the walk starts again from the first node.
    thread_local std::vector<SObject*> passedOver;
    const size_t outer = passedOver.size();
    auto frontTakesNothing = [&] {
        for (size_t i = outer; i < passedOver.size(); ++i) {
            SObject* n = passedOver[i];
            if (SObject::IsLive(n) && n->Enabled && n->UpdatePass != pass && Nodes.Contains(n))
                return false;
        }
        return true;
    };
    thread_local uint64_t walks = 0;
    WalkOrder* order = WalkOrderOf(this);
    if (order) {
        order->Running = true;
        order->This.clear();
    }
    SObject* resume = Nodes.First;
    while (resume) {
        ListChanged = false;
        const int32_t created = NodeCount;
        passedOver.resize(outer);
        SObject* node = resume;
        resume = nullptr;
        for (; node; node = node->SceneNext) {
            if (node->UpdatePass == pass)
                continue;
            if (!node->Enabled) {
                passedOver.push_back(node);
                continue;
            }
            node->UpdatePass = pass;
            // The walk is bound by memory. The node that stood some steps ahead in the last walk is
            // fetched now (its front and the transform the base update reads), so that it is at hand when
            // the walk reaches it; the front of the node after next is fetched as well, for a node the
            // last walk did not have. Only hints: nothing is read from those nodes here, and a node
            // removed since costs a wasted fetch.
            if (order) {
                const size_t at = order->This.size();
                order->This.push_back(node);
                if (at + WalkAhead < order->Last.size()) {
                    const char* ahead = reinterpret_cast<const char*>(order->Last[at + WalkAhead]);
                    for (size_t line = 0; line < WalkAheadLines; ++line)
                        __builtin_prefetch(ahead + 64 * line);
                }
            }
            if (const SObject* next = node->SceneNext) {
                __builtin_prefetch(&next->Enabled);
                if (const SObject* after = next->SceneNext)
                    __builtin_prefetch(&after->Enabled);
            }
            node->Update(step);
            if (!ListChanged)
                continue;
            ListChanged = false;
            if (NodeCount == created && SObject::IsLive(node) && node->Scene == this && Nodes.Contains(node) &&
                frontTakesNothing())
                continue;
            resume = Nodes.First;
            break;
        }
    }
    passedOver.resize(outer);
    if (order) {
        order->Last.swap(order->This);
        order->This.clear();
        order->Walked = ++walks;
        order->Running = false;
    }
    DriftShake(step);
}

void SScene::DriftShake(float dt)
{
    DriftValue(dt, ShakeX, ShakeXTarget, ShakeXSpeed, -1.0f, 1.0f, 20.0f, 30.0f, false, true, VisualRand);
    DriftValue(dt, ShakeY, ShakeYTarget, ShakeYSpeed, -1.0f, 1.0f, 20.0f, 30.0f, false, true, VisualRand);
    ShakeValid = false;
}

void SScene::BuildView()
{
    if (!ShakeValid) {
        if (!ShakeHold) {
            const float a = ShakeAngle * 0.017453292f;
            if (a == 0.0f)
                ShakeX = ShakeY = 0.0f;
            if (ShakeEnabled && a > 0.0f && TimeScale == 1.0f)
                ShakeMatrix = MatrixRotationX(a * ShakeX) * MatrixRotationY(-a * ShakeY);
            else
                ShakeMatrix = MatrixIdentity();
        }
        ShakeValid = true;
    }
    ShakenView = View * ShakeMatrix;
}

// ---- drawing ------------------------------------------------------------------------------------------

void SScene::Render()
{
    DS->SetProjection(Projection);
    if (EnvMapPass) {
        DS->SetView(View);
    } else {
        BuildView();
        DS->SetView(ShakenView);
    }
    if (DS->ShaderSupport) {
        const float c[4] = {CameraPos.x, CameraPos.y, CameraPos.z, Projection._11};
        DS->SetVertexShaderConstant(20, c, 1);
    }
    ShadowsRequested = false;
    if (PointBuffer)
        PointBuffer->Used = 0;
    PointScratch.clear();

    for (SObject* node = Nodes.First; node; node = node->SceneNext) {
        if (!node->Enabled || (EnvMapPass && !node->InEnvMap))
            continue;
        node->PreRender();
        if (!node->Visible)
            continue;
        if (node->DrawAsPoint) {
            const Vec4& c = node->Color;
            const uint32_t argb = uint32_t(ColorChannelToByte(c.w * node->Alpha)) << 24 |
                                  uint32_t(ColorChannelToByte(c.x)) << 16 | uint32_t(ColorChannelToByte(c.y)) << 8 |
                                  ColorChannelToByte(c.z);
            PointScratch.push_back({node->WorldPos, argb});
        } else if (node->Alpha >= 1.0f) {
            node->Render();
        }
    }
    if (!PointScratch.empty())
        DrawPoints(int32_t(PointScratch.size()));

    // Translucent nodes in list order, without a new visibility test.
    for (SObject* node = Nodes.First; node; node = node->SceneNext)
        if (node->Enabled && node->Visible && node->Alpha < 1.0f && (!EnvMapPass || node->InEnvMap))
            node->Render();

    if (EnvMapPass || !ShadowsRequested)
        return;
    ShadowPasses();
}

void SScene::DrawPoints(int32_t count)
{
    if (!PointBuffer)
        return;
    auto* vertices = static_cast<ScenePointVertex*>(PointBuffer->Lock(0, count));
    if (!vertices)
        return;
    for (int32_t i = 0; i < count; ++i)
        vertices[i] = PointScratch[size_t(i)];
    PointBuffer->Unlock();
    DS->SetWorld(MatrixIdentity());
    DS->SetZBuffer(true, true);
    DS->DisableStage(0);
    DS->SetBlendMode(1);
    DS->SetFVF(PointFvf);
    DS->SetStream(0, PointBuffer->Buffer, sizeof(ScenePointVertex));
    // The device wrapper's draw adds the points to its points-drawn counter.
    DS->DrawPrimitive(PrimitiveType::PointList, 0, uint32_t(count));
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
}

void SScene::ShadowPasses()
{
    // Shadow volumes: only the stencil buffer is written, counting front faces up and back faces down.
    DS->DisableStage(0);
    DS->SetColorWrite(false);
    DS->SetZBuffer(true, false);
    DS->SetRenderState(RenderState::StencilEnable, 1);
    DS->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    DS->SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
    DS->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
    DS->SetRenderState(RenderState::StencilRef, 1);
    DS->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
    DS->SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    DS->SetFVF(FVF::XYZ);
    if (DS->TwoSidedStencil) {
        DS->SetRenderState(RenderState::TwoSidedStencilMode, 1);
        DS->SetRenderState(RenderState::CcwStencilFunc, Cmp::Always);
        DS->SetRenderState(RenderState::CcwStencilZFail, StencilOp::Keep);
        DS->SetRenderState(RenderState::CcwStencilFail, StencilOp::Keep);
        DS->SetRenderState(RenderState::CcwStencilPass, StencilOp::Incr);
        DS->SetRenderState(RenderState::StencilPass, StencilOp::Decr);
    }
    ShadowVolumePass = true;
    RenderShadowCasters();
    ShadowVolumePass = false;

    // Shadow fill: the casters are drawn again unlit where the stencil count says "in shadow".
    if (DS->TwoSidedStencil)
        DS->SetRenderState(RenderState::TwoSidedStencilMode, 0);
    DS->SetColorWrite(true);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::StencilFunc, Cmp::LessEqual);
    DS->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    ShadowFillPass = true;
    RenderShadowCasters();
    ShadowFillPass = false;
    DS->SetRenderState(RenderState::StencilEnable, 0);
}

void SScene::RenderShadowCasters()
{
    for (SObject* node = Nodes.First; node; node = node->SceneNext) {
        if (!node->Enabled || !node->ShadowCaster)
            continue;
        node->PreRender();
        if (node->Visible)
            node->Render();
    }
}

// ---- visibility and picking -----------------------------------------------------------------------------

bool SScene::TestBox(const Matrix& matrix, Vec3& screenMin, Vec3& screenMax)
{
    DS->SetWorld(matrix);
    screenMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    screenMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    const Matrix& wvp = DS->GetWorldViewProj();
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        Vec3 p{};
        float invW = 0.0f;
        DS->ProjectPoint(corner, &p, &wvp, &invW, true);
        if (invW > 0.0f) {
            screenMin = Vec3Min(screenMin, p);
            screenMax = Vec3Max(screenMax, p);
        }
    }
    return !DS->GetFrustum().CullBox(matrix);
}

bool SScene::Pick(const Vec3& origin, const Vec3& direction, PickVolume*& volume, float& t, int32_t kind)
{
    volume = nullptr;
    t = FLT_MAX;
    bool found = false;
    for (PickVolume* v = Volumes.First; v; v = v->Next) {
        if (kind != 0 && (!v->Owner || v->Owner->Kind != kind))
            continue;
        float hit = 0.0f;
        if (v->RayHit(origin, direction, hit) && hit < t) {
            volume = v;
            t = hit;
            found = true;
        }
    }
    return found;
}
