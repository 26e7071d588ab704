// Our own models. Ships point along +z with y up; sizes are in the engine's units.
#include "models.h"

#include <cmath>

#include "mesh_builder.h"

namespace mshbuild {

namespace {

constexpr float Pi = 3.14159265f;

// A frame placed by constant position tracks (slots 0-2), so that its transform is not the identity.
void PlaceFrame(MeshBuilder& b, uint32_t id, uint32_t parent, const char* name, uint16_t object, const Vec3& at)
{
    b.AddFrame(id, parent, name, object);
    b.AddTrack(0, at.x);
    b.AddTrack(1, at.y);
    b.AddTrack(2, at.z);
}

// Blinking-light parameters: colour (r, g, b), flare size (the engine multiplies parameter 3 by
// 10000), seconds lit and seconds dark of each cycle.
void BlinkParams(float* p, float r, float g, float b, float size, float onTime, float offTime)
{
    for (int i = 0; i < msh::PointParams; ++i)
        p[i] = 0.0f;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = size / 10000.0f;
    p[4] = onTime;
    p[5] = offTime;
}

// Engine-booster parameters: flame size factor, the rear group (below 1: the second group of rear
// boosters) and whether the flame burns even while the ship is not seen (exhaust trails).
void BoosterParams(float* p, float scale, float group, bool ignoreVisibility)
{
    for (int i = 0; i < msh::PointParams; ++i)
        p[i] = 0.0f;
    p[3] = scale;
    p[4] = group;
    p[10] = ignoreVisibility ? 1.0f : 0.0f;
}

// A booster surface: a disc of radius r at depth z facing -z, the way the exhaust leaves. The engine
// takes the boost direction from the summed triangle normals, so the disc must be the stage's only
// geometry.
void AddNozzle(MeshBuilder& b, float x, float y, float z, float r, int segments)
{
    const Vec3 centre{x, y, z};
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * Pi * float(i) / float(segments);
        const float a1 = 2.0f * Pi * float(i + 1) / float(segments);
        const Vec3 p0{x + r * std::cos(a0), y + r * std::sin(a0), z};
        const Vec3 p1{x + r * std::cos(a1), y + r * std::sin(a1), z};
        b.AddTriangle(centre, p1, p0);
    }
}

msh::File Corvette()
{
    MeshBuilder b;
    const msh::Material hull = MakeMaterial(0.55f, 0.58f, 0.62f, 1.0f, 0.4f);
    const msh::Material wing = MakeMaterial(0.35f, 0.38f, 0.45f, 1.0f, 0.2f);
    const msh::Material engine = MakeMaterial(1.0f, 0.55f, 0.15f, 1.0f, 0.0f, 0.9f);
    const msh::Material canopy = MakeMaterial(0.3f, 0.6f, 0.9f, 0.5f, 0.8f);

    b.BeginObject(1);
    // Far: a box.
    b.BeginPart(3000.0f);
    b.BeginStage(hull);
    b.AddBox({0, 0, 0}, {8, 5, 32});
    // Middle: the hull with few segments, wings, engines.
    b.BeginPart(1000.0f);
    b.BeginStage(hull);
    b.AddCylinderZ(0, 0, -30, 8, 20, 7, 8);
    b.AddCylinderZ(0, 0, 20, 7, 40, 0, 8);
    b.BeginStage(wing);
    b.AddBox({-14, 0, -8}, {7, 1, 10});
    b.AddBox({14, 0, -8}, {7, 1, 10});
    b.BeginStage(wing);
    b.AddCylinderZ(-5, 0, -34, 3, -30, 3, 8);
    b.AddCylinderZ(5, 0, -34, 3, -30, 3, 8);
    b.BeginStage(engine, "", 0, 1);
    AddNozzle(b, -5, 0, -34.05f, 2.6f, 8);
    AddNozzle(b, 5, 0, -34.05f, 2.6f, 8);
    // Near: everything, with the canopy.
    b.BeginPart(0.0f);
    b.BeginStage(hull, "", 0, 0, 0.1f);
    b.AddCylinderZ(0, 0, -30, 8, 20, 7, 24);
    b.AddCylinderZ(0, 0, 20, 7, 40, 0, 24);
    b.BeginStage(wing);
    b.AddBox({-14, 0, -8}, {7, 1, 10});
    b.AddBox({14, 0, -8}, {7, 1, 10});
    b.AddBox({-21, 2, -14}, {0.5f, 3, 4});
    b.AddBox({21, 2, -14}, {0.5f, 3, 4});
    b.BeginStage(canopy);
    b.AddSphere({0, 6, 18}, {2.5f, 1.5f, 4}, 16, 8);
    b.BeginStage(wing);
    b.AddCylinderZ(-5, 0, -34, 3, -30, 3, 16);
    b.AddCylinderZ(5, 0, -34, 3, -30, 3, 16);
    b.BeginStage(engine, "", 0, 1);
    AddNozzle(b, -5, 0, -34.05f, 2.6f, 16);
    AddNozzle(b, 5, 0, -34.05f, 2.6f, 16);
    float params[msh::PointParams];
    BlinkParams(params, 1.0f, 0.2f, 0.2f, 40.0f, 0.3f, 1.2f);
    b.AddPoint("blink1", {{-21.5f, 5, -14}, {21.5f, 5, -14}}, params);
    // Each pair: the nozzle, then a point behind it (the flame leaves from the first away from the
    // second). Two main engines and two small steering jets at the bow, one on each side.
    BoosterParams(params, 1.0f, 1.0f, false);
    b.AddPoint("boosters", {{-5, 0, -34}, {-5, 0, -36}, {5, 0, -34}, {5, 0, -36}}, params);
    BoosterParams(params, 0.6f, 1.0f, false);
    b.AddPoint("boosters_bow", {{-7, 0, 20}, {-8, 0, 20}, {7, 0, 20}, {8, 0, 20}}, params);

    b.BeginObject(2);
    b.BeginPart(0.0f);
    b.BeginStage(wing);
    b.AddBox({0, 0, 0}, {2.5f, 1.2f, 2.5f});
    b.BeginStage(hull);
    b.AddCylinderZ(0, 0.3f, 2.5f, 0.5f, 9, 0.4f, 8);

    b.AddFrame(1, 0, "hull", 1);
    PlaceFrame(b, 2, 1, "turret", 2, {0, 8.2f, 4});
    b.AddTrack(3, 0.0f, {LinearKey(0.0f, 0.0f), LinearKey(2.0f, Pi), LinearKey(4.0f, 0.0f)});
    PlaceFrame(b, 3, 1, "slot1", 0, {0, 8.2f, 4});
    PlaceFrame(b, 4, 1, "dock1", 0, {0, -6, -10});
    b.AddSequence("turret_turn", 0.0f, 4.0f);
    return b.Finish();
}

msh::File Fighter()
{
    MeshBuilder b;
    const msh::Material body = MakeMaterial(0.7f, 0.68f, 0.6f, 1.0f, 0.3f);
    const msh::Material engine = MakeMaterial(0.4f, 0.8f, 1.0f, 1.0f, 0.0f, 0.9f);
    b.BeginObject(1);
    b.BeginPart(600.0f);
    b.BeginStage(body);
    b.AddCylinderZ(0, 0, -4, 1.5f, 6, 0, 5);
    b.AddBox({0, 0, -1}, {5, 0.3f, 2});
    b.BeginPart(0.0f);
    b.BeginStage(body);
    b.AddCylinderZ(0, 0, -4, 1.5f, 6, 0, 12);
    b.AddBox({0, 0, -1}, {5, 0.3f, 2});
    b.AddBox({-5, 0.8f, -2}, {0.2f, 1, 1});
    b.AddBox({5, 0.8f, -2}, {0.2f, 1, 1});
    b.AddCylinderZ(0, 0, -5, 1, -4, 1.2f, 12);
    b.BeginStage(engine, "", 0, 1);
    AddNozzle(b, 0, 0, -5.02f, 0.9f, 12);
    float params[msh::PointParams];
    BoosterParams(params, 0.2f, 1.0f, true);
    b.AddPoint("boosters", {{0, 0, -5}, {0, 0, -6}}, params);
    BlinkParams(params, 0.3f, 0.5f, 1.0f, 15.0f, 0.2f, 0.6f);
    b.AddPoint("blink", {{-5, 1.8f, -2}, {5, 1.8f, -2}}, params);
    b.AddFrame(1, 0, "fighter", 1);
    return b.Finish();
}

msh::File Outpost()
{
    MeshBuilder b;
    const msh::Material metal = MakeMaterial(0.6f, 0.6f, 0.55f, 1.0f, 0.5f);
    const msh::Material panel = MakeMaterial(0.2f, 0.25f, 0.5f, 1.0f, 0.9f);
    const msh::Material light = MakeMaterial(1.0f, 1.0f, 0.8f, 1.0f, 0.0f, 1.0f);
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(metal, "", 0, 0, 0.2f);
    b.AddCylinderZ(0, 0, -40, 12, 40, 12, 32);
    b.AddCylinderZ(0, 0, 40, 12, 55, 4, 32);
    b.BeginStage(light);
    b.AddSphere({0, 0, -46}, {8, 8, 8}, 24, 12);
    float blink[msh::PointParams];
    BlinkParams(blink, 0.3f, 1.0f, 0.3f, 80.0f, 0.5f, 1.5f);
    b.AddPoint("blink1", {{0, 12, 40}, {0, -12, 40}}, blink);

    // The ring turns about the station's axis.
    b.BeginObject(2);
    b.BeginPart(2500.0f);
    b.BeginStage(metal);
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * Pi * float(i) / 8.0f;
        b.AddBox({60 * std::cos(a), 60 * std::sin(a), 0}, {14, 14, 6});
    }
    b.BeginPart(0.0f);
    b.BeginStage(metal);
    for (int i = 0; i < 24; ++i) {
        const float a = 2.0f * Pi * float(i) / 24.0f;
        b.AddBox({60 * std::cos(a), 60 * std::sin(a), 0}, {7, 7, 6});
    }
    b.BeginStage(panel);
    for (int i = 0; i < 4; ++i) {
        const float a = 2.0f * Pi * float(i) / 4.0f + Pi / 4.0f;
        b.AddBox({34 * std::cos(a), 34 * std::sin(a), 0},
                 {22 * std::fabs(std::cos(a)) + 2, 22 * std::fabs(std::sin(a)) + 2, 1});
    }

