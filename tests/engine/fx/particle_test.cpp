// Particle files and particle systems: ranges and values, effectors, filing by name, the errors of bad
// files, and the emission of bursts, timed and distance emitters in their shapes within the particle
// limit, with parents that end before their children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "basic/math/random.h"
#include "engine/engine_files_fixture.h"
#include "engine/fx/particle_manager.h"
#include "support/test_paths.h"

using files_test::LooseChain;

namespace {

class ParticleTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        chain_ = std::make_unique<LooseChain>(std::string("particles_") + info->name());
    }
    void TearDown() override
    {
        manager_.reset();
        chain_.reset();
    }
    // Reads the text as the only particle file; returns the input error's report or "".
    std::string Load(const std::string& text, const std::string& more = "")
    {
        chain_->Write("universe\\engine\\particles\\a.prt", text);
        if (!more.empty())
            chain_->Write("universe\\engine\\particles\\b.prt", more);
        files_test::CatchInputErrors catcher;
        manager_.reset();
        try {
            manager_ = std::make_unique<ParticleManager>();
        } catch (const files_test::InputErrorThrown& e) {
            return e.what();
        }
        return "";
    }
    ParticleDef& Def(const char* name)
    {
        ParticleDef* d = manager_ ? manager_->Find(name) : nullptr;
        EXPECT_NE(d, nullptr) << name;
        static ParticleDef none{};
        return d ? *d : none;
    }
    std::vector<ParticleInstance*> Particles() const
    {
        std::vector<ParticleInstance*> all;
        for (ParticleInstance* p = manager_->List.Next; p != &manager_->List; p = p->Next)
            all.push_back(p);
        return all;
    }

    std::unique_ptr<LooseChain> chain_;
    std::unique_ptr<ParticleManager> manager_;
};

}  // namespace

TEST_F(ParticleTest, RangesDrawConstantsUniformAndShapedValuesWithRandomSigns)
{
    ASSERT_EQ(Load("PARTICLE \"fixed\" duration 2 END\n"
                   "PARTICLE \"even\" duration [1, 3] END\n"
                   "PARTICLE \"short\" duration [1, 3, 2] END\n"
                   "PARTICLE \"axis\" velocity [<0,0,1>, <0,0,5>] END\n"
                   "PARTICLE \"both\" velocity [/ <0,0,1>, <0,0,5>] END\n"),
              "");
    EXPECT_EQ(Def("fixed").Duration.Draw(), 2.0f);
    double even = 0, shortMean = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const float e = Def("even").Duration.Draw(), s = Def("short").Duration.Draw();
        ASSERT_TRUE(e >= 1 && e < 3 && s >= 1 && s < 3);
        even += e;
        shortMean += s;
    }
    EXPECT_NEAR(even / n, 2.0, 0.05);
    EXPECT_NEAR(shortMean / n, 1.0 + 2.0 / 3.0, 0.05);  // r squared favours short lives
    int negative = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3 v = Def("axis").Velocity.Start.Literal.Draw();
        ASSERT_TRUE(v.x == 0 && v.y == 0 && v.z >= 1 && v.z < 5);
        const Vec3 w = Def("both").Velocity.Start.Literal.Draw();
        ASSERT_TRUE(w.x == 0 && w.y == 0 && std::fabs(w.z) >= 1 && std::fabs(w.z) < 5);
        negative += w.z < 0;
    }
    EXPECT_NEAR(double(negative) / n, 0.5, 0.05);
}

