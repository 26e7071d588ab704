#pragma once
// MeshBuilder: assembles a ".msh" file (msh::File) from simple solids. Geometry goes into the current
// stage of the current part of the current object; each stage owns a contiguous run of vertices and
// indices, so its ranges are exact. Finish computes tangents, shadow geometry and damage-mark meshes.
#include <cstdint>
#include <string>

#include "basic/formats/mesh_file.h"

namespace mshbuild {

// A material from a diffuse colour (alpha = opacity), with ambient = diffuse and optional specular and
// emissive colours.
msh::Material MakeMaterial(float r, float g, float b, float a = 1.0f, float specular = 0.0f, float emissive = 0.0f);

class MeshBuilder {
public:
    MeshBuilder();

    // Objects, parts (levels of detail, the most detailed last) and stages.
    void BeginObject(uint16_t id);
    void BeginPart(float threshold);
    void BeginStage(const msh::Material& material, const std::string& texture = "", uint8_t blend = 0,
                    uint8_t booster = 0, float reflectivity = 0.0f);

    // The world size of one repeat of the stage textures on the boxes and cylinders added from now on,
    // so that a texture keeps its scale over faces of every size; 0 (the default) stretches it once
    // over each box face and once around and along each cylinder.
    void SetTextureTile(float size) { Tile = size; }

    // Geometry of the current stage (clockwise front faces seen from outside, left-handed).
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
    // A vertex with explicit normal and texture coordinate; returns its number in the stage's run.
    uint32_t AddVertex(const Vec3& position, const Vec3& normal, float u, float v);
    void AddIndexedTriangle(uint32_t a, uint32_t b, uint32_t c);  // numbers returned by AddVertex
    // An axis-aligned box around center with the half sizes.
    void AddBox(const Vec3& center, const Vec3& half);
    // A closed cylinder (or frustum of a cone) along the z axis from z0 (radius r0) to z1 (radius r1),
    // centred on (x, y); a radius of 0 makes a cone tip.
    void AddCylinderZ(float x, float y, float z0, float r0, float z1, float r1, int segments);
    // A sphere (or ellipsoid with the radii) of slices x stacks.
    void AddSphere(const Vec3& center, const Vec3& radii, int slices, int stacks);

    // Frames, points and sequences.
    void AddFrame(uint32_t id, uint32_t parentId, const std::string& name, uint16_t objectId, const Vec3& pivot = {},
                  const Vec3& angles = {});
    // Adds a track to the frame last added.
    void AddTrack(uint8_t slot, float constant, const std::vector<msh::Key>& keys = {}, uint8_t pre = 1,
                  uint8_t post = 1);
    void AddPoint(const std::string& name, const std::vector<Vec3>& positions, const float* params = nullptr);
    void AddSequence(const std::string& name, float start, float end);

    // Tangents of every triangle stage, shadow geometry of every object (from its most detailed part)
    // and the damage-mark mesh of every part. Returns the file.
    msh::File& Finish();
    msh::File& File() { return F; }

private:
    msh::Object& CurrentObject() { return F.Objects.back(); }
    msh::Part& CurrentPart() { return CurrentObject().Parts.back(); }
    msh::Stage& CurrentStage() { return CurrentPart().Stages.back(); }

    msh::File F;
    float Tile = 0.0f;
};

// Writes a key with the given value and time, linear shape.
msh::Key LinearKey(float time, float value);

}  // namespace mshbuild