    b.AddFrame(1, 0, "hub", 1);
    PlaceFrame(b, 2, 1, "ring", 2, {0, 0, 0});
    b.AddTrack(5, 0.0f, {LinearKey(0.0f, 0.0f), LinearKey(20.0f, 2.0f * Pi)}, 2, 2);
    PlaceFrame(b, 3, 1, "dock1", 0, {0, 0, 58});
    b.AddSequence("spin", 0.0f, 20.0f);
    return b.Finish();
}

msh::File PlanetSphere()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.35f, 0.5f, 0.8f, 1.0f, 0.1f));
    b.AddSphere({0, 0, 0}, {1, 1, 1}, 48, 24);
    b.AddFrame(1, 0, "planet", 1);
    return b.Finish();
}

// A rock's lumps: each position moves along its own direction by a smooth function of the direction,
// so equal positions stay equal and the surface stays closed.
Vec3 Lumped(const Vec3& p)
{
    const Vec3 d = Vec3Normalize(p);
    const float lump =
        1.0f + 0.18f * std::sin(3.0f * d.x + 1.0f) * std::cos(2.0f * d.y - d.z) + 0.08f * std::sin(7.0f * d.z);
    return p * lump;
}

// The rock's second material: broad patches across its body, chosen by a smooth function of the
// direction of each grid cell's middle.
bool InPatch(const Vec3& d) { return std::sin(2.3f * d.x + 0.4f) * std::sin(1.7f * d.y + 2.0f * d.z) > 0.2f; }

