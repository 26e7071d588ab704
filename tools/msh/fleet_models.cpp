// The ships of our data set's fleet and the meshes of their devices. Ships point along +z with y up.
// Each ship carries the dummies that the battle reads from its model: "slot<n>" triples (a mount of
// model slot n: its position, a point beside it and a point ahead; the mount works along the triangle
// normal for slots 1..9 and toward the point ahead for higher slots), "angle<n>" pairs (extra aiming
// points of slot n), "dock<n>" and "breach" pairs (inner point, outer point), "block<n>" triples
// (module places of a station) and "stargate" (anchor and approach direction of a carried gate).
#include <cmath>
#include <vector>

#include "mesh_builder.h"
#include "models.h"

namespace mshbuild {

namespace {

constexpr float Pi = 3.14159265f;
const Vec3 Up{0, 1, 0};
const Vec3 Down{0, -1, 0};
const Vec3 Ahead{0, 0, 1};
const Vec3 Behind{0, 0, -1};
const Vec3 Left{-1, 0, 0};
const Vec3 Right{1, 0, 0};

// A dummy with its points; the fifth header word (the slot's type) is given as a whole number.
void Dummy(MeshBuilder& b, const std::string& name, const std::vector<Vec3>& points, int typeWord = 0)
{
    float params[msh::PointParams] = {};
    params[4] = float(typeWord);
    b.AddPoint(name, points, params);
}

// The triple of a mount at p that works along `work` and faces `forward`: (p, p + work x forward,
// p + forward), whose normal (p2 - p0) x (p1 - p0) is `work`.
void AddTriple(std::vector<Vec3>& points, const Vec3& p, const Vec3& work, const Vec3& forward)
{
    points.push_back(p);
    points.push_back(p + Vec3Cross(work, forward));
    points.push_back(p + forward);
}

void Slot(MeshBuilder& b, int slot, const Vec3& p, const Vec3& work, const Vec3& forward = Ahead, int typeWord = 0)
{
    std::vector<Vec3> points;
    AddTriple(points, p, work, forward);
    Dummy(b, "slot" + std::to_string(slot), points, typeWord);
}

void Dock(MeshBuilder& b, const std::string& name, const Vec3& inner, const Vec3& outer)
{
    Dummy(b, name, {inner, outer});
}

void BlinkParams(float* p, float r, float g, float bl, float size, float onTime, float offTime)
{
    for (int i = 0; i < msh::PointParams; ++i)
        p[i] = 0.0f;
    p[0] = r;
    p[1] = g;
    p[2] = bl;
    p[3] = size / 10000.0f;
    p[4] = onTime;
    p[5] = offTime;
}

// The plate on both sides of the hull that shows the ship's name: a thin box around (0, y, z) whose
// faces at x = +-halfX carry the inscription texture (the game prints the name into it), reading from
// back to front on the right side and front to back on the left.
void NamePlate(MeshBuilder& b, float halfX, float y, float z, float halfLength, float halfHeight)
{
    b.SetTextureTile(0.0f);  // the name fills each face once
    b.BeginStage(MakeMaterial(1.0f, 1.0f, 1.0f, 1.0f, 0.3f), "__inscription__");
    b.AddBox({0, y, z}, {halfX, halfHeight, halfLength});
}

// A plate on the top of the hull at height y, centred on z, that reads across the ship when seen from
// above with the bow up: halfWidth across, a quarter of that along the ship.
void TopNamePlate(MeshBuilder& b, float y, float z, float halfWidth)
{
    const float h = halfWidth * 0.25f;
    b.BeginStage(MakeMaterial(1.0f, 1.0f, 1.0f, 1.0f, 0.3f), "__inscription__");
    const uint32_t a = b.AddVertex({-halfWidth, y, z + h}, Up, 0, 0);
    const uint32_t c = b.AddVertex({halfWidth, y, z + h}, Up, 1, 0);
    const uint32_t d = b.AddVertex({halfWidth, y, z - h}, Up, 1, 1);
    const uint32_t e = b.AddVertex({-halfWidth, y, z - h}, Up, 0, 1);
    b.AddIndexedTriangle(a, c, d);
    b.AddIndexedTriangle(a, d, e);
}

void Lights(MeshBuilder& b, const std::vector<Vec3>& at, float r, float g, float bl, float size)
{
    float params[msh::PointParams];
    BlinkParams(params, r, g, bl, size, 0.3f, 1.2f);
    b.AddPoint("blink1", at, params);
}

// The looks shared by the fleet: hull plating, darker armour plates, lit bridge windows and the glow
// of the engines' nozzles. Each race has its own shapes and colours: the Concord's (and the
// traders') pale slim hulls, the Dominion's warm grey armour and wedges, the Drift's grown green
// spindles with glowing vents.
msh::Material HullMaterial(float r, float g, float b) { return MakeMaterial(r, g, b, 1.0f, 0.35f); }

// Each race's hull texture (with its bump map, "<name>__bump"): the Concord's panel-lined plating
// with rows of lit windows, the Dominion's bevelled armour plates with hazard stripes and glowing
// vents, the Drift's cellular hide with glowing veins. The builder repeats it every `tile` units.
const char* const ConcordPlating = "ships\\concord_plating";
const char* const DominionArmour = "ships\\dominion_armour";
const char* const DriftHide = "ships\\drift_hide";
void HullStage(MeshBuilder& b, const msh::Material& m, const char* texture, float tile, float reflectivity)
{
    b.SetTextureTile(tile);
    b.BeginStage(m, texture, 0, 0, reflectivity);
}

msh::Material Glass() { return MakeMaterial(0.55f, 0.8f, 1.0f, 1.0f, 0.8f, 0.7f); }
msh::Material EngineGlow() { return MakeMaterial(0.5f, 0.75f, 1.0f, 1.0f, 0.0f, 1.0f); }
msh::Material Metal() { return MakeMaterial(0.42f, 0.44f, 0.48f, 1.0f, 0.5f); }
msh::Material DoorFrame() { return MakeMaterial(1.0f, 0.75f, 0.25f, 1.0f, 0.0f, 0.8f); }

// An engine: a nozzle bell opening backwards from z (radius r) over the length, on (x, y).
void Nozzle(MeshBuilder& b, float x, float y, float z, float r, float length)
{
    b.AddCylinderZ(x, y, z - length, r * 1.25f, z, r, 12);
}

// The glowing disc inside a nozzle's mouth.
void NozzleGlow(MeshBuilder& b, float x, float y, float z, float r, float length)
{
    b.AddCylinderZ(x, y, z - length - 0.2f, r * 1.05f, z - length + 0.4f, r * 1.05f, 12);
}

// A gun turret on the hull: a flat round base at p (its top facing along up: +y or -y) with two
// barrels reaching forward.
void Turret(MeshBuilder& b, const Vec3& p, float size, bool below)
{
    const float s = below ? -1.0f : 1.0f;
    b.AddBox({p.x, p.y + s * size * 0.35f, p.z}, {size, size * 0.35f, size});
    b.AddBox({p.x, p.y + s * size * 0.9f, p.z - size * 0.2f}, {size * 0.6f, size * 0.3f, size * 0.6f});
    for (float side : {-0.3f, 0.3f})
        b.AddCylinderZ(p.x + side * size, p.y + s * size * 0.9f, p.z, size * 0.16f, p.z + size * 2.6f, size * 0.12f, 6);
}

// A hangar door in the hull's underside (or top) at p: a recessed dark plate inside a lit frame.
void HangarDoor(MeshBuilder& b, const Vec3& p, float halfX, float halfZ, float sign)
{
    b.AddBox({p.x - halfX, p.y, p.z}, {0.4f, 0.3f, halfZ + 0.4f});
    b.AddBox({p.x + halfX, p.y, p.z}, {0.4f, 0.3f, halfZ + 0.4f});
    b.AddBox({p.x, p.y, p.z - halfZ}, {halfX, 0.3f, 0.4f});
    b.AddBox({p.x, p.y, p.z + halfZ}, {halfX, 0.3f, 0.4f});
    (void)sign;
}

msh::File Lancer()
{
    MeshBuilder b;
    const msh::Material hull = MakeMaterial(0.6f, 0.62f, 0.68f, 1.0f, 0.4f);
    const msh::Material fin = MakeMaterial(0.3f, 0.35f, 0.5f, 1.0f, 0.2f);
    b.BeginObject(1);
    b.BeginPart(2000.0f);
    b.BeginStage(hull);
    b.AddBox({0, 0, 0}, {5, 3, 20});
    b.BeginPart(0.0f);
    // A slim patrol hull: a pointed bow, a raised bridge aft of the guns, swept fins and twin engines.
    HullStage(b, HullMaterial(0.8f, 0.84f, 0.92f), ConcordPlating, 10.0f, 0.1f);
    b.AddCylinderZ(0, 0, -18, 4, 12, 4, 16);
    b.AddCylinderZ(0, 0, 12, 4, 24, 0, 16);
    b.AddBox({0, 4.2f, -2}, {2.2f, 1.6f, 5});
    b.BeginStage(fin);
    b.AddBox({-8, 0, -10}, {4, 0.6f, 6});
    b.AddBox({8, 0, -10}, {4, 0.6f, 6});
    b.AddBox({0, 5.5f, -14}, {0.5f, 3, 4});
    b.BeginStage(Metal());
    b.AddCylinderZ(0, 0, -21, 2.5f, -18, 3, 12);
    Nozzle(b, -2.2f, 0, -18, 1.4f, 3.5f);
    Nozzle(b, 2.2f, 0, -18, 1.4f, 3.5f);
    Turret(b, {0, 4, 8}, 1.4f, false);
    Turret(b, {0, -4, 8}, 1.4f, true);
    b.BeginStage(Glass());
    b.AddBox({0, 5.3f, 2.6f}, {1.8f, 0.5f, 0.5f});
    b.BeginStage(EngineGlow());
    NozzleGlow(b, -2.2f, 0, -18, 1.4f, 3.5f);
    NozzleGlow(b, 2.2f, 0, -18, 1.4f, 3.5f);
    NamePlate(b, 4.1f, 1.2f, -3.0f, 6.0f, 1.5f);
    Lights(b, {{-12, 0.6f, -10}, {12, 0.6f, -10}}, 0.3f, 0.6f, 1.0f, 25.0f);
    Slot(b, 1, {0, 4, 8}, Up);
    Dummy(b, "angle1", {{0, 4.5f, 9}, {0, 4.5f, 12}});
    Slot(b, 2, {0, -4, 8}, Down);
    Slot(b, 7, {0, 0, -4}, Up);
    Slot(b, 9, {0, 0, -21}, Behind, Down);
    Slot(b, 10, {0, 0, -21}, Up, Behind);
    Slot(b, 11, {0, 2, -8}, Up);
    Slot(b, 12, {0, -2, -8}, Down);
    Dock(b, "dock1", {0, -4, -6}, {0, -40, -6});
    Dock(b, "breach", {4, 0, 0}, {30, 0, 0});
    b.AddFrame(1, 0, "hull", 1);
    return b.Finish();
}

msh::File Warden()
{
    MeshBuilder b;
    const msh::Material hull = MakeMaterial(0.5f, 0.55f, 0.6f, 1.0f, 0.3f);
    const msh::Material armour = MakeMaterial(0.35f, 0.38f, 0.42f, 1.0f, 0.2f);
    b.BeginObject(1);
    b.BeginPart(3000.0f);
    b.BeginStage(hull);
    b.AddBox({0, 0, 0}, {10, 6, 35});
    b.BeginPart(0.0f);
    // An escort: a broad hull with a stepped bridge tower, two gun turrets on its back, armoured
    // flanks, a hangar for its craft in the belly and two big engines.
    HullStage(b, HullMaterial(0.72f, 0.78f, 0.86f), ConcordPlating, 12.0f, 0.1f);
    b.AddBox({0, 0, 0}, {8, 5, 30});
    b.AddCylinderZ(0, 0, 30, 6, 40, 2, 16);
    b.AddBox({0, 7.5f, -14}, {4.5f, 2.5f, 7});
    b.AddBox({0, 11, -16}, {3, 1.5f, 4});
    HullStage(b, armour, ConcordPlating, 12.0f, 0.05f);
    b.AddBox({-11, 0, -5}, {3, 4, 18});
    b.AddBox({11, 0, -5}, {3, 4, 18});
    b.BeginStage(Metal());
    b.AddCylinderZ(-5, 0, -34, 3, -30, 3, 12);
    b.AddCylinderZ(5, 0, -34, 3, -30, 3, 12);
    Nozzle(b, -5, 0, -34, 2.6f, 4);
    Nozzle(b, 5, 0, -34, 2.6f, 4);
    Turret(b, {0, 5, 18}, 2.2f, false);
    Turret(b, {0, 5, 4}, 2.2f, false);
    b.AddBox({0, -5.2f, 0}, {7, 0.3f, 4});
    b.BeginStage(Glass());
    b.AddBox({0, 11.2f, -12}, {2.6f, 0.6f, 0.4f});
    b.AddBox({0, 8.2f, -7}, {4, 0.6f, 0.4f});
    b.BeginStage(DoorFrame());
    HangarDoor(b, {0, -5.3f, 0}, 7, 4, -1);
    b.BeginStage(EngineGlow());
    NozzleGlow(b, -5, 0, -34, 2.6f, 4);
    NozzleGlow(b, 5, 0, -34, 2.6f, 4);
    NamePlate(b, 8.1f, 1.5f, 21.5f, 8.0f, 2.0f);
    TopNamePlate(b, 5.05f, 22.0f, 7.0f);
    Lights(b, {{-14, 4, -20}, {14, 4, -20}}, 1.0f, 0.3f, 0.2f, 35.0f);
    Slot(b, 1, {0, 5, 18}, Up);
    Slot(b, 2, {0, 5, 4}, Up);
    Slot(b, 3, {-14, 0, 6}, Left);
    Slot(b, 4, {14, 0, 6}, Right);
    Dummy(b, "angle3", {{-14, 0, 6}, {-20, 0, 10}, {-14, 0, 0}, {-20, 0, -4}});
    Dummy(b, "angle4", {{14, 0, 6}, {20, 0, 10}, {14, 0, 0}, {20, 0, -4}});
    Slot(b, 7, {0, 5, -10}, Up);
    Slot(b, 8, {0, -5, -10}, Down);
    {
        std::vector<Vec3> engines;
        AddTriple(engines, {-5, 0, -34}, Behind, Down);
        AddTriple(engines, {5, 0, -34}, Behind, Down);
        Dummy(b, "slot9", engines);
    }
    Slot(b, 10, {0, -5, -28}, Down, Behind);
    Slot(b, 11, {0, 0, -18}, Up);
    Slot(b, 12, {0, 0, -22}, Up);
    Slot(b, 13, {0, -5, 10}, Down);
    Slot(b, 14, {0, -5, 16}, Down);
    // Two guides share dock number 1; the second links to the first.
    Dock(b, "dock1", {-6, -5, 0}, {-6, -60, 0});
    Dock(b, "dock1", {6, -5, 0}, {6, -60, 0});
    Dock(b, "dock2", {0, 0, -34}, {0, 0, -90});
    Dock(b, "breach", {-11, 0, 0}, {-50, 0, 0});
    Dock(b, "breach", {11, 0, 0}, {50, 0, 0});
    b.AddFrame(1, 0, "hull", 1);
    return b.Finish();
}

msh::File Bastion()
{
    MeshBuilder b;
    const msh::Material hull = MakeMaterial(0.45f, 0.42f, 0.4f, 1.0f, 0.3f);
    const msh::Material plate = MakeMaterial(0.6f, 0.3f, 0.2f, 1.0f, 0.2f);
    b.BeginObject(1);
    b.BeginPart(5000.0f);
    b.BeginStage(hull);
    b.AddBox({0, 0, 0}, {22, 12, 70});
    b.BeginPart(0.0f);
    // The line ship: a long armoured hull with a tall command tower aft, gun turrets along its back
    // and flanks, sponsons of armour, hangar doors in the belly and four engines.
    HullStage(b, HullMaterial(0.74f, 0.72f, 0.71f), DominionArmour, 20.0f, 0.15f);
    b.AddBox({0, 0, 0}, {18, 10, 60});
    b.AddBox({0, 6, -20}, {10, 6, 20});
    b.AddCylinderZ(0, 0, 60, 14, 75, 6, 20);
    b.AddBox({0, 16, -30}, {6, 4, 9});
    b.AddBox({0, 22, -32}, {4, 2, 5});
    HullStage(b, plate, DominionArmour, 20.0f, 0.05f);
    b.AddBox({-22, 0, 10}, {4, 8, 30});
    b.AddBox({22, 0, 10}, {4, 8, 30});
    b.BeginStage(Metal());
    b.AddCylinderZ(-10, 0, -66, 5, -60, 5, 16);
    b.AddCylinderZ(10, 0, -66, 5, -60, 5, 16);
    for (const Vec3& at : {Vec3{-10, 0, -66}, Vec3{10, 0, -66}, Vec3{-10, -7, -62}, Vec3{10, -7, -62}})
        Nozzle(b, at.x, at.y, at.z, at.y < 0 ? 2.5f : 4.5f, 5);
    Turret(b, {0, 10, 40}, 3.5f, false);
    Turret(b, {0, 10, 20}, 3.5f, false);
    Turret(b, {-26, 8, 20}, 2.5f, false);
    Turret(b, {26, 8, 20}, 2.5f, false);
    b.AddBox({0, 25, -34}, {0.4f, 4, 0.4f});
    b.BeginStage(Glass());
    b.AddBox({0, 22.5f, -26.8f}, {3.6f, 0.8f, 0.4f});
    b.AddBox({0, 17, -20.8f}, {5.5f, 0.8f, 0.4f});
    b.BeginStage(DoorFrame());
    HangarDoor(b, {0, -10.3f, 10}, 8, 6, -1);
    HangarDoor(b, {-18, -10.3f, -10}, 5, 5, -1);
    HangarDoor(b, {18, -10.3f, -10}, 5, 5, -1);
    b.BeginStage(EngineGlow());
    for (const Vec3& at : {Vec3{-10, 0, -66}, Vec3{10, 0, -66}, Vec3{-10, -7, -62}, Vec3{10, -7, -62}})
        NozzleGlow(b, at.x, at.y, at.z, at.y < 0 ? 2.5f : 4.5f, 5);
    NamePlate(b, 26.1f, 0.0f, 10.0f, 20.0f, 5.0f);
    TopNamePlate(b, 10.05f, 30.0f, 16.0f);
    Lights(b, {{-26, 8, 40}, {26, 8, 40}, {0, 12, -38}}, 1.0f, 0.6f, 0.2f, 60.0f);
    Slot(b, 1, {0, 10, 40}, Up);
    Slot(b, 2, {0, 10, 20}, Up);
    Slot(b, 3, {-26, 0, 20}, Left);
    Slot(b, 4, {26, 0, 20}, Right);
    Dummy(b, "angle1", {{0, 11, 41}, {0, 11, 50}});
    Dummy(b, "angle2", {{0, 11, 21}, {0, 11, 30}});
    Slot(b, 5, {0, -10, 0}, Down);
    Slot(b, 6, {0, -10, -20}, Down);
    Slot(b, 7, {0, 12, -20}, Up);
    Slot(b, 8, {0, -10, -40}, Down);
    {
        std::vector<Vec3> engines;
        AddTriple(engines, {-10, 0, -66}, Behind, Down);
        AddTriple(engines, {10, 0, -66}, Behind, Down);
        Dummy(b, "slot9", engines);
    }
    Slot(b, 10, {0, 0, -62}, Up, Behind);
    Slot(b, 11, {0, 0, -30}, Up);
    Slot(b, 12, {0, 0, -40}, Up);
    Slot(b, 13, {-18, -10, 30}, Down);
    Slot(b, 14, {18, -10, 30}, Down);
    Dock(b, "dock1", {0, -10, 10}, {0, -120, 10});
    Dock(b, "dock2", {-18, -10, -10}, {-18, -120, -10});
    Dock(b, "dock3", {18, -10, -10}, {18, -120, -10});
    Dock(b, "breach", {-26, 0, -10}, {-90, 0, -10});
    Dock(b, "breach", {26, 0, -10}, {90, 0, -10});
    b.AddFrame(1, 0, "hull", 1);
    return b.Finish();
}

msh::File BastionTurret()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.5f, 0.45f, 0.4f, 1.0f, 0.3f));
    b.AddBox({0, 0, 0}, {3, 1.5f, 3});
    b.AddCylinderZ(-1, 0.5f, 2, 0.5f, 9, 0.4f, 8);
    b.AddCylinderZ(1, 0.5f, 2, 0.5f, 9, 0.4f, 8);
    b.AddFrame(1, 0, "turret", 1);
    return b.Finish();
}

