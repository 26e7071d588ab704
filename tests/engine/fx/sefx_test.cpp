// Effect instances in a scene on the real device: spawning by number and by definition, living through
// the envelopes of their parts, finishing, recycling into the scene's pool, copies of a part, linked
// effects, bad definitions, flashes, puff emitters, and a reference picture of an explosion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "basic/math/random.h"
#include "engine/engine_files_fixture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"
#include "engine/flare_fixture.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/particle_manager.h"
#include "engine/fx/sefx.h"
#include "engine/fx/semitter.h"
#include "engine/scene/scene.h"
#include "support/png_image.h"

namespace {

class SEfxTest : public FlareTest {
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        SeedRandom(11);
        Owner.DS = Device;
        Scene.Create(&Owner, Device, false);
        Scene.FlareSet = Set;
        Scene.CameraPos = {0, 0, -10};
        Settings.Display_Flags |= 0x800u | 0x400u | 0x200u;
    }
    void TearDown() override
    {
        Scene.Clear();
        while (SObject* n = Scene.EffectPool.First) {
            Scene.EffectPool.First = n->PoolNext;
            delete n;
        }
        Scene.EffectPool = {};
        Scene.FlareSet = nullptr;  // the fixture's set
        Owner.Done();  // the ring's mesh and texture go before the device
        FlareTest::TearDown();
    }
    static EfxDef Flare(int type, float attack, float sustain, float decay)
    {
        EfxDef d{};
        d.Flare.Type = type;
        d.Flare.Size = 10;
        d.Flare.Color = {1, 0.8f, 0.5f, 1};
        d.Flare.RFactor = 1;
        d.Flare.Attack = attack;
        d.Flare.Sustain = sustain;
        d.Flare.Decay = decay;
        return d;
    }
    int Effects() const
    {
        int n = 0;
        for (SObject* o = Scene.Nodes.First; o; o = o->SceneNext)
            n += o->Kind == NodeKind::Effect;
        return n;
    }
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Scene.Update(dt);
    }

    EngineFx Owner;
    SScene Scene;
};

}  // namespace

TEST_F(SEfxTest, AFlareLivesThroughItsEnvelopeAndIsRecycled)
{
    const Vec3 at{1, 2, 3};
    SEfx* e = Scene.AddEffectDef(Flare(1, 0.5f, 1.0f, 0.5f), 2.0f, &at, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->FlareItem, nullptr);
    EXPECT_FALSE(e->FlareItem->Active) << "inactive until the first update";
    EXPECT_EQ(e->RefCount, 1);
    EXPECT_FLOAT_EQ(e->Alpha, 0.5f);
    Run(0.2f);
    ASSERT_TRUE(e->FlareItem->Active);
    EXPECT_EQ(e->FlareItem->Position, at);
    const float rising = e->FlareItem->Size;
    EXPECT_GT(rising, 0.0f);
    Run(0.6f);  // held
    EXPECT_NEAR(e->FlareItem->Size, 10 * 2.0f, 1e-3f);
    EXPECT_GT(e->FlareItem->Size, rising);
    EXPECT_EQ(e->FlareItem->ColourA.r, 1.0f);
    Run(1.5f);  // past the fade-out
    EXPECT_EQ(Effects(), 0);
    EXPECT_EQ(Scene.EffectPool.Count, 1);
    EXPECT_EQ(Set->Items.Count, 0) << "the flare went back to the set";
    // The next effect takes the pooled node, as good as new.
    SEfx* again = Scene.AddEffectDef(Flare(2, 0, 1, 0), 1.0f, nullptr, nullptr);
    EXPECT_EQ(again, e);
    EXPECT_EQ(Scene.EffectPool.Count, 0);
    EXPECT_EQ(again->Time, 0.0f);
    EXPECT_FALSE(again->Finished);
    EXPECT_EQ(again->Scene, &Scene);
}

TEST_F(SEfxTest, SpawningByNumberChecksTheRange)
{
    Owner.Defs[7] = Flare(1, 0, 1, 0);
    for (int id : {0, -1, 400, 100000})
        EXPECT_EQ(Scene.AddEffect(id, 1.0f, nullptr, nullptr), nullptr) << id;
    SEfx* e = Scene.AddEffect(7, 1.0f, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Def.Flare.Type, 1);
}

