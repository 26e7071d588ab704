#pragma once
// DPolygon: a 2-D polygon drawn over the screen, filled plainly or with a colour gradient, with a
// soft one-pixel rim, an optional outline band and its outer fringe, moved, scaled and turned as a
// whole. GcPolygon ("POLY"): the component that feeds one from a page file, by up to 32 points or as
// a regular n-gon, transformed by the component's key-frame animation.
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/device/screen_vertex.h"
#include "gui/core/gc_component.h"

class DDynIndexBuffer;
class DDynVertexBuffer;
class DSpace;

class DPolygon {
public:
    // A regular polygon has at most this many points.
    static constexpr size_t MaxRegularPoints = 4096;

    struct Point {
        float X, Y;  // local, virtual pixels
        float Nx = 0, Ny = 0;  // miter normal
        float Tx = 0, Ty = 0;  // transformed position
        float Tnx = 0, Tny = 0;  // transformed normal
        int32_t Index = 0;
    };

    explicit DPolygon(DSpace* ds);
    ~DPolygon();
    DPolygon(const DPolygon&) = delete;
    DPolygon& operator=(const DPolygon&) = delete;

    bool Init();
    void AddPoint(float x, float y);
    void ClearPoints();
    void MakeRegular(int32_t n, float radius, float startDegrees);
    void Transform(float scaleX, float scaleY, float degrees, float moveX, float moveY, float pivotX, float pivotY,
                   const ColorF& add, const ColorF& mul);
    // Writes the vertices, and the indices when the outline (its points, Fill or Edge) changed since
    // they were made or force is set.
    void Build(bool force);
    void Draw(const GcViewport* viewport);
    void FreeBuffers();

    // The vertices and indices Build wrote (back-buffer pixels), and the index counts of the fill, rim,
    // edge band and outer fringe.
    const std::vector<ScreenVertex>& Vertices() const { return VertexData; }
    const std::vector<uint16_t>& Indices() const { return IndexData; }
    int32_t PartCount[4] = {};
    int32_t PartBlend[4] = {};

    int32_t Form = 2;
    bool Fill = true, Edge = true;
    ColorF FillColor{1, 0.5f, 0, 1}, EdgeColor{1, 0, 0, 1};
    float EdgeWidth = 1.0f;
    int32_t ForceBlend = 0;
    float Bounds[4] = {};  // least x, least y, greatest x, greatest y
    float GradientCentre[2] = {};
    int32_t FillStyle = 0;
    ColorF GradCol1{0.25f, 0.25f, 0.25f, 1}, GradCol2{0.75f, 0.75f, 0.75f, 1};
    std::vector<Point> Points;
    ColorF TransformedFill{}, TransformedEdge{};

private:
    void ComputeNormals();
    // The fill, rim, edge and fringe triangles. An outline with a corner that is not finite, or whose
    // area is below the least normal float (zero, or a polygon far smaller than a pixel), is drawn as
    // nothing. The fill of a regular or convex outline is a fan, in steps linear in its corners;
    // another outline is clipped into ears in a bounded number of steps.
    void BuildIndices();
    bool Drawable() const;
    bool Convex() const;
    void FanIndices();
    void ClipEars();
    float Orientation() const;  // the sum S of the outline's miter normals
    DSpace* DS = nullptr;
    size_t IndexedPoints = size_t(-1);
    bool IndexedFill = true, IndexedEdge = true;
    bool ShapeChanged = true;
    bool Regular = false;  // the points are MakeRegular's
    std::vector<ScreenVertex> VertexData;
    std::vector<uint16_t> IndexData;
    std::unique_ptr<DDynVertexBuffer> VertexBuffer;
    std::unique_ptr<DDynIndexBuffer> IndexBuffer;
};

struct PolySettings {
    bool Edge = true, Fill = true;
    ColorF EdgeColor{1, 1, 1, 1}, FillColor{0, 0, 1, 1};
    ColorF GradCol1{0.25f, 0.25f, 0.25f, 1}, GradCol2{0.75f, 0.75f, 0.75f, 1};
    float EdgeWidth = 1.0f;
    float NAngleRadius = 0.0f;
    int32_t NAngleCount = 0;
    int32_t PointCount = 0;
    float Points[32][2] = {};
    int32_t FillStyle = 0;
    int32_t ForceBlend = 0;
};

class GcPolygon : public GcComponent {
public:
    static constexpr int MaxPoints = 32;
    explicit GcPolygon(GcDesktop* desktop) : GcComponent(desktop) { }
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcPolygon* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const PolySettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const override;
    bool HitTest(int32_t x, int32_t y) const override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    void FreeResources() override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;

    PolySettings Settings;
    std::unique_ptr<DPolygon> Polygon;

private:
    bool Setup(const char* name, const PolySettings& settings);
};