// One material of the lumpy ellipsoid: the whole grid of slices x stacks as the stage's vertices (as
// AddSphere lays them out, the texture twice around so that its texels are square) and the cells that
// belong to the material (patch or not) as its triangles.
void AddRockStage(MeshBuilder& b, const Vec3& radii, int slices, int stacks, bool patch)
{
    auto direction = [&](int i, int j) {
        const float lat = 1.5707964f - 3.1415927f * float(i) / float(stacks);
        const float lon = j == slices ? 0.0f : 6.2831853f * float(j) / float(slices);
        if (i == 0 || i == stacks)
            return Vec3{0.0f, i == 0 ? 1.0f : -1.0f, 0.0f};
        return Vec3{std::cos(lon) * std::cos(lat), std::sin(lat), std::sin(lon) * std::cos(lat)};
    };
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const Vec3 p = direction(i, j);
            const Vec3 n = Vec3Normalize(Vec3{p.x / radii.x, p.y / radii.y, p.z / radii.z});
            b.AddVertex(Lumped(Vec3Modulate(p, radii)), n, 2.0f * float(j) / float(slices), float(i) / float(stacks));
        }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const Vec3 middle = Vec3Normalize(direction(i, j) + direction(i + 1, j + 1));
            if (InPatch(middle) != patch)
                continue;
            const uint32_t t = uint32_t(j + (slices + 1) * i), r = uint32_t(j + (slices + 1) * (i + 1));
            if (i != stacks - 1)
                b.AddIndexedTriangle(r, t, r + 1);
            if (i != 0)
                b.AddIndexedTriangle(r + 1, t, t + 1);
        }
}