msh::File Skiff()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    // A small craft: a dart with a canopy, stub wings and one engine.
    HullStage(b, HullMaterial(0.85f, 0.85f, 0.75f), ConcordPlating, 5.0f, 0.05f);
    b.AddCylinderZ(0, 0, -5, 1.8f, 6, 0, 10);
    b.AddBox({0, 0, -1}, {4, 0.3f, 1.5f});
    b.AddBox({-3.8f, 0.6f, -2}, {0.2f, 0.9f, 1.0f});
    b.AddBox({3.8f, 0.6f, -2}, {0.2f, 0.9f, 1.0f});
    b.BeginStage(Glass());
    b.AddBox({0, 1.1f, 1.2f}, {0.7f, 0.5f, 1.4f});
    b.BeginStage(Metal());
    Nozzle(b, 0, 0, -5, 1.1f, 1.5f);
    b.BeginStage(EngineGlow());
    NozzleGlow(b, 0, 0, -5, 1.1f, 1.5f);
    Slot(b, 1, {0, 1.5f, 2}, Up);
    Slot(b, 9, {0, 0, -5}, Behind, Down);
    Slot(b, 10, {0, 0, -5}, Up, Behind);
    Slot(b, 11, {0, -0.6f, -1}, Down);  // the lance cell under the hull
    // No dock dummy: the ship gets the default dock guide.
    b.AddFrame(1, 0, "skiff", 1);
    return b.Finish();
}

