#pragma once
// SDamageMark: a damage overlay on one level of detail of one frame's object of a mesh object. It
// draws the level's simplified damage geometry (the mesh's mark vertices and indices) with a texture;
// each mark vertex carries an intensity that grows as the object is hit or its damage level rises, and
// a mark triangle enters the mark's buffers (once) as soon as one of its vertices is hit.
#include <cstdint>

#include "basic/math/vector.h"

class DSpace;
class DTexture;
class DDynVertexBuffer;
class DDynIndexBuffer;
class SMeshPart;
struct DMeshPart;

struct SDamageMark {
    // One mark vertex.
    struct VertexState {
        float U, V;
        float Intensity;
        int32_t BufferIndex;  // -1 while the vertex is not in the buffer
        bool Hit;
    };

    SDamageMark() = default;
    // Releases the buffers, the arrays and the texture.
    ~SDamageMark();
    SDamageMark(const SDamageMark&) = delete;
    SDamageMark& operator=(const SDamageMark&) = delete;

    // Binds the mark to the part's level: the texture by name, the texture coordinates of the mark
    // vertices divided by scale and offset, and buffers for the whole mark mesh. False when the
    // texture cannot be had or a buffer cannot be made.
    bool Init(SMeshPart* part, DMeshPart* level, const char* texture, float scale, float offsetU, float offsetV);
    // Adds the newly hit triangles to the buffers and recolours every buffered vertex by its intensity.
    void Build();
    // Damage spreading with a level between 0 and 1: random vertices light up until the share of
    // damaged vertices reaches the level. A lower level than the last one starts the mark afresh.
    void Spread(float level);
    // A hit at the position (mesh space) lights the vertices within reach by strength over the squared
    // distance in units of 12.
    void Hit(const Vec3& position, float strength);
    // Draws the buffered triangles (the caller has set the shared states).
    void Draw();

    DSpace* DS = nullptr;
    int32_t Key = 0;
    SMeshPart* Owner = nullptr;
    DMeshPart* Level = nullptr;
    SDamageMark* Next = nullptr;
    DTexture* Texture = nullptr;
    int32_t Blend = 0;
    uint32_t TextureFactor = 0;
    VertexState* States = nullptr;
    uint8_t* TriangleDone = nullptr;
    int32_t DamagedCount = 0;
    DDynVertexBuffer* Vertices = nullptr;
    DDynIndexBuffer* Indices = nullptr;
    float LastLevel = 0.0f;
};
