// The impact a hit shows on the hull: its particles are thrown back against the shot, or, for a hit
// without a direction, out from the ship's centre through the point struck.
#include <memory>

#include "basic/core/settings.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/particle_instance.h"
#include "engine/fx/particle_manager.h"
#include "engine/fx/sefx.h"
#include "engine/sound/sound_table.h"
#include "fleet_fixture.h"
#include "tactical/ship/tship.h"

namespace {

constexpr uint32_t ParticlesShown = 0x800;

// Each effect definition gets the same one-emitter particle, so whichever effect the impact
// starts, its axis and spray can be compared with a known direction.
class ImpactEffect : public FleetTest {
protected:
    ImpactEffect()
    {
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= ParticlesShown;
        // A particle whose cone emitter sprays along its own +z axis.
        Chain.Write("universe\\engine\\particles\\spray.prt", "PARTICLE \"spray\"\n"
                                                              "  EMITTER cone <0, 0, 1> 0 period 0.1 velocity 1\n"
                                                              "    EMIT duration 100 END\n"
                                                              "  END\n"
                                                              "END\n");
        // The particle's text is written before the manager exists and is asked for it, so that
        // Find can resolve "spray".
        Particles = std::make_unique<ParticleManager>();
        Fx.Sounds = std::make_unique<SoundTable>(nullptr);
        for (EfxDef& d : Fx.Defs) {
            d.ParticleDef = Particles->Find("spray");
            d.ParticleScale = 1.0f;
        }
        Scene->Owner = &Fx;
    }
    ~ImpactEffect() override
    {
        // Runs while the scene and the particle manager still exist: members and the base fixture
        // go only after this body. The next node is read first because the release can free the
        // current one, and the count is set to 1 so that a single Release gives up the last
        // reference.
        for (SObject* n = Scene->Nodes.First; n;) {
            SObject* next = n->SceneNext;
            if (n->Kind == NodeKind::Effect) {
                n->RefCount = 1;
                SObject::Release(n);
            }
            n = next;
        }
        Scene->Owner = nullptr;
        Settings.Display_Flags = SavedFlags;
    }

    // The particle of the newest impact effect.
    ParticleInstance* NewestParticle()
    {
        // There is no early exit, so the last match in the scene's list wins, which relies on new
        // effects being appended. Null when no effect carries a particle.
        ParticleInstance* p = nullptr;
        for (SObject* n = Scene->Nodes.First; n; n = n->SceneNext)
            if (n->Kind == NodeKind::Effect && static_cast<SEfx*>(n)->Particle)
                p = static_cast<SEfx*>(n)->Particle;
        return p;
    }

    // Declared before Fx and so destroyed after it: the definitions in Fx point to a particle of
    // this manager.
    std::unique_ptr<ParticleManager> Particles;
    EngineFx Fx;
    uint32_t SavedFlags = 0;
};

TEST_F(ImpactEffect, ParticlesAreThrownBackAgainstTheShotOrOutFromTheShip)
{
    TShip* s = Ship(1, 0);  // a lancer
    ASSERT_NE(s, nullptr);
    s->SetPosition({0, 0, 0}, {0, 0, 0});
    s->AllReady();
    s->UpdateTree(0.01f);
    ASSERT_NE(s->Class()->ImpactEfx.Id, 0);
    struct Case {
        const char* what;
        Vec3 Point;
        bool HasDirection;
        Vec3 Direction;
        // Of length 1: the reversed direction, or without one the point as seen from the ship at
        // the origin, so (0, 0, -6) gives (0, 0, -1).
        Vec3 Out;  // where the particles go
    } cases[] = {
        {"a shot flying along +x", {-5.0f, 0.0f, 0.0f}, true, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
        {"a shot flying down", {0.0f, 4.0f, 0.0f}, true, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"a hit without direction", {0.0f, 0.0f, -6.0f}, false, {}, {0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        s->ApplyHitDamage(100.0f, nullptr, 0.0f, &c.Point, c.HasDirection ? &c.Direction : nullptr, 1.0f);
        ParticleInstance* p = NewestParticle();
        ASSERT_NE(p, nullptr) << c.what;
        // The matrix's third row is the particle's own z axis in the world, along which the
        // emitter sprays. For unit vectors the tolerance of 1e-4 allows about 0.8 degrees.
        const Vec3 axis{p->World.m[2][0], p->World.m[2][1], p->World.m[2][2]};
        EXPECT_NEAR(Vec3Dot(axis, c.Out), 1.0f, 1e-4f) << c.what;
        // What the impact sprays flies that way.
        const int before = Particles->InstanceCount;
        // Longer than the emitter's period of 0.1, so at least one emission falls within the step.
        Particles->Update(0.15f);
        ASSERT_GT(Particles->InstanceCount, before) << c.what;
        // The list is a ring closed by its head. Particles sprayed in earlier cases may still be
        // in it, flying other ways, hence the check of the parent.
        for (ParticleInstance* q = Particles->List.Next; q != &Particles->List; q = q->Next) {
            if (q->ParentParticle() == p) {
                EXPECT_NEAR(Vec3Dot(Vec3Normalize(q->Velocity.Value), c.Out), 1.0f, 1e-4f) << c.what;
            }
        }
    }
}

}  // namespace