// The Dominion's fighter: an armoured wedge with forward-swept wings, a slit canopy and twin
// engines; it carries the skiff's mounts.
msh::File Hornet()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    HullStage(b, HullMaterial(0.82f, 0.72f, 0.66f), DominionArmour, 5.0f, 0.05f);
    b.AddBox({0, 0, -1.5f}, {1.6f, 0.9f, 3.5f});
    b.AddCylinderZ(0, 0, 2, 1.6f, 6.5f, 0, 4);
    for (float side : {-1.0f, 1.0f}) {
        b.AddBox({side * 3.0f, 0, 0.5f}, {1.6f, 0.25f, 1.0f});
        b.AddBox({side * 4.4f, 0, 1.6f}, {0.4f, 0.3f, 1.4f});
    }
    b.BeginStage(Glass());
    b.AddBox({0, 0.95f, 1.0f}, {0.8f, 0.15f, 1.2f});
    b.BeginStage(Metal());
    Nozzle(b, -0.8f, 0, -5, 0.7f, 1.2f);
    Nozzle(b, 0.8f, 0, -5, 0.7f, 1.2f);
    b.BeginStage(EngineGlow());
    NozzleGlow(b, -0.8f, 0, -5, 0.7f, 1.2f);
    NozzleGlow(b, 0.8f, 0, -5, 0.7f, 1.2f);
    Slot(b, 1, {0, 1.5f, 2}, Up);
    Slot(b, 9, {0, 0, -5}, Behind, Down);
    Slot(b, 10, {0, 0, -5}, Up, Behind);
    Slot(b, 11, {0, -0.9f, -2}, Down);  // the dynamo and the lance cell under the hull
    Slot(b, 12, {0, -0.9f, 0}, Down);
    b.AddFrame(1, 0, "hornet", 1);
    return b.Finish();
}

