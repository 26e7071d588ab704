#pragma once
// DGridMesh: a screen-space grid that shows a texture as colour layers (one colour per column) with a
// random interference distortion; the GUIs use it for their screen effects. The grid has Rows + 1 row
// lines; each column of each row line has its own left and right vertex, so every column is a strip
// of its own that can be coloured and shifted separately. An outline fan around the grid (a disc or a
// rectangle, by the profile) is drawn untextured first.
#include <cstdint>

#include "basic/math/color.h"

class DSpace;
class DTexture;
class DDynVertexBuffer;
class DDynIndexBuffer;

inline constexpr int GridChannelColours = 10;

class DGridMesh {
public:
    // profileKind 1 gives a disc, anything else a rectangle. None when the buffers cannot be made or
    // the sizes are not positive (or too large for 16-bit indices).
    static DGridMesh* Create(DSpace* ds, int32_t profileKind, int32_t rows, int32_t columns);
    // What a grid of these dimensions keeps: its vertices and indices, held in memory and again in the
    // device's buffers.
    static int64_t KeptBytes(int32_t rows, int32_t columns);
    ~DGridMesh();

    void SetRect(float x, float y, float width, float height);
    void SetProfile(int32_t kind);
    // dt in seconds.
    void Update(float dt);
    void Flush();

    DSpace* DS = nullptr;
    float Rect[4] = {};
    DTexture* Texture = nullptr;  // set by the owner; none draws nothing
    // One colour per column; columns beyond the last use the last one.
    ColorF ChannelColours[GridChannelColours] = {};
    float Interference = 1.0f;
    float Intensity = 0.0f;
    float Brightness = 1.0f;
    int32_t Rows = 0, Columns = 0;
    int32_t GridVertices = 0, GridIndices = 0, GridTriangles = 0;
    DDynVertexBuffer* Vertices = nullptr;
    DDynIndexBuffer* Indices = nullptr;
    float* Profile = nullptr;
    float Threshold = 0.0f, UOffset = 0.0f, VOffset = 0.0f, Stretch = 0.0f, VStep = 0.0f, Phase = 0.0f;

private:
    DGridMesh() = default;
    DGridMesh(const DGridMesh&) = delete;
    DGridMesh& operator=(const DGridMesh&) = delete;
    void WritePositions();
};