msh::File Asteroid()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    // Two materials, the body and darker patches: an asteroid field's surface look gives each a
    // texture of its own.
    b.BeginStage(MakeMaterial(0.45f, 0.4f, 0.36f));
    AddRockStage(b, {10, 8, 9}, 20, 12, false);
    b.BeginStage(MakeMaterial(0.38f, 0.34f, 0.31f));
    AddRockStage(b, {10, 8, 9}, 20, 12, true);
    b.AddFrame(1, 0, "rock", 1);
    return b.Finish();
}

msh::File CargoPod()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.8f, 0.55f, 0.1f, 1.0f, 0.2f));
    b.AddBox({0, 0, 0}, {3, 3, 6});
    b.BeginStage(MakeMaterial(0.3f, 0.3f, 0.3f));
    b.AddCylinderZ(0, 0, 6, 2.5f, 7, 2.5f, 12);
    b.AddCylinderZ(0, 0, -7, 2.5f, -6, 2.5f, 12);
    b.AddFrame(1, 0, "pod", 1);
    return b.Finish();
}

msh::File Beacon()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.5f, 0.5f, 0.55f, 1.0f, 0.3f));
    b.AddCylinderZ(0, 0, -5, 1, 5, 1, 12);
    b.BeginStage(MakeMaterial(1.0f, 0.2f, 0.1f, 1.0f, 0.0f, 1.0f));
    b.AddSphere({0, 0, 6}, {1.5f, 1.5f, 1.5f}, 12, 6);
    float blink[msh::PointParams];
    BlinkParams(blink, 1.0f, 0.2f, 0.1f, 30.0f, 0.2f, 0.8f);
    b.AddPoint("blink", {{0, 0, 6}}, blink);
    b.AddFrame(1, 0, "beacon", 1);
    return b.Finish();
}

}  // namespace

const std::vector<Model>& Models()
{
    static const std::vector<Model> models = {
        {"ships\\corvette", Corvette},  {"ships\\fighter", Fighter},
        {"stations\\outpost", Outpost}, {"planets\\planet_sphere", PlanetSphere},
        {"props\\asteroid", Asteroid},  {"props\\cargo_pod", CargoPod},
        {"props\\beacon", Beacon},
    };
    static const std::vector<Model> all = [] {
        std::vector<Model> list = models;
        list.insert(list.end(), FleetModels().begin(), FleetModels().end());
        return list;
    }();
    return all;
}

}  // namespace mshbuild