// The Concord's boarding craft: a blunt box that holds its party, a ring of clamps on its nose and
// one engine; it carries the skiff's mounts.
msh::File Grapnel()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    HullStage(b, HullMaterial(0.86f, 0.84f, 0.7f), ConcordPlating, 5.0f, 0.05f);
    b.AddBox({0, 0, -0.5f}, {2.2f, 1.8f, 4.0f});
    b.AddCylinderZ(0, 0, 3.5f, 1.9f, 5.0f, 1.4f, 8);
    b.BeginStage(Metal());
    for (int i = 0; i < 4; ++i) {
        const float a = 2.0f * Pi * float(i) / 4.0f;
        const float x = 1.5f * std::cos(a), y = 1.5f * std::sin(a);
        b.AddBox({x, y, 5.6f}, {0.25f, 0.25f, 0.8f});
    }
    Nozzle(b, 0, 0, -4.5f, 1.0f, 1.2f);
    b.BeginStage(DoorFrame());
    HangarDoor(b, {0, 1.85f, -0.5f}, 1.4f, 2.2f, 1);
    b.BeginStage(EngineGlow());
    NozzleGlow(b, 0, 0, -4.5f, 1.0f, 1.2f);
    Slot(b, 1, {0, 1.8f, 2}, Up);
    Slot(b, 9, {0, 0, -5}, Behind, Down);
    Slot(b, 10, {0, 0, -5}, Up, Behind);
    b.AddFrame(1, 0, "grapnel", 1);
    return b.Finish();
}

