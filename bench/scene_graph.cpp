// Cost of the scene graph per frame: a scene of 1,000 mesh objects and 10,000 box nodes is updated and
// rendered (visibility tests, point batching, draw submission) on the drawing device, against the same
// frustum tests and draws issued directly from flat arrays, without nodes, in the same run. The ratio
// of the two is printed at the end; the scene graph's own cost should keep it within 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/procedural_mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_volume.h"

namespace {

constexpr int MeshObjects = 1000;
constexpr int BoxNodes = 10000;

DSpace* Space = nullptr;
DMesh* Ball = nullptr;

// A box node that draws nothing of its own (markers, anchors): its cost is its visibility test.
class MarkerNode : public SVolume { };

// A random position in a wide slab in front of the camera; some land outside the view.
Vec3 RandomPosition(float depth)
{
    return {(RandUnit() - 0.5f) * 2.4f * depth, (RandUnit() - 0.5f) * 2.4f * depth, depth * (0.2f + RandUnit())};
}

const Matrix& Projection()
{
    static const Matrix p = MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 20000.0f);
    return p;
}

// The items of the flat baseline: what the scene's nodes hold, kept in arrays.
struct FlatItem {
    Matrix World;
    Matrix BoxWorld;
    Vec3 Position;
    float Radius;
    bool Mesh;
};
std::vector<FlatItem> Items;

void BuildItems()
{
    SeedRandom(5);
    Items.clear();
    for (int i = 0; i < MeshObjects + BoxNodes; ++i) {
        const bool mesh = i < MeshObjects;
        FlatItem item{};
        item.Mesh = mesh;
        item.Position = RandomPosition(mesh ? 60.0f : 4000.0f);
        item.World = MatrixTranslation(item.Position);
        Matrix box;
        if (mesh)
            MatrixFromBox(box, Ball->BoxMin, Ball->BoxMax);
        else
            MatrixFromBox(box, {-1, -1, -1}, {1, 1, 1});
        item.BoxWorld = box * item.World;
        item.Radius = Vec3Length(Vec3TransformCoord({1, 1, 1}, box));
        Items.push_back(item);
    }
}

void BeginFrame()
{
    Space->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    Space->BeginScene(false);
}

void EndFrame()
{
    Space->EndScene();
    Space->Counters.Clear();
}

void BM_SceneGraph(benchmark::State& state)
{
    SScene scene;
    scene.Create(nullptr, Space, false);
    scene.Projection = Projection();
    scene.View = MatrixIdentity();
    for (const FlatItem& item : Items) {
        SVolume* node = nullptr;
        if (item.Mesh) {
            auto* object = new SMeshObject;
            object->Init(&scene, Ball, nullptr, 50);
            node = object;
        } else {
            node = new MarkerNode;
            node->Init(&scene, nullptr, 1);
            node->BoxMin = {-1, -1, -1};
            node->BoxMax = {1, 1, 1};
        }
        node->Local = item.World;
        node->Prepare();
    }
    scene.Restore();
    // Warm up: the first frame computes every transform and lets the driver build its programs.
    BeginFrame();
    scene.Update(0.0f);
    scene.Render();
    EndFrame();
    int64_t points = 0, frames = 0;
    for (auto _ : state) {
        BeginFrame();
        scene.Update(1.0f / 60.0f);
        scene.Render();
        points += Space->Counters.Values[FrameCounters::Points];
        ++frames;
        EndFrame();
    }
    state.counters["points_per_frame"] = frames ? double(points) / double(frames) : 0.0;
}

