#pragma once
// DShape: antialiased two-dimensional line paths on the screen, laid out in the 1024 x 768 space and
// scaled by the device's ScaleX and ScaleY. Paths are built with MoveTo, LineTo and ArcTo; every point
// becomes a cross-section of four vertices (a transparent outer edge, the opaque core, a transparent
// outer edge), corners are mitred, open ends get caps, and each segment can also fill the triangle
// towards a reference point. Draw builds the vertices and indices; SetViewport renders them with
// alpha blending, optionally inside a viewport.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "platform/gfx/gfx_types.h"

class DSpace;
class DDynVertexBuffer;
class DDynIndexBuffer;

struct ShapePoint {
    float X = 0, Y = 0, Z = 0;
    float HalfX = 0, HalfY = 0;  // offset of the core's edges from the point
    float OuterX = 0, OuterY = 0;  // offset of the outer edges
    float CapX = 0, CapY = 0;  // extension of an end cap along the path
    ColorF Colour{};
    bool Start = false;  // first point of a path
    bool Ended = false;  // the path ends here
    bool Filled = false;  // the segment ending here fills towards the reference point
    float RefX = 0, RefY = 0;
    ColorF RefColour{};
};

// A viewport in layout units.
struct ShapeViewport {
    float X, Y, Width, Height, MinZ, MaxZ;
};

inline constexpr float NoDirection = FLT_MAX;

class DShape {
public:
    DShape() = default;
    ~DShape();
    DShape(const DShape&) = delete;
    DShape& operator=(const DShape&) = delete;

    void Init(DSpace* ds);
    void Clear();
    void SetRefPoint(float x, float y);
    void SetRefPointV(const float* xy) { SetRefPoint(xy[0], xy[1]); }
    // Starts a path; dirX = NoDirection means no start direction.
    ShapePoint* MoveTo(float x, float y, float z = 0.0f, float dirX = NoDirection, float dirY = NoDirection);
    // Adds a point to the open path; none without points, the last point itself after EndPath.
    ShapePoint* LineTo(float x, float y, float z = 0.0f);
    // An arc of `segments` segments from the last point to (x, y) around the centre, always turning
    // towards increasing angle, its radius changing linearly.
    ShapePoint* ArcTo(float x, float y, float centreX, float centreY, int32_t segments);
    // Ends the open path; dirX = NoDirection means a plain end with a cap.
    void EndPath(float dirX = NoDirection, float dirY = NoDirection);
    // Builds the vertices and indices; the colour arguments multiply the points' colours and
    // reference colours. False when there is nothing to build or a buffer cannot be made or locked.
    bool Draw(float originX, float originY, float scale, float r = 1, float g = 1, float b = 1, float a = 1,
              float refR = 1, float refG = 1, float refB = 1, float refA = 1);
    // Renders what Draw built, inside the viewport when one is given.
    void SetViewport(const ShapeViewport* viewport);
    void FreePoints();

    DSpace* DS = nullptr;
    int32_t Count = 0;
    float LineWidth = 0.5f;
    float EdgeWidth = 1.0f;
    ColorF Colour{1, 1, 1, 1};
    ColorF RefColour{};
    std::vector<ShapePoint> Points;  // grows by 10 records at a time; Count of them are used
    float LastDir[2] = {NoDirection, 0};
    bool RefSet = false;
    float RefX = 0, RefY = 0;
    int32_t VertexCount = 0, IndexCount = 0, FillVertexCount = 0;
    DDynVertexBuffer* Vertices = nullptr;
    DDynIndexBuffer* Indices = nullptr;

private:
    ShapePoint& AddPoint(float x, float y, float z);
    void SetOffsets(ShapePoint& p, float nx, float ny);
};
