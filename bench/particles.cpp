// Particle update cost: 3000 live particles advanced by the particle manager each frame (velocity with a
// falling effector, position, a shrinking flare size and a colour moving towards another), beside a plain
// loop doing the same arithmetic over 3000 plain records. The two are measured in turn over several
// rounds and each keeps its fastest round, so that a busy machine slows neither more than the other.
// Prints both times per frame and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "basic/math/vector.h"
#include "engine/fx/particle_manager.h"

namespace {

constexpr int Count = 3000;
constexpr int Frames = 100;  // per round
constexpr int Rounds = 20;
constexpr float Dt = 1.0f / 60.0f;

// The definition: lives for ever, falls, its flare shrinks from 3 to 0 over 100 s and its colour
// moves from orange towards blue over the same time.
void MakeDefinition(ParticleDef& d)
{
    d.Init();
    d.Velocity.Start.Literal = VectorRange::Constant(Vec3{1, 2, 3});
    VectorEffector fall{};
    fall.Kind = EffectorVel;
    fall.Start = 0;
    fall.End = ParticleForever;
    fall.First.Literal = VectorRange::Constant(Vec3{0, -9.8f, 0});
    fall.First.Multiplier = VectorRange::Constant(Vec3{1, 1, 1});
    fall.Second = fall.First;
    fall.Exponent = 1;
    d.Velocity.Effectors.push_back(fall);
    d.FlareType = 1;
    FloatEffector shrink{};
    shrink.Kind = EffectorLerp;
    shrink.Start = 0;
    shrink.End = 100;
    shrink.First.Literal = FloatRange::Constant(3);
    shrink.First.Multiplier = FloatRange::Constant(1);
    shrink.Second.Literal = FloatRange::Constant(0);
    shrink.Second.Multiplier = FloatRange::Constant(1);
    shrink.Exponent = 1;
    d.FlareSize.Effectors.push_back(shrink);
    VectorEffector tint{};
    tint.Kind = EffectorLerp;
    tint.Start = 0;
    tint.End = 100;
    tint.First.Literal = VectorRange::Constant(Vec3{1, 0.5f, 0});
    tint.First.Multiplier = VectorRange::Constant(Vec3{1, 1, 1});
    tint.Second.Literal = VectorRange::Constant(Vec3{0, 0, 1});
    tint.Second.Multiplier = tint.First.Multiplier;
    tint.Exponent = 1;
    d.FlareColor.Effectors.push_back(tint);
}

// The same particle as a plain record: the values the particle manager keeps per particle (its age and
// life, its property values, each effector's interval and drawn values) without the manager's
// machinery, advanced by the same arithmetic: the same interval tests and the same lerp factor.
struct PlainVel {
    float start, end;
    Vec3 first;
};
template <class T> struct PlainLerp {
    float start, end;
    T first, second;
};
struct Plain {
    float age, life;
    Vec3 position, velocity;
    float size;
    Vec3 color;
    PlainVel fall;
    PlainLerp<float> shrink;
    PlainLerp<Vec3> tint;
};

Plain MakePlain()
{
    return Plain{0,
                 ParticleForever,
                 Vec3{0, 0, 0},
                 Vec3{1, 2, 3},
                 3,
                 Vec3{1, 0.5f, 0},
                 PlainVel{0, ParticleForever, Vec3{0, -9.8f, 0}},
                 PlainLerp<float>{0, 100, 3, 0},
                 PlainLerp<Vec3>{0, 100, Vec3{1, 0.5f, 0}, Vec3{0, 0, 1}}};
}

template <class T> void Lerp(T& value, const PlainLerp<T>& e, float t)
{
    if (t < e.start || t > e.end)
        return;
    const float f = e.end > e.start ? (t - e.start) / (e.end - e.start) : 1.0f;
    value = e.first + f * (e.second - e.first);
}

void PlainFrame(std::vector<Plain>& all, float dt)
{
    for (Plain& p : all) {
        p.age += dt;
        if (p.age >= p.life)
            continue;
        if (!(p.age < p.fall.start || p.age > p.fall.end))
            p.velocity += dt * p.fall.first;
        p.position += dt * p.velocity;
        Lerp(p.size, p.shrink, p.age);
        Lerp(p.color, p.tint, p.age);
    }
}

// The same once more with the definition's numbers folded into the code: what a loop written for this
// one definition costs (shown for comparison; the compiler vectorises it).
struct Folded {
    float age;
    Vec3 position, velocity;
    float size;
    Vec3 color;
};

void FoldedFrame(std::vector<Folded>& all, float dt)
{
    for (Folded& p : all) {
        p.age += dt;
        if (p.age >= ParticleForever)
            continue;
        p.velocity += dt * Vec3{0, -9.8f, 0};
        p.position += dt * p.velocity;
        if (p.age <= 100) {
            const float f = p.age / 100.0f;
            p.size = 3.0f + f * (0.0f - 3.0f);
            p.color = Vec3{1, 0.5f, 0} + f * (Vec3{0, 0, 1} - Vec3{1, 0.5f, 0});
        }
    }
}

template <class F> double SecondsPerFrame(F&& frame)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i)
        frame();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count() / Frames;
}

}  // namespace

int main()
{
    ParticleManager manager;  // no data packs: no files are read
    ParticleDef def{};
    MakeDefinition(def);
    for (int i = 0; i < Count; ++i)
        ParticleInstance::Create(nullptr, &def, nullptr);
    std::vector<Plain> plain(Count, MakePlain());
    std::vector<Folded> folded(Count, Folded{0, Vec3{0, 0, 0}, Vec3{1, 2, 3}, 3, Vec3{1, 0.5f, 0}});

    // Warm them up once, then measure them in turn.
    manager.Update(Dt);
    PlainFrame(plain, Dt);
    FoldedFrame(folded, Dt);
    double particles = 1e30, baseline = 1e30, special = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        particles = std::min(particles, SecondsPerFrame([&] { manager.Update(Dt); }));
        baseline = std::min(baseline, SecondsPerFrame([&] { PlainFrame(plain, Dt); }));
        special = std::min(special, SecondsPerFrame([&] { FoldedFrame(folded, Dt); }));
    }
    float check = 0;
    for (const Plain& p : plain)
        check += p.position.y + p.size;
    for (const Folded& p : folded)
        check += p.position.y + p.size;
    std::printf("particles: %d live, %.1f us per frame (particle manager)\n", manager.InstanceCount, particles * 1e6);
    std::printf("baseline:  %d plain records, %.1f us per frame (plain loop, checksum %.3g)\n", Count, baseline * 1e6,
                double(check));
    std::printf("folded:    %d records, %.1f us per frame (loop with the definition's numbers in the code, %.2f x "
                "faster than the manager)\n",
                Count, special * 1e6, special > 0 ? particles / special : 0.0);
    std::printf("ratio: %.2f (goal: at most 1.5)\n", baseline > 0 ? particles / baseline : 0.0);
    return 0;
}