TEST_F(SEfxTest, AOneShotSoundFinishesInTheFirstUpdateAndADefaultDecayNever)
{
    EfxDef sound{};
    sound.Sound.Index = 5;
    sound.Sound.Level = 1;
    SEfx* s = Scene.AddEffectDef(sound, 1.0f, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    Scene.Update(0.1f);
    EXPECT_EQ(Scene.EffectPool.Count, 1);

    EfxDef forever{};
    forever.SetDefaults();
    forever.Flare = Flare(1, 0.1f, 0.1f, -1).Flare;
    SEfx* f = Scene.AddEffectDef(forever, 1.0f, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    Run(20.0f, 0.5f);
    EXPECT_FALSE(f->Finished);
    EXPECT_TRUE(f->FlareItem->Active);
    // Its owner ends it by releasing it.
    EXPECT_EQ(Scene.EffectPool.Count, 0) << "it took the sound effect's node";
    f->Release();
    EXPECT_EQ(Effects(), 0);
    EXPECT_EQ(Scene.EffectPool.Count, 1);
}

TEST_F(SEfxTest, MultiplySpawnsCopiesOfAPartAroundTheEffect)
{
    EfxDef d = Flare(1, 0.2f, 0.5f, 0.2f);
    d.Flare.Multiply = {5, 2.0f, 0.5f, 0.3f};
    const Vec3 at{10, 0, 0};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, &at, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Children->Count, 5);
    EXPECT_EQ(Set->Items.Count, 6);
    Scene.Update(0.05f);
    for (SObject* c = e->Children->First; c; c = c->SiblingNext) {
        auto* child = static_cast<SEfx*>(c);
        ASSERT_NE(child->FlareItem, nullptr);
        EXPECT_EQ(child->Def.Flare.Multiply.Count, 0);
        for (float o : {child->Offset.x, child->Offset.y, child->Offset.z})
            EXPECT_LE(std::fabs(o), 2.0f);
        EXPECT_GE(child->ScaleFactor, 0.5f);
        EXPECT_LE(child->ScaleFactor, 1.5f);
        EXPECT_GE(child->Def.Flare.Delay, 0.0f);
        EXPECT_LE(child->Def.Flare.Delay, 0.3f);
        EXPECT_EQ(child->WorldPos, at + child->Offset);
    }
    // The parent waits for its children, then everything goes back to the pool.
    Run(2.0f);
    EXPECT_EQ(Effects(), 0);
    EXPECT_EQ(Scene.EffectPool.Count, 6);
    EXPECT_EQ(Set->Items.Count, 0);
}

TEST_F(SEfxTest, BadPartsAreLeftOutAndLinksAreCut)
{
    EfxDef d{};
    d.Ani.Index = 70;  // no such sprite kind
    d.Ani.Speed = 1;
    d.Spark.Count = -5;  // no sparks
    d.Snake.Texture = 12;
    d.Snake.Period = 0.1f;
    d.Snake.NodeAtt = -1;  // negative node times count as 0
    d.Snake.NodeSus = -1;
    d.Snake.NodeDec = -1;
    SEfx* e = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->AniFlare, nullptr);
    EXPECT_EQ(e->Sparks, nullptr);
    EXPECT_TRUE(e->SparksDone);
    ASSERT_NE(e->SnakeTrail, nullptr);
    EXPECT_EQ(e->SnakeTrail->Capacity, 4);

    // A definition linked to itself spawns a bounded chain.
    EfxDef looped = Flare(1, 0, 0.1f, 0);
    looped.LinkDef = &looped;
    SEfx* chain = Scene.AddEffectDef(looped, 1.0f, nullptr, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Effects(), 2 + EfxLinkDepthLimit);
}

TEST_F(SEfxTest, SparksNeedTheDisplayFlagAndCoolDown)
{
    EfxDef d{};
    d.Spark = {20, 1.0f, 2.0f, 5.0f, 10.0f};
    Settings.Display_Flags &= ~0x800u;
    SEfx* off = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->Sparks, nullptr);
    Scene.Update(0.1f);
    EXPECT_EQ(Scene.EffectPool.Count, 1) << "finishes without its sparks";

    Settings.Display_Flags |= 0x800u;
    SEfx* on = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
    ASSERT_NE(on, nullptr);
    ASSERT_EQ(on->SparkCount, 20);
    for (int i = 0; i < 20; ++i) {
        const float speed = Vec3Length(on->Sparks[i].Velocity);
        EXPECT_GE(speed, 5.0f - 1e-4f);
        EXPECT_LE(speed, 10.0f + 1e-4f);
        EXPECT_GE(on->Sparks[i].Length, 0.05f);
        EXPECT_LE(on->Sparks[i].Length, 0.1f);
    }
    // Hot sparks keep the effect; after cooling (heat 1 at 1.4 to 2.6 per second) it ends.
    int frames = 0;
    while (Effects() > 0 && frames < 40) {
        Frame(0.0f, [&] {
            Scene.Update(0.1f);
            for (SObject* o = Scene.Nodes.First; o; o = o->SceneNext)
                o->Render();
        });
        ++frames;
    }
    EXPECT_EQ(Effects(), 0);
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 12);
}