msh::File Carrack()
{
    MeshBuilder b;
    const msh::Material hull = MakeMaterial(0.55f, 0.5f, 0.35f, 1.0f, 0.2f);
    const msh::Material pods = MakeMaterial(0.75f, 0.6f, 0.2f, 1.0f, 0.1f);
    b.BeginObject(1);
    b.BeginPart(0.0f);
    // A hauler: a long spine with a bridge forward, four cargo pods around it, a cargo hatch on its
    // back and a ring of three engines.
    HullStage(b, hull, ConcordPlating, 12.0f, 0.05f);
    b.AddCylinderZ(0, 0, -30, 6, 24, 6, 16);
    b.AddCylinderZ(0, 0, 24, 6, 34, 3, 16);
    b.AddBox({0, 7, 18}, {3.5f, 2, 5});
    HullStage(b, pods, ConcordPlating, 12.0f, 0.05f);
    for (int i = 0; i < 4; ++i) {
        const float a = 2.0f * Pi * float(i) / 4.0f + Pi / 4.0f;
        b.AddBox({10 * std::cos(a), 10 * std::sin(a), -4}, {3, 3, 16});
    }
    b.BeginStage(Metal());
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0f * Pi * float(i) / 3.0f + Pi / 2.0f;
        Nozzle(b, 3.2f * std::cos(a), 3.2f * std::sin(a), -30, 1.8f, 3);
    }
    b.BeginStage(Glass());
    b.AddBox({0, 8.2f, 22.8f}, {3, 0.6f, 0.4f});
    b.BeginStage(DoorFrame());
    HangarDoor(b, {0, 6.1f, -20}, 3, 5, 1);
    b.BeginStage(EngineGlow());
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0f * Pi * float(i) / 3.0f + Pi / 2.0f;
        NozzleGlow(b, 3.2f * std::cos(a), 3.2f * std::sin(a), -30, 1.8f, 3);
    }
    Lights(b, {{0, 7, 20}, {0, -7, 20}}, 0.3f, 1.0f, 0.3f, 25.0f);
    Slot(b, 7, {0, 6, 10}, Up);
    Slot(b, 8, {0, -6, 10}, Down);
    Slot(b, 9, {0, 0, -30}, Behind, Down);
    Slot(b, 10, {0, 0, -30}, Up, Behind);
    Slot(b, 11, {0, 6, -10}, Up);
    Slot(b, 12, {0, -6, -10}, Down);
    Slot(b, 13, {-6, 0, 0}, Left);
    Slot(b, 14, {6, 0, 0}, Right);
    Slot(b, 15, {-6, 0, -16}, Left);
    Slot(b, 16, {6, 0, -16}, Right);
    Dock(b, "dock1", {0, 6, -20}, {0, 60, -20});
    Dock(b, "dock2", {0, -6, -20}, {0, -60, -20});
    b.AddFrame(1, 0, "hull", 1);
    return b.Finish();
}