// The same visibility tests and draws without nodes: per item the box test through the device (world
// matrix, eight projected corners, frustum), the point decision, and for visible meshes the states and
// the draw of their part; the points in one call at the end.
void FlatFrame(DDynVertexBuffer& points, std::vector<ScenePointVertex>& pending)
{
    DMeshObject* object = Ball->Frames.First->Object;
    BeginFrame();
    Space->SetProjection(Projection());
    Space->SetView(MatrixIdentity());
    pending.clear();
    for (const FlatItem& item : Items) {
        const float distance = Vec3Length(item.Position);
        const float size = distance > 0.0f ? item.Radius / distance : 1.0f;
        Space->SetWorld(item.BoxWorld);
        const Matrix& wvp = Space->GetWorldViewProj();
        Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int i = 0; i < 8; ++i) {
            Vec3 p{};
            float invW = 0.0f;
            Space->ProjectPoint({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f}, &p, &wvp,
                                &invW, true);
            if (invW > 0.0f) {
                lo = Vec3Min(lo, p);
                hi = Vec3Max(hi, p);
            }
        }
        if (Space->GetFrustum().CullBox(item.BoxWorld))
            continue;
        if (std::max(hi.x - lo.x, hi.y - lo.y) < 2.0f) {
            pending.push_back({item.Position, 0xFFFFFFFFu});
            continue;
        }
        if (!item.Mesh)
            continue;
        Ball->Opacity = 1.0f;
        Ball->TangentShaders = size >= 0.1f;
        Space->SetWorld(item.World);
        Space->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CCW);
        Space->SetZBuffer(true, true);
        Space->SetRenderState(gfx::RenderState::Lighting, 1);
        Ball->PickLod(object, distance, size, true, true, 0, 255);
        Space->SetRenderState(gfx::RenderState::NormalizeNormals, 0);
        Space->SetRenderState(gfx::RenderState::Lighting, 0);
        Space->SetZBuffer(false, false);
        Space->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    }
    if (!pending.empty()) {
        auto* v = static_cast<ScenePointVertex*>(points.Lock(0, int32_t(pending.size())));
        if (v)
            std::copy(pending.begin(), pending.end(), v);
        points.Unlock();
        Space->SetWorld(MatrixIdentity());
        Space->SetZBuffer(true, true);
        Space->DisableStage(0);
        Space->SetBlendMode(1);
        Space->SetFVF(gfx::FVF::XYZ | gfx::FVF::Diffuse);
        Space->SetStream(0, points.Buffer, 16);
        Space->DrawPrimitive(gfx::PrimitiveType::PointList, 0, uint32_t(pending.size()));
        Space->SetBlendMode(0);
        Space->SetZBuffer(false, false);
    }
    points.Used = 0;
}

void BM_FlatArrays(benchmark::State& state)
{
    DDynVertexBuffer points(Space, 100, gfx::FVF::XYZ | gfx::FVF::Diffuse, 16, false, true, true, true);
    std::vector<ScenePointVertex> pending;
    FlatFrame(points, pending);  // warm up, as for the scene
    EndFrame();
    int64_t pointCount = 0, frames = 0;
    for (auto _ : state) {
        FlatFrame(points, pending);
        pointCount += Space->Counters.Values[FrameCounters::Points];
        ++frames;
        EndFrame();
    }
    state.counters["points_per_frame"] = frames ? double(pointCount) / double(frames) : 0.0;
    Space->SetStream(0, nullptr, 0);
}

// Remembers the time per iteration of each benchmark, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                NsPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> NsPerFrame;
};

}  // namespace

BENCHMARK(BM_SceneGraph)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatArrays)->MinTime(2.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ULVAX_HEADLESS", "1", 0);
    Settings = SettingsDefaults;
    Settings.Display_Gamma = 1.0f;
    Space = new DSpace;
    DS = Space;
    Space->Create(nullptr, 0, 256, 256, DM_WINDOW, true);
    Ball = MakeSphereSect(Space, 0.0f, 6.2831853f, 1, 8, -1.5707963f, 1.5707963f, 1, 6, 0.0f, 1.0f, 0.0f, 1.0f, true,
                          false, MeshFvf::PositionNormalTex);
    DLight* light = DLight::Create(Space);
    light->Light.Type = gfx::LightType::Directional;
    light->Light.Diffuse = {1, 1, 1, 1};
    light->Light.Direction = {0.3f, -0.5f, 1.0f};
    light->Apply();
    light->Enable(true);
    BuildItems();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double graph = reporter.NsPerFrame["BM_SceneGraph/min_time:2.000"];
    const double flat = reporter.NsPerFrame["BM_FlatArrays/min_time:2.000"];
    if (graph > 0 && flat > 0)
        std::printf("scene graph / flat arrays time per frame: %.2f (%.2f ms / %.2f ms)\n", graph / flat, graph, flat);
    delete light;
    Ball->Release();
    Space->Destroy();
    delete Space;
    DS = nullptr;
    return 0;
}