TEST_F(SEfxTest, SparksThatAreNeverDrawnStillCoolDownAndEndTheEffect)
{
    // An effect out of sight, or in a run without a picture (the dedicated server), is updated but
    // never drawn: its sparks cool by their time all the same, and the effect ends.
    EfxDef d{};
    d.Spark = {20, 1.0f, 2.0f, 5.0f, 10.0f};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SparkCount, 20);
    int frames = 0;
    while (Effects() > 0 && frames < 40) {
        Scene.Update(0.1f);
        ++frames;
    }
    EXPECT_EQ(Effects(), 0);
    EXPECT_GE(frames, 4) << "hot sparks keep the effect";
    EXPECT_LE(frames, 12);
}

TEST_F(SEfxTest, AFlashWithoutRadiusReachesItsHeadInFull)
{
    EfxDef d{};
    d.Flash.Type = 2;
    d.Flash.Color = {0.5f, 0.25f, 1.0f, 1};
    d.Flash.Sustain = 1;
    const Vec3 far{0, 0, 5000};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, &far, nullptr);
    ASSERT_NE(e, nullptr);
    Scene.Update(0.1f);
    EXPECT_FLOAT_EQ(Owner.FlashColors[0][2].r, 0.5f);
    EXPECT_FLOAT_EQ(Owner.FlashColors[0][2].b, 1.0f);
    // With a radius the flash weakens with the squared distance beyond it.
    Owner.ResetFlashes();
    e->Def.Flash.Radius = 500;
    Scene.Update(0.1f);
    const float q = (5010.0f * 5010.0f) / (500.0f * 500.0f);
    EXPECT_NEAR(Owner.FlashColors[0][2].b, 1.0f / q, 1e-4f);
}

TEST_F(SEfxTest, AnEmitterAtRestSendsItsPuffsStraightUp)
{
    SEmitter* emitter = new SEmitter;
    ASSERT_TRUE(emitter->Init(&Scene));
    emitter->Rate = 2.0f;
    emitter->PuffSize = 100.0f;
    emitter->Update(0.0f);
    ASSERT_EQ(emitter->Puffs.Count, 1);
    SEfx* puff = emitter->Puffs.First;
    EXPECT_EQ(puff->RefCount, 2) << "its own and the emitter's";
    EXPECT_EQ(puff->Velocity.x, 0.0f);
    EXPECT_EQ(puff->Velocity.z, 0.0f);
    EXPECT_GE(puff->Velocity.y, 0.5f * 100 * 0.057142856f * 2 - 1e-3f);
    EXPECT_LE(puff->Velocity.y, 1.0f * 100 * 0.057142856f * 2 + 1e-3f);
    EXPECT_GE(emitter->SpawnTimer, 0.05f);
    EXPECT_LE(emitter->SpawnTimer, 0.1f);
    // Scattering at rest shrinks nearby puffs to nothing and adds no speed.
    const Vec3 before = puff->Velocity;
    emitter->Scatter();
    EXPECT_EQ(puff->Scale, 0.0f);
    EXPECT_EQ(puff->Velocity, before);
    // Once a puff is over only the emitter holds it, and the emitter lets it go.
    puff->Scale = 1.0f;
    emitter->Enabled = false;  // no more puffs
    Run(3.0f);
    emitter->Update(0.0f);
    EXPECT_EQ(emitter->Puffs.Count, 0);
    delete emitter;
    EXPECT_EQ(Effects(), 0);
}