msh::File Spindle()
{
    MeshBuilder b;
    const msh::Material core = MakeMaterial(0.35f, 0.6f, 0.45f, 1.0f, 0.4f);
    const msh::Material rib = MakeMaterial(0.25f, 0.4f, 0.3f, 1.0f, 0.2f);
    b.BeginObject(1);
    b.BeginPart(0.0f);
    // A station grown rather than built: a membrane spindle swelling into bulbs near both ends, six
    // ribs along it that end in claws, and glowing vents between the ribs.
    HullStage(b, core, DriftHide, 24.0f, 0.2f);
    b.AddCylinderZ(0, 0, -100, 4, -60, 20, 24);
    b.AddCylinderZ(0, 0, -60, 20, 60, 20, 24);
    b.AddCylinderZ(0, 0, 60, 20, 100, 4, 24);
    b.AddSphere({0, 0, 70}, {26, 26, 18}, 20, 10);
    b.AddSphere({0, 0, -70}, {24, 24, 16}, 20, 10);
    HullStage(b, rib, DriftHide, 12.0f, 0.05f);
    for (int i = 0; i < 6; ++i) {
        const float a = 2.0f * Pi * float(i) / 6.0f;
        const float c = std::cos(a), d = std::sin(a);
        b.AddBox({28 * c, 28 * d, 0}, {4, 4, 50});
        b.AddCylinderZ(30 * c, 30 * d, 50, 3.5f, 64, 0, 6);
        b.AddCylinderZ(30 * c, 30 * d, -50, 3.5f, -64, 0, 6);
    }
    b.BeginStage(MakeMaterial(0.45f, 1.0f, 0.6f, 1.0f, 0.0f, 1.0f));
    for (int i = 0; i < 6; ++i) {
        const float a = 2.0f * Pi * (float(i) + 0.5f) / 6.0f;
        b.AddBox({20.2f * std::cos(a), 20.2f * std::sin(a), 0}, {1.2f, 1.2f, 30});
    }
    Lights(b, {{0, 0, 102}, {0, 0, -102}}, 0.3f, 1.0f, 0.6f, 80.0f);
    for (int i = 0; i < 4; ++i) {
        const float a = 2.0f * Pi * float(i) / 4.0f;
        const Vec3 out{std::cos(a), std::sin(a), 0};
        Slot(b, 1 + i, out * 32.0f + Vec3{0, 0, 40}, out);
    }
    Slot(b, 7, {0, 20, 0}, Up);
    Slot(b, 8, {0, -20, 0}, Down);
    Slot(b, 11, {0, 0, -60}, Behind, Up);
    Slot(b, 12, {0, 0, 60}, Ahead, Up);
    Slot(b, 13, {-20, 0, -30}, Left);
    Slot(b, 14, {20, 0, -30}, Right);
    Slot(b, 15, {-20, 0, 30}, Left);
    Slot(b, 16, {20, 0, 30}, Right);
    // The places of the station's modules: one numbered 1 and two numbered 2.
    {
        std::vector<Vec3> one, two;
        AddTriple(one, {0, 40, 0}, Up, Ahead);
        AddTriple(two, {40, 0, 0}, Right, Ahead);
        AddTriple(two, {-40, 0, 0}, Left, Ahead);
        Dummy(b, "block1", one);
        Dummy(b, "block2", two);
    }
    Dock(b, "dock1", {0, 0, 100}, {0, 0, 300});
    Dock(b, "dock2", {0, 0, -100}, {0, 0, -300});
    Dock(b, "dock3", {20, 0, 0}, {200, 0, 0});
    Dock(b, "dock4", {-20, 0, 0}, {-200, 0, 0});
    Dummy(b, "stargate", {{0, 60, 0}, {0, 100, 0}});
    b.AddFrame(1, 0, "spindle", 1);
    return b.Finish();
}

