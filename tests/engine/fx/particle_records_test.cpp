// Particles on a real flare set: the records they make for their flare, sequence, strip and snake, what
// each update writes into them, what ending a particle frees, and a flare set that goes away under its
// particles.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine_files_fixture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"
#include "engine/flare_fixture.h"
#include "engine/fx/particle_manager.h"

namespace {

class ParticleRecordsTest : public FlareTest {
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        files_test::LooseChain chain("particle_records");
        chain.Write("universe\\engine\\particles\\r.prt",
                    "PARTICLE \"all\" duration 1 velocity <0, 0, 1>\n"
                    "  FLARE type 2 size 3 pulse 2 color <1, 0.5, 0> colorB <0, 0, 1> reflectf 0.5 END\n"
                    "  SEQUENCE type 1 fps 10 startframe 5 size 2 heightf 0.5 rotation 30 color <1, 1, 1> alpha 0.5 "
                    "END\n"
                    "  STRIP type 3 endposition <0, 1, 0> radius 2 color <1, 1, 1> END\n"
                    "  SNAKE type 2 period 0.1 startradius 1 endradius 0.5 color <0, 1, 0> END\n"
                    "END\n");
        Particles = std::make_unique<ParticleManager>();
    }
    void TearDown() override
    {
        Particles.reset();
        FlareTest::TearDown();
    }
    std::unique_ptr<ParticleManager> Particles;
};

}  // namespace

TEST_F(ParticleRecordsTest, EachPartFeedsItsRecordAndEndingTheParticleFreesThem)
{
    const ParticleDef* def = Particles->Find("all");
    ASSERT_NE(def, nullptr);
    ParticleInstance* p = ParticleInstance::Create(Set, def, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Set->Items.Count, 1);
    EXPECT_EQ(Set->AniFlares.Count, 1);
    EXPECT_EQ(Set->Trails.Count, 2);
    ASSERT_TRUE(p->FlareItem && p->Sequence && p->Strip && p->Snake);

    Particles->Update(0.5f);  // the pulse phase is set in this frame
    const DFlareItem& item = *p->FlareItem;
    EXPECT_FLOAT_EQ(item.Position.z, 0.5f);
    EXPECT_FLOAT_EQ(item.Size, 3.0f * 2.0f);
    EXPECT_EQ(item.ColourA, (ColorF{1, 0.5f, 0, 1}));
    EXPECT_EQ(item.ColourB, (ColorF{0, 0, 1, 1}));
    EXPECT_EQ(item.GlowFactor, 0.5f);
    const DAniFlare& seq = *p->Sequence;
    EXPECT_FLOAT_EQ(seq.Time, 5.0f / 10.0f + 0.5f);
    EXPECT_EQ(seq.Size, 2.0f);
    EXPECT_EQ(seq.Aspect, 0.5f);
    EXPECT_EQ(seq.Angle, 30.0f);
    EXPECT_EQ(seq.Colour.a, 0.5f);
    EXPECT_EQ(p->Strip->End.y, 1.0f);
    EXPECT_EQ(p->Strip->Width, 2.0f * 1.0f);  // the strip's pulse is its default 1
    EXPECT_EQ(p->Snake->Width, 1.0f);
    EXPECT_EQ(p->Snake->EndWidth, 0.5f);
    EXPECT_EQ(p->Snake->ColourA, (ColorF{0, 1, 0, 1}));
    Particles->Update(0.25f);  // the other phase: no pulse
    EXPECT_FLOAT_EQ(p->FlareItem->Size, 3.0f);

    DFlareTrail* snake = p->Snake;
    Particles->Update(0.5f);  // its life is over
    EXPECT_EQ(Particles->InstanceCount, 0);
    EXPECT_EQ(Set->Items.Count, 0);
    EXPECT_EQ(Set->AniFlares.Count, 0);
    EXPECT_EQ(Set->Trails.Count, 1);  // the snake fades out by itself
    EXPECT_TRUE(snake->Stopped);
}

TEST_F(ParticleRecordsTest, AFlareSetThatGoesAwayTakesItsParticlesButNotThoseAnEffectHolds)
{
    const ParticleDef* def = Particles->Find("all");
    ParticleInstance* loose = ParticleInstance::Create(Set, def, nullptr);
    ParticleInstance* held = ParticleInstance::Create(Set, def, nullptr);
    ParticleInstance* elsewhere = ParticleInstance::Create(nullptr, def, nullptr);
    held->AddRef();
    delete Set;
    Set = nullptr;
    EXPECT_FALSE(loose->Alive);
    EXPECT_TRUE(held->Alive);
    EXPECT_EQ(held->FlareSet, nullptr);
    EXPECT_EQ(held->FlareItem, nullptr);
    EXPECT_TRUE(elsewhere->Alive);
    Particles->Update(0.1f);
    held->Release();
    EXPECT_TRUE(held->Alive);  // still in the list until its life ends
    Particles->Update(1.0f);
    EXPECT_EQ(Particles->InstanceCount, 0);
}