TEST_F(SEfxTest, ACombustionEffectSpewsPuffsBehindItsMotion)
{
    EfxDef d{};
    d.Combust = {50.0f, 1.0f, 0.2f, 0.8f, 0, 0.1f, 1.0f, 0.1f};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Combust, nullptr);
    EXPECT_FALSE(e->Combust->Enabled);
    e->Velocity = {10, 0, 0};
    Run(0.6f);
    EXPECT_TRUE(e->Combust->Enabled);
    EXPECT_GE(e->Combust->Puffs.Count, 2);
    EXPECT_NEAR(e->Combust->EmitterDirection.x, -1.0f, 1e-5f);
    // The puffs fly against the motion relative to the emitter, i.e. slower than it along x.
    for (SEfx* p = e->Combust->Puffs.First; p; p = p->PuffNext)
        EXPECT_LT(p->Velocity.x, 10.0f + 1e-3f);
    Run(5.0f);
    EXPECT_EQ(Effects(), 0) << "the effect, its emitter and every puff are over";
}

TEST_F(SEfxTest, AnExplosionLooksLikeItsReference)
{
    EfxDef d{};
    d.Flare = Flare(5, 0.1f, 0.5f, 0.5f).Flare;
    d.Flare.Size = 30;
    d.Ani.Index = 1;
    d.Ani.Speed = 1;
    d.Ani.Size = 20;
    d.Ani.Color = {1, 1, 1, 1};
    d.Spark = {40, 1.2f, 1.0f, 2.0f, 4.0f};
    d.Strip.Texture = 11;
    d.Strip.Radius = 0.3f;
    d.Strip.Color = {1, 1, 1, 1};
    d.Strip.ColorB = {0.3f, 0.5f, 1, 1};
    d.Strip.Sustain = 2;
    ASSERT_TRUE(Set->LoadTextures(true, true, true, true, false));
    const Vec3 at{-1, 0, 0};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, &at, nullptr);
    ASSERT_NE(e, nullptr);
    e->EndPos = {4, 3, 0};
    Run(0.4f);
    Frame(0.0f, [&] {
        for (SObject* o = Scene.Nodes.First; o; o = o->SceneNext)
            o->Render();
    });
    const std::string result = CompareScreen("tests/engine/reference/effect.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}

// The ring of a ship's explosion (the data set's ring texture on the ring mesh, added by its colour)
// is a thin bright wave with a soft trail, seen from 2,000 units at its full radius of 1,000 over a
// gradient: what lies inside and outside it stays as it was, never a flat band of the ring's colour.
TEST_F(SEfxTest, AnExplosionsRingIsAThinWaveOverWhatLiesBehind)
{
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/",
                  (ulvax::test::BinaryDir() / "generated-data" / "textures").string().c_str());
    ASSERT_TRUE(Owner.LoadRing());
    Device->SetView(MatrixLookAtLH({0, 0, -2000}, {0, 0, 0}, {0, 1, 0}));
    Device->SetProjection(MatrixPerspectiveFovLH(1.0f, float(ScreenWidth) / ScreenHeight, 1.0f, 10000.0f));
    Scene.CameraPos = {0, 0, -2000};
    EfxDef d{};
    d.Ring.Color = {0.8f, 0.6f, 0.4f, 1};
    d.Ring.Speed = 1000;
    const Vec3 at{0, 0, 0};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, &at, nullptr);
    ASSERT_NE(e, nullptr);
    Run(1.0f);
    BeginFrame(0xFF000000);
    Background();
    for (SObject* o = Scene.Nodes.First; o; o = o->SceneNext)
        o->Render();
    EndFrame();
    // Inside the band the ring is drawn on, well before its crest, the gradient shows through.
    const std::vector<uint32_t> px = ReadPixels();
    const uint32_t centre = px[size_t(ScreenHeight / 2) * ScreenWidth + ScreenWidth / 2 + ScreenHeight * 3 / 10];
    EXPECT_LT((centre >> 8) & 0xFF, 40u) << std::hex << centre;
    const std::string result = CompareScreen("tests/engine/reference/explosion_ring.png", 10);
    EXPECT_TRUE(result.empty()) << result;
}