// A ring of the given radius around `centre` in the plane z = centre.z, with a round tube of radius
// `tube`: u runs round the ring `repeat` times, v round the tube.
void AddRingZ(MeshBuilder& b, const Vec3& centre, float radius, float tube, int segments, int sides, float repeat)
{
    std::vector<uint32_t> index;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * Pi * float(i) / float(segments);
        const Vec3 out{std::cos(a), std::sin(a), 0};
        for (int j = 0; j <= sides; ++j) {
            const float c = 2.0f * Pi * float(j) / float(sides);
            const Vec3 normal = out * std::cos(c) + Ahead * std::sin(c);
            index.push_back(b.AddVertex(centre + out * radius + normal * tube, normal,
                                        repeat * float(i) / float(segments), float(j) / float(sides)));
        }
    }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const uint32_t p = index[size_t(i * (sides + 1) + j)];
            const uint32_t q = index[size_t((i + 1) * (sides + 1) + j)];
            const uint32_t r = index[size_t((i + 1) * (sides + 1) + j + 1)];
            const uint32_t t = index[size_t(i * (sides + 1) + j + 1)];
            b.AddIndexedTriangle(p, r, q);
            b.AddIndexedTriangle(p, t, r);
        }
}

// A square beam of half width w from a to b (its sides face the two directions across it).
void AddBeam(MeshBuilder& b, const Vec3& from, const Vec3& to, float w)
{
    const Vec3 along = Vec3Normalize(to - from);
    const Vec3 side = Vec3Normalize(Vec3Cross(std::fabs(along.y) < 0.9f ? Up : Right, along));
    const Vec3 up = Vec3Cross(along, side);
    const float length = Vec3Length(to - from) / (4.0f * w);
    const Vec3 corners[4] = {side + up, up - side, -side - up, side - up};
    for (int k = 0; k < 4; ++k) {
        const Vec3 c0 = corners[k] * w, c1 = corners[(k + 1) % 4] * w;
        const Vec3 normal = Vec3Normalize(c0 + c1);
        const uint32_t a = b.AddVertex(from + c0, normal, 0, 0);
        const uint32_t c = b.AddVertex(from + c1, normal, 1, 0);
        const uint32_t d = b.AddVertex(to + c1, normal, 1, length);
        const uint32_t e = b.AddVertex(to + c0, normal, 0, length);
        b.AddIndexedTriangle(a, d, c);
        b.AddIndexedTriangle(a, e, d);
    }
}

