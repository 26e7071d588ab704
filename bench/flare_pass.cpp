// Time per frame of a scene's flare layer: 2,000 lens-flare items spread over the view in depth and
// 200 live effect instances (each with a flare, an animated sprite, a strip and sparks, updated and
// drawn every frame) and 200 trails, with the single-pixel occlusion tests, against the same frame
// with the tests switched off (every item flagged as needing none) in the same run. Nothing covers the
// items, so both runs draw the same elements and differ only by the tests. Prints both times, their ratio and the share of the full frame spent waiting
// for occlusion results.
//
// Usage: bench_flare_pass [FRAMES]; the textures are read from the build's generated data folder.
#define ULVAX_BENCH_OWN_MAIN
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene.h"

namespace {

constexpr int Width = 640, Height = 480;
constexpr int Items = 2000, Effects = 200, Trails = 200;

float Uniform(float lo, float hi) { return lo + RandUnit() * (hi - lo); }

struct Result {
    double FrameMs = 0, WaitMs = 0;
};

Result Run(DSpace* ds, SScene& scene, DFlareSet& set, int frames)
{
    Result r;
    double wait = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        ds->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
        ds->BeginScene(false);
        scene.Update(1.0f / 60.0f);
        for (SObject* o = scene.Nodes.First; o; o = o->SceneNext)
            o->Render();
        for (DFlareTrail* t = set.Trails.First; t; t = t->Next)
            t->Position.x += 0.05f;
        set.PendingTime += 1.0f / 60.0f;
        set.Render();
        wait += set.QueryWaitSeconds;
        ds->EndScene();
        ds->Present();
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.FrameMs = total * 1000.0 / frames;
    r.WaitMs = wait * 1000.0 / frames;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ULVAX_HEADLESS", "1", 0);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    Settings = SettingsDefaults;
    Settings.Display_Gamma = 1.0f;
    Settings.Display_Flags &= ~0x100u;  // single-pixel tests for every item
    OpenDataPacks("", "");
    auto* ds = new DSpace;
    DS = ds;
    ds->Create(nullptr, 0, Width, Height, DM_WINDOW, true);
    ds->ManagedPool = true;
    ds->TexQuality = 2;
    ds->TextureBudget = 64 << 20;
    const std::filesystem::path data =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "generated-data";
    std::snprintf(ds->TexturePath, sizeof ds->TexturePath, "%s/", data.string().c_str());
    ds->SetView(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    ds->SetProjection(MatrixPerspectiveFovLH(1.0f, float(Width) / Height, 1.0f, 1000.0f));

    SeedRandom(7);
    auto* set = new DFlareSet;
    set->Init(ds);
    set->EyePos = {0, 0, -10};
    if (!set->LoadTextures(true, true, true, true, true))
        std::printf("warning: animated textures missing under %s\n", data.string().c_str());
    std::vector<DFlareItem*> items;
    for (int i = 0; i < Items; ++i) {
        DFlareItem* item = set->AddItem();
        const float z = Uniform(-2, 60);  // spread in depth like engine glows and lights of a battle
        item->Position = {Uniform(-0.7f, 0.7f) * (z + 10), Uniform(-0.5f, 0.5f) * (z + 10), z};
        item->Size = Uniform(0.3f, 2.0f);
        item->ColourA = {Uniform(0.5f, 1), Uniform(0.5f, 1), Uniform(0.5f, 1), 1};
        DFlares::SetBlendType(item, 1 + i % 11, (i & 1) != 0);
        items.push_back(item);
    }
    // Effects that live for the whole run: a looping sprite, a held flare, a beam strip and sparks.
    EngineFx owner;
    owner.DS = ds;
    SScene scene;
    scene.Create(&owner, ds, false);
    scene.FlareSet = set;
    scene.CameraPos = {0, 0, -10};
    Settings.Display_Flags |= 0x800u;
    EfxDef def{};
    def.SetDefaults();
    def.Flare.Type = 5;
    def.Flare.Size = 1.5f;
    def.Flare.Color = {1, 0.7f, 0.4f, 1};
    def.Flare.RFactor = 1;
    def.Flare.Attack = 0.2f;
    def.Ani.Index = 11;
    def.Ani.Speed = 1;
    def.Ani.Size = 2;
    def.Ani.Color = {1, 1, 1, 1};
    def.Strip.Texture = 11;
    def.Strip.Radius = 0.05f;
    def.Strip.Color = {1, 1, 1, 1};
    def.Strip.ColorB = {0.3f, 0.5f, 1, 1};
    def.Spark = {20, 100.0f, 0.1f, 1.0f, 3.0f};
    for (int i = 0; i < Effects; ++i) {
        const Vec3 at{Uniform(-7, 7), Uniform(-5, 5), Uniform(0, 20)};
        SEfx* e = scene.AddEffectDef(def, 1.0f, &at, nullptr);
        if (e)
            e->EndPos = at + Vec3{Uniform(-2, 2), Uniform(-2, 2), 0};
    }
    for (int i = 0; i < Trails; ++i) {
        DFlareTrail* t = set->AddLongItem();
        t->SetLifetime(0.05f, 0.1f, 0.5f, 0.5f);
        t->Position = {Uniform(-7, 7), Uniform(-5, 5), Uniform(0, 20)};
        t->Width = 0.2f;
        t->Drift = {0, 0.5f, 0};
        t->ColourB = {1, 0.5f, 0.2f, 1};
    }
    Run(ds, scene, *set, 5);  // warm up: programs, textures, batch sizes
    const Result tested = Run(ds, scene, *set, frames);
    for (DFlareItem* item : items)
        item->Flags |= FlareNoOcclusion;
    Run(ds, scene, *set, 5);
    const Result untested = Run(ds, scene, *set, frames);
    int live = 0;
    for (SObject* o = scene.Nodes.First; o; o = o->SceneNext)
        live += o->Kind == NodeKind::Effect;
    std::printf("flare pass, %d items, %d live effects, %d trails, %d x %d, %d frames\n", Items, live, Trails, Width,
                Height, frames);
    std::printf("with occlusion tests:    %.3f ms per frame, %.3f ms waiting for queries (%.1f %%)\n", tested.FrameMs,
                tested.WaitMs, tested.FrameMs > 0 ? 100.0 * tested.WaitMs / tested.FrameMs : 0.0);
    std::printf("without occlusion tests: %.3f ms per frame\n", untested.FrameMs);
    if (untested.FrameMs > 0)
        std::printf("ratio tested / untested: %.2f\n", tested.FrameMs / untested.FrameMs);
    scene.Clear();
    scene.FlareSet = nullptr;
    delete set;
    ds->Destroy();
    delete ds;
    DS = nullptr;
    CloseDataPacks();
    return 0;
}