// An effect's particle system sits where the effect is: its own particle is moved there, and what its
// cone emitter sends out starts there with the emitter's own speed and direction. Releasing the effect
// ends a particle of endless life at once, so that it neither emits nor counts any more.
TEST_F(SEfxTest, AnEffectsParticleFollowsItAndEndsWithIt)
{
    files_test::LooseChain chain("sefx_particles");
    chain.Write("universe\\engine\\particles\\p.prt", "PARTICLE \"spray\"\n"
                                                      "  EMITTER cone <0, 0, 1> 0 period 0.1 velocity 1\n"
                                                      "    EMIT duration 100 END\n"
                                                      "  END\n"
                                                      "END\n");
    auto particles = std::make_unique<ParticleManager>();
    EfxDef d{};
    d.ParticleDef = particles->Find("spray");
    ASSERT_NE(d.ParticleDef, nullptr);
    d.ParticleScale = 1.0f;
    const Vec3 at{1000, 0, 0};
    SEfx* e = Scene.AddEffectDef(d, 1.0f, &at, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Particle, nullptr);
    ParticleInstance* own = e->Particle;
    for (int i = 0; i < 5; ++i) {
        Scene.Update(0.1f);
        particles->Update(0.1f);
    }
    EXPECT_EQ(own->Position.Value, at);
    ASSERT_GT(particles->InstanceCount, 1);
    for (ParticleInstance* p = particles->List.Next; p != &particles->List; p = p->Next) {
        if (p == own)
            continue;
        EXPECT_NEAR(p->Velocity.Value.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p->Velocity.Value.z, 1.0f, 1e-5f);
        EXPECT_NEAR(p->Position.Value.x, 1000.0f, 1e-3f);
        EXPECT_LT(p->Position.Value.z, 1.0f);
    }
    EXPECT_EQ(Effects(), 1) << "an endless particle keeps its effect";

    const int emitted = particles->InstanceCount - 1;
    e->RefCount = 1;  // the owners' way to end an effect at once
    e->Release();
    EXPECT_FALSE(own->Alive);
    EXPECT_EQ(particles->InstanceCount, emitted) << "what it emitted lives on by itself";
    particles->Update(0.5f);
    EXPECT_EQ(particles->InstanceCount, emitted) << "nothing emits any more";
    particles.reset();
}

// Flashes go to the whole picture (head 0) unless the three displays show separate views (mode 2), where
// each of heads 1 to 3 gets its own.
TEST_F(SEfxTest, FlashesGoToTheSeparateHeadsOnlyInTheirMode)
{
    EfxDef d{};
    d.Flash.Type = 1;
    d.Flash.Color = {1, 1, 1, 1};
    d.Flash.Sustain = 1;
    const int32_t saved = Device->TripleHead;
    for (int32_t mode : {0, 1, 2}) {
        Owner.ResetFlashes();
        Device->TripleHead = mode;
        SEfx* e = Scene.AddEffectDef(d, 1.0f, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        Scene.Update(0.1f);
        for (int h = 0; h < FlashHeads; ++h) {
            const bool lit = mode == 2 ? h >= 1 : h == 0;
            EXPECT_EQ(Owner.FlashColors[h][1].r > 0.0f, lit) << "mode " << mode << " head " << h;
        }
        e->RefCount = 1;
        e->Release();
    }
    Device->TripleHead = saved;
}

// The puffs of a combustion grow with the effect's intensity factor like every other part.
TEST_F(SEfxTest, CombustionPuffsFollowTheIntensityFactor)
{
    EfxDef d{};
    d.Combust = {50.0f, 1.0f, 0.2f, 0.8f, 0, 0, 10.0f, 1.0f};
    SEfx* e = Scene.AddEffectDef(d, 2.0f, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Combust, nullptr);
    e->IntensityFactor = 0.25f;
    Scene.Update(0.1f);
    EXPECT_FLOAT_EQ(e->Combust->PuffSize, 2.0f * 50.0f * 0.25f);
    e->RefCount = 1;
    e->Release();
}

// A spark count the effect file accepts is the count an effect makes.
TEST_F(SEfxTest, EverySparkCountTheFileAcceptsIsMade)
{
    files_test::LooseChain chain("sefx_sparks");
    chain.Write("universe\\engine\\efx.ini", "EFX 7 SPARK Count 10000 Heat 1 MinSpeed 1 MaxSpeed 2 SPARK EFX\n");
    std::string report = LoadEngineFiles(chain, [&](EngineFx& fx) {
        SEfx* e = Scene.AddEffectDef(fx.Defs[7], 1.0f, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->SparkCount, 10000);
        e->RefCount = 1;
        e->Release();
    });
    EXPECT_EQ(report, "(no input error)");
    chain.Write("universe\\engine\\efx.ini", "EFX 7 SPARK Count 10001 SPARK EFX\n");
    report = LoadEngineFiles(chain, [](EngineFx&) {});
    EXPECT_NE(report.find("Invalid spark count"), std::string::npos) << report;
}