// The ring that carries a jump gate: a hoop of radius 2000 standing 1000 ahead of the ring's own
// origin, across its z axis, held by four spokes from a hub at the origin. The carried gate hangs in
// the hoop: the stargate anchor is the emitter at the top of the hoop, and the approach point 2000
// down from it is the hoop's centre, so that the gate's tunnel runs from the top emitter through the
// hoop to the lower one. Its plates and the glowing inner band are textured.
msh::File GateRing()
{
    MeshBuilder b;
    const Vec3 centre{0, 0, 1000};
    const float radius = 2000.0f;
    const msh::Material plate = MakeMaterial(0.85f, 0.85f, 0.9f, 1.0f, 0.3f);
    const msh::Material glow = MakeMaterial(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.9f);
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(plate, "stations\\gate_plating", 0, 0, 0.1f);
    AddRingZ(b, centre, radius, 110.0f, 96, 12, 48.0f);
    // The emitters at the top and the foot of the hoop, and the hub behind it with its spokes.
    b.AddBox({0, radius + 40, 1000}, {180, 220, 180});
    b.AddBox({0, -radius - 40, 1000}, {180, 220, 180});
    b.AddBox({0, 0, 0}, {220, 220, 260});
    for (int i = 0; i < 4; ++i) {
        const float a = Pi * 0.25f + Pi * 0.5f * float(i);
        AddBeam(b, {0, 0, 0}, centre + Vec3{std::cos(a), std::sin(a), 0} * radius, 50.0f);
    }
    // Eight emitter prongs around the hoop pointing at its centre, each tipped with a lens.
    for (int i = 0; i < 8; ++i) {
        const float a = Pi * 0.125f + Pi * 0.25f * float(i);
        const Vec3 dir{std::cos(a), std::sin(a), 0};
        AddBeam(b, centre + dir * (radius - 60.0f), centre + dir * (radius - 330.0f), 45.0f);
    }
    b.BeginStage(glow, "stations\\gate_glow", 0, 0, 0.0f);
    AddRingZ(b, centre, radius - 105.0f, 30.0f, 96, 6, 24.0f);
    for (int i = 0; i < 8; ++i) {
        const float a = Pi * 0.125f + Pi * 0.25f * float(i);
        const Vec3 dir{std::cos(a), std::sin(a), 0};
        AddBeam(b, centre + dir * (radius - 330.0f), centre + dir * (radius - 380.0f), 60.0f);
    }
    Lights(b, {{0, radius + 270, 1000}, {0, -radius - 270, 1000}, {radius + 120, 0, 1000}, {-radius - 120, 0, 1000}},
           1.0f, 0.7f, 0.3f, 400.0f);
    Dummy(b, "stargate", {{0, radius, 1000}, {0, radius - 100, 1000}});
    b.AddFrame(1, 0, "gatering", 1);
    return b.Finish();
}

msh::File Rock()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.42f, 0.38f, 0.34f));
    b.AddSphere({0, 0, 0}, {40, 30, 34}, 20, 12);
    msh::File& f = b.File();
    for (msh::Vertex& v : f.Vertices) {
        const Vec3 d = Vec3Normalize(v.Position);
        const float lump = 1.0f + 0.2f * std::sin(2.0f * d.x + 0.5f) * std::cos(3.0f * d.y + d.z);
        v.Position = v.Position * lump;
    }
    b.AddFrame(1, 0, "rock", 1);
    return b.Finish();
}

// Device meshes: small shapes placed on a mount's frame (z ahead, y along the mount's normal).
msh::File Emitter()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.4f, 0.6f, 1.0f, 1.0f, 0.6f, 0.3f));
    b.AddSphere({0, 1, 0}, {2, 1, 2}, 12, 6);
    b.BeginStage(MakeMaterial(0.4f, 0.4f, 0.45f));
    b.AddCylinderZ(0, 0, -1, 1, 1, 1, 8);
    b.AddFrame(1, 0, "def", 1);
    return b.Finish();
}

msh::File DrivePod()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.45f, 0.45f, 0.5f, 1.0f, 0.3f));
    b.AddCylinderZ(0, 0, -3, 2, 3, 1.5f, 12);
    b.BeginStage(MakeMaterial(1.0f, 0.6f, 0.2f, 1.0f, 0.0f, 0.9f));
    b.AddCylinderZ(0, 0, 3, 1.4f, 3.2f, 1.4f, 12);
    b.AddFrame(1, 0, "def", 1);
    return b.Finish();
}

msh::File ReactorCore()
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.3f, 0.3f, 0.35f, 1.0f, 0.2f));
    b.AddBox({0, 0.5f, 0}, {2, 0.5f, 2});
    b.BeginStage(MakeMaterial(0.3f, 1.0f, 0.5f, 1.0f, 0.0f, 0.8f));
    b.AddSphere({0, 1.5f, 0}, {1.2f, 1.2f, 1.2f}, 10, 6);
    b.AddFrame(1, 0, "def", 1);
    return b.Finish();
}

}  // namespace

const std::vector<Model>& FleetModels()
{
    static const std::vector<Model> models = {
        {"ships\\lancer", Lancer},        {"ships\\warden", Warden},
        {"ships\\bastion", Bastion},      {"ships\\bastion_turret", BastionTurret},
        {"ships\\skiff", Skiff},          {"ships\\carrack", Carrack},
        {"ships\\hornet", Hornet},        {"ships\\grapnel", Grapnel},
        {"ships\\spindle", Spindle},      {"stations\\gate_ring", GateRing},
        {"asteroids\\rock_a", Rock},      {"devices\\emitter", Emitter},
        {"devices\\drive_pod", DrivePod}, {"devices\\reactor_core", ReactorCore},
    };
    return models;
}

}  // namespace mshbuild