TEST_F(ParticleTest, EffectorsChangeAPropertyOverTheParticlesLife)
{
    ASSERT_EQ(Load("PARTICLE \"shrink\" FLARE size 3 { to 1 lerp 3, 0 } { dur [0.5, 1] cons 0 } "
                   "{ cons 7 } END END\n"  // the last effector has no time: always active, it wins
                   "PARTICLE \"curve\" FLARE size 0 { intv 0, 1 lerp 0, 1, 2 } END END\n"
                   "PARTICLE \"grow\" FLARE size 1 { cont vel 2 } END END\n"
                   "PARTICLE \"follow\" FLARE size 4 { intv 1, 2 lerpto 0 } END END\n"
                   "PARTICLE \"kinds\" SEQUENCE type [20, 23] END END\n"),
              "");
    const ParticleDef& shrink = Def("shrink");
    ASSERT_EQ(shrink.FlareSize.Effectors.size(), 3u);
    EXPECT_EQ(shrink.FlareSize.Effectors[0].End, 1.0f);
    EXPECT_TRUE(shrink.FlareSize.Effectors[1].FromPreviousEnd);

    ParticleInstance* p = ParticleInstance::Create(nullptr, &shrink, nullptr);
    ASSERT_NE(p, nullptr);
    p->ApplyEffectors(p->FlareSize, shrink.FlareSize, 0.5f, 0.5f);
    EXPECT_EQ(p->FlareSize.Value, 7.0f);  // the last effector, always active, wins
    // Without the last one, to see the first two at work.
    ParticleDef firstTwo = shrink;
    firstTwo.FlareSize.Effectors.pop_back();
    firstTwo.StatesLaidOut = false;
    ParticleInstance* q = ParticleInstance::Create(nullptr, &firstTwo, nullptr);
    ASSERT_NE(q, nullptr);
    q->ApplyEffectors(q->FlareSize, firstTwo.FlareSize, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(q->FlareSize.Value, 1.5f);
    const FloatEffectorState hold = q->EffectorState(firstTwo.FlareSize, 1);
    EXPECT_EQ(hold.Start, 1.0f);
    EXPECT_TRUE(hold.End >= 1.5f && hold.End <= 2.0f);
    q->ApplyEffectors(q->FlareSize, firstTwo.FlareSize, 1.2f, 0.7f);
    EXPECT_EQ(q->FlareSize.Value, 0.0f);
    q->Destroy();

    const ParticleDef& curveDef = Def("curve");
    ParticleInstance* curve = ParticleInstance::Create(nullptr, &curveDef, nullptr);
    curve->ApplyEffectors(curve->FlareSize, curveDef.FlareSize, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(curve->FlareSize.Value, 0.25f);  // exponent 2: a quarter of the way at half time

    const ParticleDef& growDef = Def("grow");
    ParticleInstance* grow = ParticleInstance::Create(nullptr, &growDef, nullptr);
    grow->ApplyEffectors(grow->FlareSize, growDef.FlareSize, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(grow->FlareSize.Value, 1.5f);

    const ParticleDef& followDef = Def("follow");
    ParticleInstance* follow = ParticleInstance::Create(nullptr, &followDef, nullptr);
    follow->FlareSize.Value = 8;  // "lerpto" starts from the value it finds at its first use
    follow->ApplyEffectors(follow->FlareSize, followDef.FlareSize, 1.5f, 0.1f);
    EXPECT_FLOAT_EQ(follow->FlareSize.Value, 4.0f);

    std::set<int> kinds;
    for (int i = 0; i < 400; ++i)
        kinds.insert(int(Def("kinds").SeqKind.Draw()));
    EXPECT_EQ(kinds, (std::set<int>{20, 21, 22, 23}));
}

// Every particle runs its own effector states, whether they fit in its record or come from the state
// pool: two live particles keep theirs apart, and a record used again starts them afresh (a "lerpto"
// takes the value it finds at its new first use, not the one of the record's previous particle).
TEST_F(ParticleTest, EachParticleRunsItsOwnEffectorStatesAlsoInARecordUsedAgain)
{
    ASSERT_EQ(Load("PARTICLE \"small\" FLARE size 4 { intv 1, 2 lerpto 0 } END END\n"
                   "PARTICLE \"large\" FLARE size 4 { intv 1, 2 lerpto 0 } color <0,0,0> { cons <1,1,1> } "
                   "{ cons <1,1,1> } { cons <1,1,1> } { cons <1,1,1> } END END\n"),
              "");
    for (const char* name : {"small", "large"}) {
        SCOPED_TRACE(name);
        const ParticleDef& def = Def(name);
        ParticleInstance* a = ParticleInstance::Create(nullptr, &def, nullptr);
        ParticleInstance* b = ParticleInstance::Create(nullptr, &def, nullptr);
        ASSERT_TRUE(a && b);
        a->FlareSize.Value = 8;
        b->FlareSize.Value = 2;
        a->ApplyEffectors(a->FlareSize, def.FlareSize, 1.5f, 0.1f);
        b->ApplyEffectors(b->FlareSize, def.FlareSize, 1.5f, 0.1f);
        EXPECT_FLOAT_EQ(a->FlareSize.Value, 4.0f);
        EXPECT_FLOAT_EQ(b->FlareSize.Value, 1.0f);
        a->ApplyEffectors(a->FlareColor, def.FlareColor, 1.5f, 0.1f);
        EXPECT_EQ(a->FlareColor.Value.x, def.FlareColor.Effectors.empty() ? 0.0f : 1.0f);

        a->Destroy();
        ParticleInstance* again = ParticleInstance::Create(nullptr, &def, nullptr);
        ASSERT_EQ(again, a);  // the record just returned is the next one taken
        again->FlareSize.Value = 6;
        again->ApplyEffectors(again->FlareSize, def.FlareSize, 1.5f, 0.1f);
        EXPECT_FLOAT_EQ(again->FlareSize.Value, 3.0f);
        b->ApplyEffectors(b->FlareSize, def.FlareSize, 1.5f, 0.1f);
        EXPECT_FLOAT_EQ(b->FlareSize.Value, 1.0f);  // unchanged by the other particle's new start
        again->Destroy();
        b->Destroy();
    }
}

TEST_F(ParticleTest, TheListUpdateGivesEveryParticleItsEffectorsInOrder)
{
    // Single plain effectors of each kind, a curved one, a "lerpto" after another effector, runs of one
    // definition longer and shorter than the update takes together (made one after another, so that
    // their values lie side by side), and particles that end on the way.
    ASSERT_EQ(Load("PARTICLE \"fall\" velocity <1, 2, 3> { cont vel <0, -9.8, 0> } "
                   "FLARE size 3 { intv 0, 1 lerp 3, 0 } color <1, 0.5, 0> { intv 0.2, 1 lerp <1, 0.5, 0>, <0, 0, 1> } "
                   "END END\n"
                   "PARTICLE \"mixed\" duration 0.9 position <0, 0, 0> { intv 0.2, 0.4 cons <1, 1, 1> } "
                   "FLARE size 4 { intv 0.5, 2 lerp 0, 1, 2 } { intv 0.1, 1 lerpto 0 } "
                   "color <0, 0, 0> { cont vel <1, 0, 0> } END END\n"
                   "PARTICLE \"short\" duration 0.3 velocity <0, 1, 0> FLARE size 2 { cons 5 } END END\n"
                   "PARTICLE \"steady\" velocity <0, 1, 0> { intv 0.5, 1 cons <1, 0, 0> } "
                   "FLARE size 1 { cont vel 2 } color <0, 0, 0> { intv 0.3, 1 cons <1, 2, 3> } END END\n"),
              "");
    std::vector<const ParticleDef*> order(70, &Def("fall"));
    for (const char* name : {"mixed", "fall", "mixed", "mixed", "short", "fall", "short", "mixed"})
        order.push_back(&Def(name));
    order.insert(order.end(), 6, &Def("steady"));
    std::vector<ParticleInstance*> listed, alone;
    for (const ParticleDef* d : order) {
        listed.push_back(ParticleInstance::Create(nullptr, d, nullptr));
        listed.back()->AddRef();  // held, to be looked at after it ends
    }
    for (const ParticleDef* d : order) {  // twins that are advanced one by one, outside the list
        alone.push_back(ParticleInstance::Create(nullptr, d, nullptr));
        manager_->Unlink(alone.back());
    }
    for (size_t i = 0; i < order.size(); ++i)  // of different ages, as emitted ones are
        listed[i]->Age = alone[i]->Age = 0.01f * float(i % 7);
    const float dt = 0.05f;
    for (int frame = 0; frame < 30; ++frame) {
        manager_->Update(dt);
        for (ParticleInstance* p : alone) {
            // A frame of a particle: its age, then the velocity's effectors, the move, the position's
            // effectors and those of its flare, each property's in list order. An ended one has left
            // the list.
            if (p->Dead)
                continue;
            p->Age += dt;
            p->Dead = p->Age >= p->Life;
            if (p->Dead)
                continue;
            const ParticleDef& d = *p->Def;
            p->ApplyEffectors(p->Velocity, d.Velocity, p->Age, dt);
            p->Position.Value += dt * p->Velocity.Value;
            p->ApplyEffectors(p->Position, d.Position, p->Age, dt);
            p->ApplyEffectors(p->FlareSize, d.FlareSize, p->Age, dt);
            p->ApplyEffectors(p->FlareColor, d.FlareColor, p->Age, dt);
        }
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", particle " << i);
            const ParticleInstance& a = *listed[i];
            const ParticleInstance& b = *alone[i];
            ASSERT_EQ(a.Dead, b.Dead);
            EXPECT_FLOAT_EQ(a.Age, b.Age);
            for (const auto& [x, y] :
                 {std::pair{a.Position.Value, b.Position.Value}, std::pair{a.Velocity.Value, b.Velocity.Value},
                  std::pair{a.FlareColor.Value, b.FlareColor.Value}}) {
                EXPECT_FLOAT_EQ(x.x, y.x);
                EXPECT_FLOAT_EQ(x.y, y.y);
                EXPECT_FLOAT_EQ(x.z, y.z);
            }
            EXPECT_FLOAT_EQ(a.FlareSize.Value, b.FlareSize.Value);
        }
    }
    EXPECT_TRUE(listed[70]->Dead && !listed[70]->InList);  // the ended ones left the list
    EXPECT_NEAR(listed[0]->FlareSize.Value, 0.15f, 1e-5f);  // as its lerp left it at 0.95 s, its last in time
    EXPECT_NEAR(listed[1]->FlareSize.Value, 0.12f, 1e-5f);  // at 0.96 s
}

TEST_F(ParticleTest, DefinitionsAreFiledByNameOnceAndInlineOnesNotAtAll)
{
    ASSERT_EQ(Load("PARTICLE \"Glow\" duration 1 END\n"
                   "PARTICLE duration 5 END\n"
                   "PARTICLE duration 6 END\n"
                   "PARTICLE \"parent\" EMITTER maxcount 1 EMIT duration 9 END END EMITTER EMIT \"none\" END END\n",
                   "PARTICLE \"GLOW\" duration 2 END\n"),
              "");
    EXPECT_EQ(Def("glow").Duration.Min, 1.0f);  // the first file read wins
    EXPECT_EQ(Def("").Duration.Min, 5.0f);  // a later unnamed definition is not filed
    const ParticleDef& parent = Def("parent");
    ASSERT_EQ(parent.Emitters.size(), 2u);
    ASSERT_NE(parent.Emitters[0].Emitted, nullptr);
    EXPECT_EQ(parent.Emitters[0].Emitted->Duration.Min, 9.0f);
    EXPECT_EQ(parent.Emitters[1].Emitted, nullptr);  // names a definition that is not filed: emits nothing

    chain_->Write("universe\\engine\\mod_particles\\m.prt", "PARTICLE \"glow\" duration 3 END PARTICLE \"new\" END");
    ASSERT_EQ(Load("PARTICLE \"glow\" duration 1 END"), "");
    EXPECT_EQ(Def("glow").Duration.Min, 1.0f);
    EXPECT_NE(manager_->Find("NEW"), nullptr);
}

TEST_F(ParticleTest, BadFilesAreInputErrorsNamingFileAndLine)
{
    struct Case {
        const char* text;
        int line;
        const char* description;
    };
    const Case cases[] = {
        {"PARTICLE \"a\" END\nEMITTER", 2, "Invalid keyword"},
        {"PARTICLE \"a\"\nspeed 3 END", 2, "Unrecognized particle property"},
        {"PARTICLE \"a\" FLARE\nwidth 1 END END", 2, "Unrecognized flare property"},
        {"PARTICLE \"a\" SEQUENCE\nsize 1 width 1 END END", 2, "Unrecognized sequence property"},
        {"PARTICLE \"a\" STRIP\nsize 1 END END", 2, "Unrecognized strip property"},
        {"PARTICLE \"a\" SNAKE\nsize 1 END END", 2, "Unrecognized snake property"},
        {"PARTICLE \"a\" EMITTER\nbox 1 END END", 2, "Unrecognized emitter property"},
        {"PARTICLE \"a\" position\nq.position END", 2, "Unrecognized particle variable"},
        {"PARTICLE \"a\" position e.colour END", 1, "Unrecognized particle variable"},
        {"PARTICLE \"a\" position { cont\nspin 1 } END", 2, "Unrecognized effector type"},
        {"PARTICLE \"a\" duration 1\n", 2, "Unexpected end of file"},
        {"PARTICLE \"a\" EMITTER period 0 END END", 1, "Invalid emitter period"},
        {"PARTICLE \"a\" EMITTER period [0, 0.5] END END", 1, "Invalid emitter period"},
        {"PARTICLE \"a\" EMITTER distanceperiod [-1, 2] END END", 1, "Invalid emitter period"},
        {"PARTICLE \"a\" EMITTER period [/ 0.1, 0.2] END END", 1, "Invalid emitter period"},
        {"PARTICLE \"a\" EMITTER maxcount -1 END END", 1, "Invalid emitter maxcount"},
        {"PARTICLE \"a\" EMITTER maxcount 1000000 END END", 1, "Invalid emitter maxcount"},
        {"PARTICLE \"a\" SEQUENCE type 60 END END", 1, "Invalid sequence type"},
        // A negative exponent would draw infinity at r = 0 (and a count from it would be no number).
        {"PARTICLE \"a\" duration [1, 3, -1] END", 1, "Invalid exponent"},
        {"PARTICLE \"a\" EMITTER maxcount [1, 5, -0.5] END END", 1, "Invalid exponent"},
        {"PARTICLE \"a\" velocity [<0, 0, 1>, <0, 0, 2>, -2] END", 1, "Invalid exponent"},
        {"PARTICLE \"a\" FLARE size 1 { cont lerp 1, 2, -1 } END END", 1, "Invalid exponent"},
        {"PARTICLE \"a\" FLARE size 1 { cont lerpto 2,\n-3 } END END", 2, "Invalid exponent"},
        {"PARTICLE \"a\" EMITTER EMIT EMITTER EMIT EMITTER EMIT EMITTER EMIT EMITTER EMIT EMITTER EMIT EMITTER EMIT "
         "EMITTER EMIT EMITTER EMIT",
         1, "Particle definitions nested too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(ReportsAt(Load(c.text), "universe\\engine\\particles\\a.prt", c.line, c.description));
    }
}

TEST_F(ParticleTest, ABurstEmitsItsCountInTheFirstUpdateOnly)
{
    ASSERT_EQ(Load("PARTICLE \"child\" duration 100 END\n"
                   "PARTICLE \"burst\" EMITTER sphere 2 maxcount 10 velocity 3 EMIT \"child\" END END\n"),
              "");
    ParticleInstance* root = ParticleInstance::Create(nullptr, &Def("burst"), nullptr);
    root->Position.Value = Vec3{10, 0, 0};
    manager_->Update(0.1f);
    EXPECT_EQ(manager_->InstanceCount, 11);
    for (ParticleInstance* c : Particles()) {
        if (c == root)
            continue;
        // A sphere emitter: the offset lies on the radius, the velocity points the same way.
        const Vec3 offset = c->PrevPosition - root->Position.Value;
        EXPECT_NEAR(Vec3Length(offset), 2.0f, 1e-4f);
        EXPECT_NEAR(Vec3Length(c->Velocity.Value), 3.0f, 1e-4f);
        EXPECT_NEAR(Vec3Dot(Vec3Normalize(offset), Vec3Normalize(c->Velocity.Value)), 1.0f, 1e-4f);
    }
    manager_->Update(0.1f);
    manager_->Update(0.1f);
    EXPECT_EQ(manager_->InstanceCount, 11);
}

TEST_F(ParticleTest, TimedAndDistanceEmittersSpawnAlongThePathWithTheirAges)
{
    ASSERT_EQ(Load("PARTICLE \"child\" duration 100 END\n"
                   "PARTICLE \"timed\" velocity <100, 0, 0> EMITTER period 0.1 EMIT \"child\" END END\n"
                   "PARTICLE \"spaced\" velocity <100, 0, 0> EMITTER distanceperiod 10 EMIT \"child\" END END\n"),
              "");
    struct Case {
        const char* name;
        std::vector<float> x, ages;
    };
    // A first frame of 0.35 s and a second of 0.32 s at 100 units per second. The timed emitter spawns in
    // the first frame too (at the one point it knows); the distance emitter needs a path.
    const Case cases[] = {
        {"timed", {35, 35, 35, 40, 50, 60}, {0.25f, 0.15f, 0.05f, 0.27f, 0.17f, 0.07f}},
        {"spaced", {45, 55, 65}, {0.22f, 0.12f, 0.02f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_->Clear();
        ParticleInstance* root = ParticleInstance::Create(nullptr, &Def(c.name), nullptr);
        // The particle's own update emits without updating the children, so their starting ages show.
        root->Update(0.35f);
        root->Update(0.32f);
        std::vector<ParticleInstance*> children = Particles();
        children.erase(children.begin());
        ASSERT_EQ(children.size(), c.x.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_NEAR(children[i]->Position.Value.x, c.x[i], 1e-3f) << i;
            EXPECT_NEAR(children[i]->Age, c.ages[i], 1e-5f) << i;
        }
    }
}

TEST_F(ParticleTest, ConeAndCylinderEmittersFollowTheirAxis)
{
    ASSERT_EQ(Load("PARTICLE \"child\" duration 100 END\n"
                   "PARTICLE \"cone\" EMITTER cone <1, 0, 0> 0 maxcount 20 velocity 4 EMIT \"child\" END END\n"
                   "PARTICLE \"wide\" EMITTER cone <0, 0, 1> 90 maxcount 200 velocity 1 EMIT \"child\" END END\n"
                   "PARTICLE \"tube\" EMITTER cylinder <0, 1, 0> 5 maxcount 20 velocity 2 EMIT \"child\" END END\n"),
              "");
    ParticleInstance* cone = ParticleInstance::Create(nullptr, &Def("cone"), nullptr);
    cone->Update(0.1f);
    for (ParticleInstance* c : Particles())
        if (c != cone) {
            EXPECT_NEAR(c->Velocity.Value.x, 4.0f, 1e-4f);
            EXPECT_NEAR(Vec3Length(c->Position.Value), 0.0f, 1e-4f);
        }
    manager_->Clear();
    ParticleInstance* wide = ParticleInstance::Create(nullptr, &Def("wide"), nullptr);
    wide->Update(0.1f);
    for (ParticleInstance* c : Particles())
        if (c != wide) {
            // Within 45 degrees of +z on each of the two angles.
            const Vec3 v = c->Velocity.Value;
            EXPECT_GT(v.z, 0.0f);
            EXPECT_LE(std::fabs(v.y), std::sin(0.7854f) + 1e-4f);
        }
    manager_->Clear();
    ParticleInstance* tube = ParticleInstance::Create(nullptr, &Def("tube"), nullptr);
    tube->Update(0.1f);
    for (ParticleInstance* c : Particles())
        if (c != tube) {
            const Vec3 p = c->Position.Value;
            EXPECT_NEAR(p.y, 0.0f, 1e-4f);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 5.0f, 1e-3f);
            EXPECT_NEAR(c->Velocity.Value.y, 2.0f, 1e-4f);
        }
}

TEST_F(ParticleTest, AtTheLimitEmittersCountDownButSpawnNothing)
{
    ASSERT_EQ(Load("PARTICLE \"child\" duration 100 END\n"
                   "PARTICLE \"burst\" EMITTER maxcount 10 EMIT \"child\" END END\n"
                   "PARTICLE \"timed\" EMITTER maxcount 5 period 0.01 EMIT \"child\" END END\n"),
              "");
    for (int i = 0; i < ParticleLimit - 2; ++i)
        ParticleInstance::Create(nullptr, &Def("child"), nullptr);
    ParticleInstance* burst = ParticleInstance::Create(nullptr, &Def("burst"), nullptr);
    ParticleInstance* timed = ParticleInstance::Create(nullptr, &Def("timed"), nullptr);
    EXPECT_EQ(manager_->InstanceCount, ParticleLimit);
    manager_->Update(0.1f);
    EXPECT_EQ(manager_->InstanceCount, ParticleLimit);  // effects' particles are not limited, emission is
    EXPECT_EQ(burst->Emitters[0].Remaining, 0);
    EXPECT_EQ(timed->Emitters[0].Remaining, 0);
}

TEST_F(ParticleTest, AFrameWithoutTimeChangesNothing)
{
    ASSERT_EQ(Load("PARTICLE \"p\" velocity <1, 0, 0> FLARE size 1 { cont vel 1 } END END"), "");
    ParticleInstance* p = ParticleInstance::Create(nullptr, &Def("p"), nullptr);
    manager_->Update(0.0f);
    EXPECT_FALSE(manager_->PulsePhase);
    EXPECT_EQ(p->Age, 0.0f);
    EXPECT_EQ(p->Position.Value.x, 0.0f);
    EXPECT_EQ(p->FlareSize.Value, 1.0f);
    manager_->Update(0.5f);
    EXPECT_TRUE(manager_->PulsePhase);
    EXPECT_FLOAT_EQ(p->Position.Value.x, 0.5f);
    EXPECT_FLOAT_EQ(p->FlareSize.Value, 1.5f);
}

TEST_F(ParticleTest, ChildrenKeepTheirParentAliveAndLiveOnWhenItIsGone)
{
    ASSERT_EQ(Load("PARTICLE \"child\" duration 1 position e.position velocity e.velocity * <2, 2, 2> END\n"
                   "PARTICLE \"parent\" duration 0.1 velocity <3, 0, 0> EMITTER maxcount 1 EMIT \"child\" END END\n"),
              "");
    ParticleInstance* parent = ParticleInstance::Create(nullptr, &Def("parent"), nullptr);
    manager_->Update(0.05f);
    ASSERT_EQ(manager_->InstanceCount, 2);
    ParticleInstance* child = Particles()[1];
    EXPECT_FLOAT_EQ(child->Velocity.Value.x, 0.0f);  // an emitted particle's velocity is the emitter's
    EXPECT_EQ(child->ParentParticle(), parent);
    manager_->Update(0.1f);  // the parent's life is over, but its child keeps it
    EXPECT_EQ(manager_->InstanceCount, 2);
    EXPECT_TRUE(parent->Alive);

    // An effect that ends its particle early: the child loses its parent and goes on by itself.
    parent->Destroy();
    EXPECT_EQ(child->ParentEmitter(), nullptr);
    manager_->Update(0.1f);
    EXPECT_TRUE(child->Alive);
    // "e." values in a particle without a parent read as zero.
    ParticleInstance* orphan = ParticleInstance::Create(nullptr, &Def("child"), nullptr);
    EXPECT_EQ(orphan->Position.Value.x, 0.0f);
    manager_->Update(2.0f);
    EXPECT_EQ(manager_->InstanceCount, 0);
}

TEST_F(ParticleTest, AParticleHeldByAnEffectOutlivesItsListEntry)
{
    ASSERT_EQ(Load("PARTICLE \"p\" duration 0.5 END"), "");
    ParticleInstance* p = ParticleInstance::Create(nullptr, &Def("p"), nullptr);
    p->AddRef();
    manager_->Update(1.0f);
    EXPECT_TRUE(p->Alive);
    EXPECT_FALSE(p->InList);
    EXPECT_EQ(manager_->InstanceCount, 1);
    p->Release();
    EXPECT_FALSE(p->Alive);
    EXPECT_EQ(manager_->InstanceCount, 0);
}

// The update walks an array of the list's particles; particles that end between updates leave holes in
// it. Ending many without an update between must not grow the array for ever, and an update walks
// each particle left exactly once.
TEST_F(ParticleTest, ParticlesEndedBetweenUpdatesNeitherGrowTheWalkNorAreWalked)
{
    ASSERT_EQ(Load("PARTICLE \"p\" velocity <1, 0, 0> END"), "");
    std::vector<ParticleInstance*> kept;
    for (int round = 0; round < 50; ++round) {
        std::vector<ParticleInstance*> made;
        for (int i = 0; i < 400; ++i)
            made.push_back(ParticleInstance::Create(nullptr, &Def("p"), nullptr));
        for (size_t i = 0; i < made.size(); ++i)
            if (i % 100 == 7)
                kept.push_back(made[i]);
            else
                made[i]->Destroy();
        ASSERT_LE(manager_->Order.size(), 2u * (kept.size() + 400) + 64) << "round " << round;
    }
    manager_->Update(0.5f);
    EXPECT_EQ(manager_->Order.size(), kept.size());
    for (ParticleInstance* p : kept)
        EXPECT_FLOAT_EQ(p->Position.Value.x, 0.5f);  // moved once, by one update
}

TEST(ParticleColours, TintsBlendByLuminanceAndHeatColoursScaleByIntensity)
{
    const ColorF c{0.3f, 0.6f, 0.9f, 0.5f};
    EXPECT_EQ(BlendTint(c, 1, 0, 0, 0.0f), c);
    const ColorF red = BlendTint(ColorF{1, 1, 1, 1}, 1, 0, 0, 1.0f);
    EXPECT_FLOAT_EQ(red.r, 1.0f);  // the luminance weights of white add up to 1
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    EXPECT_EQ(red.a, 1.0f);
    const ColorF half = BlendTint(ColorF{1, 1, 1, 0}, 0, 0, 1, 0.5f);
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 1.0f);
    EXPECT_FLOAT_EQ(half.a, 0.5f);
    const ColorF plain = ParticleColor(Vec3{0.2f, 0.4f, 0.8f}, false, 0.5f, ParticleTint{});
    EXPECT_EQ(plain, (ColorF{0.1f, 0.2f, 0.4f, 1.0f}));
    const ColorF hot = ParticleColor(Vec3{1.0f, 0.5f, 9.0f}, true, 1.0f, ParticleTint{});
    const ColorF ramp = HeatColor(1.0f);
    EXPECT_FLOAT_EQ(hot.r, ramp.r * 0.5f);
    EXPECT_FLOAT_EQ(hot.g, ramp.g * 0.5f);
}

// The data set's debris bursts its fragments and then ends, so that the explosion effect carrying it
// ends too once the fragments are gone.
TEST_F(ParticleTest, TheDataSetsDebrisEndsOnceItsFragmentsAreGone)
{
    std::ifstream file(ulvax::test::SourceDir() / "data/universe/engine/particles/debris.prt");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Load(text), "");
    ParticleInstance* debris = ParticleInstance::Create(nullptr, &Def("debris"), nullptr);
    debris->AddRef();  // as the effect holds it
    manager_->Update(0.05f);
    EXPECT_GE(manager_->InstanceCount, 21);
    for (int i = 0; i < 200 && !debris->Dead; ++i)
        manager_->Update(0.05f);
    EXPECT_TRUE(debris->Dead);
    debris->Release();
    for (int i = 0; i < 40 && manager_->InstanceCount > 0; ++i)
        manager_->Update(0.05f);
    EXPECT_EQ(manager_->InstanceCount, 0);
}

namespace {

// A running digest of values by their bits: two runs agree on it only when every value agrees exactly.
struct Digest {
    uint64_t Value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            Value = (Value ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    }
    void Add(float f) { Add(&f, sizeof f); }
    void Add(const Vec3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    template <class Value> void AddStates(const ParticleInstance& p, const Property<Value>& property)
    {
        for (size_t i = 0; i < property.Effectors.size(); ++i) {
            const EffectorStateOf<Value> s = p.EffectorState(property, i);
            Add(s.Start);
            Add(s.End);
            Add(s.First);
            Add(s.Second);
            const uint8_t flags[] = {s.Kind, uint8_t(s.FirstUse), uint8_t(s.Curved)};
            Add(flags, sizeof flags);
        }
    }
};

}  // namespace

// A fixed mix of definitions (every effector kind, timed ones, curved ones, several on one property,
// properties of every part, parent variables, states too large for the record, emitters of every shape
// and timing, nested emitters, bursts, particles ended from outside) run from a fixed seed: every value of every
// particle, its effector and emitter states included, must come out bit for bit as recorded, frame
// after frame. Any change to how the update stores or steps particles has to keep these figures.
TEST_F(ParticleTest, AFixedMixOfParticlesComesOutBitForBitAsRecorded)
{
    ASSERT_EQ(Load("PARTICLE \"spark\" duration [0.3, 0.8] velocity e.velocity * <0.5, 0.5, 0.5> "
                   "{ cont vel <0, -9.8, 0> } FLARE size [1, 2] { intv 0, 0.5 lerp 2, 0.5 } "
                   "color <1, 0.6, 0.2> { intv 0.1, 0.6 lerp <1, 0.6, 0.2>, <0.2, 0.2, 1> } END END\n"
                   "PARTICLE \"smoke\" duration [1, 2, 2] position <0, 0, 0> { intv 0.2, 0.4 cons <1, 1, 1> } "
                   "{ dur [0.1, 0.3] vel <0, 1, 0> } "
                   "FLARE size 4 { intv 0.5, 2 lerp 0, 1, 2 } { intv 0.1, 1 lerpto 0 } pulse 1 { cont vel 0.5 } "
                   "color <0, 0, 0> { cont vel <1, 0, 0> } colorB <1, 1, 1> { to 1 lerpto <0, 0, 0>, 3 } END "
                   "SEQUENCE type 1 size 2 { cont lerpto 5 } heightf 0.5 rotation 0 { cont vel 90 } "
                   "color <1, 1, 1> alpha 1 { intv 0.5, 1.5 lerp 1, 0 } END END\n"
                   "PARTICLE \"trail\" duration 1.5 velocity <0, 0, 20> "
                   "STRIP type 1 endvelocity <1, 0, 0> { cont vel <0, 1, 0> } radius 1 { to 1 lerp 1, 3 } "
                   "color <1, 1, 1> { cons <0.5, 0.5, 0.5> } END "
                   "SNAKE type 1 nodevelocity <0, 1, 0> startradius 1 { cont lerp 1, 0 } endradius 2 "
                   "color <0, 1, 0> { intv 0, 1 lerp <0, 1, 0>, <1, 0, 0>, 0.5 } END "
                   "EMITTER distanceperiod [2, 4] EMIT \"spark\" END END\n"
                   "PARTICLE \"fountain\" duration 3 velocity <5, 0, 0> "
                   "EMITTER cone <0, 1, 0> 40 period [0.05, 0.1] velocity [5, 10] EMIT \"spark\" END "
                   "EMITTER cylinder <0, 0, 1> 2 maxcount 6 period 0.2 velocity 1 EMIT \"smoke\" END "
                   "EMITTER sphere 1 maxcount 3 EMIT \"trail\" END "
                   "EMITTER sphere 0.5 maxcount 10 velocity [1, 3] EMIT \"spark\" END END\n"),
              "");
    const uint64_t recorded[] = {0x198da51c46f20500, 0xd5ae37500f890e4b, 0x31d9805725d3b0a4, 0x8189a9edf96c632e};
    SeedRandom(77);
    const std::vector<const ParticleDef*> defs = {&Def("spark"), &Def("smoke"), &Def("trail"), &Def("fountain")};
    ParticleInstance* held = nullptr;
    for (int i = 0; i < 3; ++i) {
        ParticleInstance* f = ParticleInstance::Create(nullptr, defs[3], nullptr);
        f->Position.Value = Vec3{float(i) * 10, 0, 0};
        if (i == 1)
            held = f;
    }
    held->AddRef();
    uint64_t seen[std::size(recorded)] = {};
    for (int frame = 0; frame < 40; ++frame) {
        manager_->Update(frame % 3 == 0 ? 0.05f : 1.0f / 30);
        if (frame == 12)
            held->Release();  // its effect lets it go early: it leaves the list at once
        if (frame == 20) {
            std::vector<ParticleInstance*> all = Particles();  // ended from outside, in the middle of the list
            for (size_t i = 1; i < all.size(); i += 5)
                all[i]->Destroy();
        }
        if (frame % 10 != 9)
            continue;
        Digest d;
        d.Add(&manager_->InstanceCount, sizeof manager_->InstanceCount);
        for (ParticleInstance* p : Particles()) {
            const ParticleDef& def = *p->Def;
            const uint32_t kind = uint32_t(std::find(defs.begin(), defs.end(), &def) - defs.begin());
            d.Add(&kind, sizeof kind);
            d.Add(p->Age);
            d.Add(p->Life);
            for (const Vec3& v :
                 {p->Position.Value, p->Velocity.Value, p->PrevPosition, p->FlareColor.Value, p->FlareColorB.Value,
                  p->SeqColor.Value, p->StripEnd.Value, p->StripEndVelocity.Value, p->StripColor.Value,
                  p->StripColorB.Value, p->SnakeNodeVelocity.Value, p->SnakeColor.Value, p->SnakeColorB.Value})
                d.Add(v);
            for (float v : {p->FlareSize.Value, p->FlarePulse.Value, p->SeqSize.Value, p->SeqHeight.Value,
                            p->SeqRotation.Value, p->SeqAlpha.Value, p->StripRadius.Value, p->StripPulse.Value,
                            p->SnakeStartRadius.Value, p->SnakeEndRadius.Value})
                d.Add(v);
            for (const VectorProperty* v :
                 {&def.Position, &def.Velocity, &def.FlareColor, &def.FlareColorB, &def.SeqColor, &def.StripEnd,
                  &def.StripEndVelocity, &def.StripColor, &def.StripColorB, &def.SnakeNodeVelocity, &def.SnakeColor,
                  &def.SnakeColorB})
                d.AddStates(*p, *v);
            for (const FloatProperty* v :
                 {&def.FlareSize, &def.FlarePulse, &def.SeqSize, &def.SeqHeight, &def.SeqRotation, &def.SeqAlpha,
                  &def.StripRadius, &def.StripPulse, &def.SnakeStartRadius, &def.SnakeEndRadius})
                d.AddStates(*p, *v);
            for (const EmitterState& e : p->Emitters) {
                d.Add(&e.Remaining, sizeof e.Remaining);
                d.Add(e.TimeToNext);
                d.Add(e.DistanceToNext);
            }
        }
        seen[frame / 10] = d.Value;
    }
    for (size_t i = 0; i < std::size(recorded); ++i)
        EXPECT_EQ(seen[i], recorded[i]) << "frame " << i * 10 + 9;
}
