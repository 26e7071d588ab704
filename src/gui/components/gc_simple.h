#pragma once
// The simple drawing kinds of the old GUI: grids ("GRID": thin lines that can be shifted, with a scan
// band sweeping over them every few seconds), icons ("ICON": a picture of up to four states centred on
// the position, as a quad that follows the animation, at its own pixel size, or as a hexagon),
// rectangles ("RECT": a background and a frame style, cut-corner shapes among them; never input) and
// lines ("LINE": a polyline as thin lines, a smooth shape, textured bands or a thick line).
#include <memory>
#include <vector>

#include "gui/core/gc_component.h"

class DShape;

struct GridSettings {
    int32_t Columns = 10, Rows = 10;
    ColorF Color{1, 1, 1, 1};
};

class GcGrid : public GcComponent {
public:
    explicit GcGrid(GcDesktop* desktop) : GcComponent(desktop) { }
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t, int32_t, uint32_t, int32_t) override { return false; }
    int64_t Weight() const override;
    // The offset of the lines, saturated to ints.
    void SetOffset(float x, float y);

    // The scan band waits SweepWait seconds after the grid shows, sweeps for SweepTime, waits again and
    // sweeps the other way: across the rows first, then across the columns.
    static constexpr float SweepWait = 2.0f, SweepTime = 1.5f;

    GridSettings Settings;
    float SweepTimer = 0.0f;
    int32_t OffsetX = 0, OffsetY = 0;
    int32_t SweepState = 0;  // 0 waiting, 1 sweeping
    bool SweepAcross = false;

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const GridSettings& settings);
};

struct IconState {
    DTexture* Texture = nullptr;
    char Picture[128] = {};  // empty when code set the texture (then the icon does not release it)
};

struct IconSettings {
    bool KeepSize = false;
    bool ForceFilter = false;
    int32_t Blend = 1;
    int32_t HorAlign = 0;  // not 0: mirrored
    int32_t StateCount = 0;
    IconState States[4];
    int32_t ShapeType = 0;  // 0 quad, 1 hexagon
};

class GcIcon : public GcComponent {
public:
    static constexpr int MaxStates = 4;
    explicit GcIcon(GcDesktop* desktop) : GcComponent(desktop) { }
    ~GcIcon() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcIcon* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                          const IconSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const override;
    bool HitTest(int32_t x, int32_t y) const override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    void Layout(float originX, float originY, const GcKeyFrame& key) override;
    void FreeResources() override;
    GcComponent* Clone() const override;
    void GetScreenPos(float& x, float& y) const override;

    void SetState(int32_t i);
    void SetPicture(int32_t i, DTexture* texture);
    // Appends a state whose texture the icon does not own (none for an empty name); false when full.
    bool AddState(const char* name);
    DTexture* CurrentTexture() const;

    IconSettings Settings;
    int32_t Current = 0;
    ColorF OverlayColor{1, 1, 1, 1};
    bool Overlay = false;

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const IconSettings& settings);
};

struct RectSettings {
    int32_t Style = 0;
    int32_t BgrStyle = 0;
    ColorF Color{1, 1, 1, 1};
    ColorF BgrColor{0, 0, 0, 0};
    int32_t CutPos = 0;
    float CutSize = 4.0f;
    int32_t Blend = 1;
};

class GcRect : public GcComponent {
public:
    explicit GcRect(GcDesktop* desktop) : GcComponent(desktop) { }
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcRect* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                          const RectSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    GcComponent* Clone() const override;

    RectSettings Settings;

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const RectSettings& settings);
};

struct LineSettings {
    bool UseVP = false;
    ColorF Color{1, 1, 1, 1};
    int32_t Efx = 0;
    int32_t Style = 0;  // 0 thin lines, 1 smooth shape, 2 textured bands, 3 thick line
    char TextureName[128] = {};
};

class GcLine : public GcComponent {
public:
    // Points beyond this are not added (a batch holds at most 65535 vertices).
    static constexpr size_t MaxPoints = 4096;
    explicit GcLine(GcDesktop* desktop);
    ~GcLine() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcLine* Create(GcDesktop* desktop, const char* name, const LineSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t, int32_t, uint32_t, int32_t) override { return false; }
    bool Show() override;
    GcComponent* Clone() const override;
    void AddPoint(float x, float y);
    void SetPoint(size_t i, float x, float y);

    LineSettings Settings;
    DTexture* Texture = nullptr;
    std::unique_ptr<DShape> Shape;
    std::vector<float> Points;  // x, y pairs

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const LineSettings& settings);
};
